// Measurement lines of a budget item driven through the works module's Medicion, as the
// budget window drives them: line totals, orders of new lines, the item's quantity after
// posts and deletes, and the multi-line delete from the window.

#include "WorksTestRoot.h"

#include "data/Prompt.h"
#include "works/TDMObra.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using workstest::TestRoot;

namespace {

// One works with its module open, on a fresh test root. Members are destroyed in reverse order, so
// the module goes first, then the configuration table it points to, and the root with the
// connection and folder last.
struct Works {
    TestRoot root;
    std::unique_ptr<data::Table> config;
    std::unique_ptr<TDMObra> dm;

    Works()
    {
        data::Connection &gen = root.makeGeneral();
        const QString folder = root.makeWorks("Casa");
        config = std::make_unique<data::Table>(gen, "Config.dbf", "Configuracion");
        config->open();
        config->append();
        config->fieldByName("REDCANT").setAsInteger(2);
        config->post();
        works::TDMObraEnlaces enlaces;
        // The module gets a plain pointer; the table stays owned by this struct.
        enlaces.configuracion = config.get();
        dm = std::make_unique<TDMObra>(enlaces);
        dm->Conecta(folder);
        dm->OpenTables();
    }

    // An item of budget 0001 under chapter 01; Presup stays on it.
    void item(const QString &codigo, const QString &subcap, double orden)
    {
        data::Table &p = *dm->Presup;
        p.append();
        p["NOBRA"].setAsString("332/2014");
        p["NUMPRE"].setAsString("0001");
        p["NIVEL"].setAsInteger(9);
        p["MASTER"].setAsString("01");
        p["CAP"].setAsString("01");
        p["CODIGO"].setAsString(codigo);
        p["SUBCAP"].setAsString(subcap);
        p["ORDEN"].setAsFloat(orden);
        p.post();
        // Lines appended next belong to the item Presup is on, so each test gives its items
        // different SUBCAP values. A failed ASSERT here leaves only this helper, not the test that
        // called it.
        ASSERT_TRUE(p.locate("SUBCAP", {subcap}));
    }

    // Sets only units and dimensions; the item key and ORDEN are filled in by the module. A
    // dimension left at 0 does not cancel the total.
    void line(double cant, double d1 = 0, double d2 = 0, double d3 = 0)
    {
        data::Table &m = *dm->Medicion;
        m.append();
        m["CANT"].setAsFloat(cant);
        m["DIM1"].setAsFloat(d1);
        m["DIM2"].setAsFloat(d2);
        m["DIM3"].setAsFloat(d3);
        m.post();
    }

    // Reads the item Presup is on, so locate the wanted item first.
    double itemCant() const { return (*dm->Presup)["CANT"].asFloat(); }

    // Lists ORDEN by row index, in the order the table shows its rows, which need not be the order
    // of posting.
    std::vector<double> orders() const
    {
        std::vector<double> out;
        data::Table &m = *dm->Medicion;
        for (int i = 0; i < m.recordCount(); ++i)
            out.push_back(m.valueAt(i, m["ORDEN"]).toDouble());
        return out;
    }
};

} // namespace

TEST(MeasureRules, LineTotalCountsUnitsAndSkipsZeroDimensions)
{
    struct Case {
        double cant, d1, d2, d3, total;
    };
    // The total is the units times the dimensions that are not zero: 2 * 3 * 0.5 = 3 in the first
    // case. Only the units can bring it to zero.
    const Case cases[] = {
        {2, 3, 0, 0.5, 3},    // a zero dimension counts as 1
        {0, 5, 5, 5, 0},      // zero units total zero
        {1, 0, 0, 0, 1},
        {2, 1.5, 2, 3, 18},
        {-1, 2, 0, 0, -2},    // deductions
    };
    Works w;
    w.item("E01", "0001", 10);
    for (const Case &c : cases) {
        w.line(c.cant, c.d1, c.d2, c.d3);
        EXPECT_DOUBLE_EQ((*w.dm->Medicion)["TOTLIN"].asFloat(), c.total) << c.cant << " " << c.d1 << " " << c.d2 << " " << c.d3;
        // The same line is looked up by its order in the second table, which has to show the
        // stored total as well.
        ASSERT_TRUE(w.dm->MedicionAux->locate("ORDEN", {(*w.dm->Medicion)["ORDEN"].asFloat()}));
        EXPECT_DOUBLE_EQ((*w.dm->MedicionAux)["TOTLIN"].asFloat(), c.total);
    }
    // The cases share one item, so the fifth line posted has position 005.
    EXPECT_EQ((*w.dm->Medicion)["POS"].asString(), "005");
}

