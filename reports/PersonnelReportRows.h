#pragma once
// The rows personnel reports print (labour-cost control and personnel lists):
//
//   FrPersonal              the workers, in CODI order; NOMCOMPLETO, NOMCATEGORIA (the
//                           professional category's GRUPO, else its short name)
//   frAnticipos             each worker's salary advances, in date order
//   frControlPersonal       each worker's labour lines, in date order; TOTLINCOST (every kind of
//                           hour at its own cost), TOTLINFACT
//   frCategoriaProfesional  the professional categories, in CODI order
//   Cabecera                with an interval, one row below each worker: his labour cost
//                           (CabeceraCosteTrabajador); without one, no row
//
// The advances, labour lines and header rows hang below their worker. Nothing is written.

#include "reports/BudgetReportData.h"
#include "reports/InvoiceSummary.h"
#include "reports/WorksReportRows.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace data {
class Connection;
}

namespace reports {

struct OpcionesPersonal {
    QString codigo;   // only this worker; empty: every worker
    // The workers whose code lies from `desde` to `hasta` (both empty: none).
    bool rango = false;
    QString desde, hasta;
    // The labour lines dated in the interval: only workers with lines in it are listed, their
    // advances to deduct in its months, and each gets his header row.
    bool intervalo = false;
    QDate fechaDesde, fechaHasta;
    int activos = 2;    // 0 in active service, 1 not, 2 all
    int contrato = 2;   // worker TIPO: 0 own staff, 1 subcontracted, 2 all
    QString orden;      // "NOM": the workers by surnames and name; else by code
    QString obra;       // only the labour lines of this works; empty: of every works
};

InformePresupuesto PreparaInformePersonal(data::Connection &general, const OpcionesPersonal &opciones);
// The same, `paso` hearing of each worker in turn (his name, workers done, their number);
// nullopt when it asked to stop.
std::optional<InformePresupuesto> PreparaInformePersonal(data::Connection &general, const OpcionesPersonal &opciones,
                                                         const PasoListado &paso);

// The labour lines of the workers of `opciones` (code range; with an interval, the lines dated
// in it) summed by category group, else short description (CalculaResumenFactura: hours
// billed, hours worked, average prices); `avance` as there. nullopt when it asked to stop.
std::optional<ResumenFactura> ResumenCategoriasPersonal(data::Connection &general, const OpcionesPersonal &opciones,
                                                        const std::function<bool(const QString &, int, int)> &avance = {});

} // namespace reports
