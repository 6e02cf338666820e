// The invoice register and the due-date control: what each tab shows for a year and a company,
// the delete that frees the work reports an invoice billed (all or nothing), the relation's
// filter with typed codes, the search by number, and the due-date lists with their entries and
// the paid mark that never pays twice.

#include "SalesFixture.h"
#include "data/MemTable.h"
#include "sales/DirectInvoice.h"
#include "sales/DueDateControl.h"
#include "sales/InvoiceRegister.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace sales;

namespace {

// Fills invoices and due dates straight into the tables, then drives the register and due-date
// functions on the general module's datasets and compares the rows they leave in view. Because the
// helpers write through tables of their own, a test refreshes the module's dataset before
// selecting or locating in it. Selection functions set the filter, and functions such as the
// delete act on the current row, so a test locates first. Questions to the user are answered from
// a scripted prompt, whose answers must be queued before the call that asks.
class InvoiceRegister : public sales_test::SalesModule {
protected:
    // The defaults give an unlocked invoice of 100 for client 00001. With 21 % VAT its total is
    // 121, which the totals test relies on.
    void invoice(const QString &numEmp, const QString &tipo, const QString &serie, const QString &numFac, const QDate &fecha,
                 double base = 100, const QString &cliente = "00001", bool lck = false)
    {
        data::Table t(*dm->BravonettaGeneral, "Facturas.dbf");
        t.open();
        t.append();
        t["NUMEMP"].setAsString(numEmp);
        t["TIPFACT"].setAsString(tipo);
        t["SERIE"].setAsString(serie);
        t["NUMFAC"].setAsString(numFac);
        t["DATAFAC"].setValue(fecha);
        t["BASIMP"].setAsFloat(base);
        t["IMPBRUT"].setAsFloat(base);
        t["PORIVA"].setAsFloat(21);
        t["CLIENFAC"].setAsString(cliente);
        t["LCK"].setAsBoolean(lck);
        t.post();
    }
    // Walks what the current filter lets through and leaves the dataset at its end, so a caller
    // that needs a current row has to locate again. Being a set, it ignores order.
    QSet<QString> shown()
    {
        QSet<QString> out;
        data::Dataset &f = *dm->Facturas;
        for (f.first(); !f.eof(); f.next())
            out << f["NUMEMP"].asString() + "/" + f["SERIE"].asString() + "/" + f["NUMFAC"].asString();
        return out;
    }
    // Counts through a fresh table, so a filter set on the module's datasets does not hide rows.
    int rows(const char *table)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        return t.recordCount();
    }
    data::ScriptedPrompt prompt;
    // Declared after the prompt it refers to, so it is destroyed before it.
    data::PromptScope scope{prompt};
};

