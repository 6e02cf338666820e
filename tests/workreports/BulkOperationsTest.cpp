// Operations over many reports: the bulk deletion of a works' reports (checked whole first, all
// or nothing) and the recalculation (lines re-keyed, duplicate headers merged, totals rebuilt,
// missing categories filled), with the user's rights checked by the operations themselves.

#include "WorkReportsFixture.h"

#include "core/PimbrelError.h"
#include "data/DataError.h"
#include "data/WriteScope.h"
#include "workreports/OperacionesPartes.h"

#include <gtest/gtest.h>

namespace {

using wr_test::WorkReports;
using namespace workreports;

class Bulk : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026");
        addWorks("002/2026");
        addRow("Profesiones.dbf", {{"CODI", "001"}, {"DESCCURTA", "OFICIAL"}, {"PCOST", 15.0}, {"PFACT", 30.0}});
        dm->ProfesionesAux->refresh();
        addWorker({"00001"});
    }
    int report(const QString &obra, const QDate &fecha, const QString &presup = "0001", const QString &tipo = "A")
    {
        const int n = newReport(obra, fecha, presup, tipo);
        labourLine("00001", 8, 0, 8);
        return n;
    }
    void invoice(int numPart)
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t["NUMPART"].asInteger() == numPart) {
                t.edit();
                t["FACT"].setAsBoolean(true);
                t.post();
            }
        dm->Partes->refresh();
    }
    // A user with `nivel` on main-menu entry `menu`.
    void user(const char *menu, int nivel)
    {
        addRow("USR.dbf", {{"CODIGO", "002"}, {"NOMBRE", "Ana"}, {"TIPO", 1}});
        addRow("ACCESOS.dbf", {{"CODIGO", "002"}, {"MENU", menu}, {"PERMISO", nivel}, {"ACCESO", true}});
        dm->Usuarios->refresh();
        dm->Usuarios->first();
    }
};

TEST_F(Bulk, DeletesTheDateRangeOfTheWorksWithBothEndsIncluded)
{
    const int m1 = report("001/2026", QDate(2026, 3, 1));
    const int m31 = report("001/2026", QDate(2026, 3, 31), "0002", "P");
    const int a1 = report("001/2026", QDate(2026, 4, 1));
    const int otra = report("002/2026", QDate(2026, 3, 15));
    EXPECT_EQ(BorraPartesObra(*dm, {"001/2026", true, QDate(2026, 3, 1), QDate(2026, 3, 31)}, nullptr), 2);
    EXPECT_EQ(count("Partes.dbf", "NUMPART", m1), 0);
    EXPECT_EQ(count("Partes.dbf", "NUMPART", m31), 0);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", m1), 0);
    EXPECT_EQ(count("Partes.dbf", "NUMPART", a1), 1);
    EXPECT_EQ(count("Partes.dbf", "NUMPART", otra), 1);
    // Without the date box every report of the works goes.
    EXPECT_EQ(BorraPartesObra(*dm, {"001/2026"}, nullptr), 1);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 0);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "002/2026"), 1);
}

TEST_F(Bulk, AnInvoicedReportOrACancelLeavesEveryReportOfTheRange)
{
    report("001/2026", QDate(2026, 3, 1));
    const int fact = report("001/2026", QDate(2026, 3, 2));
    report("001/2026", QDate(2026, 3, 3));
    invoice(fact);
    try {
        BorraPartesObra(*dm, {"001/2026"}, nullptr);
        FAIL() << "an invoiced report must stop the deletion";
    } catch (const core::Error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("No puede eliminarse un parte de obra facturado."));
    }
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 3);
    EXPECT_EQ(count("PartePersonal.dbf", "NOBRA", "001/2026"), 3);

    // A cancel halfway puts back the reports deleted before it.
    answers.cancelProgressAfter(1);
    auto barra = answers.beginProgress("Borrado", 0);
    EXPECT_THROW(BorraPartesObra(*dm, {"001/2026", true, QDate(2026, 3, 3), QDate(2026, 3, 3)}, barra.get()),
                 data::OperationCancelled);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 3);
    EXPECT_EQ(count("PartePersonal.dbf", "NOBRA", "001/2026"), 3);
}

