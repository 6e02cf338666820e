#include "core/PimbrelText.h"

#include "core/PimbrelError.h"
#include "data/Currency.h"

#include <cmath>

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

namespace {

// Words of 1 to 999,999: the thousands, then the hundreds, joined as they come.
QString BelowMillionToWords(int64_t n, const QString &gender)
{
    QString s;
    const int thousands = static_cast<int>(n / 1000);
    const int units = static_cast<int>(n % 1000);
    if (thousands == 1)
        s += QLatin1String(" MIL ");
    else if (thousands > 1)
        s += HundredsToWords(thousands, gender) + QLatin1String(" MIL ");
    if (units > 0)
        s += HundredsToWords(units, gender);
    return s;
}

} // namespace

QString NumberToWords(int64_t value, const QString &gender)
{
    if (value == 0)
        return QStringLiteral("CERO");
    if (value == 1)
        return QStringLiteral("UN");
    // The magnitude unsigned, so that the most negative value has one too.
    const uint64_t magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    QString s = value < 0 ? QStringLiteral("MENOS ") : QString();
    // Spanish counts in millions: a thousand millions are "MIL MILLONES", a million millions
    // a "BILLON", a million of those a "TRILLON". Each count of them is said as a number
    // below a million, so an invoice or a budget of thousands of millions is written whole.
    struct Scale {
        uint64_t size;
        const char *one, *many;
    };
    static const Scale scales[] = {{1000000000000000000ULL, " UN TRILLON ", " TRILLONES "},
                                   {1000000000000ULL, " UN BILLON ", " BILLONES "},
                                   {1000000ULL, " UN MILLON ", " MILLONES "}};
    uint64_t rest = magnitude;
    for (const Scale &scale : scales) {
        const uint64_t count = rest / scale.size;
        rest %= scale.size;
        if (count == 1)
            s += QLatin1String(scale.one);
        else if (count > 1)
            s += BelowMillionToWords(static_cast<int64_t>(count), gender) + QLatin1String(scale.many);
    }
    if (rest > 0)
        s += BelowMillionToWords(static_cast<int64_t>(rest), gender);
    return s;
}

QString AmountToWords(double amount)
{
    // Scaled to cents, the amount must still fit a 64-bit count.
    if (!(std::fabs(amount) < 9.0e16))
        throw ArgumentError(QStringLiteral("El importe %1 es demasiado grande para escribirlo en letra")
                                .arg(amount, 0, 'f', 2));
    // Whole units and cents both come from the amount rounded to cents, so 10.29
    // (stored as 10.2899...) keeps its 29 cents and 10.999 reads as eleven.
    const long double cents = std::llrintl(std::fabs(static_cast<long double>(amount)) * 100.0L);
    const long double whole = std::floor(cents / 100.0L);
    const int centPart = static_cast<int>(cents - whole * 100.0L);
    QString s = NumberToWords(static_cast<int64_t>(whole), QStringLiteral("M")).trimmed();
    if (amount < 0 && cents > 0)
        s = QStringLiteral("MENOS ") + s;
    if (centPart > 0)
        s += QStringLiteral(" CON ") + NumberToWords(centPart, QStringLiteral("M")).trimmed();
    return s;
}

int64_t WholeUnitsForWords(double amount)
{
    const double whole = std::trunc(std::fabs(amount));
    // 2^63: the first magnitude a 64-bit count cannot hold (NaN fails the test too).
    if (!(whole < 9223372036854775808.0))
        throw ArgumentError(QStringLiteral("El importe %1 es demasiado grande para escribirlo en letra")
                                .arg(amount, 0, 'f', 2));
    return static_cast<int64_t>(whole);
}

QString SignedAmountToWords(double amount)
{
    const int64_t whole = WholeUnitsForWords(amount);
    const double magnitude = std::fabs(amount);
    const int cents = static_cast<int>(std::trunc(Round2Dec((magnitude - std::trunc(magnitude)) * 100)));
    QString s = NumberToWords(whole, QStringLiteral("M")).trimmed();
    if (cents > 0)
        s += QStringLiteral(" CON ") + NumberToWords(cents, QStringLiteral("M")).trimmed();
    // A credit note reads as what it is, cents included.
    if (amount < 0 && (whole > 0 || cents > 0))
        s = QStringLiteral("MENOS ") + s;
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
