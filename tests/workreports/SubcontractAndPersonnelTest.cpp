// Subcontract lines with their work texts, and the personnel tables' codes and guards.

#include "WorkReportsFixture.h"

#include "data/DataError.h"
#include "workreports/ReglasPersonal.h"

#include <gtest/gtest.h>

namespace {

using wr_test::WorkReports;

// Checks the rules that fire while subcontract lines and personnel rows are written, posted and
// deleted, by driving the data module's datasets directly. Subcontract seeds one works, one
// supplier and one report, and its lines hang from that report; the Personnel tests seed their own
// rows. Many rules act as soon as a field is assigned, so the order of assignments matters. A
// refused action throws AbortError and leaves its message last in answers, while a question takes
// the reply queued beforehand. Results are then read from the dataset, the stored tables or the
// report's totals.
class Subcontract : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026", "Casa", {}, 0, 0, 5);
        addRow("PROVEEDOR.dbf", {{"CODI", "00012"}, {"NOM", "REFORMAS SL"}});
        dm->ProveedoresAux->refresh();
        numPart = newReport("001/2026", QDate(2026, 6, 16));
    }
    data::Dataset &line() { return *dm->ParteIndustriales; }
    void subLine(double cant, double pcost, double dto, double pfact, double dtoVta)
    {
        // append() already puts the works' discount of 5 in DTO, so the value passed in has to be
        // assigned after it. The supplier is typed short and is stored as 00012.
        line().append();
        line()["CODPROV"].setAsString("12");
        line()["CANT"].setAsFloat(cant);
        line()["PCOST"].setAsFloat(pcost);
        line()["DTO"].setAsFloat(dto);
        line()["PFACT"].setAsFloat(pfact);
        line()["DTOVTA"].setAsFloat(dtoVta);
        line().post();
    }
    int numPart = 0;
};

TEST_F(Subcontract, ANewLineTakesTheWorksDiscountAndAPaddedSupplier)
{
    line().append();
    EXPECT_DOUBLE_EQ(line()["DTO"].asFloat(), 5);
    line()["CODPROV"].setAsString("12");
    EXPECT_EQ(line()["CODPROV"].asString(), "00012");
    // The code is padded before it is looked up, which is why the message names 00077. The refusal
    // keeps the earlier supplier, and the line stays open until cancel().
    EXPECT_THROW(line()["CODPROV"].setAsString("77"), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "El Proveedor 00077 NO existe.");
    EXPECT_EQ(line()["CODPROV"].asString(), "00012");
    line().cancel();
}

TEST_F(Subcontract, OneCostAndOneSaleFormulaInEveryDatasetAndTheTotals)
{
    // Cost is 2 x 100 less the 10% of DTO, 180; sale is 2 x 150 less the 10% of DTOVTA, 270.
    subLine(2, 100, 10, 150, 10);
    EXPECT_EQ(line()["TOTCOST"].asCurrency(), data::Currency::fromInt(180));
    EXPECT_EQ(line()["TOTFACT"].asCurrency(), data::Currency::fromInt(270));
    // A second dataset over the same lines must give the same amounts, once refreshed and placed
    // on the row.
    data::Dataset &aux = *dm->ParteIndustrialesAux;
    aux.refresh();
    aux.first();
    EXPECT_EQ(aux["TOTCOST"].asCurrency(), data::Currency::fromInt(180));
    EXPECT_EQ(aux["TOTFACT"].asCurrency(), data::Currency::fromInt(270));
    EXPECT_DOUBLE_EQ(total(numPart, "TCOSTIND"), 180);
    EXPECT_DOUBLE_EQ(total(numPart, "TOTALIND"), 270);
}

TEST_F(Subcontract, DeletingALineTakesItsTextsAndLowersTheTotals)
{
    subLine(1, 100, 0, 200, 0);
    // A text takes its report number and supplier from the current line, so the line has to be
    // posted first.
    data::Dataset &t = *dm->TrabajoInd;
    t.append();
    t["TRABAJO"].setAsString("Alicatado del baño");
    t.post();
    EXPECT_EQ(t["NUMPARTE"].asInteger(), numPart);
    EXPECT_EQ(t["CODPROV"].asString(), "00012");
    // The reply must be queued before deleteRecord(), which asks for confirmation.
    answers.answer(data::Answer::Yes);
    line().deleteRecord();
    EXPECT_EQ(count("TrabajoInd.dbf"), 0);
    EXPECT_DOUBLE_EQ(total(numPart, "TOTALIND"), 0);
    EXPECT_DOUBLE_EQ(total(numPart, "TCOSTIND"), 0);
}

TEST_F(Subcontract, LinesOfAnInvoicedReportStay)
{
    subLine(1, 100, 0, 200, 0);
    data::Dataset &t = *dm->TrabajoInd;
    t.append();
    t["TRABAJO"].setAsString("Alicatado del baño");
    t.post();
    // The line and its text are entered while the report is still open to changes; only then is it
    // marked as invoiced.
    dm->Partes->edit();
    dm->Partes->fieldByName("FACT").setAsBoolean(true);
    dm->Partes->post();
    dm->ContadorPartes->refresh();
    data::TagGuard<data::Dataset> bulk(line(), 1);   // marks do not lift the guard
    EXPECT_THROW(line().deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "No se puede eliminar la linea. El parte está Facturado.");
    EXPECT_EQ(count("ParteIndustrial.dbf"), 1);
    EXPECT_EQ(count("TrabajoInd.dbf"), 1);
    EXPECT_DOUBLE_EQ(total(numPart, "TOTALIND"), 200);
}

