#pragma once
// The printed works history: the template "Historico.frf" of the reports folder over the works'
// reports and, under each, its summary rows by category.

#include <QString>

class QWidget;
class TDMGeneral;
namespace data {
class MemTable;
}
namespace report {
class ReportTemplate;
}

namespace costs {

// The layout the program ships for "Historico.frf": written into the reports folder when the
// file is not there (a firm's own version is never overwritten).
report::ReportTemplate PlantillaHistorico();

// Prints the history of works `obra` whose summary is `resumen` (costs/HistoricoObra.h) to the
// preview. Errors are shown; the summary is left as it was.
void ImprimeHistorico(QWidget *parent, TDMGeneral &dm, const QString &obra, data::MemTable &resumen);

} // namespace costs
