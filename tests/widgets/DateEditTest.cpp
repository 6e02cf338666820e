// The program's date box as a clerk uses it: digits typed over the date shown (with or without
// separators), a wrong date told and not taken, a blank box, the calendar's first page, and a
// tool-bar button clicked while the box still has the focus.
#include "widgets/DateEdit.h"

#include "data/Prompt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QDate kHoy(2026, 5, 25);

// A window with the date box and a box after it, shown so that focus moves as for a user.
struct Form {
    QWidget w;
    DateEdit *date = new DateEdit(kHoy, &w);
    QLineEdit *next = new QLineEdit(&w);
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};

    Form()
    {
        auto *l = new QVBoxLayout(&w);
        l->addWidget(date);
        l->addWidget(next);
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    // The box entered with Tab (its date selected), `keys` typed and the box left with Tab.
    void typeAndLeave(const QString &keys)
    {
        next->setFocus(Qt::TabFocusReason);
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(date->hasFocus());
        QTest::keyClicks(date, keys);
        QTest::keyClick(date, Qt::Key_Tab);
        settle();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
};

} // namespace

TEST(DateEdit, DigitsTypedOverTheDateWithOrWithoutSeparatorsAreTheNewDate)
{
    const struct {
        const char *typed;
        QDate expected;
    } cases[] = {
        {"14122026", QDate(2026, 12, 14)}, {"14/12/2026", QDate(2026, 12, 14)}, {"14-12-26", QDate(2026, 12, 14)},
        {"1.2.26", QDate(2026, 2, 1)},     {"141226", QDate(2026, 12, 14)},     {"3/4/1999", QDate(1999, 4, 3)},
    };
    for (const auto &c : cases) {
        Form f;
        QSignalSpy changed(f.date, &QDateEdit::dateChanged);
        f.typeAndLeave(QString::fromUtf8(c.typed));
        EXPECT_EQ(f.date->date(), c.expected) << c.typed;
        EXPECT_EQ(f.date->text(), c.expected.toString("dd/MM/yyyy")) << c.typed;
        EXPECT_TRUE(f.answers.texts().isEmpty()) << c.typed;
        // Read once, when the box is left: no half-typed date on the way.
        EXPECT_EQ(changed.count(), 1) << c.typed;
    }
}

TEST(DateEdit, AClickAnywhereOnTheDateThenDigitsReplacesIt)
{
    // On the day, on the month, on the year, after the date: the click leaves the cursor
    // there, and the digits typed next are the new date.
    for (int cursor : {0, 1, 4, 8, 10}) {
        Form f;
        QLineEdit *le = f.date->findChild<QLineEdit *>();
        QTest::mouseClick(le, Qt::LeftButton, {}, QPoint(4, f.date->height() / 2));
        EXPECT_TRUE(f.date->hasFocus());
        le->setCursorPosition(cursor);
        ASSERT_FALSE(le->hasSelectedText());
        QTest::keyClicks(f.date, "14122026");
        QTest::keyClick(f.date, Qt::Key_Return);
        EXPECT_EQ(f.date->date(), QDate(2026, 12, 14)) << cursor;
        EXPECT_TRUE(f.answers.texts().isEmpty()) << cursor << f.answers.texts().join('|').toStdString();
    }
    // A digit changed inside the date, once Backspace has made room for it, stays an edit of
    // that date.
    Form f;
    QLineEdit *le = f.date->findChild<QLineEdit *>();
    QTest::mouseClick(le, Qt::LeftButton, {}, QPoint(4, f.date->height() / 2));
    le->setCursorPosition(2);
    QTest::keyClick(f.date, Qt::Key_Backspace);
    QTest::keyClicks(f.date, "4");
    QTest::keyClick(f.date, Qt::Key_Return);
    EXPECT_EQ(f.date->date(), QDate(2026, 5, 24));
}

