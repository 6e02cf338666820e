// The receipts of an invoice: spread over its total in cents ("Recalculo"), one receipt at
// sight when there is none, the check against the invoice, and the printed mark.

#include "SalesFixture.h"
#include "data/Table.h"
#include "sales/InvoiceReceipts.h"
#include "sales/InvoiceRules.h"

#include <gtest/gtest.h>

using namespace sales;
using data::Currency;

namespace {

// Stores an invoice with a chosen number of receipts, then lets the receipt functions work on a
// cursor limited to that invoice. The invoice() helper writes both and leaves the invoice's data
// in factura, which the tests pass on to RecalculaRecibos and whose total they compare with the
// receipts. CompruebaRecibos is called before and after a change to show whether the sum matches.
class Receipts : public sales_test::SalesModule {
protected:
    // An invoice of `total` (base, no VAT) with `n` receipts of `each`, and the window's own
    // cursor over its receipts.
    std::unique_ptr<data::Table> invoice(double total, int n, double each = 0, const QString &numero = "000009")
    {
        data::Table f(*dm->BravonettaGeneral, "Facturas.dbf");
        f.open();
        f.append();
        f["NUMEMP"].setAsString("001");
        f["SERIE"].setAsString("2026");
        f["NUMFAC"].setAsString(numero);
        f["TIPFACT"].setAsString("D");
        f["CLIENFAC"].setAsString("00001");
        f["DATAFAC"].setAsDateTime(QDate(2026, 2, 3));
        f["IMPBRUT"].setAsFloat(total);
        f["BASIMP"].setAsFloat(total);
        f.post();
        // The row was written through another cursor; the module's own has to see it before
        // LeeFacturaRecibos looks the invoice up.
        dm->FacturasAux->refresh();
        auto r = std::make_unique<data::Table>(*dm->BravonettaGeneral, "Vencimientos.dbf", "VencimientosFactura");
        r->open();
        // The index must be set before the range, which limits its first three fields. The fourth
        // puts the receipts in order of due date.
        r->setIndexFieldNames("NUMEMP;SERIE;NUMFACT;DATAVTO");
        r->setRange({"001", "2026", numero});
        factura = LeeFacturaRecibos(*dm, "001", "2026", numero);
        for (int i = 0; i < n; ++i) {
            r->append();
            // Needs factura already read. Due dates fall a month apart from 3 March, so the order
            // of creation is also the order of the index.
            ReciboNuevo(*r, factura, QDate(2026, 3 + i, 3));
            (*r)["IMPORT"].setAsFloat(each);
            r->post();
        }
        return r;
    }
    QStringList amounts(data::Dataset &r)
    {
        QStringList out;
        for (r.first(); !r.eof(); r.next())
            out << r["IMPORT"].asCurrency().toString();
        return out;
    }
    FacturaRecibos factura;
};

TEST_F(Receipts, RecalculoSpreadsTheTotalInCentsTheLastTakingTheRest)
{
    struct Case {
        double total;
        int n;
        QStringList expected;
    };
    // Shares are cut to the cent, not rounded: 0.05 / 3 is 0.0166, so two receipts get 0.01 and
    // the last 0.05 - 0.02 = 0.03. Negative totals are cut towards zero in the same way.
    const Case cases[] = {
        {100, 3, {"33,33", "33,33", "33,34"}},
        {100, 2, {"50,00", "50,00"}},
        {0.05, 3, {"0,01", "0,01", "0,03"}},
        {-100, 3, {"-33,33", "-33,33", "-33,34"}},
    };
    int numero = 0;
    for (const Case &k : cases) {
        // A new number for each case keeps the receipts of earlier ones out of the range. At 1
        // each they add up to 2 or 3, which matches none of the totals.
        auto r = invoice(k.total, k.n, 1, QString("%1").arg(++numero, 6, 10, QChar('0')));
        EXPECT_FALSE(CompruebaRecibos(*r, factura.total).coincide) << k.total;
        RecalculaRecibos(*r, factura);
        EXPECT_EQ(amounts(*r), k.expected) << k.total;
        const EstadoRecibos e = CompruebaRecibos(*r, factura.total);
        EXPECT_TRUE(e.coincide) << k.total;
        EXPECT_EQ(e.suma, Currency::fromDouble(k.total)) << k.total;
    }
}

TEST_F(Receipts, WithoutReceiptsOneAtSightForTheWholeTotal)
{
    auto r = invoice(1210.5, 0);
    RecalculaRecibos(*r, factura);
    ASSERT_EQ(r->recordCount(), 1);
    r->first();
    EXPECT_EQ((*r)["DESCRIP"].asString(), "VENCIMIENTO A LA VISTA");
    // At sight means due on the date of the invoice itself.
    EXPECT_EQ((*r)["DATAVTO"].asDate(), QDate(2026, 2, 3));
    EXPECT_EQ((*r)["IMPORT"].asCurrency(), Currency::fromDouble(1210.5));
    EXPECT_EQ((*r)["CODIPRO"].asString(), "00001");
}

TEST_F(Receipts, ACentOffIsNoMatchAndOnlyPrintedReceiptsAreMarked)
{
    auto r = invoice(100, 2, 50);
    EXPECT_TRUE(CompruebaRecibos(*r, factura.total).coincide);
    r->first();
    r->edit();
    (*r)["IMPORT"].setAsFloat(50.01);
    r->post();
    // 50.01 + 50 = 100.01. The sum is given even when it does not match.
    const EstadoRecibos e = CompruebaRecibos(*r, factura.total);
    EXPECT_FALSE(e.coincide);
    EXPECT_EQ(e.suma, Currency::fromDouble(100.01));

    for (r->first(); !r->eof(); r->next())
        EXPECT_FALSE((*r)["IMP"].asBoolean());
    MarcaRecibosImpresos(*r);
    for (r->first(); !r->eof(); r->next())
        EXPECT_TRUE((*r)["IMP"].asBoolean());
}

} // namespace
