/*
 * Writes a double as text under a display format, working on decimal digits rather than on binary
 * arithmetic. FormatFloat splits the format into sections and picks one by the value's sign;
 * applySection scans its placeholders, has roundDecimal produce the digits and puts literals, sign
 * and separators around them. FloatToStrGeneral serves the empty format. No state is kept between
 * calls.
 */
#include "data/FormatFloat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace data {

namespace {

// The decimal digits of |value| rounded to `decimals` places, half away from zero,
// taken from its 15-significant-digit expansion so that 2.675 (stored as
// 2.67499999...) still prints as the 2.68 the user typed.
struct Decimal {
    QString intDigits;   // at least "0"
    QString fracDigits;  // exactly `decimals` digits
};

// Expects a finite value, since the code below looks for the 'e' of the exponent. The sign is
// dropped; the caller keeps it.
Decimal roundDecimal(double value, int decimals)
{
    // Not snprintf: under a Spanish system locale it writes "2,67e+00", and the digits
    // below would take the comma for one of them.
    char buf[64];
    *std::to_chars(buf, buf + sizeof buf - 1, std::fabs(value), std::chars_format::scientific, 14).ptr = '\0';
    // buf: d.dddddddddddddddde±XX
    QString mant;
    int exp = 0;
    {
        const char *e = std::strchr(buf, 'e');
        for (const char *p = buf; p < e; ++p)
            if (*p != '.')
                mant.append(QLatin1Char(*p));
        exp = std::atoi(e + 1);
    }
    // Position of the decimal point within mant: after (exp + 1) digits.
    int point = exp + 1;
    // A value below one gets its leading zeros written out: 0.05 gives digits 5000... with exp -2,
    // so point is -1, one zero goes in front and the decimal point moves to 0.
    if (point <= 0) {
        mant = QString(-point, QLatin1Char('0')) + mant;
        point = 0;
    }
    // Guarantees that mant.at(keep) exists. For 1e20 with 2 decimals point is 21, and the 15
    // digits are padded to 24.
    if (mant.size() < point + decimals + 1)
        mant += QString(point + decimals + 1 - mant.size(), QLatin1Char('0'));
    // With 2.675 and 2 decimals, keep is 3: digits is "267", the next digit is 5, and the carry
    // makes it "268", split into "2" and "68".
    const int keep = point + decimals;
    QString digits = mant.left(keep);
    const bool up = mant.at(keep) >= QLatin1Char('5');
    if (up) {
        int i = digits.size() - 1;
        while (i >= 0) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        // The carry ran off the front: 9.995 with 2 decimals goes from "999" to "000" and then
        // "1000", with point moved to 2, giving 10.00. It also covers no kept digits at all, as in
        // 0.5 with 0 decimals, which becomes 1.
        if (i < 0) {
            digits.prepend(QLatin1Char('1'));
            ++point;
        }
    }
    Decimal d;
    d.intDigits = digits.left(point);
    d.fracDigits = digits.mid(point);
    int nz = 0;
    while (nz < d.intDigits.size() - 1 && d.intDigits[nz] == QLatin1Char('0'))
        ++nz;
    d.intDigits = d.intDigits.mid(nz);
    if (d.intDigits.isEmpty())
        d.intDigits = QStringLiteral("0");
    return d;
}

// Splits the format into its sections, honouring quotes.
QStringList sections(const QString &format)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        // A semicolon inside quotes does not split. The quotes stay in the section, because
        // applySection needs them to tell literals from placeholders.
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Added even when empty, so the list has at least one section and FormatFloat may take
    // secs[0].
    out << cur;
    return out;
}

