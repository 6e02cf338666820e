#pragma once
// Number display formats as the windows, grids and reports write them:
// "###,###,##0.00", ",0.00", ",0.##", "#0.00", ",0.00 %", "0.", with optional
// positive;negative;zero sections, quoted literals and E+/E- exponents.
// The result uses the Spanish separators: "." groups thousands, "," marks decimals.

#include <QString>

namespace data {

struct NumberSeparators {
    QChar decimal = QLatin1Char(',');
    QChar thousands = QLatin1Char('.');
};

// Formats `value` with `format`. An empty format gives the general number form
// (up to 15 significant digits, no grouping). Values are rounded half away from
// zero on their decimal digits, as a user reading the printed figure expects.
QString FormatFloat(const QString &format, double value, NumberSeparators seps = {});

// The general number form used when no display format is set.
QString FloatToStrGeneral(double value, NumberSeparators seps = {});

} // namespace data
