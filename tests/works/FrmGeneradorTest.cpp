/*
 * Exercises the formula window in two ways: through EditarFormula, which blocks while the window
 * is modal, and as a plain object whose buttons are clicked directly. In the modal tests the
 * script is queued with whenShown first, then runs inside the EditarFormula call and has to close
 * the window before that call can return. A ScriptedPrompt installed by a PromptScope collects the
 * messages the window raises.
 */
#include "works/ui/TFrmGenerador.h"

#include "data/Prompt.h"
#include "support/QtPrinters.h"
#include "widgets/TCtrlxTAB.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Runs `drive` on the formula window once it is shown modally.
void whenShown(std::function<void(TFrmGenerador &)> drive)
{
    // The zero timer waits for an event loop, here that of the modal call made next. `drive` is
    // copied because whenShown has returned by then; the locals it refers to live on in the
    // blocked test.
    QTimer::singleShot(0, [drive] {
        auto *f = qobject_cast<TFrmGenerador *>(QApplication::activeModalWidget());
        if (!f) {
            ADD_FAILURE() << "the formula window is not showing";
            return;
        }
        drive(*f);
    });
}

void setCaret(QPlainTextEdit *m, int pos)
{
    // textCursor() returns a copy, so the moved cursor has to be set back.
    QTextCursor c = m->textCursor();
    c.setPosition(pos);
    m->setTextCursor(c);
}
} // namespace

TEST(TFrmGenerador, OpensWithTheValueAndReturnsTheTextsOnCancel)
{
    QString formula = QStringLiteral("2*3");
    QString note = QStringLiteral("nota");
    QString shown;
    whenShown([&](TFrmGenerador &f) {
        // Read before any edit or click: 2*3 is already computed when the window opens.
        shown = f.Label1->text() + f.ResultLbl->text();
        f.FormulaMemo->setPlainText(QStringLiteral("2*4"));
        f.NotasFormulaEdt->setPlainText(QStringLiteral("otra"));
        f.BitBtn2->click();
    });
    EXPECT_FALSE(EditarFormula(formula, note));
    EXPECT_EQ(shown, QStringLiteral("Resultado = 6,00"));
    // The caller gets the edited texts and decides not to store them.
    EXPECT_EQ(formula, QStringLiteral("2*4"));
    EXPECT_EQ(note, QStringLiteral("otra"));
}

TEST(TFrmGenerador, ApplyRefusesAFormulaThatDoesNotParse)
{
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    QString formula = QStringLiteral("2*(3");
    QString note;
    bool stayedOpen = false;
    whenShown([&](TFrmGenerador &f) {
        // Cleared first, so the single message expected below belongs to the refused apply.
        prompt.clear();
        f.AceptarBtn->click();
        stayedOpen = f.isVisible();
        f.FormulaMemo->setPlainText(QStringLiteral("2*(3)"));
        f.AceptarBtn->click();
    });
    EXPECT_TRUE(EditarFormula(formula, note));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Error en la fórmula")});
    EXPECT_EQ(formula, QStringLiteral("2*(3)"));
}

TEST(TFrmGenerador, ComputeShowsErrors)
{
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    TFrmGenerador f;
    // Dividing by zero shows only in the label, while 2<>3 raises the message and leaves 0,00.
    f.FormulaMemo->setPlainText(QStringLiteral(" 5/0 "));
    f.CalculBtn->click();
    EXPECT_EQ(f.ResultLbl->text(), QStringLiteral("Error"));
    EXPECT_TRUE(prompt.texts().isEmpty());
    f.FormulaMemo->setPlainText(QStringLiteral("2<>3"));
    f.CalculBtn->click();
    EXPECT_EQ(f.ResultLbl->text(), QStringLiteral("0,00"));
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Error en la fórmula")});
    f.FormulaMemo->setPlainText(QStringLiteral("1234,5*1000"));
    f.CalculBtn->click();
    EXPECT_EQ(f.ResultLbl->text(), QStringLiteral("1.234.500,00"));
    f.BitBtn3->click();
    EXPECT_TRUE(f.FormulaMemo->toPlainText().isEmpty());
}

TEST(TFrmGenerador, TypingAndOperatorButtons)
{
    TFrmGenerador f;
    f.show();
    f.FormulaMemo->setFocus();
    QTest::keyClicks(f.FormulaMemo, QStringLiteral("1.5"));
    EXPECT_EQ(f.FormulaMemo->toPlainText(), QStringLiteral("1,5"));

    f.FormulaMemo->setPlainText(QStringLiteral("2+3"));
    setCaret(f.FormulaMemo, 0);
    f.AbreParBtn->click();
    EXPECT_EQ(f.FormulaMemo->toPlainText(), QStringLiteral("(2+3"));
    EXPECT_EQ(f.FormulaMemo->textCursor().position(), 1);

    // A selection is not replaced; inside "<>" the caret lands between the two characters.
    f.FormulaMemo->setPlainText(QStringLiteral("2+3"));
    QTextCursor c = f.FormulaMemo->textCursor();
    // Anchor at 1 and caret at 3 select "+3"; the operator goes in at the caret.
    c.setPosition(1);
    c.setPosition(3, QTextCursor::KeepAnchor);
    f.FormulaMemo->setTextCursor(c);
    f.DistintBtn->click();
    EXPECT_EQ(f.FormulaMemo->toPlainText(), QStringLiteral("2+3<>"));
    EXPECT_EQ(f.FormulaMemo->textCursor().position(), 4);
}

TEST(TFrmGenerador, EnterAsTabIsOffWhileOpenAndRestoredAfter)
{
    // Both starting states are needed: a window that left it always on or always off would pass
    // one of them.
    for (const bool before : {true, false}) {
        TCtrlxTAB ctrl;
        ctrl.SetActivate(before);
        QString formula, note;
        // Starts as true so that a script that never ran fails the check below.
        bool during = true;
        whenShown([&](TFrmGenerador &f) {
            during = ctrl.Activate();
            f.BitBtn2->click();
        });
        EditarFormula(formula, note, &ctrl);
        EXPECT_FALSE(during);
        EXPECT_EQ(ctrl.Activate(), before);
    }
}
