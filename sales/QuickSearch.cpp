/*
 * Cuts a card line to its panel's width: 210 pixels give 30 characters, or 25 and dots.
 */
#include "sales/QuickSearch.h"

#include <cmath>

namespace sales {

QString LineaTarjeta(const QString &texto, int anchoPanel)
{
    const int w = int(std::lround(anchoPanel / 7.0));
    if (texto.size() <= w)
        return texto;
    return texto.left(std::max(0, w - 5)) + QStringLiteral("...");
}

} // namespace sales
