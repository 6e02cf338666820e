#pragma once
// One work report through a template of the catalogue: its header, lines, totals and header
// card as the template reads them (reports/WorkReportRows.h), previewed or printed.

#include <QDate>

#include "reports/ui/ReportLauncher.h"

class QWidget;

namespace workreports {

// Every way of printing a report passes here, so the security date is checked here, on the
// stored report's date: a report older than the limit is refused (told) for a user without the
// exemption, whichever window asked. The print right is checked by the launcher.
bool ImprimeParte(const reports::FilaCatalogo &fila, int numPart, reports::AccionInforme accion, QWidget *parent);

} // namespace workreports
