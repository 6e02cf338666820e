#pragma once
// Esc in a grid's cell editor. By default it drops what was typed in the cell, as any item view
// does. In a grid whose lines are typed in it (a document's lines), Esc keeps what the cell shows
// (written into the row) and goes on to the grid and its window, which answer it for the whole
// line being typed: they offer to save it.

class DBGrid;

namespace widgets {

void SetEscapeKeepsTypedCell(DBGrid *grid, bool on = true);
bool EscapeKeepsTypedCell(const DBGrid *grid);

} // namespace widgets
