// MDI children: the navigation bar follows the active child's data source, and a child
// closing with a pending edit asks first.
#include "widgets/GridFixture.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TMdiChild.h"
#include "support/QtPrinters.h"
#include "widgets/DBGrid.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using data::DatasetState;

namespace {

// A list window: a grid over its own table.
class ListaChild : public TMdiChild {
public:
    explicit ListaChild(data::Dataset *ds)
    {
        // The raw pointers made here and in SetDataSource's grid need no delete: each widget gets
        // a parent, and Qt frees it with the window.
        auto *layout = new QVBoxLayout(this);
        grid = new DBGrid(this);
        layout->addWidget(grid);
        grid->SetDataSource(ds);
        // The window is bound as well as its grid, since the tests compare bar->Bound() with the
        // dataset given here.
        SetDataSource(ds);
        AddEditDataset(ds);
    }
    DBGrid *grid;
};

class MdiChildTest : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        other.addField("NOBRA", xbase::FieldType::Character, 8);
        other.createTable();
        other.open();
        for (const char *n : {"001/2024", "002/2024"}) {
            other.append();
            other["NOBRA"].setAsString(QString::fromUtf8(n));
            other.post();
        }
        // After the last post the cursor stands on 002/2024; going back to 001/2024 leaves Next a
        // row to move to.
        other.first();
        main.setCentralWidget(area);
        main.addToolBar(bar);
        bar->Follow(area);
        main.resize(800, 600);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }

    // Declared before main, so it is destroyed after it: the windows bound to this table go first.
    data::MemTable other{QStringLiteral("Obras")};
    QMainWindow main;
    QMdiArea *area = new QMdiArea;
    NavigationBar *bar = new NavigationBar;
    // A QPointer turns null when its window is destroyed, which is how the closing test sees that
    // the child is gone.
    QPointer<ListaChild> partidas, obras;
};

} // namespace

TEST_F(MdiChildTest, TheNavigationBarWorksOnTheActiveChild)
{
    ShowMdiChild(area, partidas, &t);
    EXPECT_EQ(bar->Bound(), &t);
    ShowMdiChild(area, obras, &other);
    EXPECT_EQ(bar->Bound(), &other);
    bar->Next->trigger();
    EXPECT_EQ(other["NOBRA"].asString(), QStringLiteral("002/2024"));
    // Next moved only the bound dataset; the other window's table still stands on its first row.
    EXPECT_EQ(t["COD"].asString(), QStringLiteral("A01"));
    EXPECT_EQ(obras->grid->currentIndex().row(), 1) << "the grid follows the navigator";

    // The child sits inside a QMdiSubWindow, its parent widget, and that wrapper is what the area
    // activates.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(partidas->parentWidget()));
    EXPECT_EQ(bar->Bound(), &t);
    bar->Last->trigger();
    EXPECT_EQ(t["COD"].asString(), QStringLiteral("A05"));
    EXPECT_FALSE(bar->Next->isEnabled());

    // The same show routine brings the existing window forward.
    ListaChild *before = obras;
    ShowMdiChild(area, obras, &other);
    EXPECT_EQ(obras.data(), before);
    EXPECT_EQ(bar->Bound(), &other);
    EXPECT_EQ(area->subWindowList().size(), 2);
}

TEST_F(MdiChildTest, ClosingWithAPendingEditAsksAndCancelKeepsTheWindow)
{
    ShowMdiChild(area, partidas, &t);
    // Column 1 is DESCR, as the last check on the field shows. Writing through the grid's model
    // puts the row in edit without any key strokes.
    ASSERT_TRUE(partidas->grid->Model()->setData(partidas->grid->Model()->index(0, 1), QStringLiteral("Hormigón HA-25")));
    ASSERT_EQ(t.state(), DatasetState::Edit);
    EXPECT_TRUE(bar->AcGuardar->isEnabled());

    // The answer is queued before close(), because the question is asked while the window is
    // closing.
    answers.answer(data::Answer::Cancel);
    partidas->parentWidget()->close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(partidas);
    EXPECT_TRUE(partidas->isVisible());
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("Partidas\n¿ Desea Guardar los cambios ?")});
    EXPECT_EQ(t.state(), DatasetState::Edit);

    answers.answer(data::Answer::Yes);
    partidas->parentWidget()->close();
    // Deferred deletions are not run by a plain processEvents() at this level, so they are sent
    // explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(partidas) << "freed on close";
    EXPECT_EQ(t.state(), DatasetState::Browse);
    t.first();
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Hormigón HA-25"));
    EXPECT_EQ(bar->Bound(), nullptr);
}
