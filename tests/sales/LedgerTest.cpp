// The ledger of account entries: totals of an entry, the client entry of an invoice, the
// delete rules of entries and invoices, and the paid mark of a due date.

#include "SalesFixture.h"
#include "sales/InvoiceRules.h"

#include <gtest/gtest.h>

using data::Currency;

namespace {

// Checks the rules tied to account entries by driving the data module's own tables: a test fills
// fields, posts or deletes, and then reads what that changed in the entry, its due dates, supply
// lines or invoice lines. Rules that ask the user take their reply from `answers`, so the reply is
// queued before the post or delete and the texts shown are read afterwards. `issue` gives the
// invoice tests a numbered invoice with its entry, and `rows` counts what is left in a table once
// a rule has run.
class Ledger : public sales_test::SalesModule {
protected:
    // An invoice issued through the rules, with its client entry.
    void issue(const QString &cliente, double bruto, bool lock = false)
    {
        data::Table &f = *dm->Facturas;
        f.append();
        f["NUMEMP"].setAsString("001");
        f["TIPFACT"].setAsString("D");
        f["CLIENFAC"].setAsString(cliente);
        f["DATAFAC"].setAsDateTime(QDate(2025, 3, 10));
        f["DENOMPRE"].setAsString("Reforma cocina");
        f["IMPBRUT"].setAsFloat(bruto);
        // The taxable base equals the gross because these invoices carry no discount or overheads;
        // a test that changes one amount has to change the other too.
        f["BASIMP"].setAsFloat(bruto);
        f["PORIVA"].setAsFloat(21);
        f["LCK"].setAsBoolean(lock);
        // The number is not set above. Issuing comes before the entry is written because the
        // entry's text quotes number and series, as in "N/Fra. 000001/2025".
        sales::EmiteFactura(*dm, QDate(2025, 3, 10));
        sales::GuardaApunteFactura(*dm, f);
    }
    int rows(const char *table)
    {
        // Opens a table of its own, so counting does not move the cursor of the data module's
        // tables that the tests are working on.
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        return t.recordCount();
    }
};

TEST_F(Ledger, EntryTotalsUseTheVatPercentageAndTheStoredAmounts)
{
    data::Table &s = *dm->Saldos;
    s.append();
    s["TIPCUEN"].setAsString("P");
    s["CODI"].setAsString("00001");
    s["NUMAP"].setAsInteger(1);
    s["IMPORTE"].setAsFloat(1000);
    s["IVA"].setAsFloat(21);
    s["IMPORTEIVA"].setAsFloat(200);      // not what makes the total
    s["RETIRPF"].setAsFloat(15);
    s["IMPORTIRPF"].setAsFloat(150);
    s["RETGAR"].setAsFloat(5);
    s["IMPORTRET"].setAsFloat(50);
    s["SUPLIDOS"].setAsFloat(10);
    s.post();
    // VAT is worked out from the 21 %, giving 210 and not the stored 200, while withholding and
    // retention are taken as stored: 1000 + 210 + 10 - 150 - 50 = 1020.
    EXPECT_EQ(s["TOTALCONTA"].asCurrency(), Currency::fromDouble(1020));
    // The invoice total leaves the guarantee retention in: 1000 + 210 + 10 - 150 = 1070.
    EXPECT_DOUBLE_EQ(s["TOTALFACTURA"].asFloat(), 1070);
    s.first();
    EXPECT_EQ(s["POS"].asInteger(), 1);
    // A withholding amount the user overrode is the one subtracted.
    s.edit();
    // The rate stays at 15 %, which would give 150 again. The expected total rises by 50 to 1070,
    // so the stored amount wins over the rate.
    s["IMPORTIRPF"].setAsFloat(100);
    s.post();
    EXPECT_EQ(s["TOTALCONTA"].asCurrency(), Currency::fromDouble(1070));
}

// "TOT. FACTURA" of the statement is the total of the invoice an entry books, to the cent: the
// entry's debit for an invoice's entry, whatever its VAT's half cent.
TEST_F(Ledger, InvoiceTotalOfAnEntryIsTheInvoicesToTheCent)
{
    addClient("00003", "Cliente Tres");
    struct Caso {
        double bruto, iva, total;
    } casos[] = {{100.50, 21, 121.60}, {91.13, 21, 110.27}, {1000, 5, 1050}, {1000, 0, 1000}, {0.02, 21, 0.02}};
    // VAT of 100.50 is 21.105, an exact half cent, and the total expected is 121.60, not 121.61.
    // For 91.13 it is 19.1373, which rounds up to 19.14 and gives 110.27, so cents are not simply
    // cut off. For 0.02 the VAT is 0.0042 and vanishes.
    for (const Caso &k : casos) {
        data::Table &f = *dm->Facturas;
        f.append();
        f["NUMEMP"].setAsString("001");
        f["TIPFACT"].setAsString("D");
        f["CLIENFAC"].setAsString("00003");
        f["DATAFAC"].setAsDateTime(QDate(2025, 3, 10));
        f["IMPBRUT"].setAsFloat(k.bruto);
        f["BASIMP"].setAsFloat(k.bruto);
        f["PORIVA"].setAsFloat(k.iva);
        sales::EmiteFactura(*dm, QDate(2025, 3, 10));
        sales::GuardaApunteFactura(*dm, f);
        data::Table &s = *dm->Saldos;
        // Entries pile up over the loop, so the one booked for this invoice is found by its number
        // before its totals are read.
        ASSERT_TRUE(s.locate("NUMFACT", {f["NUMFAC"].asString()}));
        EXPECT_DOUBLE_EQ(s["DEBSAL"].asFloat(), k.total) << k.bruto;
        EXPECT_DOUBLE_EQ(s["TOTALFACTURA"].asFloat(), k.total) << k.bruto;
    }
}

TEST_F(Ledger, InvoiceEntryIsWrittenOnceAndKeptUpToDate)
{
    addClient("00003", "Cliente Tres");
    issue("00003", 1000);
    data::Table s(*dm->BravonettaGeneral, "Saldos.dbf");
    s.open();
    ASSERT_EQ(s.recordCount(), 1);
    s.first();
    EXPECT_EQ(s["TIPCUEN"].asString(), "C");
    EXPECT_EQ(s["CODI"].asString(), "00003");
    EXPECT_EQ(s["NUMAP"].asInteger(), 1);
    EXPECT_EQ(s["CONCEPTO"].asString(), "N/Fra. 000001/2025 - Reforma cocina");
    EXPECT_EQ(s["DEBSAL"].asCurrency(), Currency::fromDouble(1210));
    EXPECT_EQ(s["IMPORTE"].asCurrency(), Currency::fromDouble(1000));
    EXPECT_EQ(s["IMPORTEIVA"].asCurrency(), Currency::fromDouble(210));

    // Saved again with another amount: the same entry is updated.
    data::Table &f = *dm->Facturas;
    f.edit();
    f["IMPBRUT"].setAsFloat(500);
    f["BASIMP"].setAsFloat(500);
    f.post();
    // The second call has to find the entry by its invoice and rewrite it; adding another would
    // make the count 2. The new debit is 500 + 105 = 605.
    sales::GuardaApunteFactura(*dm, f);
    s.refresh();
    ASSERT_EQ(s.recordCount(), 1);
    s.first();
    EXPECT_EQ(s["DEBSAL"].asCurrency(), Currency::fromDouble(605));
    // The invoice's lookup of its entry's paid mark.
    EXPECT_FALSE(f["P"].asBoolean());
}

TEST_F(Ledger, DeletingEntries)
{
    addClient("00003", "Cliente Tres");
    issue("00003", 1000);
    data::Table &s = *dm->Saldos;
    s.first();
    // A client entry whose invoice exists: asked, then refused.
    answers.answer(data::Answer::Yes);
    // Even a Yes ends in AbortError here, since the entry still has its invoice. The question
    // comes first and the refusal second, which is the order of the two texts below.
    EXPECT_THROW(s.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "¿Desea eliminar el apunte num. 1 ?");
    EXPECT_EQ(answers.texts().value(1), "    El apunte no se puede borrar.\r\nTiene una Factura de Cliente asociada");
    // Anything but Yes keeps it without a further message.
    answers.clear();
    answers.answer(data::Answer::Cancel);
    EXPECT_THROW(s.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().size(), 1);

    // A supplier entry: its supply lines lose their link.
    s.append();
    s["TIPCUEN"].setAsString("P");
    s["CODI"].setAsString("00009");
    s["NUMAP"].setAsInteger(7);
    s.post();
    data::Table &sum = *dm->SuministrosAux;
    sum.append();
    // The supply line is tied to the entry by this number, 7, the same as the entry's NUMAP.
    sum["NUMAP"].setAsInteger(7);
    sum["COMP"].setAsBoolean(true);
    sum["COMPFRA"].setAsBoolean(true);
    sum["NUMFRAPRO"].setAsString("F-77");
    sum["FECFRAPRO"].setAsDateTime(QDate(2026, 3, 2));
    sum.post();
    // Puts the cursor on the supplier's entry, because deleteRecord acts on the current row and
    // the client's entry is in the same table.
    ASSERT_TRUE(s.locate("NUMAP", {7}));
    answers.clear();
    answers.answer(data::Answer::Yes);
    s.deleteRecord();
    // The supply line itself survives the delete; only its link, its two marks and the supplier
    // invoice's number and date are emptied.
    sum.refresh();
    sum.first();
    EXPECT_EQ(sum["NUMAP"].asInteger(), 0);
    EXPECT_FALSE(sum["COMP"].asBoolean());
    EXPECT_FALSE(sum["COMPFRA"].asBoolean());
    EXPECT_EQ(sum["NUMFRAPRO"].asString(), "");
    EXPECT_FALSE(sum.fieldByName("FECFRAPRO").asDate().isValid());
    EXPECT_EQ(rows("Saldos.dbf"), 1);
}

TEST_F(Ledger, DeletingAnInvoiceRemovesEntryLinesAndDueDates)
{
    addClient("00003", "Cliente Tres");
    addFormaPago("060", 2, 30, 30);
    issue("00003", 1000, /*lock=*/true);
    // The lock stops deletion but not editing. Posting with method 060, which has two due dates,
    // writes the two rows counted below.
    dm->Facturas->edit();
    (*dm->Facturas)["FORMAPAGO"].setAsString("060");
    dm->Facturas->post();
    ASSERT_EQ(rows("Vencimientos.dbf"), 2);
    data::Table &l = *dm->DetFraCli;
    for (int i = 1; i <= 2; ++i) {
        l.append();
        l["NUMEMP"].setAsString("001");
        l["SERIE"].setAsString("2025");
        l["NUMFAC"].setAsString("000001");
        l["ORD"].setAsInteger(i);
        l.post();
    }
    // A line of another company's invoice with the same number stays.
    l.append();
    l["NUMEMP"].setAsString("002");
    l["SERIE"].setAsString("2025");
    l["NUMFAC"].setAsString("000001");
    l.post();

    data::Table &f = *dm->Facturas;
    EXPECT_THROW(f.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "No se puede borrar la Factura. Está Bloqueada.");
    EXPECT_EQ(rows("Facturas.dbf"), 1);

    f.edit();
    f["LCK"].setAsBoolean(false);
    f.post();
    answers.clear();
    // No reply is queued because deleting an unlocked invoice asks nothing. Its client entry goes
    // with it, although deleting that entry directly is refused while the invoice exists.
    f.deleteRecord();
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_EQ(rows("Facturas.dbf"), 0);
    EXPECT_EQ(rows("Saldos.dbf"), 0);
    // Of three lines numbered 000001 in series 2025, the two of company 001 are gone and that of
    // 002 remains, so the company is part of the match.
    EXPECT_EQ(rows("DetFraCli.dbf"), 1);
    EXPECT_EQ(rows("Vencimientos.dbf"), 0);
}

TEST_F(Ledger, PaidMarkOfASupplierDueDateWritesThePayment)
{
    data::Table &s = *dm->Saldos;
    s.append();
    s["TIPCUEN"].setAsString("P");
    s["CODI"].setAsString("00009");
    s["NUMAP"].setAsInteger(5);
    s["DEBSAL"].setAsFloat(0);
    s["HABSAL"].setAsFloat(300);
    s.post();
    // Another account's entry under the same number: the due date's account is chosen.
    s.append();
    s["TIPCUEN"].setAsString("C");
    s["CODI"].setAsString("00001");
    s["NUMAP"].setAsInteger(5);
    s.post();

    data::Table &v = *dm->VencimientosAux;
    v.append();
    // Number 5 alone fits two entries; the account type and code that follow single out the
    // supplier's.
    v["APUNT"].setAsInteger(5);
    v["TIPCUEN"].setAsString("P");
    v["CODIPRO"].setAsString("00009");
    v["DATAVTO"].setAsDateTime(QDate(2025, 4, 30));
    v["DESCRIP"].setAsString("N/PAGO Contado");
    v["IMPORT"].setAsFloat(300);
    v.post();

    answers.answer(data::Answer::Yes);
    v.edit();
    // The payment is written when the mark goes from unset to set on a stored due date and the
    // user says Yes.
    v["PAGAT"].setAsBoolean(true);
    v.post();
    EXPECT_EQ(answers.texts().value(0), "¿ Desea generar el pago en el extracto de cuentas ?");

    data::Table t(*dm->BravonettaGeneral, "Saldos.dbf");
    t.open();
    t.setIndexFieldNames("NUMAP");
    ASSERT_EQ(t.recordCount(), 3);
    t.first();
    // Both entries numbered 5 sort first in no fixed order, so each is checked by its account:
    // 00009 must be paid and the other not.
    EXPECT_TRUE(t["CODI"].asString() == "00009" ? t["PAGAT"].asBoolean() : !t["PAGAT"].asBoolean());
    t.next();
    EXPECT_TRUE(t["CODI"].asString() == "00009" ? t["PAGAT"].asBoolean() : !t["PAGAT"].asBoolean());
    t.last();
    // The payment takes the next number after 5 and sorts last. Its debit of 300 offsets the
    // supplier's credit, and its date and text come from the due date.
    EXPECT_EQ(t["NUMAP"].asInteger(), 6);
    EXPECT_EQ(t["TIPCUEN"].asString(), "P");
    EXPECT_EQ(t["CODI"].asString(), "00009");
    EXPECT_EQ(t["DEBSAL"].asCurrency(), Currency::fromDouble(300));
    EXPECT_EQ(t["DATAFAC"].asDate(), QDate(2025, 4, 30));
    EXPECT_EQ(t["CONCEPTO"].asString(), "N/PAGO Contado");
    EXPECT_TRUE(t["PAGAT"].asBoolean());

    // Clearing the mark touches no entry.
    answers.clear();
    v.edit();
    v["PAGAT"].setAsBoolean(false);
    v.post();
    EXPECT_TRUE(answers.texts().isEmpty());
    t.refresh();
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_F(Ledger, DueDateDeleteAsksUnlessTaggedForBulk)
{
    data::Table &s = *dm->Saldos;
    s.append();
    s["TIPCUEN"].setAsString("P");
    s["CODI"].setAsString("00009");
    s["NUMAP"].setAsInteger(3);
    s.post();
    data::Table &v = *dm->Vencimientos;   // detail of the entry
    // The new due date takes its account and entry number from the entry current in Saldos, so
    // that table must stand on the right row before appending.
    v.append();
    EXPECT_EQ(v["TIPCUEN"].asString(), "P");
    EXPECT_EQ(v["CODIPRO"].asString(), "00009");
    EXPECT_EQ(v["APUNT"].asInteger(), 3);
    v.post();
    answers.answer(data::Answer::No);
    EXPECT_THROW(v.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "¿Desea eliminar el detalle de vencimiento ?");
    {
        // Tag -1 marks a bulk delete, which goes through without the question; the tag is held
        // only within this block.
        data::TagGuard<data::Dataset> bulk(v, -1);
        v.deleteRecord();
    }
    EXPECT_EQ(rows("Vencimientos.dbf"), 0);
}

} // namespace
