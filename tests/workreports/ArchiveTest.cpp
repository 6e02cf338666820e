// A works' reports out into its folder and back, through the report rules.

#include "WorkReportsFixture.h"

#include "core/PimbrelError.h"
#include "data/DataError.h"
#include "data/WriteScope.h"
#include "workreports/ArchivoPartes.h"

#include <gtest/gtest.h>

namespace {

using wr_test::WorkReports;
using workreports::ArchivaPartesObra;
using workreports::RecuperaPartesObra;

// Starts each test with two works, a worker, a material, a supplier and an empty folder for the
// archive. The helpers write reports through the data module and count rows on both sides, so a
// test can compare the program's tables with the archived ones.
class Archive : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026", "Casa");
        addWorks("002/2026", "Piso");
        addWorker({"00001"});
        addMaterial("000000000000001", 10, 20, 50);
        addRow("PROVEEDOR.dbf", {{"CODI", "00012"}, {"NOM", "REFORMAS SL"}});
        // The supplier was added to the table apart from this dataset, which is refreshed so that
        // it sees the row.
        dm->ProveedoresAux->refresh();
        folder = root + "Casa";
        QDir().mkpath(folder);
    }
    // Writes a report with a row of every kind and returns its number. The amounts are checked
    // later: 2 units of material at 20 make 40, and 1 subcontracted unit at 100 makes 100. The
    // report stays the current row of Partes, which the test of the invoiced report needs.
    int report(const QString &obra, const QDate &fecha)
    {
        const int n = newReport(obra, fecha);
        labourLine("00001", 8, 0, 8);
        materialLine("000000000000001", 2, "M");
        data::Dataset &i = *dm->ParteIndustriales;
        i.append();
        i["CODPROV"].setAsString("12");
        i["CANT"].setAsFloat(1);
        i["PFACT"].setAsFloat(100);
        i.post();
        data::Dataset &t = *dm->TrabajoInd;
        t.append();
        t["TRABAJO"].setAsString("Tabiquería");
        t.post();
        data::Dataset &c = *dm->DataParte;
        c.append();
        c["NOM1"].setAsString("CLIENTE " + obra);
        c.post();
        return n;
    }
    // Adds up the works' rows in the seven tables, so one number shows whether anything was lost,
    // left behind or doubled.
    int rowsOfWorks(const QString &obra)
    {
        int n = 0;
        for (const char *t : {"Partes.dbf", "PartePersonal.dbf", "ParteMaterial.dbf", "ParteIndustrial.dbf", "TrabajoInd.dbf",
                              "DataParte.dbf", "TotalParte.dbf"})
            n += count(t, "NOBRA", obra);
        return n;
    }
    // Returns -1 when the folder has no such table, which keeps a missing table apart from an
    // empty one, whose count is 0.
    int archived(const char *table)
    {
        data::Connection c(folder);
        if (!c.tableExists(table))
            return -1;
        data::Table t(c, table);
        t.open();
        return t.recordCount();
    }
    QString folder;
};

TEST_F(Archive, MissingFolderAndMissingArchive)
{
    EXPECT_THROW(ArchivaPartesObra(*dm, "001/2026", root + "Nada", nullptr, QDate(1980, 1, 1), true), core::Error);
    EXPECT_THROW(RecuperaPartesObra(*dm, "001/2026", root + "Nada", nullptr), core::Error);
    report("001/2026", QDate(2026, 3, 2));
    const int before = rowsOfWorks("001/2026");
    // The folder exists but holds no archive: that is answered with false, not with an exception,
    // and the works' rows stay as they are.
    EXPECT_FALSE(RecuperaPartesObra(*dm, "001/2026", folder, nullptr));
    EXPECT_EQ(rowsOfWorks("001/2026"), before);
}

TEST_F(Archive, AWorksWithoutReportsLeavesEmptyTables)
{
    EXPECT_TRUE(ArchivaPartesObra(*dm, "001/2026", folder, nullptr, QDate(1980, 1, 1), true));
    // 0 and not -1: the tables are created even though there is nothing to put in them.
    for (const QString &t : workreports::TablasArchivoPartes())
        EXPECT_EQ(archived(t.toLatin1().constData()), 0) << t.toStdString();
}

