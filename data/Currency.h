#pragma once
// Money and rounding.
//
// Amounts of work reports and certifications are computed in fixed point with four decimals,
// like the currency type of the original tools: a 64-bit count of ten-thousandths. Every
// conversion from a floating value rounds half to even, so that sums of many lines give the same
// cents whichever workstation computes them.

#include <QString>
#include <cstdint>

namespace data {

class Currency {
public:
    constexpr Currency() = default;
    static constexpr Currency fromRaw(int64_t tenThousandths) { Currency c; c.m_raw = tenThousandths; return c; }
    // Rounds half to even to four decimals. Values beyond the range throw data::DataError.
    static Currency fromDouble(double value);
    static Currency fromInt(int64_t units) { return fromRaw(units * 10000); }

    constexpr int64_t raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / 10000.0; }
    // "###,###,##0.00" with Spanish separators: 1234567.891 -> "1.234.567,89".
    QString toString() const;

    Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    Currency operator-() const { return fromRaw(-m_raw); }
    Currency &operator+=(Currency o) { m_raw += o.m_raw; return *this; }
    Currency &operator-=(Currency o) { m_raw -= o.m_raw; return *this; }
    // Products and quotients are computed exactly enough in long double and rounded half to even.
    Currency operator*(Currency o) const;
    Currency operator*(double factor) const;
    Currency operator/(double divisor) const;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    int64_t m_raw = 0;
};

// Multiplies by ten to the `decimals`, rounds to the nearest integer with ties to even (in long
// double), divides back. Values too large to scale come back unchanged.
double RoundDec(double value, int decimals);

// The format of amounts.
inline const QString kMoneyFormat = QStringLiteral("###,###,##0.00");

} // namespace data

#include <QMetaType>
Q_DECLARE_METATYPE(data::Currency)
