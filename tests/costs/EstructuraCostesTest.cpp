// The cost structure of a works built from its budgets: the row copy, the "COSTES" root, the
// synchronisation, the full refresh and the item row made on a pick.

#include "CostsFixture.h"

#include "core/PimbrelError.h"
#include "costs/EstructuraCostes.h"
#include "data/WriteScope.h"

#include <gtest/gtest.h>

namespace {

using costs_test::kObra;
using costs_test::WorksFolder;
using namespace costs;

using CostStructure = WorksFolder;

TEST_F(CostStructure, BudgetRowCopyKeepsKeysAndCutsOnlyTheDescription)
{
    // Longer than the 80 characters DENOMPRE keeps in the cost table. The long text of the row,
    // "Texto de " and the same 120 characters, must arrive whole.
    const QString largo = QString(120, QLatin1Char('x'));
    budget({"0001", "01", "0003", "01.02", "E05", largo, 9, 3.5});
    presup->first();
    QStringList fuera;
    ASSERT_TRUE(CopiaFilaCoste(*capCost, *presup, kObra, fuera));
    // fuera collects what could not be copied because it does not fit. A shortened description is
    // not such a case, so the list stays empty.
    EXPECT_TRUE(fuera.isEmpty());
    capCost->first();
    data::Dataset &c = *capCost;
    EXPECT_EQ(c["NOBRA"].asString(), kObra);
    EXPECT_EQ(c["NUMPRE"].asString(), "0001");
    EXPECT_EQ(c["DENOMPRE"].asString(), QString(80, QLatin1Char('x')));
    EXPECT_EQ(c["CAP"].asString(), "01");
    EXPECT_EQ(c["SUBCAP"].asString(), "0003");
    EXPECT_EQ(c["MASTER"].asString(), "01.02");
    EXPECT_EQ(c["CODIGO"].asString(), "E05");
    EXPECT_EQ(c["NIVEL"].asInteger(), 9);
    EXPECT_DOUBLE_EQ(c["ORDEN"].asFloat(), 3.5);
    EXPECT_EQ(c["DESC"].asString(), "Texto de " + largo);
    EXPECT_TRUE(c["PRESUP"].asBoolean());
    // The amount has to be written as a zero and not left null, which reading it as a number would
    // not show.
    EXPECT_FALSE(c["IMPORT"].isNull());
    EXPECT_DOUBLE_EQ(c["IMPORT"].asFloat(), 0);
    EXPECT_DOUBLE_EQ(c["CANT"].asFloat(), 0);
}

TEST_F(CostStructure, WorksWithoutBudgetGetsOneCostesRoot)
{
    // With no budget rows the synchronisation makes nothing by itself; the root comes from a
    // separate call.
    EXPECT_EQ(SincronizaCostes(*capCost, *presup, kObra).copiadas, 0);
    EXPECT_TRUE(CreaRaizCostes(*capCost, kObra));
    EXPECT_FALSE(CreaRaizCostes(*capCost, kObra));   // a second window finds it
    ASSERT_EQ(costRows(), 1);
    capCost->first();
    data::Dataset &c = *capCost;
    EXPECT_EQ(c["NUMPRE"].asString(), "0000");
    EXPECT_EQ(c["DENOMPRE"].asString(), "COSTES");
    EXPECT_EQ(c["CAP"].asString(), "00");
    EXPECT_EQ(c["SUBCAP"].asString(), "0000");
    EXPECT_EQ(c["NIVEL"].asInteger(), 0);
    EXPECT_EQ(c["MASTER"].asString(), "00");
    EXPECT_DOUBLE_EQ(c["ORDEN"].asFloat(), 1);
    EXPECT_EQ(c["CODIGO"].asString(), "00");
    // No budget stands behind this root, so it carries the mark of a hand-made row.
    EXPECT_FALSE(c["PRESUP"].asBoolean());
}

// Which budgets each building step copies, by the state of their root.
TEST_F(CostStructure, BudgetStatesDecideWhatSynchronisationAndRefreshCopy)
{
    smallBudget("0001");        // in use
    smallBudget("0002", "D");   // by administration
    smallBudget("0003", "F");   // invoiced
    smallBudget("0004", "A");   // annulled
    const ResultadoCostes s = SincronizaCostes(*capCost, *presup, kObra);
    // Each budget has four rows, and two of the four budgets are copied: the one without state and
    // the one by administration.
    EXPECT_EQ(s.copiadas, 8);
    const int sync[] = {4, 4, 0, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(costRowsOf(QStringLiteral("000%1").arg(i + 1)), sync[i]) << i + 1;

    const ResultadoCostes r = RefrescaCostes(*capCost, *presup, cert.get(), kObra);
    // The refresh deletes the eight rows copied before and copies three budgets, 3 x 4 = 12. The
    // invoiced one now comes in; the annulled one stays out of both.
    EXPECT_EQ(r.borradas, 8);
    EXPECT_EQ(r.copiadas, 12);
    const int refresh[] = {4, 4, 4, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(costRowsOf(QStringLiteral("000%1").arg(i + 1)), refresh[i]) << i + 1;
}

TEST_F(CostStructure, SynchronisationComparesBudgetNumbersNotCounts)
{
    smallBudget("0001");
    // A root left from another budget: one budget counted, one cost root present.
    CreaRaizCostes(*capCost, kObra, "0007");
    // Comparing counts would find one budget and one cost root and copy nothing. Going by number,
    // 0001 is missing and its four rows are copied.
    EXPECT_EQ(SincronizaCostes(*capCost, *presup, kObra).copiadas, 4);
    EXPECT_EQ(costRowsOf("0001"), 4);
    // Once there, a second run copies nothing again.
    EXPECT_EQ(SincronizaCostes(*capCost, *presup, kObra).copiadas, 0);
    // The four copied rows and the root of 0007, which the synchronisation does not remove.
    EXPECT_EQ(costRows(), 5);
}

TEST_F(CostStructure, SynchronisationOfOneBudgetLeavesTheOthers)
{
    smallBudget("0001");
    smallBudget("0002");
    EXPECT_EQ(SincronizaCostes(*capCost, *presup, kObra, "0002").copiadas, 4);
    EXPECT_EQ(costRowsOf("0001"), 0);
    EXPECT_EQ(costRowsOf("0002"), 4);
}

TEST_F(CostStructure, ChapterCodeTooLongIsNamedAndNotCut)
{
    smallBudget("0001");
    // The chapter code has three characters and does not fit the cost table. Cut to "10" it would
    // be taken for the chapter of that code, which this budget also has.
    budget({"0001", "100", "0000", "00", "100", "Urbanización", 1, 2});
    budget({"0001", "100", "0001", "100", "U01", "Acera", 9, 1});
    budget({"0001", "10", "0000", "00", "10", "Pintura", 1, 3});
    // The four rows of the small budget and chapter 10. The chapter 100 and its item are skipped,
    // and one warning covers both rows.
    EXPECT_EQ(SincronizaCostes(*capCost, *presup, kObra).copiadas, 5);
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].kind, data::MessageKind::Warning);
    EXPECT_TRUE(answers.entries()[0].text.contains("el capítulo 100 del presupuesto 0001")) << answers.entries()[0].text.toStdString();
    // Only the budget's own chapter "10" is there: nothing of "100" became "10".
    EXPECT_EQ(costRows([](data::Dataset &d) { return d["CAP"].asString() == "10"; }), 1);
    EXPECT_EQ(costRows([](data::Dataset &d) { return d["DENOMPRE"].asString() == "Acera"; }), 0);
}

TEST_F(CostStructure, RefreshKeepsHandMadeRowsAndRecreatesCopies)
{
    smallBudget("0001");
    SincronizaCostes(*capCost, *presup, kObra);
    // A hand-made chapter, and a copied row the budget no longer has.
    capCost->append();
    (*capCost)["NOBRA"].setValue(kObra);
    (*capCost)["NUMPRE"].setValue("0001");
    (*capCost)["CAP"].setValue("05");
    (*capCost)["NIVEL"].setValue(1);
    (*capCost)["DENOMPRE"].setValue("Imprevistos");
    (*capCost)["PRESUP"].setValue(false);
    capCost->post();
    capCost->append();
    (*capCost)["NOBRA"].setValue(kObra);
    (*capCost)["NUMPRE"].setValue("0001");
    (*capCost)["CAP"].setValue("09");
    (*capCost)["NIVEL"].setValue(1);
    (*capCost)["DENOMPRE"].setValue("Borrado del presupuesto");
    (*capCost)["PRESUP"].setValue(true);
    capCost->post();

    const ResultadoCostes r = RefrescaCostes(*capCost, *presup, cert.get(), kObra);
    // The table held six rows. Those marked PRESUP go, the four copies and chapter 09; the
    // hand-made chapter stays.
    EXPECT_EQ(r.borradas, 5);
    EXPECT_EQ(r.copiadas, 4);
    // Four rows copied again and the hand-made chapter. Chapter 09 does not return, because the
    // budget has no such row.
    EXPECT_EQ(costRows(), 5);
    EXPECT_EQ(costRows([](data::Dataset &d) { return d["DENOMPRE"].asString() == "Imprevistos"; }), 1);
    EXPECT_EQ(costRows([](data::Dataset &d) { return d["CAP"].asString() == "09"; }), 0);
}

TEST_F(CostStructure, RefreshBringsCertificationOnlyItemsOfLiveBudgets)
{
    smallBudget("0001");
    smallBudget("0002", "A");
    // Mirrors of budget rows, and one item certified only, in each budget.
    certRow({"0001", "01", "0001", "01", "E01", "Excavación", 9, 1});
    // Item 0003 is in the certification but not in the budget, while the row before it repeats an
    // item the budget has.
    certRow({"0001", "01", "0003", "01", "E03", "Exceso de medición", 9, 3});
    certRow({"0002", "01", "0003", "01", "E03", "Anulado", 9, 3});
    RefrescaCostes(*capCost, *presup, cert.get(), kObra);
    // The budget's four rows plus the item only certified; the repeated one adds no second row.
    EXPECT_EQ(costRowsOf("0001"), 5);
    EXPECT_EQ(costRows([](data::Dataset &d) { return d["DENOMPRE"].asString() == "Exceso de medición"; }), 1);
    // The state of the budget's root also decides for certified rows, so the item of the annulled
    // budget is not brought in.
    EXPECT_EQ(costRowsOf("0002"), 0);
}

// A budget larger than the window of rows a cursor keeps: every row is copied, not only those
// the first screenful of the budget holds.
TEST_F(CostStructure, LargeBudgetIsCopiedWhole)
{
    {
        // Holds one lock over all the appends of the block and gives it up at its end, before the
        // budget is copied.
        data::TableLockGuard lock(*presup);
        budget({"0001", "00", "0000", "", "0001", "Bloque de viviendas", 0, 0});
        for (int c = 1; c <= 20; ++c) {
            // Padded with zeros to the width of the keys: chapters run from "01" to "20" and items
            // from "0001" to "0100". The codes, c x 1000 + i, do not repeat across chapters.
            const QString cap = QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
            budget({"0001", cap, "0000", "0001", cap, "Capítulo " + cap, 1, double(c)});
            for (int i = 1; i <= 100; ++i)
                budget({"0001", cap, QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), cap, QStringLiteral("P%1").arg(c * 1000 + i),
                        "Partida", 9, double(i)});
        }
    }
    // One root, 20 chapters and 20 x 100 items make 2021.
    EXPECT_EQ(SincronizaCostes(*capCost, *presup, kObra).copiadas, 2021);
    EXPECT_EQ(RefrescaCostes(*capCost, *presup, cert.get(), kObra).copiadas, 2021);
    EXPECT_EQ(costRows(), 2021);
}

