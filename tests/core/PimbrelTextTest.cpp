// Texts, rounding and amounts in words.
#include "core/PimbrelError.h"
#include "core/PimbrelText.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace core;

TEST(PimbrelText, PaddingAndCutting)
{
    EXPECT_EQ(PadZeros("7", 3), "007");
    // PadZeros leaves a text that is too long as it is, while PadText below cuts it to the length.
    EXPECT_EQ(PadZeros("1234", 3), "1234");
    EXPECT_EQ(PadZeros("", 2), "00");

    // "I" puts the blanks on the left, "D" and the empty text on the right. When cutting, the side
    // makes no difference: the first characters stay.
    EXPECT_EQ(PadText("ABC", "I", 5), "  ABC");
    EXPECT_EQ(PadText("ABC", "D", 5), "ABC  ");
    EXPECT_EQ(PadText("ABC", "", 5), "ABC  ");
    EXPECT_EQ(PadText("ABCDEF", "I", 4), "ABCD");
    EXPECT_EQ(PadText("ABCDEF", "D", 4), "ABCD");
}

TEST(PimbrelText, ExpandDotCode)
{
    // The point is replaced by as many zeros as the length needs. "43.1" has three digits, so
    // seven zeros go in: 43 0000000 1. With two points the first takes up the room: "43.1.2"
    // becomes "43000001.2", already ten characters, and the second point then turns into a single
    // zero, 4300000102.
    const struct {
        const char *code;
        int length;
        const char *expected;
    } cases[] = {
        {"43.1", 10, "4300000001"},
        {"4300.0001", 9, "430000001"},   // exact length: the point becomes one zero
        {"430000000001", 10, "430000000001"}, // no point: untouched whatever its length
        {"43", 10, "43"},
        {"430000.00001", 10, "4300000000"}, // too long: cut, and the point is gone with it
        {"43.1.2", 10, "4300000102"},   // every point is expanded in turn
        {"430.", 6, "430000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExpandDotCode(c.code, c.length), c.expected) << c.code << " / " << c.length;
}

TEST(PimbrelText, CharactersAndIntegers)
{
    EXPECT_EQ(RemoveChar("1.234.567", "."), "1234567");
    EXPECT_EQ(ReplaceChar("A-B-C", "-", "/"), "A/B/C");
    // An empty replacement removes the character, the same as RemoveChar.
    EXPECT_EQ(ReplaceChar("A-B-C", "-", ""), "ABC");
    EXPECT_EQ(AmountFormat(true), "###,###,##0.00");
    EXPECT_EQ(AmountFormat(false), "##,###,###,##0");
    EXPECT_TRUE(IsDigit(QLatin1Char('0')));
    EXPECT_TRUE(IsDigit(QLatin1Char('9')));
    EXPECT_FALSE(IsDigit(QLatin1Char('a')));

    EXPECT_FALSE(IsInteger(""));
    EXPECT_FALSE(IsInteger("12a"));
    EXPECT_FALSE(IsInteger("3.5"));
    // One more than the largest 32-bit integer is refused, although the text has digits only.
    EXPECT_FALSE(IsInteger("2147483648"));
    EXPECT_TRUE(IsInteger("-12"));
    EXPECT_TRUE(IsInteger("2147483647"));
}

TEST(PimbrelText, RoundDecHalfToEvenOnTheStoredValue)
{
    // 0.125 and 0.375 are exact in binary, so they are true halves, 12.5 and 37.5 hundredths, and
    // go to the even neighbours 12 and 38. 2.675 is stored a little below the half and goes down
    // to 2.67. Adding a small correction before rounding would break these rows.
    const struct {
        int decimals;
        double value;
        double expected;
    } cases[] = {
        {2, 0.125, 0.12}, {2, 0.375, 0.38}, {2, -0.125, -0.12},
        {2, 2.675, 2.67}, // stored just below the half
        {2, 1.005, 1.00}, {2, 1.025, 1.02}, {2, 10.245, 10.24},
        {2, 0.135, 0.14}, // stored just above
        {2, 8.345, 8.35},
        {0, 0.5, 0.0}, {0, 2.5, 2.0}, {0, 3.5, 4.0}, {0, -2.5, -2.0},
        {4, 1.23456789, 1.2346},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RoundDec(c.decimals, c.value), c.expected) << c.value << " to " << c.decimals;
    EXPECT_EQ(Round2Dec(2.675), 2.67);
    EXPECT_EQ(Round2Dec(0.375), 0.38);
}

TEST(PimbrelText, RoundDecLeavesValuesTooLargeToScale)
{
    // Scaled, these values pass the 64-bit range of about 9.22e18: -9.5e17 times 100 is -9.5e19.
    // They come back unchanged, not overflowed.
    EXPECT_EQ(RoundDec(4, 1e300), 1e300);
    EXPECT_EQ(RoundDec(2, -9.5e17), -9.5e17);
    EXPECT_EQ(RoundDec(0, 1e19), 1e19);
}

TEST(PimbrelText, NumberToWordsKeepsItsSpacing)
{
    // The blanks belong to the result, as pieces bring their own: "CIENTO " and " DIECISEIS" join
    // with two blanks. A hundred alone is CIEN, but CIENTO when more follows, and a single
    // thousand is MIL without UN.
    const struct {
        int value;
        const char *gender;
        const char *expected;
    } cases[] = {
        {0, "M", "CERO"},
        {1, "M", "UN"},
        {-1, "M", "MENOS UN"},
        {15, "M", "QUINCE"},
        {16, "M", " DIECISEIS"},
        {20, "M", " VEINTE "},
        {21, "M", " VEINTIUN"},
        {31, "M", " TREINTA Y UN"},
        {30, "M", " TREINTA"},
        {100, "M", " CIEN "},
        {101, "M", "CIENTO UN"},
        {116, "M", "CIENTO  DIECISEIS"},
        {120, "M", "CIENTO  VEINTE "},
        {200, "M", "DOSCIENTOS "},
        {200, "F", "DOSCIENTAS "},
        {200, "m", "DOSCIENTAS "}, // only "M" exactly is masculine
        {555, "F", "QUINIENTAS  CINCUENTA Y CINCO"},
        {1000, "M", " MIL "},
        {1100, "M", " MIL  CIEN "},
        {2000, "M", "DOS MIL "},
        {21000, "M", " VEINTIUN MIL "},
        {1000001, "M", " UN MILLON UN"},
        {2500000, "M", "DOS MILLONES QUINIENTOS  MIL "},
        {-45, "M", "MENOS  CUARENTA Y CINCO"},
        {999999999, "M", "NOVECIENTOS  NOVENTA Y NUEVE MILLONES NOVECIENTOS  NOVENTA Y NUEVE MIL "
                         "NOVECIENTOS  NOVENTA Y NUEVE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberToWords(c.value, c.gender), c.expected) << c.value << " " << c.gender;
}

// Past 999 millions the words go on in millions, billions and trillions, as Spanish counts:
// an invoice or a budget of thousands of millions prints its amount in words.
TEST(PimbrelText, NumberToWordsSaysThousandsOfMillionsAndBeyond)
{
    // The long scale is used: a BILLON is a million millions, 10^12, and a TRILLON 10^18, so 10^9
    // is MIL MILLONES. The two ends of the range are included because the positive value of
    // INT64_MIN does not fit in an int64_t; turning the sign before splitting the number would
    // overflow.
    const struct {
        int64_t value;
        const char *expected;   // blanks made single: the words are what counts here
    } cases[] = {
        {1000000000, "MIL MILLONES"},
        {1210000000, "MIL DOSCIENTOS DIEZ MILLONES"},
        {1474152917, "MIL CUATROCIENTOS SETENTA Y CUATRO MILLONES CIENTO CINCUENTA Y DOS MIL NOVECIENTOS DIECISIETE"},
        {-2147483647 - 1, "MENOS DOS MIL CIENTO CUARENTA Y SIETE MILLONES CUATROCIENTOS OCHENTA Y TRES MIL SEISCIENTOS "
                          "CUARENTA Y OCHO"},
        {21000000000, "VEINTIUN MIL MILLONES"},
        {99999999999, "NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL "
                      "NOVECIENTOS NOVENTA Y NUEVE"},
        {1000000000000, "UN BILLON"},
        {2000001000000, "DOS BILLONES UN MILLON"},
        {INT64_MAX, "NUEVE TRILLONES DOSCIENTOS VEINTITRES MIL TRESCIENTOS SETENTA Y DOS BILLONES TREINTA Y SEIS MIL "
                    "OCHOCIENTOS CINCUENTA Y CUATRO MILLONES SETECIENTOS SETENTA Y CINCO MIL OCHOCIENTOS SIETE"},
        {INT64_MIN, "MENOS NUEVE TRILLONES DOSCIENTOS VEINTITRES MIL TRESCIENTOS SETENTA Y DOS BILLONES TREINTA Y SEIS "
                    "MIL OCHOCIENTOS CINCUENTA Y CUATRO MILLONES SETECIENTOS SETENTA Y CINCO MIL OCHOCIENTOS OCHO"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberToWords(c.value, "M").simplified(), c.expected) << c.value;
    // Below a thousand millions the words keep the spacing they always had.
    EXPECT_EQ(NumberToWords(1210000000, "M"), " MIL DOSCIENTOS DIEZ MILLONES ");
    // The group of 1116 millions keeps the two blanks after CIENTO, just as 116 does alone.
    EXPECT_EQ(NumberToWords(1116000000, "M"), " MIL CIENTO  DIECISEIS MILLONES ");
}

// What invoices, receipts, certifications and contracts print: the whole units cut, the cents
// cut after rounding the fraction to two places, and a credit note's minus with its cents.
TEST(PimbrelText, SignedAmountToWordsKeepsTheMinusAndTheCents)
{
    // Cut to whole units, -0.5 is 0 and has no sign left, so the minus must be taken from the
    // amount itself. Cents of zero are left out together with the CON. The eleven-digit rows show
    // that a double still holds the cents at that size.
    const struct {
        double amount;
        const char *expected;
    } cases[] = {
        {-1210.01, "MENOS MIL DOSCIENTOS DIEZ CON UN"},
        {-403.33, "MENOS CUATROCIENTOS TRES CON TREINTA Y TRES"},
        {-0.5, "MENOS CERO CON CINCUENTA"},
        {-7.0, "MENOS SIETE"},
        {1234.5, "MIL DOSCIENTOS TREINTA Y CUATRO CON CINCUENTA"},
        {10.29, "DIEZ CON VEINTINUEVE"},
        {1234.567, "MIL DOSCIENTOS TREINTA Y CUATRO CON CINCUENTA Y SEIS"},   // cut, not rounded
        {0.0, "CERO"},
        {1210000000.0, "MIL DOSCIENTOS DIEZ MILLONES"},
        {99999999999.99, "NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL "
                         "NOVECIENTOS NOVENTA Y NUEVE CON NOVENTA Y NUEVE"},
        {-9999999999.99, "MENOS NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL "
                         "NOVECIENTOS NOVENTA Y NUEVE CON NOVENTA Y NUEVE"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SignedAmountToWords(c.amount).simplified(), c.expected) << c.amount;
    // Only what no 64-bit count holds is refused, with the amount named.
    try {
        SignedAmountToWords(1e19);
        // Unlike FAIL, this does not leave the test, so the checks after the catch still run.
        ADD_FAILURE() << "1e19 was written";
    } catch (const ArgumentError &e) {
        EXPECT_TRUE(QString(e.what()).contains("demasiado grande para escribirlo en letra")) << e.what();
    }
    // 1e17 units would fit in 64 bits, but they are 1e19 cents, which do not.
    EXPECT_THROW(AmountToWords(1e17), ArgumentError);
    EXPECT_EQ(AmountToWords(1210000000.5).simplified(), "MIL DOSCIENTOS DIEZ MILLONES CON CINCUENTA");
}

TEST(PimbrelText, AmountToWordsKeepsTheCents)
{
    // Cutting the stored 10.2899... would lose a cent and say VEINTIOCHO. 10.999 rounds to 11.00,
    // so the carry reaches the units and gives ONCE without cents. The outer blanks of
    // NumberToWords are gone, as the MIL of 1234.5 shows, but double blanks inside remain.
    const struct {
        double amount;
        const char *expected;
    } cases[] = {
        {10.29, "DIEZ CON VEINTINUEVE"}, // 10.29 is stored as 10.2899...
        {10.0, "DIEZ"},
        {1234.5, "MIL DOSCIENTOS  TREINTA Y CUATRO CON CINCUENTA"},
        {0.07, "CERO CON SIETE"},
        {10.999, "ONCE"},
        {-3.2, "MENOS TRES CON VEINTE"},
        {1.01, "UN CON UN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AmountToWords(c.amount), c.expected) << c.amount;
}

TEST(PimbrelText, MonthBounds)
{
    // The last day itself is among the inputs and must give itself, not the end of the next month.
    for (int day : {1, 14, 29})
        EXPECT_EQ(LastDayOfMonth(QDate(2024, 2, day)), QDate(2024, 2, 29));
    for (int day : {1, 28})
        EXPECT_EQ(LastDayOfMonth(QDate(2023, 2, day)), QDate(2023, 2, 28));
    // 1900 divides by 100 but not by 400, so it is no leap year. The December case below checks
    // that the year does not change.
    EXPECT_EQ(LastDayOfMonth(QDate(1900, 2, 10)), QDate(1900, 2, 28));
    EXPECT_EQ(LastDayOfMonth(QDate(2023, 12, 5)), QDate(2023, 12, 31));
    EXPECT_EQ(FirstDayOfMonth(QDate(2024, 2, 29)), QDate(2024, 2, 1));
}