TEST(DateEdit, ATypedTextThatIsNoDateIsToldAndTheBoxKeepsItsDate)
{
    const struct {
        const char *typed;
        const char *message;
    } cases[] = {
        {"31022026", "'31022026' no es una fecha válida"},
        {"14/13/2026", "'14/13/2026' no es una fecha válida"},
        {"1412", "'1412' no es una fecha válida"},
    };
    for (const auto &c : cases) {
        Form f;
        f.answers.answer(data::Answer::Ok);
        f.typeAndLeave(QString::fromUtf8(c.typed));
        ASSERT_EQ(f.answers.entries().size(), 1u) << c.typed;
        EXPECT_EQ(f.answers.entries()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(f.answers.entries()[0].caption, "Error de Datos");
        EXPECT_EQ(f.date->date(), kHoy) << c.typed;
        EXPECT_EQ(f.date->text(), "25/05/2026") << c.typed;
        // Back in the box, its date selected, to type it right.
        EXPECT_TRUE(f.date->hasFocus()) << c.typed;
    }
    // Letters are not taken at all.
    Form f;
    f.typeAndLeave("hoy");
    EXPECT_EQ(f.date->date(), kHoy);
    EXPECT_TRUE(f.answers.texts().isEmpty());
}

TEST(DateEdit, ADateOutsideTheBoxRangeIsToldWithTheLimit)
{
    Form f;
    f.date->setMinimumDate(QDate(2026, 1, 1));
    f.answers.answer(data::Answer::Ok);
    f.typeAndLeave("31122025");
    EXPECT_EQ(f.answers.texts(), QStringList{"La fecha 31/12/2025 no puede ser anterior al 01/01/2026"});
    EXPECT_EQ(f.date->date(), kHoy);
}

TEST(DateEdit, EscDropsWhatWasTyped)
{
    Form f;
    f.date->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f.date, "0101");
    QTest::keyClick(f.date, Qt::Key_Escape);
    EXPECT_EQ(f.date->text(), "25/05/2026");
    f.next->setFocus();
    Form::settle();
    EXPECT_EQ(f.date->date(), kHoy);
    EXPECT_TRUE(f.answers.texts().isEmpty());
}

TEST(DateEdit, ABlankBoxTakesADateAndIsEmptiedAgain)
{
    Form f;
    f.date->AllowBlank();
    EXPECT_TRUE(f.date->IsBlank());
    EXPECT_EQ(f.date->DateOrNull(), QDate());
    f.typeAndLeave("010326");
    EXPECT_EQ(f.date->DateOrNull(), QDate(2026, 3, 1));
    f.date->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.date, Qt::Key_Delete);
    f.next->setFocus();
    Form::settle();
    EXPECT_TRUE(f.date->IsBlank());
    EXPECT_TRUE(f.answers.texts().isEmpty());
    // A box that may not be blank keeps its date when emptied.
    Form g;
    g.date->setFocus(Qt::TabFocusReason);
    QTest::keyClick(g.date, Qt::Key_Delete);
    g.next->setFocus();
    Form::settle();
    EXPECT_EQ(g.date->date(), kHoy);
}

TEST(DateEdit, TheCalendarOpensOnTheBoxDateOrOnTheCurrentMonth)
{
    Form f;
    // The calendar's button at the right end of the box.
    auto abre = [&] {
        QTest::mouseClick(f.date, Qt::LeftButton, {}, QPoint(f.date->width() - 6, f.date->height() / 2));
        Form::settle();
        QCalendarWidget *c = f.date->calendarWidget();
        EXPECT_TRUE(c && c->isVisible());
        const QDate pagina = c ? QDate(c->yearShown(), c->monthShown(), 1) : QDate();
        if (c)
            c->window()->hide();
        return pagina;
    };
    EXPECT_EQ(abre(), QDate(2026, 5, 1));
    // Without a date the calendar shows this month, not the box's lowest date.
    f.date->AllowBlank();
    const QDate hoy = QDate::currentDate();
    EXPECT_EQ(abre(), QDate(hoy.year(), hoy.month(), 1));
    // A date typed and not yet read is where the calendar starts.
    f.date->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f.date, "14122030");
    EXPECT_EQ(abre(), QDate(2030, 12, 1));
    EXPECT_EQ(f.date->date(), QDate(2030, 12, 14));
}

TEST(DateEdit, AButtonClickedWhileTheBoxKeepsTheFocusActsOnTheTypedDate)
{
    Form f;
    // Tool-bar buttons take no focus: the box is never left before the button acts.
    auto *boton = new QToolButton(&f.w);
    boton->setFocusPolicy(Qt::NoFocus);
    f.w.layout()->addWidget(boton);
    boton->show();
    QDate vista;
    QObject::connect(boton, &QToolButton::clicked, [&] { vista = f.date->date(); });
    f.date->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f.date, "14122026");
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(vista, QDate(2026, 12, 14));
    // A wrong date stops the click after saying so.
    vista = {};
    f.answers.answer(data::Answer::Ok);
    f.date->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f.date, "99");
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(vista, QDate());
    EXPECT_EQ(f.answers.texts(), QStringList{"'99' no es una fecha válida"});
}
