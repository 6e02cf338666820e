// The side bar: which items fit, when the arrow strip shows, scrolling per bar, clicks, and
// the stored text forms of its groups.

#include "works/ui/TOutlook.h"
#include "support/QtPrinters.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The navigator's bar: one group, six items.
std::unique_ptr<TOutlook> navigatorBar(int height)
{
    auto bar = std::make_unique<TOutlook>();
    bar->resize(110, height);
    bar->Items()->SetHeaders({"Opciones"});
    for (const char *c : {"Ficha Obra", "Presupuestos", "Certificaciones", "Facturación", "Partes", "Cerrar"})
        bar->Items()->AddItem(1, QString::fromUtf8(c));
    bar->Rebuild();
    bar->SetActiveTab(1);
    bar->show();
    return bar;
}

int visiblePanels(TOutlook &bar)
{
    int n = 0;
    for (QWidget *p : bar.Panels())
        n += p->isVisibleTo(&bar) ? 1 : 0;
    return n;
}

} // namespace

TEST(Outlook, ItemsThatFitAndTheArrowStrip)
{
    struct Case {
        int height;
        int shown;
        bool arrows;
    } cases[] = {{600, 6, false}, {439, 6, false}, {438, 5, false}, {437, 5, true}, {300, 4, true}, {100, 1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.height);
        auto bar = navigatorBar(c.height);
        EXPECT_EQ(visiblePanels(*bar), c.shown);
        EXPECT_EQ(bar->ShownCount(), c.shown);
        EXPECT_EQ(bar->ArrowsVisible(), c.arrows);
        // The group button sits at the top, the items below it, 70 pixels apart.
        EXPECT_EQ(bar->GroupButtons().first()->geometry().top(), 0);
        if (c.shown > 1)
            EXPECT_EQ(bar->Panels().at(1)->geometry().top(), 70);
    }
    // Growing the bar lays it out again.
    auto bar = navigatorBar(437);
    bar->resize(110, 500);
    EXPECT_FALSE(bar->ArrowsVisible());
    EXPECT_EQ(visiblePanels(*bar), 6);
}

TEST(Outlook, ArrowsScrollOneItemAndEachBarKeepsItsOwnPosition)
{
    auto a = navigatorBar(300);
    auto b = navigatorBar(300);
    a->ArrowUp();
    EXPECT_EQ(a->FirstShown(), 2);
    EXPECT_EQ(b->FirstShown(), 1);
    EXPECT_FALSE(a->Panels().at(0)->isVisibleTo(a.get()));
    EXPECT_EQ(a->Panels().at(1)->geometry().top(), 0);

    a->ArrowUp();
    a->ArrowUp();
    EXPECT_EQ(a->FirstShown(), 3);   // items 3 to 6 shown: nothing more below
    EXPECT_TRUE(a->Panels().at(5)->isVisibleTo(a.get()));
    a->ArrowDown();
    a->ArrowDown();
    a->ArrowDown();
    EXPECT_EQ(a->FirstShown(), 1);
    EXPECT_EQ(b->FirstShown(), 1);

    // Changing the active tab puts the first item back on top.
    a->ArrowUp();
    a->SetActiveTab(1);
    EXPECT_EQ(a->FirstShown(), 1);
}

TEST(Outlook, ClicksAndActiveTab)
{
    auto bar = navigatorBar(500);
    int item = 0;
    QString tab;
    bar->OnItemClick = [&](TOutlook *, int i) { item = i; };
    bar->OnTabChange = [&](TOutlook *, const QString &caption) { tab = caption; };

    QTest::mouseClick(bar->Icons().at(1), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(item, 2);
    QTest::mouseClick(bar->Labels().at(2), Qt::LeftButton);   // labels do not react
    EXPECT_EQ(item, 2);
    bar->GroupButtons().first()->click();
    EXPECT_EQ(tab, "Opciones");

    bar->SetActiveTab(5);
    EXPECT_EQ(bar->ActiveTab(), 1);
    bar->SetActiveTab(0);
    EXPECT_EQ(bar->ActiveTab(), 0);
    EXPECT_EQ(visiblePanels(*bar), 0);
    // With no active group the buttons stack at the bottom.
    EXPECT_EQ(bar->GroupButtons().first()->geometry().bottom(), 499);
}

TEST(Outlook, GroupsStackAroundTheActiveOneAndEmptyCaptionsTakeNoRoom)
{
    TOutlook bar;
    bar.resize(110, 400);
    bar.Items()->SetHeaders({"Uno", "", "Tres"});
    bar.Items()->AddItem(1, "a");
    bar.Items()->AddItem(3, "b");
    bar.Rebuild();
    bar.SetActiveTab(3);
    EXPECT_EQ(bar.GroupButtons().at(1)->height(), 0);
    EXPECT_EQ(bar.GroupButtons().at(0)->geometry().top(), 0);
    EXPECT_EQ(bar.GroupButtons().at(2)->geometry().top(), 18);   // the active one last at the top
    EXPECT_TRUE(bar.Panels().at(1)->isVisibleTo(&bar));
    EXPECT_FALSE(bar.Panels().at(0)->isVisibleTo(&bar));
}

TEST(Outlook, StoredTextForms)
{
    TOutlookItems items;
    items.ReadHeaders("Opciones\r\nOtras\r\n");
    items.ReadContents("ignored\r\n0\r\nFicha Obra\r\nPresupuestos\r\n1\r\nCerrar\r\n");
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.Count(1), 2);
    EXPECT_EQ(items.Caption(1, 2), "Presupuestos");
    EXPECT_EQ(items.Caption(2, 1), "Cerrar");
    EXPECT_EQ(items.Caption(3, 1), "");
    EXPECT_EQ(items.Count(7), 0);
    EXPECT_EQ(items.ContentsText(), "0\nFicha Obra\nPresupuestos\n1\nCerrar");
    EXPECT_EQ(items.HeadersText(), "Opciones\nOtras");

    // A caption equal to the next group's number is read as that group's marker.
    TOutlookItems odd;
    odd.ReadHeaders("A\nB");
    odd.ReadContents("0\nx\n1\n2");
    EXPECT_EQ(odd.Count(1), 1);
    EXPECT_EQ(odd.Count(2), 0);
}