TEST_F(InvoiceRegister, EachTabShowsItsKindYearAndCompany)
{
    invoice("001", "A", "2026", "000001", QDate(2026, 2, 1));
    invoice("001", "C", "2026", "000002", QDate(2026, 3, 1));
    invoice("001", "D", "2026", "000003", QDate(2026, 4, 1));
    invoice("001", "R", "2026", "000004", QDate(2026, 5, 1));
    invoice("001", "1", "2026", "A00001", QDate(2026, 5, 2));
    // The series PROF says nothing about the year, so these two proformas, of 2026 and 2025, can
    // be told apart just by their date.
    invoice("001", "P", "PROF", "000001", QDate(2026, 6, 1));
    invoice("001", "P", "PROF", "000002", QDate(2025, 6, 1));
    invoice("001", "P", "2026", "000009", QDate(2026, 7, 1));   // a proforma under the year's series
    // Shares its number with the direct invoices of 2026, so a selection that looked at the number
    // alone would mix them up.
    invoice("001", "D", "2025", "000003", QDate(2025, 4, 1));
    invoice("002", "D", "2026", "000003", QDate(2026, 4, 1));
    dm->Facturas->refresh();

    struct Case {
        const char *what;
        int tab;
        bool todas, incluir;
        QSet<QString> expected;
    };
    // The year is judged in two ways. The proforma tab goes by date and shows PROF/000001. "TODAS"
    // goes by series: even with proformas included it adds 2026/000009 and leaves out PROF/000001,
    // although both are dated in 2026.
    const Case cases[] = {
        {"administration", PestanaAdministracion, false, false, {"001/2026/000001"}},
        {"direct of the company", PestanaDirectas, false, false, {"001/2026/000003"}},
        {"direct of every company", PestanaDirectas, true, false, {"001/2026/000003", "002/2026/000003"}},
        {"proformas dated in the year", PestanaProformas, false, false, {"001/PROF/000001", "001/2026/000009"}},
        {"TODAS hides kind P", PestanaTodas, false, false,
         {"001/2026/000001", "001/2026/000002", "001/2026/000003", "001/2026/000004", "001/2026/A00001"}},
        {"TODAS with proformas", PestanaTodas, false, true,
         {"001/2026/000001", "001/2026/000002", "001/2026/000003", "001/2026/000004", "001/2026/A00001", "001/2026/000009"}},
        {"TODAS of every company is not filtered", PestanaTodas, true, false,
         {"001/2026/000001", "001/2026/000002", "001/2026/000003", "001/2026/000004", "001/2026/A00001", "001/2026/000009",
          "002/2026/000003"}},
        {"global position: every year of the company", PestanaPosicionGlobal, false, false,
         {"001/2026/000001", "001/2026/000002", "001/2026/000003", "001/2026/000004", "001/2026/A00001", "001/PROF/000001",
          "001/PROF/000002", "001/2026/000009", "001/2025/000003"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AplicaSeleccionRegistro(*dm->Facturas, {c.tab, 2026, "001", c.todas, c.incluir});
        EXPECT_EQ(shown(), c.expected);
    }

    // The five totals are those of the rows in view: the year's two direct invoices of 100 + 21 % VAT.
    AplicaSeleccionRegistro(*dm->Facturas, {PestanaDirectas, 2026, "001", true, false});
    const TotalesRegistro t = SumaTotalesRegistro(*dm->Facturas);
    EXPECT_EQ(t.basImp, data::Currency::fromDouble(200));
    EXPECT_EQ(t.totIva, data::Currency::fromDouble(42));
    EXPECT_EQ(t.totFactura, data::Currency::fromDouble(242));
}

TEST_F(InvoiceRegister, TheRelationFilterQuotesTypedCodesAndKeepsTheKindOfTheTab)
{
    invoice("001", "D", "2026", "000123", QDate(2026, 4, 1), 100, "00001");
    // A code with an apostrophe, which would end a single-quoted literal early if it went into the
    // filter unescaped.
    invoice("001", "D", "2026", "000124", QDate(2026, 4, 2), 100, "0'1");
    invoice("001", "P", "PROF", "000001", QDate(2026, 4, 3), 100, "00001");
    dm->Facturas->refresh();

    // "Posición Global" has no kind; "TODAS" every kind; a tab its own.
    EXPECT_EQ(TipoDeIndice(ParametrosDesdeRegistro({PestanaPosicionGlobal, 2026, "001"}).tipo), "");
    EXPECT_EQ(ParametrosDesdeRegistro({PestanaTodas, 2026, "001"}).tipo, 0);
    EXPECT_EQ(TipoDeIndice(ParametrosDesdeRegistro({PestanaRectificativas, 2026, "001"}).tipo), "R");

    ParametrosRelacion p = ParametrosDesdeRegistro({PestanaPosicionGlobal, 2026, "001"});
    // With no kind chosen the PROF series is left out explicitly, and the year becomes a range
    // from 1 January to 31 December, both included.
    EXPECT_EQ(FiltroRelacion(p, true), "(DATAFAC >= '01/01/2026' AND DATAFAC <= '31/12/2026') AND (SERIE <> 'PROF')");
    p.tipo = 5;
    // Index 5 is kind P. The condition against PROF disappears, as it would otherwise hide the
    // very proformas asked for.
    EXPECT_EQ(FiltroRelacion(p, true), "(TIPFACT = 'P') AND (DATAFAC >= '01/01/2026' AND DATAFAC <= '31/12/2026')");

    // A client code with an apostrophe selects its own invoices and nothing else.
    struct Case {
        const char *what;
        QString cliente;
        QSet<QString> expected;
    };
    // The second code, read as part of the expression, would match every row; compared as a plain
    // value it matches none. The third also brings the proforma, since kind 0 does not restrict
    // the kind.
    const Case cases[] = {
        {"apostrophe", "0'1", {"001/2026/000124"}},
        {"a code that closes the quote", "0' OR '1'='1", {}},
        {"plain code", "00001", {"001/2026/000123", "001/PROF/000001"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ParametrosRelacion q = ParametrosDesdeRegistro({PestanaTodas, 2026, "001"});
        q.cliente = c.cliente;
        AplicaFiltroRegistro(*dm->Facturas, q);
        EXPECT_EQ(shown(), c.expected);
    }

    // The search pads the number: "123" finds 000123 of the series typed.
    AplicaSeleccionRegistro(*dm->Facturas, {PestanaDirectas, 2026, "001"});
    EXPECT_TRUE(LocalizaFacturaPorNumero(*dm, 'F', "2026", "123"));
    EXPECT_EQ(dm->Facturas->fieldByName("NUMFAC").asString(), "000123");
    // The number exists in series 2026 but not in 2025, so padding alone does not make a match.
    // The next call fails on its letter, with a series and number that do exist.
    EXPECT_FALSE(LocalizaFacturaPorNumero(*dm, 'F', "2025", "123"));
    EXPECT_FALSE(LocalizaFacturaPorNumero(*dm, 'X', "2026", "123"));
}

TEST_F(InvoiceRegister, DeletingAnAdministrationInvoiceFreesItsReportsAllOrNothing)
{
    invoice("001", "A", "2026", "000005", QDate(2026, 4, 30));
    invoice("001", "D", "2026", "000006", QDate(2026, 4, 30), 100, "00001", true);
    {
        // The tables live in a block of their own and are closed before the delete works on the
        // same files.
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        data::Table tp(*dm->BravonettaGeneral, "TotalParte.dbf");
        p.open();
        tp.open();
        // Each report has a row in Partes and one in TotalParte with the same NUMPART, and both
        // carry a FACT mark that the delete has to clear.
        for (int i = 1; i <= 3; ++i) {
            p.append();
            p["NUMPART"].setAsInteger(i);
            p["NOBRA"].setAsString("001/2026");
            p["DATA"].setAsDateTime(QDate(2026, 4, i));
            p["FACT"].setAsBoolean(true);
            p["NUMEMP"].setAsString("001");
            p["SERIE"].setAsString("2026");
            p["NUMFACT"].setAsString("000005");
            p.post();
            tp.append();
            tp["NUMPART"].setAsInteger(i);
            tp["FACT"].setAsBoolean(true);
            tp.post();
        }
    }
    // Opens the table anew on each call, so it counts what is stored. A report counts while its
    // mark, number and series are all still there; one half released would already lower the
    // count.
    auto billed = [&] {
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        p.open();
        int n = 0;
        for (p.first(); !p.eof(); p.next())
            n += p["FACT"].asBoolean() && p["NUMFACT"].asString() == "000005" && p["SERIE"].asString() == "2026";
        return n;
    };
    auto totalsBilled = [&] {
        data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += t["FACT"].asBoolean();
        return n;
    };
    dm->Facturas->refresh();
    AplicaSeleccionRegistro(*dm->Facturas, {PestanaTodas, 2026, "001"});

    // A locked invoice stays, with the register's own words.
    ASSERT_TRUE(dm->Facturas->locate("NUMFAC", {"000006"}));
    EXPECT_FALSE(BorraFacturaRegistro(*dm));
    // The whole list is compared: the refusal is the single message, and no confirmation was asked
    // before it.
    EXPECT_EQ(prompt.texts(), QStringList{"No se puede borrar la factura. Está Bloqueada"});
    EXPECT_EQ(rows("Facturas.dbf"), 2);

    // A failure while the invoice goes puts the released reports back.
    prompt.clear();
    ASSERT_TRUE(dm->Facturas->locate("NUMFAC", {"000005"}));
    // Makes the delete of the invoice row itself fail, to see whether the work done on the reports
    // is undone with it. The number returned is kept to take the handler off again.
    const int hook = dm->Facturas->beforeDelete.add([](data::Dataset &) { throw data::DataError("disco lleno"); });
    prompt.answer(data::Answer::Yes);
    EXPECT_THROW(BorraFacturaRegistro(*dm), data::DataError);
    // Left in place, it would also make the confirmed delete further down fail.
    dm->Facturas->beforeDelete.remove(hook);
    EXPECT_EQ(billed(), 3);
    EXPECT_EQ(totalsBilled(), 3);
    EXPECT_EQ(rows("Facturas.dbf"), 2);

    // No keeps everything; Yes frees the three reports and their totals rows, then deletes.
    prompt.clear();
    // The failed attempt may have moved or changed the dataset, so it is read again and the
    // invoice located anew.
    dm->Facturas->refresh();
    ASSERT_TRUE(dm->Facturas->locate("NUMFAC", {"000005"}));
    prompt.answer(data::Answer::No);
    EXPECT_FALSE(BorraFacturaRegistro(*dm));
    EXPECT_EQ(billed(), 3);
    prompt.answer(data::Answer::Yes);
    EXPECT_TRUE(BorraFacturaRegistro(*dm));
    EXPECT_EQ(billed(), 0);
    EXPECT_EQ(totalsBilled(), 0);
    // The one left is the locked direct invoice 000006.
    EXPECT_EQ(rows("Facturas.dbf"), 1);
    data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
    p.open();
    // The reports themselves stay; they lose their link to the invoice and can be billed again.
    EXPECT_EQ(p.recordCount(), 3);
    for (p.first(); !p.eof(); p.next())
        EXPECT_TRUE(p["NUMEMP"].asString().isEmpty() && p["SERIE"].asString().isEmpty());
}

TEST_F(InvoiceRegister, DeletingADirectInvoiceTakesItsLinesEntryAndDueDates)
{
    addClient("00001", "Construcciones Ebro, S.L.");
    // The payment method splits the total into two due dates, which the count of Vencimientos
    // confirms before the delete.
    addFormaPago("030", 2, 30, 30);
    // The lines are gathered in memory; CreaLineasFactura has to give the table its fields before
    // a row can be appended.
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
    // Stores invoice, lines, account entry and due dates in one call, so the delete has something
    // to remove in each of the four tables checked at the end.
    EmiteFacturaDirecta(*dm, f, lineas, QDate(2026, 5, 4));
    ASSERT_EQ(rows("DetFraCli.dbf"), 2);
    ASSERT_EQ(rows("Vencimientos.dbf"), 2);

    AplicaSeleccionRegistro(*dm->Facturas, {PestanaDirectas, 2026, "001"});
    // With one row in view it is also the current one, on which unlocking and deleting act.
    ASSERT_EQ(dm->Facturas->recordCount(), 1);
    // A new invoice is issued locked: unlocked first, as the register's menu does.
    ASSERT_TRUE(dm->Facturas->fieldByName("LCK").asBoolean());
    // Each question takes one queued answer: this Yes is for unlocking, the next for the delete.
    prompt.answer(data::Answer::Yes);
    ASSERT_TRUE(CambiaBloqueoFactura(*dm->Facturas));
    EXPECT_EQ(prompt.texts().last(), "¿ Desea Desbloquear la Factura ?");
    prompt.answer(data::Answer::Yes);
    EXPECT_TRUE(BorraFacturaRegistro(*dm));
    for (const char *t : {"Facturas.dbf", "DetFraCli.dbf", "Vencimientos.dbf", "Saldos.dbf"})
        EXPECT_EQ(rows(t), 0) << t;
}

// Adds rows of due dates and account entries to what the invoice fixture offers, and shares its
// scripted prompt. Tests of the base fixture are not run again for it.
class DueDateControl : public InvoiceRegister {
protected:
    void dueDate(const QString &tip, const QString &codi, int apunt, const QDate &vto, double imp, const QString &banc = {},
                 const QString &numEmp = "001", bool pagat = false, const QDate &fra = {})
    {
        data::Table t(*dm->BravonettaGeneral, "Vencimientos.dbf");
        t.open();
        t.append();
        t["TIPCUEN"].setAsString(tip);
        t["CODIPRO"].setAsString(codi);
        t["APUNT"].setAsInteger(apunt);
        t["DATAVTO"].setValue(vto);
        // Without an invoice date, the due date is taken to fall 30 days after it: one due on 1
        // March 2026 gets 30 January 2026.
        t["DATAFRA"].setValue(fra.isValid() ? fra : vto.addDays(-30));
        t["IMPORT"].setAsFloat(imp);
        t["DESCRIP"].setAsString("Recibo");
        t["BANC"].setAsString(banc);
        t["NUMEMP"].setAsString(numEmp);
        // The series comes from the year of the due date and not of the invoice, so one due in
        // January 2026 for an invoice of December 2025 still carries 2026.
        t["SERIE"].setAsString(QString::number(vto.year()));
        t["NUMFACT"].setAsString("000001");
        t["PAGAT"].setAsBoolean(pagat);
        t.post();
    }
    // The entry number is given by the caller and may repeat for another account, which the test
    // of the double click uses. The 300 go to the credit side, so payments() does not take the
    // entry for a payment.
    void entry(int numap, const QString &tip, const QString &codi)
    {
        data::Table t(*dm->BravonettaGeneral, "Saldos.dbf");
        t.open();
        t.append();
        t["NUMAP"].setAsInteger(numap);
        t["TIPCUEN"].setAsString(tip);
        t["CODI"].setAsString(codi);
        t["NUMEMP"].setAsString("001");
        t["DATAFAC"].setValue(QDate(2026, 1, 10));
        t["HABSAL"].setAsFloat(300);
        t.post();
    }
    // Returns a list and not a set, so the order of the rows is compared too. A due date without a
    // bank ends in a blank, as in "00001 15/01 ".
    QStringList listed(data::Dataset &v)
    {
        QStringList out;
        for (v.first(); !v.eof(); v.next())
            out << v["CODIPRO"].asString() + " " + v.fieldByName("DATAVTO").asDate().toString("dd/MM") + " " + v["BANC"].asString();
        return out;
    }
};

TEST_F(DueDateControl, ListsByKindBankPendingAndDates)
{
    addClient("00001", "Promociones Almansa, S.A.");
    // The same code as the client, so the name shown can be right for both just if the lookup
    // follows the kind of the due date.
    addSupplier("00001", "Ferralla Bermejo, S.L.", "");
    dueDate("C", "00001", 1, QDate(2026, 3, 1), 100, "0001");
    dueDate("C", "00001", 1, QDate(2026, 4, 1), 100, "0002");
    dueDate("C", "00001", 1, QDate(2026, 5, 1), 100, "", "001", true);
    dueDate("P", "00001", 2, QDate(2026, 3, 15), 50, "0001");
    data::Dataset &v = *dm->VencimientosAux;
    v.refresh();

    // Without the "every bank" flag, bank 0001 leaves out the client's due dates at 0002 and with
    // no bank; kind C leaves out the supplier's, though it is at 0001 too.
    AplicaBancoVencimientos(v, "C", false, "0001");
    EXPECT_EQ(listed(v), QStringList{"00001 01/03 0001"});
    // The name of a client due date is the client's.
    v.first();
    EXPECT_EQ(v["NOMPROVEEDOR"].asString(), "Promociones Almansa, S.A.");

    AplicaBancoVencimientos(v, "C", true, {});
    AplicaFiltroVencimientos(v, FiltroPendientes(true));
    // The one of 1 May is left out because it is paid, not because of its empty bank: every bank
    // is in view here.
    EXPECT_EQ(listed(v), (QStringList{"00001 01/03 0001", "00001 01/04 0002"}));
    // A date filter keeps the pending condition; unticking drops every filter.
    AplicaFiltroVencimientos(v, FiltroFechasVencimientos(QDate(2026, 3, 20), QDate(2026, 12, 31), true));
    // 1 March falls before the range. 1 May is inside it but paid, so the pending condition still
    // holds.
    EXPECT_EQ(listed(v), QStringList{"00001 01/04 0002"});
    AplicaFiltroVencimientos(v, FiltroPendientes(false));
    // Three and not four: dropping the filter leaves the choice of kind C in force, so the
    // supplier's due date stays hidden.
    EXPECT_EQ(listed(v).size(), 3);
    // "Fecha..." with no filter: the row's date alone; "Proveedor..." adds the quoted code.
    EXPECT_EQ(FiltroConFecha(QString(), QDate(2026, 5, 1)), "DATAVTO = '01/05/2026'");
    AplicaFiltroVencimientos(v, FiltroConFecha(QString(), QDate(2026, 5, 1)));
    EXPECT_EQ(listed(v), QStringList{"00001 01/05 "});
    // The code goes between double quotes, since the apostrophe inside it would end a
    // single-quoted one.
    EXPECT_EQ(FiltroConCuenta("(PAGAT = False)", "0'1"), "(PAGAT = False) AND CODIPRO = \"0'1\"");

    AplicaBancoVencimientos(v, "P", true, {});
    // The date filter of the client list is still set and would hide the supplier's due date of 15
    // March.
    AplicaFiltroVencimientos(v, QString());
    EXPECT_EQ(listed(v), QStringList{"00001 15/03 0001"});
    v.first();
    EXPECT_EQ(v["NOMPROVEEDOR"].asString(), "Ferralla Bermejo, S.L.");
}

TEST_F(DueDateControl, TheDoubleClickOpensTheEntryOfTheDueDatesAccount)
{
    // Two entries share number 7, so the number alone does not say which one is meant and the
    // account code has to decide.
    entry(7, "C", "00001");
    entry(7, "P", "00002");
    dm->Saldos->refresh();
    ASSERT_TRUE(LocalizaApunteVencimiento(*dm, 7, "00002"));
    EXPECT_EQ(dm->Saldos->fieldByName("CODI").asString(), "00002");
    ASSERT_TRUE(LocalizaApunteVencimiento(*dm, 7, "00001"));
    EXPECT_EQ(dm->Saldos->fieldByName("CODI").asString(), "00001");
    EXPECT_FALSE(LocalizaApunteVencimiento(*dm, 8, "00001"));
}

TEST_F(DueDateControl, TheControlListsTheCompanysClientDueDatesOfTheYear)
{
    dueDate("C", "00001", 1, QDate(2026, 1, 15), 100, {}, "001", false, QDate(2025, 12, 1));   // invoiced last year
    // This row and the two after it each miss one condition: the year, the company and the kind.
    // The first one stays because the year is that of the due date, although it was invoiced in
    // 2025.
    dueDate("C", "00001", 1, QDate(2025, 12, 31), 100);
    dueDate("C", "00001", 1, QDate(2026, 6, 1), 100, {}, "002");
    dueDate("P", "00001", 2, QDate(2026, 6, 1), 100);
    data::Dataset &v = *dm->VencimientosFacturaAux;
    v.refresh();
    AplicaSeleccionControlVencimientos(v, "001", 2026);
    EXPECT_EQ(listed(v), QStringList{"00001 15/01 "});

    // The receipt printed is marked once.
    v.first();
    MarcaReciboImpreso(v);
    // A second call must leave the mark set and not turn it off.
    MarcaReciboImpreso(v);
    EXPECT_TRUE(v.fieldByName("IMP").asBoolean());
}

TEST_F(DueDateControl, TickingASupplierDueDatePaidAgainNeverPaysTwice)
{
    addSupplier("00002", "Aceros del Moncayo", "");
    entry(9, "P", "00002");
    // Two due dates alike (same day, amount and text): each pays once.
    dueDate("P", "00002", 9, QDate(2026, 2, 10), 150);
    dueDate("P", "00002", 9, QDate(2026, 2, 10), 150);
    data::Dataset &v = *dm->VencimientosAux;
    v.refresh();
    // Ordered by a field that ticking does not change, so row 0 and row 1 mean the same two due
    // dates throughout the test.
    v.setIndexFieldNames("APUNT");
    // Counts the debits of exactly 150. The supplier's own entry has its 300 in credit and is not
    // among them.
    auto payments = [&] {
        data::Table s(*dm->BravonettaGeneral, "Saldos.dbf");
        s.open();
        int n = 0;
        for (s.first(); !s.eof(); s.next())
            n += s.fieldByName("DEBSAL").asFloat() == 150;
        return n;
    };
    // Goes to a row counted from 0 and posts its paid mark; the post is what triggers the question
    // and the payment. asked queues the Yes beforehand, and it is false for unticking, which asks
    // nothing.
    auto tick = [&](int row, bool on, bool asked) {
        v.first();
        for (int i = 0; i < row; ++i)
            v.next();
        if (asked)
            prompt.answer(data::Answer::Yes);
        v.edit();
        v.fieldByName("PAGAT").setAsBoolean(on);
        v.post();
    };
    tick(0, true, true);
    EXPECT_EQ(payments(), 1);
    tick(0, false, false);
    tick(0, true, true);
    // The payment made by the first tick is still there and serves again, so ticking back adds
    // none.
    EXPECT_EQ(payments(), 1);
    // The first unticked and the second one ticked: one due date paid, one payment.
    tick(0, false, false);
    tick(1, true, true);
    // Row 1 takes over the payment that row 0 no longer needs.
    EXPECT_EQ(payments(), 1);
    tick(0, true, true);
    // Now two due dates are paid and one payment exists, so this tick writes the second.
    EXPECT_EQ(payments(), 2);
    // Both unticked, then ticked again: the two payments cover them, none more.
    tick(0, false, false);
    tick(1, false, false);
    tick(1, true, true);
    // Two payments with a single due date ticked: unticking removed none of them, otherwise one
    // would be counted here.
    EXPECT_EQ(payments(), 2);
    tick(0, true, true);
    EXPECT_EQ(payments(), 2);
    // The six ticks each used up their Yes, so the question is asked even when a payment already
    // covers the due date.
    EXPECT_EQ(prompt.pendingAnswers(), 0u);
}

} // namespace
