// The works history summary and the imputation of labour lines to a cost chapter, over the
// general module's report tables.

#include "core/PimbrelError.h"
#include "core/StartUpFixture.h"
#include "costs/HistoricoObra.h"
#include "costs/Imputacion.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds a scratch program folder with its database and ini file, constructs the general module on
// it, and checks two results drawn from labour lines: the hours and cost history of a works, and
// the charging of lines to a chapter. Tests file a report header first, because the number it
// returns goes into the labour rows. The history tests read their result from an in-memory table;
// the imputation tests change rows through the module's own labour table, narrowed to one report
// by an index and a range on NUMPART.
class GeneralReports : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        dm = std::make_unique<TDMGeneral>(root);
        add("Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL 1ª"}});
        add("Profesiones.dbf", {{"CODI", "002"}, {"DESCRIPCIO", "PEÓN"}});
    }
    // Drops the module while the folder it was built on still exists; the base part of the fixture
    // is destroyed later.
    void TearDown() override { dm.reset(); }

    void add(const char *table, const std::vector<std::pair<const char *, QVariant>> &values)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        t.append();
        for (const auto &[f, v] : values)
            t[f].setValue(v);
        t.post();
    }
    // The counter is raised before use, so the first report of a test is number 1, and numbers
    // stay unique across works because all reports share it.
    int report(const QString &obra, const QDate &fecha, const QString &numpre = "0001")
    {
        const int n = ++numeros;
        add("Partes.dbf", {{"NUMPART", n}, {"NOBRA", obra}, {"DATA", fecha}, {"NUMPRE", numpre}, {"TIPO", "A"}});
        return n;
    }
    // The defaults let a test write only what matters: {a, "001", 8, 0, 15} is 8 normal hours, no
    // extra ones, cost rate 15, and no chapter or item charged.
    struct Line {
        int numpart;
        QString cat;
        double hn, he, cost, fact = 30;
        QString capcost = {}, partcost = {}, mastercost = {};
    };
    // The extra-hour rate is derived as 1.5 times the normal one, so a cost of 20 stores 30 in
    // PREUCOSTHE. NUMPRE is 0001 here whatever budget the report header was given.
    void line(const QString &obra, const QDate &fecha, const Line &l)
    {
        add("PartePersonal.dbf", {{"NUMPART", l.numpart}, {"NOBRA", obra}, {"DATA", fecha}, {"NUMPRE", "0001"}, {"TIPO", "A"},
                                  {"CODI", "00001"}, {"CODCATE", l.cat}, {"CANTHN", l.hn}, {"CANTHE", l.he},
                                  {"PREUCOSTHN", l.cost}, {"PREUCOSTHE", l.cost * 1.5}, {"PREUFACT", l.fact},
                                  {"CAPCOST", l.capcost}, {"PARTCOST", l.partcost}, {"MASTERCOST", l.mastercost}});
    }

    std::unique_ptr<TDMGeneral> dm;
    int numeros = 0;
};

using History = GeneralReports;

TEST_F(History, LinesOfOneCategoryAndDateAddUpAtTheirOwnRates)
{
    const QDate d1(2026, 3, 2), d2(2026, 3, 3);
    // Two reports of the same date (two budgets), and one of the next day.
    const int a = report("001/2026", d1), b = report("001/2026", d1, "0002"), c = report("001/2026", d2);
    line("001/2026", d1, {a, "001", 8, 0, 15});
    line("001/2026", d1, {a, "002", 8, 0, 10});
    line("001/2026", d1, {b, "001", 4, 2, 20});   // another rate, with extra hours
    line("001/2026", d2, {c, "001", 8, 0, 15});
    // Another works' report of the same date stays out.
    const int o = report("002/2026", d1);
    line("002/2026", d1, {o, "001", 8, 0, 15});

    data::MemTable resumen("Resumen");
    costs::PreparaResumenHistorico(resumen);
    auto progress = answers.beginProgress("Calculando histórico de obra...", 0);
    // The return value is the number of summary rows: four lines of this works make three, since
    // two share date and category.
    EXPECT_EQ(costs::CalculaHistorico(*dm, "001/2026", resumen, progress.get()), 3);
    EXPECT_EQ(resumen.recordCount(), 3);

    struct Expected {
        QDate fecha;
        const char *cat, *nota;
        double horas, coste;
    };
    // The first row joins two reports: 8 + 4 + 2 = 14 hours and 120 + 120 = 240. The 2 extra hours
    // count at the line's normal rate of 20, not at the stored 30.
    const Expected rows[] = {
        {d1, "001", "OFICIAL 1ª", 14, 8 * 15 + 6 * 20},   // each line at its own rate
        {d1, "002", "PEÓN", 8, 80},
        {d2, "001", "OFICIAL 1ª", 8, 120},
    };
    for (const Expected &e : rows) {
        SCOPED_TRACE(QString("%1 %2").arg(e.fecha.toString(), e.cat).toStdString());
        ASSERT_TRUE(resumen.locate("DATA;CODCAT", {e.fecha, e.cat}));
        EXPECT_EQ(resumen["NOBRA"].asString(), "001/2026");
        EXPECT_EQ(resumen["NOTA"].asString(), e.nota);
        EXPECT_DOUBLE_EQ(resumen["CANT"].asFloat(), e.horas);
        EXPECT_DOUBLE_EQ(resumen["TOTCOST"].asFloat(), e.coste);
    }
    // Nothing was written to the shared scratch summary.
    data::Table shared(*dm->BravonettaGeneral, "ResumCategoria.dbf");
    shared.open();
    EXPECT_EQ(shared.recordCount(), 0);
}

