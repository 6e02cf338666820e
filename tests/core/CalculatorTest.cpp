/*
 * Feeds key sequences to the calculator engine and compares its display, tape and returned
 * outcome, then runs the accepting keys through the window that holds an engine. The engine keeps
 * its state between keys, so Start comes before the first key and the order of keys decides the
 * result. Typed text goes through KeyboardKey, while single commands are passed straight to Key.
 */
#include "core/ui/SMICalcEngine.h"
#include "core/ui/TFrmSMICalc.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {
// Feeds a key sequence as typed on the keyboard; returns the last outcome.
SMICalcEngine::Outcome typeKeys(SMICalcEngine &c, const QString &keys)
{
    // An empty sequence returns None. Later keys overwrite the outcome, so a Beep in mid-sequence
    // goes unseen by the caller.
    SMICalcEngine::Outcome last = SMICalcEngine::Outcome::None;
    for (QChar k : keys)
        last = c.Key(SMICalcEngine::KeyboardKey(k));
    return last;
}
} // namespace

TEST(Calculator, TapeAndResults)
{
    // Percent depends on the pending operator: 200+10% adds 20 and gives 220,00, while 200*10%
    // gives 20,00.
    struct Case {
        const char *keys;
        const char *display;
    } cases[] = {
        {"12+3=", "15,00"},
        {"200+10%", "220,00"},
        {"200*10%", "20,00"},
        {"5/0=", "Error"},
        {"9Q", "3,00"},
        {"4R", "0,25"},
        {"7_", "-7,00"},
        {"1,5*2=", "3,00"},
        {"1.5*2=", "3,00"},
        {"123\b", "12"},
    };
    for (const auto &c : cases) {
        // A new engine per case keeps the Error left by 5/0= from reaching the next one.
        SMICalcEngine calc;
        calc.Start(0, true, true);
        typeKeys(calc, QString::fromUtf8(c.keys));
        EXPECT_EQ(calc.Display(), QString::fromUtf8(c.display)) << c.keys;
    }
}

TEST(Calculator, EqualsTwiceInModalWindowReturnsTheResult)
{
    SMICalcEngine calc;
    calc.Start(0, true, true);
    EXPECT_EQ(typeKeys(calc, QStringLiteral("12+3=")), SMICalcEngine::Outcome::None);
    EXPECT_EQ(calc.Tape(), (QStringList{QStringLiteral("12,00 +"), QStringLiteral("15,00 =")}));
    EXPECT_EQ(calc.Key(QLatin1Char('=')), SMICalcEngine::Outcome::CloseOk);
    // The closing = also writes to the tape, repeating the total as a third line.
    EXPECT_EQ(calc.Tape().size(), 3);
    EXPECT_EQ(calc.Tape().last(), QStringLiteral("15,00 ="));
    EXPECT_DOUBLE_EQ(calc.DisplayValue(), 15);
}

TEST(Calculator, ErrorIsClearedOnlyByC)
{
    SMICalcEngine calc;
    calc.Start(0, true, true);
    EXPECT_EQ(typeKeys(calc, QStringLiteral("5/0=")), SMICalcEngine::Outcome::Beep);
    typeKeys(calc, QStringLiteral("7+"));
    EXPECT_EQ(calc.Display(), QStringLiteral("Error"));
    EXPECT_EQ(calc.Key(QLatin1Char('C')), SMICalcEngine::Outcome::None);
    EXPECT_EQ(calc.Display(), QStringLiteral("0"));
    // C on a display of 0 closes the modal window with Cancel.
    EXPECT_EQ(calc.Key(SMICalcEngine::KeyboardKey(QChar(0x1B))),
              SMICalcEngine::Outcome::CloseCancel);
}

TEST(Calculator, EurosAndPesetas)
{
    SMICalcEngine calc;
    calc.Start(1000, true, true);
    calc.Key(QLatin1Char('P'));
    EXPECT_EQ(calc.Display(), QStringLiteral("166386"));
    calc.Key(QLatin1Char('E'));
    EXPECT_EQ(calc.Display(), QStringLiteral("1000,00"));

    // 10 euros at 166,386 are 1663,86 pesetas, shown rounded to whole pesetas.
    calc.Start(10, true, true);
    calc.Key(QLatin1Char('P'));
    EXPECT_EQ(calc.Display(), QStringLiteral("1664"));
}

TEST(Calculator, TwentySixthDigitBeeps)
{
    SMICalcEngine calc;
    calc.Start(0, true, true);
    EXPECT_EQ(typeKeys(calc, QString(25, QLatin1Char('9'))), SMICalcEngine::Outcome::None);
    EXPECT_EQ(calc.Key(QLatin1Char('9')), SMICalcEngine::Outcome::Beep);
    // The refused digit must not have been appended.
    EXPECT_EQ(calc.Display().size(), 25);
}

TEST(Calculator, WindowAcceptsWithTheResult)
{
    TFrmSMICalc form;
    form.Start(0, true, true);
    for (QChar k : QStringLiteral("12+3=="))
        form.TypeKey(k);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(form.Engine().DisplayValue(), 15);
}
