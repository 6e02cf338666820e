// "&Cambiar Datos de la Factura..." of the client card in the real program: a new holder takes
// the invoice's charge, name, tax id and address and the works card; a renumbered
// certification invoice keeps its certification; a locked invoice is not changed.

#include "RunningProgram.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/InvoiceHeaderChange.h"
#include "sales/InvoiceRules.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmModCabFra.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// The row goes in through a table object of its own on the given connection, so a dataset the
// program already holds open has to be refreshed by the caller before it is relied on to show the
// row, as fill() does for the clients and the payment methods.
void addRow(data::Connection &c, const char *table, const std::function<void(data::Table &)> &fill)
{
    data::Table t(c, QString::fromLatin1(table));
    t.open();
    t.append();
    fill(t);
    t.post();
}

// Rows of `table` in `c` whose `fields` equal `values`.
int count(data::Connection &c, const char *table, const QString &fields, const QVariantList &values)
{
    // A fresh table is opened on each call, so the count comes from what has been stored and no
    // cursor or range of the program's own datasets is disturbed.
    data::Table t(c, QString::fromLatin1(table));
    t.open();
    int n = 0;
    // Names and values are paired by position: "CODI;NUMFACT" with {"00001", "000042"} asks for
    // both in the same row. `values` needs at least as many entries as there are names.
    const QStringList names = fields.split(';');
    for (t.first(); !t.eof(); t.next()) {
        bool all = true;
        // Fields of whatever type are compared as trimmed text, so a caller passes certification 3
        // as "3" and a set PAGAT as "True". Numbers of invoices have to be given in full, "000042"
        // and not "42".
        for (int i = 0; i < names.size(); ++i)
            all = all && t[names[i]].asString().trimmed() == values[i].toString();
        n += all ? 1 : 0;
    }
    return n;
}

// The running program with the data the tests of this file share. `answers` is declared before
// `program` because the program is built on a reference to it; members are destroyed in reverse
// order, so the prompt also outlives the program.
struct Program {
    data::ScriptedPrompt answers;
    RunningProgram program{answers};
    QString year = QString::number(QDate::currentDate().year());

    Program()
    {
        // The works part is registered with the session and the works card written under "/Casa"
        // before the window is shown. The card starts with holder 00001, so the first test can
        // tell that the change reached it.
        registerWorks(program.session);
        writeWorksCard(program.root.path() + "/Casa", [](data::Table &f) {
            f["CODICLI"].setAsString("00001");
            f["NOM1"].setAsString("Promociones Almansa, S.A.");
        });
        // The answer is queued before settle(), because the question comes up while the pending
        // events are processed.
        answers.answer(data::Answer::No);   // the start-up's question about the company's VAT rates
        settle();
        // Emptied so that a later check of texts() sees just the messages raised by the test
        // itself.
        answers.clear();
        fill();
        main().resize(1366, 768);
        main().show();
        settle();
    }
    ~Program()
    {
        // The windows are closed while the program is still whole, and settle() lets the closings
        // finish before the members are destroyed. subWindowList() returns a list by value, so
        // closing windows does not disturb the loop.
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            w->close();
        settle();
    }
    TDMGeneral &dm() { return *program.session.general; }
    TFrmMain &main() { return program.main(); }
    data::Connection &general() { return *dm().BravonettaGeneral; }

