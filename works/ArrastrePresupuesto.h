#pragma once
// Rows of a budget moved with the mouse: where a dropped row goes and which keys it and what
// hangs from it take. The budget window turns the drops of its tree and grids into these
// calls; nothing here asks a question, refusals are told through data::prompt().
//
// Keys never end up shared: an order number, item number or chapter code already taken where
// a row lands is replaced by a free one, so that two rows never share their lines or their
// certification mirror. A chapter goes with its whole branch (sub-chapters re-keyed below the
// new code, items and lines following), also into another budget, leaving nothing behind.
// Budgets closed to changes refuse, as they do for any other write.

#include "data/Dataset.h"

#include <QString>
#include <optional>
#include <vector>

class TDMObra;

namespace works {

// The order number that puts a row just before `objetivo` among siblings whose order
// numbers are `hermanos` (sorted, the moved row not among them): the midpoint between
// `objetivo` and the one before it, half of `objetivo` when it is the first. Rounded to the
// three decimals the column keeps; none when that value is already taken or does not lie
// strictly before `objetivo` (the gap is used up: the siblings must be renumbered).
std::optional<double> OrdenAntesDe(const std::vector<double> &hermanos, double objetivo);

// Items grid: the budget row `movido` (record of CODPRE) takes an order number that puts it
// just before `destino`, a row of the same parent and level; posted through the module's
// Presup, so the budget rules (mirror, totals, tree) follow. When the gap is used up the
// siblings are numbered 10, 20, 30... in their new order. Nothing happens for rows of other
// parents or levels, or when `movido` already stands just before `destino`. True when
// something changed.
bool MuevePartidaAntesDe(TDMObra &dm, data::Bookmark movido, data::Bookmark destino);

// Decomposition grid: the line `movido` (record of DESCOMP) moves just before the line
// `destino` of the same item, as above; posted through the module's Descompuesto.
bool MueveLineaAntesDe(TDMObra &dm, data::Bookmark movido, data::Bookmark destino);

// Any view of decomposition lines ordered by ORDEN (the price base's too): the line
// `movido` moves just before `destino`, posting each change through `lineas` itself.
// `lineas` must show exactly the lines of one item.
bool MueveLineaEnVista(data::Dataset &lineas, data::Bookmark movido, data::Bookmark destino);

// What a drop on the budget tree did.
enum class Arrastre { Nada, Movido, Copiado };
struct ResultadoArrastre {
    Arrastre tipo = Arrastre::Nada;
    data::Bookmark fila = 0;   // the row moved, or the copy made (CODPRE record)
    QString numPre;            // its budget
};

// The tree: the row `origen` (record of CODPRE) dropped on the row `destino` (0: the drop
// fell where no node is).
// - A budget root is never moved.
// - An item dropped on a chapter of its budget moves under it with its lines; on a chapter of
//   another budget a copy of it and its lines is made there. Refused on a root ("No se puede
//   copiar una Partida en el nivel raiz de la obra") and on an item ("No se puede mover el
//   elemento seleccionado sobre una Partida").
// - A chapter dropped on a root becomes a first-level chapter of that budget (code "01",
//   "02"... the first free); on a chapter it becomes its child (its code + "." + three
//   digits). Its branch follows: sub-chapters re-keyed under the new code, items, lines,
//   mirrors and its note. Refused without a target ("No se ha seleccionado destino en el
//   árbol"), on an item, on itself or its own branch, and where the branch would go past the
//   eighth level.
// - A budget with certifications refuses to have rows moved out of their place; a closed
//   budget refuses any change (DataError).
ResultadoArrastre SueltaEnArbol(TDMObra &dm, data::Bookmark origen, data::Bookmark destino);

} // namespace works
