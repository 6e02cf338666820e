#pragma once
// The warehouse movements listing (report type 15) as templates print it, for a date interval
// and a kind of movement:
//
//   by document   frCabExistencias (the documents of that kind dated in the interval) with
//                 their lines below (frDetExistencias), as PreparaInformeAlmacen makes them;
//   by article    frMateriales (the materials of the code and family intervals, in the order
//                 chosen) with their lines of that kind below them (frDetExistencias, in date
//                 order; TIPLIN, TIPMOVIM, UDREAL signed by the stock it moved, DATA, OBRA and
//                 NOTAS of its document, PROVEEDOR): lines of documents dated in the interval,
//                 and the inventory lines whatever their date.
//
// Nothing is written.

#include "reports/BudgetReportData.h"
#include "reports/WorksReportRows.h"

#include <QDate>
#include <QString>
#include <optional>

namespace data {
class Connection;
}

namespace reports {

struct OpcionesListadoAlmacen {
    QDate desde, hasta;                     // invalid: open
    int movimientos = 3;                    // 0 entries, 1 exits, 2 returns, 3 every kind
    bool porArticulo = false;
    // By article: the material interval (empty bound: open), the family interval (only with
    // both), the order (tag of Materiales.dbf), only articles whose stock is not zero.
    QString desdeMaterial, hastaMaterial;
    QString desdeFamilia, hastaFamilia;
    QString orden;
    bool soloConExistencias = false;
};

InformePresupuesto PreparaListadoAlmacen(data::Connection &general, const OpcionesListadoAlmacen &opciones);
// The same, `paso` hearing of each document or material in turn; nullopt when it asked to stop.
std::optional<InformePresupuesto> PreparaListadoAlmacen(data::Connection &general, const OpcionesListadoAlmacen &opciones,
                                                        const PasoListado &paso);

} // namespace reports
