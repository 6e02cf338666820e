// Cost against budget: building the structure from the budget, hand-made chapters, the chapter
// totals of a works and the figures of a budget item.

#include "CostsFixture.h"

#include "core/PimbrelError.h"
#include "costs/ControlCostes.h"
#include "data/MemTable.h"
#include "workreports/ReglasVentanaPartes.h"

#include <gtest/gtest.h>

namespace {

using costs_test::FilaPresup;
using costs_test::kObra;
using costs_test::WorksFolder;
using data::Currency;
using namespace costs;

// Expected amounts go through the same type as the results, so they are compared as currency and
// not as doubles.
Currency eur(double v)
{
    return Currency::fromDouble(v);
}

// Adds the general tables, which hold entries, labour and materials of several works, to the works
// folder's budget and cost structure. The helpers write single lines, and the totals are then
// worked out from both sides.
class CostControl : public WorksFolder {
protected:
    void SetUp() override
    {
        // The base opens the works tables first. The general data must exist under root before a
        // connection to it is made, and the tables need that connection.
        WorksFolder::SetUp();
        root.withGeneral();
        general = std::make_unique<data::Connection>(root.general());
        saldos = std::make_unique<data::Table>(*general, QStringLiteral("Saldos.dbf"));
        personal = std::make_unique<data::Table>(*general, QStringLiteral("PartePersonal.dbf"));
        materiales = std::make_unique<data::Table>(*general, QStringLiteral("ParteMaterial.dbf"));
        for (data::Table *t : {saldos.get(), personal.get(), materiales.get()})
            t->open();
    }

    // Writes one account entry. TIPCUEN decides whether it is a cost (P and X count, C does not),
    // and obra can be changed to place the entry in another works.
    void entry(const char *tipo, const char *numpre, const char *cap, double importe, const QString &obra = kObra)
    {
        saldos->append();
        (*saldos)["TIPCUEN"].setValue(QString::fromLatin1(tipo));
        (*saldos)["OBRA"].setValue(obra);
        (*saldos)["NUMPRE"].setValue(QString::fromLatin1(numpre));
        (*saldos)["CAP"].setValue(QString::fromLatin1(cap));
        (*saldos)["IMPORTE"].setValue(importe);
        (*saldos)["DATAFAC"].setValue(QDate(2026, 3, 1));
        saldos->post();
    }
    // Writes one labour line: hn and he are normal and extra hours, chn and che their hour costs.
    // Empty numpre or cap makes a line not imputed to a budget or chapter; partcost is needed only
    // by the tests on a single item.
    void labour(const char *numpre, const char *cap, const char *cat, double hn, double he, double chn, double che,
                const char *partcost = "")
    {
        personal->append();
        (*personal)["NOBRA"].setValue(kObra);
        (*personal)["NUMPRE"].setValue(QString::fromLatin1(numpre));
        (*personal)["CAPCOST"].setValue(QString::fromLatin1(cap));
        (*personal)["PARTCOST"].setValue(QString::fromLatin1(partcost));
        (*personal)["CODCATE"].setValue(QString::fromLatin1(cat));
        (*personal)["CANTHN"].setValue(hn);
        (*personal)["CANTHE"].setValue(he);
        (*personal)["PREUCOSTHN"].setValue(chn);
        (*personal)["PREUCOSTHE"].setValue(che);
        (*personal)["DATA"].setValue(QDate(2026, 3, 2));
        personal->post();
    }
    // Writes an item under chapter cap with its unit price and quantity. FilaPresup has no place
    // for those two, so the row is posted first and then edited; last() relies on the new row
    // being the last in the order presup has then.
    void item(const QString &numpre, const QString &cap, const QString &subcap, double orden, double premob, double cant)
    {
        budget({numpre, cap, subcap, cap, "P" + subcap, "Partida " + subcap, 9, orden});
        presup->last();
        presup->edit();
        (*presup)["PREMOB"].setValue(premob);
        (*presup)["CANT"].setValue(cant);
        presup->post();
    }
    TotalesCostes totals() { return CalculaTotalesCostes(*capCost, *presup, *saldos, *personal, kObra); }

