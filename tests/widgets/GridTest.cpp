// The grid over a dataset: edits through the dataset's rules, cursor following, refresh,
// footers, cell hooks, check boxes, pick lists, title clicks, multi-selection, incremental
// search and stored layouts.
#include "widgets/GridFixture.h"
#include "support/QtPrinters.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBGrid.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTest>

using data::DatasetState;

namespace {

// The columns carry no titles, so the headers fall back on the fields' display labels. The
// quantity's width of 8 differs from the 14 a later test stores, which shows whether a width came
// from the design or from a layout.
QList<GridColumn> designColumns()
{
    GridColumn cod{QStringLiteral("COD")};
    GridColumn descr{QStringLiteral("DESCR")};
    GridColumn cant{QStringLiteral("CANT"), 8};
    cant.footerSum = true;
    GridColumn ok{QStringLiteral("OK")};
    ok.checkBox = true;
    GridColumn unidad{QStringLiteral("UNIDAD")};
    unidad.pickList = {QStringLiteral("m2"), QStringLiteral("ml"), QStringLiteral("ud")};
    return {cod, descr, cant, ok, unidad};
}

// Reduces columns to their names, so that a test can compare the order in one line.
QStringList fieldNames(const QList<GridColumn> &cols)
{
    QStringList out;
    for (const GridColumn &c : cols)
        out << c.fieldName;
    return out;
}

// The base set-up must run first, because it fills the table the grid is attached to. The grid is
// a member of the derived class, so it is destroyed before the table it shows.
class GridTest : public GridFixture {
protected:
    void SetUp() override
    {
        GridFixture::SetUp();
        grid = std::make_unique<DBGrid>();
        grid->SetDesignColumns(designColumns());
        grid->SetDataSource(&t);
        grid->resize(600, 300);
        grid->show();
        // Clicks aimed by section position and edits need a window that is really on screen with
        // its layout done.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get()));
    }

    // Finds the column by field name, so it stays right when columns move. The row is the position
    // in the current view: row 1 is A02 only until an order or a filter changes that.
    QModelIndex cell(int row, const char *field)
    {
        return grid->Model()->index(row, grid->Model()->ColumnOfField(QString::fromUtf8(field)));
    }

    std::unique_ptr<DBGrid> grid;
};

} // namespace