TEST_F(History, WorksWithoutReportsGivesAnEmptyHistoryAndARebuildReplacesTheLast)
{
    const int a = report("001/2026", QDate(2026, 3, 2));
    line("001/2026", QDate(2026, 3, 2), {a, "001", 8, 0, 15});
    data::MemTable resumen("Resumen");
    costs::PreparaResumenHistorico(resumen);
    costs::CalculaHistorico(*dm, "001/2026", resumen, nullptr);
    EXPECT_EQ(resumen.recordCount(), 1);
    // The same table is passed again without being prepared, so the row left by the first call has
    // to be removed by the calculation itself.
    EXPECT_EQ(costs::CalculaHistorico(*dm, "009/2026", resumen, nullptr), 0);
    EXPECT_EQ(resumen.recordCount(), 0);
}

using LabourImputation = GeneralReports;

TEST_F(LabourImputation, ChapterReplacedItemFieldsKept)
{
    const QDate d(2026, 3, 2);
    const int a = report("001/2026", d);
    line("001/2026", d, {a, "001", 8, 0, 15, 30, "03", "000002", "03"});
    line("001/2026", d, {a, "002", 8, 0, 10});
    data::Table &l = *dm->PartesPersonalAux;
    // The range value is matched against the index fields, so the index is set before the range.
    l.setIndexFieldNames("NUMPART");
    l.setRange({a});
    l.first();
    // Acts on the current row alone, which is why the cursor is placed first; the second line is
    // checked afterwards for an empty chapter.
    costs::ImputaLineaPersonal(l, "0002", "05");
    l.first();
    EXPECT_EQ(l["NUMPRE"].asString(), "0002");
    EXPECT_EQ(l["CAPCOST"].asString(), "05");
    EXPECT_EQ(l["PARTCOST"].asString(), "000002");
    EXPECT_EQ(l["MASTERCOST"].asString(), "03");
    l.next();
    EXPECT_EQ(l["CAPCOST"].asString(), "");

    EXPECT_EQ(costs::ImputaLineasParte(l, "0001", "07"), 2);
    for (l.first(); !l.eof(); l.next()) {
        EXPECT_EQ(l["NUMPRE"].asString(), "0001");
        EXPECT_EQ(l["CAPCOST"].asString(), "07");
    }
}

TEST_F(LabourImputation, WholeReportIsAllOrNothing)
{
    const QDate d(2026, 3, 2);
    const int a = report("001/2026", d);
    for (int i = 0; i < 3; ++i)
        line("001/2026", d, {a, "001", 8, 0, 15});
    data::Table &l = *dm->PartesPersonalAux;
    l.setIndexFieldNames("NUMPART");
    l.setRange({a});
    int writes = 0;
    // The probe fails the third labour write, when two of the three lines have already been
    // changed. Restoring writes are let through, otherwise the undo itself would fail.
    data::WriteScope::setWriteProbe([&](const QString &table, bool restoring) {
        if (!restoring && table.contains("PartePersonal", Qt::CaseInsensitive) && ++writes == 3)
            throw core::Error("disco lleno");
    });
    EXPECT_THROW(costs::ImputaLineasParte(l, "0001", "07"), core::Error);
    // The probe is static and captures a local counter by reference, so it must be removed before
    // this test ends.
    data::WriteScope::setWriteProbe({});
    l.refresh();
    for (l.first(); !l.eof(); l.next())
        EXPECT_EQ(l["CAPCOST"].asString(), "");

    // No report has number 99, so the range is empty and there is no current line to charge: a
    // refusal, not a silent success.
    l.setRange({99});
    EXPECT_THROW(costs::ImputaLineaPersonal(l, "0001", "07"), core::Refusal);
}

} // namespace