    // Declared before the tables that use it, so it is destroyed after them.
    std::unique_ptr<data::Connection> general;
    std::unique_ptr<data::Table> saldos, personal, materiales;
};

TEST_F(CostControl, FirstCopyTakesRootsAndChaptersOnlyAndOnlyIntoAnEmptyStructure)
{
    smallBudget("0001");
    const ResultadoCostes r = CopiaEstructuraPresupuesto(*capCost, *presup, kObra);
    // The budget has four rows, and the two items are left out, which leaves the root and chapter
    // 01.
    EXPECT_EQ(r.copiadas, 2);
    ASSERT_FALSE(answers.progressPositions().empty());
    EXPECT_EQ(answers.progressPositions().back(), 2);   // the bar went through both rows
    EXPECT_EQ(costRows(), 2);
    EXPECT_EQ(costRows([](data::Dataset &d) { return d["NIVEL"].asInteger() == 9; }), 0);
    EXPECT_EQ(costRows([](data::Dataset &d) { return d["PRESUP"].asBoolean(); }), 2);
    // A structure that has rows is left alone.
    smallBudget("0002");
    // Even a budget the structure does not know yet is not added, because the test is whether the
    // structure has rows, not which ones.
    EXPECT_EQ(CopiaEstructuraPresupuesto(*capCost, *presup, kObra).copiadas, 0);
    EXPECT_EQ(costRows(), 2);
}

TEST_F(CostControl, HandMadeChaptersAreNumberedAfterTheLastAndSurviveARestructure)
{
    budget({"0001", "00", "0000", "00", "00", "Vivienda", 0, 1});
    CopiaEstructuraPresupuesto(*capCost, *presup, kObra);
    // With only the root copied, numbering starts at 01, and the next call goes on from the
    // chapter just made.
    EXPECT_EQ(NuevoCapituloCoste(*capCost, kObra, "0001", "Gastos generales"), "01");
    EXPECT_EQ(NuevoCapituloCoste(*capCost, kObra, "0001", "Alquileres"), "02");
    // The cursor is left on the new row. PRESUP false is what marks it as made by hand, and a
    // later restructure goes by that mark.
    EXPECT_EQ((*capCost)["CAP"].asString(), "02");
    EXPECT_FALSE((*capCost)["PRESUP"].asBoolean());
    EXPECT_EQ((*capCost)["NIVEL"].asInteger(), 1);

    // Refused, nothing written: a budget absent from the structure, an empty name.
    const int antes = costRows();
    EXPECT_THROW(NuevoCapituloCoste(*capCost, kObra, "0009", "Otro"), core::Refusal);
    EXPECT_THROW(NuevoCapituloCoste(*capCost, kObra, "0001", "  "), core::Refusal);
    EXPECT_EQ(costRows(), antes);

    // A restructure replaces copied rows (renames of them are lost) and keeps the hand-made ones.
    smallBudget("0002");
    // The root was copied from the budget, so its new name sits on a row that the restructure
    // deletes and copies again.
    capCost->locate("NUMPRE;CAP", {"0001", "00"});
    RenombraCapituloCoste(*capCost, "Renombrado");
    ReestructuraCostes(*capCost, *presup, nullptr, kObra);
    EXPECT_EQ(costRows([](data::Dataset &d) { return d["DENOMPRE"].asString() == "Alquileres"; }), 1);
    EXPECT_EQ(costRows([](data::Dataset &d) { return d["DENOMPRE"].asString() == "Renombrado"; }), 0);
    // The first copy would have taken two rows of this budget; a restructure takes all four.
    EXPECT_EQ(costRowsOf("0002"), 4);   // every level of the new budget, items included
}

TEST_F(CostControl, OnlyHandMadeChaptersAreDeletedAndOnlyOnYes)
{
    smallBudget("0001");
    CopiaEstructuraPresupuesto(*capCost, *presup, kObra);
    // The copy left 00 and 01, so the hand-made chapter is numbered 02.
    NuevoCapituloCoste(*capCost, kObra, "0001", "Gastos generales");
    // Drops what has been recorded so far, so that the empty list checked below speaks only of the
    // deletions.
    answers.clear();

    // A copied chapter and a root: nothing asked, nothing deleted.
    for (const char *cap : {"00", "01"}) {
        ASSERT_TRUE(capCost->locate("NUMPRE;CAP", {"0001", cap}));
        EXPECT_FALSE(BorraCapituloCoste(*capCost));
    }
    EXPECT_TRUE(answers.texts().isEmpty());

    ASSERT_TRUE(capCost->locate("NUMPRE;CAP", {"0001", "02"}));
    // The reply is queued before the call that asks. After a No the row stays, so root, chapter 01
    // and chapter 02 still make three.
    answers.answer(data::Answer::No);
    EXPECT_FALSE(BorraCapituloCoste(*capCost));
    EXPECT_EQ(costRows(), 3);
    // Counting the rows moved the cursor to the end of the table, so the chapter has to be found
    // again before it can be deleted.
    ASSERT_TRUE(capCost->locate("NUMPRE;CAP", {"0001", "02"}));
    answers.answer(data::Answer::Yes);
    EXPECT_TRUE(BorraCapituloCoste(*capCost));
    EXPECT_EQ(costRows(), 2);
    EXPECT_TRUE(answers.texts().last().contains("¿ Desea eliminar el capítulo Gastos generales del coste ?"));
}

TEST_F(CostControl, TotalsCountCostEntriesOfChaptersPresentAndEveryLabourLine)
{
    budget({"0001", "00", "0000", "00", "00", "Vivienda", 0, 1});
    budget({"0001", "01", "0000", "00", "01", "Cimentación", 1, 1});
    budget({"0001", "02", "0000", "00", "02", "Estructura", 1, 2});
    budget({"0001", "05", "0000", "00", "05", "Cubierta", 1, 3});
    item("0001", "01", "0001", 1, 10, 3);     // 30
    item("0001", "02", "0001", 1, 12.5, 2);   // 25
    item("0001", "05", "0001", 1, 100, 1);    // 100: a chapter numbered past the count still counts
    item("0001", "06", "0001", 1, 1000, 1);   // no chapter 06 in the structure: not counted
    // Copies the root and the three chapters but no items; the items' amounts are read from the
    // budget itself.
    CopiaEstructuraPresupuesto(*capCost, *presup, kObra);

    entry("P", "0001", "01", 200);
    entry("X", "0001", "01", 50);
    entry("X", "0001", "05", 7.5);
    entry("C", "0001", "01", 999);   // a client entry with a chapter is no cost
    entry("P", "0001", "", 888);     // budget without chapter: counted nowhere
    entry("P", "0001", "01", 777, "002/2026");
    labour("0001", "01", "001", 8, 2, 15, 20);   // every hour at the normal cost: 150
    labour("0001", "", "001", 4, 0, 10, 10);     // not imputed: the budget's and the works' labour
    labour("", "", "001", 1, 0, 5, 5);

    const TotalesCostes t = totals();
    // The root is not counted as a chapter. Chapters 01, 02 and 05 make three, although the
    // highest number is 5.
    EXPECT_EQ(t.numCapitulos, 3);
    // 200 + 50 + 7.5. The client entry, the one without chapter and the one of the other works are
    // left out.
    EXPECT_EQ(t.entradas, eur(257.5));
    // (8 + 2) x 15 = 150, then 4 x 10 = 40 and 1 x 5 = 5. Labour counts without a chapter, and
    // even without a budget, unlike the entries.
    EXPECT_EQ(t.manoObra, eur(195));
    EXPECT_EQ(t.costeObra(), eur(452.5));
    // 30 + 25 + 100; the 1000 of chapter 06 is missing because the structure has no such chapter.
    EXPECT_EQ(t.presupuesto, eur(155));

    struct Caso {
        const char *cap;
        double entradas, manoObra, presupuesto;
    } casos[] = {{"01", 250, 150, 30}, {"02", 0, 0, 25}, {"05", 7.5, 0, 100}, {"", 257.5, 190, 155}};
    // The empty chapter stands for the whole budget: its labour is 150 + 40 = 190, and the 5
    // without a budget number appears only in the works total. Chapter 02 has a budget but no
    // cost, and must give zeros.
    for (const Caso &c : casos) {
        const FigurasNodo f = FigurasDeNodo(t, "0001", QString::fromLatin1(c.cap));
        EXPECT_EQ(f.entradas, eur(c.entradas)) << c.cap;
        EXPECT_EQ(f.manoObra, eur(c.manoObra)) << c.cap;
        EXPECT_EQ(f.presupuesto, eur(c.presupuesto)) << c.cap;
        EXPECT_EQ(f.total(), eur(c.entradas + c.manoObra)) << c.cap;
    }
}

TEST_F(CostControl, AnnulledBudgetsAddNothingToTheBudgetFigures)
{
    smallBudget("0001", "A");
    // The items made by smallBudget carry no price or quantity, so only the two rows added with
    // item() could give an amount: 10 in the annulled budget and 20 in the live one.
    item("0001", "01", "0003", 3, 10, 1);
    smallBudget("0002");
    item("0002", "01", "0003", 3, 20, 1);
    CopiaEstructuraPresupuesto(*capCost, *presup, kObra);
    EXPECT_EQ(totals().presupuesto, eur(20));
}

TEST_F(CostControl, BudgetAmountRoundsUnitPriceBeforeQuantity)
{
    item("0001", "01", "0001", 1, 10.005, 3);
    // The item just posted is still the current row. MEDAUX and BENIND are percentages added one
    // after the other to the unit price.
    presup->edit();
    (*presup)["MEDAUX"].setValue(2.0);
    (*presup)["BENIND"].setValue(13.0);
    presup->post();
    // 10.005 x 1.02 = 10.2051 -> 10.21; x 1.13 = 11.5373 -> 11.54; x 3 = 34.62
    EXPECT_EQ(ImportePresupuesto(*presup, 2), eur(34.62));
}

TEST_F(CostControl, ItemCostsSummariseByCategoryAndMaterial)
{
    // Labour: one category, lines at different hour costs; extra hours cost the normal rate.
    labour("0001", "01", "001", 8, 0, 10, 30, "0001");
    // Four hours at 20 make 80; the extra hour cost of 30 is not used.
    labour("0001", "01", "001", 2, 2, 20, 30, "0001");
    labour("0001", "01", "002", 5, 0, 12, 12, "0001");
    // Materials: one material at 10, 20, then 30 in date order, entered out of order.
    auto mat = [&](const QDate &d, double precio, double cant) {
        materiales->append();
        (*materiales)["NOBRA"].setValue(kObra);
        (*materiales)["CODMAT"].setValue("000000000000123");
        (*materiales)["DESC"].setValue("Cemento");
        (*materiales)["UD"].setValue("SAC");
        (*materiales)["DATA"].setValue(d);
        (*materiales)["CANT"].setValue(cant);
        (*materiales)["PREUCOST"].setValue(precio);
        materiales->post();
    };
    // Averaging each price with the running one in the order entered would give 10, 20 and 20,
    // while date order ends at 22.5.
    mat(QDate(2026, 3, 1), 10, 1);
    mat(QDate(2026, 3, 3), 30, 2);
    mat(QDate(2026, 3, 2), 20, 1);
    // Labour is read in the order of the keys it is imputed to. Materials are ordered by code
    // alone, so the order by date has to come from DATA in the calculation.
    personal->setIndexFieldNames("NOBRA;NUMPRE;CAPCOST;PARTCOST;MASTERCOST;DATA");
    materiales->setIndexFieldNames("CODMAT");

    const CostesPartes c = CalculaCostesPartes(*personal, *materiales, nullptr, 2, 2);
    EXPECT_EQ(c.manoObra, eur(80 + 80 + 60));
    ASSERT_EQ(c.categorias.size(), 2u);
    // Category 001 has 8 hours from one line and 2 + 2 from the other, extra hours included.
    EXPECT_DOUBLE_EQ(c.categorias[0].horas, 12);
    // The category's hour cost is its lines' cost over their hours, not the first line's 10.
    EXPECT_DOUBLE_EQ(c.categorias[0].precioHora(), 160.0 / 12);
    ASSERT_EQ(c.resumenMateriales.size(), 1u);
    EXPECT_DOUBLE_EQ(c.resumenMateriales[0].cant, 4);
    EXPECT_EQ(c.resumenMateriales[0].precio, eur(22.5));   // 10, 20 -> 15; then 30 -> 22.5
    // The amount is the sum of price x quantity line by line, here 10 x 1 + 20 x 1 + 30 x 2. With
    // labour of 220 the total is 310.
    EXPECT_EQ(c.materiales, eur(10 + 20 + 60));
    EXPECT_EQ(c.total(), eur(310));
}

// The cost per unit is the cost over the certified quantity, and the percentage is its distance
// from the budget per unit: 100 / 10 = 10 against 8 gives 2 / 8 = 25 %. Each divisor can be zero,
// and each zero has its own outcome in the table.
TEST_F(CostControl, ComparisonPerCertifiedUnit)
{
    struct Caso {
        double coste, cantCert, presupUnidad;
        double porUnidad;
        bool hayPorcentaje;
        double porcentaje;
    } casos[] = {
        {100, 10, 8, 10, true, 25},      // dearer than budgeted
        {0, 10, 8, 0, true, -100},       // no lines at all: -100 %
        {100, 0, 8, 0, true, -100},      // nothing certified: no cost per unit
        {100, 10, 0, 10, false, 0},      // no budget per unit: no percentage
    };
    for (const Caso &k : casos) {
        const Comparacion c = Compara(eur(k.coste), k.cantCert, eur(k.presupUnidad));
        EXPECT_EQ(c.porUnidad, eur(k.porUnidad)) << k.coste << "/" << k.cantCert;
        EXPECT_EQ(c.hayPorcentaje, k.hayPorcentaje);
        // Without a budget per unit the percentage has no meaning, so only the flag is checked.
        if (k.hayPorcentaje)
            EXPECT_NEAR(c.porcentaje, k.porcentaje, 1e-9);
    }
}

TEST_F(CostControl, BudgetPerUnitFromTheDecomposition)
{
    data::Table descomp(*conn, QStringLiteral("DESCOMP.DBF"));
    descomp.open();
    // Adds one decomposition line. Its cost is quantity x factor x price, and TIPO decides which
    // of the two sums it goes to, if either.
    auto linea = [&](const char *tipo, double cant, double factor, double pcost) {
        descomp.append();
        descomp["TIPO"].setValue(QString::fromLatin1(tipo));
        descomp["CANT"].setValue(cant);
        descomp["FACTOR"].setValue(factor);
        descomp["PCOST"].setValue(pcost);
        descomp.post();
    };
    linea("0", 0.5, 1, 15);   // labour 7.50
    linea("1", 2, 1.05, 3);   // materials 6.30
    linea("2", 1, 1, 99);     // other kinds count in neither
    linea("", 1, 1, 50);      // a text line
    // 0.5 x 1 x 15 = 7.50 and 2 x 1.05 x 3 = 6.30. The 99 and the 50 would show at once if their
    // lines were counted.
    const PresupuestoUnidad p = PresupuestoPorUnidad(descomp, 2);
    EXPECT_EQ(p.manoObra, eur(7.5));
    EXPECT_EQ(p.materiales, eur(6.3));
}

// Needs no tables, so it is a plain test. Today's date is passed in, which keeps the expected
// dates fixed whatever day the test runs.
TEST(CostListingPeriod, EmptyDatesAndTheSecurityDate)
{
    const QDate hoy(2026, 6, 15);
    struct Caso {
        const char *nombre;
        int mesLimit;
        QDate fechaLimit;
        QDate desde;
        QDate esperado;
    } casos[] = {
        {"three months back", 3, {}, QDate(2026, 1, 1), QDate(2026, 3, 17)},
        {"security date later", 3, QDate(2026, 4, 1), QDate(2026, 1, 1), QDate(2026, 4, 1)},
        {"no months: today", 0, {}, QDate(2026, 1, 1), hoy},
        {"a start after the limit stays", 3, {}, QDate(2026, 5, 1), QDate(2026, 5, 1)},
        {"empty start: the limit", 3, {}, QDate(), QDate(2026, 3, 17)},
    };
    for (const Caso &c : casos) {
        // The limit is the later of today less the months and the fixed security date. In the
        // second case 1 April beats 17 March; with no months and no fixed date, today itself is
        // the limit.
        const std::optional<QDate> limite = workreports::FechaSeguridad(true, c.mesLimit, c.fechaLimit, hoy);
        // The start can only be moved forward to the limit: 1 January becomes 17 March, but 1 May
        // stays. An empty start takes the limit.
        EXPECT_EQ(PeriodoListadoCostes(c.desde, {}, limite).desde, c.esperado) << c.nombre;
    }
    // Without a limit (exempt user, no security date) empty dates cover everything.
    const PeriodoListado p = PeriodoListadoCostes({}, {}, std::nullopt);
    EXPECT_EQ(p.desde, QDate(1980, 1, 1));
    EXPECT_EQ(p.hasta, QDate(2100, 12, 31));
}

} // namespace