TEST_F(GridTest, EditsRunTheRulesAndARefusedPostKeepsTheRowInEdit)
{
    int changes = 0;
    t["CANT"].onChange = [&](data::Field &) { ++changes; };
    // This rule judges a field when a value is set; the one in `beforePost` judges the row when it
    // is posted. That is why a quantity of -5 is accepted into the cell and refused only on
    // leaving the row.
    t["DESCR"].onValidate = [](data::Field &f) {
        if (f.asString().isEmpty())
            throw data::DataError(QStringLiteral("La descripción no puede quedar vacía"));
    };
    // Negative quantities: the rule says why and aborts; a zero quantity: an error.
    t.beforePost += [](data::Dataset &ds) {
        // The rule shows its own message and then aborts, and the abort must add no second
        // message. A zero quantity takes the other way: it throws, and the thrown text is what the
        // user is told. Both cases below expect exactly one text.
        if (ds["CANT"].asFloat() < 0) {
            data::prompt().error(QStringLiteral("Cantidad negativa"));
            data::Abort();
        }
        if (ds["CANT"].asFloat() == 0)
            throw data::DataError(QStringLiteral("Falta la cantidad"));
    };
    DatasetModel *m = grid->Model();

    // Editing a cell of another row moves there first.
    ASSERT_TRUE(m->setData(cell(1, "CANT"), QStringLiteral("-5")));
    EXPECT_EQ(t.state(), DatasetState::Edit);
    EXPECT_EQ(t["COD"].asString(), QStringLiteral("A02"));
    // One edited cell runs the change rule once, although the cursor also had to move to another
    // row.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(m->headerData(1, Qt::Vertical).toString(), QString::fromUtf8(DatasetModel::kIndicatorEdit));
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // A field refusal keeps the old value and says why.
    EXPECT_FALSE(m->setData(cell(1, "DESCR"), QString()));
    // The single message belongs to the description; the -5 still pending in the same row has
    // raised none, since nothing has been posted yet.
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Pintura"));
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].caption, data::caption::ErrorDatos);
    EXPECT_EQ(answers.entries()[0].text, QStringLiteral("La descripción no puede quedar vacía"));

    struct Case {
        const char *typed;
        QStringList told;
    } refused[] = {{"-5", {QStringLiteral("Cantidad negativa")}}, {"0", {QStringLiteral("Falta la cantidad")}}};
    for (const Case &c : refused) {
        // Drops the messages of the previous case, so that `told` is compared with this one's
        // alone.
        answers.clear();
        ASSERT_TRUE(m->setData(cell(1, "CANT"), QString::fromUtf8(c.typed)));
        // Leaving the row posts it; the refusal keeps the row, in edit, and the grid on it.
        grid->setCurrentIndex(cell(3, "COD"));
        EXPECT_EQ(t.state(), DatasetState::Edit) << c.typed;
        EXPECT_EQ(t["COD"].asString(), QStringLiteral("A02")) << c.typed;
        EXPECT_EQ(grid->currentIndex().row(), 1) << c.typed;
        EXPECT_EQ(answers.texts(), c.told) << c.typed;
    }

    // The decimal comma is read as 3.25, which passes both rules, so the same move that was
    // refused above now posts the row and reaches A04.
    ASSERT_TRUE(m->setData(cell(1, "CANT"), QStringLiteral("3,25")));
    grid->setCurrentIndex(cell(3, "COD"));
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_EQ(t["COD"].asString(), QStringLiteral("A04"));
    EXPECT_EQ(m->data(cell(1, "CANT")).toString(), QStringLiteral("3,25"));
    EXPECT_EQ(grid->currentIndex().row(), 3);
}

TEST_F(GridTest, AnUnchangedCellLeavesTheRowAlone)
{
    // Writing the value already there reports success but does not put the row in edit, so merely
    // opening and closing a cell leaves nothing to save.
    EXPECT_TRUE(grid->Model()->setData(cell(0, "DESCR"), QStringLiteral("Hormigón")));
    EXPECT_EQ(t.state(), DatasetState::Browse);
}

TEST_F(GridTest, TypedTextInAnOpenCellIsPostedFromElsewhere)
{
    grid->setCurrentIndex(cell(2, "DESCR"));
    grid->edit(cell(2, "DESCR"));
    auto *editor = qobject_cast<QLineEdit *>(grid->OpenEditor());
    ASSERT_NE(editor, nullptr);
    // With the old text selected, the typed text replaces "Perfil" instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Perfil IPN"));
    EXPECT_EQ(t.state(), DatasetState::Edit) << "the first key puts the row in edit";
    t.post();   // the navigator's Save: the grid keeps its focus and its cell open
    // The editor was never closed or left, so the post itself has to collect the text still in it.
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Perfil IPN"));
    EXPECT_EQ(t.state(), DatasetState::Browse);
}

