#pragma once
// The cost listing of the reports menu: the rows of the selection its frame holds (works, budget
// or all, interval, state of the work reports, workers and contract of the labour summed), with
// the chapter of the entries not yet charged made for the print.

#include "reports/ui/TFrameListCost.h"

namespace costs {

std::optional<reports::InformePresupuesto> ListadoCostesDeSeleccion(TDMGeneral &dm, const reports::SeleccionListadoCoste &sel,
                                                                    const reports::PasoListado &paso, int &partes);

} // namespace costs
