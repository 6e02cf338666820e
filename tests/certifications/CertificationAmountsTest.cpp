// What the certification rows, lines and summaries show: unit prices with auxiliary means and
// industrial profit, certified and budgeted amounts of items, chapters and budgets, the share
// executed, rows only in the certification, line totals and invoice numbers.

#include "CertSupport.h"

#include "certifications/CertificacionImportes.h"

#include <gtest/gtest.h>

using namespace certtest;

namespace {

// A budget with chapter 01: item A (100, 2 % aux. means, 15 % profit; 10 budgeted, 3
// certified) directly under it, and item B (80; 1 budgeted, 1 certified) in its sub-chapter
// 01.001; chapter 02 empty; item X only in the certification.
struct Presupuesto : Obra {
    // Apart from X, each certification row repeats the chapter, code and SUBCAP of a budget row,
    // which lets a certified quantity be set against the budgeted one. The expected figures in the
    // tests below are worked out from these rows, so a change here changes them too.
    Presupuesto()
    {
        presupuesto("0001", 0, "00", "00", 0, "0000");
        presupuesto("0001", 1, "00", "01", 10, "0000");
        presupuesto("0001", 9, "01", "A", 1, "0001", 10, 100, 2, 15);
        presupuesto("0001", 2, "01", "01.001", 20, "0000");
        presupuesto("0001", 9, "01.001", "B", 1, "0001", 1, 80);
        presupuesto("0001", 1, "00", "02", 20, "0000");
        // Budgeted at quantity 0 but certified at 2 further down, so a share taken as certified
        // over budgeted would have 0 as its divisor.
        presupuesto("0001", 9, "02", "Z", 1, "0001", 0, 50);
        certificacion("0001", 0, "00", "00", 0, "0000", 1);
        certificacion("0001", 1, "00", "01", 10, "0000", 1);
        certificacion("0001", 9, "01", "A", 1, "0001", 3, 100, 2, 15);
        certificacion("0001", 2, "01", "01.001", 20, "0000", 1);
        certificacion("0001", 9, "01.001", "B", 1, "0001", 1, 80);
        certificacion("0001", 1, "00", "02", 20, "0000", 1);
        certificacion("0001", 9, "02", "Z", 1, "0001", 2, 50);
        // No budget row carries this code, which is what makes the row EXTRA; its 4 x 10 adds
        // 40.00 to chapter 02.
        certificacion("0001", 9, "02", "X", 11, "0011", 4, 10);
        refresca();
    }
};

} // namespace

TEST(CertificationAmounts, ItemPriceAmountAndShareExecuted)
{
    Presupuesto o;
    data::Table &c = o.enCertific("0001", "A");
    EXPECT_DOUBLE_EQ(n(c, "TOTPREU"), 117.30);   // 102.00 x 1.15
    // 3 certified x 117.30; the budgeted amount below is 10 x 117.30, and the share is 3 of 10.
    EXPECT_DOUBLE_EQ(n(c, "TOTAL"), 351.90);
    EXPECT_DOUBLE_EQ(n(c, "CANTPRE"), 10);
    EXPECT_DOUBLE_EQ(n(c, "TOTPRESUP"), 1173.00);
    EXPECT_DOUBLE_EQ(n(c, "POREJEC"), 30);
    EXPECT_FALSE(c.fieldByName("EXTRA").asBoolean());
    // PREUFACT keeps the bare price, without the 2 % and 15 % that TOTPREU includes.
    EXPECT_DOUBLE_EQ(n(c, "PREUFACT"), 100);

    // The same item in the datasets the issue and the sums read.
    data::Table &a = *o.dm->CertificAux;
    a.refresh();
    ASSERT_TRUE(a.locate("CODIGO", {"A"}));
    // The same 3 x 117.30 as in Certific: a change to the price rule that reaches only one of the
    // datasets fails here.
    EXPECT_DOUBLE_EQ(n(a, "TOTAL"), 351.90);
    data::Table &k = *o.dm->CertificCalculs;
    k.refresh();
    ASSERT_TRUE(k.locate("CODIGO", {"A"}));
    EXPECT_DOUBLE_EQ(n(k, "TOTAL"), 351.90);
    EXPECT_DOUBLE_EQ(n(k, "TOTPRESUP"), 1173.00);
}

