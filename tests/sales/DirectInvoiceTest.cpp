// The direct invoice: totals from the working lines, the refusals before anything is written,
// numbers under the lock, the invoice written all or nothing, a proforma converted and an
// invoice moved to another company, saving again without losing paid due dates, and several
// processes issuing at once.

#include "SalesFixture.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/WriteScope.h"
#include "sales/DirectInvoice.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <QSet>
#include <unistd.h>

using namespace sales;

namespace {

// Passed wherever the code under test wants today's date, so the results don't depend on the
// clock. Its year is also the series that the firm invoices below are expected to carry, "2026".
const QDate kHoy(2026, 3, 10);

// Common ground for the tests: two clients, one payment method and an empty table of working
// lines. A test fills the lines with linea(), takes a header from cabecera(), hands both to
// EmiteFacturaDirecta and then reads the result back with count(), stored(), lines() and
// entries(), which look at the stored tables instead of trusting the returned value.
class DirectInvoice : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        // The base class must run first: the clients, the payment method and the lines table below
        // are all made on the dm it sets up.
        SalesModule::SetUp();
        addClient("00001", "Construcciones Ebro, S.L.", 0, "B50123456");
        addClient("00002", "Reformas Moncayo", 0, "B50999999");
        // Method 030 splits an invoice into two due dates, which is why one invoice leaves 2 rows
        // in Vencimientos.dbf and 1.210,00 falls due as 605,00 twice.
        addFormaPago("030", 2, 30, 30);
        // At construction the memory table was given just its name; it is prepared here, before
        // linea() or CargaFacturaDirecta puts rows in it.
        CreaLineasFactura(*dm, lineas);
    }

    // Adds one working line at the end. The defaults make it a taxed line, so a test names the
    // kind only when it wants an exempt one.
    void linea(double cant, double pvp, const QString &tipLin = "I", const QString &texto = "Partida")
    {
        lineas.append();
        lineas["ORD"].setAsFloat(OrdenLineaNueva(lineas));
        lineas["TEXT"].setAsString(texto);
        lineas["CANT"].setAsFloat(cant);
        lineas["PVP"].setAsFloat(pvp);
        lineas["TIPLIN"].setAsString(tipLin);
        lineas.post();
    }

    // A header that is ready to issue for client 00001. The number is a proposal and reserves
    // nothing: numeroTecleado stays at its default, so issuing may move on to a later number.
    // Tests change single fields of the returned copy to reach the case they want.
    FacturaDirecta cabecera(const QString &tipo = "D")
    {
        FacturaDirecta f;
        f.clave = NumeroPropuesto(*dm, "001", tipo, kHoy);
        f.tipFact = tipo;
        f.fecha = QDate(2026, 3, 10);
        f.cliente = "00001";
        f.formaPago = "030";
        f.referencia = "Reforma de cocina";
        // The other percentages keep their defaults, so a plain invoice is lines plus 21 %: 2 x 50
        // gives 100,00 and a total of 121,00.
        f.p.iva = 21;
        return f;
    }

    // Counts through a table opened for the occasion, so the figure doesn't depend on the filter,
    // position or pending refresh of the module's own datasets.
    int count(const char *table)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        return t.recordCount();
    }
    bool stored(const ClaveFactura &c)
    {
        // The invoices are written through other datasets, so this one has to be read again before
        // the key is looked up in it.
        dm->FacturasAux->refresh();
        return ExisteFactura(*dm->FacturasAux, c.numEmp, c.serie, c.numero);
    }
    // The lines of an invoice as "ORD TEXT" in file order of ORD.
    QStringList lines(const ClaveFactura &c)
    {
        data::Table t(*dm->BravonettaGeneral, "DetFraCli.dbf");
        t.open();
        t.setIndexFieldNames("NUMEMP;SERIE;NUMFAC;ORD");
        // The range fixes the first three fields of the index and leaves ORD free, which yields
        // just this invoice's lines, sorted by ORD.
        t.setRange({c.numEmp, c.serie, c.numero});
        // ORD is printed as a plain number: 2 comes out as "2", while a working order left in the
        // file would show as "1.999". Comparing these strings therefore also checks that the lines
        // were renumbered.
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << QString::number(t["ORD"].asFloat()) + " " + t["TEXT"].asString();
        return out;
    }
    // The client entries of an invoice as "client debit".
    QStringList entries(const ClaveFactura &c)
    {
        data::Table t(*dm->BravonettaGeneral, "Saldos.dbf");
        t.open();
        QStringList out;
        // No index or range here: the whole table is walked and the three key fields compared. The
        // invoice number is called NUMFACT in this table and NUMFAC in the invoices and their
        // lines.
        for (t.first(); !t.eof(); t.next())
            if (t["NUMEMP"].asString() == c.numEmp && t["SERIE"].asString() == c.serie &&
                t["NUMFACT"].asString() == c.numero)
                out << t["CODI"].asString() + " " + t["DEBSAL"].asCurrency().toString();
        return out;
    }

    data::MemTable lineas{"MemDetFraCli"};
};

