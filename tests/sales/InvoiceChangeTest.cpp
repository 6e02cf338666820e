// A stored invoice given another number: its lines, its client entry, its due dates and the
// work reports it bills all follow the new number, nothing stays under the old one.

#include "SalesFixture.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "sales/DirectInvoice.h"
#include "sales/InvoiceHeaderChange.h"
#include "sales/InvoiceRules.h"

#include <gtest/gtest.h>

using namespace sales;

namespace {

class InvoiceChange : public sales_test::SalesModule {
protected:
    // Rows of `table` whose company, series and invoice number (field `campo`) are the key.
    int rowsOf(const char *table, const char *campo, const QString &serie, const QString &numero)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += t["NUMEMP"].asString() == "001" && t["SERIE"].asString() == serie && t[campo].asString() == numero;
        return n;
    }
};

TEST_F(InvoiceChange, ARenumberedInvoiceTakesItsLinesEntryDueDatesAndBilledReports)
{
    addClient("00001", "Construcciones Ebro, S.L.");
    addFormaPago("030", 2, 30, 30);
    data::MemTable lineas("MemDetFraCli");
    CreaLineasFactura(*dm, lineas);
    for (int i = 1; i <= 2; ++i) {
        lineas.append();
        lineas["ORD"].setAsFloat(i);
        lineas["CANT"].setAsFloat(1);
        lineas["PVP"].setAsFloat(100);
        lineas.post();
    }
    FacturaDirecta f;
    f.clave = NumeroPropuesto(*dm, "001", "D", QDate(2026, 5, 4));
    f.tipFact = "D";
    f.fecha = QDate(2026, 5, 4);
    f.cliente = "00001";
    f.formaPago = "030";
    f.p.iva = 21;
    const FacturaEmitida e = EmiteFacturaDirecta(*dm, f, lineas, QDate(2026, 5, 4));
    ASSERT_EQ(e.clave.numero, "000001");
    {
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        p.open();
        for (int i = 0; i < 2; ++i) {
            p.append();
            p["NUMPART"].setAsInteger(i + 1);
            p["NUMEMP"].setAsString("001");
            p["SERIE"].setAsString("2026");
            p["NUMFACT"].setAsString("000001");
            p["DATA"].setAsDateTime(QDate(2026, 4, 1 + i));
            p.post();
        }
    }

    // Unlocked, as the register does before a header is changed.
    dm->Facturas->edit();
    dm->Facturas->fieldByName("LCK").setAsBoolean(false);
    dm->Facturas->post();
    DatosCabeceraFactura d = LeeCabeceraFactura(*dm);
    d.numero = "77";
    GuardaCabeceraFactura(*dm, d);

    for (const auto &[table, campo] : {std::pair{"DetFraCli.dbf", "NUMFAC"}, std::pair{"Saldos.dbf", "NUMFACT"},
                                       std::pair{"Vencimientos.dbf", "NUMFACT"}, std::pair{"Partes.dbf", "NUMFACT"}}) {
        EXPECT_EQ(rowsOf(table, campo, "2026", "000001"), 0) << table;
        EXPECT_GT(rowsOf(table, campo, "2026", "000077"), 0) << table;
    }
    EXPECT_EQ(rowsOf("Partes.dbf", "NUMFACT", "2026", "000077"), 2);
    EXPECT_EQ(rowsOf("DetFraCli.dbf", "NUMFAC", "2026", "000077"), 2);
    EXPECT_EQ(rowsOf("Saldos.dbf", "NUMFACT", "2026", "000077"), 1);
}

// The gross of an invoice made of lines is their sum: a header that brings another is refused
// and nothing changes; its other figures (an amount on account) are taken. The gross of an
// invoice without lines (a certification's) is the header's to give.
TEST_F(InvoiceChange, TheGrossOfAnInvoiceOfLinesIsTheirs)
{
    addClient("00001", "Construcciones Ebro, S.L.");
    data::MemTable lineas("MemDetFraCli");
    CreaLineasFactura(*dm, lineas);
    lineas.append();
    lineas["ORD"].setAsFloat(1);
    lineas["CANT"].setAsFloat(1);
    lineas["PVP"].setAsFloat(1000);
    lineas.post();
    FacturaDirecta f;
    f.clave = NumeroPropuesto(*dm, "001", "D", QDate(2026, 5, 4));
    f.tipFact = "D";
    f.fecha = QDate(2026, 5, 4);
    f.cliente = "00001";
    f.p.iva = 21;
    EmiteFacturaDirecta(*dm, f, lineas, QDate(2026, 5, 4));
    dm->Facturas->edit();
    dm->Facturas->fieldByName("LCK").setAsBoolean(false);
    dm->Facturas->post();
    answers.clear();   // issued without a payment method: told it has no due dates

    DatosCabeceraFactura d = LeeCabeceraFactura(*dm);
    EXPECT_TRUE(d.conLineas);
    d.bruto = data::Currency::fromDouble(1234.56);
    d.base = d.bruto;
    EXPECT_THROW(GuardaCabeceraFactura(*dm, d), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), kBrutoDeLineas);
    if (dm->Facturas->editing())
        dm->Facturas->cancel();
    EXPECT_DOUBLE_EQ(dm->Facturas->fieldByName("IMPBRUT").asFloat(), 1000);
    EXPECT_DOUBLE_EQ(dm->Facturas->fieldByName("TOTFACTURA").asFloat(), 1210);

    d = LeeCabeceraFactura(*dm);
    d.aCuenta = data::Currency::fromDouble(100);
    d.base = data::Currency::fromDouble(900);
    GuardaCabeceraFactura(*dm, d);
    EXPECT_DOUBLE_EQ(dm->Facturas->fieldByName("TOTFACTURA").asFloat(), 1089);

    // A certification invoice: no lines, its gross given in the header.
    dm->Facturas->append();
    dm->Facturas->fieldByName("NUMEMP").setAsString("001");
    dm->Facturas->fieldByName("TIPFACT").setAsString("C");
    dm->Facturas->fieldByName("CLIENFAC").setAsString("00001");
    dm->Facturas->fieldByName("DATAFAC").setAsDateTime(QDate(2026, 5, 4));
    dm->Facturas->fieldByName("IMPBRUT").setAsFloat(2000);
    dm->Facturas->fieldByName("BASIMP").setAsFloat(2000);
    dm->Facturas->fieldByName("PORIVA").setAsFloat(21);
    dm->Facturas->fieldByName("LCK").setAsBoolean(false);
    EmiteFactura(*dm, QDate(2026, 5, 4));
    d = LeeCabeceraFactura(*dm);
    EXPECT_FALSE(d.conLineas);
    d.bruto = d.base = data::Currency::fromDouble(2500);
    GuardaCabeceraFactura(*dm, d);
    EXPECT_DOUBLE_EQ(dm->Facturas->fieldByName("IMPBRUT").asFloat(), 2500);
}

} // namespace