// firstDigit and lastDigit bound the stretch of the format that the number replaces; only what
// lies outside it is copied as literal text.
QString applySection(const QString &fmt, double absValue, bool negative, NumberSeparators seps)
{
    // Scan the placeholders outside quotes.
    int firstDigit = -1, lastDigit = -1, point = -1, expPos = -1;
    bool thousands = false;
    int intZeros = 0;      // '0' before the point: minimum integer digits
    int fracZeros = 0, fracHashes = 0;
    int expDigits = 0;
    bool expPlus = false;
    QChar quote;
    for (int i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        if (expPos >= 0)
            continue;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
            if (point < 0) {
                // Once a '0' has been seen, each later placeholder before the point counts too:
                // "0##" asks for 3 digits, "##0" for 1.
                if (c == QLatin1Char('0') || intZeros > 0)
                    ++intZeros;
            } else if (c == QLatin1Char('0')) {
                // A '0' makes the '#' places before it compulsory: "0.0#0" ends with fracZeros 3
                // and fracHashes 0.
                fracZeros += fracHashes + 1;
                fracHashes = 0;
            } else {
                ++fracHashes;
            }
        } else if (c == QLatin1Char('.') && point < 0) {
            point = i;
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
        } else if (c == QLatin1Char(',')) {
            thousands = true;
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < fmt.size()
                   && (fmt[i + 1] == QLatin1Char('+') || fmt[i + 1] == QLatin1Char('-'))) {
            expPos = i;
            expPlus = fmt[i + 1] == QLatin1Char('+');
            int j = i + 2;
            while (j < fmt.size() && fmt[j] == QLatin1Char('0')) {
                ++expDigits;
                ++j;
            }
            lastDigit = j - 1;
        }
    }

    QString number;
    if (firstDigit < 0) {
        // No placeholders: the format is a literal text.
        number.clear();
    } else {
        const int decimals = fracZeros + fracHashes;
        double v = absValue;
        int exponent = 0;
        // Zero is left out because it has no logarithm. With "0.00E+00", 1234.5 gets exponent 3
        // and v 1.2345, shown as "1,23E+03".
        if (expPos >= 0 && v != 0.0) {
            const int intPlaces = std::max(1, intZeros);
            exponent = static_cast<int>(std::floor(std::log10(v))) - (intPlaces - 1);
            v /= std::pow(10.0, exponent);
        }
        Decimal d = roundDecimal(v, decimals);
        // Rounding may add an integer digit: 9.999 in "0.00E+00" becomes 10.00, so it is scaled
        // again to 1.00 with exponent 1.
        if (expPos >= 0 && d.intDigits.size() > std::max(1, intZeros)) {
            v /= 10.0;
            ++exponent;
            d = roundDecimal(v, decimals);
        }
        // Drop optional trailing decimals.
        QString frac = d.fracDigits;
        // For "0.##", 2.5 loses one zero and shows "2,5"; 2 loses both, and the decimal separator
        // goes with them.
        while (frac.size() > fracZeros && frac.endsWith(QLatin1Char('0')))
            frac.chop(1);
        QString intPart = d.intDigits;
        // Without a '0' before the point, a zero integer part is not shown: 0.5 in "#.00" gives
        // ",50".
        if (intPart == QLatin1String("0") && intZeros == 0)
            intPart.clear();
        while (intPart.size() < intZeros)
            intPart.prepend(QLatin1Char('0'));
        if (thousands && intPart.size() > 3) {
            QString grouped;
            int n = 0;
            for (int i = intPart.size() - 1; i >= 0; --i) {
                grouped.prepend(intPart[i]);
                if (++n % 3 == 0 && i > 0)
                    grouped.prepend(seps.thousands);
            }
            intPart = grouped;
        }
        number = intPart;
        if (!frac.isEmpty())
            number += seps.decimal + frac;
        if (expPos >= 0) {
            QString e = QString::number(std::abs(exponent));
            while (e.size() < expDigits)
                e.prepend(QLatin1Char('0'));
            number += fmt[expPos];
            if (exponent < 0)
                number += QLatin1Char('-');
            else if (expPlus)
                number += QLatin1Char('+');
            number += e;
        }
        // A value that rounds to zero shows no sign.
        bool allZero = true;
        // Judged on the rounded digits, so -0.001 in "0.00" shows "0,00".
        for (QChar c : d.intDigits + d.fracDigits)
            if (c != QLatin1Char('0'))
                allZero = false;
        if (allZero)
            negative = false;
    }

    // Rebuild: literals before the first placeholder, the number, literals after.
    QString out;
    // The sign goes before the leading literals too.
    if (negative)
        out += QLatin1Char('-');
    auto literal = [&](int from, int to) {
        QChar q;
        for (int i = from; i < to; ++i) {
            const QChar c = fmt[i];
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                q = c;
            } else {
                out += c;
            }
        }
    };
    if (firstDigit < 0) {
        literal(0, fmt.size());
        return out;
    }
    literal(0, firstDigit);
    out += number;
    // Literals between placeholders (e.g. a space before "%") are kept after the number.
    literal(lastDigit + 1, fmt.size());
    return out;
}

} // namespace

QString FloatToStrGeneral(double value, NumberSeparators seps)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen digits hide binary noise: 0.1 + 0.2 reads "0,3".
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        s.replace(QLatin1Char('e'), QLatin1Char('E'));
    }
    s.replace(QLatin1Char('.'), seps.decimal);
    return s;
}

QString FormatFloat(const QString &format, double value, NumberSeparators seps)
{
    if (format.isEmpty())
        return FloatToStrGeneral(value, seps);
    const QStringList secs = sections(format);
    const bool negative = value < 0;
    // Only an exact zero takes the third section; 0.001 uses the first even if it rounds to zero.
    if (value == 0.0 && secs.size() >= 3 && !secs[2].isEmpty())
        return applySection(secs[2], 0.0, false, seps);
    // The negative section gets the value without its sign and must show it by itself: -5 in
    // "0.00;(0.00)" gives "(5,00)".
    if (negative && secs.size() >= 2 && !secs[1].isEmpty())
        return applySection(secs[1], -value, false, seps);
    return applySection(secs[0], std::fabs(value), negative, seps);
}

} // namespace data
