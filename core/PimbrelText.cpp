#include "core/PimbrelText.h"

#include "core/PimbrelError.h"
#include "data/Currency.h"

#include <cmath>
#include <limits>

namespace core {

QString PadZeros(const QString &text, int length)
{
    if (text.size() >= length)
        return text;
    return QString(length - text.size(), QLatin1Char('0')) + text;
}

QString PadText(const QString &text, const QString &side, int width)
{
    if (width < 0)
        width = 0;
    if (text.size() >= width)
        return text.left(width);
    const QString fill(width - text.size(), QLatin1Char(' '));
    return side == QLatin1String("I") ? fill + text : text + fill;
}

QString ExpandDotCode(const QString &code, int length)
{
    QString result = code;
    if (length < 0)
        length = 0;
    // Every turn removes a point or shortens the code, so the loop ends.
    while (result.contains(QLatin1Char('.'))) {
        const int dot = result.indexOf(QLatin1Char('.'));
        if (result.size() == length)
            result[dot] = QLatin1Char('0');
        else if (result.size() > length)
            result.truncate(length);
        else
            result.replace(dot, 1, QString(length - result.size() + 1, QLatin1Char('0')));
    }
    return result;
}

QString AmountFormat(bool withDecimals)
{
    return withDecimals ? QStringLiteral("###,###,##0.00") : QStringLiteral("##,###,###,##0");
}

QString RemoveChar(const QString &text, const QString &ch)
{
    return ReplaceChar(text, ch, QString());
}

QString ReplaceChar(const QString &text, const QString &ch, const QString &replacement)
{
    if (ch.isEmpty())
        return text;
    QString result = text;
    result.replace(ch.at(0), replacement);
    return result;
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsInteger(const QString &text)
{
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

double RoundDec(uint8_t decimals, double value)
{
    return data::RoundDec(value, decimals);
}

double Round2Dec(double value)
{
    return data::RoundDec(value, 2);
}

namespace {

const char *const kUnits[] = {"",     "UN",   "DOS",  "TRES",  "CUATRO",  "CINCO",
                              "SEIS", "SIETE", "OCHO", "NUEVE", "DIEZ",    "ONCE",
                              "DOCE", "TRECE", "CATORCE", "QUINCE"};
const char *const kTens[] = {"",        "DIECI",    "VEINTI",  "TREINTA", "CUARENTA",
                             "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
const char *const kHundredsM[] = {"",           "CIENTO",      "DOSCIENTOS",  "TRESCIENTOS",
                                  "CUATROCIENTOS", "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS",
                                  "OCHOCIENTOS", "NOVECIENTOS"};
const char *const kHundredsF[] = {"",           "CIENTO",      "DOSCIENTAS",  "TRESCIENTAS",
                                  "CUATROCIENTAS", "QUINIENTAS", "SEISCIENTAS", "SETECIENTAS",
                                  "OCHOCIENTAS", "NOVECIENTAS"};

QString HundredsToWords(int n, const QString &gender)
{
    if (n == 100)
        return QStringLiteral(" CIEN ");
    QString s;
    const int c = n / 100;
    const int r = n % 100;
    const int t = r / 10;
    const int u = r % 10;
    if (c > 0) {
        s += QLatin1String(gender == QLatin1String("M") ? kHundredsM[c] : kHundredsF[c]);
        s += QLatin1Char(' ');
    }
    if (r > 0) {
        if (r == 20) {
            s += QLatin1String(" VEINTE ");
        } else if (r <= 15) {
            s += QLatin1String(kUnits[r]);
        } else {
            s += QLatin1Char(' ');
            s += QLatin1String(kTens[t]);
            if (t > 2 && u > 0)
                s += QLatin1String(" Y ");
            if (u > 0)
                s += QLatin1String(kUnits[u]);
        }
    }
    return s;
}

} // namespace

QString NumberToWords(int32_t value, const QString &gender)
{
    if (value == 0)
        return QStringLiteral("CERO");
    if (value == 1)
        return QStringLiteral("UN");
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
    if (magnitude >= 1000000000)
        throw ArgumentError(QStringLiteral("El número %1 es demasiado grande para escribirlo en letra")
                                .arg(value));
    QString s = value < 0 ? QStringLiteral("MENOS ") : QString();
    const int millions = static_cast<int>(magnitude / 1000000);
    const int thousands = static_cast<int>(magnitude % 1000000 / 1000);
    const int units = static_cast<int>(magnitude % 1000);
    if (millions == 1)
        s += QLatin1String(" UN MILLON ");
    else if (millions > 1)
        s += HundredsToWords(millions, gender) + QLatin1String(" MILLONES ");
    if (thousands == 1)
        s += QLatin1String(" MIL ");
    else if (thousands > 1)
        s += HundredsToWords(thousands, gender) + QLatin1String(" MIL ");
    if (units > 0)
        s += HundredsToWords(units, gender);
    return s;
}

QString AmountToWords(double amount)
{
    // Whole units and cents both come from the amount rounded to cents, so 10.29
    // (stored as 10.2899...) keeps its 29 cents and 10.999 reads as eleven.
    const long double cents = std::llrintl(std::fabs(static_cast<long double>(amount)) * 100.0L);
    const long double whole = std::floor(cents / 100.0L);
    const int centPart = static_cast<int>(cents - whole * 100.0L);
    if (whole > static_cast<long double>(std::numeric_limits<int32_t>::max()))
        throw ArgumentError(QStringLiteral("El importe %1 es demasiado grande para escribirlo en letra")
                                .arg(amount, 0, 'f', 2));
    QString s = NumberToWords(static_cast<int32_t>(whole), QStringLiteral("M")).trimmed();
    if (amount < 0 && cents > 0)
        s = QStringLiteral("MENOS ") + s;
    if (centPart > 0)
        s += QStringLiteral(" CON ") + NumberToWords(centPart, QStringLiteral("M")).trimmed();
    return s;
}

QDate FirstDayOfMonth(const QDate &date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate LastDayOfMonth(const QDate &date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

} // namespace core
