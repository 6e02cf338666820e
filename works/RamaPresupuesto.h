#pragma once
// The items below a node of a budget tree (CODPRE, or its certification mirror CODCERT), as the
// windows over the tree sum them for their totals: for a budget, all its items; for a
// first-level chapter (SUBCAP "0000"), the items of its CAP whose MASTER begins with its code;
// for a deeper chapter, the items whose MASTER begins with its code. Texts compare as xBase
// compares them with "=", up to the length of the right side ("01." is of chapter "01").

#include "data/Currency.h"
#include "data/Table.h"

#include <QString>
#include <utility>

namespace works {

struct NodoRama {
    QString numpre, codigo, cap, subcap;
    int nivel = 0;
};

// `campoA` and `campoB` summed over the items below `nodo`, walking `calculs` (its order, range
// and filter put back after), in fixed point of four decimals.
std::pair<data::Currency, data::Currency> SumaRama(data::Table &calculs, const NodoRama &nodo, const char *campoA,
                                                   const char *campoB);

} // namespace works
