/*
 * Translates between the raw bytes of a record and the values the program works with. readValue()
 * and writeValue() handle one field by its type. fieldKey() makes an index key from stored bytes,
 * and valueKey() first lays its value out in a scratch record and then calls fieldKey(), so that a
 * search value and a stored one are encoded alike. tryWriteNumber() and tryWriteLatin1Text() are
 * shorter ways to write common values; they return false with the record untouched when a value is
 * not for them.
 */
#include "data/RecordCodec.h"

#include "data/Currency.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "xbase/Codepage.h"
#include "xbase/KeyEncoding.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cfenv>
#include <charconv>
#include <cmath>
#include <cstring>

namespace data::codec {

namespace {

// Copied rather than cast, as a field can start at any address.
uint64_t word(const uint8_t *p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}

} // namespace

QString decodeText(const uint8_t *bytes, size_t length)
{
    // Character fields are mostly padding: it goes eight bytes at a time (a byte is a blank or
    // a null when only its 0x20 bit may be set), then byte by byte.
    while (length >= 8 && (word(bytes + length - 8) & 0xDFDFDFDFDFDFDFDFull) == 0)
        length -= 8;
    // Takes the padding that shares eight bytes with text: "AB" and ten blanks lose eight above
    // and two here.
    while (length > 0 && (bytes[length - 1] == ' ' || bytes[length - 1] == 0))
        --length;
    // Every byte is merged into high, where a top bit set in one of them survives. A single test
    // then tells whether the text is plain ASCII and can skip the conversion through UTF-8.
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
        high |= word(bytes + i);
    for (; i < length; ++i)
        high |= bytes[i];
    const bool ascii = (high & 0x8080808080808080ull) == 0;
    if (ascii)
        return QString::fromLatin1(reinterpret_cast<const char *>(bytes), qsizetype(length));
    const std::string utf8 = xbase::toUtf8(std::string_view(reinterpret_cast<const char *>(bytes), length));
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Whether c has a byte in the code page encodeText() writes. ASCII and 0xA0 to 0xFF keep their
// Unicode value there; the characters behind bytes 0x80 to 0x9F lie elsewhere in Unicode, so they
// are collected once by decoding each of those bytes.
bool storableText(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return true;
    static const QSet<char16_t> upper = [] {
        QSet<char16_t> s;
        for (int b = 0x80; b < 0xA0; ++b) {
            const char byte = char(b);
            const QString t = QString::fromStdString(xbase::toUtf8(std::string_view(&byte, 1)));
            // Codes below 0x100 are left out, so a control code from 0x80 to 0x9F is not storable.
            if (t.size() == 1 && t.at(0).unicode() >= 0x100)
                s.insert(t.at(0).unicode());
        }
        return s;
    }();
    return upper.contains(u);
}

QByteArray encodeText(const QString &text, const QString &context)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();
    try {
        const QByteArray utf8 = text.toUtf8();
        const std::string bytes = xbase::utf8ToCp1252(std::string_view(utf8.constData(), size_t(utf8.size())),
                                                      context.toStdString());
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    } catch (const std::exception &e) {
        throw DataError(QString::fromUtf8(e.what()));
    }
}

namespace {

bool blank(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != 0)
            return false;
    return true;
}

// Reads a number stored as text. Blanks around it, trailing nulls and one leading '+', which
// from_chars does not accept, are dropped first; a field with nothing left returns false.
bool parseAscii(const uint8_t *p, size_t n, double &out)
{
    size_t b = 0, e = n;
    while (b < e && p[b] == ' ')
        ++b;
    while (e > b && (p[e - 1] == ' ' || p[e - 1] == 0))
        --e;
    if (b < e && p[b] == '+')
        ++b;
    if (b == e)
        return false;
    // Most stored numbers have few digits ("  1234.56"): their digits as a whole number over
    // a power of ten are the nearest double already, as exact operands make one correctly
    // rounded division (in the rounding to nearest the parse below assumes too).
    {
        static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        size_t i = b;
        const bool negative = p[i] == '-';
        if (negative)
            ++i;
        uint64_t digits = 0;
        int count = 0, decimals = 0;
        bool point = false, plain = i < e;
        for (; i < e && plain; ++i) {
            const uint8_t c = p[i];
            if (c >= '0' && c <= '9') {
                // A long run of digits may wrap here, which does no harm: with more than 15 of
                // them the result is not used.
                digits = digits * 10 + uint64_t(c - '0');
                ++count;
                decimals += point;
            } else if (c == '.' && !point) {
                point = true;
            } else {
                plain = false;
            }
        }
        // Fifteen digits stay below 2^53 and the powers in the table are exact, so both operands
        // are exact. "1234.56" gives 123456 with 2 decimals, hence 123456 / 100. decimals cannot
        // exceed count, which keeps the index inside the table.
        if (plain && count > 0 && count <= 15 && std::fegetround() == FE_TONEAREST) {
            const double v = double(digits) / kPow10[decimals];
            out = negative ? -v : v;
            return true;
        }
    }
    const char *first = reinterpret_cast<const char *>(p + b);
    const auto r = std::from_chars(first, reinterpret_cast<const char *>(p + e), out);
    // The parse must end at the last character, so "12A" is refused instead of read as 12.
    return r.ec == std::errc() && r.ptr == reinterpret_cast<const char *>(p + e);
}

// Reads eight digits as year, month and day. Another character among them gives a null date, and a
// day that does not exist, as in "20230230", gives an invalid one.
QDate dateFromBytes(const uint8_t *p)
{
    int v[3] = {0, 0, 0};
    const int len[3] = {4, 2, 2};
    int pos = 0;
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < len[k]; ++i, ++pos) {
            if (p[pos] < '0' || p[pos] > '9')
                return {};
            v[k] = v[k] * 10 + (p[pos] - '0');
        }
    return QDate(v[0], v[1], v[2]);
}

