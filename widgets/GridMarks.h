#pragma once
// Two small behaviours some grids share: the corner button that marks every row (or clears the
// marks), and a picture drawn at the right end of one column's cells to flag a row (a line that
// carries a text of its own, for instance).

#include <QIcon>
#include <QModelIndex>
#include <QString>

#include <functional>

class DBGrid;

namespace grid_marks {

// The grid's corner button marks every row, or clears the marks when some rows are marked.
void CornerTogglesMarks(DBGrid *grid);

// `picture` at the right end of the cells of column `fieldName` (16 pixels from the cell's right
// edge, at its top) on the rows for which `flagged` holds. Wherever the user moves the column,
// it follows it; the cell's own colours, highlight included, stay under it.
void EndOfCellPicture(DBGrid *grid, const QString &fieldName, const QIcon &picture,
                      std::function<bool(const QModelIndex &)> flagged);

} // namespace grid_marks
