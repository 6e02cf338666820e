#pragma once
// Conversions between the values expressions work with (QVariant holding double,
// integer, bool, QString, QDate, QDateTime or null) and the texts reports print,
// with the Spanish separators.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace report {

bool isNumber(const QVariant &v);
bool isDateLike(const QVariant &v);
bool isNull(const QVariant &v);
// Numbers as they are; text that reads as a number (either decimal mark); null 0.
double toNumber(const QVariant &v);
bool toBool(const QVariant &v);
QString toText(const QVariant &v);

// Date and time formats written the way templates write them: d dd ddd dddd m mm mmm
// mmmm yy yyyy h hh n nn s ss, "m" after an hour meaning minutes, quoted literals.
QString formatDateTime(const QString &format, const QDateTime &value);

// The text a memo prints for a value: display format applied to numbers and dates;
// the general number form and DD/MM/YYYY when no format is set.
QString formatValue(const QVariant &v, const QString &displayFormat);

} // namespace report
