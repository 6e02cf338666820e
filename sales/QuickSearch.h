#pragma once
// What the quick contact search ("Búsqueda Rápida") draws on its cards.

#include <QString>

namespace sales {

// A line of a card `anchoPanel` pixels wide: at most W = anchoPanel / 7 (rounded)
// characters; a longer text keeps its first W - 5 and "...".
QString LineaTarjeta(const QString &texto, int anchoPanel);

} // namespace sales
