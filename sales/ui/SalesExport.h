#pragma once
// The export of a list window's grid: its visible columns, with their titles and formats, to a
// workbook named after the list in a folder the user picks; and the column commands of the
// grid's pop-up menu.

#include <QString>

class DBGrid;
class QMenu;
class QWidget;

namespace data {
class Dataset;
}

namespace sales {

// Writes `nombre`.xlsx into `carpeta` (empty: the user picks the folder; cancelling writes
// nothing). Returns the workbook's path, empty when nothing was written.
QString ExportaRejilla(DBGrid *grid, data::Dataset &ds, const QString &nombre, const QString &carpeta, QWidget *parent);

// "&Ocultar Columna..." (the current one), "Restaurar Esquema..." and `elegir` (the visible
// columns dialog) added to `menu`; each keeps the grid's new layout for the next session.
void AnadeComandosColumnas(QMenu &menu, DBGrid *grid, const QString &elegir);

} // namespace sales