TEST_F(DirectInvoice, TheVatColumnInWordsSaysWhatTheTotalsCountAndSetsTheLineKind)
{
    // Shown as the totals count the line: an empty kind is taxed, any unknown one exempt.
    const struct {
        const char *tiplin, *shown;
    } shown[] = {{"I", "Aplicar IVA"}, {"", "Aplicar IVA"}, {"S", "Exenta IVA"}, {"X", "Exenta IVA"}};
    // Four lines of 10, one of each kind and in the order of the array, so the loop below can walk
    // the lines and the array in step.
    for (const auto &k : shown)
        linea(1, 10, k.tiplin);
    lineas.first();
    for (const auto &k : shown) {
        EXPECT_EQ(lineas["TIPOLINEA"].asString(), k.shown) << k.tiplin;
        lineas.next();
    }
    // "I" and the empty kind add up to 20,00 taxed; "S" and the unknown "X" add up to 20,00
    // exempt. The sums must split the lines as the words shown do.
    const SumasLineas s = SumaLineas(lineas, 2);
    EXPECT_EQ(s.gravadas.toString(), "20,00");
    EXPECT_EQ(s.exentas.toString(), "20,00");

    // Typed in words (or as the letter) it sets TIPLIN; anything else is refused and the line
    // keeps its kind.
    const struct {
        const char *typed, *tiplin;
        bool taken;
    } typed[] = {{"Exenta IVA", "S", true}, {"aplicar iva", "I", true}, {"S", "S", true}, {"Sin IVA", "S", false}};
    // All four entries are typed one after another on this same first line. The refused "Sin IVA"
    // therefore expects "S", the kind left by the entry before it.
    lineas.first();
    for (const auto &k : typed) {
        lineas.edit();
        bool taken = true;
        try {
            lineas["TIPOLINEA"].setAsString(k.typed);
        } catch (const data::DataError &) {
            taken = false;
        }
        // Posted after a refusal too: the refused text must not block the row, which is stored
        // with the kind it had.
        lineas.post();
        EXPECT_EQ(taken, k.taken) << k.typed;
        EXPECT_EQ(lineas["TIPLIN"].asString(), k.tiplin) << k.typed;
    }
}

TEST_F(DirectInvoice, TotalsOfTheLinesAreIssuedWithRowLinesEntryAndDueDates)
{
    // 2 x 300 plus 4 x 100 makes 1000 taxed; the 50 of the third line is exempt and stays out of
    // the base.
    linea(2, 300);
    linea(4, 100);
    linea(1, 50, "S", "Tasas");
    FacturaDirecta f = cabecera();
    // Traced on 1000: less 10 % is 900, plus 15 % is the base of 1035, and 21 % of it is 217.35.
    // The last two rates are taken off the base, 51.75 and 155.25. With the exempt 50 the total is
    // 1035 + 217.35 + 50 - 207 = 1095.35.
    f.p = {10, 15, 21, 5, 15};
    const FacturaEmitida e = EmiteFacturaDirecta(*dm, f, lineas, kHoy);

    EXPECT_EQ(e.totales.base, Currency::fromDouble(1035));
    EXPECT_EQ(e.totales.iva, Currency::fromDouble(217.35));
    EXPECT_EQ(e.totales.total, Currency::fromDouble(1095.35));
    EXPECT_EQ(e.clave.serie, "2026");
    EXPECT_EQ(e.clave.numero, "000001");

    // The issued invoice is the invoices' current row.
    data::Dataset &r = *dm->Facturas;
    EXPECT_EQ(r["NUMFAC"].asString(), "000001");
    EXPECT_EQ(r["TIPFACT"].asString(), "D");
    EXPECT_EQ(r["IMPBRUT"].asCurrency(), Currency::fromDouble(1000));
    EXPECT_EQ(r["BASIMP"].asCurrency(), Currency::fromDouble(1035));
    EXPECT_EQ(r["SUPLIDOS"].asCurrency(), Currency::fromDouble(50));
    EXPECT_EQ(r["NOMFACT"].asString(), "Construcciones Ebro, S.L.");
    EXPECT_EQ(r["DESCFP"].asString(), "Forma 030");
    EXPECT_EQ(r["DENOMPRE"].asString(), "Reforma de cocina");
    EXPECT_EQ(r["TOTAPAGAR"].asCurrency(), Currency::fromDouble(1095.35));

    EXPECT_EQ(lines(e.clave), (QStringList{"1 Partida", "2 Partida", "3 Tasas"}));
    // The client is charged what TOTFACTURA holds, so the expected text is built from that field
    // and not from TOTAPAGAR, which is checked above.
    EXPECT_EQ(entries(e.clave), QStringList{"00001 " + r["TOTFACTURA"].asCurrency().toString()});
    EXPECT_EQ(count("Vencimientos.dbf"), 2);
}