TEST_F(CostStructure, PickingAnItemTwiceAddsOneRow)
{
    smallBudget("0001");
    presup->setIndexFieldNames("NUMPRE;MASTER;NIVEL;ORDEN");
    ASSERT_TRUE(presup->locate("NUMPRE;CODIGO", {"0001", "E02"}));
    // The item comes from the current row of presup. The second call finds its keys in the
    // structure and returns false without writing.
    EXPECT_TRUE(PartidaCosteElegida(*capCost, *presup, kObra));
    EXPECT_FALSE(PartidaCosteElegida(*capCost, *presup, kObra));
    // Only the picked item is added; its chapter and root are not created with it.
    EXPECT_EQ(costRows(), 1);
    capCost->first();
    EXPECT_EQ((*capCost)["SUBCAP"].asString(), "0002");
    EXPECT_EQ((*capCost)["DESC"].asString(), "Texto de Hormigón");
    EXPECT_DOUBLE_EQ((*capCost)["ORDEN"].asFloat(), 2);
    // The same item numbers in another budget are another row.
    smallBudget("0002");
    ASSERT_TRUE(presup->locate("NUMPRE;CODIGO", {"0002", "E02"}));
    EXPECT_TRUE(PartidaCosteElegida(*capCost, *presup, kObra));
    // The cursor of the cost table is left on the row just made, so the caller can read it at
    // once.
    EXPECT_EQ((*capCost)["NUMPRE"].asString(), "0002");
}