class Personnel : public WorkReports {};

TEST_F(Personnel, CategoryCodesTakeTheLowestFreeOne)
{
    for (const char *c : {"001", "002", "004"})
        addRow("Profesiones.dbf", {{"CODI", c}, {"DESCRIPCIO", c}});
    data::Dataset &p = *dm->Profesiones;
    p.append();
    // Assigning an empty code asks for a new one: with 001, 002 and 004 stored, the gap 003 is
    // taken rather than 005.
    p["CODI"].setAsString("");
    EXPECT_EQ(p["CODI"].asString(), "003");
    p["DESCRIPCIO"].setAsString("ENCOFRADOR");
    p.post();
    // Typing a stored one moves there.
    p.append();
    // "2" is padded to 002, which exists, so the append is dropped and the cursor lands on that
    // row.
    p["CODI"].setAsString("2");
    EXPECT_FALSE(p.editing());
    EXPECT_EQ(p["CODI"].asString(), "002");
}

TEST_F(Personnel, WorkerCodesMoveToAStoredOneOrContinueTheNumbering)
{
    addWorker({"00007"});
    addWorker({"00041"});
    data::Dataset &p = *dm->Personal;
    p.append();
    p["CODI"].setAsString("7");
    EXPECT_FALSE(p.editing());
    EXPECT_EQ(p["CODI"].asString(), "00007");
    p.append();
    // Unlike categories, workers do not fill gaps: the highest code, 00041, gives 00042 although
    // 00008 is free.
    p["CODI"].setAsString("");
    EXPECT_EQ(p["CODI"].asString(), "00042");
    EXPECT_TRUE(p["ENACTIVO"].asBoolean());
    EXPECT_EQ(p["TIPOPAGO"].asString(), "0");
    p["NOM"].setAsString("PEPE");
    p.post();
    EXPECT_EQ(p["NOMCOMPLETO"].asString(), "PEPE");
}

TEST_F(Personnel, ACategoryMakesItsGroupOnceWithTheNextFreeCode)
{
    // Codes 001 and 005 in use: the next one is 006, not the row count plus one (003).
    addRow("GRUPOS.dbf", {{"COD", "001"}, {"GRUPO", "OFICIALES"}});
    addRow("GRUPOS.dbf", {{"COD", "005"}, {"GRUPO", "PEONAJE"}});
    data::Dataset &p = *dm->Profesiones;
    p.append();
    p["CODI"].setAsString("");
    // The group is named only by its text; posting the category adds the missing GRUPOS row, with
    // type P.
    p["GRUPO"].setAsString("ENCARGADOS");
    p.post();
    EXPECT_EQ(dm->Grupos->lookup("GRUPO", {"ENCARGADOS"}, "COD").toString(), "006");
    EXPECT_EQ(dm->Grupos->lookup("GRUPO", {"ENCARGADOS"}, "TIPO").toString(), "P");
    // Posting again finds ENCARGADOS already stored, so the count stays at the two seeded groups
    // plus one.
    p.edit();
    p["DESCRIPCIO"].setAsString("ENCARGADO");
    p.post();
    EXPECT_EQ(count("GRUPOS.dbf"), 3);
}

TEST_F(Personnel, WorkersWithLinesAndCategoriesInUseStay)
{
    addWorks("001/2026", "Casa");
    addRow("Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL"}});
    addWorker({"00001"});
    addWorker({"00002"});
    newReport("001/2026", QDate(2026, 6, 16));
    labourLine("00001");
    dm->Personal->refresh();
    ASSERT_TRUE(dm->Personal->locate("CODI", {"00001"}));
    EXPECT_THROW(dm->Personal->deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "No se puede eliminar el trabajador. Tiene líneas en partes de trabajo.");
    // The seeded workers carry category 001, which is what blocks its deletion.
    ASSERT_TRUE(dm->Profesiones->locate("CODI", {"001"}));
    EXPECT_THROW(dm->Profesiones->deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "No se puede eliminar la Categoría. Hay trabajadores con esa categoría.");
    // A worker without lines goes after the question.
    ASSERT_TRUE(dm->Personal->locate("CODI", {"00002"}));
    answers.answer(data::Answer::Yes);
    dm->Personal->deleteRecord();
    EXPECT_EQ(answers.texts().back(), "¿ Desea eliminar el trabajador ANA GARCIA LOPEZ ?");
    EXPECT_EQ(count("Personal.dbf"), 1);
}

TEST_F(Personnel, SafetyRowsAreNumberedPerWorker)
{
    addWorker({"00001"});
    dm->Personal->refresh();
    ASSERT_TRUE(dm->Personal->locate("CODI", {"00001"}));
    data::Dataset &f = *dm->FormacionPRL;
    for (const char *curso : {"ALTURAS", "ANDAMIOS"}) {
        f.append();
        EXPECT_EQ(f["TIPO"].asString(), "F");
        f["DESCSS"].setAsString(curso);
        f.post();
    }
    // ORD is not set by the test; the second course posted for the worker gets 2.
    f.first();
    f.next();
    EXPECT_EQ(f["ORD"].asInteger(), 2);
}

} // namespace