TEST_F(Archive, OutAndBackKeepsEveryKindOfRowAndRenumbersATakenNumber)
{
    // Turned on before the reports are written, so that their material lines move the stock.
    config("STOCKPART", true);
    const int a = report("001/2026", QDate(2026, 3, 2));
    report("001/2026", QDate(2026, 3, 3));
    const int otra = report("002/2026", QDate(2026, 3, 9));
    const int rows = rowsOfWorks("001/2026");
    // Taken after the three reports, so it already lacks their units. Archiving two of them, with
    // 2 units each, must raise it by 4, and restoring them must bring it back to this figure.
    const double stockBefore = stock("000000000000001");

    data::ScriptedPrompt &p = answers;
    auto barra = p.beginProgress("Archivando", 0);
    ASSERT_TRUE(ArchivaPartesObra(*dm, "001/2026", folder, barra.get(), QDate(1980, 1, 1), true));
    EXPECT_EQ(rowsOfWorks("001/2026"), 0);
    EXPECT_EQ(archived("Partes.dbf"), 2);
    EXPECT_EQ(archived("ParteIndustrial.dbf"), 2);
    EXPECT_EQ(archived("TrabajoInd.dbf"), 2);
    EXPECT_EQ(archived("DataParte.dbf"), 2);
    EXPECT_EQ(stock("000000000000001"), stockBefore + 4);   // the lines gave their stock back
    EXPECT_EQ(count("Partes.dbf", "NUMPART", otra), 1);    // other works untouched
    EXPECT_FALSE(p.progressPositions().empty());

    // Meanwhile another report took the first archived number.
    data::Dataset &h = *dm->Partes;
    h.append();
    h["NOBRA"].setAsString("002/2026");
    h["NUMPRE"].setAsString("0009");
    h["DATA"].setAsDateTime(QDate(2026, 5, 5));
    h["NUMPART"].setAsInteger(a);
    h.post();
    // The case depends on this number being taken; had the post assigned another, the restore
    // would meet no clash and the checks below would prove nothing.
    ASSERT_EQ(h["NUMPART"].asInteger(), a);

    ASSERT_TRUE(RecuperaPartesObra(*dm, "001/2026", folder, nullptr));
    EXPECT_EQ(rowsOfWorks("001/2026"), rows);
    EXPECT_EQ(stock("000000000000001"), stockBefore);
    // The renumbered report brought its lines and totals with it.
    data::Table partes(*dm->BravonettaGeneral, "Partes.dbf");
    // The report's number is about to change, so it is looked up by works and date, which stay the
    // same.
    partes.setIndexFieldNames("NOBRA;DATA");
    partes.open();
    ASSERT_TRUE(partes.findKey({"001/2026", QDate(2026, 3, 2)}));
    const int nuevo = partes["NUMPART"].asInteger();
    EXPECT_NE(nuevo, a);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", nuevo), 1);
    // The column is NUMPARTE in the material and subcontractor tables but NUMPART in the labour
    // table.
    EXPECT_EQ(count("ParteMaterial.dbf", "NUMPARTE", nuevo), 1);
    EXPECT_EQ(count("ParteIndustrial.dbf", "NUMPARTE", nuevo), 1);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", a), 0);   // nothing landed on the other report
    EXPECT_DOUBLE_EQ(total(nuevo, "TOTALIND"), 100);
    EXPECT_DOUBLE_EQ(total(nuevo, "TOTMAT"), 40);
    EXPECT_GT(total(nuevo, "TOTALMOBRA"), 0);
}

TEST_F(Archive, AnArchiveOfTheThreeOlderTablesStillRestores)
{
    report("001/2026", QDate(2026, 3, 2));
    ASSERT_TRUE(ArchivaPartesObra(*dm, "001/2026", folder, nullptr, QDate(1980, 1, 1), true));
    {
        // The block closes this connection to the folder before the restore opens the same tables.
        data::Connection c(folder);
        for (const char *t : {"ParteIndustrial.dbf", "TrabajoInd.dbf", "DataParte.dbf"})
            c.deleteTable(t);
    }
    ASSERT_TRUE(RecuperaPartesObra(*dm, "001/2026", folder, nullptr));
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 1);
    EXPECT_EQ(count("PartePersonal.dbf", "NOBRA", "001/2026"), 1);
    EXPECT_EQ(count("ParteMaterial.dbf", "NOBRA", "001/2026"), 1);
    // The missing table counts as one without rows: the restore succeeds and brings nothing for
    // it.
    EXPECT_EQ(count("ParteIndustrial.dbf", "NOBRA", "001/2026"), 0);
}

