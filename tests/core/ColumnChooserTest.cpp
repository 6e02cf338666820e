// The column chooser over a grid: filling, moving, accepting, the default layout, cancel.
#include "widgets/GridFixture.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "support/QtPrinters.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBGrid.h"

#include <QHeaderView>
#include <QPushButton>

namespace {

// Installs a hook that receives the chooser dialog and returns its result code. The destructor
// restores the previous hook even when an ASSERT leaves the test early, so a lambda holding
// references to dead locals does not stay installed.
struct ChooserHook {
    explicit ChooserHook(TriaColumnasHook h) : previous(SetTriaColumnasHook(std::move(h))) {}
    ~ChooserHook() { SetTriaColumnasHook(std::move(previous)); }
    TriaColumnasHook previous;
};

QStringList fieldNames(const QList<GridColumn> &cols)
{
    QStringList out;
    for (const GridColumn &c : cols)
        out << c.fieldName;
    return out;
}

// Selects the items of `list` whose labels are given.
void pick(QListWidget *list, const QStringList &labels)
{
    // Sets the state of all items both ways, so exactly the named labels end up selected. Unknown
    // labels are ignored, and items sharing a label are selected together.
    list->clearSelection();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSelected(labels.contains(list->item(i)->text()));
}

class ColumnChooserTest : public GridFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the grid is bound to one of its members below.
        // Design columns and settings names are in place before the data source is attached.
        GridFixture::SetUp();
        grid.SetDesignColumns({GridColumn{QStringLiteral("COD")}, GridColumn{QStringLiteral("CANT")}});
        grid.SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Partidas"));
        grid.SetDataSource(&t);
    }

    QStringList stored() const
    {
        // Gives one string per stored column, such as "CANT=12;;Cantidad;;F", where 12 is the
        // width in characters and Cantidad the label.
        QStringList out;
        for (const ColumnLayoutEntry &e : ColumnLayout::Read(QStringLiteral("Bravonetta"), QStringLiteral("Partidas")))
            out << e.fieldName + '=' + ColumnLayout::Encode(e);
        return out;
    }

    DBGrid grid;
};

} // namespace

TEST_F(ColumnChooserTest, FillsFromTheGridAndMovesFieldsBetweenTheLists)
{
    QStringList total, selected;
    // The hook runs inside ElegirColumnasVisibles. The opening lists are copied out before
    // anything moves, so they can be checked after the call.
    ChooserHook h([&](TFrmTriaColumnas &d) {
        total = d.TotalLabels();
        selected = d.SelectedLabels();
        pick(d.TotalCampos, {QStringLiteral("OK"), QStringLiteral("Descripción")});
        d.AgregarBtn->click();
        EXPECT_EQ(d.SelectedLabels(), (QStringList{"COD", "Cantidad", "Descripción", "OK"})) << "in list order";
        pick(d.SelectedCampos, {QStringLiteral("COD")});
        d.EliminarBtn->click();
        EXPECT_EQ(d.TotalLabels(), (QStringList{"UNIDAD", "COD"})) << "appended at the end";
        // From Cantidad, Descripción, OK the first move gives Descripción, Cantidad, OK. The
        // second takes Cantidad to row 99, which is past the end and so means last, and the moved
        // item stays current.
        d.SelectedCampos->setCurrentRow(1);   // Descripción dropped on the first item
        d.SelectedCampos->MoveCurrentTo(0);
        d.SelectedCampos->setCurrentRow(1);   // Cantidad dropped below the last item
        d.SelectedCampos->MoveCurrentTo(99);
        EXPECT_EQ(d.SelectedLabels(), (QStringList{"Descripción", "OK", "Cantidad"}));
        EXPECT_EQ(d.SelectedCampos->currentItem()->text(), QStringLiteral("Cantidad"));
        return int(QDialog::Rejected);
    });
    ElegirColumnasVisibles(&grid);
    // Shown A and C of A, B, C: B alone is available.
    EXPECT_EQ(selected, (QStringList{"COD", "Cantidad"}));
    EXPECT_EQ(total, (QStringList{"Descripción", "OK", "UNIDAD"}));
}

