/*
 * Drives a numeric edit box and an Enter-as-Tab helper with real key events and focus changes, as
 * a user would. Each editor test builds its own dialog with the number box focused and a plain
 * line edit to move on to. The checks compare the text being edited, the formatted display text
 * and the numeric value, which may all differ for one number. Moving the focus away makes the box
 * judge its text, so events must be processed after each move before anything is checked.
 */
#include "support/QtPrinters.h"
#include "support/SpanishNumbers.h"
#include "widgets/MessageBox.h"
#include "widgets/TCtrlxTAB.h"
#include "widgets/TEditorNum.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
// The dialog owns both edits through their Qt parent, so the raw pointers are never deleted here
// and die with `dlg`.
struct Form {
    QDialog dlg;
    TEditorNum *num;
    QLineEdit *next;
    Form()
    {
        auto *l = new QVBoxLayout(&dlg);
        num = new TEditorNum(&dlg);
        next = new QLineEdit(&dlg);
        l->addWidget(num);
        l->addWidget(next);
        // A widget takes the focus only in a shown, active window, so the dialog is activated
        // first and the events run before a test types.
        dlg.show();
        dlg.activateWindow();
        num->setFocus();
        QApplication::processEvents();
    }
};
} // namespace

TEST(TEditorNum, TypingFollowsTheNumberRules)
{
    struct Case {
        const char *typed;
        const char *text;
        double value;
    } cases[] = {
        {"1.234,5", "1.234,5", 1234.5},  // "." is the thousands separator here
        {"12,345", "12,34", 12.34},      // a third decimal is refused
        {"-", "-", 0},
        {"12a3", "123", 123},            // letters never enter
        {"7,,5", "7,5", 7.5},
    };
    for (const auto &c : cases) {
        Form f;
        QTest::keyClicks(f.num, QString::fromUtf8(c.typed));
        EXPECT_EQ(f.num->text(), QString::fromUtf8(c.text)) << c.typed;
        EXPECT_DOUBLE_EQ(f.num->Value(), c.value) << c.typed;
    }
}

TEST(TEditorNum, DisplayAndEditingForms)
{
    Form f;
    f.num->SetDisplayFormat(QStringLiteral(",0.00"));
    f.num->SetValue(0);
    // The format shapes the display text alone: 1234.5 displays as "1.234,50" but is edited as
    // "1234,5", with neither thousands separator nor padding.
    EXPECT_EQ(f.num->GetDisplayText(), QStringLiteral("0,00"));
    EXPECT_EQ(f.num->text(), QString());  // zero edits as an empty box
    f.num->SetValue(1234.5);
    EXPECT_EQ(f.num->GetDisplayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(f.num->text(), QStringLiteral("1234,5"));
    // Esc brings back the last value.
    QTest::keyClicks(f.num, QStringLiteral("9"));
    QTest::keyClick(f.num, Qt::Key_Escape);
    EXPECT_EQ(f.num->text(), QStringLiteral("1234,5"));
}

// On a Spanish system the box showed "2,," for 2 and refused a typed 21 as "'2,,1' no es un
// valor numérico válido".
TEST(TEditorNum, SameTextsUnderASpanishSystemLocale)
{
    bvtest::SpanishNumbers spanish;
    if (!spanish.active())
        GTEST_SKIP() << spanish.missing();
    Form f;
    // With no decimals, 2 must edit as a bare "2", with no trailing separator.
    f.num->SetDecimalPlaces(0);
    f.num->SetValue(2);
    EXPECT_EQ(f.num->text(), QStringLiteral("2"));
    f.num->SetDecimalPlaces(2);
    f.num->SetDisplayFormat(QStringLiteral(",0.00"));
    f.num->SetValue(68377.87);
    EXPECT_EQ(f.num->text(), QStringLiteral("68377,87"));
    EXPECT_EQ(f.num->GetDisplayText(), QStringLiteral("68.377,87"));
    // Empties the box so that "21" is the whole text and not an addition to "68377,87".
    f.num->clear();
    QTest::keyClicks(f.num, QStringLiteral("21"));
    f.next->setFocus();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(f.num->Value(), 21);
    // Coming back to the box rebuilds the editing text from the value, and 21 must not return as
    // "21,00".
    f.num->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(f.num->text(), QStringLiteral("21"));
}

TEST(TEditorNum, BadTextKeepsTheFocusAndTellsTheUser)
{
    Form f;
    data::ScriptedPrompt prompt;
    // The answer is prepared before the focus moves, because the message is asked for while the
    // events are processed.
    prompt.answer(data::Answer::Ok);
    data::PromptScope scope(prompt);
    f.num->setText(QStringLiteral("1e"));  // pasted text that is no number
    f.next->setFocus();
    QApplication::processEvents();
    // A second round lets whatever the first one queued run before the focus is checked.
    QApplication::processEvents();
    EXPECT_TRUE(f.num->hasFocus());
    ASSERT_EQ(prompt.texts().size(), 1);
    EXPECT_TRUE(prompt.texts()[0].contains(QStringLiteral("1e")));
    EXPECT_DOUBLE_EQ(f.num->Value(), 0);  // reading a non-number gives 0 silently
}

TEST(TCtrlxTAB, EnterMovesLikeTabExceptWhereItHasAJob)
{
    // Nothing links this object to the dialog: while it exists and is active, it acts on the
    // widgets of a window it was never given.
    TCtrlxTAB ctrl;
    QDialog dlg;
    auto *l = new QVBoxLayout(&dlg);
    auto *a = new QLineEdit(&dlg);
    auto *b = new QLineEdit(&dlg);
    auto *memo = new QPlainTextEdit(&dlg);
    auto *c = new QLineEdit(&dlg);
    l->addWidget(a);
    l->addWidget(b);
    l->addWidget(memo);
    l->addWidget(c);
    dlg.show();
    dlg.activateWindow();
    a->setFocus();
    QApplication::processEvents();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(a->hasFocus());

    memo->setFocus();
    // In a multi-line edit Return has its own job, so it adds a line break and the focus stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("\n"));

    ctrl.SetActivate(false);
    a->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(a->hasFocus());
}