TEST_F(GridTest, GridAndCursorFollowEachOther)
{
    DatasetModel *m = grid->Model();
    // First the dataset leads and the grid follows; further down, selecting a cell moves the
    // dataset's cursor.
    t.last();
    EXPECT_EQ(grid->currentIndex().row(), 4);
    EXPECT_EQ(m->headerData(4, Qt::Vertical).toString(), QString::fromUtf8(DatasetModel::kIndicatorBrowse));
    EXPECT_EQ(m->headerData(0, Qt::Vertical).toString(), QString());
    grid->setCurrentIndex(cell(2, "DESCR"));
    EXPECT_EQ(t["COD"].asString(), QStringLiteral("A03"));

    // A new row shows last while inserting, and goes away when cancelled.
    t.append();
    // Five stored rows plus the one being inserted, which is shown before it is posted.
    EXPECT_EQ(m->rowCount(), 6);
    EXPECT_EQ(grid->currentIndex().row(), 5);
    EXPECT_EQ(m->headerData(5, Qt::Vertical).toString(), QString::fromUtf8(DatasetModel::kIndicatorInsert));
    t["COD"].setAsString(QStringLiteral("A00"));
    EXPECT_EQ(m->data(cell(5, "COD")).toString(), QStringLiteral("A00"));
    t.cancel();
    EXPECT_EQ(m->rowCount(), 5);
    // Cancelling returns to A03, the row that was current before the append.
    EXPECT_EQ(grid->currentIndex().row(), 2);

    // Rows written through the dataset appear; orders and filters change the rows shown.
    t.append();
    t["COD"].setAsString(QStringLiteral("A00"));
    t["DESCR"].setAsString(QStringLiteral("Arena"));
    t.post();
    EXPECT_EQ(m->rowCount(), 6);
    t.setIndexFieldNames(QStringLiteral("COD"));
    // In code order A00 comes before A01, so the row just added at the end becomes row 0, and the
    // grid's current row goes there with it.
    EXPECT_EQ(m->data(cell(0, "DESCR")).toString(), QStringLiteral("Arena"));
    EXPECT_EQ(grid->currentIndex().row(), 0) << "the cursor stayed on the new row";
    t.setFilter(QStringLiteral("CANT > 3"));
    t.setFiltered(true);
    // Only A03, A04 and A05 exceed 3, with 4, 8 and 16. The new A00 was never given a quantity and
    // drops out too.
    EXPECT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->data(cell(0, "COD")).toString(), QStringLiteral("A03"));
    t.close();
    // Closing the dataset empties the grid without detaching it.
    EXPECT_EQ(m->rowCount(), 0);
}