TEST(MeasureRules, NewLineTakesTheItemKeyAndDefaults)
{
    Works w;
    w.item("E01", "0003", 10);
    data::Table &m = *w.dm->Medicion;
    // The key fields and defaults are checked before the post, because they are filled in by the
    // append itself. The order is checked after the post.
    m.append();
    EXPECT_EQ(m["NPRE"].asString(), "332/2014");
    EXPECT_EQ(m["NUMPRE"].asString(), "0001");
    EXPECT_EQ(m["MASTER"].asString(), "01");
    EXPECT_EQ(m["CAP"].asString(), "01");
    EXPECT_EQ(m["SUBCAP"].asString(), "0003");
    EXPECT_DOUBLE_EQ(m["CANT"].asFloat(), 1);
    EXPECT_DOUBLE_EQ(m["DIM1"].asFloat(), 0);
    m.post();
    EXPECT_DOUBLE_EQ(m["ORDEN"].asFloat(), 10);
    EXPECT_EQ(m["CANT"].displayFormat(), "###,###,##0.000");
}

TEST(MeasureRules, ItemQuantityIsTheSumOfItsLinesAfterPostsAndDeletes)
{
    Works w;
    w.item("E01", "0001", 10);
    w.item("E02", "0002", 20);
    w.line(7);   // another item's line stays out of the first item's sum
    ASSERT_TRUE(w.dm->Presup->locate("SUBCAP", {"0001"}));
    // 2 * 3 = 6 and 1 * 4.5 = 4.5 give 10.5; the 7 posted under item 0002 is not in it.
    w.line(2, 3);
    w.line(1, 4.5);
    EXPECT_DOUBLE_EQ(w.itemCant(), 10.5);

    // Editing a line updates the item too.
    data::Table &m = *w.dm->Medicion;
    m.first();
    m.edit();
    // The first line becomes 2 * 4 = 8, so the item goes to 8 + 4.5 = 12.5.
    m["DIM1"].setAsFloat(4);
    m.post();
    EXPECT_DOUBLE_EQ(w.itemCant(), 12.5);

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    answers.answer(data::Answer::No);
    m.first();
    // Answering No aborts the delete with an exception, so callers of deleteRecord must expect
    // AbortError.
    EXPECT_THROW(m.deleteRecord(), data::AbortError);
    EXPECT_EQ(m.recordCount(), 2);
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea borrar la linea de medición ?"});

    // One answer for each of the two deletes, since each asks its own question. The sum falls from
    // 12.5 to 4.5 and then to 0.
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
    m.first();
    m.deleteRecord();
    EXPECT_DOUBLE_EQ(w.itemCant(), 4.5);
    m.deleteRecord();
    EXPECT_DOUBLE_EQ(w.itemCant(), 0);
    EXPECT_TRUE(m.isEmpty());

    ASSERT_TRUE(w.dm->Presup->locate("SUBCAP", {"0002"}));
    EXPECT_DOUBLE_EQ(w.itemCant(), 7);
}

TEST(MeasureRules, QuantityWrittenByProgramIsLeftAlone)
{
    Works w;
    w.item("E01", "0001", 10);
    data::Field &cant = (*w.dm->Presup)["CANT"];
    {
        // While the CANT field carries tag 1, posting a line does not write the sum into the item.
        // The line totals 3 but the quantity stays 0, also after the guard has gone.
        data::TagGuard<data::Field> mark(cant, 1);
        w.line(3);
    }
    EXPECT_DOUBLE_EQ(w.itemCant(), 0);
}

TEST(MeasureRules, OrdersOfNewLines)
{
    Works w;
    w.item("E01", "0001", 10);
    data::Table &m = *w.dm->Medicion;
    // Orders go in steps of 10, which leaves room to insert lines between two others.
    w.line(1);
    w.line(1);
    w.line(1);
    EXPECT_EQ(w.orders(), (std::vector<double>{10, 20, 30}));
    w.line(1);
    EXPECT_DOUBLE_EQ(m["ORDEN"].asFloat(), 40);

    // Three lines at 10, 20 and 40: the end position 40 is taken, the next lower one is used.
    ASSERT_TRUE(m.locate("ORDEN", {30.0}));
    {
        data::ScriptedPrompt answers;
        data::PromptScope scope(answers);
        answers.answer(data::Answer::Yes);
        m.deleteRecord();
    }
    w.line(1);
    // The end position follows the number of lines, (3 + 1) * 10 = 40, and not the highest order,
    // which would lead to 50.
    EXPECT_DOUBLE_EQ(m["ORDEN"].asFloat(), 39);

    // Inserting above the line of order 20: 19, then 18 when 19 is taken.
    ASSERT_TRUE(m.locate("ORDEN", {20.0}));
    // Tag -1 asks for the next new line to go above the current one. It serves for one line only:
    // the tag is back at 0 after the post and has to be set again for the next insertion.
    m.setTag(-1);
    w.line(1);
    EXPECT_DOUBLE_EQ(m["ORDEN"].asFloat(), 19);
    EXPECT_EQ(m.tag(), 0);
    ASSERT_TRUE(m.locate("ORDEN", {20.0}));
    m.setTag(-1);
    w.line(1);
    EXPECT_DOUBLE_EQ(m["ORDEN"].asFloat(), 18);
    EXPECT_EQ(w.orders(), (std::vector<double>{10, 18, 19, 20, 39, 40}));
}

