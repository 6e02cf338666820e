// Invoice and entry numbers: the next number of each kind, the clash check at save, and
// several processes issuing invoices in one series at once.

#include "SalesFixture.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <QSet>
#include <unistd.h>

using namespace sales;

namespace {

class Numbering : public sales_test::SalesModule {
protected:
    // A stored invoice row (no rules: straight into the file).
    void stored(const QString &emp, const QString &serie, const QString &num, const QString &tipo)
    {
        data::Table t(*dm->BravonettaGeneral, "Facturas.dbf");
        t.open();
        t.append();
        t["NUMEMP"].setValue(emp);
        t["SERIE"].setValue(serie);
        t["NUMFAC"].setValue(num);
        t["TIPFACT"].setValue(tipo);
        t.post();
        dm->FacturasAux->refresh();
    }
    QString next(const QString &serie, const QString &tipo)
    {
        return SiguienteNumeroFactura(*dm->FacturasAux, "001", serie, tipo);
    }
};

TEST_F(Numbering, NextNumberOfEachKind)
{
    EXPECT_EQ(next("2025", "D"), "000001");
    EXPECT_EQ(next("2025", "2"), "B00001");
    EXPECT_EQ(next("2025", "R"), "R00001");
    EXPECT_EQ(next("PROF", "P"), "000001");

    stored("001", "2025", "000041", "D");
    stored("001", "2025", "000007", "A");
    stored("001", "2025", "B00041", "2");
    stored("001", "2025", "A00100", "1");
    stored("001", "2025", "R00003", "R");
    stored("001", "2024", "000900", "D");   // another series
    stored("002", "2025", "000500", "D");   // another company
    stored("001", "PROF", "000012", "P");

    EXPECT_EQ(next("2025", "D"), "000042");
    EXPECT_EQ(next("2025", "A"), "000042");
    EXPECT_EQ(next("2025", "2"), "B00042");
    EXPECT_EQ(next("2025", "1"), "A00101");
    EXPECT_EQ(next("2025", "3"), "C00001");
    EXPECT_EQ(next("2025", "R"), "R00004");
    EXPECT_EQ(next("2026", "R"), "R00001");
    EXPECT_EQ(next("PROF", "P"), "000013");
    EXPECT_EQ(SerieFactura("D", QDate(2026, 3, 1)), "2026");
    EXPECT_EQ(SerieFactura("P", QDate(2026, 3, 1)), "PROF");
}

TEST_F(Numbering, SavingANewInvoiceNeverReusesAStoredKey)
{
    stored("001", "2025", "000041", "D");
    data::Table &f = *dm->Facturas;
    // A typed number that exists is replaced by the next free one.
    f.append();
    f["NUMEMP"].setAsString("001");
    f["TIPFACT"].setAsString("D");
    f["NUMFAC"].setAsString("41");
    EXPECT_EQ(EmiteFactura(*dm, QDate(2025, 6, 1)), "000042");
    EXPECT_EQ(f["SERIE"].asString(), "2025");
    EXPECT_TRUE(f["LCK"].asBoolean());
    EXPECT_EQ(f["MONEDA"].asString(), "EUR");
    // A free typed number is kept, padded.
    f.append();
    f["NUMEMP"].setAsString("001");
    f["TIPFACT"].setAsString("D");
    f["NUMFAC"].setAsString("50");
    EXPECT_EQ(EmiteFactura(*dm, QDate(2025, 6, 1)), "000050");
    EXPECT_TRUE(ExisteFactura(*dm->FacturasAux, "001", "2025", "000050"));
    EXPECT_FALSE(ExisteFactura(*dm->FacturasAux, "002", "2025", "000050"));
}

TEST_F(Numbering, EntryNumbersStartAtOneAndFollowTheHighest)
{
    EXPECT_EQ(SiguienteNumeroApunte(*dm->SaldosAux), 1);
    data::Table &s = *dm->Saldos;
    s.append();
    s["TIPCUEN"].setAsString("P");
    s["CODI"].setAsString("00001");
    EXPECT_EQ(GuardaApunteNuevo(s, *dm->SaldosAux), 1);
    EXPECT_EQ(s["NUMEMP"].asString(), "001");
    s.append();
    s["NUMAP"].setAsInteger(1);   // taken: the next one is used
    EXPECT_EQ(GuardaApunteNuevo(s, *dm->SaldosAux), 2);
    s.append();
    s["NUMAP"].setAsInteger(40);   // free: kept
    EXPECT_EQ(GuardaApunteNuevo(s, *dm->SaldosAux), 40);
    EXPECT_EQ(SiguienteNumeroApunte(*dm->SaldosAux), 41);
}

// Each child process opens the folder on its own, as another workstation would, and issues
// invoices of one company and series as fast as it can.
TEST_F(Numbering, SeveralProcessesIssuingInOneSeriesGetDistinctNumbers)
{
    const QString general = folder();
    dm.reset();   // nothing of this process holds the tables while the children run
    constexpr int kProcesses = 4;
    constexpr int kEach = 15;
    const std::vector<int> statuses = bvtest::runChildren(kProcesses, [&](int p) {
        data::Connection conn(general);
        data::Table fac(conn, "Facturas.dbf", "Facturas");
        data::Table aux(conn, "Facturas.dbf", "FacturasAux");
        fac.open();
        aux.open();
        for (int i = 0; i < kEach; ++i) {
            fac.append();
            fac["NUMEMP"].setAsString("001");
            fac["TIPFACT"].setAsString(i % 3 == 0 ? "2" : "D");
            fac["NOMFACT"].setAsString(QString("proceso %1").arg(p));
            GuardaFacturaNueva(fac, aux, QDate(2025, 5, 5));
        }
    });
    for (int rc : statuses)
        EXPECT_EQ(rc, 0);
    data::Connection conn(general);
    data::Table t(conn, "Facturas.dbf");
    t.open();
    QSet<QString> keys;
    int plain = 0, letter = 0;
    for (t.first(); !t.eof(); t.next()) {
        const QString key = t["NUMEMP"].asString() + t["SERIE"].asString() + t["NUMFAC"].asString();
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
        (t["NUMFAC"].asString().startsWith('B') ? letter : plain)++;
    }
    EXPECT_EQ(t.recordCount(), kProcesses * kEach);
    // Numbers are dense: nothing was skipped either.
    EXPECT_TRUE(keys.contains("0012025" + QString("%1").arg(plain, 6, 10, QChar('0'))));
    EXPECT_TRUE(keys.contains("0012025B" + QString("%1").arg(letter, 5, 10, QChar('0'))));
}

} // namespace