    // Two clients, a payment method; invoices 000042 (direct), 000043 (certification, billing
    // certification 3 of the works) and 000044 (locked), all of the first client.
    void fill()
    {
        // One due date 30 days after the invoice: for the invoices of 10 March below, 9 April. The
        // paid due date test depends on that day.
        addRow(general(), "FPAGO.dbf", [](data::Table &t) {
            t["CODIGO"].setAsString("030");
            t["DESC"].setAsString("Recibo a 30 días");
            t["NUMVTOS"].setAsInteger(1);
            t["DIASINI"].setAsInteger(30);
        });
        // Both clients get the same payment method and no payment day of their own, so passing an
        // invoice from one to the other leaves its due dates where they were.
        auto client = [&](const char *codi, const char *nom, const char *cif, const char *dir, const char *pob) {
            addRow(general(), "CLIENTES.dbf", [&](data::Table &t) {
                t["CODI"].setAsString(codi);
                t["NOM"].setAsString(QString::fromUtf8(nom));
                t["CIF"].setAsString(cif);
                t["DIRECCIO"].setAsString(QString::fromUtf8(dir));
                t["CP"].setAsString("02001");
                t["POBLACIO"].setAsString(QString::fromUtf8(pob));
                t["TEL1"].setAsString("967 000 111");
                t["EMAIL"].setAsString("admin@example.es");
                t["FPAGO"].setAsString("030");
            });
        };
        client("00001", "Promociones Almansa, S.A.", "A02000001", "Calle Mayor 1", "Almansa");
        client("00002", "Inmobiliaria Bético, S.L.", "B41000002", "Avenida de la Palmera 20", "Sevilla");
        // The program opened these datasets at start-up, before the rows were added through other
        // tables. The casts give the list one element type, which the braces need.
        for (data::Dataset *ds : {static_cast<data::Dataset *>(dm().Clientes), static_cast<data::Dataset *>(dm().ClientesAux),
                                  static_cast<data::Dataset *>(dm().FormaPagoAux)})
            ds->refresh();
        // The invoices name client 00001 and payment method 030, so those rows have to be there,
        // and refreshed, before an invoice is issued.
        invoice("42", "D", false);
        invoice("43", "C", false);
        invoice("44", "D", true);
        // The certification points to its invoice by series and number, here the year and
        // "000043", already padded to six digits. The temporary connection lives until the end of
        // the whole statement, so it is still open while addRow works.
        addRow(*std::make_unique<data::Connection>(program.root.path() + "/Casa"), "TABCERT.DBF", [&](data::Table &t) {
            t["NOBRA"].setAsString("001/2026");
            t["NUMPRE"].setAsString("0001");
            t["NUMCERT"].setAsInteger(3);
            t["NETO"].setAsFloat(2000);
            t["SERIEA"].setAsString(year);
            t["NUMFRAA"].setAsString("000043");
            t["EMIT"].setAsBoolean(true);
        });
        // card() does not choose a client: it looks the invoice up in the current client's list,
        // so the cursor is left on 00001, who holds the three invoices.
        dm().Clientes->first();
    }
    // Goes through the program's own Facturas dataset and its issuing functions instead of writing
    // rows directly, so the charge and the due date the tests look for are made by the program.
    // `num` is given short: "42" is later found as "000042".
    void invoice(const char *num, const char *tipo, bool locked)
    {
        data::Table &f = *dm().Facturas;
        f.append();
        f["NUMEMP"].setAsString("001");
        f["NUMFAC"].setAsString(num);
        f["TIPFACT"].setAsString(tipo);
        f["CLIENFAC"].setAsString("00001");
        f["NOMFACT"].setAsString("Promociones Almansa, S.A.");
        f["NIFFACT"].setAsString("A02000001");
        f["NOBRA"].setAsString("001/2026");
        f["NUMPRE"].setAsString("0001");
        f["DATAFAC"].setAsDateTime(QDate(QDate::currentDate().year(), 3, 10));
        f["DENOMPRE"].setAsString("Casa de campo");
        f["FORMAPAGO"].setAsString("030");
        f["IMPBRUT"].setAsFloat(2000);
        f["BASIMP"].setAsFloat(2000);
        f["PORIVA"].setAsFloat(21);
        f["LCK"].setAsBoolean(locked);
        // The appended record is handed over without a post here. It is issued first, and the
        // entry is then made from the issued invoice; the other way round the entry would be taken
        // from a record not yet issued.
        sales::EmiteFactura(dm());
        sales::GuardaApunteFactura(dm(), f);
    }