TEST_F(Bulk, OperationsCheckTheUsersRight)
{
    report("001/2026", QDate(2026, 3, 1));
    user("B&orrar Partes de Trabajo...", 2);
    EXPECT_THROW(BorraPartesObra(*dm, {"001/2026"}, nullptr), data::AbortError);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 1);
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(), QStringLiteral("No tiene permiso para realizar esta operación"));
    // The recalculation of every works is another entry: the user keeps full access there.
    EXPECT_EQ(RecalculaPartes(*dm, {}, nullptr).partes, 1);
}

TEST_F(Bulk, RecalculationMergesDuplicatesAndRebuildsTotals)
{
    const int n = report("001/2026", QDate(2026, 3, 2));
    // A duplicate header of the same key, written behind the rules' back, with its own line,
    // and a labour line without category.
    const int dup = n + 10;
    addRow("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", dup}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 3, 2)}});
    addRow("PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", dup}, {"NUMPRE", "0001"}, {"TIPO", "A"},
                                 {"DATA", QDate(2026, 3, 2)}, {"CODI", "00001"}, {"CANTHN", 2.0}, {"CANTFACT", 2.0},
                                 {"PREUFACT", 30.0}, {"PREUCOSTHN", 15.0}});
    // A stale totals row of the key.
    addRow("TotalParte.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", dup}, {"NUMPRE", "0001"}, {"TIPO", "A"},
                              {"DATA", QDate(2026, 3, 2)}, {"TOTALMOBRA", 999.0}});
    const ResultadoRecalculo r = RecalculaPartes(*dm, "001/2026", nullptr);
    EXPECT_EQ(r.duplicados, 1);
    EXPECT_FALSE(r.cancelado);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 1);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", n), 2);
    EXPECT_EQ(count("PartePersonal.dbf", "CODCATE", "001"), 2);
    EXPECT_EQ(count("TotalParte.dbf", "NOBRA", "001/2026"), 1);
    EXPECT_DOUBLE_EQ(total(n, "TOTALMOBRA"), 10 * 30);
}

TEST_F(Bulk, RecalculationNeverDeletesAnInvoicedDuplicate)
{
    const int n = report("001/2026", QDate(2026, 3, 2));
    const int dup = n + 10;
    addRow("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", dup}, {"NUMPRE", "0001"}, {"TIPO", "A"},
                          {"DATA", QDate(2026, 3, 2)}, {"FACT", true}});
    RecalculaPartes(*dm, {}, nullptr);
    // The invoiced header is kept and the lines of the key go to it.
    EXPECT_EQ(count("Partes.dbf", "NUMPART", dup), 1);
    EXPECT_EQ(count("Partes.dbf", "NUMPART", n), 0);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", dup), 1);
    EXPECT_DOUBLE_EQ(total(dup, "TOTALMOBRA"), 8 * 30);
}

TEST_F(Bulk, RecalculationStopsCleanlyBetweenReportsOnCancel)
{
    for (int d = 1; d <= 4; ++d)
        report("001/2026", QDate(2026, 3, d));
    {
        data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
        t.open();
        while (t.recordCount() > 0) {
            t.first();
            t.deleteRecord();
        }
    }
    answers.cancelProgressAfter(2);
    auto barra = answers.beginProgress("Recálculo", 0);
    const ResultadoRecalculo r = RecalculaPartes(*dm, {}, barra.get());
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(r.partes, 2);
    EXPECT_EQ(count("TotalParte.dbf"), 2);
}