// Lowest byte first whatever the host's byte order, matching what writeValue() stores.
int32_t readInt32(const uint8_t *p)
{
    uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return static_cast<int32_t>(u);
}

double readDouble(const uint8_t *p)
{
    double d;
    std::memcpy(&d, p, 8); // little-endian host
    return d;
}

QString fieldLabel(const QString &context) { return context; }

// "#,##0.0000" for four decimals: the figures as the windows show them, whatever the C locale.
QString spanishFigures(double value, int decimals)
{
    QString format = QStringLiteral("#,##0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return FormatFloat(format, value, {});
}

// Text goes through parseNumber(), so "1.234,56" is accepted. Text that is no number and types
// that do not convert throw, naming the field through context.
double toNumber(const QVariant &value, const QString &context)
{
    if (value.typeId() == QMetaType::QString) {
        double d = 0;
        if (!parseNumber(value.toString(), d))
            throw DataError(QStringLiteral("'%1' no es un valor numérico válido (%2)").arg(value.toString(), context));
        return d;
    }
    if (value.canConvert<Currency>() && value.typeId() == qMetaTypeId<Currency>())
        return value.value<Currency>().toDouble();
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok)
        throw DataError(QStringLiteral("Valor no numérico para %1").arg(context));
    return d;
}

QDate toDate(const QVariant &value, const QString &context)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.typeId() == QMetaType::QString) {
        const QString s = value.toString().trimmed();
        if (s.isEmpty())
            return {};
        const QDate d = parseDate(s);
        if (!d.isValid())
            throw DataError(QStringLiteral("'%1' no es una fecha válida (%2)").arg(s, context));
        return d;
    }
    throw DataError(QStringLiteral("Valor no válido para la fecha %1").arg(context));
}

// Text made only of blanks counts as null, so clearing an edit box empties a numeric or date field
// instead of failing as a bad number.
bool isNullValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().isEmpty();
    return false;
}

} // namespace

