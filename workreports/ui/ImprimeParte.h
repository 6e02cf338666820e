#pragma once
// One work report through a template of the catalogue: its header, lines, totals and header
// card as the template reads them (reports/WorkReportRows.h), previewed or printed.

#include <QDate>

#include "reports/ui/ReportLauncher.h"

class QWidget;

namespace workreports {

// The print right is checked by the launcher; the security date is the caller's.
bool ImprimeParte(const reports::FilaCatalogo &fila, int numPart, reports::AccionInforme accion, QWidget *parent);

} // namespace workreports
