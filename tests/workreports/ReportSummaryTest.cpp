// The report summary's operations: the change of a stored report's key with the merge into the
// report of the new key, the rebuild of the totals, and the release from the invoice.

#include "WorkReportsFixture.h"

#include "data/DataError.h"
#include "data/Prompt.h"
#include "sales/SalesWiring.h"
#include "workreports/ResumenParte.h"
#include "workreports/ui/LiberaParte.h"

#include <gtest/gtest.h>

namespace {

using wr_test::WorkReports;
using workreports::ClaveParte;

const QDate kLunes(2024, 3, 11), kMartes(2024, 3, 12);

class Summary : public WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        // The release writes invoices: their rules come with the module.
        dm.reset();
        dm = std::make_unique<TDMGeneral>(root, [](TDMGeneral &g) {
            workreports::WireGeneral(g);
            sales::WireGeneral(g);
        });
        reglas = workreports::Reglas(*dm);
        addWorks("001/2024", "Casa");
        addWorks("002/2024", "Piso");
        addWorker({"00001"});
        addWorker({"00002", "LUIS"});
        addMaterial("000000000000001", 10, 12);
    }
    // A report with a labour line, a material and an auxiliary-means line, a subcontract line
    // with its work text and a work description.
    int report(const QDate &fecha, const QString &tipo = "A", const QString &presup = "0001", const QString &worker = "00001")
    {
        const int n = newReport("001/2024", fecha, presup, tipo);
        labourLine(worker, 8, 0, 8);
        materialLine("000000000000001", 2, "M", 10, 12);
        materialLine("000000000000001", 1, "X", 10, 12);
        data::Dataset &i = *dm->ParteIndustriales;
        i.append();
        i["CODPROV"].setValue("00009");
        i["CANT"].setAsFloat(1);
        i["PCOST"].setAsFloat(80);
        i["PFACT"].setAsFloat(100);
        i.post();
        data::Dataset &t = *dm->TrabajoInd;
        t.append();
        t["TRABAJO"].setAsString("Fontanería " + QString::number(n));
        t.post();
        data::Dataset &p = *dm->Partes;
        p.edit();
        p["DESCTREB"].setAsString("Trabajo " + QString::number(n) + ".");
        p.post();
        return n;
    }
    ClaveParte key(int n)
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.setIndexFieldNames("NUMPART");
        t.open();
        if (!t.findKey({n}))
            return {};
        return {t["NOBRA"].asString(), t["NUMPRE"].asString(), t["TIPO"].asString(), t["DATA"].asDate()};
    }
    QString field(int n, const char *f)
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.setIndexFieldNames("NUMPART");
        t.open();
        return t.findKey({n}) ? t[f].asString() : QString("<none>");
    }
    int lines(int n)
    {
        return count("PartePersonal.dbf", "NUMPART", n) + count("ParteMaterial.dbf", "NUMPARTE", n)
               + count("ParteIndustrial.dbf", "NUMPARTE", n) + count("TrabajoInd.dbf", "NUMPARTE", n);
    }
};

// Each change onto a key another report has: Yes moves every line and work text to that
// report with its number, the source header and totals go, both totals are those of the lines;
// only a type merge appends the work description.
TEST_F(Summary, AKeyChangeOntoAnExistingReportMergesEveryLineIntoIt)
{
    struct Case {
        const char *name;
        std::function<void(ClaveParte &)> change;
        QString targetTipo, targetPresup;
        QDate targetFecha;
        bool appendsText;
    };
    const Case cases[] = {
        {"date", [](ClaveParte &c) { c.fecha = kMartes; }, "A", "0001", kMartes, false},
        {"type", [](ClaveParte &c) { c.tipo = "N"; }, "N", "0001", kLunes, true},
        {"project", [](ClaveParte &c) { c.presup = "0002"; }, "A", "0002", kLunes, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *t : {"Partes.dbf", "PartePersonal.dbf", "ParteMaterial.dbf", "ParteIndustrial.dbf", "TrabajoInd.dbf",
                              "TotalParte.dbf"}) {
            data::Table tt(*dm->BravonettaGeneral, t);
            tt.open();
            for (tt.first(); !tt.eof();)
                tt.deleteRecord();
        }
        for (data::Dataset *d : dm->Datasets())
            if (d->active())
                d->refresh();
        const int target = report(c.targetFecha, c.targetTipo, c.targetPresup);
        const int source = report(kLunes, "A", "0001", "00002");
        ClaveParte destino = key(source);
        c.change(destino);
        answers.answer(data::Answer::Yes);
        const auto r = workreports::CambiaClaveParte(*dm, source, key(source), destino, c.appendsText);
        EXPECT_EQ(answers.texts(), QStringList{workreports::kParteYaExiste});
        answers.clear();
        EXPECT_TRUE(r.aplicado);
        EXPECT_TRUE(r.fusion);
        EXPECT_EQ(r.numParte, target);
        EXPECT_EQ(field(source, "NUMPART"), "<none>");
        EXPECT_EQ(lines(source), 0);
        EXPECT_EQ(lines(target), 9);   // both reports' lines; one work text of the supplier
        EXPECT_EQ(count("Partes.dbf"), 1);
        // One totals row, the target's, with both reports' lines: 2 × 8 h × 30, 2 × 2 × 12 of
        // materials, 2 × 12 of auxiliary means, 2 × 100 of subcontract.
        EXPECT_EQ(count("TotalParte.dbf"), 1);
        EXPECT_EQ(total(target, "TOTALMOBRA"), 480);
        EXPECT_EQ(total(target, "TOTMAT"), 48);
        EXPECT_EQ(total(target, "TOTALMAUX"), 24);
        EXPECT_EQ(total(target, "TOTALIND"), 200);
        EXPECT_EQ(total(target, "TCOSTIND"), 160);
        // The same supplier's work texts become one.
        EXPECT_EQ(count("TrabajoInd.dbf"), 1);
        const QString expected = QString("Trabajo %1.").arg(target) + (c.appendsText ? QString("Trabajo %1.").arg(source) : QString());
        EXPECT_EQ(field(target, "DESCTREB"), expected);
    }
}