// An invalid QVariant stands for an empty field and equally for bytes that do not make a value of
// its type. Integer and Double are binary and have no empty state: a null written to them reads
// back as 0. Memo types also return an invalid value, since their contents are not in the record.
QVariant readValue(const xbase::FieldDesc &f, const uint8_t *record)
{
    const uint8_t *p = record + f.offset;
    switch (f.type) {
    case xbase::FieldType::Character:
        return decodeText(p, f.length);
    case xbase::FieldType::Numeric:
    case xbase::FieldType::Float: {
        double d = 0;
        if (!parseAscii(p, f.length, d))
            return {};
        return d;
    }
    case xbase::FieldType::Date: {
        if (blank(p, 8))
            return {};
        const QDate d = dateFromBytes(p);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case xbase::FieldType::Logical:
        switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return {};
        }
    case xbase::FieldType::Integer:
        return readInt32(p);
    case xbase::FieldType::Double:
        return readDouble(p);
    default:
        return {};
    }
}

// Names the field, its table and the nearest limit. Without a label, "Partes.TOTAL" is shown as
// "TOTAL de Partes".
static QString numberDoesNotFitMessage(const xbase::FieldDesc &f, double value, const QString &context,
                                       const QString &label)
{
    // `context` is "Table.FIELD"; the user knows the table by its name and the field by its label.
    const qsizetype dot = context.lastIndexOf(QLatin1Char('.'));
    const QString table = dot > 0 ? context.left(dot) : QString();
    const QString field = !label.isEmpty() ? label
                          : dot >= 0      ? context.mid(dot + 1)
                                          : context;
    const QString where = table.isEmpty() ? field : QStringLiteral("%1 de %2").arg(field, table);
    const bool negative = value < 0;
    int decimals = 0;
    QString limit;
    if (f.type == xbase::FieldType::Integer) {
        limit = spanishFigures(negative ? -2147483648.0 : 2147483647.0, 0);
    } else {
        // The figure is written as text in the field's width, where the sign and the decimal
        // point take a place each; spelt out digit by digit, as a double cannot hold every one.
        decimals = f.decimals;
        // Width 8 with 2 decimals leaves 8 - 3 = 5 whole digits, so the limit reads 99.999,99. A
        // negative value gives one more place to the sign: -9.999,99. The loop puts a dot wherever
        // the digits still to come are a multiple of three.
        const int digits = std::max(1, int(f.length) - (decimals > 0 ? decimals + 1 : 0) - (negative ? 1 : 0));
        for (int i = 0; i < digits; ++i) {
            if (i > 0 && (digits - i) % 3 == 0)
                limit += QLatin1Char('.');
            limit += QLatin1Char('9');
        }
        if (decimals > 0)
            limit += QLatin1Char(',') + QString(decimals, QLatin1Char('9'));
        if (negative)
            limit.prepend(QLatin1Char('-'));
    }
    const QString shown = std::isfinite(value) ? spanishFigures(value, decimals) : QStringLiteral("indicado");
    return QStringLiteral("El valor %1 no cabe en el campo %2: %3 %4.")
        .arg(shown, where,
             negative ? QStringLiteral("el menor que admite es") : QStringLiteral("el mayor que admite es"), limit);
}

