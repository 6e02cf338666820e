#include "support/QtPrinters.h"
#include <QLocale>
#include <gtest/gtest.h>

// The test harness runs in the Spanish locale, as the program does.
TEST(Build, SpanishLocaleIsTheDefault)
{
    QLocale l;
    EXPECT_EQ(l.decimalPoint(), QStringLiteral(","));
    EXPECT_EQ(l.groupSeparator(), QStringLiteral("."));
    EXPECT_EQ(l.toString(2.5, 'f', 2), QStringLiteral("2,50"));
}
