#pragma once
// The export of a list window's grid: its visible columns, with their titles and formats, to a
// workbook named after the list in a folder the user picks.

#include <QString>

class DBGrid;
class QWidget;

namespace data {
class Dataset;
}

namespace sales {

// Writes `nombre`.xlsx into `carpeta` (empty: the user picks the folder; cancelling writes
// nothing). Returns the workbook's path, empty when nothing was written.
QString ExportaRejilla(DBGrid *grid, data::Dataset &ds, const QString &nombre, const QString &carpeta, QWidget *parent);

} // namespace sales
