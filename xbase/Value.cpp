/*
 * Converts between typed values and the raw bytes of a fixed-width record. Reading picks a decoder
 * by field type, which ends in one of the Value factories; a blank or unparsable number, date or
 * logical comes out as null. Writing goes the other way: it checks that the value's type suits the
 * field, builds the bytes, and copies them into the record. Every error is thrown before the first
 * byte is stored, so a refused write leaves the record as it was. Dates pass through Julian day
 * numbers in both directions, with 0 meaning no date.
 */
#include "xbase/Value.h"

#include "xbase/Bytes.h"
#include "xbase/Error.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace xbase {

Value Value::fromString(std::string utf8)
{
    // Only the member that belongs to m_type is set; the others keep their defaults. Accessors,
    // comparison and printing therefore look at m_type first.
    Value v;
    v.m_type = Type::String;
    v.m_text = std::move(utf8);
    return v;
}

Value Value::fromBytes(std::string bytes)
{
    Value v;
    v.m_type = Type::Bytes;
    v.m_text = std::move(bytes);
    return v;
}

Value Value::fromDouble(double d)
{
    Value v;
    v.m_type = Type::Double;
    v.m_double = d;
    return v;
}

Value Value::fromInt(int64_t i)
{
    Value v;
    v.m_type = Type::Int;
    v.m_int = i;
    return v;
}

Value Value::fromBool(bool b)
{
    Value v;
    v.m_type = Type::Bool;
    v.m_bool = b;
    return v;
}

Value Value::fromDate(int32_t julian)
{
    // dateToJulian gives 0 for an impossible date, so this test turns one such as 2023-02-30 into
    // null for fromYmd and readField alike.
    if (julian <= 0)
        return Value();
    Value v;
    v.m_type = Type::Date;
    v.m_julian = julian;
    return v;
}

Value Value::fromYmd(int year, int month, int day)
{
    return fromDate(dateToJulian(year, month, day));
}

double Value::toDouble() const
{
    switch (m_type) {
    case Type::Double: return m_double;
    case Type::Int: return double(m_int);
    case Type::Bool: return m_bool ? 1 : 0;
    default: return 0;
    }
}

int64_t Value::toInt() const
{
    switch (m_type) {
    case Type::Double: return int64_t(m_double);
    case Type::Int: return m_int;
    case Type::Bool: return m_bool ? 1 : 0;
    default: return 0;
    }
}

void Value::ymd(int &year, int &month, int &day) const
{
    if (m_type != Type::Date) {
        year = month = day = 0;
        return;
    }
    julianToDate(m_julian, year, month, day);
}

bool Value::operator==(const Value &o) const
{
    // No conversion between types: Int 1 differs from Double 1.0, and a String differs from a
    // Bytes value with the same content.
    if (m_type != o.m_type)
        return false;
    switch (m_type) {
    case Type::Null: return true;
    case Type::String:
    case Type::Bytes: return m_text == o.m_text;
    case Type::Double: return m_double == o.m_double;
    case Type::Int: return m_int == o.m_int;
    case Type::Bool: return m_bool == o.m_bool;
    case Type::Date: return m_julian == o.m_julian;
    }
    return false;
}

std::string Value::debugString() const
{
    char buf[64];
    switch (m_type) {
    case Type::Null: return "NULL";
    case Type::String: return m_text;
    case Type::Bytes: return "<" + std::to_string(m_text.size()) + " bytes>";
    case Type::Double: {
        // Locale-free, like every number the engine writes.
        auto r = std::to_chars(buf, buf + sizeof buf, m_double);
        // to_chars writes no terminating zero, so the string is built from the range it filled.
        return std::string(buf, r.ptr);
    }
    case Type::Int: return std::to_string(m_int);
    case Type::Bool: return m_bool ? "T" : "F";
    case Type::Date: {
        int y, m, d;
        julianToDate(m_julian, y, m, d);
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        return buf;
    }
    }
    return {};
}

namespace {

// Zero bytes count as blanks, as they do when readField trims texts and parseNumber skips padding.
bool allBlank(const uint8_t *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != 0)
            return false;
    return true;
}

