// Lines moved to the report of another project of the works (made when missing) and the normal
// hours of labour lines split into new lines.

#include "WorkReportsFixture.h"

#include "data/Prompt.h"
#include "workreports/MueveLineas.h"
#include "workreports/ResumenParte.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using wr_test::WorkReports;
using workreports::ClaseLinea;
using workreports::ClaveParte;

// Shared by key() and the reports: a move finds its report by works, project, type and date, so
// the dates must agree.
const QDate kDia(2024, 3, 15);

class MoveLines : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2024", "Casa");
        for (const char *c : {"00001", "00002", "00003"})
            addWorker({c});
    }
    // Bookmarks of the rows at the given positions, counted from 0 in the dataset's current order.
    // They come out in that order, not in the list's; positions past the end are skipped, and the
    // dataset is left at its end.
    QList<data::Bookmark> rows(data::Dataset &d, std::initializer_list<int> positions)
    {
        QList<data::Bookmark> out;
        int i = 0;
        for (d.first(); !d.eof(); d.next(), ++i)
            if (std::find(positions.begin(), positions.end(), i) != positions.end())
                out << d.bookmark();
        return out;
    }
    ClaveParte key() { return {"001/2024", "0001", "A", kDia}; }
};

TEST_F(MoveLines, TwoLabourLinesGoToANewReportOfTheOtherProjectWithTheNextNumber)
{
    const int n = newReport("001/2024", kDia, "0001");
    labourLine("00001", 8, 0, 8);
    labourLine("00002", 8, 0, 8);
    labourLine("00003", 8, 0, 8);
    // A later report holds the highest number, so the report made by the move must follow this one
    // and not n.
    const int highest = newReport("001/2024", kDia.addDays(3), "0001");
    // A table of its own over the whole file, so the positions given to rows count the lines of
    // all reports.
    data::Table l(*dm->BravonettaGeneral, "PartePersonal.dbf");
    l.open();
    const auto r = workreports::MueveLineasProyecto(*dm, ClaseLinea::Personal, rows(l, {0, 1}), n, key(), "0002");
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_TRUE(r.movido);
    EXPECT_TRUE(r.creado);
    EXPECT_EQ(r.lineas, 2);
    EXPECT_EQ(r.numParte, highest + 1);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", r.numParte), 2);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPRE", "0002"), 2);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", n), 1);
    // Both reports are totalled again after the move, at 30 an hour: 2 × 8 × 30 = 480 on the new
    // one and 8 × 30 = 240 on the old.
    EXPECT_EQ(total(r.numParte, "TOTALMOBRA"), 480);
    EXPECT_EQ(total(n, "TOTALMOBRA"), 240);
    const ClaveParte nueva{"001/2024", "0002", "A", kDia};
    EXPECT_EQ(workreports::TotalesGuardadosDeClave(*dm, nueva)->ventaPersonal.toDouble(), 480);
    // The labour move keeps the emptied report; the same project does nothing.
    EXPECT_FALSE(workreports::ParteVacio(*dm, n));
    // Row 2 is the line that stayed on report n, already in project 0001.
    EXPECT_FALSE(workreports::MueveLineasProyecto(*dm, ClaseLinea::Personal, rows(l, {2}), n, key(), "0001").movido);
}

TEST_F(MoveLines, AnExistingReportIsAskedAboutAndASubcontractLineTakesItsWorkText)
{
    // Made before n so that n is the current report when the subcontract line is added.
    const int target = newReport("001/2024", kDia, "0002");
    const int n = newReport("001/2024", kDia, "0001");
    data::Dataset &i = *dm->ParteIndustriales;
    i.append();
    i["CODPROV"].setValue("00009");
    i["CANT"].setAsFloat(1);
    i["PFACT"].setAsFloat(100);
    i.post();
    data::Dataset &t = *dm->TrabajoInd;
    t.append();
    t["TRABAJO"].setAsString("Fontanería");
    t.post();
    data::Table l(*dm->BravonettaGeneral, "ParteIndustrial.dbf");
    l.open();
    // The same move is tried twice. A No must leave the line where it was, so that the second
    // call, answered Yes, still finds it at position 0.
    answers.answer(data::Answer::No);
    EXPECT_FALSE(workreports::MueveLineasProyecto(*dm, ClaseLinea::Industrial, rows(l, {0}), n, key(), "0002").movido);
    EXPECT_EQ(answers.texts(), QStringList{workreports::kParteYaExiste});
    EXPECT_EQ(count("ParteIndustrial.dbf", "NUMPARTE", n), 1);
    answers.answer(data::Answer::Yes);
    const auto r = workreports::MueveLineasProyecto(*dm, ClaseLinea::Industrial, rows(l, {0}), n, key(), "0002");
    EXPECT_TRUE(r.movido);
    EXPECT_FALSE(r.creado);
    EXPECT_EQ(r.numParte, target);
    EXPECT_EQ(count("ParteIndustrial.dbf", "NUMPARTE", target), 1);
    // The work text is a row of its own file; it must take the new report number and project
    // together with its line, or it would stay behind on report n.
    EXPECT_EQ(count("TrabajoInd.dbf", "NUMPARTE", target), 1);
    EXPECT_EQ(count("TrabajoInd.dbf", "NUMPRE", "0002"), 1);
    EXPECT_EQ(total(target, "TOTALIND"), 100);
    EXPECT_TRUE(workreports::ParteVacio(*dm, n));
}

