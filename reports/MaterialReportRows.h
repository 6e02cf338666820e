#pragma once
// Materials, a material's warehouse lines and suppliers as templates print them:
//
//   frMateriales      materials with NOMFAMILIA, NOMSUBFAM, NOMPROVEEDOR; the list's rows
//                     (its filter and order) or a supplier's materials (its usual supplier)
//   frDetExistencias  the warehouse lines of one material (CODART;FECHA) with TIPMOVIM,
//                     UDREAL (signed by the stock they moved), NOTAS, PROVEEDOR, OBRA and DATA
//                     of their document
//   frProveedores     suppliers (one, or all in code order, or those a window shows)
//   frClientes        clients a window or a listing selects
//
// Nothing is written.

#include "reports/BudgetReportData.h"
#include "reports/WorksReportRows.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

namespace data {
class Connection;
class Table;
}

namespace reports {

// The materials that pass `filtro` (a filter text the materials list built; empty: all), in
// the order of tag `orden` (empty: code), or, with `proveedor`, that supplier's materials.
InformePresupuesto PreparaInformeMateriales(data::Connection &general, const QString &filtro, const QString &orden,
                                            const QString &proveedor = QString());
// The materials listing's selection; a bound left empty leaves that side open.
struct OpcionesListadoMateriales {
    QString orden;                            // tag of Materiales.dbf; empty: code
    QString desdeMaterial, hastaMaterial;
    QString desdeFamilia, hastaFamilia;       // taken only when both are given
    QString desdeUbicacion, hastaUbicacion;   // either given: listed by location and code
    QString desdeSubfamilia, hastaSubfamilia;
    bool soloConExistencias = false;          // only materials whose stock is not zero
};
// frMateriales of the materials listing: the bounds compare the stored codes as they are, a
// quote typed in a bound being one more character.
InformePresupuesto PreparaListadoMateriales(data::Connection &general, const OpcionesListadoMateriales &opciones);
// The same, `paso` hearing of each material looked at (code and description, materials done,
// their number); nullopt when it asked to stop.
std::optional<InformePresupuesto> PreparaListadoMateriales(data::Connection &general, const OpcionesListadoMateriales &opciones,
                                                           const PasoListado &paso);
// Whether `valor` lies between `desde` and `hasta`, an empty bound being open.
bool EntreLimites(const QString &valor, const QString &desde, const QString &hasta);

// Material `codmat` (frMateriales, one row) and its warehouse lines.
InformePresupuesto PreparaInformeMovimientosMaterial(data::Connection &general, const QString &codmat);
// Supplier `codigo`, or every supplier when empty.
InformePresupuesto PreparaInformeProveedores(data::Connection &general, const QString &codigo);

// The contacts a supplier or client listing prints, as a window sees them: the order, range
// and filter of its view of the table, and a further condition read on each row.
struct VistaContactos {
    QString indice;                 // tag; empty: `campos` or code order
    QString campos;                 // order by fields "A;B" when no tag is given
    bool rango = false;
    QVariantList desde, hasta;      // the range's bounds on the leading order fields
    QString filtro;                 // filter text (switched on); empty: none
    std::function<bool(const QString &codigo)> acepta;
};
// Opens `t` in the order, range and filter of `vista` (order `porDefecto` when the view
// gives none).
void AbreSegunVista(data::Table &t, const VistaContactos &vista, const QString &porDefecto);
// Suppliers ("P", frProveedores) or clients ("C", frClientes) of `vista`, every field, in
// the view's order.
InformePresupuesto PreparaInformeContactos(data::Connection &general, const QString &tipCuen, const VistaContactos &vista);

} // namespace reports