    // The client card on its "Facturas" list, on invoice `num`.
    TFrmClientes &card(const QString &num)
    {
        // The global pointer is null while the client card is closed, so a second call within a
        // test goes on with the card already open.
        if (!FrmClientes) {
            main().Acciones->Trigger("Clientes");
            settle();
        }
        TFrmClientes &c = *FrmClientes;
        c.Paginas->setCurrentIndex(1);
        // The grid is itself a page of the tab widget. Qt keeps pages in an inner stacked widget,
        // so the tab widget is the page's grandparent.
        auto *tabs = qobject_cast<QTabWidget *>(c.FacturasGrd->parentWidget()->parentWidget());
        tabs->setCurrentWidget(c.FacturasGrd);
        settle();
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method returns a
        // reference. A number that is not in the list is reported, and the card is still handed
        // back.
        EXPECT_TRUE(dm().FacturasCli->locate("NUMFAC", {num})) << num.toStdString();
        settle();
        return c;
    }

    // Opens the list's pop-up menu and chooses "&Cambiar Datos de la Factura..." when it is
    // enabled; returns whether it was.
    bool cambiarDatos(TFrmClientes &c)
    {
        bool enabled = false;
        // The timer is set before the menu is requested, so that the choice can be made from
        // inside the menu's own event loop if it runs one. The callback writes to a local of this
        // method, so it has to run before the method returns.
        QTimer::singleShot(50, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // With no menu open `enabled` stays false, which a caller cannot tell from a disabled
            // entry.
            if (!menu)
                return;
            QAction *act = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == "&Cambiar Datos de la Factura...")
                    act = a;
            // The state is taken while the menu is still open, and an entry that is not found
            // counts as not enabled.
            enabled = act && act->isEnabled();
            // The menu is closed before the action is triggered, so the dialog does not come up
            // under an active pop-up. Any ModalScript for that dialog has to be in place before
            // this method is called.
            menu->close();
            if (enabled)
                act->trigger();
        });
        // Emitting the signal stands in for the right click, so the menu opens for the current
        // invoice, the one card() located, whatever row lies at that point.
        emit c.FacturasGrd->customContextMenuRequested(QPoint(10, 10));
        settle();
        return enabled;
    }
};

} // namespace

// Follows one change of holder through the places that repeat it: the invoice, its charge, its due
// date and the works card.
TEST(InvoiceHeaderChange, ANewHolderTakesTheChargeTheNameAndTheWorksCard)
{
    Program p;
    TFrmClientes &c = p.card("000042");
    // Created before the command runs, because the dialog is modal and has to be answered while
    // cambiarDatos() is still working.
    workstest::ModalScript script;
    bool shown = false;
    script.then([&](QWidget &w) {
        auto *dlg = qobject_cast<TFrmModCabFra *>(&w);
        // A failed ASSERT in the lambda leaves just the lambda, not the test. That is why `shown`
        // is set after it and checked again outside.
        ASSERT_TRUE(dlg);
        shown = true;
        dlg->CodClienteEdt->setFocus();
        dlg->CodClienteEdt->selectAll();
        QTest::keyClicks(dlg->CodClienteEdt, "00002");
        // QLineEdit emits editingFinished on Return or on losing the focus, neither of which
        // typing alone brings about. Without the signal the code typed would not be looked up and
        // the label would keep the former holder.
        emit dlg->CodClienteEdt->editingFinished();
        settle();
        EXPECT_EQ(dlg->NomClienteLbl->text(), "Inmobiliaria Bético, S.L.");
        dlg->adjustSize();
        dlg->grab().save(QDir::temp().filePath("cambiar_datos_factura.png"));
        // accept() is called through QDialog, where it is public. Being virtual, it still runs
        // whatever the dialog does on accepting.
        static_cast<QDialog *>(dlg)->accept();
    });
    ASSERT_TRUE(p.cambiarDatos(c));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();

    data::Connection &g = p.general();
    data::Table f(g, "Facturas.dbf");
    f.open();
    ASSERT_TRUE(f.locate("NUMFAC", {"000042"}));
    EXPECT_EQ(f["CLIENFAC"].asString(), "00002");
    EXPECT_EQ(f["NOMFACT"].asString(), "Inmobiliaria Bético, S.L.");
    EXPECT_EQ(f["NIFFACT"].asString(), "B41000002");
    EXPECT_EQ(f["DIRFACT"].asString(), "Avenida de la Palmera 20");
    EXPECT_EQ(f["POBFACT"].asString(), "Sevilla");
    // Owed once, by the new holder.
    EXPECT_EQ(count(g, "Saldos.dbf", "CODI;NUMFACT", {"00001", "000042"}), 0);
    EXPECT_EQ(count(g, "Saldos.dbf", "CODI;NUMFACT", {"00002", "000042"}), 1);
    // Counted without a client, so that a second charge left under some other account would show
    // as 2.
    EXPECT_EQ(count(g, "Saldos.dbf", "NUMFACT", {"000042"}), 1);
    // Its due date follows the new entry.
    data::Table s(g, "Saldos.dbf");
    s.open();
    ASSERT_TRUE(s.locate("NUMFACT", {"000042"}));
    // The due date must carry the entry number of the new charge. One still tied to the former
    // entry would make the count 0 even with the right holder.
    EXPECT_EQ(count(g, "Vencimientos.dbf", "NUMFACT;CODIPRO;APUNT", {"000042", "00002", s["NUMAP"].asString()}), 1);
    // The works card of the invoice's budget has the new holder.
    data::Connection works(p.program.root.path() + "/Casa");
    data::Table ficha(works, "FITPRE.DBF");
    ficha.open();
    // "0001" is the budget number that invoice() writes in NUMPRE, which is what ties the invoice
    // to this card.
    ASSERT_TRUE(ficha.locate("NUMERO", {"0001"}));
    EXPECT_EQ(ficha["CODICLI"].asString(), "00002");
    EXPECT_EQ(ficha["NOM1"].asString(), "Inmobiliaria Bético, S.L.");
    EXPECT_EQ(ficha["NIF1"].asString(), "B41000002");
    EXPECT_EQ(ficha["POBLACIO"].asString(), "Sevilla");
}