TEST_F(GridTest, FootersHooksCheckBoxesAndPickLists)
{
    DatasetModel *m = grid->Model();
    grid->SetShowFooter(true);
    const int cant = m->ColumnOfField(QStringLiteral("CANT"));
    // 1 + 2.5 + 4 + 8 + 16 = 31.5, written with a decimal comma.
    EXPECT_EQ(grid->FooterText(cant), QStringLiteral("31,5"));
    grid->setCurrentIndex(cell(0, "CANT"));
    // 101 takes the place of A01's 1, so the sum becomes 30.5 + 101 = 131.5 before anything is
    // posted.
    m->setData(cell(0, "CANT"), QStringLiteral("101"));
    EXPECT_EQ(grid->FooterText(cant), QStringLiteral("131,5")) << "the row being edited counts";
    t.cancel();
    // The description has no sum; a window can set any text as its footer.
    m->SetFooterValue(QStringLiteral("DESCR"), QStringLiteral("5 partidas"));
    EXPECT_EQ(grid->FooterText(m->ColumnOfField(QStringLiteral("DESCR"))), QStringLiteral("5 partidas"));

    // The hooks read other fields of the painted row, not of the cursor's.
    m->CellColors = [](data::Field &f, GridCellStyle &s) {
        // The quantity is read through the field's own dataset, which during the call must stand
        // for the row being painted.
        if (f.fieldName() == QLatin1String("DESCR") && f.dataSet()["CANT"].asFloat() > 3)
            s.background = Qt::red;
    };
    m->CellHint = [](data::Field &f) { return f.dataSet()["COD"].asString(); };
    // With the cursor on A01, whose quantity is 1, a hook that read the cursor's row would colour
    // no cell at all.
    t.first();
    QStringList red;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(cell(r, "DESCR"), Qt::BackgroundRole).value<QColor>() == QColor(Qt::red))
            red << m->data(cell(r, "COD")).toString();
    EXPECT_EQ(red, (QStringList{"A03", "A04", "A05"}));
    EXPECT_EQ(m->data(cell(3, "CANT"), Qt::ToolTipRole).toString(), QStringLiteral("A04"));
    // Asking for the colours and hints of other rows must leave the cursor where it was.
    EXPECT_EQ(t["COD"].asString(), QStringLiteral("A01"));

    // Check boxes.
    EXPECT_EQ(m->data(cell(0, "OK"), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(m->data(cell(1, "OK"), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_TRUE(m->flags(cell(1, "OK")) & Qt::ItemIsUserCheckable);
    // Ticking the box in row 1 also moves the cursor to A02, so the field read after the post is
    // that row's.
    ASSERT_TRUE(m->setData(cell(1, "OK"), int(Qt::Checked), Qt::CheckStateRole));
    t.post();
    EXPECT_TRUE(t["OK"].asBoolean());

    // Pick lists edit with a drop-down of their texts.
    grid->setCurrentIndex(cell(2, "UNIDAD"));
    grid->edit(cell(2, "UNIDAD"));
    auto *combo = qobject_cast<QComboBox *>(grid->OpenEditor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    combo->setCurrentIndex(2);
    // `activated` is sent only for a user's choice, not for a change of index made by code, so the
    // test emits it by hand.
    emit combo->activated(2);
    EXPECT_EQ(t.state(), DatasetState::Edit);
    // Choosing a text puts the row in edit but leaves the drop-down open; the post below stores
    // "ud" from there.
    EXPECT_EQ(grid->OpenEditor(), combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("ud"));
    t.post();
    EXPECT_EQ(t["UNIDAD"].asString(), QStringLiteral("ud"));
}

TEST_F(GridTest, TitleClicksSortOrCallTheWindow)
{
    QHeaderView *h = grid->horizontalHeader();
    const int descr = grid->Model()->ColumnOfField(QStringLiteral("DESCR"));
    // Clicks the middle of a title, away from the edges, where a press would start resizing the
    // section.
    auto clickTitle = [&](int section) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
    };
    clickTitle(descr);
    EXPECT_EQ(t.indexFieldNames(), QString()) << "no sorting unless the window asks";
    grid->SortOnTitleClick = true;
    clickTitle(descr);
    EXPECT_EQ(t.indexFieldNames(), QStringLiteral("DESCR"));
    // By description the rows run Hormigón, Pegamento, Perfil, Pintura, Tubo, so the second one is
    // no longer Pintura.
    EXPECT_EQ(grid->Model()->data(cell(0, "DESCR")).toString(), QStringLiteral("Hormigón"));
    EXPECT_EQ(grid->Model()->data(cell(1, "DESCR")).toString(), QStringLiteral("Pegamento"));
    QString clicked;
    grid->TitleButtonClick = [&](const QString &f) { clicked = f; };
    clickTitle(grid->Model()->ColumnOfField(QStringLiteral("COD")));
    // Once the window handles title clicks, its handler gets the field name and the order stays on
    // DESCR, even though sorting by title is still switched on.
    EXPECT_EQ(clicked, QStringLiteral("COD"));
    EXPECT_EQ(t.indexFieldNames(), QStringLiteral("DESCR"));
}

TEST_F(GridTest, MultiSelectionByTheIndicatorSurvivesARefresh)
{
    grid->SetMultiSelect(true);
    QHeaderView *v = grid->verticalHeader();
    // Each click on the indicator toggles its row: 3 is selected and then released by the last
    // click, which leaves 1 and 4.
    for (int row : {1, 3, 4, 3})
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(v->width() / 2, v->sectionViewportPosition(row) + v->sectionSize(row) / 2));
    // Rows 1 and 4 are A02 and A05, the second and fifth rows added, hence bookmarks 2 and 5.
    EXPECT_EQ(grid->Model()->SelectedList(), (QList<data::Bookmark>{2, 5}));
    EXPECT_TRUE(grid->Model()->headerData(1, Qt::Vertical).toString().contains(
        QString::fromUtf8(DatasetModel::kIndicatorSelected)));
    t.setIndexFieldNames(QStringLiteral("DESCR"));   // Tubo, Pintura move
    t.refresh();
    // The selection is kept by bookmark and not by position, so it still means the same rows after
    // sorting and rereading.
    EXPECT_EQ(grid->Model()->SelectedList(), (QList<data::Bookmark>{2, 5}));
    EXPECT_TRUE(grid->Model()->IsSelected(3)) << "Pintura is fourth by description";
    // Row 2 now shows Perfil, which nobody selected.
    EXPECT_FALSE(grid->Model()->IsSelected(2));
    grid->Model()->UnselectAll();
    EXPECT_TRUE(grid->Model()->SelectedList().isEmpty());
}

TEST_F(GridTest, IncrementalSearchFindsByTheCurrentColumn)
{
    // In an editable grid typing opens the cell, so the grid is made read-only for the keys to
    // search.
    grid->SetReadOnly(true);
    grid->IncrementalSearch = true;
    grid->setFocus();
    grid->setCurrentIndex(cell(0, "DESCR"));
    // Case is ignored. "pe" fits both Perfil and Pegamento, and Perfil comes first in the table;
    // adding "g" leaves only Pegamento.
    QTest::keyClicks(grid.get(), QStringLiteral("pe"));
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Perfil"));
    QTest::keyClicks(grid.get(), QStringLiteral("g"));
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Pegamento"));
    EXPECT_EQ(grid->SearchText(), QStringLiteral("peg"));
    EXPECT_EQ(grid->currentIndex().row(), 3);
    QTest::keyClicks(grid.get(), QStringLiteral("x"));   // no match: stays
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Pegamento"));
    // A letter that finds nothing is not added to the search text, so the user can go on from
    // "peg" without deleting it.
    EXPECT_EQ(grid->SearchText(), QStringLiteral("peg"));
    // Searching moves the cursor but never puts a row in edit.
    EXPECT_EQ(t.state(), DatasetState::Browse);
}

TEST_F(GridTest, ColumnLayoutsSurviveARestart)
{
    // The first name gives both the settings file and the first part of the group, the second the
    // rest of the group, as the direct reading further down shows.
    grid->SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Partidas"));
    QHeaderView *h = grid->horizontalHeader();
    // `moveSection` takes visual positions while `ColumnOfField` gives the model's column, so the
    // column is translated first.
    h->moveSection(h->visualIndex(grid->Model()->ColumnOfField(QStringLiteral("DESCR"))), 0);
    // Lets anything queued by the move finish before the next line looks up the quantity's column
    // again.
    QCoreApplication::processEvents();
    // Widths are stored in characters, so the pixel width is made from 14 and must come back as
    // exactly 14.
    h->resizeSection(grid->Model()->ColumnOfField(QStringLiteral("CANT")), grid->CharsToPixels(14));
    EXPECT_EQ(fieldNames(grid->Columns()), (QStringList{"DESCR", "COD", "CANT", "OK", "UNIDAD"}));
    grid.reset();   // the window closes: the grid keeps its layout

    {
        // Reads the file directly, without the grid, to pin down its format: width, title and a T
        // or F flag, with an empty entry between them. Existing users' layouts depend on this
        // format.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
        s.beginGroup(QStringLiteral("Bravonetta/Partidas"));
        EXPECT_EQ(s.value(QStringLiteral("CANT")).toString(), QStringLiteral("14;;Cantidad;;F"));
        EXPECT_EQ(s.value(QStringLiteral("DESCR")).toString(), QStringLiteral("30;;Descripción;;F"));
    }

    DBGrid again;
    again.SetDesignColumns(designColumns());
    again.SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("Partidas"));
    again.SetDataSource(&t);
    const QList<GridColumn> cols = again.Columns();
    EXPECT_EQ(fieldNames(cols), (QStringList{"DESCR", "COD", "CANT", "OK", "UNIDAD"}));
    // The stored 14 wins over the design's 8.
    EXPECT_EQ(cols[2].width, 14);
    EXPECT_TRUE(cols[2].footerSum) << "what the layout does not hold comes from the design";
    EXPECT_TRUE(cols[3].checkBox);
    // The same data as in the file but in another form: field, width, title and flag separated by
    // tabs.
    EXPECT_EQ(again.Selected().value(2), QStringLiteral("CANT\t14\tCantidad\tF"));

    // Another section is another layout; a stored field the table lacks is left out.
    ColumnLayout::Write(QStringLiteral("Software\\Bravonetta"), QStringLiteral("Partidas"),
                        {{QStringLiteral("NOEXISTE"), 5, QStringLiteral("X"), false},
                         {QStringLiteral("COD"), 6, QStringLiteral("Código"), true}});
    DBGrid other;
    other.SetDesignColumns(designColumns());
    other.SetIniAttributes(QStringLiteral("Software\\Bravonetta"), QStringLiteral("Partidas"));
    other.SetDataSource(&t);
    // NOEXISTE is dropped because the table has no such field. The design's other columns are not
    // shown either, because a stored layout decides which columns appear.
    EXPECT_EQ(other.Selected(), QStringList{QStringLiteral("COD\t6\tCódigo\tT")});
    // The T stored with this column makes it read-only; an F leaves it editable.
    EXPECT_FALSE(other.Model()->flags(other.Model()->index(0, 0)) & Qt::ItemIsEditable);
    other.RestoreDesignLayout();
    EXPECT_EQ(fieldNames(other.Columns()), (QStringList{"COD", "DESCR", "CANT", "OK", "UNIDAD"}));
    // Restoring also rewrites the stored layout: the two entries written above have become the
    // design's five.
    EXPECT_EQ(ColumnLayout::Read(QStringLiteral("Software\\Bravonetta"), QStringLiteral("Partidas")).size(), 5);
}

TEST_F(GridTest, ALayoutKeptBeforeTheColumnsHadTitlesShowsTodaysTitles)
{
    // Kept while the design had no titles (the header showed the field name, or nothing),
    // then renamed by the user.
    ColumnLayout::Write(QStringLiteral("Bravonetta"), QStringLiteral("SinTitulos"),
                        {{QStringLiteral("COD"), 6, QStringLiteral("COD"), false},
                         {QStringLiteral("DESCR"), 30, QString(), false},
                         {QStringLiteral("CANT"), 8, QStringLiteral("Metros"), false}});
    // Three cases follow: a stored title equal to the field name, an empty one and a real one.
    QList<GridColumn> design = designColumns();
    design[0].title = QStringLiteral("CODIGO");
    design[1].title = QStringLiteral("DESCRIPCION");
    design[2].title = QStringLiteral("CANTIDAD");
    DBGrid g;
    g.SetDesignColumns(design);
    g.SetDataSource(&t);
    // Here the layout is attached after the dataset, the reverse of the restart test, and must be
    // applied all the same.
    g.SetIniAttributes(QStringLiteral("Bravonetta"), QStringLiteral("SinTitulos"));
    QStringList titles;
    for (int i = 0; i < 3; ++i)
        titles << g.Model()->headerData(i, Qt::Horizontal).toString();
    // The first two stored titles count as no title and give way to the design's; "Metros" was a
    // user's choice and stays.
    EXPECT_EQ(titles, (QStringList{"CODIGO", "DESCRIPCION", "Metros"}));
}

namespace {

// What of column `col` of `g` in the rows in sight cannot be read whole: the column out of
// the viewport or a cell's text wider than the room the column leaves it.
QStringList cutInSight(DBGrid &g, int col)
{
    QStringList out;
    QHeaderView *h = g.horizontalHeader();
    const int x = h->sectionViewportPosition(col), width = h->sectionSize(col);
    // A column cut by either edge of the viewport counts as out of sight, even if part of it
    // shows.
    if (x < 0 || x + width > g.viewport()->width())
        out << QStringLiteral("column %1 out of sight").arg(col);
    // Qt's styles leave this margin plus one pixel on each side of a cell's text, hence twice the
    // margin in the comparison below.
    const int margin = g.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &g) + 1;
    // `rowAt` gives -1 where there is no row. At the bottom this means the rows end before the
    // viewport does, so the loop runs to the last row; at the top it means there are none, and the
    // loop does not start.
    const int top = g.rowAt(0), bottom = g.rowAt(g.viewport()->height() - 1);
    for (int r = top; r >= 0 && r <= (bottom < 0 ? g.Model()->rowCount() - 1 : bottom); ++r) {
        const QString text = g.Model()->data(g.Model()->index(r, col)).toString();
        if (g.fontMetrics().horizontalAdvance(text) > width - 2 * margin)
            out << text;
    }
    return out;
}

// Handling one event may queue another, such as a resize that calls for a new measure, so several
// rounds are run.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// A grid too narrow for its columns narrows the description so that the figures read whole;
// they are measured on the rows in sight, each row computed once for the measure and the paint
// that follows (not once per figure column, nor over rows out of sight); a wider figure
// scrolled into sight gets its room.
TEST(GridFigures, MeasuredOnTheRowsInSightFromOneReadingOfEachRow)
{
    data::MemTable t{QStringLiteral("Lineas")};
    t.addField("COD", xbase::FieldType::Character, 6);
    t.addField("DESCR", xbase::FieldType::Character, 60);
    t.addField("CANT", xbase::FieldType::Numeric, 14, 2);
    // The total is computed and never stored, so the number of calls to its rule tells how many
    // times rows were read.
    t.addCalcField(QStringLiteral("TOTAL"), data::FieldType::Float);
    int computed = 0;
    t.onCalcFields += [&](data::Dataset &ds) {
        ++computed;
        ds["TOTAL"].setAsFloat(ds["CANT"].asFloat() * 3);
    };
    t.createTable();
    t.open();
    // Row 250 lies far below the first screenful. Its 98765432.25 gives a total of 296296296.75,
    // much wider than the figures near the top, the first of which are 0.5 and 1.5.
    const int wide = 250;
    for (int i = 0; i < 300; ++i) {
        t.append();
        t["COD"].setAsString(QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')));
        t["DESCR"].setAsString(QStringLiteral("Partida de obra con una descripción larga %1").arg(i));
        t["CANT"].setAsFloat(i == wide ? 98765432.25 : i + 0.5);
        t.post();
    }
    t.first();
    DBGrid g;
    g.SetDesignColumns({GridColumn(QStringLiteral("COD")), GridColumn(QStringLiteral("DESCR")),
                        GridColumn(QStringLiteral("CANT"), 14), GridColumn(QStringLiteral("TOTAL"), 16)});
    g.SetDataSource(&t);
    // Too narrow for the 96 characters the four columns ask for (6 + 60 + 14 + 16), so some column
    // has to give way.
    g.resize(420, 320);
    // Filling the table has already run the rule; from here only the work of showing the grid
    // counts.
    computed = 0;
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    settle();
    // Both ends are included, hence the 1: rows 0 to 9 make ten.
    const int inSight = g.rowAt(g.viewport()->height() - 1) - g.rowAt(0) + 1;
    ASSERT_GT(inSight, 3);
    // One reading to measure and one to paint for each row in sight, plus two to spare. With ten
    // rows in sight the limit is 22, so measuring all 300 rows, or reading each again per figure
    // column, would fail.
    EXPECT_LE(computed, 2 * inSight + 2) << "rows in sight: " << inSight;

    DatasetModel *m = g.Model();
    const int descr = m->ColumnOfField(QStringLiteral("DESCR"));
    const int cant = m->ColumnOfField(QStringLiteral("CANT")), total = m->ColumnOfField(QStringLiteral("TOTAL"));
    EXPECT_LT(g.columnWidth(descr), g.CharsToPixels(60)) << "the description gave its room";
    EXPECT_EQ(cutInSight(g, cant), QStringList());
    EXPECT_EQ(cutInSight(g, total), QStringList());
    // Only the width on screen shrinks. The column's own width stays at 60 characters, so a
    // temporary squeeze does not become its setting.
    EXPECT_EQ(g.Columns().value(1).width, 60) << "the column keeps its own width";

    // The wide figure scrolled into sight.
    const int before = g.columnWidth(total);
    g.scrollTo(m->index(wide, total), QAbstractItemView::PositionAtCenter);
    settle();
    // Row 250 was not measured at first, so the total's column can only grow once that row comes
    // into sight.
    EXPECT_GT(g.columnWidth(total), before);
    EXPECT_EQ(cutInSight(g, cant), QStringList());
    EXPECT_EQ(cutInSight(g, total), QStringList());
}

// A yes/no field shows as a tick wherever a window lists it as a plain column (the works card's
// closing concepts), never as the words of its stored value: columns set before or after the
// dataset alike.
TEST_F(GridFixture, AYesNoColumnShowsATickNotItsStoredWords)
{
    // The tick must appear whichever arrives first, the columns or the dataset, so both orders are
    // run with a new grid each time.
    for (const bool columnasPrimero : {true, false}) {
        SCOPED_TRACE(columnasPrimero ? "columns first" : "dataset first");
        DBGrid g;
        // Neither column asks for a check box, so the tick has to come from the field's own type.
        const QList<GridColumn> cols{GridColumn(QStringLiteral("COD")), GridColumn(QStringLiteral("OK"))};
        if (columnasPrimero) {
            g.SetDesignColumns(cols);
            g.SetDataSource(&t);
        } else {
            g.SetDataSource(&t);
            g.SetDesignColumns(cols);
        }
        DatasetModel *m = g.Model();
        const int ok = m->ColumnOfField(QStringLiteral("OK"));
        ASSERT_GE(ok, 0);
        QStringList marcas;
        for (int r = 0; r < m->rowCount(); ++r) {
            // The display text must be empty, or the words of the value would be painted beside
            // the tick.
            EXPECT_TRUE(m->data(m->index(r, ok), Qt::DisplayRole).toString().isEmpty())
                << m->data(m->index(r, ok), Qt::DisplayRole).toString().toStdString();
            marcas << (m->data(m->index(r, ok), Qt::CheckStateRole).toInt() == Qt::Checked ? "sí" : "no");
        }
        EXPECT_EQ(marcas.join(','), "sí,no,no,sí,no");
    }
}

// Esc in a cell drops what was typed there; a row only that cell had put in edit goes back to
// browsing (nothing left to offer for saving), a row typed into before keeps what it had.
TEST_F(GridTest, EscInACellGivesUpOnlyWhatThatCellStarted)
{
    grid->setFocus();
    grid->setCurrentIndex(cell(1, "DESCR"));
    // Keys sent to the grid open the current cell, and the first of them puts the row in edit.
    QTest::keyClicks(grid.get(), QStringLiteral("Tubo"));
    ASSERT_TRUE(grid->OpenEditor());
    EXPECT_EQ(t.state(), DatasetState::Edit);
    // While a cell is open the editor has the keys, so Esc is sent there and not to the grid.
    QTest::keyClick(grid->OpenEditor(), Qt::Key_Escape);
    EXPECT_FALSE(grid->OpenEditor());
    // This cell alone had started the edit, so giving it up also ends the row's edit state.
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Pintura"));

    // A first cell typed and left with Tab; Esc in the second drops only the second.
    grid->setCurrentIndex(cell(1, "DESCR"));
    QTest::keyClick(grid.get(), 'T');   // the first key opens the cell
    ASSERT_TRUE(grid->OpenEditor());
    QTest::keyClicks(grid->OpenEditor(), QStringLiteral("ubo"));
    // Tab hands "Tubo" to the row without posting it, so the row was already in edit before the
    // next cell opens.
    QTest::keyClick(grid->OpenEditor(), Qt::Key_Tab);
    grid->setCurrentIndex(cell(1, "UNIDAD"));
    grid->edit(cell(1, "UNIDAD"));
    ASSERT_TRUE(grid->OpenEditor());
    auto *combo = qobject_cast<QComboBox *>(grid->OpenEditor());
    // An editable drop-down is typed into through its inner line edit; any other editor takes the
    // keys itself.
    QWidget *caja = combo && combo->lineEdit() ? static_cast<QWidget *>(combo->lineEdit()) : grid->OpenEditor();
    QTest::keyClicks(caja, QStringLiteral("kg"));
    QTest::keyClick(grid->OpenEditor(), Qt::Key_Escape);
    // The row stays in edit because the description had changed it first: Esc undoes the unit's
    // "kg" and keeps "Tubo".
    EXPECT_EQ(t.state(), DatasetState::Edit);
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Tubo"));
    EXPECT_EQ(t["UNIDAD"].asString(), QStringLiteral("m2"));
    // The row still holds the unsaved "Tubo"; cancelling leaves nothing pending when the fixture
    // is torn down.
    t.cancel();
}
