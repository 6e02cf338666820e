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

TEST(InvoiceTotals, IssueTotalsWithRetentionOutOfTheBaseKeepVatToFourDecimals)
{
    // Base 900 + 135 - 51.75 = 983.25; VAT 21 % = 206.4825, not rounded to cents.
    const TotalesFactura t = CalculaTotalesFactura(c(1000), c(50), {10, 15, 21, 5, 0}, true);
    EXPECT_EQ(t.retencion, c(51.75));
    EXPECT_EQ(t.base, c(983.25));
    EXPECT_EQ(t.iva, c(206.4825));
    EXPECT_EQ(t.total, c(983.25 + 206.4825 + 50));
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
        // Retention from the base with a discount: the discount is counted once.
        // TOTBEN 150, IMPDTO 100 + 15, retention base 1000 - 115 = 885.
        {"retention from base", {c(1000), c(983.25), c(50), c(0), {10, 15, 21, 5, 15}, true},
         983.25 + 206.48 + 50 - 132.75, 983.25 + 206.48 + 50 - 132.75, 44.25, 132.75},
        // No overheads and no discount: gross + VAT + outlays - on account - withholding.
        {"plain", {c(1000), c(1000), c(20), c(100), {0, 0, 21, 0, 15}, false}, 1000 + 210 + 20 - 100 - 150, 980, 0, 150},
    };
    for (const Case &k : cases) {
        const TotalesCalculados t = TotalesFacturaGuardada(k.row, 2);
        EXPECT_EQ(t.totFactura, c(k.totFactura)) << k.what;
        EXPECT_EQ(t.totAPagar, c(k.totAPagar)) << k.what;
        EXPECT_EQ(t.totRet, c(k.totRet)) << k.what;
        EXPECT_EQ(t.impIrpf, c(k.impIrpf)) << k.what;
    }
}

TEST(InvoiceTotals, ClientListShowsTheTotalNetOfRetention)
{
    // BASIMP 1150 holds 15 % overheads: b0 1000, TOTBEN 150, VAT 241.50, retention 5 % of
    // base + VAT = 69.58 (69.575 half to even).
    const TotalesCalculados t = TotalesFacturaCliente({c(1000), c(1150), c(0), c(0), {0, 15, 21, 5, 0}, false}, 2);
    EXPECT_EQ(t.totBen, c(150));
    EXPECT_EQ(t.totIva, c(241.5));
    EXPECT_EQ(t.totRet, c(69.58));
    EXPECT_EQ(t.totFactura, c(150 + 1000 + 241.5 - 69.58));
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
}

TEST(InvoiceTotals, VatRateCheck)
{
    struct Case {
        double typed;
        bool admiteCinco;
        std::optional<double> result;
    };
    const Case cases[] = {{21, true, std::nullopt}, {10, true, std::nullopt}, {5, true, std::nullopt},
                          {7, true, 10.0},          {8, true, 21.0},          {5, false, 21.0},
                          {0, true, 21.0}};
    for (const Case &k : cases)
        EXPECT_EQ(CorrigeIva(k.typed, 21, 10, k.admiteCinco), k.result) << k.typed << " " << k.admiteCinco;
}

} // namespace