TEST_F(DirectInvoice, RefusalsWriteNothing)
{
    // One way to spoil a good invoice: change alters the header, conLineas false leaves it without
    // lines. message is the refusal expected and campo the name of the input it is about.
    struct Case {
        const char *what;
        std::function<void(FacturaDirecta &)> change;
        bool conLineas;
        QString message, campo;
    };
    const Case cases[] = {
        {"no date", [](FacturaDirecta &f) { f.fecha = QDate(); }, true, "La fecha de la factura no puede estar en blanco",
         "fecha"},
        {"no client", [](FacturaDirecta &f) { f.cliente.clear(); }, true,
         "No se ha asignado ningún cliente. Facturación Imposible", "cliente"},
        {"no lines", [](FacturaDirecta &) {}, false, "La factura no tiene ningún detalle", "lineas"},
    };
    for (const Case &k : cases) {
        // Each case starts without lines, so those of the previous case can't hide the "no lines"
        // refusal.
        lineas.emptyTable();
        if (k.conLineas)
            linea(1, 100);
        FacturaDirecta f = cabecera();
        k.change(f);
        QString campo;
        // The check is asked directly first and then through the issue, which must refuse by
        // itself with the same message even when nobody has called the check before.
        EXPECT_EQ(CompruebaFacturaDirecta(f, lineas, &campo), k.message) << k.what;
        EXPECT_EQ(campo, k.campo) << k.what;
        try {
            EmiteFacturaDirecta(*dm, f, lineas, kHoy);
            ADD_FAILURE() << k.what << ": issued";
        } catch (const data::DataError &e) {
            EXPECT_EQ(e.message(), k.message) << k.what;
        }
    }
    // Counted once after the loop: a row written by any of the cases would still be in its table.
    EXPECT_EQ(count("Facturas.dbf"), 0);
    EXPECT_EQ(count("DetFraCli.dbf"), 0);
    EXPECT_EQ(count("Saldos.dbf"), 0);
}

TEST_F(DirectInvoice, ATypedNumberInUseIsRefusedAndAProposedOneMovesOn)
{
    linea(1, 100);
    const FacturaEmitida primera = EmiteFacturaDirecta(*dm, cabecera(), lineas, kHoy);
    ASSERT_EQ(primera.clave.numero, "000001");

    FacturaDirecta f = cabecera();
    // The header came with 000002 proposed; the typed "1" replaces it and becomes 000001 once
    // padded.
    f.clave.numero = "1";   // typed: padded, and held by the first invoice
    f.numeroTecleado = true;
    try {
        EmiteFacturaDirecta(*dm, f, lineas, kHoy);
        FAIL() << "issued under a number in use";
    } catch (const data::DataError &e) {
        EXPECT_EQ(e.message(), "El Número de Factura YA Existe");
    }
    // The same counts as after the first invoice: the refusal came before any row, line, entry or
    // due date was added.
    EXPECT_EQ(count("Facturas.dbf"), 1);
    EXPECT_EQ(count("DetFraCli.dbf"), 1);
    EXPECT_EQ(count("Saldos.dbf"), 1);
    EXPECT_EQ(count("Vencimientos.dbf"), 2);

    // The number the window proposed was taken meanwhile: the next free one.
    f.numeroTecleado = false;
    // The header still carries the "1" that was refused a moment ago. With the flag off it counts
    // as a proposal, so the number gives way instead of the issue failing.
    EXPECT_EQ(EmiteFacturaDirecta(*dm, f, lineas, kHoy).clave.numero, "000002");
}

