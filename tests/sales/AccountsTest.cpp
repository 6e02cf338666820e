// The accounts: the entry dialog's total check and save, the entry search, the due dates of an
// entry, the balances a statement brings forward and the stored opening balances.

#include "SalesFixture.h"
#include "sales/AccountBalances.h"
#include "sales/AccountEntry.h"
#include "sales/EntryDueDates.h"
#include "sales/InvoiceNumbering.h"
#include "sales/OpeningBalances.h"
#include "sales/QuickSearch.h"
#include "support/Processes.h"

#include <QSet>
#include <stdexcept>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

using data::Currency;
using sales::LadoApunte;

namespace {

Currency eur(double v)
{
    return Currency::fromDouble(v);
}

// Shared base for the account tests. Entries made with entry() go through the module's own Saldos
// cursor, so that cursor stays on the last one saved, and every message or question lands in
// prompt, where a test can queue answers and read the texts.
class Accounts : public sales_test::SalesModule {
protected:
    // Appends an entry through the statement's dataset and saves it under the numbering lock.
    int entry(const QString &tipo, const QString &codi, const QDate &fecha, double debe, double haber, double ret = 0,
              const QString &numEmp = "001", const QString &concepto = "Apunte")
    {
        data::Table &s = *dm->Saldos;
        s.append();
        s["NUMEMP"].setAsString(numEmp);
        s["TIPCUEN"].setAsString(tipo);
        s["CODI"].setAsString(codi);
        s["DATAFAC"].setValue(fecha);
        s["CONCEPTO"].setAsString(concepto);
        s["DEBSAL"].setAsFloat(debe);
        s["HABSAL"].setAsFloat(haber);
        s["IMPORTRET"].setAsFloat(ret);
        // SaldosAux is a second cursor on the same table, so numbering can look at stored entries
        // while Saldos holds the new row.
        return sales::GuardaApunteNuevo(s, *dm->SaldosAux);
    }
    // Counts through a table of its own, opened afresh, so the result is what is stored and the
    // module's cursors stay where they are, even in the middle of an insert.
    int rows(const char *table)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        return t.recordCount();
    }
    data::ScriptedPrompt prompt;
    // Must stay below prompt: members are built in the order declared and destroyed in reverse, so
    // the scope never outlives the prompt it refers to.
    data::PromptScope scope{prompt};
};

