#pragma once
// Export of the works register's priced budgets and of the workers, as ";"-separated text or
// as an XML data packet (the dataset's fields, then one ROW element per row), for other
// programs of the firm.

#include <QList>
#include <QString>
#include <functional>

namespace data {
class Dataset;
class MemTable;
}

namespace works {

// The register filter of the export's choices: type "A", "P" or empty (every type), state
// "E", "N", "C", "F", "R" or empty (every state).
QString FiltroObrasExportar(const QString &tipo, const QString &estado);

// The export's work table: CODIGO (works code + "." + budget), DENOM, ESTADO, TIPO.
void CreaTablaObrasExportar(data::MemTable &t);

// Fills `destino` (emptied first) with one row per priced budget (root row with no state) of
// each works of `obras`' view whose folder exists under `carpetaObras`; works without folder
// are skipped. A budget name longer than DENOM keeps its first characters. `avance` is told each works and each budget's name. Returns the rows.
int LlenaObrasExportar(data::Dataset &obras, const QString &carpetaObras, data::Dataset &destino,
                       const std::function<void(int obra, const QString &presupuesto)> &avance = {});

struct ColumnaExport {
    QString campo;
    QString titulo;
};

// ";"-separated text: a title line, then a line per row of the view; texts with ";", quotes
// or line breaks are quoted, and a text a spreadsheet would run as a formula ("=", "+", "-",
// "@" first) gets a "'" in front. UTF-8 with a byte-order mark, lines ended by CR LF.
void EscribeCsv(data::Dataset &ds, const QList<ColumnaExport> &columnas, const QString &path);

// The XML data packet of every field of `ds`: DATAPACKET / METADATA / FIELDS and ROWDATA,
// written by an XML writer (every value escaped; control characters XML cannot carry are
// left out). `utf8` declares the UTF-8 encoding.
void EscribePaqueteXml(data::Dataset &ds, const QString &path, bool utf8);

} // namespace works