TEST_F(DirectInvoice, NumbersOfEachKind)
{
    linea(1, 100);
    // Goes from the choice of kind to its letter and issues with the number proposed for it. As
    // the results below show, the first flag of the choice makes a proforma, the second a
    // rectifying invoice, and the number picks a letter series, 2 being B.
    auto issue = [&](const TipoFacturaDirecta &t) {
        FacturaDirecta f = cabecera(LetraTipoFactura(t));
        return EmiteFacturaDirecta(*dm, f, lineas, kHoy).clave;
    };
    // B00007 and A00020 stored (through the window, with typed numbers).
    for (const auto &[tipo, numero] : {std::pair{"2", "B00007"}, std::pair{"1", "A00020"}}) {
        FacturaDirecta f = cabecera(tipo);
        f.clave.numero = numero;
        f.numeroTecleado = true;
        EmiteFacturaDirecta(*dm, f, lineas, kHoy);
    }
    EXPECT_EQ(NumeroPropuesto(*dm, "001", "2", kHoy).numero, "B00008");
    const ClaveFactura b = issue({false, false, 2});
    EXPECT_EQ(b.serie + "/" + b.numero, "2026/B00008");
    // B00008 and A00020 stand in the same series 2026, yet the plain invoice gets 000001: each
    // kind counts on its own.
    const ClaveFactura plain = issue({});
    EXPECT_EQ(plain.numero, "000001");
    const ClaveFactura r = issue({false, true, 0});
    EXPECT_EQ(r.numero, "R00001");
    // A proforma has its own series, PROF, so it can repeat the 000001 of the plain invoice
    // without clashing with it.
    const ClaveFactura p = issue({true, false, 0});
    EXPECT_EQ(p.serie + "/" + p.numero, "PROF/000001");
    dm->FacturasAux->refresh();
    ASSERT_TRUE(dm->FacturasAux->locate("NUMEMP;SERIE;NUMFAC", {"001", "2026", "R00001"}));
    EXPECT_EQ((*dm->FacturasAux)["TIPFACT"].asString(), "R");
}

TEST_F(DirectInvoice, LinesKeepTheirWorkingOrderAndAreSavedOneToN)
{
    linea(1, 10, "I", "uno");
    linea(1, 10, "I", "dos");
    linea(1, 10, "I", "tres");
    EXPECT_EQ(OrdenLineaNueva(lineas), 4);
    // Moves to the line "dos", whose ORD of 2 is read next as the place to insert before.
    ASSERT_TRUE(lineas.locate("TEXT", {"dos"}));
    // A little under the line it goes before: 2 gives 1.999, which sorts after 1 and before 2
    // without touching the other lines.
    const double ord = OrdenLineaInsertada(lineas["ORD"].asFloat());
    EXPECT_DOUBLE_EQ(ord, 1.999);
    // The row is added at the end of the table; its place on the invoice comes from ORD alone. The
    // saved orders 1, 1.999, 2, 3 must become 1 to 4.
    lineas.append();
    lineas["ORD"].setAsFloat(ord);
    lineas["TEXT"].setAsString("antes de dos");
    lineas["CANT"].setAsFloat(1);
    lineas["PVP"].setAsFloat(10);
    lineas.post();

    const FacturaEmitida e = EmiteFacturaDirecta(*dm, cabecera(), lineas, kHoy);
    EXPECT_EQ(lines(e.clave), (QStringList{"1 uno", "2 antes de dos", "3 dos", "4 tres"}));
}

TEST_F(DirectInvoice, AConvertedProformaReplacesItselfOnceTheFirmInvoiceStands)
{
    linea(3, 100);
    const FacturaEmitida prof = EmiteFacturaDirecta(*dm, cabecera("P"), lineas, kHoy);
    ASSERT_EQ(prof.clave.serie, "PROF");
    // A proforma charges the client as well, so converting it has to remove that entry or the
    // client would owe the amount twice.
    ASSERT_EQ(entries(prof.clave).size(), 1);

    // Loaded again, converted to a firm invoice under the firm series and number.
    FacturaDirecta f;
    ASSERT_TRUE(CargaFacturaDirecta(*dm, prof.clave, f, lineas));
    EXPECT_EQ(lineas.recordCount(), 1);
    // guardada remembers the key the invoice was loaded from, while clave is the key it will be
    // saved under. When they differ, the save knows which stored invoice is being replaced.
    EXPECT_EQ(f.guardada, prof.clave);
    f.tipFact = "D";
    f.clave = NumeroPropuesto(*dm, "001", "D", kHoy);
    const FacturaEmitida firme = EmiteFacturaDirecta(*dm, f, lineas, kHoy);

    EXPECT_EQ(firme.clave.serie + "/" + firme.clave.numero, "2026/000001");
    EXPECT_TRUE(stored(firme.clave));
    EXPECT_EQ(lines(firme.clave).size(), 1);
    EXPECT_EQ(entries(firme.clave).size(), 1);
    EXPECT_FALSE(stored(prof.clave));
    EXPECT_TRUE(lines(prof.clave).isEmpty());
    EXPECT_TRUE(entries(prof.clave).isEmpty());
    EXPECT_EQ(count("Facturas.dbf"), 1);
}

