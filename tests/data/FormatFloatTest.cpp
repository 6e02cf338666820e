#include "data/FormatFloat.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using data::FormatFloat;

TEST(FormatFloat, DisplayFormatsOfTheWindowsAndReports)
{
    struct Case {
        const char *format;
        double value;
        const char *expected;
    } cases[] = {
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
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
            << c.format << " " << c.value;
}

TEST(FormatFloat, EmptyFormatIsTheGeneralForm)
{
    EXPECT_EQ(FormatFloat(QString(), 1.5), QStringLiteral("1,5"));
    EXPECT_EQ(FormatFloat(QString(), 100), QStringLiteral("100"));
}