// Writes one field in place. Null becomes blanks, or zero in the binary Integer and Double, and
// types whose contents live outside the record throw.
void writeValue(const xbase::FieldDesc &f, uint8_t *record, const QVariant &value, const QString &context,
                const QString &label)
{
    uint8_t *p = record + f.offset;
    const bool null = isNullValue(value);
    switch (f.type) {
    case xbase::FieldType::Character: {
        if (null) {
            std::memset(p, ' ', f.length);
            return;
        }
        // A QVariant would turn a date into year-first ISO text; here it is written day first.
        QString text = value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                          : value.toString();
        // Trailing blanks are the field's padding, not content.
        while (text.endsWith(' '))
            text.chop(1);
        // The width is checked on the encoded bytes, where "ñ" takes one place, not the two it has
        // in UTF-8.
        const QByteArray bytes = encodeText(text, context);
        if (bytes.size() > f.length)
            throw DataError(QStringLiteral("El texto '%1' no cabe en el campo %2 (%3 caracteres)")
                                .arg(text, fieldLabel(context)).arg(f.length));
        // Refused before the field is touched: a text too long keeps what the field had.
        std::memset(p, ' ', f.length);
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        return;
    }
    case xbase::FieldType::Numeric:
    case xbase::FieldType::Float: {
        if (null) {
            std::memset(p, ' ', f.length);
            return;
        }
        // Rounded before the width is checked, as rounding can add a digit: 999.999 with 2
        // decimals becomes 1000.00, seven characters, and is refused by a field of six.
        double d = RoundDec(toNumber(value, context), f.decimals);
        if (d == 0)
            d = 0; // no "-0.00"
        const QByteArray text = QByteArray::number(d, 'f', f.decimals);
        // Refused before the field is touched: it keeps what it had.
        if (text.size() > f.length || !std::isfinite(d))
            throw DataError(numberDoesNotFitMessage(f, d, context, label));
        std::memset(p, ' ', f.length);
        std::memcpy(p + (f.length - text.size()), text.constData(), size_t(text.size()));
        return;
    }
    case xbase::FieldType::Date: {
        if (null) {
            std::memset(p, ' ', 8);
            return;
        }
        // A text that is no date, or a year the field cannot hold, is refused before the
        // field is touched.
        const QDate d = toDate(value, context);
        if (!d.isValid()) {
            std::memset(p, ' ', 8);
            return;
        }
        const QByteArray text = d.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        // A negative year brings a minus sign, which makes nine characters.
        if (text.size() != 8)
            throw DataError(QStringLiteral("Fecha fuera de rango en %1").arg(context));
        std::memcpy(p, text.constData(), 8);
        return;
    }
    case xbase::FieldType::Logical:
        if (null) {
            p[0] = ' ';
            return;
        }
        // Text is compared with the words for yes, and whatever else it says is false. QVariant's
        // own conversion would take "N" as true.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toUpper();
            p[0] = (s == QLatin1String("T") || s == QLatin1String("S") || s == QLatin1String("Y") ||
                    s == QLatin1String("TRUE") || s == QLatin1String("SÍ") || s == QLatin1String("SI"))
                       ? 'T'
                       : 'F';
        } else {
            p[0] = value.toBool() ? 'T' : 'F';
        }
        return;
    case xbase::FieldType::Integer: {
        double d = null ? 0.0 : toNumber(value, context);
        d = RoundDec(d, 0);
        // Tested before the cast, because converting a double beyond the int32_t range is
        // undefined.
        if (d > 2147483647.0 || d < -2147483648.0)
            throw DataError(numberDoesNotFitMessage(f, d, context, label));
        const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(d));
        p[0] = uint8_t(u);
        p[1] = uint8_t(u >> 8);
        p[2] = uint8_t(u >> 16);
        p[3] = uint8_t(u >> 24);
        return;
    }
    case xbase::FieldType::Double: {
        const double d = null ? 0.0 : toNumber(value, context);
        std::memcpy(p, &d, 8);
        return;
    }
    default:
        throw DataError(QStringLiteral("El campo %1 no admite este valor").arg(context));
    }
}

// Also blanks the first byte, the mark of a record that is not deleted. The binary types need
// zeros: four blanks would read as the integer 538976288.
void blankRecord(const xbase::Schema &schema, uint8_t *record)
{
    std::memset(record, ' ', schema.recordLength());
    for (const auto &f : schema.fields())
        if (f.type == xbase::FieldType::Integer || f.type == xbase::FieldType::Double)
            std::memset(record + f.offset, 0, f.length);
}

