// Labour lines: default hours, line amounts, pricing from the works' rates, the client's prices
// or the worker, the header made by the first line, invoiced reports and the labour totals.

#include "WorkReportsFixture.h"

#include "data/DataError.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using wr_test::WorkReports;
using workreports::HorasPorDefecto;

TEST(DefaultHours, FollowTheDayTheSeasonAndTheWorker)
{
    struct Case {
        QDate fecha;
        bool festivo, soloHoras;
        double hn, he;
    };
    // The 2024 dates sit on both sides of each season change: 24 March still gets the winter half
    // hour and 25 March the summer hour; 28 October keeps the summer hour and 29 October loses it.
    // Both limits belong to summer, so a comparison shifted by one day breaks one of these rows.
    const Case cases[] = {
        {QDate(2024, 6, 1), false, false, 0, 9},      // Saturday: all extra
        {QDate(2024, 10, 29), false, false, 8, 0.5},  // Tuesday, winter
        {QDate(2024, 3, 25), false, false, 8, 1},     // Monday, first day of summer
        {QDate(2024, 10, 28), false, false, 8, 1},    // last day of summer
        {QDate(2024, 3, 24), false, false, 0, 8.5},   // Sunday in winter
        {QDate(2024, 7, 3), true, false, 0, 9},       // a holiday weekday is treated as Saturday
        {QDate(2024, 7, 3), false, true, 9, 0},       // hours only: extras booked as normal
        {QDate(2024, 7, 6), false, true, 0, 9},       // ...but not on Saturdays
    };
    for (const Case &c : cases) {
        // The last three arguments are the day's normal hours and the extra ones in summer and in
        // winter. A Saturday in June gives 0 and 8 + 1 = 9, a winter Sunday 0 and 8 + 0.5 = 8.5.
        const auto h = HorasPorDefecto(c.fecha, c.festivo, c.soloHoras, 8, 1, 0.5);
        EXPECT_DOUBLE_EQ(h.normales, c.hn) << c.fecha.toString(Qt::ISODate).toStdString();
        EXPECT_DOUBLE_EQ(h.extras, c.he) << c.fecha.toString(Qt::ISODate).toStdString();
    }
}

// One works, two categories and three workers. Category 002 belongs to a group with its own price
// and 001 to none, so the price on a line tells which source it came from: 30 the worker 00001,
// 19.5 the group.
class Labour : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2026", "Casa", "00050", 10);
        addRow("Profesiones.dbf", {{"CODI", "001"}, {"DESCRIPCIO", "OFICIAL 1ª"}, {"DESCCURTA", "OF1"}});
        addRow("Profesiones.dbf", {{"CODI", "002"}, {"DESCRIPCIO", "PEON"}, {"DESCCURTA", "PEON"}, {"GRUPO", "PEONAJE"}});
        addRow("GRUPOS.dbf", {{"COD", "001"}, {"GRUPO", "PEONAJE"}, {"PVP", 19.5}});
        // After the category come the normal-hour cost, the extra-hour cost and the sale price.
        addWorker({"00001", "ANA", "001", 15, 22, 30});
        addWorker({"00002", "LUIS", "002", 12, 18, 25});
        addWorker({"00003", "EVA", "001", 15, 22, 30, true});
    }
    // The shared live dataset, not a copy: after labourLine it stands on the row just posted,
    // which the assertions read.
    data::Dataset &line() { return *dm->PartesPersonal; }
};

TEST_F(Labour, ANewLineOnAWorkingDayGetsTheDefaultHoursAndTheWorkersData)
{
    newReport("001/2026", QDate(2026, 10, 29));   // Thursday, winter
    labourLine("00001");
    EXPECT_EQ(line()["NOMBRE"].asString(), "ANA GARCIA LOPEZ");
    EXPECT_EQ(line()["CODCATE"].asString(), "001");
    EXPECT_DOUBLE_EQ(line()["CANTHN"].asFloat(), 8);
    EXPECT_DOUBLE_EQ(line()["CANTHE"].asFloat(), 0.5);
    EXPECT_DOUBLE_EQ(line()["CANTFACT"].asFloat(), 8.5);
    EXPECT_DOUBLE_EQ(line()["DTO"].asFloat(), 10);   // the works' labour discount
    // Holidays come from the calendar.
    addRow("Calendari.dbf", {{"ANYO", "2026"}, {"DATA", QDate(2026, 10, 30)}, {"FIESTA", "FIESTA"}});
    // A Friday, which would have normal hours but for the calendar row; as a holiday its hours are
    // all extra, 8 + 0.5.
    newReport("001/2026", QDate(2026, 10, 30));
    labourLine("00003");
    EXPECT_DOUBLE_EQ(line()["CANTHN"].asFloat(), 0);
    EXPECT_DOUBLE_EQ(line()["CANTHE"].asFloat(), 8.5);
}