// The number in an N/F field: leading blanks, optional sign, digits, optional point and
// digits. Stops at the first other byte. `ok` false when no digit at all.
Value parseNumber(const uint8_t *p, size_t n, bool integral)
{
    size_t i = 0;
    while (i < n && (p[i] == ' ' || p[i] == 0))
        ++i;
    // Kept at the sign, because the slow way below parses the text again from here.
    const char *start = reinterpret_cast<const char *>(p + i);
    bool neg = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) {
        neg = p[i] == '-';
        ++i;
    }
    // At most 20 bytes: the mantissa is exact up to 18 digits; longer ones go the slow way.
    uint64_t mant = 0;
    // Counts digits that mant had to drop as well, so the length tests below can tell when mant is
    // incomplete.
    int digits = 0;
    while (i < n && p[i] >= '0' && p[i] <= '9') {
        if (digits + 1 <= 18)
            mant = mant * 10 + uint64_t(p[i] - '0');
        ++digits;
        ++i;
    }
    bool hasPoint = i < n && p[i] == '.';
    int frac = 0;
    if (hasPoint) {
        ++i;
        while (i < n && p[i] >= '0' && p[i] <= '9') {
            if (digits + frac + 1 <= 18)
                mant = mant * 10 + uint64_t(p[i] - '0');
            ++frac;
            ++i;
        }
    }
    // Covers a blank field as well as a lone sign or point: all give null, not zero.
    if (digits + frac == 0)
        return Value();
    // "12x4" stops at the x and gives Int 12. "12." is still an Int, but "12.0" has a fraction
    // digit and becomes a Double, as does a number of 19 digits or more.
    if (integral && frac == 0 && digits <= 18)
        return Value::fromInt(neg ? -int64_t(mant) : int64_t(mant));
    // Up to 15 digits, both the mantissa and the power of ten are exact doubles, so the single
    // division rounds correctly. "-12.50" gives mant 1250 and frac 2, hence 1250 / 100 = 12.5,
    // then the sign. The limit also keeps frac inside the table.
    if (digits + frac <= 15) {
        static const double pow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                       1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        double d = double(mant) / pow10[frac];
        return Value::fromDouble(neg ? -d : d);
    }
    double d = 0;
    // Ends at the last byte accepted above, so from_chars cannot take a following "E5" as an
    // exponent.
    const char *end = reinterpret_cast<const char *>(p + i);
    // from_chars accepts a leading minus but not a plus.
    if (*start == '+')
        ++start;
    std::from_chars(start, end, d);
    return Value::fromDouble(d);
}

int32_t readLE32(const uint8_t *p)
{
    return int32_t(bytes::le32(p));
}

[[noreturn]] void wrongType(const FieldDesc &f, std::string_view context, const Value &v)
{
    std::string name = context.empty() ? f.name : std::string(context);
    throw Error("Valor de tipo incorrecto para el campo " + name + ": " + v.debugString());
}

} // namespace

int formatFixed(double value, int decimals, int width, char *out, size_t cap)
{
    if (cap == 0)
        return -1;
    // Written at the left edge first, since the length is not known before formatting. With 1.5, 2
    // decimals and width 6, "1.50" has n = 4 and then moves 2 places to give "  1.50". No
    // terminating zero is added.
    auto r = std::to_chars(out, out + cap, value, std::chars_format::fixed, decimals);
    if (r.ec != std::errc())
        return -1;
    const int n = int(r.ptr - out);
    // May exceed width; the full text is in `out` and the caller must compare the length.
    if (n >= width)
        return n;
    if (size_t(width) > cap)
        return -1;
    const int shift = width - n;
    // Source and destination can overlap, hence memmove.
    std::memmove(out + shift, out, size_t(n));
    std::memset(out, ' ', size_t(shift));
    return width;
}

bool fieldIsBlank(const FieldDesc &f, const uint8_t *record)
{
    switch (f.type) {
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::Logical:
        return allBlank(record + f.offset, f.length);
    default:
        // Integer and Double fields have no blank form: whatever their bytes are, they read as a
        // number.
        return false;
    }
}

Value readField(const FieldDesc &f, const uint8_t *record, Codepage cp)
{
    const uint8_t *p = record + f.offset;
    switch (f.type) {
    case FieldType::Character: {
        // Trimmed on the raw bytes, before conversion. An all-blank text gives an empty string,
        // not null.
        size_t n = f.length;
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == 0))
            --n;
        return Value::fromString(toUtf8(std::string_view(reinterpret_cast<const char *>(p), n), cp));
    }
    case FieldType::Numeric:
    case FieldType::Float:
        return parseNumber(p, f.length, f.decimals == 0 && f.type == FieldType::Numeric);
    case FieldType::Date: {
        // One non-digit among the eight bytes makes the date null, which also covers a blank
        // field. "20240131" splits into 2024, 1 and 31.
        int v[8];
        for (int i = 0; i < 8; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return Value();
            v[i] = p[i] - '0';
        }
        int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
        int m = v[4] * 10 + v[5];
        int d = v[6] * 10 + v[7];
        return Value::fromDate(dateToJulian(y, m, d));
    }
    case FieldType::Logical:
        switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y': return Value::fromBool(true);
        case 'F': case 'f': case 'N': case 'n': return Value::fromBool(false);
        default: return Value();
        }
    case FieldType::Integer:
        return Value::fromInt(readLE32(p));
    case FieldType::Double: {
        double d;
        // Copied because a field can start at any offset in the record, with no alignment for a
        // double.
        std::memcpy(&d, p, 8);
        return Value::fromDouble(d);
    }
    default:
        return Value();
    }
}