// The worked entry of the dialog: base 1,000.00, VAT 21, withholding 150.00, retention 50.00,
// outlays 10.00 (total 1,020.00), with what is typed in "Total Apunte" and on which side.
TEST_F(Accounts, TheEntryDialogSavesOnlyTheTotalItComputes)
{
    // When saved is false, debe and haber are the typed amounts, which a refused save has to leave
    // in the row as they were.
    struct Case {
        const char *what;
        double base, ivaImporte, typed;
        LadoApunte lado;
        bool saved;
        double debe, haber;
    };
    // The total is base plus VAT, less withholding and retention, plus outlays: 1000 + 210 - 150 -
    // 50 + 10 = 1020. With the VAT amount typed as 200 it drops to 1010, so 1020 is then refused
    // although 21 percent would give it.
    const Case cases[] = {
        {"empty total takes the computed one", 1000, 210, 0, LadoApunte::Debe, true, 1020, 0},
        {"empty total on the credit side", 1000, 210, 0, LadoApunte::Haber, true, 0, 1020},
        {"the right total typed", 1000, 210, 1020, LadoApunte::Debe, true, 1020, 0},
        {"a total that is not the computed one", 1000, 210, 1000, LadoApunte::Debe, false, 1000, 0},
        {"no base: any amount", 0, 0, 777.77, LadoApunte::Haber, true, 0, 777.77},
        // A VAT amount overridden counts, as the withholding and retention amounts do.
        {"overridden VAT amount makes the total", 1000, 200, 1010, LadoApunte::Debe, true, 1010, 0},
        {"overridden VAT amount refuses the percentage's total", 1000, 200, 1020, LadoApunte::Debe, false, 1020, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the message of an earlier refused case, which would otherwise fail the checks on
        // the prompt below.
        prompt.clear();
        data::Table &s = *dm->Saldos;
        s.append();
        s["TIPCUEN"].setAsString("P");
        s["CODI"].setAsString("00001");
        s["DATAFAC"].setValue(QDate(2025, 3, 1));
        s["IMPORTE"].setAsFloat(c.base);
        // Without a base the percentages and amounts stay unset and there is no total to compare
        // with, which is why 777.77 passes.
        if (c.base != 0) {
            s["IVA"].setAsFloat(21);
            s["RETIRPF"].setAsFloat(15);
            s["RETGAR"].setAsFloat(5);
            // Base and percentage have to be in the row before this call, which reads both: 15
            // percent of 1000 gives 150, and the next line's 5 percent gives 50.
            s["IMPORTIRPF"].setAsCurrency(sales::ImportePorcentaje(s, "RETIRPF"));
            s["IMPORTRET"].setAsCurrency(sales::ImportePorcentaje(s, "RETGAR"));
            s["SUPLIDOS"].setAsFloat(10);
        }
        // Written directly and not worked out from IVA, so that a case can hold an amount that
        // differs from the percentage.
        s["IMPORTEIVA"].setAsFloat(c.ivaImporte);
        s[sales::CampoImporte(c.lado)].setAsFloat(c.typed);
        // Taken after the append: the pending row is not stored yet, so only a successful save
        // raises the count.
        const int antes = rows("Saldos.dbf");
        EXPECT_EQ(sales::GuardaApunte(s, *dm->SaldosAux, c.lado), c.saved);
        EXPECT_EQ(rows("Saldos.dbf"), antes + (c.saved ? 1 : 0));
        EXPECT_EQ(s["DEBSAL"].asCurrency(), eur(c.debe));
        EXPECT_EQ(s["HABSAL"].asCurrency(), eur(c.haber));
        if (c.saved) {
            EXPECT_TRUE(prompt.entries().empty());
            // The test sets no number, so a positive one can only come from the save.
            EXPECT_GT(s["NUMAP"].asInteger(), 0);
        } else {
            ASSERT_EQ(prompt.texts(), QStringList{"El Importe de la factura no coincide con el calculado"});
            EXPECT_EQ(s.state(), data::DatasetState::Insert);   // the dialog stays open on it
            // Gives up the refused row, so the next case appends from a clean state and nothing
            // pending is carried into its counts.
            s.cancel();
        }
    }
}

TEST_F(Accounts, ChangingTheSideOfAnEntryMovesItsAmount)
{
    entry("P", "00001", QDate(2025, 3, 1), 250, 0);
    data::Table &s = *dm->Saldos;
    // No search is needed first: the cursor is still on the entry just saved.
    s.edit();
    // Moves the 250 from DEBSAL to HABSAL and leaves the old side at zero. The save that follows
    // must be given the same side.
    sales::CambiaLadoApunte(s, LadoApunte::Haber);
    ASSERT_TRUE(sales::GuardaApunte(s, *dm->SaldosAux, LadoApunte::Haber));
    EXPECT_EQ(s["DEBSAL"].asCurrency(), Currency());
    EXPECT_EQ(s["HABSAL"].asCurrency(), eur(250));
    // With a base, an amount left empty on the new side takes the computed total.
    s.edit();
    s["IMPORTE"].setAsFloat(100);
    s["IVA"].setAsFloat(21);
    s["IMPORTEIVA"].setAsFloat(21);
    // Both sides are now zero, so saving on the debit side fills in the computed total, 100 + 21 =
    // 121.
    s["HABSAL"].setAsFloat(0);
    ASSERT_TRUE(sales::GuardaApunte(s, *dm->SaldosAux, LadoApunte::Debe));
    EXPECT_EQ(s["DEBSAL"].asCurrency(), eur(121));
    EXPECT_EQ(s["HABSAL"].asCurrency(), Currency());
}

// Each child opens the folder as another workstation would and saves entries as fast as it can.
TEST_F(Accounts, SeveralProcessesAddingEntriesGetDistinctNumbers)
{
    const QString general = folder();
    // The module is closed before the children start, so the only connections writing to the
    // folder are the ones they open themselves.
    dm.reset();
    constexpr int kProcesses = 4;
    constexpr int kEach = 15;
    // The body runs once in each child, with p from 0 to 3. Each opens its own connection and its
    // own pair of cursors, so only the locking in the save keeps the numbers apart.
    const std::vector<int> statuses = bvtest::runChildren(kProcesses, [&](int p) {
        data::Connection conn(general);
        data::Table s(conn, "Saldos.dbf", "Saldos");
        data::Table aux(conn, "Saldos.dbf", "SaldosAux");
        s.open();
        aux.open();
        bool allStored = true;
        for (int i = 0; i < kEach; ++i) {
            s.append();
            s["NUMEMP"].setAsString("001");
            s["TIPCUEN"].setAsString("P");
            // Every child writes to its own account, 00001 to 00004, yet all of them draw numbers
            // from the same series.
            s["CODI"].setAsString(QString("%1").arg(p + 1, 5, 10, QChar('0')));
            s["DEBSAL"].setAsFloat(10 + i);
            // Zero means not numbered yet; the save assigns the number.
            s["NUMAP"].setAsInteger(0);
            if (!sales::GuardaApunte(s, aux, LadoApunte::Debe))
                allStored = false;
        }
        // A test expectation that failed in a child would be lost to the parent, so the failure
        // leaves as an exception and has to show in the status compared with 0 below.
        if (!allStored)
            throw std::runtime_error("un apunte no se guardó");
    });
    for (int rc : statuses)
        EXPECT_EQ(rc, 0);
    data::Connection conn(general);
    data::Table t(conn, "Saldos.dbf");
    t.open();
    QSet<int> numbers;
    for (t.first(); !t.eof(); t.next())
        numbers.insert(t["NUMAP"].asInteger());
    EXPECT_EQ(t.recordCount(), kProcesses * kEach);
    // The set drops repeats, so 60 members in 60 rows means that no two entries share a number.
    // Finding 1 and 60 among them shows where the series starts and that it gets that far.
    EXPECT_EQ(numbers.size(), kProcesses * kEach);
    EXPECT_TRUE(numbers.contains(1) && numbers.contains(kProcesses * kEach));
}

TEST_F(Accounts, TheSearchReadsItsOwnCursorAndTakesTheDescriptionAsTyped)
{
    // The three entries get numbers 1, 2 and 3 in this order, and the expected lists below are
    // made of those numbers.
    entry("P", "00001", QDate(2024, 5, 1), 100, 0, 0, "001", "Hormigón 'H-25' * planta");
    entry("C", "00002", QDate(2025, 2, 1), 0, 100, 0, "002", "hormigón suelto");
    entry("P", "00003", QDate(2025, 6, 1), 55.5, 0, 0, "001", "Arena");
    data::Table own(*dm->BravonettaGeneral, "Saldos.dbf", "BuscaApuntes");
    own.open();
    // Returns the numbers found in cursor order. A search that refuses to run gives -99, which
    // keeps it apart from one that ran and found nothing.
    auto numeros = [&](const sales::BusquedaApuntes &b) {
        QList<int> out;
        if (!sales::BuscaApuntes(own, b))
            return QList<int>{-99};
        for (own.first(); !own.eof(); own.next())
            out << own["NUMAP"].asInteger();
        return out;
    };
    struct Case {
        const char *what;
        sales::BusquedaApuntes b;
        QList<int> found;
    };
    // The values of each search are date from, date to, side, amount, number and description. Side
    // 0 is debit, 1 credit and 2 either, and an amount of 0 is not searched for. The second case
    // proves that the number wins, since no entry is described as "Nada".
    const Case cases[] = {
        {"nothing filled: no search", {}, {-99}},
        {"by number, the rest ignored", {{}, {}, 2, 0, "3", "Nada"}, {3}},
        {"an unknown number", {{}, {}, 2, 0, "40", {}}, {}},
        {"a number that is no number", {{}, {}, 2, 0, "x1", {}}, {}},
        {"quotes and stars are plain text", {{}, {}, 2, 0, {}, "'H-25' *"}, {1}},
        {"same case only", {{}, {}, 2, 0, {}, "Hormigón"}, {1}},
        {"amount on either side", {{}, {}, 2, 100, {}, {}}, {1, 2}},
        {"amount on the credit side", {{}, {}, 1, 100, {}, {}}, {2}},
        {"amount with two decimals", {{}, {}, 0, 55.5, {}, {}}, {3}},
        {"dates from and to", {QDate(2025, 1, 1), QDate(2025, 5, 31), 2, 0, {}, {}}, {2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numeros(c.b), c.found) << c.what;
    // The general module's cursors stay on the whole table.
    EXPECT_EQ(dm->SaldosAux->recordCount(), 3);
    // Had the search narrowed this cursor, the next number could come out too low and repeat a
    // stored one.
    EXPECT_EQ(sales::SiguienteNumeroApunte(*dm->SaldosAux), 4);
}

// Starts each test with one debit entry of 100.00 dated 1 March 2025 and no due dates.
class EntryDueDates : public Accounts {
protected:
    void SetUp() override
    {
        Accounts::SetUp();
        entry("P", "00001", QDate(2025, 3, 1), 100, 0);
        // The generator is given only the module, so the entry it works on is the one under this
        // cursor.
        dm->Saldos->first();
        dm->Vencimientos->refresh();
    }
    // Walks the cursor to the end, so a test that reads fields afterwards has to call first()
    // again.
    QList<QPair<QDate, Currency>> dueDates()
    {
        QList<QPair<QDate, Currency>> out;
        data::Table &v = *dm->Vencimientos;
        for (v.first(); !v.eof(); v.next())
            out.append({v["DATAVTO"].asDate(), v["IMPORT"].asCurrency()});
        return out;
    }
};

TEST_F(EntryDueDates, ThreePaymentsSplitTheAmountInCents)
{
    ASSERT_TRUE(sales::GeneraVencimientosApunte(*dm, sales::kVencimientos306090, LadoApunte::Debe));
    using P = QPair<QDate, Currency>;
    // A hundred does not divide by three in cents: two payments take 33.33 and the last takes the
    // remaining 33.34, so the sum is exact. The dates are 30, 60 and 90 days after 1 March.
    EXPECT_EQ(dueDates(), (QList<P>{P(QDate(2025, 3, 31), eur(33.33)), P(QDate(2025, 4, 30), eur(33.33)),
                                    P(QDate(2025, 5, 30), eur(33.34))}));
    data::Table &v = *dm->Vencimientos;
    v.first();
    EXPECT_EQ(v["DESCRIP"].asString(), "N/PAGO Vencimiento 30 días f.f.");
    EXPECT_EQ(v["APUNT"].asInteger(), dm->Saldos->fieldByName("NUMAP").asInteger());
    EXPECT_EQ(v["CODIPRO"].asString(), "00001");
    EXPECT_EQ(v["DATAFRA"].asDate(), QDate(2025, 3, 1));
    EXPECT_TRUE(prompt.entries().empty());   // none yet: no question
}

TEST_F(EntryDueDates, CashReplacesTheOldOnesOnlyWhenTheUserSaysSo)
{
    ASSERT_TRUE(sales::GeneraVencimientosApunte(*dm, 60, LadoApunte::Debe));
    // Queued before the call, because the question is asked and answered inside it. With No, the
    // payment of 30 April stays as it was.
    prompt.answer(data::Answer::No);
    EXPECT_FALSE(sales::GeneraVencimientosApunte(*dm, 0, LadoApunte::Debe));
    using P = QPair<QDate, Currency>;
    EXPECT_EQ(dueDates(), (QList<P>{P(QDate(2025, 4, 30), eur(100))}));
    prompt.answer(data::Answer::Yes);
    ASSERT_TRUE(sales::GeneraVencimientosApunte(*dm, 0, LadoApunte::Debe));
    EXPECT_EQ(dueDates(), (QList<P>{P(QDate(2025, 3, 1), eur(100))}));
    dm->Vencimientos->first();
    EXPECT_EQ(dm->Vencimientos->fieldByName("DESCRIP").asString(), "N/PAGO Contado");
    // Counts the whole table, so the old due date is really gone and not merely outside the
    // current view.
    EXPECT_EQ(rows("Vencimientos.dbf"), 1);
}

TEST_F(EntryDueDates, AnyPaidDueDateBlocksTheGenerator)
{
    ASSERT_TRUE(sales::GeneraVencimientosApunte(*dm, sales::kVencimientos306090, LadoApunte::Debe));
    data::Table &v = *dm->Vencimientos;
    // The paid mark goes on the last of the three and the cursor then returns to the first, so a
    // check of the current row alone would miss it.
    v.last();
    v.edit();
    v["PAGAT"].setAsBoolean(true);
    v.post();
    v.first();   // the cursor on an unpaid one
    prompt.clear();
    EXPECT_FALSE(sales::GeneraVencimientosApunte(*dm, 30, LadoApunte::Debe));
    // A single message means the refusal comes before any question about replacing the old ones.
    ASSERT_EQ(prompt.entries().size(), 1u);
    EXPECT_EQ(prompt.entries()[0].text, "El vencimiento ya está pagado. No se puede modificar.");
    EXPECT_EQ(prompt.entries()[0].caption, "Error de Datos");
    EXPECT_EQ(dueDates().size(), 3);
}

// The supplier account has entries on both sides of the turn of the year. The other company's
// entry and the client's entry share its code, so a sum that ignored company or kind would come
// out wrong.
class Balances : public Accounts {
protected:
    void SetUp() override
    {
        Accounts::SetUp();
        addSupplier("00001", "Ferralla Ebro", "");
        entry("P", "00001", QDate(2024, 2, 1), 1000, 0);
        entry("P", "00001", QDate(2024, 6, 1), 0, 400, 50);
        entry("P", "00001", QDate(2024, 12, 31), 0, 0, 0);
        entry("P", "00001", QDate(2025, 1, 1), 200, 0, 10);
        entry("P", "00001", QDate(2024, 3, 1), 5000, 0, 0, "002");   // another company
        entry("C", "00001", QDate(2024, 3, 1), 300, 0);              // a client with the same code
    }
    // Returns the field from the last row matching company, kind and year. A missing row and a
    // stored zero both give zero, so callers check the count to tell them apart.
    Currency storedOr(const char *field, const QString &numEmp, const QString &tipo, const QString &anyo, int *count)
    {
        data::Table t(*dm->BravonettaGeneral, "SaldoInicial.dbf");
        t.open();
        Currency v;
        *count = 0;
        for (t.first(); !t.eof(); t.next())
            if (t["NUMEMP"].asString() == numEmp && t["TIPO"].asString() == tipo && t["ANYO"].asString() == anyo) {
                ++*count;
                v = t[field].asCurrency();
            }
        return v;
    }
};

TEST_F(Balances, TheBalanceBroughtForwardDeductsRetentionAndRunsOverTheYear)
{
    // The date is exclusive: the entry of 1 January 2025 stays out. What remains is 1000 - 400 -
    // 50 = 550.
    const sales::SumasCuenta s = sales::SumasAnteriores(*dm->SaldosAux, "001", "P", "00001", QDate(2025, 1, 1));
    EXPECT_EQ(s.debe, eur(1000));
    EXPECT_EQ(s.haber, eur(400));
    EXPECT_EQ(s.retencion, eur(50));
    EXPECT_EQ(s.saldo(), eur(550));
    // Starting at 550, the first line gives 750, or 740 after its retention of 10. The second
    // gives 750 - 100 = 650 and still 640, because retention accumulates over the lines.
    const auto saldos = sales::SaldosCorrientes(s.saldo(), {{eur(200), {}, eur(10)}, {{}, eur(100), {}}});
    ASSERT_EQ(saldos.size(), 2u);
    EXPECT_EQ(saldos[0].saldo, eur(750));
    EXPECT_EQ(saldos[0].saldoContable, eur(740));
    EXPECT_EQ(saldos[1].saldo, eur(650));
    EXPECT_EQ(saldos[1].saldoContable, eur(640));
    EXPECT_EQ(saldos[1].retencion, eur(10));
}

TEST_F(Balances, OpeningBalancesCountTheYearBeforeOncePerKey)
{
    ASSERT_TRUE(sales::RecalculaSaldosIniciales(*dm, "001", 2025, "00001", "00001"));
    // Empty bounds take in every supplier, so this run covers 00001 again and must rewrite its row
    // instead of adding another.
    ASSERT_TRUE(sales::RecalculaSaldosIniciales(*dm, "001", 2025, "", ""));   // a rerun
    int n = 0;
    EXPECT_EQ(storedOr("SANTDEB", "001", "P", "2025", &n), eur(1000));   // 1 January 2025 is left out
    EXPECT_EQ(n, 1);
    EXPECT_EQ(storedOr("SANTHAB", "001", "P", "2025", &n), eur(400));
    EXPECT_EQ(storedOr("TOTRET", "001", "P", "2025", &n), eur(50));
    EXPECT_EQ(prompt.texts().count("Proceso de recálculo finalizado correctamente"), 2);
    // A client's statement writes its own kind.
    ASSERT_TRUE(sales::GuardaSaldoInicial(*dm, "001", "C", "00001", 2025));
    EXPECT_EQ(storedOr("SANTDEB", "001", "C", "2025", &n), eur(300));
    EXPECT_EQ(n, 1);
    // The first entry in the year chosen: zeros.
    ASSERT_TRUE(sales::GuardaSaldoInicial(*dm, "001", "P", "00001", 2024));
    // The account's first entry is from February 2024, so nothing precedes that year. The zero
    // alone would also fit a missing row; the count of 1 shows that it was stored.
    EXPECT_EQ(storedOr("SANTDEB", "001", "P", "2024", &n), Currency());
    EXPECT_EQ(n, 1);
}

TEST_F(Balances, OpeningBalancesWithoutACompanyWriteNothing)
{
    EXPECT_FALSE(sales::RecalculaSaldosIniciales(*dm, "", 2025, "", ""));
    // A company of blanks counts as none and gets the same message.
    EXPECT_FALSE(sales::GuardaSaldoInicial(*dm, "  ", "P", "00001", 2025));
    EXPECT_EQ(prompt.texts(), QStringList({"Elija la Empresa de los saldos iniciales",
                                           "Elija la Empresa de los saldos iniciales"}));
    EXPECT_EQ(rows("SaldoInicial.dbf"), 0);
}

TEST_F(Balances, ACancelledRecalculationLeavesNothing)
{
    for (int i = 2; i <= 4; ++i)
        addSupplier(QString("0000%1").arg(i), "Proveedor", "");
    // There are four suppliers by now, so the cancellation comes with some of them already worked
    // out. Their rows must not remain either.
    prompt.cancelProgressAfter(2);
    EXPECT_THROW(sales::RecalculaSaldosIniciales(*dm, "001", 2025, "", ""), std::exception);
    EXPECT_EQ(rows("SaldoInicial.dbf"), 0);
}

// The statement's bar moves only now and then on a long account, yet always ends on its last
// entry; an account without entries leaves it untouched.
TEST_F(Balances, TheRunningBalanceBarEndsOnTheLastEntryOfTheAccount)
{
    // 121 daily entries of 10 on top of an opening balance of 5 give 1215. The account without
    // entries keeps the 5.
    for (int i = 0; i < 121; ++i)
        entry("P", "00002", QDate(2025, 1, 1).addDays(i), 10, 0);
    struct Caso {
        const char *codi;
        int filas;
        Currency saldo;
    };
    for (const Caso &c : {Caso{"00002", 121, eur(1215)}, Caso{"00009", 0, eur(5)}}) {
        SCOPED_TRACE(c.codi);
        data::Table &s = *dm->SaldosAux;
        // The index comes before the range, whose values are matched to its leading fields in
        // order. The date is left open, so the range holds the whole account.
        s.setIndexFieldNames("NUMEMP;TIPCUEN;CODI;DATAFAC");
        s.setRange({"001", "P", c.codi});
        // A new prompt for each account, so the positions recorded belong to this run alone.
        data::ScriptedPrompt answers;
        auto barra = answers.beginProgress("Cálculo de Saldos", 0);
        const sales::RecorridoExtracto t = sales::LlenaLineaSaldo(*dm->LineaSaldo, s, eur(5), barra.get());
        EXPECT_EQ(t.filas, c.filas);
        EXPECT_EQ(t.saldo, c.saldo);
        EXPECT_EQ(dm->LineaSaldo->recordCount(), c.filas);
        const std::vector<int> &pos = answers.progressPositions();
        if (c.filas == 0) {
            EXPECT_TRUE(pos.empty());
            // The checks below read the last position, which an empty list does not have.
            continue;
        }
        ASSERT_FALSE(pos.empty());
        EXPECT_EQ(pos.back(), c.filas);
        // 121 entries may move the bar 61 times at most, so it cannot move on each one.
        EXPECT_LE(pos.size(), 61u);
        EXPECT_TRUE(std::is_sorted(pos.begin(), pos.end()));
    }
}

TEST(QuickSearchCards, ALongLineIsCutToTheCardWidth)
{
    const QString largo = "Construcciones y Reformas del Norte SL (00001)";   // 46 characters
    // At width 234 the 46 characters are cut to 28 plus the dots, while a line of 33 still fits
    // whole. The cut is therefore shorter than the longest line that fits.
    EXPECT_EQ(sales::LineaTarjeta(largo, 234), largo.left(28) + "...");
    EXPECT_EQ(sales::LineaTarjeta(largo.left(33), 234), largo.left(33));
    EXPECT_EQ(sales::LineaTarjeta(largo, 468), largo);
}

} // namespace
