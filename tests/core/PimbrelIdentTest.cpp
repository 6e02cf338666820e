// Tax identifiers, bank account control digits and IBAN check digits.
#include "core/PimbrelError.h"
#include "core/PimbrelIdent.h"
#include "data/Prompt.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace core;
using data::Answer;

namespace {

// Compared whole with what the prompt receives, so a change of even one blank or accent in the
// message fails the tests.
const QString kDniQuestion = QStringLiteral("El numero de DNI parece incorrecto.\n¿ Desea Modificarlo ?");
const QString kCifError = QStringLiteral("El código de CIF no és correcto");

// CheckNIF gets no prompt as a parameter; the scope makes the questions land in this one. The
// order of the members matters: the scope refers to the prompt, so it is built after it and
// destroyed before it.
class PimbrelIdent : public ::testing::Test {
protected:
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};
};

} // namespace

TEST_F(PimbrelIdent, CheckNIFCompletesWithoutAsking)
{
    // A DNI letter comes from the number modulo 23, looked up in TRWAGMYFPDXBNJZSQVHLCKE, counted
    // from 0: 12345678 leaves 14, which is Z, and 1234 leaves 15, which is S. In a NIE the first
    // letter counts as a digit, X as 0, Y as 1 and Z as 2: Y1234567 becomes 11234567, leaves 10
    // and gets X.
    const struct {
        const char *typed;
        // CIF control for 1234567: the second, fourth and sixth digits add up to 12. The others
        // are doubled and their digits summed, 2 + 6 + 1 + 5 = 14. The total 26 needs 4 to reach
        // the next ten, so the control is 4, or D as a letter, counting from J as 0. The first
        // letter of the CIF decides which form is used.
        const char *expected;
    } cases[] = {
        {"12345678-z", "12345678Z"},
        {" 12.345.678 z ", "12345678Z"},
        {"12345678", "12345678Z"},
        {"12345678Z", "12345678Z"},
        {"1234", "1234S"}, // short numbers get their letter too
        {"12345678A7", "12345678Z"}, // longer than nine, wrong ninth: cut and completed
        {"X1234567", "X1234567L"},
        {"x-1234567", "X1234567L"},
        {"X12345678", "X12345678Z"}, // X and eight digits: the older ten-character form
        {"X1234567L", "X1234567L"},  // today's NIE with its right letter stays as it is
        {"Y1234567", "Y1234567X"},
        {"Z1234567", "Z1234567R"},
        {"B12345670", "B12345674"}, // digit control recomputed
        {"b-1234567/0", "B12345674"},
        {"P12345670", "P1234567D"}, // letter control
        {"S12345670", "S1234567D"},
        {"Q2826000H", "Q2826000H"}, // public bodies carry a letter: a right one is kept
        {"Q28260008", "Q2826000H"},
        {"G1234567D", "G1234567D"}, // these kinds may carry either form
        {"G12345674", "G12345674"},
        {"G12345670", "G12345674"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto &c : cases) {
        // Entries pile up in the prompt, so it is emptied before each case; otherwise one message
        // would fail all the cases after it.
        prompt.clear();
        EXPECT_EQ(CheckNIF(c.typed), c.expected) << c.typed;
        EXPECT_TRUE(prompt.entries().empty()) << c.typed << ": " << prompt.texts().join("|").toStdString();
    }
}

TEST_F(PimbrelIdent, CheckNIFAsksAboutAWrongLetter)
{
    // The answer must be set before the call, because the question is asked while CheckNIF runs.
    prompt.answer(Answer::Yes);
    EXPECT_EQ(CheckNIF("12345678A"), "12345678Z");
    prompt.answer(Answer::No);
    EXPECT_EQ(CheckNIF("12345678-a"), "12345678-a"); // No keeps what was typed
    prompt.answer(Answer::Yes);
    EXPECT_EQ(CheckNIF("X1234567A"), "X1234567L");
    // No clear between the calls, so the three questions are counted together, one for each call.
    ASSERT_EQ(prompt.entries().size(), 3u);
    for (const auto &e : prompt.entries()) {
        EXPECT_EQ(e.text, kDniQuestion);
        EXPECT_EQ(e.kind, data::MessageKind::Question);
    }
}

TEST_F(PimbrelIdent, CheckNIFRefusals)
{
    // Not a CIF: message and the empty text.
    for (const char *typed : {"B1234567", "W1234567X", "N12345678", "A123456789"}) {
        prompt.clear();
        EXPECT_EQ(CheckNIF(typed), "") << typed;
        // ASSERT and not EXPECT: the next lines read entry 0, which does not exist when no message
        // came.
        ASSERT_EQ(prompt.entries().size(), 1u) << typed;
        EXPECT_EQ(prompt.entries()[0].text, kCifError);
        EXPECT_EQ(prompt.entries()[0].kind, data::MessageKind::Error);
    }
    // A letter where a digit belongs: a message, and the field keeps what was typed.
    for (const char *typed : {"1234567A8", "12A", "XA234567", "B12A45670", "X12345AB"}) {
        prompt.clear();
        EXPECT_EQ(CheckNIF(typed), typed);
        ASSERT_EQ(prompt.entries().size(), 1u) << typed;
        EXPECT_EQ(prompt.entries()[0].kind, data::MessageKind::Error);
        EXPECT_TRUE(prompt.entries()[0].text.contains(QString(typed))) << typed;
    }
}

TEST(PimbrelCCC, ControlDigits)
{
    // The first control digit covers 00 + bank + branch, the second the account. The weights are
    // 1, 2, 4, 8, 5, 10, 9, 7, 3, 6. For 0021000418 the sum is 95, which leaves 7 modulo 11, and
    // 11 - 7 = 4. For the account it is 105, which leaves 6, and gives 5.
    EXPECT_TRUE(CheckCCC("2100", "0418", "45", "0200051332"));
    EXPECT_FALSE(CheckCCC("2100", "0418", "46", "0200051332"));
    EXPECT_FALSE(CheckCCC("210", "0418", "45", "0200051332"));
    EXPECT_FALSE(CheckCCC("2100", "0418", "45", "020005133"));
    EXPECT_FALSE(CheckCCC("2100", "04A8", "45", "0200051332"));
    EXPECT_EQ(CCCCheckDigits("21000418", "0200051332"), 45);
    EXPECT_EQ(CCCCheckDigits("21000418XX", "0200051332YY"), 45); // only the leading digits count
    // Too few digits or a letter among those needed raise an error here, while CheckCCC just
    // answers false.
    EXPECT_THROW(CCCCheckDigits("2100041", "0200051332"), ConversionError);
    EXPECT_THROW(CCCCheckDigits("21000418", "02000513A2"), ConversionError);
    // Takes the weighted sum and returns 11 minus its remainder modulo 11, with 11 written as 0
    // and 10 as 1. So 11 gives 0, 12 gives 1, and 13 gives 11 - 2 = 9.
    EXPECT_EQ(BankCheckDigit(11), "0");
    EXPECT_EQ(BankCheckDigit(12), "1");
    EXPECT_EQ(BankCheckDigit(13), "9");
    EXPECT_EQ(BankCheckDigit(0), "0");
}

TEST_F(PimbrelIdent, IBAN)
{
    EXPECT_EQ(IBANCheckDigits("ES", "2100", "0418", "45", "0200051332"), "91");
    // 98 minus the remainder modulo 97 can be below ten, here 5, and is filled up to "05". The
    // country may come in small letters and with a blank.
    EXPECT_EQ(IBANCheckDigits("es ", "2100", "0418", "45", "0200000015"), "05"); // two digits always
    EXPECT_TRUE(CheckIBAN("ES", "91", "2100", "0418", "45", "0200051332", true));
    EXPECT_TRUE(prompt.entries().empty());

    // The last argument decides whether a wrong code is also shown to the user; the result is
    // false either way.
    EXPECT_FALSE(CheckIBAN("ES", "92", "2100", "0418", "45", "0200051332", false));
    EXPECT_TRUE(prompt.entries().empty());
    EXPECT_FALSE(CheckIBAN("ES", "92", "2100", "0418", "45", "0200051332", true));
    ASSERT_EQ(prompt.entries().size(), 1u);
    EXPECT_EQ(prompt.entries()[0].text,
              "Error en el código IBAN.\nEl código debería ser : ES9121000418450200051332");
    EXPECT_EQ(prompt.entries()[0].caption, "Error");

    TIBAN iban;
    iban.Account = "370400440532013000";
    iban.SetCountry("de");
    EXPECT_EQ(iban.BuildIBAN(), "DE89370400440532013000");
    EXPECT_EQ(iban.IBAN, "DE89370400440532013000");

    TIBAN shortAccount; // filled with zeros to the country's length
    shortAccount.Account = "123";
    shortAccount.SetCountry("BE");
    // The first four characters are the country and the check digits; only the filled account is
    // compared.
    EXPECT_EQ(shortAccount.BuildIBAN().mid(4), "00123");
}

TEST_F(PimbrelIdent, IBANErrors)
{
    // Gives the empty text when nothing is thrown, so a missing error fails the comparison.
    const auto message = [](auto &&f) {
        try {
            f();
        } catch (const Error &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message([] { IBANCheckDigits("AD", "2100", "0418", "45", "0200051332"); }),
              "Pais (AD) no soportado en IBAN");
    EXPECT_EQ(message([] { CheckIBAN("AD", "91", "2100", "0418", "45", "0200051332", true); }),
              "Pais (AD) no soportado en IBAN");
    // Two separate checks with nearly the same text; the capital V and the blank before the colon
    // tell which one raised it.
    EXPECT_EQ(message([] { TIBAN().SetCountry("E"); }), "Código de país NO Válido: E");
    EXPECT_EQ(message([] { TIBAN::CountryToDigits("E1"); }), "Código de país NO válido : E1");
    // The message shows the number in the order in which it is divided: bank data first, then the
    // country as 14 for E and 28 for S, then 00 in place of the check digits.
    EXPECT_EQ(message([] { IBANCheckDigits("ES", "2100", "0418", "45", "02000513#2"); }),
              "Modulo97PruefZiffer(210004184502000513#2142800): Datos no válidos");
    // A country without a layout gives -1 here and no exception, so the caller has to test for it.
    EXPECT_EQ(TIBAN::GetCountryLayout("LU"), 17);
    EXPECT_EQ(TIBAN::GetCountryLayout("PT"), -1);
}
