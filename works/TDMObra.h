#pragma once
// TDMObra, the data module of one open works: the connection DBObra to the works folder and
// one dataset per view of that folder's tables. The budget, measurement, decomposition and
// works-card rules are the works subsystem's own; the certification, cost and offer rules are
// hooked onto these datasets by their subsystems as the module is built (works/ObraWiring.h).
// Every window that edits a works' data goes through its module.
//
// Each open works has its own module, owned by its navigator and named after its works
// folder (works::NombreModuloObra); the application's list of data modules
// (core::DataModuleRegister) is how the rest of the program finds it (works::BuscaDMObra).
//
// What the module needs of the general data module comes in TDMObraEnlaces, so that tests
// can build one on a works folder alone:
//
//     TDMObra dm(enlaces);
//     dm.setObjectName(works::NombreModuloObra("Casa"));
//     dm.CloseTables();
//     dm.Conecta(worksFolder);
//     dm.OpenTables();

#include "core/DataModule.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "works/TDMObraFwd.h"
#include "works/TDMObraPresupVentana.h"

#include <QObject>
#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace works {

// The general data module's parts a works module reads.
struct TDMObraEnlaces {
    // Server type of the general connection: a works is reached the same way.
    int tipoConn = 0;
    // The company settings (Config.dbf) on the current company's row: decimals of budgets
    // when the works card sets none. Null: two decimals of each kind.
    data::Dataset *configuracion = nullptr;
    // Lookup sources (null: those lookup fields are not declared).
    data::Dataset *personalAux = nullptr;
    data::Dataset *materialesAux = nullptr;
    data::Dataset *proveedoresAux = nullptr;
    // Frees the reports data module when it exists (it is rebuilt, bound to the right
    // works, on the next print).
    std::function<void()> liberaInformes;
};

// Cost and sale sums of a budget or a branch.
struct Importes {
    double coste = 0;
    double venta = 0;
};

} // namespace works

class TDMObra : public core::DataModule {
    Q_OBJECT
public:
    explicit TDMObra(const works::TDMObraEnlaces &enlaces = {}, QObject *owner = nullptr);
    ~TDMObra() override;

    // The Tag of FitObra while a card is stored with its budget total alone.
    static constexpr int kTagSoloImporte = 2;

    // --- The connection ------------------------------------------------------------------
    std::unique_ptr<data::Connection> DBObra;
    // Points DBObra at `folder` (disconnecting first) and runs DBObraAfterConnect.
    void Conecta(const QString &folder);
    void DBObraAfterConnect();

    // Every table dataset of the module, in creation order.
    std::vector<data::Table *> Tablas() const;
    void CloseTables();
    // Opens every table; the first failure is raised (the tables opened stay open).
    void OpenTables();

    // --- Decimals and sums ---------------------------------------------------------------
    // Decimals of a kind: 1 quantities, 2 unit prices, 3 totals; from the works card row of
    // PresupActual (the first row when empty), else the company's. Other kinds: 0.
    int Decimales(int tipo);
    // "###,###,##0." and as many zeros as the kind's decimals; "###,###,##0.00" for 0.
    QString FormatoDecimales(int tipo);
    // Sums the items of budget `numPre` ("0000": every budget) and writes the sale sum into
    // that budget's works card row (IMPO). PresupCalculs stays ranged on the budget. The sums
    // read PresupCalculs' calculated fields TOTAL (sale) and TOTCOST (cost).
    works::Importes TotalPresupuesto(const QString &numPre, bool completo = true, const QString &tipo = QStringLiteral("P"));
    // Sums the items of budget `numPre` that lie below chapter `codigo`.
    works::Importes TotalRama(const QString &numPre, const QString &codigo);

    // --- Public state read and written by the windows and rules of the works -------------
    QString PresupActual;
    int DecCantidad = 2;
    int DecPrecio = 2;
    int DecTotal = 2;
    QString PresupNodo;
    QString CodigoPadre;
    int NivelNuevo = 0;
    double OrdenReferencia = 0;
    QString CapReferencia, SubcapReferencia;
    QString PresupPost;
    int NivelPost = 0;
    int RegistroBorrado = -1;
    void *NodoActual = nullptr;   // the budget window's tree node (its own type)
    int OrdenMedicion = 0;
    bool InsertaLinea = false;
    double OrdenAnterior = 0, OrdenSiguiente = 0;

    const works::TDMObraEnlaces &Enlaces() const { return m_enlaces; }

