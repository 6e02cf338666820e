/*
 * Pins how RoundDec and Currency round, and how Currency is written as text. Both send ties to the
 * even digit, and raw() gives the amount in ten-thousandths.
 */
#include "data/Currency.h"
#include "data/DataError.h"

#include <cmath>
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using data::Currency;
using data::RoundDec;

TEST(RoundDec, TiesGoToEvenOnTheScaledValue)
{
    // 0.125 scales to 12.5 and goes to 12, while 0.375 scales to 37.5 and goes to 38. 2.675 has no
    // exact binary form and is stored slightly below the tie, so it goes down.
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {0.125, 2, 0.12}, {0.375, 2, 0.38}, {2.675, 2, 2.67}, {1.005, 2, 1.00}, {-0.125, 2, -0.12},
        {2.5, 0, 2}, {3.5, 0, 4}, {-2.5, 0, -2}, {1234.5678, 3, 1234.568}, {0.0, 2, 0.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(RoundDec(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

TEST(RoundDec, ValuesTooLargeToScaleComeBackUnchanged)
{
    EXPECT_EQ(RoundDec(1e300, 4), 1e300);
    EXPECT_EQ(RoundDec(-9.5e18, 2), -9.5e18);
    // NaN is unequal even to itself, so an equality check could not be used here.
    EXPECT_TRUE(std::isnan(RoundDec(std::nan(""), 2)));
}

TEST(Currency, ConversionsRoundHalfToEvenAtFourDecimals)
{
    // 1/32 and 3/32 are exact binary values whose fifth decimal is a tie.
    EXPECT_EQ(Currency::fromDouble(0.03125).raw(), 312);
    // 937.5 goes up to the even 938, where 312.5 goes down to 312.
    EXPECT_EQ(Currency::fromDouble(0.09375).raw(), 938);
    EXPECT_EQ(Currency::fromDouble(-0.03125).raw(), -312);
    EXPECT_EQ(Currency::fromDouble(-1.23456).raw(), -12346);
    EXPECT_EQ(Currency::fromDouble(2.675).raw(), 26750);
    // Products are rounded once, at the end.
    EXPECT_EQ((Currency::fromDouble(3.3333) * Currency::fromDouble(3)).raw(), 99999);
    EXPECT_EQ((Currency::fromDouble(0.0001) * 0.5).raw(), 0);
    // 1.5 ten-thousandths go to 2, while the 0.5 above goes to 0.
    EXPECT_EQ((Currency::fromDouble(0.0003) * 0.5).raw(), 2);
    EXPECT_THROW(Currency::fromDouble(1e20), data::DataError);
}

TEST(Currency, ShowsAsMoneyWithSpanishSeparators)
{
    EXPECT_EQ(Currency::fromDouble(1234567.891).toString(), QString("1.234.567,89"));
    EXPECT_EQ(Currency::fromDouble(1234).toString(), QString("1.234,00"));
    EXPECT_EQ(Currency::fromDouble(-5.5).toString(), QString("-5,50"));
}