TEST_F(Labour, LineAmounts)
{
    newReport("001/2026", QDate(2026, 10, 27));
    data::Dataset &l = line();
    l.append();
    // The code goes in first because it brings the worker's own prices; the hours, costs and price
    // set after it replace them.
    l["CODI"].setValue("00001");
    l["CANTHN"].setAsFloat(8);
    l["CANTHE"].setAsFloat(2);
    l["PREUCOSTHN"].setAsFloat(20);
    l["PREUCOSTHE"].setAsFloat(30);
    l["CANTFACT"].setAsFloat(8);
    l["PREUFACT"].setAsFloat(25);
    l["DTO"].setAsFloat(10);
    l.post();
    // Cost takes all the hours at the normal cost, (8 + 2) × 20 = 200; the real cost prices the
    // extra ones apart, 8 × 20 + 2 × 30 = 220. The sale uses the billed hours less the discount, 8
    // × 25 × 0.9 = 180.
    EXPECT_EQ(l["TOTLINCOST"].asCurrency(), data::Currency::fromInt(200));
    EXPECT_EQ(l["TOTLINCOSTREAL"].asCurrency(), data::Currency::fromInt(220));
    EXPECT_EQ(l["TOTLINFACT"].asCurrency(), data::Currency::fromInt(180));
    const int n = l["NUMPART"].asInteger();
    EXPECT_DOUBLE_EQ(total(n, "TCOSTMOBRA"), 200);   // all hours at the normal-hour cost
    EXPECT_DOUBLE_EQ(total(n, "TOTALMOBRA"), 180);
}

// Which price a worker of category 001 gets on a report of project 0001, type A, dated
// 15/06/2026, from the works' rates.
TEST_F(Labour, TheRateValidOnTheReportDatePrices)
{
    // An empty numpre and tippart make a rate of the whole works; a null hasta leaves it without
    // an end.
    struct Rate {
        const char *numpre, *tippart;
        QDate desde, hasta;
        double pfact;
    };
    struct Case {
        const char *what;
        std::vector<Rate> rates;
        double venta;
    };
    // A sale price of 30 is the worker's own and means that no rate applied. In the project case
    // 41 wins although the works' 45 started later: the narrower rate goes before the newer one.
    const Case cases[] = {
        {"the latest one that started", {{"", "", QDate(2026, 1, 1), {}, 40}, {"", "", QDate(2026, 5, 1), {}, 45}}, 45},
        {"a newer one is not yet valid", {{"", "", QDate(2026, 1, 1), {}, 40}, {"", "", QDate(2026, 7, 1), {}, 50}}, 40},
        {"an ended one is not", {{"", "", QDate(2026, 1, 1), QDate(2026, 5, 31), 40}}, 30},
        {"the project's before the works'", {{"0001", "A", QDate(2026, 1, 1), {}, 41}, {"", "", QDate(2026, 5, 1), {}, 45}}, 41},
        {"another project's never", {{"0002", "", QDate(2026, 1, 1), {}, 60}}, 30},
        {"another type's never", {{"0001", "P", QDate(2026, 1, 1), {}, 60}}, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Each case must see its own rates only, so the earlier ones are deleted. The block
            // closes this table before addRow writes the new ones.
            data::Table t(*dm->BravonettaGeneral, "Tarifas.dbf");
            t.open();
            while (!t.isEmpty()) {
                t.first();
                t.deleteRecord();
            }
        }
        for (const Rate &r : c.rates)
            addRow("Tarifas.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", r.numpre}, {"TIPPART", r.tippart}, {"DATA", r.desde},
                                   {"HASTADATA", r.hasta}, {"CATPROF", "001"}, {"PCOST", 16}, {"PHEXT", 23}, {"PFACT", r.pfact}});
        // A rate of another category, valid on the date; 99 on the line would mean that the
        // category was not compared.
        addRow("Tarifas.dbf", {{"NOBRA", "001/2026"}, {"DATA", QDate(2026, 1, 1)}, {"CATPROF", "002"}, {"PFACT", 99}});
        newReport("001/2026", QDate(2026, 6, 15));
        labourLine("00001");
        EXPECT_DOUBLE_EQ(line()["PREUFACT"].asFloat(), c.venta);
        // The cost comes from the same source as the price: 16 with a rate, the worker's 15
        // without one.
        EXPECT_DOUBLE_EQ(line()["PREUCOSTHN"].asFloat(), c.venta == 30 ? 15 : 16);
        // Given at the end of the round because it serves the next one, whose report has the same
        // date; the first round has no earlier report to ask about.
        answers.answer(data::Answer::Yes);   // the worker is on a report that day already
    }
}