TEST_F(Summary, AKeyOfNoReportMovesTheHeaderAndADeclinedMergeOrTheSameKeyWritesNothing)
{
    const int a = report(kLunes);
    const int b = report(kMartes);
    // The same key: nothing asked, nothing written.
    auto r = workreports::CambiaClaveParte(*dm, a, key(a), key(a), false);
    EXPECT_FALSE(r.aplicado);
    EXPECT_TRUE(answers.texts().isEmpty());
    // A merge declined.
    ClaveParte onB = key(a);
    onB.fecha = kMartes;
    answers.answer(data::Answer::No);
    r = workreports::CambiaClaveParte(*dm, a, key(a), onB, false);
    EXPECT_FALSE(r.aplicado);
    EXPECT_EQ(lines(a), 5);
    EXPECT_EQ(key(a).fecha, kLunes);
    answers.clear();
    // Another works: the header and its lines take the key; the totals row follows.
    ClaveParte otra = key(a);
    otra.obra = "002/2024";
    otra.presup = "";
    r = workreports::CambiaClaveParte(*dm, a, key(a), otra, false);
    EXPECT_TRUE(r.aplicado);
    EXPECT_FALSE(r.fusion);
    EXPECT_EQ(r.numParte, a);
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_EQ(key(a).obra, "002/2024");
    EXPECT_EQ(count("PartePersonal.dbf", "NOBRA", "002/2024"), 1);
    EXPECT_EQ(count("ParteMaterial.dbf", "NOBRA", "002/2024"), 2);
    EXPECT_EQ(count("TrabajoInd.dbf", "NOBRA", "002/2024"), 1);
    const auto t = workreports::TotalesGuardadosDeClave(*dm, otra);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->ventaPersonal.toDouble(), 240);
    EXPECT_EQ(lines(b), 5);
}

// A re-key writes lines without the price updates of a material post: the card keeps its price.
TEST_F(Summary, AKeyChangeLeavesTheMaterialCardPricesAlone)
{
    config("ACTPREUS", true);
    config("ACTPREMAT", true);
    config("TIPACTPREU", 0);
    const int a = report(kLunes);
    {
        // A card price other than the lines': a material post would average them.
        data::Table m(*dm->BravonettaGeneral, "Materiales.dbf");
        m.open();
        m.first();
        m.edit();
        m["PCOSTE"].setAsFloat(20);
        m.post();
        dm->MaterialesAux->refresh();
    }
    const double before = 20;
    ClaveParte d = key(a);
    d.fecha = kMartes;
    workreports::CambiaClaveParte(*dm, a, key(a), d, false);
    dm->MaterialesAux->refresh();
    EXPECT_EQ(dm->MaterialesAux->lookup("CODI", {"000000000000001"}, "PCOSTE").toDouble(), before);
}