void writeField(const FieldDesc &f, uint8_t *record, const Value &v, std::string_view context)
{
    uint8_t *p = record + f.offset;
    std::string name = context.empty() ? f.name : std::string(context);
    switch (f.type) {
    case FieldType::Character: {
        // Stays empty for null, so the whole field is then filled with blanks. Bytes values are
        // stored unconverted.
        std::string bytes;
        if (v.type() == Value::Type::String)
            bytes = utf8ToCp1252(v.text(), name);
        else if (v.type() == Value::Type::Bytes)
            bytes = v.text();
        else if (!v.isNull())
            wrongType(f, context, v);
        // Cut after conversion, when each character is one byte, so a text is never split inside a
        // UTF-8 sequence.
        size_t n = std::min<size_t>(bytes.size(), f.length);
        std::memcpy(p, bytes.data(), n);
        std::memset(p + n, ' ', f.length - n);
        return;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
        if (v.isNull()) {
            std::memset(p, ' ', f.length);
            return;
        }
        if (v.type() != Value::Type::Int && v.type() != Value::Type::Double)
            wrongType(f, context, v);
        char buf[96];
        int n;
        // Formatted as an integer to stay exact beyond 2^53, where a double would lose digits.
        if (v.type() == Value::Type::Int && f.decimals == 0) {
            n = std::snprintf(buf, sizeof buf, "%*lld", int(f.length), (long long)v.toInt());
        } else {
            double d = v.toDouble();
            // Infinity and NaN must stop here: their text has no digit 1 to 9, so the zero test
            // below would store them as 0. The upper bound keeps the integer part to 40 digits or
            // so, within buf.
            if (!std::isfinite(d) || std::fabs(d) >= 1e40)
                throw Error("El valor " + v.debugString() + " no cabe en el campo " + name);
            n = formatFixed(d, int(f.decimals), int(f.length), buf, sizeof buf);
            // "-0.00" is zero.
            bool allZero = true;
            // -0.004 with 2 decimals formats as "-0.00"; finding no digit 1 to 9, it is formatted
            // again from 0.0 to lose the sign.
            for (int i = 0; i < n; ++i)
                if (buf[i] >= '1' && buf[i] <= '9')
                    allZero = false;
            if (allZero)
                n = formatFixed(0.0, int(f.decimals), int(f.length), buf, sizeof buf);
        }
        // 1234.5 in a field of length 6 with 2 decimals needs the 7 bytes of "1234.50" and is
        // refused.
        if (n < 0 || n > int(f.length))
            throw Error("El valor " + v.debugString() + " no cabe en el campo " + name + " (" +
                        std::to_string(f.length) + "," + std::to_string(f.decimals) + ")");
        // Both formatters pad to the field length, so n equals it here and no old bytes remain.
        std::memcpy(p, buf, size_t(n));
        return;
    }
    case FieldType::Date: {
        if (v.isNull()) {
            std::memset(p, ' ', 8);
            return;
        }
        if (v.type() != Value::Type::Date)
            wrongType(f, context, v);
        int y, m, d;
        v.ymd(y, m, d);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
        std::memcpy(p, buf, 8);
        return;
    }
    case FieldType::Logical:
        if (v.isNull())
            p[0] = ' ';
        else if (v.type() == Value::Type::Bool)
            p[0] = v.toBool() ? 'T' : 'F';
        else
            wrongType(f, context, v);
        return;
    case FieldType::Integer: {
        // Null is stored as 0 and reads back as Int 0. A Double is rounded, halves away from zero:
        // 2.5 is stored as 3, where toInt() would give 2.
        int64_t i = 0;
        if (v.type() == Value::Type::Int)
            i = v.toInt();
        else if (v.type() == Value::Type::Double)
            i = std::llround(v.toDouble());
        else if (!v.isNull())
            wrongType(f, context, v);
        // Tested after rounding, so 2147483647.6 becomes 2147483648 and is refused.
        if (i < INT32_MIN || i > INT32_MAX)
            throw Error("El valor " + v.debugString() + " no cabe en el campo " + name);
        uint32_t u = uint32_t(int32_t(i));
        bytes::put32(p, u);
        return;
    }
    case FieldType::Double: {
        // As with Integer, null becomes 0 and cannot be told from zero afterwards.
        double d = 0;
        if (v.type() == Value::Type::Int || v.type() == Value::Type::Double)
            d = v.toDouble();
        else if (!v.isNull())
            wrongType(f, context, v);
        std::memcpy(p, &d, 8);
        return;
    }
    default:
        throw Error("El campo " + name + " es un memo: se escribe a través de la tabla");
    }
}

} // namespace xbase
