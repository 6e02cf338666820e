#pragma once
// The unit sale price of a budget or certification item and its amount, as every total,
// summary, report and export computes them, so that they all agree to the last decimal.

#include "data/Currency.h"

#include <QString>

namespace data {
class Connection;
class Dataset;
}

namespace works {

// PREMOB with the auxiliary means MEDAUX (%) rounded to `decimales` first, then the industrial
// profit BENIND (%) on that, rounded again. A works whose profit is not charged per item passes
// 0 for `benind`.
inline double PrecioUnitarioVenta(double premob, double medaux, double benind, int decimales)
{
    const double conMedios = data::RoundDec(premob * (1 + medaux / 100), decimales);
    return data::RoundDec(conMedios * (1 + benind / 100), decimales);
}

// The sale amount of one item: its unit price times its quantity (read as the fixed point of
// four decimals the tables hold), rounded once per item to `decimales`. A chapter's or a
// budget's amount is the sum of these, never the unrounded products rounded at the end.
inline double ImportePartidaVenta(double premob, double medaux, double benind, double cant, int decimales)
{
    const double q = data::Currency::fromDouble(cant).toDouble();
    return data::RoundDec(PrecioUnitarioVenta(premob, medaux, benind, decimales) * q, decimales);
}

// The decimals a budget rounds one kind of figure to: its works card's when the card sets a
// number, else the company's budget setting, else 2. A 0 is a setting nobody made (a new
// company and an imported card have it), read as the general decimals read it: two.
inline int DecimalesPresupuesto(int ficha, int empresa)
{
    return ficha > 0 ? ficha : empresa > 0 ? empresa : 2;
}

// The unit-price decimals of budget `numPre` of the works whose folder `obra` opens: its card
// row's REDPREC, else the first card row's, else the company's budget decimals
// (`decimalesEmpresa`), else 2. What a window without the works' module uses to round as it does.
int DecimalesPrecioPresupuesto(data::Connection &obra, const QString &numPre, int decimalesEmpresa);

} // namespace works