TEST(MeasureRules, WindowDeletesTheSelectedLinesWithOneQuestionAndOneQuantityUpdate)
{
    Works w;
    w.item("E01", "0001", 10);
    for (double c : {1.0, 2.0, 3.0, 4.0})
        w.line(c);
    EXPECT_DOUBLE_EQ(w.itemCant(), 10);

    data::Table &m = *w.dm->Medicion;
    std::vector<data::Bookmark> selected;
    // Marks the lines of 1, 2 and 3 units, leaving the one of 4.
    for (m.first(); selected.size() < 3; m.next())
        selected.push_back(m.bookmark());
    bool cleared = false;
    TDMObra::LineasPresupuesto ventana;
    // Captured by reference, so changing `selected` later changes what the module is told is
    // selected.
    ventana.seleccionMedicion = [&] { return selected; };
    ventana.limpiaSeleccionMedicion = [&] { cleared = true; };
    w.dm->LineasVentana = &ventana;

    int itemPosts = 0;
    // Counted beside the module's own handler, which still runs.
    w.dm->Presup->afterPost += [&](data::Dataset &) { ++itemPosts; };

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    answers.answer(data::Answer::Yes);
    m.first();
    EXPECT_THROW(m.deleteRecord(), data::AbortError);   // the starting delete is done already
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea borrar la(s) linea(s) de medición seleccionadas ?"});
    EXPECT_EQ(m.recordCount(), 1);
    EXPECT_DOUBLE_EQ(w.itemCant(), 4);
    // Three lines went, yet the item was posted once: the quantity is summed after the whole group
    // and not after each line.
    EXPECT_EQ(itemPosts, 1);
    EXPECT_TRUE(cleared);
    // Both tags must return to 0, or later posts and deletes would still be treated as part of the
    // group.
    EXPECT_EQ(m.tag(), 0);
    EXPECT_EQ((*w.dm->Presup)["CANT"].tag(), 0);

    // Refused: nothing goes, the marks are back.
    answers.answer(data::Answer::No);
    selected.clear();
    EXPECT_THROW(m.deleteRecord(), data::AbortError);
    EXPECT_EQ(m.recordCount(), 1);
    EXPECT_EQ(m.tag(), 0);

    // No selection: the current line goes.
    answers.answer(data::Answer::Yes);
    // The abort is thrown here too, even for a single line: with a window attached, the exception
    // does not tell a refusal from a finished delete, so the record count is checked.
    EXPECT_THROW(m.deleteRecord(), data::AbortError);
    EXPECT_TRUE(m.isEmpty());
    EXPECT_DOUBLE_EQ(w.itemCant(), 0);
    // The module holds a pointer to a local that is destroyed before `w`, so it is detached first.
    w.dm->LineasVentana = nullptr;
}

TEST(MeasureRules, MarkedLinesShowTheSubtotalOfTheirGroup)
{
    Works w;
    w.item("E01", "0001", 10);
    data::Table &m = *w.dm->Medicion;
    w.line(1, 2);
    w.line(3);
    // The line just posted is still the current one, so the edit marks it.
    m.edit();
    m["TIPAG"].setAsString("T");
    m.post();
    w.line(1, 10);
    w.line(1);
    m.edit();
    m["TIPAG"].setAsString("S");
    m.post();

    std::vector<QString> shown;
    for (int i = 0; i < m.recordCount(); ++i)
        shown.push_back(m.displayTextAt(i, m["TOTAGRUP"]));
    // A marked line shows the sum since the previous mark: 2 + 3 = 5, then 10 + 1 = 11 and not 16.
    // Both marks, T and S, close a group, and unmarked lines show nothing.
    EXPECT_EQ(shown, (std::vector<QString>{"", "5,000", "", "11,000"}));
}
