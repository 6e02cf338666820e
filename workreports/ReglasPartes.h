#pragma once
// The rules of the work-report tables of the general module: report headers (number, one
// report per key, the cascade of a deletion), labour, material and auxiliary-means and
// subcontract lines (pricing, default hours, stock, card and supplier prices, the warehouse
// link) and the report totals in TotalParte.dbf.
//
// One ReglasPartes lives with each general module (a child of it); WireGeneral makes it and
// hooks its handlers onto the datasets. Every window, tool and neighbour that writes these
// tables goes through the datasets (or the routines below) and so through these rules.
//
// Dataset marks (Tag): 0 interactive (questions asked); 1 bulk work (no questions, no works
// check, no re-positioning; invoiced reports and checked supplies are still refused); -1 on
// ParteMaterial: the line moves no stock; 2 on DetExistencias while a report line deletes its
// warehouse line.

#include "core/CodigoMaterial.h"
#include "core/ServiciosPartes.h"
#include "data/Currency.h"
#include "data/HeldRow.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class TDMGeneral;
namespace data {
class Connection;
class Dataset;
class Field;
class Table;
} // namespace data

namespace workreports {

// The key of a report: works, project, type, date.
struct ClaveParte {
    QString obra, presup, tipo;
    QDate fecha;
    QVariantList valores() const;
};

// Line totals as the report totals sum them.
struct TotalesParte {
    data::Currency ventaPersonal, costePersonal;
    data::Currency ventaMaterial, costeMaterial;
    data::Currency ventaAuxiliar, costeAuxiliar;
    data::Currency ventaIndustrial, costeIndustrial;
};

// Default hours of a labour line inserted on `fecha`: normal, extra.
struct HorasDefecto {
    double normales = 0, extras = 0;
};
// `festivo`: a row of the holiday calendar. Summer runs from 25 March to 28 October.
HorasDefecto HorasPorDefecto(const QDate &fecha, bool festivo, bool soloHoras, double hnDef, double heDefEst,
                             double heDefHiv);

// Line amounts, one formula each for the calculated fields and the totals.
data::Currency TotalLineaPersonalVenta(double cantFact, double preuFact, double dto);
data::Currency TotalLineaPersonalCoste(double cantHn, double cantHe, double preuCostHn);
data::Currency TotalLineaPersonalCosteReal(double cantHn, double cantHe, double preuCostHn, double preuCostHe);
double PrecioNeto(double precio, double dto);
// Material lines as the totals count them: net unit price and total rounded to the company's
// unit-price and total decimals (`decPu`, `decTot`).
data::Currency TotalLineaMaterial(double cant, double precio, double dto, int decPu, int decTot);
data::Currency TotalLineaIndustrial(double cant, double precio, double dto);

// The material-card price policy (TIPACTPREU: 0 average, 1 last, other lowest): the card's
// price after a line priced `linea` (net); a line without a price (`lineaConPrecio` false)
// leaves the card as it is under every policy, and the lowest never replaces a stored 0.
double PrecioFichaActualizado(int politica, double ficha, double linea, bool lineaConPrecio);

using core::CodigoMaterialTecleado;

class ReglasPartes : public QObject {
    Q_OBJECT
public:
    explicit ReglasPartes(TDMGeneral &dm);
    ~ReglasPartes() override;

    // Hooks the handlers onto the module's datasets (calculated and lookup fields declared
    // with the datasets closed, then opened again as they were).
    void Engancha();

    // --- Services -------------------------------------------------------------------------
    int GuardaParteNuevo(data::Dataset &partes);
    // The next number from the highest stored (1 for an empty table).
    int SiguienteNumeroParte();
    void ReescribeTotales(int numPart);
    // The same; a report without a header row takes its key from `claveLinea` (its line's).
    void ReescribeTotales(int numPart, const ClaveParte &claveLinea);
    // Deletes the lines, work texts, totals and (when no other report shares it) the header
    // card of report `numPart`: the cascade of a header deletion.
    void BorraLineasParte(int numPart, const ClaveParte &clave);
    // While set, told what the cascade is deleting ("Partes de Personal...", "Partes de
    // Material...", "Cabeceras de Partes..."), for the progress of a deletion of many reports.
    std::function<void(const QString &)> FaseBorrado;
    TotalesParte SumaLineas(int numPart);
    void MueveStock(const QString &codMat, double anterior, double actual);
    QVector<ProyectoObra> ProyectosObra(const QString &obra, const QString &estados, bool conObraEntera);

    // --- Report headers -------------------------------------------------------------------
    void PartesNewRecord(data::Dataset &ds);
    void PartesBeforeInsert(data::Dataset &ds);
    void PartesBeforePost(data::Dataset &ds);
    void PartesAfterPost(data::Dataset &ds);
    void PartesBeforeDelete(data::Dataset &ds);
    void PartesAfterDelete(data::Dataset &ds);
    void PartesNOBRAValidate(data::Field &f);
    void PartesAuxCalcFields(data::Dataset &ds);
    void PartesdeFacturaCalcFields(data::Dataset &ds);
    void TotalParteNewRecord(data::Dataset &ds);
    void DataParteNewRecord(data::Dataset &ds);

    // --- Labour lines ---------------------------------------------------------------------
    void PartesPersonalNewRecord(data::Dataset &ds);
    void PartesPersonalCODISetText(data::Field &f, const QString &text);
    void PartesPersonalCalcFields(data::Dataset &ds);
    void PartesPersonalBeforeEdit(data::Dataset &ds);
    void PartesPersonalBeforePost(data::Dataset &ds);
    void PartesPersonalBeforeDelete(data::Dataset &ds);
    void PartesPersonalAfterPost(data::Dataset &ds);
    void PartesPersonalAfterDelete(data::Dataset &ds);

