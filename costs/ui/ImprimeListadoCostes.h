#pragma once
// The cost listing of the by-chapters cost window: the dates and budget asked in "Parámetros de
// la Impresión" with the cost frame, the work-report summaries of the period rebuilt, and the
// chosen type-7 report shown or printed.

#include "reports/ui/ReportLauncher.h"

#include <functional>

class QDialog;
class TDMGeneral;
class TFrmCosteFacturas;

namespace costs {

// Runs catalogue row `fila` for the works of `w`. The parameter dialog is answered by
// `responde` when given (tests), else shown. False when nothing was shown (cancelled, or told).
bool ImprimeListadoCostes(TFrmCosteFacturas &w, TDMGeneral &dm, const reports::FilaCatalogo &fila,
                          reports::AccionInforme accion, const std::function<int(QDialog &)> &responde = {});

} // namespace costs
