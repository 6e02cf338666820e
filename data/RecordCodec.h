#pragma once
// Field values in and out of raw DBF records, and the index-key bytes of values.
// Texts on disk are Windows-1252; here they are QString. A blank N, F, D or L field reads as a
// null QVariant; I and B fields are never blank.

#include "xbase/Field.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <string>

namespace data::codec {

// Windows-1252 bytes to text, trailing blanks removed.
QString decodeText(const uint8_t *bytes, size_t length);
// Whether a Windows-1252 table can store the character.
bool storableText(QChar c);
// Text to Windows-1252 bytes; a character the code page cannot hold throws DataError naming
// `context` (e.g. "Partes.DESCRIP").
QByteArray encodeText(const QString &text, const QString &context);

// Value of a non-memo field: QString (C), double (N, F, B), int (I), QDate (D), bool (L);
// null QVariant for blank.
QVariant readValue(const xbase::FieldDesc &field, const uint8_t *record);
// Writes `value` (null clears the field) into the record. Numbers are rounded to the field's
// decimals; a number too wide for the field or a text too long for it throws DataError naming
// `context`. (Texts are never cut silently: a longer text is refused.)
// A number that does not fit is told in the user's terms: the value in Spanish figures, the
// field by `label` (its display label; the field's name when empty) and the table `context`
// begins with, and the largest (or, for a negative value, the smallest) value the field holds.
void writeValue(const xbase::FieldDesc &field, uint8_t *record, const QVariant &value, const QString &context,
                const QString &label = {});
// Fast paths for bulk writers, laying out the same bytes writeValue would: a number in an N
// or F field (rounded half to even at the field's decimals, "-0" as 0, right-aligned), and a
// text of printable characters Windows-1252 holds as the same byte (ASCII, U+00A0..U+00FF).
// They return false, writing nothing, whenever writeValue must decide (other characters, a
// value that does not fit, which writeValue refuses with its message).
bool tryWriteNumber(const xbase::FieldDesc &field, uint8_t *record, double value);
bool tryWriteLatin1Text(const xbase::FieldDesc &field, uint8_t *record, const QString &text);
// Blank record: every byte a space (numbers of I and B fields zero).
void blankRecord(const xbase::Schema &schema, uint8_t *record);

// Index-key bytes of a field as stored, and of a value for that field (the same encoding:
// C fields padded with blanks to their length, numbers and dates 8 order-preserving bytes,
// L one byte).
std::string fieldKey(const xbase::FieldDesc &field, const uint8_t *record);
std::string valueKey(const xbase::FieldDesc &field, const QVariant &value, const QString &context);

// Parsing of numbers typed by users: "1.234,56", "1234,56", "1234.56", "-3".
bool parseNumber(const QString &text, double &out);
// A date as users type it: "DD/MM/YYYY", "D/M/YY", "DD-MM-YY", "DD.MM.YYYY", "DDMMYY",
// "DDMMYYYY" (two-digit years below 50 in 20xx); anything else gives a null QDate.
QDate parseDate(const QString &text);

} // namespace data::codec