    // --- Datasets ------------------------------------------------------------------------
    data::Table *Presup = nullptr;
    data::Table *PresupAux = nullptr;
    data::Table *PresupCalculs = nullptr;
    data::Table *PointerPresup = nullptr;
    data::Table *CapitulosPresup = nullptr;
    data::Table *TotPresup = nullptr;
    data::Table *PartidasContrata = nullptr;
    data::Table *ListaPresup = nullptr;
    data::Table *Medicion = nullptr;
    data::Table *MedicionAux = nullptr;
    data::Table *Descompuesto = nullptr;
    data::Table *DescompuestoAux = nullptr;
    data::Table *Totales = nullptr;
    data::Table *ConcDescomp = nullptr;
    data::Table *Conceptos = nullptr;
    data::Table *ConceptosAux = nullptr;
    data::Table *Notas = nullptr;
    data::Table *FitObra = nullptr;
    data::Table *FitObraAux = nullptr;
    data::Table *SubCont = nullptr;
    data::Table *Segur = nullptr;
    data::Table *DetSuperficies = nullptr;
    data::Table *Certific = nullptr;
    data::Table *CertificAux = nullptr;
    data::Table *CertificCalculs = nullptr;
    data::Table *PointerCertific = nullptr;
    data::Table *CapitulosCertific = nullptr;
    data::Table *Medicert = nullptr;
    data::Table *MedicertAux = nullptr;
    data::Table *DescompCert = nullptr;
    data::Table *DescompCertAux = nullptr;
    data::Table *ResCert = nullptr;
    data::Table *ResCertAux = nullptr;
    data::Table *TabCert = nullptr;
    data::Table *TabCertAux = nullptr;
    data::Table *NotasCert = nullptr;
    data::Table *CapCost = nullptr;
    data::Table *CabOferta = nullptr;
    data::Table *DetOferta = nullptr;

    // The data sources windows bind to: the dataset of the same name.
    data::Dataset *FitObraSrc = nullptr, *ConceptosSrc = nullptr, *PresupSrc = nullptr, *MedicionSrc = nullptr,
                  *DescompuestoSrc = nullptr, *SubContSrc = nullptr, *SegurSrc = nullptr, *NotasPreSrc = nullptr,
                  *TotalesSrc = nullptr, *CertificSrc = nullptr, *DetSuperficiesSrc = nullptr, *MediCertSrc = nullptr,
                  *TabCertSrc = nullptr, *DescompCertSrc = nullptr, *ResCertSrc = nullptr, *ListaPresupSrc = nullptr,
                  *NotasCertSrc = nullptr, *CabOfertaSrc = nullptr, *DetOfertaSrc = nullptr;

    // --- Budget tree, items, posting and recalculation ---
    // The budget window created last, while it exists (it sets this when it opens and back to
    // null when it closes); the budget rules read and write its level, budget and tree.
    works::VentanaPresup *FrmPresup = nullptr;
    // The general module's price base (Partidas, DBCapitulos, DBPartidas, DBDescomp) and the
    // company's copy settings, read by a typed item code; null datasets: no price base.
    struct EnlacesBasePrecios {
        data::Dataset *partidas = nullptr;
        data::Dataset *capitulos = nullptr;
        data::Dataset *partidasBase = nullptr;
        data::Dataset *descompBase = nullptr;
        bool copiaTexto = false;
        bool copiaDesc = false;
    };
    EnlacesBasePrecios BasePrecios;

    void PresupBeforeOpen(data::Dataset &ds);
    void PresupAfterOpen(data::Dataset &ds);
    void PresupBeforeInsert(data::Dataset &ds);
    void PresupNewRecord(data::Dataset &ds);
    void PresupCalcFields(data::Dataset &ds);
    void PresupBeforePost(data::Dataset &ds);
    void PresupAfterPost(data::Dataset &ds);
    // Deleting a budget row: mark 0 asks; marks 1 and 2 (rows of a deletion already confirmed,
    // taken one by one) take only the row's lines and mirror; kBorradoConfirmado (the budget
    // window asked its own question) takes the branch below a chapter too, without asking.
    static constexpr int kBorradoConfirmado = 3;
    void PresupBeforeDelete(data::Dataset &ds);
    void PresupAfterDelete(data::Dataset &ds);
    void PresupCODIGOSetText(data::Field &f, const QString &text);
    void PresupCANTChange(data::Field &f);
    void PresupPREMOBChange(data::Field &f);
    void PresupPREMOBSetText(data::Field &f, const QString &text);
    void PresupMEDAUXSetText(data::Field &f, const QString &text);
    void PresupCalculsCalcFields(data::Dataset &ds);
    void PresupAuxCalcFields(data::Dataset &ds);
    void CapitulosPresupCalcFields(data::Dataset &ds);
    void PointerPresupBeforeDelete(data::Dataset &ds);
    void PresupAuxBeforeDelete(data::Dataset &ds);

