/*
 * Tells whether a number, once rounded to a field's decimals, still fits within its width.
 */
#include "works/CabeEnCampo.h"

#include "data/Field.h"

#include <cmath>

namespace works {

bool CabeEnCampo(double v, int length, int decimals)
{
    static const double p10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10,
                                 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
    if (!std::isfinite(v))
        return false;
    const int whole = length - decimals - (decimals > 0 ? 1 : 0);
    if (decimals < 0 || decimals > 20 || whole < 0 || whole > 20)
        return false;
    const double scale = p10[decimals];
    const double limit = p10[whole];
    const double r = std::nearbyint(v * scale) / scale;
    // The sign takes one whole digit: N(6,2) leaves three, so 999.99 fits, but the lowest negative
    // is -99.99; 999.996 rounds to 1000 and is refused.
    return v < 0 ? -r < limit / 10 : r < limit;
}

bool CabeEnCampo(double v, const data::Field &f)
{
    return CabeEnCampo(v, f.size(), f.decimals());
}

} // namespace works