    // --- Material and auxiliary-means lines ---------------------------------------------------
    void ParteMaterialNewRecord(data::Dataset &ds);
    void ParteMaterialCODMATSetText(data::Field &f, const QString &text);
    void ParteMaterialPREUCOSTValidate(data::Field &f);
    void ParteMaterialCalcFields(data::Dataset &ds);
    void ParteMaterialAuxCalcFields(data::Dataset &ds);
    void ParteMaterialBeforeEdit(data::Dataset &ds);
    void ParteMaterialBeforePost(data::Dataset &ds);
    void ParteMaterialAfterPost(data::Dataset &ds);
    // The after-post work of a material line: prices (when `precios`), stock from
    // `cantidadAnterior`, the report's totals. Lines saved through the supplies views get it too.
    void LineaMaterialGuardada(data::Dataset &ds, double cantidadAnterior, bool precios);
    void ParteMaterialBeforeDelete(data::Dataset &ds);
    void ParteMaterialAfterDelete(data::Dataset &ds);
    void ParteMaterialAuxBeforeDelete(data::Dataset &ds);

    // --- Subcontract lines ------------------------------------------------------------------
    void ParteIndustrialesNewRecord(data::Dataset &ds);
    void ParteIndustrialesCODPROVSetText(data::Field &f, const QString &text);
    void ParteIndustrialesCalcFields(data::Dataset &ds);
    void ParteIndustrialesBeforePost(data::Dataset &ds);
    void ParteIndustrialesBeforeDelete(data::Dataset &ds);
    void ParteIndustrialesAfterPost(data::Dataset &ds);
    void ParteIndustrialesAfterDelete(data::Dataset &ds);
    void TrabajoIndNewRecord(data::Dataset &ds);
    void TrabajoIndBeforePost(data::Dataset &ds);

    // The material line's quantity before its current edit (0 for a new line).
    double CantidadAnterior = 0;
    // ...and its material.
    QString MaterialAnterior;
    // Set while lines written before are copied back whole (a works' archive restored): they
    // are taken as they were written, a line without a material or text included.
    bool RestaurandoLineas = false;

    // Lets go of the report header a line's write held (after the write, or when it is
    // cancelled or fails); nothing when none is held.
    void SueltaCabecera();

private:
    // The header of report `numPart` (FACT, key) read without moving any cursor.
    struct Cabecera {
        bool existe = false;
        bool fact = false;
        ClaveParte clave;
    };
    Cabecera cabecera(int numPart);
    // A labour line of a report still being inserted in the window stores its header first,
    // through the header rules (a report of the same key, or a number taken meanwhile, decide).
    void guardaCabeceraDeLinea(data::Dataset &linea);
    // Row of works `obra` in the register: value of `field` (null when none).
    QVariant campoObra(const QString &obra, const QString &field);
    // Refuses with `mensaje` (and a silent Abort) when report `numPart` is invoiced, as the
    // file says under its header row's lock. With `retener`, the lock stays until SueltaCabecera:
    // a line written meanwhile cannot meet an invoice issued meanwhile, which takes that lock
    // (or the table's) before it reads the reports' lines.
    void rechazaSiFacturado(int numPart, const QString &mensaje, bool retener = false);
    int decimalesPU() const;
    int decimalesTotal() const;
    bool configuracion(const char *field) const;
    double configuracionNum(const char *field) const;
    void preciosFicha(data::Dataset &linea);
    void precioProveedor(data::Dataset &linea);
    // Deletes the warehouse line report line `linea` came from; its kind (TIPO), empty when
    // there was none.
    QString borraLineaAlmacen(data::Dataset &linea);
    void ponPreciosPersonal(data::Dataset &linea, data::Dataset &trabajador);
    // Before a material line goes: its warehouse line is deleted (a failure is told and
    // stops the deletion) and its quantity given back to the card when STOCKPART is on and
    // `mueve` (the line's mark is not -1), or when the warehouse line had moved it.
    void liberaLineaMaterial(data::Dataset &linea, bool mueve);
    QString nombreProyecto(data::Dataset &ds);
    // The re-sum after a line deletion, for the report its BeforeDelete noted.
    void resumaBorrada();
    data::Dataset *presupuestos(const QString &carpeta);

    TDMGeneral &m_dm;
    // Cursors of the rules' own on the tables a deletion walks.
    std::unique_ptr<data::Table> m_trabajoInd, m_dataParte, m_partesFecha;
    // Cursors of the rules' own on the labour, material and subcontract lines, each on its
    // report-number tag, for the sums of the totals.
    std::unique_ptr<data::Table> m_sumaPersonal, m_sumaMaterial, m_sumaIndustrial;
    // The budget tree last read for a project name.
    std::unique_ptr<data::Connection> m_presupConn;
    std::unique_ptr<data::Table> m_presup;
    QString m_presupCarpeta;
    bool m_guardandoParte = false;
    // The header row of the report whose line is being written (see rechazaSiFacturado).
    data::HeldRow m_cabeceraRetenida;
    // The report of the line being deleted, for the re-sum after it is gone.
    int m_borradaNum = 0;
    ClaveParte m_borradaClave;
    // Deleting a whole report: its lines' re-sums are skipped (the totals row goes with it).
    bool m_borrandoParte = false;
};

// The rules of `dm` (made by WireGeneral); null before.
ReglasPartes *Reglas(TDMGeneral &dm);

} // namespace workreports