    // The TOTALES.DBF quantity of resource `codigo` of budget `numPre`, recomputed from the
    // budget's decomposition lines of that code (CANT x FACTOR, times the item's quantity
    // with one price per resource); the row is left alone when it does not exist.
    void RecalculaCantidadTotales(const QString &numPre, const QString &codigo);
    // What the budget's decomposition lines of `codigo` add up to, counted as above: the
    // quantity, and the quantity-weighted sums of the lines' sale and cost prices (their
    // averages are venta / cant and coste / cant).
    struct UsoCodigo {
        double cant = 0, venta = 0, coste = 0;
    };
    UsoCodigo usoCodigo(const QString &numPre, const QString &codigo);

    // The state that closes budget `numPre` to changes, read from its stored root row: "L"
    // locked (or certified with BLPRECERT on), "A" annulled, "D"/"F" by administration;
    // empty when it is open. Rows, measurement and decomposition lines of a closed budget
    // are refused on post and delete.
    QString EstadoCierre(const QString &numPre);
    // Whether budget `numPre` has an issued certification (a TabCert row).
    bool presupuestoCertificado(const QString &numPre);

private:
    // The row being posted as it was stored (existe false for a new row), kept by the
    // before-post rule: a chapter pushes MEDAUX down only when it changed, the certification
    // mirror follows a change of key, the used-codes quantities follow an item's quantity.
    struct FilaAnterior {
        bool existe = false;
        QVariantList clave;
        double medaux = 0;
        double cant = 0;
    };
    struct SumasRama {
        double total = 0, coste = 0, mo = 0, mat = 0, maq = 0, ind = 0, otros = 0;
    };
    void wirePresup();
    void wireCierre();
    void compruebaAbierto(const QString &numPre, bool borrando);
    void presupNuevoPresupuesto(data::Dataset &ds);
    void presupNuevoCapitulo(data::Dataset &ds);
    void presupNuevoSubcapitulo(data::Dataset &ds);
    void presupNuevaPartida(data::Dataset &ds);
    void presupSumaRama(data::Dataset &ds);
    SumasRama sumaRama(const QString &numpre, int nivel, const QString &codigo, const QString &cap, const QString &subcap);
    bool tieneLineas(data::Table &aux, const QVariantList &clave);
    void borraLineasPartida(const QVariantList &clave);
    void borraEspejo(data::Table &cursor, const QVariantList &clave);
    void actualizaEspejo(data::Dataset &row, const FilaAnterior &anterior);
    void actualizaTotales(data::Dataset &row);
    void actualizaArbol(data::Dataset &row, uint32_t recno);
    void muestraTotalesTrasPost(data::Dataset &row);
    void empujaMedaux(data::Dataset &row);
    void guardaTotalesCapitulo(data::Dataset &row);
    void rellenaDescompuesto(data::Dataset &lineas);
    bool soloUnPrecio() const;
    // A cursor of its own on DESCOMP.DBF for the sums of the post rules, so that they never
    // move or cancel the line views other rules are working with.
    std::unique_ptr<data::Table> lecturaLineas();
    FilaAnterior m_anterior;
    // The sale total of a budget's items, for the share of each of its first-level chapters;
    // summed once per budget and kept while CODPRE stays as it was.
    double totalPresupuesto(const QString &numPre);
    struct TotalesPresupuestos {
        uint64_t version = 0;
        int decimales = -1;
        QHash<QString, double> venta;
    };
    TotalesPresupuestos m_totalesPresupuestos;
public:
    // Auxiliary means of a whole first-level chapter: `MEDAUX` = `valor` on the chapter row
    // (budget, chapter number, "0000") and on every item of that chapter number, each posted
    // through the budget rules; returns the items' sale and cost sums.
    works::Importes MediosAuxiliaresCapitulo(const QString &numPre, const QString &cap, double valor);
    // A chapter's `BENIND` or `MEDAUX` (`campo`) written on every row of the budget below the
    // chapter code `codigo` (the chapter row itself is left to its caller).
    void AplicaPorcentajeRama(const QString &numPre, const QString &codigo, const QString &campo, double valor);
    // --- end of budget tree, items, posting and recalculation ---

    // --- Measurements, decompositions, concepts and works card ---
    // What the line rules need of the budget window while one exists: the window fills this
    // in when it opens and sets LineasVentana back to null when it closes. Bookmarks are of
    // Medicion and Descompuesto.
    struct LineasPresupuesto {
        std::function<std::vector<data::Bookmark>()> seleccionMedicion;
        std::function<void()> limpiaSeleccionMedicion;
        std::function<void()> medicionEnDescripcion;   // the new line's DESC becomes the current column
        std::function<std::vector<data::Bookmark>()> seleccionDescompuesto;
        std::function<void()> limpiaSeleccionDescompuesto;
        std::function<void()> DescompuestoGridUpdateFooter;
    };
    LineasPresupuesto *LineasVentana = nullptr;