TEST_F(CostStructure, PickOfAnItemWhoseChapterDoesNotFitIsRefused)
{
    budget({"0001", "100", "0001", "100", "U01", "Acera", 9, 1});
    presup->first();
    try {
        // A single pick is refused with an exception, where the synchronisation warns and goes on
        // with the other rows.
        PartidaCosteElegida(*capCost, *presup, kObra);
        // Reached only if no exception came, which would mean the item was taken.
        FAIL() << "accepted";
    } catch (const core::Refusal &e) {
        EXPECT_TRUE(e.message().contains("capítulo 100")) << e.message().toStdString();
    }
    EXPECT_EQ(costRows(), 0);
}

// A failure half-way leaves the structure as it was: no budget half copied, no copied rows lost.
TEST_F(CostStructure, FailedBuildPutsEverythingBack)
{
    smallBudget("0001");
    smallBudget("0002");
    int writes = 0;
    // Counts the writes to the cost table and throws on the sixth, before the eight rows are all
    // in. Writes made while restoring are neither counted nor stopped, or the rollback itself
    // would fail.
    data::WriteScope::setWriteProbe([&](const QString &table, bool restoring) {
        if (!restoring && table.contains("CAPCOST", Qt::CaseInsensitive) && ++writes == 6)
            throw core::Error("disco lleno");
    });
    EXPECT_THROW(SincronizaCostes(*capCost, *presup, kObra), core::Error);
    // The probe is static and refers to the local counter, so it has to be removed before anything
    // else writes.
    data::WriteScope::setWriteProbe({});
    // The rows were put back underneath the open table, so it reads them again before they are
    // counted.
    capCost->refresh();
    EXPECT_EQ(costRows(), 0);

    SincronizaCostes(*capCost, *presup, kObra);
    // The count starts again, since the build just done is not part of this case. A refresh has
    // eight rows to delete and eight to copy, so the twelfth write falls before it can finish.
    writes = 0;
    data::WriteScope::setWriteProbe([&](const QString &table, bool restoring) {
        if (!restoring && table.contains("CAPCOST", Qt::CaseInsensitive) && ++writes == 12)
            throw core::Error("disco lleno");
    });
    EXPECT_THROW(RefrescaCostes(*capCost, *presup, cert.get(), kObra), core::Error);
    data::WriteScope::setWriteProbe({});
    capCost->refresh();
    // The eight rows from before the refresh are all back, although some or all had already been
    // deleted when it failed.
    EXPECT_EQ(costRows(), 8);
}

} // namespace
