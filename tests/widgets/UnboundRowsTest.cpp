// Rows of inputs no field holds: the dates of an interval a check box turns on follow the box,
// and a code box given its own button and name keeps them on its row.
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

using widgets::FormRows;

TEST(UnboundRows, ASwitchedIntervalAnswersOnlyWhileItsBoxIsChecked)
{
    QWidget w;
    FormRows form(nullptr, &w);
    const widgets::SwitchedInterval i = form.AddSwitchedDateInterval(QStringLiteral("Intervalo de Fechas "), QStringLiteral("Desde "),
                                                                     QStringLiteral("Hasta"), QDate(2026, 3, 1));
    ASSERT_TRUE(i.on);
    EXPECT_EQ(i.on->text(), "Intervalo de Fechas ");
    EXPECT_FALSE(i.on->isChecked());
    // The box across labels and controls, the dates on the next row.
    EXPECT_EQ(form.Grid()->itemAtPosition(0, 0)->widget(), i.on);
    EXPECT_EQ(form.Grid()->itemAtPosition(0, 1)->widget(), i.on);
    EXPECT_EQ(form.Grid()->itemAtPosition(1, 0)->widget(), i.dates.from.label);
    EXPECT_EQ(form.NextRow(), 2);
    EXPECT_EQ(i.dates.from.label->buddy(), i.dates.from.edit);
    EXPECT_EQ(i.dates.to.label->text(), "Hasta");
    EXPECT_EQ(i.dates.to.label->buddy(), i.dates.to.edit);
    EXPECT_EQ(i.dates.from.edit->date(), QDate(2026, 3, 1));
    EXPECT_EQ(i.dates.to.edit->date(), QDate(2026, 3, 1));

    const QList<QWidget *> dates{i.dates.from.label, i.dates.from.edit, i.dates.to.label, i.dates.to.edit};
    for (QWidget *d : dates)
        EXPECT_FALSE(d->isEnabled());
    i.on->setChecked(true);
    for (QWidget *d : dates)
        EXPECT_TRUE(d->isEnabled());
    i.on->setChecked(false);
    for (QWidget *d : dates)
        EXPECT_FALSE(d->isEnabled());

    // A row added after the interval starts a row of its own.
    const widgets::DateBox next = form.AddDate(QStringLiteral("Fecha "));
    EXPECT_EQ(form.Grid()->itemAtPosition(2, 0)->widget(), next.label);
}

TEST(UnboundRows, ACodeBoxMadeByTheWindowKeepsItsButtonAndNameOnItsRow)
{
    QWidget w;
    FormRows form(nullptr, &w);
    auto *box = new QLineEdit(&w);
    auto *button = new QToolButton(&w);
    auto *name = new QLabel(&w);
    widgets::CodeRow row;
    row.label = QStringLiteral("&Obra ");
    row.box = box;
    row.after = {button, name};
    const widgets::CodeBox c = form.AddCode(row);
    EXPECT_EQ(c.label->buddy(), box);
    EXPECT_EQ(c.edit, box);
    // No search of the kit's own: the window's button is the one on the row.
    EXPECT_EQ(c.button, nullptr);
    auto *line = qobject_cast<QHBoxLayout *>(form.Grid()->itemAtPosition(0, 1)->layout());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->itemAt(0)->widget(), box);
    EXPECT_EQ(line->itemAt(1)->widget(), button);
    EXPECT_EQ(line->itemAt(2)->widget(), name);
}