TEST_F(DirectInvoice, AFailedConversionKeepsTheProformaAndWritesNoFirmInvoice)
{
    linea(3, 100);
    const FacturaEmitida prof = EmiteFacturaDirecta(*dm, cabecera("P"), lineas, kHoy);
    FacturaDirecta f;
    ASSERT_TRUE(CargaFacturaDirecta(*dm, prof.clave, f, lineas));
    f.tipFact = "D";
    f.clave = NumeroPropuesto(*dm, "001", "D", kHoy);
    // Taken while just the proforma is stored, so they are the state that the failed conversion
    // has to return to.
    const int facturas = count("Facturas.dbf"), detalle = count("DetFraCli.dbf"), saldos = count("Saldos.dbf");

    // The write that fails is the last one: the proforma's row leaving the file, after the
    // firm invoice, its lines, its entry and the proforma's own lines and entry were written.
    int facturasWrites = 0;
    // The probe sees each write with the name of its table. Writes made while restoring are let
    // through and not counted; if they failed too, the undoing itself would be broken off.
    data::WriteScope::setWriteProbe([&facturasWrites](const QString &table, bool restoring) {
        if (!restoring && table.endsWith("Facturas.dbf", Qt::CaseInsensitive) && ++facturasWrites == 3)
            throw data::DataError("Facturas.dbf: error de escritura");
    });
    EXPECT_THROW(EmiteFacturaDirecta(*dm, f, lineas, kHoy), data::DataError);
    // The probe is set for the whole class and holds a reference to a local variable, so it must
    // be taken off before the test ends and before the tables are read again.
    data::WriteScope::setWriteProbe({});
    // Proves that the failure came at the third write to the invoices. If the conversion wrote
    // that table fewer times, the probe would not have fired at the point this test is about.
    EXPECT_EQ(facturasWrites, 3);

    EXPECT_TRUE(stored(prof.clave));
    EXPECT_FALSE(stored(f.clave));
    EXPECT_EQ(count("Facturas.dbf"), facturas);
    EXPECT_EQ(count("DetFraCli.dbf"), detalle);
    EXPECT_EQ(count("Saldos.dbf"), saldos);
    EXPECT_EQ(entries(prof.clave).size(), 1);
}

TEST_F(DirectInvoice, AnIssuedInvoiceIsNeverDeletedToStandAgainUnderAnotherNumber)
{
    linea(2, 50);
    const FacturaEmitida e = EmiteFacturaDirecta(*dm, cabecera(), lineas, kHoy);
    ASSERT_EQ(e.clave.numero, "000001");
    FacturaDirecta f;
    ASSERT_TRUE(CargaFacturaDirecta(*dm, e.clave, f, lineas));
    const int facturas = count("Facturas.dbf"), detalle = count("DetFraCli.dbf"), saldos = count("Saldos.dbf"),
              vencimientos = count("Vencimientos.dbf");

    // Saved again under another number of its company: as a "conversion" to a firm invoice,
    // or under a number typed over its own. Refused; the invoice stands as issued.
    FacturaDirecta otroNumero = f;
    // 000001 is in use, so this proposes 000002. Both copies keep in guardada the key 2026/000001
    // they were loaded from, which is how the save can tell that an issued invoice would be
    // replaced.
    otroNumero.clave = NumeroPropuesto(*dm, "001", "D", kHoy);
    FacturaDirecta tecleado = f;
    tecleado.clave.numero = "000007";
    tecleado.numeroTecleado = true;
    for (const FacturaDirecta &intento : {otroNumero, tecleado}) {
        try {
            EmiteFacturaDirecta(*dm, intento, lineas, kHoy);
            FAIL() << "issued again as " << intento.clave.numero.toStdString();
        } catch (const data::DataError &error) {
            EXPECT_EQ(error.message(), "La factura 000001/2026 ya está emitida: no se puede sustituir por otra con otro número.");
        }
        EXPECT_TRUE(stored(e.clave));
        EXPECT_FALSE(stored(intento.clave));
        EXPECT_EQ(count("Facturas.dbf"), facturas);
        EXPECT_EQ(count("DetFraCli.dbf"), detalle);
        EXPECT_EQ(count("Saldos.dbf"), saldos);
        EXPECT_EQ(count("Vencimientos.dbf"), vencimientos);
    }
    // Saved again under its own number, it is rewritten in place.
    EXPECT_EQ(EmiteFacturaDirecta(*dm, f, lineas, kHoy).clave, e.clave);
    EXPECT_EQ(count("Facturas.dbf"), facturas);
}