// A write that fails half-way puts back the reports written with it, none of them left half
// recalculated; the next run does them all.
TEST_F(Bulk, RecalculationFailingHalfWayLeavesNoReportHalfDone)
{
    for (int d = 1; d <= 4; ++d)
        report("001/2026", QDate(2026, 3, d));
    {
        data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
        t.open();
        while (t.recordCount() > 0) {
            t.first();
            t.deleteRecord();
        }
    }
    int escritos = 0;
    data::WriteScope::setWriteProbe([&escritos](const QString &table, bool restoring) {
        if (!restoring && table.endsWith("TotalParte.dbf", Qt::CaseInsensitive) && ++escritos == 3)
            throw data::DataError("TotalParte.dbf: error de escritura");
    });
    EXPECT_THROW(RecalculaPartes(*dm, {}, nullptr), data::DataError);
    data::WriteScope::setWriteProbe({});
    EXPECT_EQ(count("TotalParte.dbf"), 0);
    EXPECT_EQ(RecalculaPartes(*dm, {}, nullptr).partes, 4);
    EXPECT_EQ(count("TotalParte.dbf"), 4);
}

// One works recalculated: each report's totals are deleted and written again in that report's
// own write. A cancel after two of four leaves the two done rewritten and the other two with the
// totals they had; a write failing half-way leaves every totals row as it was; a whole run
// rewrites the four and drops the row of a report that is gone.
TEST_F(Bulk, RecalculatingOneWorksLeavesTheReportsNotDoneAsTheyWere)
{
    QVector<int> n;
    for (int d = 1; d <= 4; ++d)
        n << report("001/2026", QDate(2026, 3, d));
    const int otra = report("002/2026", QDate(2026, 4, 1));
    auto totalesViejos = [&] {
        data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
        t.open();
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t["TOTALMOBRA"].setAsFloat(1);
            t.post();
        }
    };
    totalesViejos();
    answers.cancelProgressAfter(2);
    {
        auto barra = answers.beginProgress("Recálculo", 0);
        const ResultadoRecalculo r = RecalculaPartes(*dm, "001/2026", barra.get());
        EXPECT_TRUE(r.cancelado);
        EXPECT_EQ(r.partes, 2);
    }
    EXPECT_EQ(count("TotalParte.dbf", "NOBRA", "001/2026"), 4);
    EXPECT_DOUBLE_EQ(total(n[0], "TOTALMOBRA"), 8 * 30);
    EXPECT_DOUBLE_EQ(total(n[1], "TOTALMOBRA"), 8 * 30);
    EXPECT_DOUBLE_EQ(total(n[2], "TOTALMOBRA"), 1);
    EXPECT_DOUBLE_EQ(total(n[3], "TOTALMOBRA"), 1);

    totalesViejos();
    int escritos = 0;
    data::WriteScope::setWriteProbe([&escritos](const QString &table, bool restoring) {
        if (!restoring && table.endsWith("TotalParte.dbf", Qt::CaseInsensitive) && ++escritos == 3)
            throw data::DataError("TotalParte.dbf: error de escritura");
    });
    EXPECT_THROW(RecalculaPartes(*dm, "001/2026", nullptr), data::DataError);
    data::WriteScope::setWriteProbe({});
    EXPECT_EQ(count("TotalParte.dbf", "NOBRA", "001/2026"), 4);
    for (int num : n)
        EXPECT_DOUBLE_EQ(total(num, "TOTALMOBRA"), 1) << num;

    addRow("TotalParte.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 999}, {"NUMPRE", "0001"}, {"TIPO", "A"},
                              {"DATA", QDate(2026, 2, 1)}, {"TOTALMOBRA", 50.0}});
    EXPECT_EQ(RecalculaPartes(*dm, "001/2026", nullptr).partes, 4);
    EXPECT_EQ(count("TotalParte.dbf", "NOBRA", "001/2026"), 4);
    for (int num : n)
        EXPECT_DOUBLE_EQ(total(num, "TOTALMOBRA"), 8 * 30) << num;
    // Another works is not touched.
    EXPECT_DOUBLE_EQ(total(otra, "TOTALMOBRA"), 1);
}

} // namespace
