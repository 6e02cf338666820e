#pragma once
// What one subsystem offers the others, one struct per provider. The provider fills its
// struct in its own wiring: rules' services in `WireGeneral`, windows' services in
// `WireMainWindow` (both run by app/Subsystems.cpp). A caller reaches them through
// `core::servicios()` and needs no include of the provider, so no library needs another in a
// circle. A service left empty is a provider missing from the program (tests that leave it
// out); callers say what they do then.
//
//     // purchasing::WireMainWindow
//     core::servicios().compras.buscaProveedor = [](QWidget *parent) { ... };
//     // the company window
//     if (auto &busca = core::servicios().compras.buscaProveedor) code = busca(this);
//
// The rules' services of the work reports (ServiciosPartes, core/ServiciosPartes.h) follow the
// same pattern one layer down.

#include "core/ImportesFactura.h"
#include "data/Currency.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>
#include <vector>

class QWidget;
class TDMGeneral;
namespace data {
class Dataset;
class Table;
} // namespace data

namespace core {

// The works the main window's commands treat as current (its navigator was opened last): the
// tables of its data module and the folder its connection points at.
struct ObraEnCursoReindex {
    std::vector<data::Table *> tablas;
    QString carpeta;
};

// A client's price of one professional category (PrecClient.dbf), or the category's own sale
// price where the client has none.
struct PrecioCategoria {
    QString codCate;
    QString nomCate;
    double dto = 0;
    double precio = 0;
    QDate fecAplic;
};

// A new invoice of the general module as its issuer describes it (sales/InvoiceCompose.h).
struct FacturaAComponer {
    QString numEmp;
    // The invoice's holder: their name, tax number, address, telephone and contact are copied
    // onto the invoice. A client of the clients' table: an invoice without one is refused.
    QString cliente;
    // The number on the row was typed by the user and confirmed: when another workstation has
    // stored it meanwhile the invoice is refused ("El Número de Factura YA Existe") instead of
    // taking another number. Otherwise a missing or taken number gives way to the next free one.
    bool numeroFijo = false;
    // The issuer's fields on the new row of dm.Facturas (series, number, kind, amounts...).
    std::function<void(data::Dataset &factura)> cabecera;
    // The issuer's lines, once the invoice is stored under `numero`/`serie`; may be empty.
    std::function<void(const QString &numero, const QString &serie)> lineas;
    // The client's account entry (Saldos.dbf): its date and what follows "N/Fra. n/serie - ".
    bool apunte = false;
    QDate fechaApunte;
    QString referenciaApunte;
    // Called before each write ("factura", "linea", "apunte"): lets a caller stop there.
    std::function<void(const char *paso)> antesDeEscribir;
};

// What composing an invoice has written so far; after a failure, what to take back.
struct FacturaCompuesta {
    bool guardada = false;
    QString numero, serie;
    int apunte = 0;   // the entry's NUMAP, 0 when none was written
    // A firm invoice stored without a payment method the payment methods' table holds has no
    // due dates: what to tell the user once the issue stands (empty when it has them).
    QString avisoVencimientos;
};

// A node of a works' cost structure that costs are charged to: budget, chapter, item and the
// node's parent (MASTER).
struct EleccionCoste {
    QString presup, cap, subcap, master;
};

// The works subsystem (works::WireMainWindow).
struct ServiciosObras {
    // The works the main window's commands treat as current (its navigator was opened last):
    // its tables and folder; no value when none is.
    std::function<std::optional<ObraEnCursoReindex>()> obraEnCurso;
    // Whether a window of the main area belongs to an open works (navigator, card, budget...).
    std::function<bool(QWidget *window)> esVentanaDeObra;
};

// The purchasing subsystem (purchasing::WireMainWindow).
struct ServiciosCompras {
    // The shared supplier search "Búsqueda de Proveedores" over the general module's suppliers:
    // the chosen supplier's code, or an invalid value when the user cancels.
    std::function<QVariant(QWidget *parent)> buscaProveedor;
    // The modal material search, restricted to `familia` when given and starting at the
    // description `texto`: the code chosen, empty when cancelled (BuscaMaterial,
    // core/ui/ServiciosMateriales.h, is the call windows make).
    std::function<QString(QWidget *parent, const QString &familia, const QString &texto)> buscaMaterial;
    // The material card on `codigo` (empty: where the materials stand); `nuevo` starts a new
    // material once shown; `modal` shows it on its own, answering whether it closed with OK.
    std::function<bool(const QString &codigo, bool nuevo, bool modal)> muestraMaterial;
    // The re-pricing of work-report lines from material `codigo`'s card, or from worker
    // `codigo`'s prices with `personal` (the worker card's button), modal.
    std::function<void(QWidget *parent, const QString &codigo, bool personal)> actualizaPreciosPartes;
};

// The sales subsystem: rules (sales::WireGeneral) and windows (sales::WireMainWindow).
struct ServiciosVentas {
    // Every professional category in its order with the client's discount, price and date, or
    // the category's sale price where the client has no row for it.
    std::function<QVector<PrecioCategoria>(const QString &codCli)> preciosCliente;
    // The client's price rows become one row per entry with a price; all or nothing.
    std::function<void(const QString &codCli, const QVector<PrecioCategoria> &precios)> guardaPreciosCliente;
    // Composes a new invoice: the issuer's fields, the client's, the number, the issuer's
    // lines and the client's entry (sales::ComponeFactura).
    std::function<void(const FacturaAComponer &factura, FacturaCompuesta &hecho)> componeFactura;
    // Offers to give every client the company's VAT rate `field` ("IVAGENERAL", "IVAREDUCID")
    // that the company window has just changed.
    std::function<void(QWidget *parent, const QString &field)> aplicarIvaClientes;
    // Saves the new account entry `saldos` (a dataset on Saldos.dbf) is inserting, its number
    // taken and checked under the ledger's lock through `saldosAux` (a second cursor of the same
    // module); returns that number.
    std::function<int(data::Dataset &saldos, data::Dataset &saldosAux)> guardaApunteNuevo;
    // A report has left invoice (company, series, number), whose remaining reports add up to
    // `bruto`: the invoice is billed again for them, or goes when nothing is left
    // (sales::RefacturaPartes). Runs inside the caller's write scope.
    std::function<void(const QString &numEmp, const QString &serie, const QString &numFac, data::Currency bruto)>
        refacturaPartes;
    // The print of invoice (company, series, number) of kind `tipFact` of works `nobra`, budget
    // `numPre`: the report chooser of the invoice's kind, then preview or print
    // (sales::ImprimeFactura).
    std::function<void(const QString &numEmp, const QString &serie, const QString &numFac, const QString &tipFact,
                       const QString &nobra, const QString &numPre, QWidget *owner)>
        imprimeFactura;
    // The cents of the stored invoice row `factura` stands on (sales::CalculaImportesFactura)
    // and the amount of one of its lines (sales::ImporteLinea): what the invoice's print shows.
    std::function<ImportesFactura(const data::Dataset &factura)> importesFactura;
    std::function<data::Currency(double cant, double pvp, int decPrecio)> importeLinea;
};

// A work report's key: works, project (budget), kind, date.
struct ClaveParte {
    QString obra, presup, tipo;
    QDate fecha;
};

// The work-report windows (workreports::WireMainWindow): what the windows of the warehouse,
// invoicing and cost control do with the report a row of theirs names.
struct ServiciosVentanasPartes {
    // Opens the work-report window on the report of this key (works, project, kind, date);
    // false when it could not be opened.
    std::function<bool(const QString &obra, const QString &presup, const QString &tipo, const QDate &fecha)> abreParte;
    // Prints report `numPart` (`imprimir`) or previews it through the work-report template of
    // the catalogue whose caption is `informe` ("&" removed); told when there is none.
    std::function<void(QWidget *parent, int numPart, const QString &informe, bool imprimir)> imprimeParte;
    // Shows the header card of report `numPart` (its works and date), read only, modally.
    std::function<void(QWidget *parent, int numPart)> verFichaParte;
    // The report summary of report `numPart`, picking a report key: the key shown when the
    // user accepted; none when cancelled or when the report is missing (said).
    std::function<std::optional<ClaveParte>(QWidget *parent, int numPart)> resumenParte;
};

// Cost control (costs::WireMainWindow): where a cost goes.
struct ServiciosCostes {
    // The cost-selection dialog "Imputación de Costes a Obra" for works `obra` in mode `modo`
    // ("C" cost structure, "P" budgets with several nodes, else budgets), items listed when
    // `mostrarPartidas`, the works panel when `mostrarObra`, budget `presup` alone when given.
    // Returns the works code, or empty when cancelled; the choice goes to `dm.CosteObra`,
    // `CostePresup`, `CosteCap`, `CosteSubcap`, `CosteDesc`.
    std::function<QString(TDMGeneral &dm, QWidget *parent, const QString &obra, const QString &modo,
                          bool mostrarPartidas, bool mostrarObra, const QString &presup)>
        seleccionaCosteObra;
    // The chapter a work report's lines are charged to, for works `obra`: the budget tree when
    // `tipoLinea` is empty, else the cost structure for lines of that kind ("O", "M", "I") with
    // the line's chapter `actual` preselected; nothing when cancelled.
    std::function<std::optional<EleccionCoste>(QWidget *parent, const QString &obra, const QString &tipoLinea,
                                               const EleccionCoste &actual)>
        eligeCoste;
};

// The reports subsystem (reports::WireMainWindow).
struct ServiciosInformes {
    // The report launcher: runs the catalogue report of type `tipo` whose caption is `nombre`
    // (every "&" removed) with path `tag` (0 budget options first, 1 certification, 9 plain).
    std::function<void(const QString &nombre, int tipo, int tag)> imprimeInforme;
    // The report chooser on one report type, for the works and budget in use.
    std::function<void(QWidget *parent, int tipo)> imprimeInformeTipo;
    // The report chooser on one report type for what a window names rather than the works in
    // use: "filtro" and "orden" of the materials (13), or "proveedor" for a supplier's
    // materials (13) or its card (10); "material" for a material's warehouse lines (15);
    // "obra" and "proveedor" (empty: the comparison) for a works' offers (26).
    std::function<void(QWidget *parent, int tipo, const QVariantHash &asunto)> imprimeAsunto;
    // Budget report `nombre` (empty: the chooser asks) on budget `numPresup` of the works in
    // folder `carpetaObra` (a name under the works root), open or not.
    std::function<void(QWidget *parent, const QString &carpetaObra, const QString &numPresup, const QString &nombre)>
        imprimePresupuestoObra;
    // The chooser on works card reports, run on the works in folder `carpetaObra`.
    std::function<void(QWidget *parent, const QString &carpetaObra)> imprimeFichaObra;
    // The warehouse document window's print of document `num`: `nombre` empty, the chooser on
    // warehouse documents; else the entry of its print menu of that caption (hint `pista`).
    std::function<void(QWidget *parent, int num, const QString &nombre, const QString &pista)> imprimeDocumentoAlmacen;
    // The chooser on personnel report type `tipo` (labour cost, personnel lists), run on worker
    // `codigo` (empty: every worker).
    std::function<void(QWidget *parent, int tipo, const QString &codigo)> imprimePersonal;
    // Opens report template `fichero` in the report designer.
    std::function<void(const QString &fichero)> disenaInforme;
    // The reports module's table datasets: the reindex commands let go of them around a
    // rebuild. Empty: none.
    std::function<std::vector<data::Table *>()> tablasInformes;
};

struct Servicios {
    ServiciosObras obras;
    ServiciosCompras compras;
    ServiciosVentas ventas;
    ServiciosInformes informes;
    ServiciosVentanasPartes partes;
    ServiciosCostes costes;
};

// The program's services (one set: the program has one main window).
Servicios &servicios();

// "provider.service" of every service still empty, work reports' rules services included.
QStringList ServiciosVacios();

} // namespace core