// "&Recalculo" on a key with two headers keeps the one shown; every line of the key takes its
// number; "Q" and "X" lines count as auxiliary means.
TEST_F(Summary, TheRecalculationKeepsTheShownHeaderAndNumbersEveryLineOfTheKey)
{
    const int shown = report(kLunes);
    materialLine("000000000000001", 1, "Q", 5, 6);
    addRow("Partes.dbf", {{"NUMPART", 900}, {"NOBRA", "001/2024"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kLunes}});
    addRow("PartePersonal.dbf", {{"NUMPART", 900}, {"NOBRA", "001/2024"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kLunes},
                                 {"CODI", "00002"}, {"CANTHN", 2}, {"CANTFACT", 2}, {"PREUFACT", 10}, {"PREUCOSTHN", 5}});
    addRow("TotalParte.dbf", {{"NUMPART", 900}, {"NOBRA", "001/2024"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kLunes}});
    const auto t = workreports::RecalculaParte(*dm, shown, key(shown));
    EXPECT_EQ(field(900, "NUMPART"), "<none>");
    EXPECT_EQ(count("Partes.dbf"), 1);
    EXPECT_EQ(count("PartePersonal.dbf", "NUMPART", shown), 2);
    EXPECT_EQ(count("TotalParte.dbf"), 1);
    EXPECT_EQ(t.ventaPersonal.toDouble(), 260);
    EXPECT_EQ(t.ventaMaterial.toDouble(), 24);
    EXPECT_EQ(t.ventaAuxiliar.toDouble(), 18);   // the "X" line 12 and the "Q" line 6
    EXPECT_EQ(total(shown, "TOTALMAUX"), 18);
}

class Release : public Summary {
protected:
    int billed(const QDate &fecha, const char *numFact)
    {
        const int n = report(fecha);
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        p.setIndexFieldNames("NUMPART");
        p.open();
        p.findKey({n});
        p.edit();
        p["FACT"].setAsBoolean(true);
        p["NUMEMP"].setAsString("001");
        p["SERIE"].setAsString(numFact ? "A" : "");
        p["NUMFACT"].setAsString(numFact ? numFact : "");
        p.post();
        return n;
    }
    void invoice(double bruto, bool locked)
    {
        addRow("Facturas.dbf", {{"NUMEMP", "001"}, {"SERIE", "A"}, {"NUMFAC", "000007"}, {"NOBRA", "001/2024"},
                                {"DATAFAC", kMartes}, {"IMPBRUT", bruto}, {"BASIMP", bruto}, {"PORIVA", 21}, {"LCK", locked}});
        dm->Facturas->refresh();
    }
    void unlock()
    {
        data::Table t(*dm->BravonettaGeneral, "Facturas.dbf");
        t.open();
        t.first();
        t.edit();
        t["LCK"].setAsBoolean(false);
        t.post();
        dm->Facturas->refresh();
    }
    QVariant invoiceField(const char *f)
    {
        data::Table t(*dm->BravonettaGeneral, "Facturas.dbf");
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t["NUMFAC"].asString() == "000007")
                return t[f].value();
        return {};
    }
};

TEST_F(Release, ReleasingOneOfSeveralReportsBillsTheInvoiceForTheOthers)
{
    const int a = billed(kLunes, "000007");
    billed(kMartes, "000007");
    invoice(2 * 376.0, true);
    // A locked invoice cannot be billed again: the release is refused whole.
    answers.answer(data::Answer::Yes);
    EXPECT_THROW(workreports::LiberaParteFactura(*dm, a), data::AbortError);
    EXPECT_EQ(answers.texts().back(), "No se puede modificar la Factura. Está Bloqueada.");
    EXPECT_EQ(field(a, "FACT"), "True");
    EXPECT_EQ(field(a, "NUMFACT"), "000007");
    answers.clear();

    unlock();
    answers.answer(data::Answer::Yes);
    EXPECT_TRUE(workreports::LiberaParteFactura(*dm, a));
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea Liberar el parte de la factura ?"});
    EXPECT_EQ(field(a, "FACT"), "False");
    EXPECT_EQ(field(a, "NUMFACT").trimmed(), "");
    // The other report: 240 + 24 + 12 + 100 (its own lines, material at 12 a unit).
    const double otro = 240 + 24 + 12 + 100;
    EXPECT_DOUBLE_EQ(invoiceField("IMPBRUT").toDouble(), otro);
    EXPECT_DOUBLE_EQ(invoiceField("BASIMP").toDouble(), otro);
}

TEST_F(Release, ReleasingTheOnlyReportDeletesTheInvoiceAndWithoutNumberOnlyClearsTheMark)
{
    const int a = billed(kLunes, "000007");
    invoice(376, true);
    answers.answer(data::Answer::Yes);
    EXPECT_TRUE(workreports::LiberaParteFactura(*dm, a));
    EXPECT_EQ(answers.texts().back(), "La factura resultante tiene importe 0. Se borrará la factura correspondiente");
    EXPECT_FALSE(invoiceField("NUMFAC").isValid());
    answers.clear();

    const int b = billed(kMartes, nullptr);
    answers.answer(data::Answer::Yes);
    EXPECT_TRUE(workreports::LiberaParteFactura(*dm, b));
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea Liberar el parte de la factura ?"});
    EXPECT_EQ(field(b, "FACT"), "False");
    // Declined: nothing changes.
    const int c = billed(kMartes.addDays(1), nullptr);
    answers.answer(data::Answer::No);
    EXPECT_FALSE(workreports::LiberaParteFactura(*dm, c));
    EXPECT_EQ(field(c, "FACT"), "True");
}

} // namespace