// Text and logical fields use their stored bytes, padding included. Numbers of every type go
// through encodeNumberKey(), so 5 has the same key in an Integer and in a Numeric field. Types not
// listed give an empty key.
std::string fieldKey(const xbase::FieldDesc &f, const uint8_t *record)
{
    const uint8_t *p = record + f.offset;
    switch (f.type) {
    case xbase::FieldType::Character:
    case xbase::FieldType::Logical:
        return std::string(reinterpret_cast<const char *>(p), f.length);
    case xbase::FieldType::Date:
        return xbase::encodeDateKey(std::string_view(reinterpret_cast<const char *>(p), 8));
    case xbase::FieldType::Numeric:
    case xbase::FieldType::Float: {
        double d = 0;
        // The result is not needed: a blank field leaves d at 0 and sorts as zero.
        parseAscii(p, f.length, d);
        return xbase::encodeNumberKey(d);
    }
    case xbase::FieldType::Integer:
        return xbase::encodeNumberKey(readInt32(p));
    case xbase::FieldType::Double:
        return xbase::encodeNumberKey(readDouble(p));
    default:
        return {};
    }
}

std::string valueKey(const xbase::FieldDesc &f, const QVariant &value, const QString &context)
{
    // Long enough to hold the field at its real offset, and full of blanks so that a short text
    // ends up padded as in a stored record.
    std::string rec(f.offset + f.length, ' ');
    xbase::FieldDesc local = f;
    auto *p = reinterpret_cast<uint8_t *>(rec.data());
    if (f.type == xbase::FieldType::Character) {
        // A range or seek value longer than the field compares on the field's width.
        QString text = isNullValue(value) ? QString() : value.toString();
        QByteArray bytes = encodeText(text, context);
        // writeValue() would throw here, which is why text does not go through it: in a field of
        // 5, "MADRID" is looked up as "MADRI".
        if (bytes.size() > f.length)
            bytes.truncate(f.length);
        std::memcpy(p + f.offset, bytes.constData(), size_t(bytes.size()));
    } else {
        writeValue(local, p, value, context);
    }
    return fieldKey(local, p);
}

bool parseNumber(const QString &text, double &out)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    // A comma makes the dots thousands marks: "1.234,56" becomes 1234.56. Without one, several
    // dots are thousands too, so "1.234.567" is 1234567, but a single dot is the decimal point and
    // "1.234" stays 1.234.
    if (s.contains(',')) {
        s.remove('.');
        s.replace(',', '.');
    } else if (s.count('.') > 1) {
        s.remove('.');
    }
    bool ok = false;
    out = s.toDouble(&ok);
    return ok;
}

QDate parseDate(const QString &text)
{
    // Day, month and year with "/", "-" or "." between them, or the digits alone (DDMMYY,
    // DDMMYYYY): what a clerk types. A two-digit year below 50 is 20xx, from 50 up 19xx.
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})\\s*([/.\\-])\\s*(\\d{1,2})\\s*\\2\\s*(\\d{2}|\\d{4})$"));
    // The empty second group keeps the numbering of the pattern above, so day, month and year are
    // groups 1, 3 and 4 in both: "150324" gives 15, 03 and 24. In the pattern above that group is
    // the separator, and \2 asks for the same one again, so "1/2-2024" does not match.
    static const QRegularExpression packed(QStringLiteral("^(\\d{2})()(\\d{2})(\\d{2}|\\d{4})$"));
    const QString t = text.trimmed();
    QRegularExpressionMatch m = separated.match(t);
    if (!m.hasMatch())
        m = packed.match(t);
    if (!m.hasMatch())
        return {};
    // The length of the text, not its value, tells the forms apart: "24" becomes 2024, while
    // "0024" is refused.
    const QString yearText = m.captured(4);
    int y = yearText.toInt();
    if (yearText.size() == 2)
        y += y < 50 ? 2000 : 1900;
    else if (y < 1000)
        return {};
    return QDate(y, m.captured(3).toInt(), m.captured(1).toInt());
}