TEST_F(Archive, FromADateAndTwiceKeepsTheLastCopyOnly)
{
    report("001/2026", QDate(2026, 3, 2));
    report("001/2026", QDate(2026, 4, 2));
    // The limit is 1 April, so only the report of 2 April is copied; the one of 2 March is too
    // early.
    ASSERT_TRUE(ArchivaPartesObra(*dm, "001/2026", folder, nullptr, QDate(2026, 4, 1), false));
    EXPECT_EQ(archived("Partes.dbf"), 1);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 2);   // without deletion both stay
    ASSERT_TRUE(ArchivaPartesObra(*dm, "001/2026", folder, nullptr, QDate(2026, 4, 1), true));
    // Still 1 and not 2: the second run replaces the earlier copy instead of adding to it.
    EXPECT_EQ(archived("Partes.dbf"), 1);
    EXPECT_EQ(archived("PartePersonal.dbf"), 1);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 1);   // the earlier report stays
}

// A restore that fails halfway leaves the works' reports as they were before it, and its
// archive in the folder for another try.
TEST_F(Archive, ARestoreThatFailsHalfwayChangesNothing)
{
    report("001/2026", QDate(2026, 3, 2));
    ASSERT_TRUE(ArchivaPartesObra(*dm, "001/2026", folder, nullptr, QDate(1980, 1, 1), true));
    report("001/2026", QDate(2026, 5, 2));   // typed in after the archive
    const int rows = rowsOfWorks("001/2026");
    // Fails the writes to one of the later kinds of row. Writes made while restoring are let
    // through, so that the undo itself can put the tables back.
    data::WriteScope::setWriteProbe([](const QString &table, bool restoring) {
        if (!restoring && table.endsWith("TrabajoInd.dbf", Qt::CaseInsensitive))
            throw data::DataError("TrabajoInd.dbf: error de escritura");
    });
    EXPECT_THROW(RecuperaPartesObra(*dm, "001/2026", folder, nullptr), data::DataError);
    // The probe is static and would outlive this test; it is also cleared so that the second
    // restore below can write.
    data::WriteScope::setWriteProbe({});
    EXPECT_EQ(rowsOfWorks("001/2026"), rows);
    EXPECT_EQ(count("Partes.dbf", "DATA", QDate(2026, 5, 2)), 1);
    // The archived report must not be half present: it is still only in the folder, while the one
    // typed later is untouched.
    EXPECT_EQ(count("Partes.dbf", "DATA", QDate(2026, 3, 2)), 0);
    EXPECT_EQ(archived("Partes.dbf"), 1);
    ASSERT_TRUE(RecuperaPartesObra(*dm, "001/2026", folder, nullptr));
    EXPECT_EQ(count("Partes.dbf", "DATA", QDate(2026, 3, 2)), 1);
}

TEST_F(Archive, AnInvoicedReportStopsTheArchiveBeforeAnythingChanges)
{
    report("001/2026", QDate(2026, 3, 2));
    report("001/2026", QDate(2026, 3, 3));
    // report() left its last report current, so it is the one of 3 March that is marked as
    // invoiced. The one of 2 March is free to go, and the equal count below shows that it was not
    // removed either.
    dm->Partes->edit();
    dm->Partes->fieldByName("FACT").setAsBoolean(true);
    dm->Partes->post();
    const int rows = rowsOfWorks("001/2026");
    EXPECT_THROW(ArchivaPartesObra(*dm, "001/2026", folder, nullptr, QDate(1980, 1, 1), true), core::Error);
    EXPECT_EQ(rowsOfWorks("001/2026"), rows);
}

} // namespace
