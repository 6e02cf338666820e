// The rows of the cost listing: chapters with the cost entries of the period, and the summaries
// of the works' reports of the period.

#include "CostsFixture.h"

#include "costs/ControlCostes.h"
#include "costs/EstructuraCostes.h"
#include "costs/ListadoCostes.h"
#include "costs/ui/TFrameParamCostes.h"
#include "data/MemTable.h"
#include "reports/ui/TFrameListado.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QToolButton>

namespace {

using costs_test::kObra;
using costs_test::WorksFolder;
using R = std::vector<std::pair<const char *, QVariant>>;

// Sets up a works with two budgets and their cost structure beside the general tables, then checks
// the report tables that PreparaListadoCostes fills. Helpers write rows directly into the general
// tables, and the listing reads those together with the works' own structure. Chapters come back
// in frCapCostes, and the entries belonging to a chapter are reached by asking frSaldos for the
// rows of that chapter's index. Labour and material summaries have tables of their own. The
// closing test needs none of this: it drives the parameter frame alone.
class CostListing : public WorksFolder {
protected:
    void SetUp() override
    {
        WorksFolder::SetUp();
        root.withGeneral();
        general = std::make_unique<data::Connection>(root.general());
        smallBudget("0001");
        smallBudget("0002", {}, "Garaje");
        // Copied once both budgets exist, so the structure holds two roots and two chapters, the
        // four rows the first test counts.
        costs::CopiaEstructuraPresupuesto(*capCost, *presup, kObra);
        // Categories 001 and 002 share a group and 003 has none, which lets the summary test tell
        // grouped rows from a category standing alone.
        fill("Profesiones.dbf", {R{{"CODI", "001"}, {"DESCCURTA", "OFICIAL 1ª"}, {"GRUPO", "OFICIALES"}},
                                 R{{"CODI", "002"}, {"DESCCURTA", "OFICIAL 2ª"}, {"GRUPO", "OFICIALES"}},
                                 R{{"CODI", "003"}, {"DESCCURTA", "PEÓN"}}});
    }
    // Sets only the fields named in each row and posts it before the next append, so one call can
    // add several records to a table.
    void fill(const char *table, const std::vector<R> &rows)
    {
        data::Table t(*general, QString::fromLatin1(table));
        t.open();
        for (const R &row : rows) {
            t.append();
            for (const auto &[f, v] : row)
                t[QLatin1String(f)].setValue(v);
            t.post();
        }
    }
    void report(int num, const char *numpre, const QDate &d)
    {
        fill("Partes.dbf", {R{{"NUMPART", num}, {"NOBRA", kObra}, {"NUMPRE", numpre}, {"TIPO", "A"}, {"DATA", d}}});
    }
    // The row has no NUMPART; what it shares with the header written by report() is works, budget,
    // TIPO and date, so these must agree in both calls. Normal and invoiced hours get the same
    // amount, so the tests do not tell which of the two the summary adds up.
    void labour(const char *numpre, const QDate &d, const char *cat, double cantFact, double coste)
    {
        fill("PartePersonal.dbf", {R{{"NOBRA", kObra}, {"NUMPRE", numpre}, {"TIPO", "A"}, {"DATA", d}, {"CODCATE", cat},
                                     {"CANTHN", cantFact}, {"CANTFACT", cantFact}, {"PREUCOSTHN", coste}}});
    }
    // Here the report's type goes in TIPPART, while TIPO is the row's own "M"; in labour rows the
    // report's type is in TIPO.
    void material(const char *numpre, const QDate &d, double cant, double coste, bool comp)
    {
        fill("ParteMaterial.dbf", {R{{"NOBRA", kObra}, {"NUMPRE", numpre}, {"TIPPART", "A"}, {"TIPO", "M"}, {"DATA", d},
                                     {"CODMAT", "000000000000123"}, {"DESC", "Cemento"}, {"CANT", cant},
                                     {"PREUCOST", coste}, {"COMP", comp}}});
    }
    // Leaves NUMAP unset, which is enough where only totals and row counts are checked.
    void entry(const char *tipo, const char *numpre, const char *cap, const QDate &d, double importe)
    {
        fill("Saldos.dbf", {R{{"TIPCUEN", tipo}, {"OBRA", kObra}, {"NUMPRE", numpre}, {"CAP", cap}, {"DATAFAC", d},
                              {"IMPORTE", importe}, {"CONCEPTO", "Gasto"}}});
    }
    // An empty budget asks for all of them. The dates go through PeriodoListadoCostes first, so a
    // null date becomes a wide limit instead of reaching the options as null.
    std::optional<reports::InformePresupuesto> listing(const QString &numPre, const QDate &desde, const QDate &hasta)
    {
        costs::OpcionesListadoCostes op;
        op.obra = kObra;
        op.numPre = numPre;
        const costs::PeriodoListado p = costs::PeriodoListadoCostes(desde, hasta, std::nullopt);
        op.desde = p.desde;
        op.hasta = p.hasta;
        return costs::PreparaListadoCostes(*general, *conn, op);
    }

