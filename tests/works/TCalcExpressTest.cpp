/*
 * Checks the formula calculator from typed text to number. A formula is set under a scripted
 * prompt that collects any message shown, then evaluated with a list of variable values. The two
 * stages fail differently: text that does not parse shows one message and evaluates to 0, while a
 * formula that parses but has no finite result throws from the evaluation.
 */
#include "works/TCalcExpress.h"

#include "data/Prompt.h"
#include "support/QtPrinters.h"
#include "support/SpanishNumbers.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {
// Calc takes the variables' values by position; formulas without variables ignore these zeros.
const std::vector<long double> kZeros{0, 0};
const QString kError = QStringLiteral("Error en la fórmula");

struct Case {
    const char *formula;
    bool parses;
    double value;  // when it parses
};

// Sets the formula under a scripted prompt and returns what was shown.
QStringList setFormula(TCalcExpress &c, const QString &f)
{
    data::ScriptedPrompt prompt;
    // The scope has to be in place before SetFormula, which parses at once and shows its error
    // through the current prompt.
    data::PromptScope scope(prompt);
    c.SetFormula(f);
    return prompt.texts();
}
} // namespace

TEST(TCalcExpress, GrammarPrecedenceAndFunctions)
{
    // A sign touching a digit belongs to the number, so -2^2 is (-2)^2 = 4, while -(2)^2 negates
    // the power and gives -4. Powers group from the left: 2^3^2 is 8^2 = 64, not 2^9 = 512. A
    // parenthesised exponent may be a plain or signed number, but not a sum.
    const Case cases[] = {
        {"2*3,5+sqrt(16)", true, 11},
        {"2.5", false, 0},
        {"-2^2", true, 4},
        {"-(2)^2", true, -4},
        {"- 2^2", true, -4},  // the sign is the term's when a space parts it from the digit
        {"2^3^2", true, 64},
        {"2^(3)", true, 8},
        {"2^(1+2)", false, 0},
        {"2^-1", false, 0},
        {"2^(-1)", true, 0.5},
        {"h(0)", true, 1},
        {"heaviside(-0,1)", true, 0},
        {"1e3+1", true, 1001},
        {"1E-2*100", true, 1},
        {"1e", false, 0},
        {"((2+3)", false, 0},
        {"2+3)", false, 0},
        {"()", false, 0},
        {"", false, 0},
        {"-2*3+1", true, -5},
        {"-(2+3)", true, -5},
        {"(-3)*2", true, -6},
        {"-2*-3", false, 0},
        {"2*-3", false, 0},
        {"2+-3", false, 0},
        {"2*(-3)", true, -6},
        {"-+2", true, -2},
        {"+2", true, 2},
        {"10-4-3", true, 3},
        {"12/3/2", true, 2},
        {"2+3*4", true, 14},
        {"SQRT(9)", true, 3},
        {"sign(-5)", true, -1},
        {"sgn(0)", true, 0},
        {"abs(-2,5)", true, 2.5},
        {"cos(0)+sin(0)+tg(0)", true, 1},
        {"exp(ln(7))", true, 7},
        {"arctan(1)*4", true, M_PI},
        {"arcctg(0)", true, M_PI / 2},
        {"ch(0)+sh(0)+th(0)", true, 1},
        {"sqrt(4)^2", true, 4},
        {"sqrt 4", false, 0},
        {"2 * 3", true, 6},
        {"2=2", false, 0},
        {"2<>3", false, 0},
        {"x+1", false, 0},  // no variables are declared
        {"2,", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.formula);
        // A new calculator for each case, so no tree or state carries over from the previous
        // formula.
        TCalcExpress calc;
        const QStringList shown = setFormula(calc, QString::fromUtf8(c.formula));
        EXPECT_EQ(calc.Valid(), c.parses);
        if (c.parses) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_NEAR(double(calc.Calc(kZeros)), c.value, 1e-12);
        } else {
            EXPECT_EQ(shown, QStringList{kError});  // once
            EXPECT_EQ(double(calc.Calc(kZeros)), 0.0);
        }
    }
}

// Measurement formulas are typed with a decimal comma; a Spanish system's C library must not
// decide how they read ("2,5" read as 2 under it).
TEST(TCalcExpress, DecimalsReadTheSameUnderASpanishSystemLocale)
{
    bvtest::SpanishNumbers spanish;
    if (!spanish.active())
        GTEST_SKIP() << spanish.missing();
    // The last case joins a decimal comma to an exponent: 1,5e2 is 1.5 * 100 = 150.
    for (const Case &c : {Case{"2,5*2", true, 5}, Case{"abs(-2,5)", true, 2.5}, Case{"1,5e2", true, 150}}) {
        SCOPED_TRACE(c.formula);
        TCalcExpress calc;
        EXPECT_TRUE(setFormula(calc, QString::fromUtf8(c.formula)).isEmpty());
        EXPECT_NEAR(double(calc.Calc(kZeros)), c.value, 1e-12);
    }
}

TEST(TCalcExpress, EvaluationErrorsReachTheCaller)
{
    for (const char *f : {"5/0", "sqrt(-1)", "ln(-1)", "ln(0)", "arcsin(2)", "exp(100000)", "ctg(0)"}) {
        SCOPED_TRACE(f);
        TCalcExpress calc;
        // These are well formed, so setting them shows nothing; the error depends on the values
        // and appears only in Calc.
        EXPECT_TRUE(setFormula(calc, QString::fromLatin1(f)).isEmpty());
        EXPECT_THROW(calc.Calc(kZeros), FormulaError);
    }
}

TEST(TCalcExpress, FormulaIsKeptLowerCasedAndAnErrorDropsTheOldTree)
{
    TCalcExpress calc;
    EXPECT_EQ(calc.Formula(), QStringLiteral("0"));
    EXPECT_TRUE(calc.Valid());
    setFormula(calc, QStringLiteral("SQRT(16)*2"));
    EXPECT_EQ(calc.Formula(), QStringLiteral("sqrt(16)*2"));
    EXPECT_EQ(double(calc.Calc(kZeros)), 8.0);
    // A bad formula never keeps the value of the last good one.
    setFormula(calc, QStringLiteral("sqrt(16)*"));
    EXPECT_FALSE(calc.Valid());
    EXPECT_EQ(double(calc.Calc(kZeros)), 0.0);
}

TEST(TCalcExpress, DeclaredVariablesTakeTheirValuesByPosition)
{
    TCalcExpress calc;
    // The names are still undeclared, so this parse fails, but the text is kept for SetVariables
    // to parse again.
    setFormula(calc, QStringLiteral("Largo*ancho"));
    EXPECT_FALSE(calc.Valid());
    calc.SetVariables({QStringLiteral("LARGO"), QStringLiteral("Ancho")});  // parses again
    EXPECT_TRUE(calc.Valid());
    // Names match whatever their case: largo takes 3 and ancho 4.
    EXPECT_EQ(double(calc.Calc({3, 4})), 12.0);
    // One value for two declared variables is an error, not a missing value read as zero.
    EXPECT_THROW(calc.Calc({3}), FormulaError);
}
