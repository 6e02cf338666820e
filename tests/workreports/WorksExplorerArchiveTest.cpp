// The works explorer's delete, restore and erase of a works with work reports: the reports go
// into the deleted works' folder and come back through the work-report rules, with the folder's
// name and the register row, all or nothing.

#include "WorkReportsFixture.h"

#include "core/PimbrelError.h"
#include "core/ServiciosPartes.h"
#include "works/WorksExplorer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using wr_test::WorkReports;

class Explorer : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026", "ALFA");
        addWorks("002/2026", "BETA");
        for (const char *f : {"ALFA", "BETA"})
            QDir().mkpath(path(f));
        addWorker({"00001"});
        addWorker({"00002", "LUIS"});
        addMaterial("000000000000001", 10, 20);
    }
    works::ExploradorObras e() { return {dm->CarpetaObras, dm->Obras, dm->BravonettaGeneral.get()}; }
    QString path(const QString &f) const { return QDir(dm->CarpetaObras).filePath(f); }
    int report(const QString &obra, int dia, int lineas = 1)
    {
        // One worker per line: a worker twice on one report is asked about.
        const int n = newReport(obra, QDate(2026, 3, dia));
        for (int i = 0; i < lineas; ++i) {
            labourLine(i ? "00002" : "00001", 8, 0, 8);
            materialLine("000000000000001", 2);
        }
        return n;
    }
    bool inRegister(const QString &folder)
    {
        data::Dataset &o = *dm->Obras;
        o.setFiltered(false);
        o.refresh();
        return o.locate("UBICACION", {folder});
    }
    bool archive(const QString &folder) { return data::Connection(path(folder)).tableExists("Partes.dbf"); }
};

TEST_F(Explorer, DeleteMovesTheReportsIntoTheFolderAndRestoreBringsThemBack)
{
    report("001/2026", 2, 2);
    report("001/2026", 3);
    report("002/2026", 4);

    EXPECT_EQ(works::EliminaObra(e(), "ALFA"), "~ALFA");
    EXPECT_FALSE(QFileInfo(path("ALFA")).exists());
    EXPECT_FALSE(inRegister("ALFA"));
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 0);
    EXPECT_EQ(count("PartePersonal.dbf", "NOBRA", "001/2026"), 0);
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "002/2026"), 1);   // other works keep theirs
    {
        data::Connection archivo(path("~ALFA"));
        data::Table p(archivo, "Partes.dbf"), pp(archivo, "PartePersonal.dbf"), pm(archivo, "ParteMaterial.dbf");
        p.open();
        pp.open();
        pm.open();
        EXPECT_EQ(p.recordCount(), 2);
        EXPECT_EQ(pp.recordCount(), 3);
        EXPECT_EQ(pm.recordCount(), 3);
    }

    EXPECT_EQ(works::RecuperaObra(e(), "~ALFA"), "ALFA");
    ASSERT_TRUE(inRegister("ALFA"));
    EXPECT_EQ(dm->Obras->fieldByName("NUMP").asString(), "001/2026");
    EXPECT_TRUE(dm->Obras->fieldByName("ACTIVA").asBoolean());
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 2);
    EXPECT_EQ(count("PartePersonal.dbf", "NOBRA", "001/2026"), 3);
    // The archive is gone: deleting and restoring again does not double the reports.
    EXPECT_FALSE(archive("ALFA"));
    works::EliminaObra(e(), "ALFA");
    works::RecuperaObra(e(), "~ALFA");
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 2);
    EXPECT_EQ(count("PartePersonal.dbf", "NOBRA", "001/2026"), 3);
}

TEST_F(Explorer, AFailedDeleteChangesNothing)
{
    report("001/2026", 2);
    const int facturado = report("001/2026", 3);
    {
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        p.open();
        ASSERT_TRUE(p.locate("NUMPART", {facturado}));
        p.edit();
        p["FACT"].setAsBoolean(true);
        p.post();
    }
    // An invoiced report keeps its works.
    EXPECT_THROW(works::EliminaObra(e(), "ALFA"), core::Error);
    // Without the work-report rules a works with a register row is neither deleted nor
    // brought back: its reports would stay behind.
    const ServiciosPartes guardados = serviciosPartes();
    serviciosPartes().archivaPartesObra = nullptr;
    serviciosPartes().recuperaPartesObra = nullptr;
    EXPECT_THROW(works::EliminaObra(e(), "BETA"), core::Error);
    QDir().mkpath(path("~GAMMA"));
    EXPECT_THROW(works::RecuperaObra(e(), "~GAMMA"), core::Error);
    serviciosPartes() = guardados;
    EXPECT_TRUE(QFileInfo(path("~GAMMA")).isDir());
    for (const char *f : {"ALFA", "BETA"}) {
        EXPECT_TRUE(QFileInfo(path(f)).isDir()) << f;
        EXPECT_TRUE(inRegister(f)) << f;
        EXPECT_FALSE(archive(f)) << f;
    }
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 2);
}

TEST_F(Explorer, EraseRemovesTheFolderThenItsRow)
{
    report("001/2026", 2);
    works::EliminaObra(e(), "ALFA");
    EXPECT_THROW(works::BorraObraDefinitiva(e(), "ALFA"), core::Error);   // only deleted works
    works::BorraObraDefinitiva(e(), "~ALFA");
    EXPECT_FALSE(QFileInfo(path("~ALFA")).exists());
    EXPECT_EQ(count("Partes.dbf", "NOBRA", "001/2026"), 0);
}

} // namespace
