#pragma once
// A typed field value, as the layers above the file see it: texts in UTF-8, numbers, dates as
// Julian day numbers (2000-01-01 = 2451545, the same numbering QDate uses), binary memos as
// bytes. A blank N, F, D or L field is null, not zero.

#include "xbase/Codepage.h"
#include "xbase/Field.h"
#include "xbase/KeyEncoding.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace xbase {

class Value {
public:
    enum class Type : uint8_t { Null, String, Double, Int, Bool, Date, Bytes };

    Value() = default;
    static Value null() { return Value(); }
    static Value fromString(std::string utf8);
    static Value fromBytes(std::string bytes);
    static Value fromDouble(double v);
    static Value fromInt(int64_t v);
    static Value fromBool(bool v);
    static Value fromDate(int32_t julian);
    static Value fromYmd(int year, int month, int day);

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    // String or Bytes: the text (UTF-8) or the bytes. Others: empty.
    const std::string &text() const { return m_text; }
    // Double or Int as a double (Int converted); Bool 1/0; others 0.
    double toDouble() const;
    // Int, or Double truncated toward zero; Bool 1/0; others 0.
    int64_t toInt() const;
    bool toBool() const { return m_type == Type::Bool ? m_bool : false; }
    int32_t julian() const { return m_type == Type::Date ? m_julian : 0; }
    void ymd(int &year, int &month, int &day) const;

    bool operator==(const Value &other) const;
    bool operator!=(const Value &other) const { return !(*this == other); }
    // For test messages and logs: "NULL", the text, the number, "2024-01-31", "T"/"F", "<n bytes>".
    std::string debugString() const;

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    int32_t m_julian = 0;
    int64_t m_int = 0;
    double m_double = 0;
    std::string m_text;
};

// Julian day numbers of the proleptic Gregorian calendar. Invalid dates give 0. (The
// conversion is KeyEncoding's, shared with keys and expressions.)
inline int32_t dateToJulian(int year, int month, int day) { return julianDay(year, month, day); }
inline void julianToDate(int32_t julian, int &year, int &month, int &day) { fromJulianDay(julian, year, month, day); }

// Reads a non-memo field from raw record bytes. C texts lose their trailing blanks and are
// converted from `cp` to UTF-8. N with no decimals gives Int when it fits, otherwise Double;
// F, B give Double; I gives Int; D gives Date; L gives Bool; blank N/F/D/L give null.
// A field that holds garbage ("12x4" in an N field) is read as far as it parses, never thrown:
// other programs leave such bytes and the user must still see the row.
Value readField(const FieldDesc &field, const uint8_t *record, Codepage cp = Codepage::Windows1252);

// True when a N/F/D/L field is all blanks (null). Other types: false.
bool fieldIsBlank(const FieldDesc &field, const uint8_t *record);

// Writes a non-memo field into raw record bytes. Texts are converted to Windows-1252
// (a character outside it raises Error naming `context`); a text longer than a C field is cut
// at the field length; a number that does not fit an N field raises Error (never asterisks);
// null writes blanks (C: blanks; I: 0; B: 0). `context` names the field in messages, e.g.
// "PARTES.DESCRIP".
void writeField(const FieldDesc &field, uint8_t *record, const Value &value,
                std::string_view context = {});

// `value` with `decimals` places, right-aligned with blanks in `width` bytes, as N fields and
// STR() keys hold it: "." marks the decimals whatever the C locale of the program says (a
// Spanish system must never write "1,50" into a table). Writes into `out` (at least `cap`
// bytes) and returns the length, which is more than `width` when the value does not fit, or
// -1 when it does not fit `cap` either.
int formatFixed(double value, int decimals, int width, char *out, size_t cap);

} // namespace xbase