// Puts v right-aligned in a Numeric or Float field with the field's decimals. It returns false,
// without an exception, for other types, for values that are not finite and for figures too wide.
bool tryWriteNumber(const xbase::FieldDesc &d, uint8_t *record, double v)
{
    static const long double p10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L, 1e9L,
                                      1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
    if (d.type != xbase::FieldType::Numeric && d.type != xbase::FieldType::Float)
        return false;
    // The table of powers ends at 18 decimals, and rintl() follows the current rounding mode, so
    // the steps below hold only for rounding to nearest.
    if (!std::isfinite(v) || d.decimals > 18 || std::fegetround() != FE_TONEAREST)
        return false;
    const long double factor = p10[d.decimals];
    const long double scaled = static_cast<long double>(v) * factor;
    // Rounds v to the field's decimals: with 2 of them, 12.347 scales to 1234.7, goes to 1235 and
    // comes back as 12.35. From 2^63 up, v is left as it is.
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.2233720368547758e18L)
        v = static_cast<double>(std::rintl(scaled) / factor);
    if (v == 0)
        v = 0;
    char text[64];
    size_t n = 0;
    const long double whole = std::rintl(scaled);
    // The short way is taken only when the integer divided by the factor gives v back, so its
    // digits are those of v; otherwise to_chars() prints it.
    if (std::fabs(whole) < 4.0e15L && static_cast<double>(whole / factor) == v) {
        // Below 2^52 the rounded value printed with its decimals is the integer itself with a
        // point put in: digits are written straight from it.
        long long q = static_cast<long long>(whole);
        const bool negative = q < 0;
        // Negated as unsigned, where the operation is defined for every value.
        unsigned long long u = negative ? 0ull - static_cast<unsigned long long>(q) : static_cast<unsigned long long>(q);
        char digits[24];
        int nd = 0;
        do {
            digits[nd++] = char('0' + u % 10);
            u /= 10;
        } while (u > 0);
        // Digits are gathered from the last to the first, so zeros added here come out in front
        // and leave one before the point. With 2 decimals, 5 becomes 005 and prints as 0.05; 1235
        // needs none and prints as 12.35.
        while (nd <= int(d.decimals))
            digits[nd++] = '0';
        if (negative)
            text[n++] = '-';
        for (int k = nd - 1; k >= 0; --k) {
            text[n++] = digits[k];
            if (k == int(d.decimals) && d.decimals > 0)
                text[n++] = '.';
        }
    } else {
        const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, int(d.decimals));
        if (r.ec != std::errc())
            return false;
        n = size_t(r.ptr - text);
    }
    // Checked before the first write, so a refused number leaves the old contents.
    if (n > d.length)
        return false;
    uint8_t *p = record + d.offset;
    std::memset(p, ' ', d.length - n);
    std::memcpy(p + (d.length - n), text, n);
    return true;
}

// Takes text whose characters are each stored as the byte of the same value: 0x20 to 0x7E and 0xA0
// to 0xFF. Anything else, such as a tab or the euro sign, returns false.
bool tryWriteLatin1Text(const xbase::FieldDesc &d, uint8_t *record, const QString &text)
{
    if (d.type != xbase::FieldType::Character)
        return false;
    // constData(), not utf16(): a text that is not its own copy (a literal, raw data) would be
    // copied by utf16() to end it with a null the loops below do not need.
    const char16_t *u = reinterpret_cast<const char16_t *>(text.constData());
    qsizetype n = text.size();
    // Trailing blanks go before the width is checked, as in writeValue(), so they cannot make a
    // text too long.
    while (n > 0 && u[n - 1] == u' ')
        --n;
    if (n > d.length)
        return false;
    // One test over the whole text, without a branch per character: rows of a bulk writer
    // pass almost always.
    bool bad = false;
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = u[k];
        // The subtraction wraps in 16 bits, so its one comparison holds only from 0x80 to 0x9F:
        // 0x41 - 0x80 becomes 0xFFC1, far above 0x20.
        bad |= (c < 0x20) | (c == 0x7F) | (char16_t(c - 0x80) < 0x20) | (c > 0xFF);
    }
    if (bad)
        return false;
    uint8_t *p = record + d.offset;
    for (qsizetype k = 0; k < n; ++k)
        p[k] = uint8_t(u[k]);
    std::memset(p + n, ' ', size_t(d.length - n));
    return true;
}

} // namespace data::codec