TEST_F(MoveLines, TheLinesOfAnInvoicedReportStay)
{
    const int n = newReport("001/2024", kDia, "0001");
    labourLine("00001", 8, 0, 8);
    data::Dataset &p = *dm->Partes;
    // Invoiced only after the line is stored, since an invoiced report refuses changes to its
    // lines.
    p.edit();
    p["FACT"].setAsBoolean(true);
    p.post();
    data::Table l(*dm->BravonettaGeneral, "PartePersonal.dbf");
    l.open();
    EXPECT_FALSE(workreports::MueveLineasProyecto(*dm, ClaseLinea::Personal, rows(l, {0}), n, key(), "0002").movido);
    EXPECT_EQ(answers.texts(), QStringList{"No se puede modificar un parte Facturado."});
    // Project 0002 has no report that day, so a count of 1 shows that the refusal came before any
    // new report was made.
    EXPECT_EQ(count("Partes.dbf"), 1);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPRE", "0001"), 1);
}

// Splitting hours: each case's lines (normal hours; billed hours equal), the amount, the lines
// afterwards in file order.
TEST_F(MoveLines, SplittingHoursLeavesTheRestAndAddsALineOfTheSameWorker)
{
    struct Case {
        const char *name;
        std::vector<double> horas;
        std::initializer_list<int> selected;
        double amount;
        std::vector<double> after;
    };
    // Taking 3 from 8 leaves 5 and adds a line of 3. With 4 over 8, 2 and 8 only the first line is
    // split, into 4 and 4; the other two stay whole although selected. A line of 2 cannot give 3
    // and is left alone, and 0 hours add nothing.
    const Case cases[] = {
        {"3 of 8", {8}, {0}, 3, {5, 3}},
        {"0 hours", {8}, {0}, 0, {8}},
        {"4 over 8, 2, 8", {8, 2, 8}, {0, 1, 2}, 4, {4, 2, 8, 4}},
        {"more than the line", {2}, {0}, 3, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own day, so no worker is booked twice on one date, which would raise a
        // question.
        const int n = newReport("001/2024", kDia.addDays(&c - cases), "0001");
        int w = 0;
        for (double h : c.horas)
            labourLine(QString("0000%1").arg(++w), h, 0, h);
        data::Dataset &l = *dm->PartesPersonal;
        workreports::SeparaHoras(l, rows(l, c.selected), c.amount);
        std::vector<double> hn, fact, he;
        QStringList workers;
        for (l.first(); !l.eof(); l.next()) {
            hn.push_back(l["CANTHN"].asFloat());
            fact.push_back(l["CANTFACT"].asFloat());
            he.push_back(l["CANTHE"].asFloat());
            workers << l["CODI"].asString();
        }
        // Both sides are sorted, so the comparison does not depend on where the new line lands.
        std::sort(hn.begin(), hn.end());
        std::vector<double> want = c.after;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(hn, want);
        EXPECT_EQ(fact.size(), want.size());
        EXPECT_EQ(std::count(he.begin(), he.end(), 0.0), long(he.size()));
        if (c.after.size() > c.horas.size()) {
            // The sorted hours cannot tell which of two equal lines was split; two lines of 00001
            // show that it was the first.
            EXPECT_EQ(workers.count("00001"), 2);
            // Splitting must not change the money: 5 and 3 hours at 30 still make 240.
            EXPECT_EQ(total(n, "TOTALMOBRA"), 30 * std::accumulate(c.horas.begin(), c.horas.end(), 0.0));
        }
    }
}

} // namespace
