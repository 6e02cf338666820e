// The document window of the kit: rows that carry the window's own pictures and buttons, the
// blink of a document not yet stored with what the window clears on each blink, lines kept on
// pages each with its own line panel.
#include "widgets/GridFixture.h"

#include "data/MemTable.h"

#include "widgets/DocumentWindow.h"
#include "widgets/FormRows.h"
#include "widgets/MaintenanceWindow.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QFrame>
#include <QLineEdit>
#include <QTest>

using widgets::FormRows;

using DocumentKit = GridFixture;

namespace {

// Where `w` sits in its row's layout: its index, and how many items the row holds.
std::pair<int, int> placeInRow(QGridLayout *grid, int row, int column, QWidget *w)
{
    auto *h = static_cast<QHBoxLayout *>(grid->itemAtPosition(row, column)->layout());
    return {h->indexOf(w), h->count()};
}

} // namespace

TEST_F(DocumentKit, RowsTakeTheWindowsPicturesAfterTheirControlsAndButtonsAtTheirEnd)
{
    QWidget w;
    FormRows form(&t, &w);
    const FormRows::Added cod = form.Add({QStringLiteral("Código "), QStringLiteral("COD")});
    auto *picture = new QLabel(&w);
    auto *save = new QPushButton(QStringLiteral("&Guardar"), &w);
    form.BesideWidgets({picture});
    form.AtRowEnd({save});
    // Control, spacing, the picture, the row's stretch, then the button at the right end.
    const auto [at, count] = placeInRow(form.Grid(), 0, 1, picture);
    EXPECT_EQ(placeInRow(form.Grid(), 0, 1, cod.control).first, 0);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(placeInRow(form.Grid(), 0, 1, save), std::make_pair(count - 1, count));
    EXPECT_EQ(form.NextRow(), 1);

    // Buttons for a form without rows yet start a row of their own, at its right.
    FormRows empty(&t, &w);
    auto *alone = new QPushButton(QStringLiteral("&Nuevo"), &w);
    empty.AtRowEnd({alone});
    EXPECT_EQ(placeInRow(empty.Grid(), 0, 1, alone), std::make_pair(1, 2));
}

TEST_F(DocumentKit, TheNumberOfADocumentNotStoredBlinksAndTheWindowClearsOnEachBlink)
{
    QWidget window;
    widgets::DocumentWindow doc(&window, &t, nullptr);
    const FormRows::Added number = doc.Header().Add({QStringLiteral("Número "), QStringLiteral("COD"), 6, {}, true});
    int ticks = 0;
    doc.SetBlinkTick([&] { ++ticks; });
    window.show();
    doc.BlinkNumber(number.control, true);
    EXPECT_TRUE(number.control->font().bold());
    for (int i = 0; i < 50 && ticks < 2; ++i)
        QTest::qWait(100);
    EXPECT_GE(ticks, 2);
    doc.BlinkNumber(number.control, false);
    const int stopped = ticks;
    QTest::qWait(700);
    EXPECT_EQ(ticks, stopped);
    EXPECT_TRUE(number.control->isVisible());
    EXPECT_FALSE(number.control->font().bold());
}

// Lines on pages: each page's panel holds rows over its own lines, the pages stand where the
// line panel stood, F3 searches the code box with the focus on whichever page, and a line
// being typed on a page keeps Esc for the window.
TEST_F(DocumentKit, EachPageHasItsOwnLinePanelAndItsCodeBoxesAnswerF3)
{
    data::MemTable other;
    other.addField("COD", xbase::FieldType::Character, 6);
    other.createTable();
    other.open();

    QWidget window;
    widgets::DocumentWindow doc(&window, &t, nullptr);
    int searches[2] = {0, 0};
    widgets::DocumentWindow::LinePage first = doc.AddLinePage(QStringLiteral("Primera"), &t);
    const widgets::CodeBox code = first.rows->AddCode(
        {QStringLiteral("Código "), 6, {{}, QStyle::SP_FileIcon, QStringLiteral("Buscar"), [&] { ++searches[0]; }}});
    widgets::DocumentWindow::LinePage second = doc.AddLinePage(QStringLiteral("Segunda"), &other);
    const widgets::CodeBox otherCode = second.rows->AddCode(
        {QStringLiteral("Código "), 6, {{}, QStyle::SP_FileIcon, QStringLiteral("Buscar"), [&] { ++searches[1]; }}});
    const FormRows::Added quantity = second.rows->Add({QStringLiteral("Cantidad"), QStringLiteral("COD")});
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ASSERT_TRUE(doc.Pages());
    EXPECT_EQ(doc.Pages()->count(), 2);
    EXPECT_EQ(doc.Pages()->tabText(1), "Segunda");
    EXPECT_FALSE(doc.LinePanel()->isVisible());
    EXPECT_EQ(second.rows->DataSource(), &other);
    EXPECT_TRUE(second.panel->isAncestorOf(quantity.control));

    code.edit->setFocus();
    EXPECT_TRUE(doc.SearchFocused());
    doc.Pages()->setCurrentIndex(1);
    otherCode.edit->setFocus();
    EXPECT_TRUE(doc.SearchFocused());
    EXPECT_EQ(searches[0], 1);
    EXPECT_EQ(searches[1], 1);
    quantity.control->setFocus();
    EXPECT_FALSE(doc.SearchFocused());

    // A line of the second page being typed: Esc is the window's to answer, not a close.
    other.append();
    EXPECT_TRUE(doc.Maintenance()->Editing());
    other.cancel();
    EXPECT_FALSE(doc.Maintenance()->Editing());
}
