// Due dates of an invoice: the dates from a payment method and the client's payment day, and
// their regeneration after every save of the invoice.

#include "SalesFixture.h"
#include "sales/DueDates.h"
#include "sales/InvoiceRules.h"

#include <gtest/gtest.h>

using namespace sales;

namespace {

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

TEST(DueDates, DatesFromPaymentMethodAndPaymentDay)
{
    struct Case {
        const char *what;
        QDate invoice;
        PlazosPago plazos;
        int diaPago;
        QList<QDate> expected;
    };
    const Case cases[] = {
        {"payment day 31, month ends", d(2025, 1, 15), {3, 30, 30, false}, 31,
         {d(2025, 2, 28), d(2025, 3, 31), d(2025, 4, 30)}},
        {"plain days", d(2025, 1, 15), {2, 30, 30, false}, 0, {d(2025, 2, 14), d(2025, 3, 16)}},
        {"by months, 45 days are two", d(2025, 1, 31), {1, 45, 0, true}, 0, {d(2025, 3, 31)}},
        {"by months, month end kept short", d(2024, 12, 31), {1, 60, 0, true}, 0, {d(2025, 2, 28)}},
        {"by months, 15 days round to none", d(2025, 1, 20), {1, 15, 0, true}, 0, {d(2025, 1, 20)}},
        {"first date past the payment day moves a month", d(2025, 1, 15), {2, 10, 30, false}, 5,
         {d(2025, 2, 5), d(2025, 3, 5)}},
        {"December to January", d(2025, 12, 1), {1, 20, 0, false}, 10, {d(2026, 1, 10)}},
        {"leap year", d(2024, 1, 31), {1, 30, 0, true}, 30, {d(2024, 2, 29)}},
        {"no due dates", d(2025, 1, 15), {0, 30, 30, false}, 0, {}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(FechasVencimiento(k.invoice, k.plazos, k.diaPago), k.expected) << k.what;
}

class InvoiceDueDates : public sales_test::SalesModule {};

// A share of 0,00 is no due date: nothing to collect is not listed for collection; what is made
// still adds up to the invoice in cents.
TEST_F(InvoiceDueDates, NoDueDateOfNothing)
{
    addClient("00001", "Construcciones Pérez");
    addFormaPago("090", 3, 30, 30);
    struct Caso {
        const char *nombre;
        double bruto, dto;
        QStringList importes;
    } casos[] = {
        {"100 % discount", 1000, 100, {}},
        {"two cents over three", 0.02, 0, {"0,02"}},
        {"a hundred over three", 100, 0, {"33,33", "33,33", "33,34"}},
    };
    for (const Caso &k : casos) {
        data::Table &f = *dm->Facturas;
        f.append();
        f["NUMEMP"].setAsString("001");
        f["TIPFACT"].setAsString("D");
        f["CLIENFAC"].setAsString("00001");
        f["DATAFAC"].setAsDateTime(d(2025, 1, 15));
        f["FORMAPAGO"].setAsString("090");
        f["IMPBRUT"].setAsFloat(k.bruto);
        f["PORDTO"].setAsFloat(k.dto);
        f["BASIMP"].setAsFloat(k.bruto * (1 - k.dto / 100));
        const QString numero = EmiteFactura(*dm, d(2025, 1, 15));
        data::Table v(*dm->BravonettaGeneral, "Vencimientos.dbf");
        v.open();
        v.setIndexFieldNames("NUMEMP;SERIE;NUMFACT;DATAVTO");
        QStringList importes;
        for (v.first(); !v.eof(); v.next())
            if (v["NUMFACT"].asString() == f["NUMFAC"].asString())
                importes << v["IMPORT"].asCurrency().toString();
        EXPECT_EQ(importes, k.importes) << k.nombre << " " << numero.toStdString();
    }
}

TEST_F(InvoiceDueDates, SavingAnInvoiceWritesItsDueDatesAndSavingAgainReplacesThem)
{
    addClient("00001", "Construcciones Pérez", 31);
    addFormaPago("030", 3, 30, 30);
    data::Table &f = *dm->Facturas;
    f.append();
    f["NUMEMP"].setAsString("001");
    f["TIPFACT"].setAsString("D");
    f["CLIENFAC"].setAsString("00001");
    f["DATAFAC"].setAsDateTime(d(2025, 1, 15));
    f["FORMAPAGO"].setAsString("030");
    f["DESCFP"].setAsString("30-60-90");
    f["IMPBRUT"].setAsFloat(1000);
    f["BASIMP"].setAsFloat(1000);
    f["PORIVA"].setAsFloat(21);
    EmiteFactura(*dm, d(2025, 1, 15));
    EXPECT_EQ(f["TOTFACTURA"].asCurrency(), data::Currency::fromDouble(1210));

    auto rows = [&] {
        data::Table v(*dm->BravonettaGeneral, "Vencimientos.dbf");
        v.open();
        v.setIndexFieldNames("NUMEMP;SERIE;NUMFACT;DATAVTO");
        QStringList out;
        for (v.first(); !v.eof(); v.next())
            out << v["DATAVTO"].asDate().toString("dd/MM/yyyy") + " " + v["IMPORT"].asCurrency().toString() + " "
                       + v["DESCRIP"].asString() + " " + v["APUNT"].asString();
        return out;
    };
    // In cents, the last taking what the others leave; no entry yet to point at.
    EXPECT_EQ(rows(), (QStringList{"28/02/2025 403,33 30-60-90 0", "31/03/2025 403,33 30-60-90 0",
                                   "30/04/2025 403,34 30-60-90 0"}));

    // The client entry, then a second save: the due dates point to the entry now, and there
    // are still three.
    GuardaApunteFactura(*dm, f);
    f.edit();
    f["IMPBRUT"].setAsFloat(2000);
    f["BASIMP"].setAsFloat(2000);
    f.post();
    EXPECT_EQ(rows(), (QStringList{"28/02/2025 806,66 30-60-90 1", "31/03/2025 806,66 30-60-90 1",
                                   "30/04/2025 806,68 30-60-90 1"}));

    // Without a payment method the due dates stay as they are.
    f.edit();
    f["FORMAPAGO"].setAsString("");
    f.post();
    EXPECT_EQ(rows().size(), 3);
}

TEST_F(InvoiceDueDates, DueDatesOnOneDayBecomeOneRow)
{
    addClient("00001", "Cliente", 10);
    addFormaPago("002", 2, 0, 5);   // 15/01 and 20/01 both move to the payment day
    data::Table &f = *dm->Facturas;
    f.append();
    f["NUMEMP"].setAsString("001");
    f["TIPFACT"].setAsString("D");
    f["CLIENFAC"].setAsString("00001");
    f["DATAFAC"].setAsDateTime(d(2025, 1, 15));
    f["FORMAPAGO"].setAsString("002");
    f["IMPBRUT"].setAsFloat(100);
    f["BASIMP"].setAsFloat(100);
    EmiteFactura(*dm, d(2025, 1, 15));
    data::Table v(*dm->BravonettaGeneral, "Vencimientos.dbf");
    v.open();
    ASSERT_EQ(v.recordCount(), 1);
    v.first();
    EXPECT_EQ(v["DATAVTO"].asDate(), d(2025, 2, 10));
    // The one due date asks for both payments.
    EXPECT_EQ(v["IMPORT"].asCurrency(), data::Currency::fromDouble(100));
}

} // namespace