TEST_F(DirectInvoice, MovedToAnotherCompanyTheOldKeyGoesWithItsLinesAndEntry)
{
    {
        // The second company gets its row in Config, with its general VAT, before a number is
        // asked for it. The inner block closes the table before the invoices are issued.
        data::Table t(*dm->BravonettaGeneral, "Config.DBF");
        t.open();
        t.append();
        t["NUMERO"].setAsString("002");
        t["IVAGENERAL"].setAsFloat(21);
        t.post();
    }
    linea(2, 50);
    const FacturaEmitida e = EmiteFacturaDirecta(*dm, cabecera(), lineas, kHoy);
    FacturaDirecta f;
    ASSERT_TRUE(CargaFacturaDirecta(*dm, e.clave, f, lineas));
    // A change of company is accepted, unlike a change of number within one: the invoice gets a
    // number of company 002 and the old key is cleared away.
    f.clave = NumeroPropuesto(*dm, "002", f.tipFact, kHoy);
    const FacturaEmitida movida = EmiteFacturaDirecta(*dm, f, lineas, kHoy);

    EXPECT_EQ(movida.clave.numEmp, "002");
    EXPECT_FALSE(stored(e.clave));
    EXPECT_TRUE(lines(e.clave).isEmpty());
    EXPECT_TRUE(entries(e.clave).isEmpty());
    EXPECT_EQ(lines(movida.clave).size(), 1);
    // The charge moves whole to the new key: 100 plus 21 % VAT, for the same client.
    EXPECT_EQ(entries(movida.clave), QStringList{"00001 121,00"});
}

TEST_F(DirectInvoice, SavingAgainInPlaceKeepsPaidDueDatesUnlessTheirBasisChanged)
{
    linea(1, 1000);
    const FacturaEmitida e = EmiteFacturaDirecta(*dm, cabecera(), lineas, kHoy);
    auto dueDates = [&] {
        data::Table v(*dm->BravonettaGeneral, "Vencimientos.dbf");
        v.open();
        // Sorted by due date within the invoice. No range is needed, as the test keeps a single
        // invoice in the file.
        v.setIndexFieldNames("NUMEMP;SERIE;NUMFACT;DATAVTO");
        QStringList out;
        for (v.first(); !v.eof(); v.next())
            out << v["IMPORT"].asCurrency().toString() + (v["PAGAT"].asBoolean() ? " pagado" : "");
        return out;
    };
    ASSERT_EQ(dueDates(), (QStringList{"605,00", "605,00"}));
    {
        // Marks one due date as paid straight in the table, as a trace that would be lost if the
        // due dates were made again.
        data::Table v(*dm->BravonettaGeneral, "Vencimientos.dbf");
        v.open();
        v.first();
        v.edit();
        v["PAGAT"].setAsBoolean(true);
        v.post();
    }

    // The text of a line changes, and the holder's reference: same total, date and method.
    FacturaDirecta f;
    ASSERT_TRUE(CargaFacturaDirecta(*dm, e.clave, f, lineas));
    lineas.first();
    lineas.edit();
    lineas["TEXT"].setAsString("Partida revisada");
    lineas.post();
    f.referencia = "Otra referencia";
    // nueva is false because the invoice is saved under the key it already had.
    EXPECT_FALSE(EmiteFacturaDirecta(*dm, f, lineas, kHoy).nueva);
    EXPECT_EQ(dueDates(), (QStringList{"605,00 pagado", "605,00"}));
    EXPECT_EQ(lines(e.clave), QStringList{"1 Partida revisada"});
    EXPECT_EQ(count("Facturas.dbf"), 1);

    // Another holder: the old one's charge goes, the new one owes the invoice.
    f.cliente = "00002";
    EmiteFacturaDirecta(*dm, f, lineas, kHoy);
    // One entry and not two: the charge to 00001 was removed when the one to 00002 was written.
    EXPECT_EQ(entries(e.clave), QStringList{"00002 1.210,00"});

    // The total changes: the due dates are made again from the payment method.
    lineas.first();
    lineas.edit();
    lineas["PVP"].setAsFloat(2000);
    lineas.post();
    EmiteFacturaDirecta(*dm, f, lineas, kHoy);
    // 2000 plus 21 % is 2420, split in two. The paid mark is gone as well, since the rows that
    // held it were replaced.
    EXPECT_EQ(dueDates(), (QStringList{"1.210,00", "1.210,00"}));
    EXPECT_EQ(entries(e.clave), QStringList{"00002 2.420,00"});
}

