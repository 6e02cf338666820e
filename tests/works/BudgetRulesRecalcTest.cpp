// Recalculation of a budget from its decompositions, on the tables of a works folder.

#include "BudgetRulesSupport.h"

#include "works/TDMObraRecalculo.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using budgettest::Obra;

namespace {

double num(data::Dataset &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name)).asFloat();
}

// The row with `codigo` of budget `numpre`, read again from the file.
data::Table &fila(Obra &o, const QString &numpre, const QString &codigo)
{
    // The refresh picks up rows written through other table objects, and dropping the range and
    // the filter lets the search reach every budget. Each call returns the same PresupCalculs
    // table, so a later call moves the row under references obtained earlier: read the fields of
    // one row before asking for the next. A missing row fails the test but does not stop it.
    data::Table &c = *o.dm->PresupCalculs;
    c.refresh();
    c.cancelRange();
    c.setFiltered(false);
    EXPECT_TRUE(c.locate("NUMPRE;CODIGO", {numpre, codigo})) << codigo.toStdString();
    return c;
}

// Overwrites the three amounts of a row of budget 0001, including the ones left at their default
// of zero.
void importes(Obra &o, const QString &codigo, double mobra, double mat = 0, double otros = 0)
{
    data::Table &c = fila(o, "0001", codigo);
    c.edit();
    c.fieldByName("TOTMOBRA").setAsFloat(mobra);
    c.fieldByName("TOTMAT").setAsFloat(mat);
    c.fieldByName("TOTOTROS").setAsFloat(otros);
    c.post();
}

} // namespace

TEST(BudgetRecalculation, ItemsFromTheirLinesAndChaptersFromTheirItems)
{
    Obra o(false);
    o.fila("0001", 0, "00", "00", 0);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 9, "01", "A", 10, "0001", 2, 0);
    o.fila("0001", 9, "01", "B", 20, "0002", 3, 12);
    o.fila("0001", 2, "01", "01.001", 10, "0000", 1, 0, 0, 0, "01");
    o.fila("0001", 9, "01.001", "C", 10, "0001", 1, 7);
    o.fila("0002", 9, "01", "Z", 10, "0001", 1, 5);
    // A line is price by quantity by factor, and a factor of 0 leaves the product as it is: 10 x 2
    // gives 20 here, while the next line gives 5 x 1 x 2 = 10.
    o.linea("0001", "01", "0001", "0", 10, 2, 0, "MO", 8);   // 20 sale, 16 cost
    o.linea("0001", "01", "0001", "1", 5, 1, 2, "MAT", 4);   // 10 sale, 8 cost
    // Amounts a previous recalculation left on the sub-chapter: they must not count twice.
    importes(o, "01.001", 500, 500, 500);

    works::RecalculaPresupuesto(o.folder, "332/2014", "0001", {});

    data::Table &a = fila(o, "0001", "A");
    // The unit price is the sum of the sale amounts, 20 + 10, and PREMAT the sum of the costs, 16
    // + 8. The sale is also split by line type: type 0 goes to TOTMOBRA and type 1 to TOTMAT.
    EXPECT_DOUBLE_EQ(num(a, "PREMOB"), 30);
    EXPECT_DOUBLE_EQ(num(a, "PREMAT"), 24);
    EXPECT_DOUBLE_EQ(num(a, "TOTMOBRA"), 20);
    EXPECT_DOUBLE_EQ(num(a, "TOTMAT"), 10);
    EXPECT_DOUBLE_EQ(num(a, "TOTOTROS"), 0);
    data::Table &b = fila(o, "0001", "B");
    // B has no lines, so its typed price of 12 counts whole as other amounts.
    EXPECT_DOUBLE_EQ(num(b, "TOTOTROS"), 12);
    EXPECT_DOUBLE_EQ(num(b, "TOTMOBRA"), 0);

    // Chapter amounts are item unit amounts times item quantity, taken from the whole branch.
    // Chapter 01 gets 3 x 12 from B and 1 x 7 from C below its sub-chapter; the root repeats the
    // same 40, 20 and 43. Had the old 500 been added, chapter 01 would show 540 in TOTMOBRA.
    struct {
        const char *codigo;
        double mobra, mat, otros;
    } const capitulos[] = {
        {"01", 2 * 20, 2 * 10, 3 * 12 + 1 * 7},
        {"01.001", 0, 0, 7},
        {"00", 40, 20, 43},
    };
    for (const auto &c : capitulos) {
        data::Table &r = fila(o, "0001", c.codigo);
        EXPECT_DOUBLE_EQ(num(r, "TOTMOBRA"), c.mobra) << c.codigo;
        EXPECT_DOUBLE_EQ(num(r, "TOTMAT"), c.mat) << c.codigo;
        EXPECT_DOUBLE_EQ(num(r, "TOTOTROS"), c.otros) << c.codigo;
    }
    // Another budget is left alone.
    EXPECT_DOUBLE_EQ(num(fila(o, "0002", "Z"), "TOTOTROS"), 0);
}