TEST_F(Labour, WithoutARateTheClientsPriceThenTheGroupThenTheWorker)
{
    // Client 00050 (the works') has prices for category 001: the one valid on the date wins.
    addRow("PrecClient.dbf", {{"CODICLI", "00050"}, {"CODGRP", "001"}, {"PRECIO", 33}, {"FECAPLIC", QDate(2026, 1, 1)}});
    // On 15 June 2026 this price has replaced the 33 of January, and the 39 of September has not
    // started.
    addRow("PrecClient.dbf", {{"CODICLI", "00050"}, {"CODGRP", "001"}, {"PRECIO", 35}, {"FECAPLIC", QDate(2026, 5, 1)}});
    addRow("PrecClient.dbf", {{"CODICLI", "00050"}, {"CODGRP", "001"}, {"PRECIO", 39}, {"FECAPLIC", QDate(2026, 9, 1)}});
    newReport("001/2026", QDate(2026, 6, 15));
    labourLine("00001");
    EXPECT_DOUBLE_EQ(line()["PREUFACT"].asFloat(), 35);
    EXPECT_DOUBLE_EQ(line()["PREUCOSTHN"].asFloat(), 15);   // cost from the worker
    EXPECT_DOUBLE_EQ(line()["PREUCOSTHE"].asFloat(), 22);
    // Category 002 has no client price: its group's.
    labourLine("00002");
    // The group goes before the worker, whose own price is 25.
    EXPECT_DOUBLE_EQ(line()["PREUFACT"].asFloat(), 19.5);
    // Only a client price dated after the report: the new line keeps its own (none).
    newReport("001/2026", QDate(2025, 6, 15));
    // The report is older than the first client price, of January 2026. The line gets 0 and not
    // the worker's 30: a client price that exists for the category stops the fall back to the
    // worker even when it is not yet valid.
    labourLine("00001");
    EXPECT_DOUBLE_EQ(line()["PREUFACT"].asFloat(), 0);
}

TEST_F(Labour, UnknownAndInactiveWorkersAndWorkersBookedThatDay)
{
    newReport("001/2026", QDate(2026, 6, 16));
    data::Dataset &l = line();
    l.append();
    // The code is padded to five digits before the search, as the message shows. The refusal
    // empties the field but leaves the row being inserted, hence the cancel below.
    EXPECT_THROW(l["CODI"].setAsString("77"), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "El trabajador 00077 NO existe.");
    EXPECT_EQ(l["CODI"].asString(), "");
    l.cancel();
    addWorker({"00004", "OLGA", "001", 1, 1, 1, false, false});
    l.append();
    // For an inactive worker the user is asked; a No drops the new row itself, so there is nothing
    // left to cancel.
    answers.answer(data::Answer::No);
    EXPECT_THROW(l["CODI"].setAsString("4"), data::AbortError);
    EXPECT_FALSE(l.editing());
    labourLine("00001");
    newReport("001/2026", QDate(2026, 6, 16), "0002");
    // The worker is already on the report of project 0001 that day. The answer has to be ready
    // before the code is set, since the question comes up inside that assignment.
    answers.answer(data::Answer::No);
    l.append();
    EXPECT_THROW(l["CODI"].setAsString("1"), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "El trabajador ya está en el parte de la obra Obra 001/2026\r\n¿ Desea continuar con la linea del parte ?");
}

