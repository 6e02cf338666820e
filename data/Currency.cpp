#include "data/Currency.h"

#include "data/DataError.h"
#include "data/FormatFloat.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace data {

namespace {

// rintl rounds with the current mode; the program never changes it from "to nearest, ties to
// even", but a library could, so the mode is set for the call.
long double roundHalfEven(long double v)
{
    const int old = std::fegetround();
    if (old != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const long double r = std::rintl(v);
    if (old != FE_TONEAREST)
        std::fesetround(old);
    return r;
}

constexpr long double kInt64Limit = 9.2233720368547758e18L;

Currency fromLongDouble(long double scaled)
{
    const long double r = roundHalfEven(scaled);
    if (!std::isfinite(r) || std::fabs(r) >= kInt64Limit)
        throw DataError(QStringLiteral("Valor fuera del rango de importes"));
    return Currency::fromRaw(static_cast<int64_t>(r));
}

} // namespace

Currency Currency::fromDouble(double value)
{
    return fromLongDouble(static_cast<long double>(value) * 10000.0L);
}

Currency Currency::operator*(Currency o) const
{
    return fromLongDouble(static_cast<long double>(m_raw) * static_cast<long double>(o.m_raw) / 10000.0L);
}

Currency Currency::operator*(double factor) const
{
    return fromLongDouble(static_cast<long double>(m_raw) * static_cast<long double>(factor));
}

Currency Currency::operator/(double divisor) const
{
    if (divisor == 0)
        throw DataError(QStringLiteral("División por cero"));
    return fromLongDouble(static_cast<long double>(m_raw) / static_cast<long double>(divisor));
}

QString Currency::toString() const
{
    return FormatFloat(kMoneyFormat, toDouble());
}

double RoundDec(double value, int decimals)
{
    if (!std::isfinite(value))
        return value;
    // Powers of ten are exact in long double: a table, not powl, for every field written.
    static const long double kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                         1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
    const long double factor = decimals >= 0 && decimals <= 18 ? kPow10[decimals] : std::pow(10.0L, decimals);
    const long double scaled = static_cast<long double>(value) * factor;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= kInt64Limit)
        return value;
    return static_cast<double>(roundHalfEven(scaled) / factor);
}

} // namespace data
