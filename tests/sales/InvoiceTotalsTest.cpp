// Invoice totals at issue, as stored lists show them, and in the header dialog.

#include "sales/InvoiceTotals.h"

#include <gtest/gtest.h>

using data::Currency;
using namespace sales;

namespace {

Currency c(double v)
{
    return Currency::fromDouble(v);
}

TEST(InvoiceTotals, IssueTotalsOfTheWorkedExample)
{
    // S 1000, E 50, discount 10, overheads 15, VAT 21, retention 5, withholding 15.
    const TotalesFactura t = CalculaTotalesFactura(c(1000), c(50), {10, 15, 21, 5, 15}, false);
    EXPECT_EQ(t.descuento, c(100));
    EXPECT_EQ(t.neto, c(900));
    EXPECT_EQ(t.benInd, c(135));
    EXPECT_EQ(t.base, c(1035));
    EXPECT_EQ(t.iva, c(217.35));
    EXPECT_EQ(t.retencion, c(51.75));
    EXPECT_EQ(t.irpf, c(155.25));
    EXPECT_EQ(t.total, c(1095.35));
}

TEST(InvoiceTotals, IssueTotalsWithRetentionOutOfTheBaseAreInCents)
{
    // Base 900 + 135 - 51.75 = 983.25; VAT 21 % = 206.4825 is 206.48, the cents the invoice
    // asks and books.
    const TotalesFactura t = CalculaTotalesFactura(c(1000), c(50), {10, 15, 21, 5, 0}, true);
    EXPECT_EQ(t.retencion, c(51.75));
    EXPECT_EQ(t.base, c(983.25));
    EXPECT_EQ(t.iva, c(206.48));
    EXPECT_EQ(t.total, c(983.25 + 206.48 + 50));
}

TEST(InvoiceTotals, StoredInvoiceTotals)
{
    struct Case {
        const char *what;
        FilaFactura row;
        double totFactura, totAPagar, totRet, impIrpf;
    };
    const Case cases[] = {
        // The worked example as issued and stored: IMPBRUT 1000, BASIMP 1035, SUPLIDOS 50.
        {"worked example", {c(1000), c(1035), c(50), c(0), {10, 15, 21, 5, 15}, false}, 1147.10, 1095.35, 51.75, 155.25},
        // Retention from the base with a discount: the discount is counted once; the retention
        // is what took the base from 1035 to 983.25, the withholding 15 % of that base.
        {"retention from base", {c(1000), c(983.25), c(50), c(0), {10, 15, 21, 5, 15}, true},
         983.25 + 206.48 + 50 - 147.49, 983.25 + 206.48 + 50 - 147.49, 51.75, 147.49},
        // No overheads and no discount: gross - on account = base; + VAT + outlays - withholding.
        {"plain", {c(1000), c(900), c(20), c(100), {0, 0, 21, 0, 15}, false}, 900 + 189 + 20 - 135, 974, 0, 135},
    };
    for (const Case &k : cases) {
        const TotalesCalculados t = TotalesFacturaGuardada(k.row, 2);
        EXPECT_EQ(t.totFactura, c(k.totFactura)) << k.what;
        EXPECT_EQ(t.totAPagar, c(k.totAPagar)) << k.what;
        EXPECT_EQ(t.totRet, c(k.totRet)) << k.what;
        EXPECT_EQ(t.impIrpf, c(k.impIrpf)) << k.what;
    }
}

TEST(InvoiceTotals, ClientListShowsTheInvoicesOwnTotalOutlaysIncluded)
{
    // BASIMP 1150 holds 15 % overheads: TOTBEN 150, VAT 241.50, retention 5 % of the base
    // 57.50; the total is the invoice's, as every list of invoices shows it, outlays included.
    const FilaFactura fila{c(1000), c(1150), c(87.65), c(0), {0, 15, 21, 5, 0}, false};
    const TotalesCalculados t = TotalesFacturaCliente(fila, 2);
    EXPECT_EQ(t.totBen, c(150));
    EXPECT_EQ(t.totIva, c(241.5));
    EXPECT_EQ(t.totRet, c(57.5));
    EXPECT_EQ(t.totFactura, c(1150 + 241.5 + 87.65));
    EXPECT_EQ(t.totFactura, TotalesFacturaGuardada(fila, 2).totFactura);
}

TEST(InvoiceTotals, HeaderDialogTotals)
{
    const TotalesCabecera con = CalculaTotalesCabecera(c(1000), c(100), {10, 15, 21, 5, 0}, true);
    EXPECT_EQ(con.neto, c(800));
    EXPECT_EQ(con.benInd, c(120));
    EXPECT_EQ(con.retencion, c(46));
    EXPECT_EQ(con.base, c(874));
    EXPECT_EQ(con.iva, c(183.54));
    EXPECT_EQ(con.total, c(1057.54));
    const TotalesCabecera sin = CalculaTotalesCabecera(c(1000), c(100), {10, 15, 21, 5, 0}, false);
    EXPECT_EQ(sin.base, c(920));
    EXPECT_EQ(sin.iva, c(193.2));
    EXPECT_EQ(sin.retencion, c(46));
    EXPECT_EQ(sin.total, c(1067.2));
    // The outlays are part of the invoice's total ("Cambiar Datos de Factura").
    EXPECT_EQ(CalculaTotalesCabecera(c(1000), c(100), {10, 15, 21, 5, 0}, false, c(87.65)).total, c(1067.2 + 87.65));
    // In cents: 12,34 of gross at 7,5 % discount, 13 % overheads.
    const TotalesCabecera cts = CalculaTotalesCabecera(c(12.34), c(0), {7.5, 13, 21, 0, 15}, false);
    EXPECT_EQ(cts.descuento, c(0.93));
    EXPECT_EQ(cts.base, c(11.41 + 1.48));
}

// Only the company's two rates are usual; any other (0, 5, 8, a rate of an older year) is
// billed as it is and only painted as a warning.
TEST(InvoiceTotals, VatRatesOtherThanTheCompanysAreUnusualNotReplaced)
{
    const std::pair<double, bool> cases[] = {{21, false}, {10, false}, {10.001, false}, {0, true},
                                             {5, true},   {7, true},   {8, true},       {16, true}};
    for (const auto &[typed, inusual] : cases)
        EXPECT_EQ(IvaInusual(typed, 21, 10), inusual) << typed;
}

} // namespace