// A stored invoice loaded and saved again keeps what its header holds beyond the window's boxes
// (an amount on account given in the header dialog, its withholding, its exchange rate, its
// exemption), and counts them: the same cents come back. A VAT rate typed on an exempt invoice
// ends its exemption.
TEST_F(DirectInvoice, SavingAgainKeepsTheHeadersAmountOnAccountWithholdingRateAndExemption)
{
    linea(1, 1000);
    FacturaDirecta f0 = cabecera();
    // Issued at 0 % so that the row can be marked exempt below without its amounts contradicting
    // the mark.
    f0.p.iva = 0;
    const FacturaEmitida e = EmiteFacturaDirecta(*dm, f0, lineas, kHoy);
    {
        // Written straight into the row because cabecera() doesn't fill these fields. The base is
        // lowered to 900 to agree with the 100 on account.
        data::Table t(*dm->BravonettaGeneral, "Facturas.dbf");
        t.open();
        ASSERT_TRUE(t.locate("NUMFAC", {e.clave.numero}));
        t.edit();
        t["IMPACTA"].setAsFloat(100);
        t["DESCACTA"].setAsString("Anticipo");
        t["BASIMP"].setAsFloat(900);
        t["PORIRPF"].setAsFloat(15);
        t["VALOR"].setAsFloat(1.0825);
        t["EXENTAIVA"].setAsBoolean(true);
        t.post();
    }
    // The row was changed through another table, so the invoices must be read again before loading
    // or the old values would come back.
    dm->Facturas->refresh();
    FacturaDirecta f;
    ASSERT_TRUE(CargaFacturaDirecta(*dm, e.clave, f, lineas));
    EXPECT_EQ(f.aCuenta, data::Currency::fromDouble(100));
    EXPECT_DOUBLE_EQ(f.p.irpf, 15);
    EXPECT_DOUBLE_EQ(f.valor, 1.0825);
    const FacturaEmitida otra = EmiteFacturaDirecta(*dm, f, lineas, kHoy);
    EXPECT_FALSE(otra.nueva);
    data::Table t(*dm->BravonettaGeneral, "Facturas.dbf");
    t.open();
    ASSERT_TRUE(t.locate("NUMFAC", {e.clave.numero}));
    EXPECT_DOUBLE_EQ(t["IMPACTA"].asFloat(), 100);
    EXPECT_EQ(t["DESCACTA"].asString(), "Anticipo");
    // Still 900: the 100 on account is counted once from the lines' 1000, and not taken off again
    // from the stored base.
    EXPECT_DOUBLE_EQ(t["BASIMP"].asFloat(), 900);
    EXPECT_DOUBLE_EQ(t["PORIRPF"].asFloat(), 15);
    EXPECT_DOUBLE_EQ(t["VALOR"].asFloat(), 1.0825);
    EXPECT_TRUE(t["EXENTAIVA"].asBoolean());
    EXPECT_EQ(entries(e.clave), QStringList{"00001 765,00"});   // 900 less 15 %

    f.p.iva = 21;
    EmiteFacturaDirecta(*dm, f, lineas, kHoy);
    // The second save went through other datasets; without this, t would still show the row as it
    // was after the first one.
    t.refresh();
    ASSERT_TRUE(t.locate("NUMFAC", {e.clave.numero}));
    EXPECT_FALSE(t["EXENTAIVA"].asBoolean());
    EXPECT_EQ(entries(e.clave), QStringList{"00001 954,00"});   // 900 + 189 - 135
}