TEST_F(ColumnChooserTest, AcceptingStoresTheChoiceAndTheGridShowsIt)
{
    // The width is changed on the grid alone, so the 12 stored for CANT below shows that accepting
    // picks up the current column width. DESCR was not shown and gets 30.
    grid.horizontalHeader()->resizeSection(1, grid.CharsToPixels(12));   // CANT 12 wide
    ChooserHook h([](TFrmTriaColumnas &d) {
        d.EliminarTodosBtn->click();
        pick(d.TotalCampos, {QStringLiteral("Descripción"), QStringLiteral("Cantidad")});
        d.AgregarBtn->click();
        d.AceptarBtn->click();
        // Passes on the code that the clicked button set, so the test depends on what the button
        // really does.
        return d.result();
    });
    ElegirColumnasVisibles(&grid);
    EXPECT_EQ(fieldNames(grid.Columns()), (QStringList{"DESCR", "CANT"}));
    EXPECT_EQ(stored(), (QStringList{"DESCR=30;;Descripción;;F", "CANT=12;;Cantidad;;F"}));

    // The next opening of the window shows the same.
    DBGrid again;
    // This grid is set up like the first, with no explicit load, and still shows the stored
    // columns instead of its design ones.
    again.SetDesignColumns({GridColumn{QStringLiteral("COD")}, GridColumn{QStringLiteral("CANT")}});
    again.SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Partidas"));
    again.SetDataSource(&t);
    EXPECT_EQ(fieldNames(again.Columns()), (QStringList{"DESCR", "CANT"}));
}

TEST_F(ColumnChooserTest, TwoFieldsWithOneLabelWriteTheFirstOnly)
{
    // UNIDAD now shares its label with DESCR. Both entries are listed, but the label leads back to
    // the first field, so UNIDAD is missing from the four columns expected below.
    t["UNIDAD"].setDisplayLabel(QStringLiteral("Descripción"));
    ChooserHook h([](TFrmTriaColumnas &d) {
        d.AgregarTodosBtn->click();
        EXPECT_EQ(d.SelectedLabels().count(QStringLiteral("Descripción")), 2);
        d.AceptarBtn->click();
        return d.result();
    });
    ElegirColumnasVisibles(&grid);
    EXPECT_EQ(fieldNames(grid.Columns()), (QStringList{"COD", "CANT", "DESCR", "OK"}));
}

TEST_F(ColumnChooserTest, DefaultRestoresTheDesignNowAndLater)
{
    ColumnLayout::Write(QStringLiteral("Bravonetta"), QStringLiteral("Partidas"),
                        {{QStringLiteral("OK"), 5, QStringLiteral("OK"), false}});
    // The grid was set up before this layout was written, so it has to be loaded by hand. The
    // ASSERT makes sure that the grid really differs from the design before the reset.
    grid.LoadFromIniFile();
    ASSERT_EQ(fieldNames(grid.Columns()), QStringList{"OK"});
    ChooserHook h([](TFrmTriaColumnas &d) {
        d.LimpiaBtn->click();
        return d.result();
    });
    ElegirColumnasVisibles(&grid);
    EXPECT_EQ(fieldNames(grid.Columns()), (QStringList{"COD", "CANT"}));
    // The reset leaves the design columns in the settings, not an empty entry, which is why the
    // default also holds later.
    EXPECT_EQ(stored(), (QStringList{"COD=6;;COD;;F", "CANT=10;;Cantidad;;F"}));
}

TEST_F(ColumnChooserTest, CancelLeavesGridAndSettingsAlone)
{
    // Saving first gives the comparison a stored layout to start from.
    grid.SaveToIniFile();
    const QStringList before = stored();
    ChooserHook h([](TFrmTriaColumnas &d) {
        d.AgregarTodosBtn->click();
        d.CancelarBtn->click();
        return d.result();
    });
    ElegirColumnasVisibles(&grid);
    EXPECT_EQ(fieldNames(grid.Columns()), (QStringList{"COD", "CANT"}));
    EXPECT_EQ(stored(), before);
}

TEST_F(ColumnChooserTest, NothingHappensWithoutADataSource)
{
    DBGrid bare;
    bool shown = false;
    ChooserHook h([&](TFrmTriaColumnas &) {
        shown = true;
        // Accepted is returned so that a dialog opened by mistake would not pass for a cancelled
        // one.
        return int(QDialog::Accepted);
    });
    ElegirColumnasVisibles(&bare);
    EXPECT_FALSE(shown);
}