TEST(InvoiceHeaderChange, ARenumberedCertificationInvoiceKeepsItsCertification)
{
    Program p;
    TFrmClientes &c = p.card("000043");
    {
        // The script lives in this block so that it is gone before the second one, further down,
        // is set up for the refused number.
        workstest::ModalScript script;
        script.then([&](QWidget &w) {
            auto *dlg = qobject_cast<TFrmModCabFra *>(&w);
            ASSERT_TRUE(dlg);
            // A double click makes the number editable.
            QTest::mouseDClick(dlg->NumFraEdt, Qt::LeftButton);
            ASSERT_FALSE(dlg->NumFraEdt->isReadOnly());
            // Typed as "50", it has to be stored as "000050", in the same six-digit form as the
            // number it replaces.
            dlg->NumFraEdt->setText("50");
            static_cast<QDialog *>(dlg)->accept();
        });
        ASSERT_TRUE(p.cambiarDatos(c));
        EXPECT_EQ(script.seen(), 1);
    }
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();

    data::Connection &g = p.general();
    // For the invoice, its charge and its due date the old number has to give 0 and the new one 1.
    // A copy made under the new number without removing the old would fail the first of each pair.
    EXPECT_EQ(count(g, "Facturas.dbf", "NUMFAC", {"000043"}), 0);
    EXPECT_EQ(count(g, "Facturas.dbf", "NUMFAC;TIPFACT", {"000050", "C"}), 1);
    EXPECT_EQ(count(g, "Saldos.dbf", "NUMFACT", {"000043"}), 0);
    EXPECT_EQ(count(g, "Saldos.dbf", "NUMFACT;CODI", {"000050", "00001"}), 1);
    EXPECT_EQ(count(g, "Vencimientos.dbf", "NUMFACT", {"000043"}), 0);
    EXPECT_EQ(count(g, "Vencimientos.dbf", "NUMFACT", {"000050"}), 1);
    data::Connection works(p.program.root.path() + "/Casa");
    EXPECT_EQ(count(works, "TABCERT.DBF", "NUMCERT;SERIEA;NUMFRAA", {"3", p.year, "000050"}), 1);

    // Deleting the renumbered invoice frees its certification again.
    data::Table &f = *p.dm().Facturas;
    ASSERT_TRUE(f.locate("NUMFAC", {"000050"}));
    // Deleted through the program's own dataset and not through a separate table, because the
    // certification and the charge have to be released along with the row.
    f.deleteRecord();
    EXPECT_EQ(count(works, "TABCERT.DBF", "NUMCERT;SERIEA;NUMFRAA", {"3", "", ""}), 1);
    EXPECT_EQ(count(g, "Saldos.dbf", "NUMFACT", {"000050"}), 0);

    // A number another invoice has is refused and nothing moves.
    TFrmClientes &again = p.card("000042");
    workstest::ModalScript refused;
    refused.then([&](QWidget &w) {
        auto *dlg = qobject_cast<TFrmModCabFra *>(&w);
        ASSERT_TRUE(dlg);
        QTest::mouseDClick(dlg->NumFraEdt, Qt::LeftButton);
        // "44" stands for 000044, the locked invoice, so the number is taken once it is padded.
        dlg->NumFraEdt->setText("44");
        static_cast<QDialog *>(dlg)->accept();
    });
    ASSERT_TRUE(p.cambiarDatos(again));
    EXPECT_TRUE(p.answers.texts().contains("El Número de Factura YA Existe"))
        << p.answers.texts().join('|').toStdString() << " dialogs " << refused.seen();
    EXPECT_EQ(count(g, "Facturas.dbf", "NUMFAC", {"000042"}), 1);
    EXPECT_EQ(count(g, "Saldos.dbf", "NUMFACT", {"000042"}), 1);
    EXPECT_EQ(count(g, "Facturas.dbf", "NUMFAC", {"000044"}), 1);
}

