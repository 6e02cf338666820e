// The relation of work reports: which reports a works, a report number, a type and a state
// list, and the lines that take their report's project.

#include "WorkReportsFixture.h"

#include "data/Table.h"
#include "workreports/RelacionPartes.h"

#include <gtest/gtest.h>

namespace {

using namespace workreports;

// Lists stored reports by criteria, sums the list, and gives report lines the project of their
// report. SetUp stores three reports in two works and opens its own tables on Partes.dbf and
// TotalParte.dbf. lista narrows that same reports table in place, so each call replaces the
// previous list, and SumaRelacion adds up whatever the last call left. The alignment test does
// without the list and edits the .dbf tables through short-lived cursors.
class Relation : public wr_test::WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026");
        addWorks("002/2026");
        addRow("Profesiones.dbf", {{"CODI", "001"}, {"DESCCURTA", "OFICIAL"}});
        dm->ProfesionesAux->refresh();
        addWorker({"00001"});
        a = newReport("001/2026", QDate(2026, 3, 1), "0001", "A");
        // labourLine takes no report number and writes to the report just made, so it has to come
        // before the next newReport. The other two reports have no lines.
        labourLine("00001", 8, 0, 8);
        tres = newReport("001/2026", QDate(2026, 3, 2), "0001", "3");
        otra = newReport("002/2026", QDate(2026, 3, 3), "0001", "A");
        partes = std::make_unique<data::Table>(*dm->BravonettaGeneral, "Partes.dbf");
        totales = std::make_unique<data::Table>(*dm->BravonettaGeneral, "TotalParte.dbf");
        // Comes before both tables are opened. SumaRelacion later receives only partes, so it
        // reaches the totals through what is declared here.
        DeclaraTotalesRelacion(*partes, *totales);
        partes->open();
        totales->open();
    }
    QVector<int> lista(const CriteriosRelacion &c)
    {
        AplicaRelacion(*partes, c);
        QVector<int> out;
        for (partes->first(); !partes->eof(); partes->next())
            out.push_back(partes->fieldByName("NUMPART").asInteger());
        return out;
    }
    int a = 0, tres = 0, otra = 0;
    // Members of the derived class are destroyed before the base, so these tables go before the dm
    // whose database they use.
    std::unique_ptr<data::Table> partes, totales;
};

TEST_F(Relation, WorksNumberTypeAndState)
{
    struct Caso {
        const char *name;
        // Filled by position: works first, the two dates fourth and fifth, then report number (0
        // for none), type and state.
        CriteriosRelacion c;
        QVector<int> esperado;
    };
    // A report number switches off the dates but not the works: otra is found with a start date in
    // 2030, yet not under "001/2026", as it belongs to "002/2026". The type is a list position, so
    // 5 selects the reports whose TIPO is "3".
    const Caso casos[] = {
        {"every report, 01/01/1980 to 31/12/2999", {}, {a, tres, otra}},
        {"one works", {"001/2026"}, {a, tres}},
        {"type Administración Ampliada 3", {"001/2026", false, {}, {}, {}, 0, 5}, {tres}},
        {"a number ranges on that report alone", {"001/2026", false, {}, QDate(2030, 1, 1), {}, otra}, {}},
        {"a number whatever the dates", {{}, false, {}, QDate(2030, 1, 1), {}, otra}, {otra}},
        {"invoiced only", {{}, false, {}, {}, {}, 0, kTipoTodos, kEstadoFacturado}, {}},
        {"dates", {{}, false, {}, QDate(2026, 3, 2), QDate(2026, 3, 2)}, {tres}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(lista(c.c), c.esperado) << c.name;
    // Footers: the listed reports and their totals (a report without totals row adds nothing).
    lista({"001/2026"});
    const PieRelacion pie = SumaRelacion(*partes);
    EXPECT_EQ(pie.partes, 2);
    EXPECT_DOUBLE_EQ(pie.venta.toDouble(), total(a, "TOTALMOBRA"));
}

TEST_F(Relation, LinesTakeTheirReportsProjectButInvoicedOnesStay)
{
    {
        data::Table t(*dm->BravonettaGeneral, "PartePersonal.dbf");
        t.open();
        // SetUp wrote a single labour line, so the first record is the line of report a.
        t.first();
        t.edit();
        t["NUMPRE"].setAsString("");
        t.post();
    }
    ResultadoAlineacion r = AlineaProyectoLineas(*dm, {a, tres});
    EXPECT_EQ(r.lineas, 1);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPRE", "0001"), 1);
    {
        data::Table t(*dm->BravonettaGeneral, "PartePersonal.dbf");
        t.open();
        t.first();
        t.edit();
        // Differs from the report's "0001", so a result of 0 lines below means the invoiced report
        // was skipped, not that there was nothing to change.
        t["NUMPRE"].setAsString("0009");
        t.post();
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        p.open();
        ASSERT_TRUE(p.locate("NUMPART", {a}));
        p.edit();
        p["FACT"].setAsBoolean(true);
        p.post();
    }
    r = AlineaProyectoLineas(*dm, {a});
    EXPECT_EQ(r.lineas, 0);
    EXPECT_EQ(r.facturados, 1);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPRE", "0009"), 1);
}

} // namespace