TEST(CertificationAmounts, ChapterAndBudgetSumTheirItemsAtEveryDepth)
{
    Presupuesto o;
    // Chapter 01 counts B through its sub-chapter 01.001, so the 80.00 shows at both depths. The
    // root is 431.90 + 140.00 = 571.90, and chapter 02 is 2 x 50 + 4 x 10 = 140.00 against a
    // budget of 0, where the share has to read 0.
    struct Caso {
        const char *codigo;
        double total, totpresup, porejec;
    };
    // 351.90 + 80.00 of 1,173.00 + 80.00; the root adds chapter 02 (Z: 2 of 0 budgeted, and X
    // only in the certification, 40.00).
    for (const Caso &caso : {Caso{"01", 431.90, 1253.00, 34.47}, Caso{"01.001", 80.00, 80.00, 100.00},
                             Caso{"00", 571.90, 1253.00, 45.64}, Caso{"02", 140.00, 0, 0}}) {
        SCOPED_TRACE(caso.codigo);
        data::Table &c = o.enCertific("0001", caso.codigo);
        EXPECT_NEAR(n(c, "TOTAL"), caso.total, 1e-9);
        EXPECT_NEAR(n(c, "TOTPRESUP"), caso.totpresup, 1e-9);
        // The expected shares are written with two decimals, hence the wider tolerance: 571.90 of
        // 1,253.00 is 45.6425 %, given as 45.64.
        EXPECT_NEAR(n(c, "POREJEC"), caso.porejec, 0.005);
        data::Table &a = *o.dm->CertificAux;
        a.refresh();
        ASSERT_TRUE(a.locate("CODIGO", {caso.codigo}));
        EXPECT_NEAR(n(a, "TOTAL"), caso.total, 1e-9);
    }
    // The sums leave the module's auxiliary datasets as they were.
    EXPECT_FALSE(o.dm->CertificCalculs->hasRange());
    // A range left on would narrow the rows that the next reader of the dataset gets.
    EXPECT_FALSE(o.dm->PresupCalculs->hasRange());
}

TEST(CertificationAmounts, RowsOnlyInTheCertificationAndEmptyBudgetQuantities)
{
    Presupuesto o;
    data::Table &x = o.enCertific("0001", "X");
    EXPECT_TRUE(x.fieldByName("EXTRA").asBoolean());
    // Null and not 0: this is how a row without a budget differs from Z, which is budgeted at
    // zero. The share and the budgeted amount still read 0 for both.
    EXPECT_TRUE(x.fieldByName("CANTPRE").isNull());
    EXPECT_DOUBLE_EQ(n(x, "POREJEC"), 0);
    EXPECT_DOUBLE_EQ(n(x, "TOTPRESUP"), 0);
    EXPECT_DOUBLE_EQ(n(x, "TOTAL"), 40);
    data::Table &z = o.enCertific("0001", "Z");   // budgeted quantity 0
    EXPECT_FALSE(z.fieldByName("EXTRA").asBoolean());
    EXPECT_DOUBLE_EQ(n(z, "POREJEC"), 0);
    // A chapter with no items under it and no budget row, so there is nothing to add up and
    // nothing to divide by.
    o.escribe("CODCERT.DBF", Obra::fila("0001", 1, "00", "03", 30, "0000", 0, 0, 0, {}, {{"CANTCERT", 1.0}}));
    data::Table &vacio = o.enCertific("0001", "03");
    EXPECT_DOUBLE_EQ(n(vacio, "TOTAL"), 0);
    EXPECT_DOUBLE_EQ(n(vacio, "POREJEC"), 0);
}

