/*
 * Turns QVariant values into numbers, booleans and printed text. The type tests at the top steer
 * the conversions, and toNumber, toBool and formatValue each rule out null first so that later
 * steps can assume a real value. Text output runs through formatValue, which hands numbers to the
 * data layer's formatters, and dates and times to a scanner that walks the format letter by
 * letter. Nothing is kept between calls except a constant Spanish locale.
 */
#include "report/ReportValues.h"

#include "data/FormatFloat.h"

#include <QLocale>
#include <cmath>

namespace report {

bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// A typed but null number does not count as a number, and neither does a bool, which is why toBool
// and formatValue give bools a branch of their own.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return !v.isNull();
    default:
        return false;
    }
}

bool isDateLike(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// Decides by type: blank or unreadable text gives 0 like null, dates give a day count, and types
// without a branch get whatever QVariant makes of them.
double toNumber(const QVariant &v)
{
    if (isNull(v))
        return 0;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        if (s.isEmpty())
            return 0;
        // The form with a decimal point is tried first, so "1.234" reads as 1.234 and not as a
        // thousand-odd.
        bool ok = false;
        double d = s.toDouble(&ok);
        if (ok)
            return d;
        // Spanish form: "1.234,56"
        s.remove(QLatin1Char('.'));
        // The dots must go before the comma becomes a point, or the new decimal point would be
        // removed with them: "1.234,56" becomes "1234,56" and then "1234.56".
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        d = s.toDouble(&ok);
        return ok ? d : 0;
    }
    if (isDateLike(v)) {
        // Days since 30/12/1899, as date values count in the template language.
        const QDate base(1899, 12, 30);
        if (v.typeId() == QMetaType::QDate)
            return base.daysTo(v.toDate());
        const QDateTime dt = v.toDateTime();
        // The time adds a fraction of a day: noon on 1/1/1900 gives 2 + 43200000 / 86400000 = 2.5.
        return base.daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
    return v.toDouble();
}

// Text is true only as "true" in any letter case or as "1", so the text "2" gives false although
// the number 2 gives true.
bool toBool(const QVariant &v)
{
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (isNumber(v))
        return toNumber(v) != 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
    }
    return v.toBool();
}

QString toText(const QVariant &v)
{
    return formatValue(v, QString());
}

namespace {

// A date and a time as wall-clock values: a plain date printed goes through no time zone (a
// local date-time asks the system's zone rules on every part read, on every value printed).
QString formatDateAndTime(const QString &format, const QDate &d, const QTime &t)
{
    static const QLocale es(QLocale::Spanish, QLocale::Spain);
    QString out;
    // Set by an hour and kept across colons, spaces and quoted literals, so that mm means minutes
    // in "hh:mm" but the month in "dd/mm". Any other field or character clears it.
    bool afterHour = false;
    const int n = format.size();
    // Counts how many times the letter c repeats from i, in either case of the format; c itself
    // must be lower case.
    auto run = [&](int i, QChar c) {
        int k = i;
        while (k < n && format[k].toLower() == c)
            ++k;
        return k - i;
    };
    for (int i = 0; i < n;) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the format as literal text, and i then passes n
            // and ends the loop.
            const int stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (lc == QLatin1Char('y')) {
            const int k = run(i, lc);
            // One or two letters print the last two digits, so 2005 gives "05"; three or more
            // print at least four.
            out += k <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                          : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
            i += k;
        } else if (lc == QLatin1Char('d')) {
            const int k = run(i, lc);
            if (k == 1)
                out += QString::number(d.day());
            else if (k == 2)
                out += QString::number(d.day()).rightJustified(2, QLatin1Char('0'));
            else if (k == 3)
                out += es.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += es.dayName(d.dayOfWeek(), QLocale::LongFormat);
            i += k;
        } else if (lc == QLatin1Char('m')) {
            const int k = run(i, lc);
            // Only one or two letters can mean minutes; longer runs stay month names even after an
            // hour. In "dd/mm/yyyy hh:mm" the first mm is the month and the second the minute.
            if (afterHour && k <= 2) {
                out += k == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
                afterHour = false;
            } else if (k == 1) {
                out += QString::number(d.month());
            } else if (k == 2) {
                out += QString::number(d.month()).rightJustified(2, QLatin1Char('0'));
            } else if (k == 3) {
                out += es.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += es.monthName(d.month(), QLocale::LongFormat);
            }
            i += k;
        } else if (lc == QLatin1Char('h')) {
            const int k = run(i, lc);
            out += k == 1 ? QString::number(t.hour()) : QString::number(t.hour()).rightJustified(2, QLatin1Char('0'));
            afterHour = true;
            i += k;
            continue;
        } else if (lc == QLatin1Char('n')) {
            const int k = run(i, lc);
            out += k == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, QLatin1Char('0'));
            i += k;
        } else if (lc == QLatin1Char('s')) {
            const int k = run(i, lc);
            out += k == 1 ? QString::number(t.second()) : QString::number(t.second()).rightJustified(2, QLatin1Char('0'));
            i += k;
        } else if (lc == QLatin1Char('z')) {
            const int k = run(i, lc);
            // Three digits whatever the length of the run, so 7 ms prints "007".
            out += QString::number(t.msec()).rightJustified(3, QLatin1Char('0'));
            i += k;
        } else {
            out += c;
            ++i;
            if (c != QLatin1Char(':') && c != QLatin1Char(' '))
                afterHour = false;
            continue;
        }
        if (lc != QLatin1Char('h'))
            afterHour = false;
    }
    return out;
}

} // namespace

QString formatDateTime(const QString &format, const QDateTime &value)
{
    return formatDateAndTime(format, value.date(), value.time());
}

// Null prints as nothing. The display format reaches numbers, dates and times only; bools and text
// ignore it.
QString formatValue(const QVariant &v, const QString &displayFormat)
{
    if (isNull(v))
        return QString();
    if (isNumber(v)) {
        const double d = toNumber(v);
        if (!displayFormat.isEmpty())
            return data::FormatFloat(displayFormat, d);
        return data::FloatToStrGeneral(d);
    }
    if (v.typeId() == QMetaType::QDate) {
        const QDate date = v.toDate();
        return formatDateAndTime(displayFormat.isEmpty() ? QStringLiteral("dd/mm/yyyy") : displayFormat, date, QTime(0, 0));
    }
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        if (!displayFormat.isEmpty())
            return formatDateAndTime(displayFormat, d, t);
        // Midnight hides the time when no format is set: 5 March 2024 at 00:00:00 prints
        // "05/03/2024", and one second later "05/03/2024 00:00:01".
        return formatDateAndTime(t == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn:ss"), d, t);
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // The scanner needs a date as well, so day letters in a time's format print this fixed one,
    // day 0 in toNumber's count.
    if (v.typeId() == QMetaType::QTime)
        return formatDateAndTime(displayFormat.isEmpty() ? QStringLiteral("hh:nn:ss") : displayFormat, QDate(1899, 12, 30), v.toTime());
    return v.toString();
}

} // namespace report