// A new line takes the discounts of its report's works, wherever the works register and
// its lookups stand.
TEST_F(Labour, NewLinesTakeTheDiscountsOfTheirReportsWorks)
{
    // The works that must not be used: its discounts of 40, 50 and 60 and its client's price of 77
    // differ from what 001/2026 gives, so a value read from the wrong works shows.
    addWorks("002/2026", "Piso", "00060", 40, 50, 60);
    addRow("PrecClient.dbf", {{"CODICLI", "00060"}, {"CODGRP", "001"}, {"PRECIO", 77}, {"FECAPLIC", QDate(2026, 1, 1)}});
    addMaterial("000000000000123", 10, 20);
    addRow("PROVEEDOR.dbf", {{"CODI", "00012"}, {"NOM", "REFORMAS SL"}});
    dm->ProveedoresAux->refresh();
    newReport("001/2026", QDate(2026, 6, 16));
    // Moved after the report is made, so that the three datasets stand on the other works when the
    // lines are filled.
    for (data::Dataset *obras : {static_cast<data::Dataset *>(dm->Obras), static_cast<data::Dataset *>(dm->ObrasAux),
                                 static_cast<data::Dataset *>(dm->DenomObras)})
        ASSERT_TRUE(obras->locate("NUMP", {"002/2026"}));
    struct Case {
        data::Dataset *line;
        const char *field;
        std::function<void()> fill;
    };
    // Each fill sets only what its kind of line needs to look up its card; the discount has to
    // come by itself.
    const Case cases[] = {
        {dm->PartesPersonal, "DTO", [&] { line()["CODI"].setAsString("00001"); }},
        {dm->ParteMaterial, "DTOVTA", [&] {
             (*dm->ParteMaterial)["TIPO"].setAsString("M");
             (*dm->ParteMaterial)["CODMAT"].setAsString("123");
         }},
        {dm->ParteIndustriales, "DTO", [&] { (*dm->ParteIndustriales)["CODPROV"].setAsString("12"); }},
    };
    const double expected[] = {10, 0, 0};   // works 001/2026: labour 10 %, the rest none
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line->name().toStdString());
        c.line->append();
        c.fill();
        c.line->post();
        // The index comes from the address of c, so the loop must take the cases by reference.
        EXPECT_DOUBLE_EQ((*c.line)[c.field].asFloat(), expected[&c - cases]);
    }
    EXPECT_DOUBLE_EQ(line()["PREUFACT"].asFloat(), 30);   // the worker's price, not the other client's
}

TEST_F(Labour, TheFirstLineStoresTheHeaderBeingInsertedOnce)
{
    data::Dataset &p = *dm->Partes;
    // The header is left unposted on purpose: the line needs a report number, so labourLine has to
    // get the header stored first.
    p.append();
    p["NOBRA"].setAsString("001/2026");
    p["NUMPRE"].setAsString("0001");
    p["TIPO"].setAsString("A");
    p["DATA"].setAsDateTime(QDate(2026, 6, 16));
    labourLine("00001");
    EXPECT_EQ(count("Partes.dbf"), 1);
    // If the dataset were still inserting here, this post would write a second header.
    p.post();   // the window's own post lands on the stored report
    EXPECT_EQ(count("Partes.dbf"), 1);
    EXPECT_EQ(p["NUMPART"].asInteger(), 1);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", 1), 1);
}

TEST_F(Labour, InvoicedReportsKeepTheirLinesAndTheLastDeletionZeroesTheTotals)
{
    const int n = newReport("001/2026", QDate(2026, 6, 16));
    labourLine("00001");
    EXPECT_GT(total(n, "TOTALMOBRA"), 0);
    // Set before the deletion, which asks its question while it runs.
    answers.answer(data::Answer::Yes);
    line().deleteRecord();
    EXPECT_EQ(answers.texts().back(), "PartesPersonal ¿ Desea eliminar la línea del parte de obra ?");
    // With no lines left the sums must be written as 0, not kept from the deleted line.
    EXPECT_DOUBLE_EQ(total(n, "TOTALMOBRA"), 0);
    EXPECT_DOUBLE_EQ(total(n, "TCOSTMOBRA"), 0);

    labourLine("00001");
    dm->Partes->edit();
    dm->Partes->fieldByName("FACT").setAsBoolean(true);
    dm->Partes->post();
    dm->ContadorPartes->refresh();
    EXPECT_THROW(line().edit(), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "No se puede modificar un parte Facturado.");
    EXPECT_THROW(line().deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "No se puede eliminar la linea. El parte está Facturado.");
    // The first line was deleted before invoicing, so the one counted here is the second, which
    // both refusals left in place.
    EXPECT_EQ(count("PartePersonal.dbf"), 1);
}

} // namespace
