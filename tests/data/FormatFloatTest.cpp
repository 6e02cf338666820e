/*
 * Checks how numbers become display text with a comma for decimals and a point for thousands. One
 * table of format, value and expected text is run twice, first under the default locale and then
 * under a Spanish one, so both runs must give identical figures. The empty format is checked
 * apart.
 */
#include "data/FormatFloat.h"
#include "support/QtPrinters.h"
#include "support/SpanishNumbers.h"

#include <gtest/gtest.h>

using data::FormatFloat;

namespace {
struct Case {
    const char *format;
    double value;
    const char *expected;
};
// Rounding follows the decimal figures: 2.675 is stored as a double slightly below that value, yet
// must give 2,68. A negative that rounds to zero loses its sign, so -0.001 gives 0,00.
const Case kDisplayCases[] = {
        {"###,###,##0.00", 1234567.891, "1.234.567,89"},
        {"###,###,##0.00", 1234.5, "1.234,50"},
        {"###,###,##0.00", 0, "0,00"},
        {"###,###,##0.00", -1234.5, "-1.234,50"},
        {"###,###,##0.00", 2.675, "2,68"},
        {"###,###,##0.00", -0.001, "0,00"},
        {",0.00", 999.999, "1.000,00"},
        {",0.##", 12.5, "12,5"},
        {",0.##", 12, "12"},
        {",0.", 1234.6, "1.235"},
        {"0.", 1663.86, "1664"},
        {"#0.00", 1234.5, "1234,50"},
        {",0.0000", 0.12345, "0,1235"},
        {",0.00 %", 21, "21,00 %"},
        {"#,##0.00;(#,##0.00);Cero", -5, "(5,00)"},
        {"#,##0.00;(#,##0.00);Cero", 0, "Cero"},
        {"0.00E+00", 12345, "1,23E+04"},
        {"#", 0, ""},
        {"\"Total: \"0.00", 3, "Total: 3,00"},
        {"0.##", 2, "2"},
        {"0.##", 21, "21"},
        {"###,###,##0.00", 68377.87, "68.377,87"},
        {"###,###,##0.00", 2970, "2.970,00"},
};

void expectDisplayCases()
{
    for (const auto &c : kDisplayCases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
}
} // namespace

TEST(FormatFloat, DisplayFormatsOfTheWindowsAndReports)
{
    expectDisplayCases();
}

// A Spanish system's C library writes "2,675e+00": the figures must not take that comma for a
// digit ("2,,", "6,8.377,87", "2!.970,00").
TEST(FormatFloat, SameFiguresUnderASpanishSystemLocale)
{
    bvtest::SpanishNumbers spanish;
    // Without that locale the run would prove nothing, so it is skipped rather than passed.
    if (!spanish.active())
        GTEST_SKIP() << spanish.missing();
    expectDisplayCases();
    EXPECT_EQ(data::FloatToStrGeneral(2.5), QStringLiteral("2,5"));
}

TEST(FormatFloat, EmptyFormatIsTheGeneralForm)
{
    // A null QString counts as the empty format, and no decimals or thousands are forced.
    EXPECT_EQ(FormatFloat(QString(), 1.5), QStringLiteral("1,5"));
    EXPECT_EQ(FormatFloat(QString(), 100), QStringLiteral("100"));
}
