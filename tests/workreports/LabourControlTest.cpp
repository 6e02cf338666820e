// A worker's month: at most 8 normal hours a day (the rest are extra), diets rounded, the
// advances due that month deducted, and the total by the worker's kind of pay.

#include "WorkReportsFixture.h"

#include "workreports/ControlPersonal.h"

#include <gtest/gtest.h>

namespace {

using namespace workreports;

TEST(LabourControl, EightNormalHoursADay)
{
    const QDate d1(2026, 3, 2), d2(2026, 3, 3);
    struct Caso {
        const char *name;
        QVector<LineaHoras> lineas;
        double normales, extras;
    };
    const Caso casos[] = {
        {"one line of 10", {{d1, 10, 0}}, 8, 2},
        {"6 and 4 on one day", {{d1, 6, 0}, {d1, 4, 0}}, 8, 2},
        {"9 normal and 2 extra", {{d1, 9, 2}}, 8, 3},
        {"10 and 2 on one day", {{d1, 10, 0}, {d1, 2, 0}}, 8, 4},
        {"8 on each of two days", {{d1, 8, 0}, {d2, 8, 0}}, 16, 0},
    };
    for (const Caso &c : casos) {
        const HorasMes h = SumaHorasMes(c.lineas);
        EXPECT_DOUBLE_EQ(h.normales, c.normales) << c.name;
        EXPECT_DOUBLE_EQ(h.extras, c.extras) << c.name;
    }
    // Diets round half to even, line by line.
    EXPECT_EQ(SumaHorasMes({{d1, 0, 0, 0.5}, {d1, 0, 0, 1.5}, {d2, 0, 0, 2.5}}).dietas, 0 + 2 + 2);
}

class Control : public wr_test::WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026");
        addRow("Profesiones.dbf", {{"CODI", "001"}, {"DESCCURTA", "OFICIAL"}});
        dm->ProfesionesAux->refresh();
        addWorker({"00001"});   // PCOSTH 15, PCOSTHEXT 22
        data::Table t(*dm->BravonettaGeneral, "Personal.dbf");
        t.open();
        t.first();
        t.edit();
        t["TIPOPAGO"].setAsString("2");
        t["FIJO"].setAsFloat(500);
        t["DIETA"].setAsFloat(10);
        t.post();
        newReport("001/2026", QDate(2026, 3, 2));
        labourLine("00001", 10, 0, 10);
        newReport("001/2026", QDate(2026, 4, 1));   // another month
        labourLine("00001", 5, 0, 5);
        addRow("ANTICIP.dbf", {{"CODI", "00001"}, {"DATA", QDate(2026, 2, 20)}, {"MESDTO", 3}, {"ANYDTO", 2026}, {"IMPORTE", 100.0}});
        addRow("ANTICIP.dbf", {{"CODI", "00001"}, {"DATA", QDate(2026, 2, 21)}, {"MESDTO", 3}, {"ANYDTO", 2026}, {"IMPORTE", 40.0},
                               {"DESCONT", true}});
        addRow("ANTICIP.dbf", {{"CODI", "00001"}, {"DATA", QDate(2026, 2, 22)}, {"MESDTO", 3}, {"ANYDTO", 2025}, {"IMPORTE", 70.0}});
    }
};

TEST_F(Control, TheMonthWithItsAdvanceAndThePayKinds)
{
    ControlMes c = CalculaControlPersonal(*dm, "00001", 2026, 3);
    ASSERT_TRUE(c.existe);
    EXPECT_DOUBLE_EQ(c.horas.normales, 8);
    EXPECT_DOUBLE_EQ(c.horas.extras, 2);
    EXPECT_EQ(c.anticipos.toDouble(), -100);
    // Hours + fixed pay, normal hours not ticked: 500 + 2 × 22 − 100.
    EXPECT_FALSE(c.calculaNormales);
    EXPECT_DOUBLE_EQ(c.total.toDouble(), 500 + 44 - 100);
    c.calculaNormales = true;
    Importes(c);
    EXPECT_DOUBLE_EQ(c.total.toDouble(), 500 + 8 * 15 + 44 - 100);
    // Fixed pay only: hours are shown, not paid.
    c.tipoPago = "1";
    Importes(c);
    EXPECT_DOUBLE_EQ(c.total.toDouble(), 500 - 100);

    // A month without lines: fixed pay and nothing else.
    const ControlMes mayo = CalculaControlPersonal(*dm, "00001", 2026, 5);
    EXPECT_DOUBLE_EQ(mayo.horas.normales + mayo.horas.extras, 0);
    EXPECT_DOUBLE_EQ(mayo.total.toDouble(), 500);
    EXPECT_FALSE(CalculaControlPersonal(*dm, "99999", 2026, 3).existe);
}

} // namespace
