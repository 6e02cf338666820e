// Work-report lines charged to a chapter of the works' cost structure: the whole report, or the
// chosen lines of one kind; the lines keep their project.

#include "WorkReportsFixture.h"

#include "data/Prompt.h"
#include "workreports/AsignaCoste.h"

#include <gtest/gtest.h>

namespace {

using wr_test::WorkReports;
using workreports::ClaseLinea;

const QDate kDia(2024, 3, 15);

// Every test starts from one report of project 0001 holding eight lines: two labour, four material
// (three "M" and one "X") and two subcontract. The counts expected below rest on that mix, so a
// line added here changes them.
class CostAssignment : public WorkReports {
protected:
    void SetUp() override
    {
        // The base fixture goes first: the module and tables that the helpers below write to come
        // from it.
        WorkReports::SetUp();
        addWorks("001/2024", "Casa");
        addWorker({"00001"});
        addWorker({"00002"});
        addMaterial("000000000000001", 10, 12);
        n = newReport("001/2024", kDia, "0001");
        labourLine("00001", 8, 0, 8);
        labourLine("00002", 8, 0, 8);
        materialLine("000000000000001", 1, "M");
        materialLine("000000000000001", 1, "M");
        materialLine("000000000000001", 1, "M");
        materialLine("000000000000001", 1, "X");
        data::Dataset &i = *dm->ParteIndustriales;
        // These rows set no report key themselves; they must join the report just created for the
        // whole-report case to find two subcontract lines.
        for (const char *prov : {"00009", "00010"}) {
            i.append();
            i["CODPROV"].setValue(prov);
            i["CANT"].setAsFloat(1);
            i.post();
        }
    }
    // Positions count from 0 over the whole table, not per report, so they name this report's
    // lines only while it is the only one stored. The bookmarks come from a table that is closed
    // on return, and the operation receives them without it.
    QList<data::Bookmark> rows(const char *table, std::initializer_list<int> positions)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        QList<data::Bookmark> out;
        int i = 0;
        for (t.first(); !t.eof(); t.next(), ++i)
            if (std::find(positions.begin(), positions.end(), i) != positions.end())
                out << t.bookmark();
        return out;
    }
    int charged(const char *table) { return count(table, "CAPCOST", "03"); }
    int n = 0;
};

// One report serves all the cases in turn, and each case counts the charged lines of all three
// kinds, so a charge that spills onto a kind not chosen fails too.
TEST_F(CostAssignment, TheChosenLinesTakeTheChapterAndKeepTheirProject)
{
    const workreports::EleccionCoste capitulo{"0001", "03", "002", "03"};
    struct Case {
        const char *name;
        std::optional<ClaseLinea> clase;
        const char *table;
        std::initializer_list<int> positions;
        int personal, material, industrial;
    };
    const Case cases[] = {
        // "&Coste": every line of every kind, the auxiliary-means line too.
        {"whole report", std::nullopt, nullptr, {}, 2, 4, 2},
        {"three material rows", ClaseLinea::Material, "ParteMaterial.dbf", {0, 1, 3}, 0, 3, 0},
        {"one labour line", ClaseLinea::Personal, "PartePersonal.dbf", {1}, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes what the previous case charged. Without it the two labour lines of the
        // whole-report case would still count in the material case, which expects 0.
        for (const char *t : {"PartePersonal.dbf", "ParteMaterial.dbf", "ParteIndustrial.dbf"}) {
            data::Table tt(*dm->BravonettaGeneral, t);
            tt.open();
            for (tt.first(); !tt.eof(); tt.next()) {
                tt.edit();
                tt["CAPCOST"].setAsString("");
                tt["PARTCOST"].setAsString("");
                tt.post();
            }
        }
        const QList<data::Bookmark> filas = c.table ? rows(c.table, c.positions) : QList<data::Bookmark>{};
        workreports::AsignaCosteLineas(*dm, n, "0001", c.clase, filas, capitulo);
        EXPECT_EQ(charged("PartePersonal.dbf"), c.personal);
        EXPECT_EQ(charged("ParteMaterial.dbf"), c.material);
        EXPECT_EQ(count("ParteMaterial.dbf", "PARTCOST", "002"), c.material);
        EXPECT_EQ(charged("ParteIndustrial.dbf"), c.industrial);
        // Counted over all lines, charged or not: none may change project.
        EXPECT_EQ(count("PartePersonal.dbf", "NUMPRE", "0001"), 2);
        EXPECT_EQ(count("ParteMaterial.dbf", "NUMPRE", "0001"), 4);
    }
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_F(CostAssignment, AnEmptyChapterAnotherProjectsChapterOrAnInvoicedReportWriteNothing)
{
    EXPECT_EQ(workreports::AsignaCosteLineas(*dm, n, "0001", std::nullopt, {}, {"0001", "", "", ""}), 0);
    EXPECT_EQ(workreports::AsignaCosteLineas(*dm, n, "0001", std::nullopt, {}, {"0002", "03", "", ""}), 0);
    // A single message for the two calls above: the empty chapter is passed over in silence, and
    // only the other project's chapter is reported.
    EXPECT_EQ(answers.texts(), QStringList{"El coste elegido no pertenece al proyecto 0001 del parte de trabajo."});
    answers.clear();
    // An item number the subcontract lines cannot hold: nothing is written, not even the lines
    // that could hold it.
    EXPECT_EQ(workreports::AsignaCosteLineas(*dm, n, "0001", std::nullopt, {}, {"0001", "03", "0002", "03"}), 0);
    EXPECT_EQ(answers.texts().size(), 1u);
    EXPECT_EQ(count("PartePersonal.dbf", "CAPCOST", "03"), 0);
    answers.clear();
    // A report of the works as a whole takes any budget's chapter.
    EXPECT_EQ(workreports::AsignaCosteLineas(*dm, n, "0000", std::nullopt, {}, {"0002", "03", "", ""}), 8);
    data::Dataset &p = *dm->Partes;
    p.edit();
    p["FACT"].setAsBoolean(true);
    p.post();
    // The lines may already carry 03 from the call before, so this one tries 05, which can only
    // appear if the invoiced report was written.
    EXPECT_EQ(workreports::AsignaCosteLineas(*dm, n, "0001", ClaseLinea::Material, rows("ParteMaterial.dbf", {0}),
                                             {"0001", "05", "", ""}),
              0);
    EXPECT_EQ(answers.texts(), QStringList{"No se puede modificar un parte Facturado"});
    EXPECT_EQ(count("ParteMaterial.dbf", "CAPCOST", "05"), 0);
}

} // namespace
