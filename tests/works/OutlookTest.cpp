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

TEST(Outlook, StoredImagesGoToTheItemsInOrder)
{
    // Five items over two groups (more than one row of four icons), each a colour of its own
    // with a transparent corner.
    const QRgb colours[] = {qRgb(200, 0, 0), qRgb(0, 160, 0), qRgb(0, 0, 220), qRgb(250, 200, 0), qRgb(90, 40, 120)};
    TOutlookItems items;
    items.SetHeaders({"Opciones", "Otras"});
    for (int i = 0; i < 5; ++i) {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(colours[i]);
        icon.setPixel(0, 0, qRgba(0, 0, 0, 0));
        items.AddItem(i < 3 ? 1 : 2, QString("Item %1").arg(i + 1), QPixmap::fromImage(icon));
    }
    const QByteArray stream = items.ImagesData();
    ASSERT_GE(stream.size(), 28);
    EXPECT_EQ(stream.left(2), QByteArray("IL"));

    TOutlookItems read;
    read.ReadHeaders(items.HeadersText());
    read.ReadContents(items.ContentsText());
    read.ReadImages(stream);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const QImage icon = read.Picture(i < 3 ? 1 : 2, i < 3 ? i + 1 : i - 2).toImage();
        ASSERT_EQ(icon.size(), QSize(32, 32));
        EXPECT_EQ(QColor(icon.pixel(16, 16)), QColor(colours[i]));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    }

    // What is not an image list fails with its message and leaves the pictures as they were.
    for (const QByteArray &bad : {QByteArray("no es una lista"), stream.left(60), QByteArray(28, '\0')}) {
        try {
            read.ReadImages(bad);
            ADD_FAILURE() << "read a stream that is no image list";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), "Failed to read ImageList data from stream");
        }
    }
    EXPECT_EQ(QColor(read.Picture(2, 2).toImage().pixel(16, 16)), QColor(colours[4]));
}