    std::unique_ptr<data::Connection> general;
};

TEST_F(CostListing, ChaptersWithTheirCostEntriesOfThePeriod)
{
    const QDate marzo(2026, 3, 10), mayo(2026, 5, 10);
    entry("P", "0001", "01", marzo, 100);
    entry("X", "0001", "01", marzo, 20);
    entry("C", "0001", "01", marzo, 5000);   // no cost
    entry("P", "0001", "01", mayo, 300);     // out of the period
    entry("X", "0002", "01", marzo, 7);

    // Chapter 01 of budget 0001 must total 100 + 20 = 120: the "C" entry is not a cost and the one
    // of May is outside the range.
    auto inf = listing({}, QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_TRUE(inf);
    const reports::ReportTable &caps = inf->tabla("frCapCostes");
    const reports::ReportTable &saldos = inf->tabla("frSaldos");
    ASSERT_EQ(caps.rowCount(), 4);   // two roots, two chapters
    // Rows run root, chapter, root, chapter, so index 1 is the chapter of 0001 and index 3 that of
    // 0002.
    EXPECT_EQ(caps.value(1, "DENOMPRE").toString(), "Cimentación");
    EXPECT_DOUBLE_EQ(caps.value(1, "TOTAL").toDouble(), 120);
    EXPECT_EQ(saldos.rowsOf(1).size(), 2);
    EXPECT_DOUBLE_EQ(caps.value(3, "TOTAL").toDouble(), 7);
    EXPECT_EQ(inf->tabla("Cabecera").value(0, "COL2").toString(), "Desde : 01/03/2026 Hasta : 31/03/2026");

    // One budget: its rows alone.
    inf = listing("0002", {}, {});
    ASSERT_TRUE(inf);
    EXPECT_EQ(inf->tabla("frCapCostes").rowCount(), 2);
    // Both dates were null, and the heading shows the limits put in their place.
    EXPECT_EQ(inf->tabla("Cabecera").value(0, "COL2").toString(), "Desde : 01/01/1980 Hasta : 31/12/2100");
}

TEST_F(CostListing, ReportSummariesGroupCategoriesAndLeaveCheckedMaterialsOut)
{
    const QDate d1(2026, 3, 2), d2(2026, 3, 3);
    report(1, "0001", d1);
    report(2, "0002", d2);
    labour("0001", d1, "001", 6, 10);   // two categories of one group: one row,
    labour("0001", d1, "002", 2, 18);   // 8 hours at (6 x 10 + 2 x 18) / 8 = 12
    labour("0001", d1, "003", 4, 9);
    labour("0002", d2, "003", 1, 9);
    material("0001", d1, 2, 10, false);
    material("0001", d1, 5, 99, true);   // checked against its delivery note: reaches cost by the invoice

    auto inf = listing("0001", {}, {});
    ASSERT_TRUE(inf);
    const reports::ReportTable &cat = inf->tabla("frResumenCategorias");
    // One row for the group OFICIALES and one for category 003, which has no group.
    ASSERT_EQ(cat.rowCount(), 2);
    EXPECT_EQ(cat.value(0, "GRUPO").toString(), "OFICIALES");
    EXPECT_DOUBLE_EQ(cat.value(0, "CANT").toDouble(), 8);
    EXPECT_DOUBLE_EQ(cat.value(0, "PCOST").toDouble(), 12);
    EXPECT_DOUBLE_EQ(cat.value(1, "CANT").toDouble(), 4);   // the other budget's report is not listed
    const reports::ReportTable &mat = inf->tabla("frResumen");
    // Only the unchecked delivery remains. Had the checked one been added, the quantity would be 7
    // and not 2.
    ASSERT_EQ(mat.rowCount(), 1);
    EXPECT_DOUBLE_EQ(mat.value(0, "CANT").toDouble(), 2);
    EXPECT_DOUBLE_EQ(mat.value(0, "PCOSTE").toDouble(), 10);

    // Every budget: both reports.
    inf = listing({}, {}, {});
    ASSERT_TRUE(inf);
    // The second row is category 003 again: 4 hours from the first budget and 1 from the other.
    EXPECT_DOUBLE_EQ(inf->tabla("frResumenCategorias").value(1, "CANT").toDouble(), 5);
}

// Every cost entry of the period is listed once, whichever way the listing is asked for: an
// entry on a budget's root, one of no chapter, one of a chapter the structure lacks, one of no
// budget at all, one of another budget; and a works whose structure is its "COSTES" root alone.
TEST_F(CostListing, EveryEntryOnceUnderItsChapterOrTheUnchargedRow)
{
    const QDate d(2026, 3, 10);
    // Gives each entry a NUMAP, so that the test can recognise it in the listing and notice one
    // that is missing or repeated.
    auto numbered = [&](int numap, const char *tipo, const char *numpre, const char *cap, double importe) {
        fill("Saldos.dbf", {R{{"TIPCUEN", tipo}, {"NUMAP", numap}, {"OBRA", kObra}, {"NUMPRE", numpre}, {"CAP", cap},
                              {"DATAFAC", d}, {"IMPORTE", importe}, {"CONCEPTO", "Gasto"}}});
    };
    numbered(1, "P", "0001", "00", 100);   // charged to the budget's root
    numbered(2, "P", "0001", "01", 200);
    numbered(3, "X", "", "", 30);          // the works typed, no budget chosen
    numbered(4, "P", "0001", "", 45);      // a supplier invoice without chapter
    numbered(5, "X", "0001", "07", 5);     // a chapter the structure does not have
    numbered(6, "P", "0002", "01", 7);

    struct Caso {
        const char *nombre;
        QString numPre;
        bool todos, menuInformes;
        std::vector<int> apuntes;   // the entries the listing must hold, each once
    };
    // Entry 3 has no budget, yet it is expected even when only 0001 is asked for; entry 6 belongs
    // to 0002 and drops out.
    const std::vector<int> todosLos{1, 2, 3, 4, 5, 6}, delPrimero{1, 2, 3, 4, 5};
    // The fourth case names a budget and also asks for all of them: the flag wins and all six
    // entries are expected.
    const Caso casos[] = {
        {"ventana, presupuesto 0001", "0001", false, false, delPrimero},
        {"ventana, todas las obras", "", false, false, todosLos},
        {"informes, presupuesto 0001", "0001", false, true, delPrimero},
        {"informes, todas las subobras", "0001", true, true, todosLos},
        {"informes, sin presupuesto", "", false, true, todosLos},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        costs::OpcionesListadoCostes op;
        op.obra = kObra;
        op.numPre = c.numPre;
        op.todosLosPresupuestos = c.todos;
        op.capituloSinImputar = c.menuInformes;
        op.desde = QDate(2026, 1, 1);
        op.hasta = QDate(2026, 12, 31);
        const auto inf = costs::PreparaListadoCostes(*general, *conn, op);
        ASSERT_TRUE(inf);
        const reports::ReportTable &caps = inf->tabla("frCapCostes");
        const reports::ReportTable &saldos = inf->tabla("frSaldos");
        // A vector and not a set, so an entry listed under two chapters shows up as a repeated
        // number in the comparison.
        std::vector<int> vistos;
        double totales = 0;
        for (int r = 0; r < caps.rowCount(); ++r) {
            double suma = 0;
            for (int s : saldos.rowsOf(r)) {
                vistos.push_back(saldos.value(s, "NUMAP").toInt());
                suma += saldos.value(s, "IMPORTE").toDouble();
            }
            // A chapter's printed total must equal the sum of the entries hanging from it,
            // whichever row they were placed under.
            EXPECT_DOUBLE_EQ(caps.value(r, "TOTAL").toDouble(), suma);
            totales += caps.value(r, "TOTAL").toDouble();
            // The reports menu lists chapters: a budget's root is never one of them.
            if (c.menuInformes)
                EXPECT_EQ(caps.value(r, "NIVEL").toInt(), 1) << caps.value(r, "DENOMPRE").toString().toStdString();
        }
        // Entries are collected chapter by chapter, so they are sorted before being compared with
        // the expected numbers.
        std::sort(vistos.begin(), vistos.end());
        EXPECT_EQ(vistos, c.apuntes);
        // The amounts are looked up by NUMAP, with a 0 filling position zero. All six entries make
        // 387; the five of the first case make 380.
        double esperado = 0;
        for (int n : c.apuntes)
            esperado += std::vector<double>{0, 100, 200, 30, 45, 5, 7}[size_t(n)];
        EXPECT_DOUBLE_EQ(totales, esperado);
    }

    // Where they go: on the reports menu the root's entry, the one without chapter and the one
    // of a missing chapter are the budget's uncharged row; the entry of no budget a row of its own.
    costs::OpcionesListadoCostes op;
    op.obra = kObra;
    op.numPre = "0001";
    op.capituloSinImputar = true;
    op.desde = QDate(2026, 1, 1);
    op.hasta = QDate(2026, 12, 31);
    const auto inf = costs::PreparaListadoCostes(*general, *conn, op);
    ASSERT_TRUE(inf);
    const reports::ReportTable &caps = inf->tabla("frCapCostes");
    // Each row is flattened to budget, chapter, name and total, so one comparison covers the order
    // of the rows as well as their content.
    QStringList filas;
    for (int r = 0; r < caps.rowCount(); ++r)
        filas << caps.value(r, "NUMPRE").toString() + "." + caps.value(r, "CAP").toString() + " " +
                     caps.value(r, "DENOMPRE").toString() + " " + QString::number(caps.value(r, "TOTAL").toDouble());
    // The 150 is 100 from the root, 45 without chapter and 5 of the missing chapter 07. The 30
    // belongs to no budget and comes first, under an empty budget number.
    EXPECT_EQ(filas, QStringList({".00 ATENCIÓN - FACTURAS SIN IMPUTACION !!!! 30",
                                  "0001.00 ATENCIÓN - FACTURAS SIN IMPUTACION !!!! 150", "0001.01 Cimentación 200"}));
}

TEST_F(CostListing, AWorksWithoutBudgetListsItsCostsUnderItsOneRoot)
{
    // Another works, whose structure is the root the cost window makes when it has no budget.
    const QString otra = root.addWorks(QStringLiteral("Nave"));
    // The structure is read through this works' own connection, while its entries go to the
    // general tables and are told apart by OBRA.
    data::Connection c(otra);
    data::Table cc(c, QStringLiteral("CAPCOST.DBF"));
    cc.open();
    costs::CreaRaizCostes(cc, "002/2026");
    const QDate d(2026, 3, 10);
    // One entry names the root, 0000 and 00, and the other names neither budget nor chapter. Both
    // must end up under the same row.
    fill("Saldos.dbf", {R{{"TIPCUEN", "X"}, {"NUMAP", 1}, {"OBRA", "002/2026"}, {"NUMPRE", "0000"}, {"CAP", "00"},
                          {"DATAFAC", d}, {"IMPORTE", 500.0}, {"CONCEPTO", "Coste directo"}},
                        R{{"TIPCUEN", "P"}, {"NUMAP", 2}, {"OBRA", "002/2026"}, {"NUMPRE", ""}, {"CAP", ""},
                          {"DATAFAC", d}, {"IMPORTE", 45.0}, {"CONCEPTO", "S/Fra. 12 - Cemento"}}});
    // The four combinations give the same single row and total; only the row's name depends on the
    // reports option.
    for (const bool informes : {false, true})
        for (const bool todos : {false, true}) {
            SCOPED_TRACE(std::string(informes ? "informes" : "ventana") + (todos ? ", todas" : ""));
            costs::OpcionesListadoCostes op;
            op.obra = "002/2026";
            op.todosLosPresupuestos = todos;
            op.capituloSinImputar = informes;
            op.desde = QDate(2026, 1, 1);
            op.hasta = QDate(2026, 12, 31);
            const auto inf = costs::PreparaListadoCostes(*general, c, op);
            ASSERT_TRUE(inf);
            const reports::ReportTable &caps = inf->tabla("frCapCostes");
            // Unlike the works with budgets, the entry without budget gets no row of its own here:
            // it joins the root, and 500 + 45 = 545.
            ASSERT_EQ(caps.rowCount(), 1);
            EXPECT_EQ(caps.value(0, "NUMPRE").toString(), "0000");
            EXPECT_EQ(caps.value(0, "DENOMPRE").toString(),
                      informes ? "ATENCIÓN - FACTURAS SIN IMPUTACION !!!!" : "COSTES");
            EXPECT_DOUBLE_EQ(caps.value(0, "TOTAL").toDouble(), 545);
            EXPECT_EQ(inf->tabla("frSaldos").rowsOf(0).size(), 2);
        }
}

TEST(CostListingFrame, TheLimitHoldsOnEveryResizeAndAllWorksLeavesNoBudget)
{
    TFrameParamCostes f;
    data::MemTable &mem = *f.LocPresupMem;
    for (const char *n : {"0002", "0001"}) {
        mem.append();
        mem["NUMPRE"].setValue(QString::fromLatin1(n));
        mem["DENOMPRE"].setValue(QStringLiteral("Presupuesto ") + QString::fromLatin1(n));
        mem.post();
    }
    // The budgets are in the frame's table before this call, and the code passed is the one left
    // selected.
    f.CargaPresupuestos("0002");
    EXPECT_EQ(f.Presupuesto(), "0002");
    EXPECT_TRUE(f.BuscaBtn->isEnabled());

    f.PonLimite(QDate(2026, 3, 17));
    EXPECT_FALSE(f.FecIniEdt->isEnabled());
    // Puts an earlier date straight into the edit that the limit has just disabled, so the later
    // check proves that the limit is applied again and not merely that the user cannot type.
    reports::PonFecha(f.FecIniEdt, QDate(2020, 1, 1));
    f.show();   // as the dialog shows it: resized once shown, and again with the dialog
    f.resize(520, 310);
    // Delivers the pending resize and layout events; without it the date could be read before the
    // frame has reacted to them.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.Desde(), QDate(2026, 3, 17));

    // Ticking the box empties the budget and disables the combo, but the choice is remembered: the
    // second click brings 0002 back.
    f.TodasObrasChk->click();
    EXPECT_EQ(f.Presupuesto(), "");
    EXPECT_FALSE(f.NumPresupCombo->isEnabled());
    f.TodasObrasChk->click();
    EXPECT_TRUE(f.BuscaBtn->isEnabled());
    EXPECT_EQ(f.Presupuesto(), "0002");
}

} // namespace