TEST(CertificationAmounts, MeasurementLineTotals)
{
    Obra o;
    struct Caso {
        double cant, d1, d2, d3, total;
    };
    const Caso casos[] = {{2, 3, 0, 0, 6}, {0, 5, 5, 5, 0}, {2, 3, 4, 5, 120}, {1.5, 0, 0, 0, 1.5}};
    for (const Caso &k : casos)
        o.escribe("MEDICERT.DBF", {{"NUMPRE", "0001"}, {"MASTER", "01"}, {"SUBCAP", "0001"}, {"ORDEN", 1.0},
                                   {"CANT", k.cant}, {"MED1", k.d1}, {"MED2", k.d2}, {"MED3", k.d3}, {"FACTOR", 7.0}});
    data::Table &m = *o.dm->MedicertAux;
    m.refresh();
    int i = 0;
    // Rows are matched to the cases by position, so they must come back in the order written, even
    // though they share one ORDEN.
    for (m.first(); !m.eof(); m.next(), ++i)
        EXPECT_DOUBLE_EQ(n(m, "TOTLIN"), casos[i].total) << i;
    // Without this count an empty dataset would pass, since the loop would check nothing.
    EXPECT_EQ(i, 4);
}

TEST(CertificationAmounts, DecompositionLineTotalsAndKinds)
{
    Obra o;
    // A FACTOR of 0 counts as 1: 12.5 x 3 = 37.5 at price and 10 x 3 = 30 at cost.
    o.escribe("DESCOMP.DBF", {{"NPRE", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"SUBCAP", "0001"}, {"ORDEN", 10.0},
                              {"TIPO", "2"}, {"PRECIO", 12.5}, {"PCOST", 10.0}, {"CANT", 3.0}, {"FACTOR", 0.0}});
    // Here the factor does multiply, 12.5 x 3 x 2 = 75 and 10 x 3 x 2 = 60, and the empty TIPO
    // changes nothing in the sum.
    o.escribe("DESCOMP.DBF", {{"NPRE", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"SUBCAP", "0001"}, {"ORDEN", 20.0},
                              {"TIPO", ""}, {"PRECIO", 12.5}, {"PCOST", 10.0}, {"CANT", 3.0}, {"FACTOR", 2.0}});
    data::Table &d = *o.dm->DescompCertAux;
    d.refresh();
    d.first();
    EXPECT_DOUBLE_EQ(n(d, "TOTLIN"), 37.5);
    EXPECT_DOUBLE_EQ(n(d, "TOTLINCOST"), 30);
    d.next();
    EXPECT_DOUBLE_EQ(n(d, "TOTLIN"), 75);
    EXPECT_DOUBLE_EQ(n(d, "TOTLINCOST"), 60);
}

TEST(CertificationAmounts, ShareOfTheBudgetQuantityOfACertification)
{
    Obra o;
    o.presupuesto("0001", 9, "01", "A", 1, "0001", 200, 10);
    o.certificacion("0001", 9, "01", "A", 1, "0001", 25, 10);
    o.cantidad("0001", "01", "01", "0001", 1, 1, 25);
    o.refresca();
    // Called only to stand on item A before its quantities are read from ResCert; the table it
    // returns is not needed.
    data::Table &c = o.enCertific("0001", "A");
    (void)c;
    data::Table &r = *o.dm->ResCert;
    r.refresh();
    r.first();
    ASSERT_FALSE(r.isEmpty());
    // 25 certified of 200 budgeted.
    EXPECT_DOUBLE_EQ(n(r, "PORCERT"), 12.5);
}

TEST(CertificationAmounts, InvoiceNumberOfASummaryRow)
{
    Obra o;
    // One row has only the B series and number, the next only the A ones, and the last neither.
    // NUMFACT takes whichever pair is filled, as number/series, and stays empty, with no lone
    // slash, when there is none.
    o.escribe("TabCert.dbf", {{"NUMPRE", "0001"}, {"NUMCERT", 1}, {"SERIEB", "PROF"}, {"NUMFRAB", "000003"}});
    o.escribe("TabCert.dbf", {{"NUMPRE", "0001"}, {"NUMCERT", 2}, {"SERIEA", "2026"}, {"NUMFRAA", "000015"}});
    o.escribe("TabCert.dbf", {{"NUMPRE", "0001"}, {"NUMCERT", 3}});
    data::Table &t = *o.dm->TabCert;
    t.refresh();
    t.first();
    EXPECT_EQ(s(t, "NUMFACT"), "000003/PROF");
    t.next();
    EXPECT_EQ(s(t, "NUMFACT"), "000015/2026");
    t.next();
    EXPECT_EQ(s(t, "NUMFACT"), "");
}