TEST(InvoiceHeaderChange, ALockedInvoiceIsNotChanged)
{
    Program p;
    TFrmClientes &c = p.card("000044");
    // A script with no steps: it is there to count dialogs, and seen() must stay at 0.
    workstest::ModalScript script;
    EXPECT_FALSE(p.cambiarDatos(c));
    // The command behind the entry refuses as well.
    c.CambiarDatosFactura();
    settle();
    EXPECT_EQ(script.seen(), 0);
    EXPECT_TRUE(p.answers.texts().contains(sales::kFacturaBloqueada)) << p.answers.texts().join('|').toStdString();
}

// What was collected stays collected. A paid due date (and the paid charge) keep their marks
// when the invoice gets another holder or number and its due dates fall on the same dates for
// the same amounts; when a holder's payment day moves them, the user is told the payment
// marked is no longer there.
TEST(InvoiceHeaderChange, APaidDueDateStaysPaidUnlessItMoves)
{
    // The three changes build on one another: 000042 passes from 00001 to 00002, becomes 000051,
    // and then passes to 00003. Changing the order means changing the client and number given to
    // each later call.
    Program p;
    data::Connection &g = p.general();
    // The invoices' VAT is the company's, so that the header dialog keeps their amounts.
    {
        // invoice() uses 21 %, so a base of 2000 carries 420 of VAT. With another company rate the
        // dialog would alter the amounts, and the paid mark is kept only for due dates with the
        // same date and amount.
        data::Dataset &c = *p.dm().Configuracion;
        c.edit();
        c["IVAGENERAL"].setAsFloat(21);
        c["IVAREDUCID"].setAsFloat(10);
        c.post();
    }
    // Client 00003 shares the payment method but pays on the 5th. Thirty days after 10 March is 9
    // April, not a 5th, so passing the invoice to him has to move its due date.
    addRow(g, "CLIENTES.dbf", [](data::Table &t) {
        t["CODI"].setAsString("00003");
        t["NOM"].setAsString("Hostelería Calasparra, S.L.");
        t["FPAGO"].setAsString("030");
        t["DIAPAGO"].setAsInteger(5);
    });
    for (data::Dataset *ds : {static_cast<data::Dataset *>(p.dm().Clientes), static_cast<data::Dataset *>(p.dm().ClientesAux)})
        ds->refresh();
    // Collected: its due date and its charge marked paid, as the due-date control marks them.
    auto marcaPagado = [&](const char *tabla) {
        // Finds its row by number alone, which is enough while the invoice has a single due date
        // and a single charge.
        data::Table t(g, QLatin1String(tabla));
        t.open();
        ASSERT_TRUE(t.locate("NUMFACT", {"000042"}));
        t.edit();
        t["PAGAT"].setAsBoolean(true);
        t.post();
    };
    marcaPagado("Vencimientos.dbf");
    marcaPagado("Saldos.dbf");
    auto pagados = [&](const char *numero) { return count(g, "Vencimientos.dbf", "NUMFACT;PAGAT", {numero, "True"}); };
    auto vencimientos = [&](const char *numero) { return count(g, "Vencimientos.dbf", "NUMFACT", {numero}); };
    auto cargoPagado = [&](const char *numero, const char *cliente) {
        return count(g, "Saldos.dbf", "NUMFACT;CODI;PAGAT", {numero, cliente, "True"});
    };
    // Makes sure the starting point is a paid due date; without it the later checks for a kept
    // mark would say nothing.
    ASSERT_EQ(pagados("000042"), 1);

    // The dialog on invoice `numero` of `cliente`'s card: `cambia` types the change.
    auto cambia = [&](const char *cliente, const char *numero, const std::function<void(TFrmModCabFra &)> &cambio) {
        // `cliente` is the holder before the change. He has to be the current client first, since
        // card() searches his invoices.
        ASSERT_TRUE(p.dm().Clientes->locate("CODI", {cliente}));
        settle();
        TFrmClientes &c = p.card(numero);
        workstest::ModalScript script;
        script.then([&](QWidget &w) {
            auto *dlg = qobject_cast<TFrmModCabFra *>(&w);
            ASSERT_TRUE(dlg);
            cambio(*dlg);
            static_cast<QDialog *>(dlg)->accept();
        });
        ASSERT_TRUE(p.cambiarDatos(c));
        EXPECT_EQ(script.seen(), 1);
    };
    // Returns a step for the dialog that types the holder's code. The lambda copies the pointer
    // and not the text, so it should be given a string that outlives it, such as a literal.
    auto titular = [](const char *codigo) {
        return [codigo](TFrmModCabFra &dlg) {
            dlg.CodClienteEdt->setFocus();
            dlg.CodClienteEdt->selectAll();
            QTest::keyClicks(dlg.CodClienteEdt, codigo);
            emit dlg.CodClienteEdt->editingFinished();
            settle();
        };
    };

    // Another holder paying on the same days.
    cambia("00001", "000042", titular("00002"));
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    // The count and the mark are checked together, so neither a second, unpaid due date nor a lost
    // mark goes unnoticed.
    EXPECT_EQ(vencimientos("000042"), 1);
    EXPECT_EQ(pagados("000042"), 1);
    EXPECT_EQ(cargoPagado("000042", "00002"), 1);

    // Another number.
    cambia("00002", "000042", [](TFrmModCabFra &dlg) {
        QTest::mouseDClick(dlg.NumFraEdt, Qt::LeftButton);
        dlg.NumFraEdt->setText("51");
    });
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join('|').toStdString();
    EXPECT_EQ(vencimientos("000042"), 0);
    EXPECT_EQ(vencimientos("000051"), 1);
    EXPECT_EQ(pagados("000051"), 1);
    EXPECT_EQ(cargoPagado("000051", "00002"), 1);

    // A holder who pays on the 5th: the due date moves, and the user is told.
    cambia("00002", "000051", titular("00003"));
    // The prompt was empty after the two earlier changes and has not been cleared since, so this
    // one message belongs to the third.
    ASSERT_EQ(p.answers.texts().size(), 1) << p.answers.texts().join('|').toStdString();
    EXPECT_TRUE(p.answers.texts().at(0).contains("000051/" + p.year)) << p.answers.texts().at(0).toStdString();
    EXPECT_TRUE(p.answers.texts().at(0).contains("ya no consta como pagado")) << p.answers.texts().at(0).toStdString();
    EXPECT_EQ(vencimientos("000051"), 1);
    // There is still one due date, now on another day and unpaid, and the charge moved to 00003
    // has lost its mark with it.
    EXPECT_EQ(pagados("000051"), 0);
    EXPECT_EQ(cargoPagado("000051", "00003"), 0);
}
