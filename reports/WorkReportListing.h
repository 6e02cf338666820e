#pragma once
// The work-report listing (report type 4): the reports and lines of a selection
// (PreparaInformePartes) with the summaries of the lines summed (labour by category or group,
// materials, auxiliary means, subcontract work: CalculaResumenFactura) and one header row:
// COL1 the selection's text, NUM1 the labour cost of every category row.

#include "reports/WorkReportRows.h"

#include <optional>

namespace reports {

struct OpcionesListadoPartes {
    OpcionesPartes partes;
    bool agrupaCategorias = false;   // labour rows by the category's group when it has one
    bool materialesPorCodigo = false;   // summary rows by kind and code; false: by kind and name
    QString cabecera;                // COL1
    int decPrecio = 2, decTotal = 2;
};

// nullopt when `avance` (the report being summed, reports done and their number) asked to stop.
std::optional<InformePresupuesto> PreparaListadoPartes(data::Connection &general, const OpcionesListadoPartes &opciones,
                                                       const std::function<bool(const QString &, int, int)> &avance = {});

} // namespace reports
