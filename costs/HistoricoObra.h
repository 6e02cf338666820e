#pragma once
// The labour history of a works: hours and cost per professional category, one row per works,
// report date and category, summed over the labour lines of the works' reports.
//
// The summary is this window's own table in memory, not the shared scratch table of the general
// database: that one is emptied and refilled by every user's summaries, so two users rebuilding
// at once would read each other's rows. Each row's cost is the sum of its lines' own costs (each
// line at its own rate), not its hours at the rate of the first line met.

#include <QString>

class TDMGeneral;
namespace data {
class MemTable;
class Progress;
} // namespace data

namespace costs {

// Gives `resumen` (closed) the summary's fields: NOBRA, DATA, CODCAT, NOTA, CANT (hours), PCOST and
// PFACT (the first line's rates), TOTCOST and TOTFACT (sums of the lines' amounts); opens it empty.
void PreparaResumenHistorico(data::MemTable &resumen);

// Empties `resumen` and fills it with the history of works `obra`: for each report of the works
// in date order, each of its labour lines adds its hours (normal and extra) and its cost to the
// row of the report's date and the line's category. `progreso` (may be null) counts the reports
// and may cancel (data::OperationCancelled). Returns the number of reports read.
int CalculaHistorico(TDMGeneral &dm, const QString &obra, data::MemTable &resumen, data::Progress *progreso);

} // namespace costs