TEST(BudgetRecalculation, ChapterOfTwoItems)
{
    Obra o(false);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 9, "01", "A", 10, "0001", 2);
    o.fila("0001", 9, "01", "B", 20, "0002", 3);
    o.linea("0001", "01", "0001", "0", 10, 1, 0);
    o.linea("0001", "01", "0002", "0", 1, 1, 0);
    works::RecalculaPresupuesto(o.folder, "332/2014", "0001", {});
    // 2 x 10 from A plus 3 x 1 from B; each item must find only the line that carries its own
    // SUBCAP.
    EXPECT_DOUBLE_EQ(num(fila(o, "0001", "01"), "TOTMOBRA"), 23);
}

TEST(BudgetRecalculation, WorksCodeIsPutRightEverywhereAndWithNoBudgetChosenEveryBudgetIsSummed)
{
    Obra o(false);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 9, "01", "A", 10, "0001", 2, 4);
    o.fila("0002", 1, "00", "01", 1);
    o.fila("0002", 9, "01", "B", 10, "0001", 3, 5);
    // A leftover amount that the recalculation must replace with 0, since neither budget has
    // decomposition lines.
    importes(o, "01", 99);
    // The rows were written with works code 332/2014, so passing another code shows that items and
    // chapters are both rewritten. The empty budget number selects all budgets.
    works::RecalculaPresupuesto(o.folder, "101/2020", "", {});
    data::Table &a = fila(o, "0001", "A");
    EXPECT_EQ(a.fieldByName("NOBRA").asString(), "101/2020");
    EXPECT_DOUBLE_EQ(num(a, "TOTOTROS"), 4);
    EXPECT_EQ(fila(o, "0001", "01").fieldByName("NOBRA").asString(), "101/2020");
    // Each budget's chapter holds its own items only.
    EXPECT_DOUBLE_EQ(num(fila(o, "0001", "01"), "TOTMOBRA"), 0);
    // 2 x 4 here and 3 x 5 in the other budget. Both chapters have code 01, so summing by code
    // alone would give 23 in each.
    EXPECT_DOUBLE_EQ(num(fila(o, "0001", "01"), "TOTOTROS"), 8);
    EXPECT_DOUBLE_EQ(num(fila(o, "0002", "01"), "TOTOTROS"), 15);
}

TEST(BudgetRecalculation, ListSkipsLockedBudgetsAndTheDialogAsksAndTells)
{
    Obra o(false);
    o.fila("0001", 0, "00", "00", 0);
    o.fila("0002", 0, "00", "00", 0);
    // Called for its side effect: it leaves PresupCalculs on the root of 0002, the row that the
    // edit below locks.
    fila(o, "0002", "00");
    o.dm->PresupCalculs->edit();
    o.dm->PresupCalculs->fieldByName("LOCK").setAsBoolean(true);
    o.dm->PresupCalculs->post();
    EXPECT_EQ(works::PresupuestosRecalculables(o.folder), QStringList{"0001-00"});

    // The scripted answer has to be queued before the call that asks. A refusal returns false and
    // adds only the question to the recorded texts; the other three texts come from the accepted
    // run.
    o.prompt.answer(data::Answer::No);
    EXPECT_FALSE(works::RecalculaPresup(o.folder, "332/2014", "0001-00", {}));
    o.prompt.answer(data::Answer::Yes);
    EXPECT_TRUE(works::RecalculaPresup(o.folder, "332/2014", "0001-00", {}));
    EXPECT_EQ(o.prompt.texts(), (QStringList{"¿ Desea proceder al Recálculo del presupuesto seleccionado ?",
                                             "¿ Desea proceder al Recálculo del presupuesto seleccionado ?",
                                             "Recálculo Presupuestos", "Proceso de Recálculo finalizado"}));
}

TEST(BudgetRecalculation, CancelStopsBetweenRows)
{
    Obra o(false);
    o.fila("0001", 9, "01", "A", 10, "0001", 1, 4);
    o.fila("0001", 9, "01", "B", 20, "0002", 1, 6);
    o.prompt.cancelProgressAfter(1);
    auto progress = o.prompt.beginProgress("Recálculo", 0);
    EXPECT_THROW(works::RecalculaPresupuesto(o.folder, "332/2014", "0001", {}, progress.get()), data::OperationCancelled);
    // Stopped after the first row, and that row put back: a cancelled recalculation leaves
    // the budget as it was, never half repriced.
    EXPECT_EQ(o.prompt.progressPositions().size(), 1u);
    // The helper that writes rows never sets TOTOTROS, so 0 is the starting value; a first row
    // left recalculated would show 4. Each number is copied out before the shared table moves to
    // the other row.
    const double a = num(fila(o, "0001", "A"), "TOTOTROS"), b = num(fila(o, "0001", "B"), "TOTOTROS");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
}