    // The general module's parts the works card rules read (set by the opener; tests set the
    // ones they use). Work-report line tables are opened on `general` when needed.
    struct EnlacesFicha {
        data::Dataset *obras = nullptr;               // DMGeneral.Obras, the works register
        data::Dataset *monedas = nullptr;
        data::Dataset *facturasAux = nullptr;
        data::Dataset *partes = nullptr;
        data::Dataset *partesAux = nullptr;
        data::Dataset *preciosProveedorAux = nullptr; // PRECPROV.dbf
        data::Connection *general = nullptr;
        QString carpetaObras, carpetaDatos;
    };
    EnlacesFicha EnlacesFichaObra;
    // Set while the works card window exists (the register follows the card's code then).
    bool FichaObraAbierta = false;
    // Set while the surfaces window exists: marks it changed and shows the total text.
    std::function<void(const QString &totalTexto)> SuperficiesCambiadas;

    void MedicionAfterOpen(data::Dataset &ds);
    void MedicionBeforeInsert(data::Dataset &ds);
    void MedicionNewRecord(data::Dataset &ds);
    void MedicionBeforePost(data::Dataset &ds);
    void MedicionAfterPost(data::Dataset &ds);
    void MedicionBeforeDelete(data::Dataset &ds);
    void MedicionCalcFields(data::Dataset &ds);
    void MedicionAuxCalcFields(data::Dataset &ds);

    void DescompuestoAfterOpen(data::Dataset &ds);
    void DescompuestoBeforeInsert(data::Dataset &ds);
    void DescompuestoNewRecord(data::Dataset &ds);
    void DescompuestoCalcFields(data::Dataset &ds);
    void DescompuestoAfterPost(data::Dataset &ds);
    void DescompuestoBeforeDelete(data::Dataset &ds);
    void DescompuestoAfterDelete(data::Dataset &ds);
    void DescompuestoCODIGOSetText(data::Field &f, const QString &text);
    // A supplier code typed on a line: padded with zeros to five characters and checked
    // against the suppliers ("El Proveedor no existe"); an empty text clears it.
    void DescompuestoCODPROVSetText(data::Field &f, const QString &text);
    void DescompuestoAuxCalcFields(data::Dataset &ds);
    void TotalesCalcFields(data::Dataset &ds);
    void ConceptosNewRecord(data::Dataset &ds);
    void ConceptosBeforeDelete(data::Dataset &ds);

    void FitObraNewRecord(data::Dataset &ds);
    void FitObraBeforeInsert(data::Dataset &ds);
    void FitObraBeforePost(data::Dataset &ds);
    void FitObraAfterPost(data::Dataset &ds);
    void FitObraBeforeDelete(data::Dataset &ds);
    void FitObraRESPONSSetText(data::Field &f, const QString &text);
    // The works card's "Aplicar": every row of budget `numPre` (root, chapters and items)
    // takes `benind` as its BENIND, through the second budget view; the view is left as it
    // was, so later passes over it see every budget. A closed budget is refused whole.
    void AplicaBeneficioIndustrial(const QString &numPre, double benind);
    void SubContNewRecord(data::Dataset &ds);
    void SubContCODISetText(data::Field &f, const QString &text);
    void SubContBeforeDelete(data::Dataset &ds);
    void SegurNewRecord(data::Dataset &ds);
    void DetSuperficiesNewRecord(data::Dataset &ds);
    void DetSuperficiesCalcFields(data::Dataset &ds);
    void DetSuperficiesAfterPost(data::Dataset &ds);

private:
    void wireMedicion();
    void wireDescompuesto();
    void wireFicha();
    // The item's quantity becomes the sum of its measurement lines (posted when it changes).
    void actualizaCantidadPartida();
    // The item's PREMOB/PREMAT become the sums of its decomposition lines.
    void actualizaPreciosPartida(const QVariantList &clave);
    // Runs `op` with Presup on the item whose lines have `clave` (NOBRA, NUMPRE, MASTER,
    // SUBCAP): the current row when it is that item, else that item sought over the whole table,
    // Presup's view put back after. Lines are posted when their grid leaves them, and Presup may
    // have moved on by then (a node chosen in the tree): what they change belongs to their own
    // item. False when no item has that key.
    bool enPartida(const QVariantList &clave, const std::function<void()> &op);
    // SOLO1PREC: every line of the budget with the code takes the code list's prices; their
    // items' prices move by the change of the line totals.
    void pushPrice(const QString &numPre, const QString &codigo, double precio, double coste);
    bool configuracionBool(const char *field) const;
    void retypeReports(data::Dataset &partes, int count, const QString &denom, const QString &tipoFact);
    int configuracionInt(const char *field, int fallback) const;
    // --- end of measurements, decompositions, concepts and works card ---

private:
    void buildComponents();
    void DataModuleCreate();
    void DataModuleDestroy();
    int decimalesEmpresa(int tipo) const;
    works::Importes sumaPartidas();

    works::TDMObraEnlaces m_enlaces;
};