// Each child opens the data root on its own, as another workstation would, and issues plain,
// letter-series and rectifying invoices as fast as it can.
TEST_F(DirectInvoice, SeveralProcessesIssuingGetDistinctNumbers)
{
    // The parent lets go of its own module before the children start; each child builds another
    // from the same root.
    dm.reset();
    constexpr int kProcesses = 3;
    constexpr int kEach = 6;
    const std::vector<int> statuses = bvtest::runChildren(kProcesses, [&](int p) {
        TDMGeneral g(root, sales::WireGeneral);
        data::MemTable mem("MemDetFraCli");
        CreaLineasFactura(g, mem);
        // One line serves all the invoices of a child: issuing reads the working lines and leaves
        // them in place for the next round.
        mem.append();
        mem["ORD"].setAsFloat(1);
        mem["CANT"].setAsFloat(1);
        mem["PVP"].setAsFloat(10 + p);
        mem.post();
        const char *tipos[] = {"D", "2", "R"};
        for (int i = 0; i < kEach; ++i) {
            FacturaDirecta f;
            // Six rounds over three kinds give two invoices of each kind per child, so the three
            // children compete for six numbers of each kind.
            f.tipFact = tipos[i % 3];
            // By the time of the issue another child may have taken this number. It isn't marked
            // as typed, so the issue moves on to a free one instead of throwing.
            f.clave = NumeroPropuesto(g, "001", f.tipFact, kHoy);
            f.fecha = kHoy;
            f.cliente = "00001";
            EmiteFacturaDirecta(g, f, mem, kHoy);
        }
    });
    // What goes wrong inside a child reaches the test through its exit status, so this is where a
    // refused or failed issue shows up.
    for (int rc : statuses)
        EXPECT_EQ(rc, 0);
    data::Connection conn(folder());
    data::Table t(conn, "Facturas.dbf");
    t.open();
    QSet<QString> keys;
    for (t.first(); !t.eof(); t.next()) {
        // Company, series and number together, since the same number may exist in another series:
        // 001, 2026 and B00006 give "0012026B00006".
        const QString key = t["NUMEMP"].asString() + t["SERIE"].asString() + t["NUMFAC"].asString();
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
    }
    EXPECT_EQ(t.recordCount(), kProcesses * kEach);
    // With six invoices of each kind, these are the last numbers reached when none is skipped.
    for (const char *k : {"0012026000006", "0012026B00006", "0012026R00006"})
        EXPECT_TRUE(keys.contains(k)) << k;
    data::Table s(conn, "Saldos.dbf");
    s.open();
    // One client entry for each of the 18 invoices: none lost and none doubled by the processes
    // writing at the same time.
    EXPECT_EQ(s.recordCount(), kProcesses * kEach);
}

} // namespace

TEST_F(DirectInvoice, AClientGivesTheInvoiceItsNameVatAndPaymentWhateverTheListShows)
{
    {
        // Client 00002 gets a default VAT of 10 and method 030, values that client 00001 was not
        // given, so reading the wrong row would be noticed.
        data::Table t(*dm->BravonettaGeneral, "CLIENTES.dbf");
        t.open();
        ASSERT_TRUE(t.locate("CODI", {"00002"}));
        t.edit();
        t["IVADEF"].setAsFloat(10);
        t["FPAGO"].setValue("030");
        t.post();
    }
    data::Dataset &aux = *dm->ClientesAux;
    aux.refresh();
    // The list the window's search shows stands filtered on another client.
    aux.setFilter("CODI = '00001'");
    aux.setFiltered(true);
    // Leaves the list on 00001, the one client the filter lets through, so that a change of
    // position can be detected afterwards.
    aux.first();

    // The blanks around the code must be ignored, and the client found although the list's filter
    // hides it.
    const ClienteFactura c = LeeClienteFactura(*dm, " 00002 ");
    EXPECT_TRUE(c.existe);
    EXPECT_EQ(c.nombre, "Reformas Moncayo");
    EXPECT_DOUBLE_EQ(c.ivaDefecto, 10);
    EXPECT_EQ(c.formaPago, "030");
    // The reading must leave the list as it was: still filtered and still on the same client.
    EXPECT_TRUE(aux.filtered());
    EXPECT_EQ(aux["CODI"].asString(), "00001");

    // An empty code and an unknown one are answered alike, with existe false and no name, and not
    // with an exception.
    for (const char *codigo : {"", "00009"}) {
        const ClienteFactura no = LeeClienteFactura(*dm, codigo);
        EXPECT_FALSE(no.existe) << codigo;
        EXPECT_TRUE(no.nombre.isEmpty()) << codigo;
    }
}
