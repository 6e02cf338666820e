#pragma once
// The unit sale price of a budget or certification item, as every total, summary, report and
// export computes it, so that they all agree to the last decimal.

#include "data/Currency.h"

namespace works {

// PREMOB with the auxiliary means MEDAUX (%) rounded to `decimales` first, then the industrial
// profit BENIND (%) on that, rounded again. A works whose profit is not charged per item passes
// 0 for `benind`.
inline double PrecioUnitarioVenta(double premob, double medaux, double benind, int decimales)
{
    const double conMedios = data::RoundDec(premob * (1 + medaux / 100), decimales);
    return data::RoundDec(conMedios * (1 + benind / 100), decimales);
}

} // namespace works
