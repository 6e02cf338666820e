// The accounts in the real program: the supplier statement from "&Proveedores..." with its
// balance brought forward; the client statement refusing to delete an invoiced entry and
// storing its opening balance; the opening balances window; the quick contact search from
// "&Búsqueda de Contactos..." with the listings of the contacts it shows; the client card's
// works.

#include "RunningProgram.h"
#include "UserInput.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "costs/ui/TFrmImputaCostes.h"
#include "data/Table.h"
#include "report/Report.h"
#include "purchasing/ui/TFrmProveedores.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmBuscaApuntes.h"
#include "sales/ui/TFrmBusquedaRapida.h"
#include "sales/ui/TFrmClientes.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "core/ui/NavigationBar.h"
#include "reports/TDMInformes.h"
#include "support/PdfText.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/ui/TFrmFichaObra.h"
#include <QToolButton>
#include <QTabWidget>
#include "sales/ui/TFrmEntradaApuntes.h"
#include "sales/ui/TFrmEntradaVencimientos.h"
#include "sales/ui/TFrmExtracto.h"
#include "sales/ui/TFrmParametrosExtracto.h"
#include "sales/ui/TFrmRecSaldoInicial.h"
#include "support/Screenshot.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"
#include "widgets/IntroTab.h"
#include "widgets/TCtrlxTAB.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Adds one record to an open table: append, set the fields given, post. Fields left out of the
// list keep whatever append() gave them. Names are read as Latin-1, so field names here must stay
// within that set.
void fila(data::Table &t, const QList<QPair<const char *, QVariant>> &campos)
{
    t.append();
    for (const auto &[f, v] : campos)
        t[QLatin1String(f)].setValue(v);
    t.post();
}

// Fills the general data folder before the program starts on it. The amounts, codes and names
// depend on each other and on the figures the tests expect, so a new row here can change balances,
// record counts and the next entry number in many of them.
void writeAccounts(const QString &general)
{
    data::Connection c(general);
    {
        // Each table lives in a block of its own, so it is gone before the next one opens and
        // before the connection ends.
        data::Table t(c, "Config.DBF");
        t.open();
        fila(t, {{"NUMERO", "001"}, {"NOMBRE", "Moncayo"}, {"RAZONSOC", "Construcciones Moncayo, S.L."}, {"IVAGENERAL", 21.0}});
        // The tests work with company 001. This second one exists to give entry 4 an owner whose
        // movements must stay out of the statements.
        fila(t, {{"NUMERO", "002"}, {"NOMBRE", "Ebro"}, {"RAZONSOC", "Reformas del Ebro, S.L."}, {"IVAGENERAL", 21.0}});
    }
    {
        data::Table t(c, "PROVEEDOR.dbf");
        t.open();
        // The address in URL is a script on purpose: the quick search must send the mail but
        // refuse to open this. The three names begin with F, A and B, so typing "b" leaves two of
        // them.
        fila(t, {{"CODI", "00001"}, {"NOM", "Ferralla Bermejo, S.L."}, {"TEL1", "976 111 222"}, {"EMAIL", "pedidos@bermejo.es"},
                 {"URL", "javascript:alert(1)"}});
        fila(t, {{"CODI", "00002"}, {"NOM", "Aceros del Moncayo"}});
        // Long enough to be cut on the quick search's card, where 28 characters are kept and three
        // dots follow.
        fila(t, {{"CODI", "00003"}, {"NOM", "Brocas y Herramientas Navarro Hermanos Sociedad Limitada"}});
    }
    {
        data::Table t(c, "CLIENTES.dbf");
        t.open();
        fila(t, {{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}});
    }
    {
        data::Table t(c, "Saldos.dbf");
        t.open();
        // Dates hang from the current year because the statement splits entries into this year's
        // and those brought forward; fixed dates would move from one side to the other as time
        // passes.
        const int y = QDate::currentDate().year();
        // Entries 1 and 2 make the balance brought forward: 1000 - 400 - 50 withheld = 550. Entry
        // 3 is the only one of this year: 550 + 200 = 750, and 740 once its own 10 withheld is
        // taken off.
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 1}, {"DATAFAC", QDate(y - 1, 2, 1)},
                 {"CONCEPTO", "Factura 11"}, {"DEBSAL", 1000.0}});
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 2}, {"DATAFAC", QDate(y - 1, 6, 1)},
                 {"CONCEPTO", "Pago 11"}, {"HABSAL", 400.0}, {"IMPORTRET", 50.0}});
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 3}, {"DATAFAC", QDate(y, 1, 15)},
                 {"CONCEPTO", "Factura 12"}, {"DEBSAL", 200.0}, {"IMPORTRET", 10.0}});
        // Another company's entry of the same supplier: neither the window nor its paper.
        fila(t, {{"NUMEMP", "002"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 4}, {"DATAFAC", QDate(y - 1, 3, 1)},
                 {"CONCEPTO", "Factura Ebro"}, {"DEBSAL", 5000.0}});
        // The client has the same code as the supplier, 00001, so only TIPCUEN keeps the two
        // accounts apart. SERIE and NUMFACT point to the invoice written below, which is what
        // makes the entry impossible to delete.
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "C"}, {"CODI", "00001"}, {"NUMAP", 5}, {"DATAFAC", QDate(y, 2, 1)},
                 {"CONCEPTO", "N/Fra. 000001"}, {"DEBSAL", 1210.0}, {"SERIE", QString::number(y)}, {"NUMFACT", "000001"}});
    }
    {
        data::Table t(c, "Facturas.dbf");
        t.open();
        // Matches entry 5 by company, series and number. TIPFACT "D" is what leads the statement
        // to the chooser of direct invoices.
        fila(t, {{"NUMEMP", "001"}, {"SERIE", QString::number(QDate::currentDate().year())}, {"NUMFAC", "000001"},
                 {"TIPFACT", "D"}, {"CLIENFAC", "00001"}});
    }
}

// Gives the window one fixed size before it is shown, so that its first layout and the screenshots
// do not depend on the screen's default.
void show1366(TFrmMain &main)
{
    main.resize(1366, 768);
    main.show();
    settle();
}

// Runs `drive` on the next modal dialog of type T as soon as it shows. A dialog `drive` leaves
// open is a failure, and is closed so that the test goes on.
template <class T>
void onModal(const std::function<void(T &)> &drive)
{
    // A modal dialog blocks its caller, so this has to be armed before the call that opens it; the
    // dialog's own event loop then fires the timer. Whatever `drive` captures by reference must
    // still be alive at that moment.
    QTimer::singleShot(0, [drive] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        // The timer fires once. If no dialog of type T is active by then, `drive` never runs and
        // nothing fails here, which is why the tests count the runs and check the count
        // afterwards.
        if (!d)
            return;
        drive(*d);
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog " << d->windowTitle().toStdString() << " stayed open";
            // Called through QDialog, where reject() is public, so it compiles even if T narrows
            // the access; being virtual, it still reaches T's own version.
            static_cast<QDialog *>(d)->reject();
        }
    });
}


// Each test gets its own running program over freshly written accounts, with its questions and
// messages going to `answers` instead of the screen. Tests read those texts back as exact lists,
// so whoever causes a message must clear it before the next check.
class AccountsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The callback receives the test's data root and writes the accounts there while the
        // program is being built, so the program finds them when it opens its tables.
        program = std::make_unique<RunningProgram>(answers, [](bvtest::TestDataRoot &root) { writeAccounts(root.general()); });
        ASSERT_TRUE(program->session.main);
        // A question raised while the start settles gets a No. What was said until then is
        // dropped, so that texts() holds only what the test itself causes.
        answers.answer(data::Answer::No);
        settle();
        answers.clear();
        show1366(program->main());
    }
    void TearDown() override { program.reset(); }
    // Opens the statement from the main window's action, sets this year and the account, and
    // returns the window with the recorded texts emptied. The checks are EXPECT because gtest's
    // ASSERT can only be used in functions that return void.
    TFrmExtracto &statement(const char *command, const QString &code)
    {
        TFrmMain &main = program->main();
        EXPECT_TRUE(main.Acciones->Find(command)->isEnabled());
        main.Acciones->Trigger(command);
        settle();
        TFrmExtracto &w = *FrmExtracto;
        // The window starts on last year. With this year set before the account is chosen, last
        // year's entries are summed into the balance brought forward: the supplier shows 550,00
        // there instead of 0,00.
        w.AnyEdt->setValue(QDate::currentDate().year());
        w.CodiEdt->setText(code);
        w.EligeCuenta();
        settle();
        // Choosing the account walks its balances under their own bar, and nothing else is said.
        EXPECT_EQ(answers.texts(), QStringList{"Cálculo de Saldos"});
        answers.clear();
        return w;
    }
    TDMGeneral &dm() { return *program->session.general; }

    // Declared before the program, which is built on it, so that it is destroyed after it.
    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(AccountsProgram, SupplierStatementBringsTheEarlierYearsForward)
{
    // The code is typed as "1"; choosing the account pads it to the five digits it is stored with.
    TFrmExtracto &w = statement("CuentasdeProveedores", "1");
    EXPECT_EQ(w.windowTitle(), "Extracto de Cuentas [Proveedores]");
    EXPECT_EQ(w.CodiEdt->text(), "00001");
    EXPECT_EQ(w.NomLbl->text().trimmed(), "Ferralla Bermejo, S.L.");
    // 1000 - 400 - 50 withheld. The second balance below also takes off what this year's entry
    // withholds: 750 - 10 = 740.
    EXPECT_EQ(w.SaldoAntLbl->text(), "550,00");
    EXPECT_EQ(w.TotalSaldoLbl->text(), "750,00");
    EXPECT_EQ(w.TotalSaldoContlbl->text(), "740,00");
    // The bar of the running balances ended on the one entry shown.
    EXPECT_EQ(answers.progressPositions(), std::vector<int>{1});
    data::Dataset &s = *dm().Saldos;
    // Only entry 3 is of this year. Entries 1 and 2 are inside the balance brought forward and
    // entry 4 belongs to the other company.
    ASSERT_EQ(s.recordCount(), 1);
    s.first();
    EXPECT_EQ(s["SALDO"].asCurrency(), data::Currency::fromDouble(750));
    EXPECT_DOUBLE_EQ(s["SALDOCONT"].asFloat(), 740);
    settle();
    bvtest::Screenshot(program->main(), "extracto-proveedor");
    // Only the paid mark is changed in the grid; amounts go through the entry dialog.
    QAbstractItemModel *m = w.ExtractoGrd->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        const QString titulo = m->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(bool(m->flags(m->index(0, c)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)), titulo == "P")
            << titulo.toStdString();
    }

    // "&Buscar...": from the start of the value, whatever the case; a miss leaves the row.
    {
        // Written through a table of its own, behind the statement's back, so the open dataset has
        // to be refreshed before it can find entry 6.
        data::Table t(*dm().BravonettaGeneral, "Saldos.dbf");
        t.open();
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 6},
                 {"DATAFAC", QDate(QDate::currentDate().year(), 1, 20)}, {"CONCEPTO", "Pago 12"}, {"HABSAL", 100.0}});
    }
    s.refresh();
    EXPECT_TRUE(w.LocalizaValor("CONCEPTO", "factura"));
    EXPECT_EQ(s["NUMAP"].asInteger(), 3);
    // "Factura 12" and "Pago 12" both end in 12, but neither begins with it, so the search fails
    // and the statement stays on entry 3.
    EXPECT_FALSE(w.LocalizaValor("CONCEPTO", "12"));
    EXPECT_EQ(s["NUMAP"].asInteger(), 3);
    // An amount is found by the digits typed: "100" reaches the credit of 100.00 in entry 6, and
    // leaves the cursor there for the notes that follow.
    EXPECT_TRUE(w.LocalizaValor("HABSAL", "100"));
    EXPECT_EQ(s["NUMAP"].asInteger(), 6);

    // The grid's hint follows the notes of the entry it stands on.
    s.edit();
    s["NOTAS"].setValue("Pagado por transferencia");
    s.post();
    settle();
    EXPECT_EQ(w.ExtractoGrd->toolTip(), "Pagado por transferencia");
    // Back to entry 3, dated before entry 6 and without notes: the hint must be emptied, not left
    // over from the previous row.
    s.first();
    EXPECT_EQ(w.ExtractoGrd->toolTip(), "");
    // Rebuilding the balances after a save shows no bar.
    EXPECT_TRUE(answers.texts().isEmpty());

    // The entry number, once its column is shown, stands out on the entry with notes only.
    QList<GridColumn> cols = w.ExtractoGrd->Columns();
    // Put first, the number becomes column 0 and moves the designed columns one place to the
    // right. The description is therefore column 3 in the loop below.
    cols.prepend(GridColumn(QStringLiteral("NUMAP"), 6));
    w.ExtractoGrd->SetColumns(cols);
    settle();
    QAbstractItemModel *gm = w.ExtractoGrd->model();
    ASSERT_EQ(gm->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex numero = gm->index(row, 0);
        // The rows are told apart by their number, not their position: entry 6 is the one given
        // notes above, entry 3 has none.
        const bool conNotas = gm->data(numero).toInt() == 6;
        EXPECT_EQ(gm->data(numero, Qt::BackgroundRole).value<QColor>() == QColor(215, 228, 242), conNotas)
            << gm->data(numero).toString().toStdString();
        // Only the number column: the description of the same entry keeps its colour.
        EXPECT_FALSE(gm->data(gm->index(row, 3), Qt::BackgroundRole).isValid());
    }
    // Undoes the added column, so the grid ends the test with its designed set.
    w.ExtractoGrd->RestoreDesignLayout();
}

TEST_F(AccountsProgram, ClientStatementKeepsAnInvoicedEntryAndStoresItsOpeningBalance)
{
    TFrmExtracto &w = statement("CuentasClientes", "00001");
    EXPECT_EQ(w.windowTitle(), "Extracto de Cuentas [Clientes]");
    EXPECT_EQ(w.TotalSaldoLbl->text(), "1.210,00");
    // The deletion is confirmed with a Yes, so it is the invoice that stops it and not the answer.
    // The refusal is then the last text recorded.
    answers.answer(data::Answer::Yes);
    w.BorraApunte();
    settle();
    EXPECT_EQ(answers.texts().last(), "    El apunte no se puede borrar.\r\nTiene una Factura de Cliente asociada");
    answers.clear();
    EXPECT_EQ(dm().Saldos->recordCount(), 1);
    EXPECT_EQ(w.TotalSaldoLbl->text(), "1.210,00");

    w.AnyEdt->setValue(QDate::currentDate().year() + 3);   // a later year goes back to this one
    EXPECT_EQ(w.AnyEdt->value(), QDate::currentDate().year());
    // Works on the account and year the window holds, which is why the year is brought back to the
    // current one first.
    w.RecalculaSaldoInicial();
    settle();
    // The year's change walks the balances again under the bar; the recalculation counts the
    // account's entries under one of its own, then the statement is walked again.
    EXPECT_EQ(answers.texts(), (QStringList{"Cálculo de Saldos", "Cálculo de Saldos", "Cálculo de Saldos"}));
    answers.clear();
    data::Table ini(*dm().BravonettaGeneral, "SaldoInicial.dbf");
    ini.open();
    // One account recalculated, one opening balance stored, under the kind, company and year
    // checked below.
    ASSERT_EQ(ini.recordCount(), 1);
    ini.first();
    EXPECT_EQ(ini["TIPO"].asString(), "C");
    EXPECT_EQ(ini["NUMEMP"].asString(), "001");
    EXPECT_EQ(ini["ANYO"].asString(), QString::number(QDate::currentDate().year()));

    // The window of every supplier: without a company nothing is written.
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Find("RecalcularSaldos")->isEnabled());
    int shown = 0;
    // The range comes filled with the first and last supplier codes, so accepting it unchanged
    // covers all three suppliers.
    onModal<TFrmRecSaldoInicial>([&](TFrmRecSaldoInicial &d) {
        ++shown;
        EXPECT_EQ(d.DesdeEdt->text(), "00001");
        EXPECT_EQ(d.HastaEdt->text(), "00003");
        bvtest::Screenshot(d, "saldos-iniciales");
        // With no company chosen, the dialog complains and stays open. The second acceptance, with
        // company and year set, does the work and closes it.
        d.AceptarBtnClick();
        EXPECT_TRUE(d.isVisible());
        d.EmpresaCombo->setCurrentIndex(d.EmpresaCombo->findData("001"));
        d.AnyEdt->setValue(QDate::currentDate().year());
        d.AceptarBtnClick();
    });
    main.Acciones->Trigger("RecalcularSaldos");
    settle();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(answers.texts(), (QStringList{"Elija la Empresa de los saldos iniciales", "Cálculo de Saldos",
                                            "Proceso de recálculo finalizado correctamente"}));
    // The program wrote through its own tables, so this one has to be read again: the client's row
    // from before plus one for each of the three suppliers, including the two without entries.
    ini.refresh();
    EXPECT_EQ(ini.recordCount(), 4);
}

TEST_F(AccountsProgram, NewEntryIsCheckedBeforeItIsSavedAndMovesTheBalances)
{
    TFrmExtracto &w = statement("CuentasdeProveedores", "00001");
    data::Dataset &s = *dm().Saldos;
    // One entry, number 3. The new one must come second on the statement.
    const int antes = s.recordCount();
    int shown = 0;
    QStringList total;
    onModal<TFrmEntradaApuntes>([&](TFrmEntradaApuntes &d) {
        ++shown;
        EXPECT_TRUE(widgets::SwitchIntroTab()->Activate());   // Enter goes from box to box
        // The balance before this entry, the same 750,00 the statement shows.
        EXPECT_EQ(d.SaldoLbl->text(), "750,00");
        apptest::escribe(d.ConceptoEdt, "Factura 13");
        apptest::escribe(d.BaseImponibleEdt, "1000");
        apptest::escribe(d.IvaEdt, "21");
        apptest::escribe(d.IrpfEdt, "15");
        apptest::escribe(d.PorRetEdt, "5");
        apptest::escribe(d.SuplidosEdt, "9.5");   // the keypad's point is the decimal comma
        // Read from the dataset's field and not from the box, to see that the typed point reached
        // the record as a decimal and did not make 95.
        EXPECT_EQ(dm().Saldos->fieldByName("SUPLIDOS").asFloat(), 9.5);
        apptest::escribe(d.SuplidosEdt, "10");
        // 1000 + 210 of I.V.A. - 150 of IRPF - 50 withheld + 10 of SUPLIDOS = 1020. It is kept
        // outside the dialog so that the check after it also fails if the dialog never ran.
        total << d.TotalLbl->text();
        EXPECT_EQ(d.ImporteIVAEdt->GetDisplayText(), "210,00");
        EXPECT_TRUE(d.ImporteIVAEdt->isReadOnly());
        EXPECT_EQ(d.ImporteIRPFEdt->GetDisplayText(), "150,00");
        EXPECT_EQ(d.ImporteRetEdt->GetDisplayText(), "50,00");
        EXPECT_TRUE(d.ImporteRetEdt->isReadOnly());
        bvtest::Screenshot(d, "entrada-apunte");
        // The invoice's own figure, which is not what these amounts make.
        apptest::escribe(d.ImporteEdt, "1000");
        // 1000 against the computed 1020: the dialog says so and stays open. The five records
        // written at the start are still the only ones, so the check comes before anything is
        // saved.
        d.AceptarBtn->click();
        settle();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(answers.texts(), QStringList{"El Importe de la factura no coincide con el calculado"});
        data::Table t(*dm().BravonettaGeneral, "Saldos.dbf");
        t.open();
        EXPECT_EQ(t.recordCount(), 5);
        // Left empty, the total is the computed one.
        apptest::escribe(d.ImporteEdt, "");
        d.AceptarBtn->click();
    });
    w.NuevoApunte();
    settle();
    ASSERT_EQ(shown, 1);
    // The switch is on only while the entry dialog is open; left on, Enter would keep jumping
    // between boxes in the other windows.
    EXPECT_FALSE(widgets::SwitchIntroTab()->Activate());
    EXPECT_EQ(total, QStringList{"1.020,00"});
    EXPECT_EQ(s.recordCount(), antes + 1);
    // The grid shows the new entry at once with its position and running balance.
    {
        // Reads what the grid itself paints, cell by cell, because the dataset could be right
        // while the view still shows old values. Columns are looked up by field, so their order
        // does not matter.
        DatasetModel *m = w.ExtractoGrd->Model();
        // This local hides the helper fila() until the block ends. The grid's current row has to
        // be the new entry, with nobody moving to it.
        const int fila = w.ExtractoGrd->currentIndex().row();
        ASSERT_GE(fila, 0);
        const auto celda = [&](const char *campo) {
            const int col = m->ColumnOfField(QLatin1String(campo));
            EXPECT_GE(col, 0) << campo;
            return m->data(m->index(fila, col)).toString().trimmed();
        };
        EXPECT_EQ(celda("CONCEPTO"), "Factura 13");
        EXPECT_EQ(celda("POS"), QString::number(antes + 1));
        EXPECT_EQ(celda("SALDO"), "1.770,00");
        bvtest::Screenshot(w, "extracto-apunte-nuevo");
    }
    s.last();
    EXPECT_EQ(s["CONCEPTO"].asString().trimmed(), "Factura 13");
    EXPECT_EQ(s["DEBSAL"].asCurrency(), data::Currency::fromDouble(1020));
    EXPECT_EQ(s["HABSAL"].asCurrency().raw(), 0);
    // Entries are numbered across companies and accounts: the highest so far is the client's 5,
    // although the last one of this supplier's statement is 3.
    EXPECT_EQ(s["NUMAP"].asInteger(), 6);
    EXPECT_EQ(s["SALDO"].asCurrency(), data::Currency::fromDouble(1770));
    // Balance 750 + 1020 = 1770, minus the amounts withheld by the two entries shown, 10 and 50.
    EXPECT_DOUBLE_EQ(s["SALDOCONT"].asFloat(), 1710);
    EXPECT_EQ(w.TotalSaldoLbl->text(), "1.770,00");
    EXPECT_EQ(w.TotalSaldoContlbl->text(), "1.710,00");
}

TEST_F(AccountsProgram, EntryEditedFromDebitToCreditMovesTheBalanceByTwiceItsAmount)
{
    {
        // Written before the statement opens, so no refresh is needed: 550 + 200 + 100 = 850.
        data::Table t(*dm().BravonettaGeneral, "Saldos.dbf");
        t.open();
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 6},
                 {"DATAFAC", QDate(QDate::currentDate().year(), 1, 20)}, {"CONCEPTO", "Anticipo"}, {"DEBSAL", 100.0}});
    }
    TFrmExtracto &w = statement("CuentasdeProveedores", "00001");
    EXPECT_EQ(w.TotalSaldoLbl->text(), "850,00");
    data::Dataset &s = *dm().Saldos;
    ASSERT_TRUE(s.locate("NUMAP", {6}));   // a debit of 100.00 without base
    int shown = 0;
    onModal<TFrmEntradaApuntes>([&](TFrmEntradaApuntes &d) {
        ++shown;
        EXPECT_EQ(d.Tipo(), sales::LadoApunte::Debe);
        EXPECT_EQ(d.ImporteEdt->GetDisplayText(), "100,00");
        // The side is changed with the keyboard, as a user would: one step down goes from debit to
        // credit. The amount must survive the change.
        d.TipoApunte->setFocus();
        QTest::keyClick(d.TipoApunte, Qt::Key_Down);
        settle();
        EXPECT_EQ(d.Tipo(), sales::LadoApunte::Haber);
        EXPECT_EQ(d.ImporteEdt->GetDisplayText(), "100,00");
        d.AceptarBtn->click();
    });
    w.EditaApunte();
    settle();
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    // The 100 leaves one side and appears on the other. The balance loses it as a debit and loses
    // it again as a credit: 850 - 200 = 650, and 640 without the 10 withheld by entry 3.
    EXPECT_EQ(s["DEBSAL"].asCurrency().raw(), 0);
    EXPECT_EQ(s["HABSAL"].asCurrency(), data::Currency::fromDouble(100));
    EXPECT_EQ(w.TotalSaldoLbl->text(), "650,00");
    EXPECT_EQ(w.TotalSaldoContlbl->text(), "640,00");
    s.last();
    EXPECT_EQ(s["SALDO"].asCurrency(), data::Currency::fromDouble(650));
}

TEST_F(AccountsProgram, DueDatesButtonSavesTheNewEntryFirst)
{
    TFrmExtracto &w = statement("CuentasdeProveedores", "00001");
    int dialogs = 0, dueDates = 0;
    onModal<TFrmEntradaApuntes>([&](TFrmEntradaApuntes &d) {
        ++dialogs;
        apptest::escribe(d.ConceptoEdt, "Factura 14");
        apptest::escribe(d.BaseImponibleEdt, "100");
        // Armed from inside the entry dialog, before its button is clicked, because the click does
        // not return until the due dates dialog has closed.
        onModal<TFrmEntradaVencimientos>([&](TFrmEntradaVencimientos &v) {
            ++dueDates;
            data::Table t(*dm().BravonettaGeneral, "Saldos.dbf");
            t.open();
            EXPECT_EQ(t.recordCount(), 6);   // saved before its due dates point to it
            data::Dataset &venc = *dm().Vencimientos;
            // The dialog opens on a new due date already tied to entry 6 and carrying its whole
            // amount, 100, as no taxes were typed.
            EXPECT_EQ(venc.state(), data::DatasetState::Insert);
            EXPECT_EQ(venc["APUNT"].asInteger(), 6);
            EXPECT_EQ(venc["IMPORT"].asCurrency(), data::Currency::fromDouble(100));
            bvtest::Screenshot(v, "vencimientos-apunte");
            // Thirty days make the single due date that is checked in the table at the end.
            v.Genera(30);
            v.AceptarBtnClick();
        });
        d.VencBtn->click();
        settle();
        EXPECT_TRUE(d.isVisible());
        // The entry was saved by the button, so accepting must not add it a second time: 750 + 100
        // = 850, not 950.
        d.AceptarBtn->click();
    });
    w.NuevoApunte();
    settle();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(dueDates, 1);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    data::Table v(*dm().BravonettaGeneral, "Vencimientos.dbf");
    v.open();
    ASSERT_EQ(v.recordCount(), 1);
    v.first();
    EXPECT_EQ(v["APUNT"].asInteger(), 6);
    EXPECT_EQ(v["DATAVTO"].asDate(), QDate::currentDate().addDays(30));
    EXPECT_EQ(w.TotalSaldoLbl->text(), "850,00");
}

TEST_F(AccountsProgram, PrintedStatementHasTheWindowsCompanyAndBalances)
{
    TFrmExtracto &w = statement("CuentasdeProveedores", "00001");
    ASSERT_FALSE(w.ImprimirMenu->isEmpty());
    QTemporaryDir out;
    const QString pdf = out.filePath("extracto.pdf");
    int previews = 0;
    // Hands the prepared report to the test, which exports it so that its text can be read.
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        report::exportPdf(r.prepared(), pdf);
    };
    onModal<TFrmParametrosExtracto>([&](TFrmParametrosExtracto &p) {
        // The range starts at the first entry the statement shows. It is widened to the whole year
        // so that the balance brought forward is taken up to 1 January.
        EXPECT_EQ(p.FecIniEdt->date(), QDate(QDate::currentDate().year(), 1, 15));
        p.FecIniEdt->setDate(QDate(QDate::currentDate().year(), 1, 1));
        p.FecFinEdt->setDate(QDate(QDate::currentDate().year(), 12, 31));
        p.AceptarBtn->click();
    });
    w.ImprimirMenu->actions().first()->trigger();
    settle();
    // The hook holds references to locals of this test. It is cleared before the first ASSERT that
    // could leave the function early, or a later preview would write to variables that no longer
    // exist.
    reports::VistaPreviaHook = nullptr;
    ASSERT_EQ(previews, 1) << answers.texts().join("|").toStdString();
    QProcess text;
    // Needs pdftotext installed; if it cannot start, the wait returns false and the test stops
    // here. The final "-" sends the text to standard output, and -layout keeps the figures on
    // their lines.
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished());
    const QString paper = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(paper.contains("Construcciones Moncayo")) << paper.toStdString();
    EXPECT_FALSE(paper.contains("Factura Ebro")) << paper.toStdString();
    EXPECT_TRUE(paper.contains("750,00")) << paper.toStdString();
    // 800 is what the entries add up to when the 50 withheld last year is not discounted (1000 -
    // 400 + 200). The paper must say 750, like the window.
    EXPECT_FALSE(paper.contains("800,00")) << paper.toStdString();

    // Ctrl+F12: the statement reports to choose from; "Imprimir" sends the chosen one to the printer.
    int printed = 0, chosen = 0;
    reports::ImpresoraHook = [&](report::Report &) { ++printed; };
    onModal<TFrmSelectInformes>([&](TFrmSelectInformes &d) {
        ++chosen;
        // The chosen report asks for its dates before printing, so its dialog is armed before the
        // button is clicked. The dates are accepted as they come.
        onModal<TFrmParametrosExtracto>([&](TFrmParametrosExtracto &p) { p.AceptarBtn->click(); });
        d.ImpBtn->click();
    });
    QTest::keyClick(&w, Qt::Key_F12, Qt::ControlModifier);
    settle();
    reports::ImpresoraHook = nullptr;
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(printed, 1) << answers.texts().join("|").toStdString();
}

TEST_F(AccountsProgram, SupplierCardOpensAndPrintsItsStatement)
{
    TFrmMain &main = program->main();
    main.Acciones->Trigger("Proveedores");
    settle();
    ASSERT_TRUE(FrmProveedores);
    TFrmProveedores &card = *FrmProveedores;
    ASSERT_EQ(card.CodigoEdt->text(), "00001");
    card.Paginas->setCurrentIndex(1);
    settle();

    // The print of the catalogue's statement reports, for the company in use.
    std::unique_ptr<QMenu> menu(card.MenuExtracto(&card));
    ASSERT_EQ(menu->actions().size(), 2);
    // The first action opens the statement; the second carries the submenu of reports.
    QMenu *imprime = menu->actions().at(1)->menu();
    ASSERT_TRUE(imprime && imprime->isEnabled() && !imprime->isEmpty());
    QTemporaryDir out;
    const QString pdf = out.filePath("extracto.pdf");
    int previews = 0, dates = 0;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        report::exportPdf(r.prepared(), pdf);
    };
    onModal<TFrmParametrosExtracto>([&](TFrmParametrosExtracto &p) {
        ++dates;
        // The card shows this year's entries.
        EXPECT_EQ(p.FecIniEdt->date(), QDate(QDate::currentDate().year(), 1, 15));
        p.AceptarBtn->click();
    });
    imprime->actions().first()->trigger();
    settle();
    reports::VistaPreviaHook = nullptr;
    EXPECT_EQ(dates, 1);
    ASSERT_EQ(previews, 1) << answers.texts().join("|").toStdString();
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished());
    const QString paper = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(paper.contains("Ferralla Bermejo")) << paper.toStdString();
    EXPECT_TRUE(paper.contains("750,00")) << paper.toStdString();

    // A double click on the balances: that supplier's statement, its code fixed.
    const QModelIndex first = card.ExtractoGrd->model()->index(0, 1);
    ASSERT_TRUE(first.isValid());
    // The signal is emitted directly, without the mouse, so only the card's answer to it is
    // tested.
    emit card.ExtractoGrd->doubleClicked(first);
    settle();
    ASSERT_TRUE(FrmExtracto);
    EXPECT_EQ(main.MdiArea->activeSubWindow()->widget(), FrmExtracto.data());
    EXPECT_EQ(FrmExtracto->windowTitle(), "Extracto de Cuentas [Proveedores]");
    EXPECT_EQ(FrmExtracto->CodiEdt->text(), "00001");
    EXPECT_FALSE(FrmExtracto->CodiEdt->isEnabled());
    // From last year on, as the window starts: nothing brought forward, every entry shown.
    EXPECT_EQ(FrmExtracto->AnyEdt->value(), QDate::currentDate().year() - 1);
    EXPECT_EQ(FrmExtracto->SaldoAntLbl->text(), "0,00");
    // Starting last year, entries 1 to 3 are all on show: 1000 - 400 + 200 = 800. Taking off the
    // 50 and 10 withheld gives 740, the same as when the window starts this year.
    EXPECT_EQ(FrmExtracto->TotalSaldoLbl->text(), "800,00");
    EXPECT_EQ(FrmExtracto->TotalSaldoContlbl->text(), "740,00");
}

TEST_F(AccountsProgram, CostsButtonSavesTheCheckedEntryBeforeTheCostChapterIsAsked)
{
    TFrmExtracto &w = statement("CuentasdeProveedores", "00001");
    int dialogs = 0, chapters = 0;
    onModal<TFrmEntradaApuntes>([&](TFrmEntradaApuntes &d) {
        ++dialogs;
        EXPECT_TRUE(d.CostesBtn->isEnabled());
        apptest::escribe(d.ConceptoEdt, "Factura 15");
        apptest::escribe(d.BaseImponibleEdt, "100");
        apptest::escribe(d.ImporteEdt, "50");
        // Dismisses the cost chapter if it is asked. It serves one click only, so it is armed
        // again before the second.
        auto cancelaCapitulo = [&] {
            onModal<TFrmImputaCostes>([&](TFrmImputaCostes &c) {
                ++chapters;
                static_cast<QDialog &>(c).reject();
            });
        };
        cancelaCapitulo();
        // 50 typed against the 100 computed.
        d.CostesBtn->click();   // a total that is not the entry's: nothing saved, nothing asked
        settle();
        EXPECT_EQ(chapters, 0);
        EXPECT_EQ(answers.texts(), QStringList{"El Importe de la factura no coincide con el calculado"});
        data::Table t(*dm().BravonettaGeneral, "Saldos.dbf");
        t.open();
        EXPECT_EQ(t.recordCount(), 5);
        // Now the total agrees. The entry is saved as the sixth record before the chapter is
        // asked, and it stays saved although the chapter is cancelled.
        apptest::escribe(d.ImporteEdt, "100");
        cancelaCapitulo();
        d.CostesBtn->click();
        settle();
        EXPECT_EQ(chapters, 1);
        t.refresh();
        EXPECT_EQ(t.recordCount(), 6);
        d.AceptarBtn->click();
    });
    w.NuevoApunte();
    settle();
    EXPECT_EQ(dialogs, 1);
    // 750 + 100: accepting after the button has saved does not count the entry twice.
    EXPECT_EQ(w.TotalSaldoLbl->text(), "850,00");
}

TEST_F(AccountsProgram, InvoiceBehindAClientEntryOpensTheChooserOfItsKind)
{
    TFrmExtracto &w = statement("CuentasClientes", "00001");
    QStringList listed;
    onModal<TFrmSelectInformes>([&](TFrmSelectInformes &d) {
        // Notes the reports offered and closes without printing.
        for (const reports::FilaCatalogo &f : d.Filas())
            listed << f.nombre;
        d.CerrarBtn->click();
    });
    w.VerFactura();
    settle();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    EXPECT_EQ(listed, QStringList{"Facturas Directas"});   // a direct invoice

    // An entry whose invoice has gone.
    data::Dataset &s = *dm().Saldos;
    // Points the entry to a number that is not in Facturas.dbf, leaving its series as it was.
    RunDataAction([&] {
        s.edit();
        s["NUMFACT"].setValue("000099");
        s.post();
    });
    settle();
    w.VerFactura();
    EXPECT_EQ(answers.texts(), QStringList{"La Factura No Existe"});
}

TEST_F(AccountsProgram, EntrySearchMovesTheStatementOnlyToAnEntryChosen)
{
    TFrmExtracto &w = statement("CuentasdeProveedores", "00001");
    data::Dataset &s = *dm().Saldos;
    s.last();
    // This year's only entry, number 3.
    const int antes = s["NUMAP"].asInteger();
    struct Caso {
        const char *numAp, *descripcion;
        int filas;      // what the search lists, every company and account included
        bool elige;     // a double click on the first row
        int queda;      // the entry the statement stands on afterwards
    };
    const Caso casos[] = {
        {"", "Factura", 3, false, antes},   // "Factura 11", "Factura 12" and the other company's "Factura Ebro"
        {"", "factura", 0, false, antes},   // the case counts
        {"99", "", 0, false, antes},        // an unknown number: nothing, and Aceptar leaves -1
        {"3", "", 1, true, 3},
    };
    for (const Caso &c : casos) {
        // The dialog leaves -1 when nothing is chosen, so -2 tells apart a dialog that never ran.
        int elegido = -2;
        onModal<TFrmBuscaApuntes>([&](TFrmBuscaApuntes &d) {
            d.NumApEdt->setText(c.numAp);
            d.DescripcionEdt->setText(c.descripcion);
            d.BuscarBtn->click();
            EXPECT_EQ(d.Resultado().recordCount(), c.filas) << c.numAp << c.descripcion;
            // The columns are checked once, in the case that lists several rows.
            if (c.filas == 3) {
                // Every column titled for a reader and in sight, none under a field's name.
                settle();
                QStringList titulos;
                for (int col = 0; col < d.ResultadoGrd->model()->columnCount(); ++col)
                    titulos << d.ResultadoGrd->model()->headerData(col, Qt::Horizontal).toString();
                EXPECT_EQ(titulos, (QStringList{"Num. Ap.", "Tipo", "Cuenta", "FECHA", "Descripción Asiento", "IMPORTE DEBE",
                                                "IMPORTE HABER"}));
                EXPECT_FALSE(d.ResultadoGrd->horizontalScrollBar()->isVisible());
                bvtest::Screenshot(d, "busca-apuntes");
            }
            // A double click chooses the row and closes. Aceptar without a row picked chooses
            // nothing, even in the first case, where three are listed.
            if (c.elige)
                emit d.ResultadoGrd->doubleClicked(d.ResultadoGrd->model()->index(0, 0));
            else
                d.AceptarBtn->click();
            elegido = d.ApunteElegido;
        });
        w.BuscaApunte();
        settle();
        EXPECT_EQ(elegido, c.elige ? c.queda : -1) << c.numAp << c.descripcion;
        EXPECT_EQ(s["NUMAP"].asInteger(), c.queda) << c.numAp << c.descripcion;
    }
    // The statement's own rows and balances are as they were.
    EXPECT_EQ(s.recordCount(), 1);
    EXPECT_EQ(w.TotalSaldoLbl->text(), "750,00");
}

TEST_F(AccountsProgram, QuickSearchNarrowsByLetterAndOpensOnlyCheckedLinks)
{
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Find("BuscaContactos")->isEnabled());
    main.Acciones->Trigger("BuscaContactos");
    settle();
    ASSERT_TRUE(FrmBusquedaRapida);
    TFrmBusquedaRapida &w = *FrmBusquedaRapida;
    EXPECT_EQ(w.Cuenta(), "Número de Proveedores : 3");
    settle();
    bvtest::Screenshot(main, "busqueda-rapida");

    w.Tecla('b');
    // Ferralla and Brocas stay, Aceros goes: a first letter sets where the list starts, it does
    // not demand a match.
    EXPECT_EQ(w.Cuenta(), "Número de Proveedores : 2");   // from B on
    w.Tecla('r');
    EXPECT_TRUE(w.IncrementalSearch->isVisible());
    EXPECT_EQ(w.IncrementalSearch->text(), "br");
    // With "br" typed, the supplier the window stands on is the one whose name begins so.
    EXPECT_EQ(dm().Proveedores->fieldByName("CODI").asString(), "00003");
    const QStringList lineas = w.LineasTarjeta();
    ASSERT_FALSE(lineas.isEmpty());
    EXPECT_EQ(lineas.first(), "Brocas y Herramientas Navarr...");
    w.TerminaBusqueda();

    QList<QUrl> opened;
    // The opener is shared by the whole class, so it is kept and put back; the replacement writes
    // to a local list and opens nothing.
    auto keep = TFrmBusquedaRapida::AbrirUrl;
    TFrmBusquedaRapida::AbrirUrl = [&](const QUrl &u) {
        opened << u;
        return true;
    };
    dm().Proveedores->locate("CODI", {"00001"});
    w.EnviaCorreo();
    w.VaWeb();   // a stored script is no web address
    TFrmBusquedaRapida::AbrirUrl = keep;
    EXPECT_EQ(opened, QList<QUrl>{QUrl("mailto:pedidos@bermejo.es")});

    // 1 is the clients' list. From here the statement opened must be a client's, with its code
    // fixed.
    w.TipoBusquedaChange(1);
    EXPECT_EQ(w.Cuenta(), "Número de Clientes : 1");
    w.Extracto();
    settle();
    ASSERT_TRUE(FrmExtracto);
    EXPECT_FALSE(FrmExtracto->CodiEdt->isEnabled());
    EXPECT_EQ(FrmExtracto->windowTitle(), "Extracto de Cuentas [Clientes]");
}

TEST_F(AccountsProgram, TheStatementsColumnsAreCaptionedAsTheLedgerNamesThem)
{
    TFrmExtracto &w = statement("CuentasdeProveedores", "00001");
    QStringList ofrecidas;
    auto previo = SetTriaColumnasHook([&](TFrmTriaColumnas &d) {
        // Takes the labels of both lists, shown and hidden columns alike, then cancels so that the
        // grid keeps its columns.
        ofrecidas = d.TotalLabels() + d.SelectedLabels();
        return int(QDialog::Rejected);
    });
    ElegirColumnasVisibles(w.ExtractoGrd);
    SetTriaColumnasHook(previo);
    for (const char *caption : {"% RET.GAR.", "% RET.IRPF", "IMP. I.V.A.", "IMP. IRPF", "IMP. RET."})
        EXPECT_TRUE(ofrecidas.contains(QString::fromUtf8(caption))) << caption << "\n" << ofrecidas.join('|').toStdString();
    // A column without a caption would be offered under its field's name, so none of these may
    // appear.
    for (const char *field : {"RETGAR", "RETIRPF", "IMPORTEIVA", "IMPORTIRPF", "IMPORTRET"})
        EXPECT_FALSE(ofrecidas.contains(QLatin1String(field))) << field;
}

TEST_F(AccountsProgram, QuickSearchPrintsTheListingsOfTheContactsItShows)
{
    TFrmMain &main = program->main();
    main.Acciones->Trigger("BuscaContactos");
    settle();
    ASSERT_TRUE(FrmBusquedaRapida);
    TFrmBusquedaRapida &w = *FrmBusquedaRapida;
    // The main print button offers the catalogue's supplier listings.
    QToolButton *imprimir = main.DBNavegacionBar->ImprimirBtn;
    ASSERT_TRUE(imprimir->isEnabled());
    ASSERT_TRUE(imprimir->menu());
    // Finds an entry by its text without the "&" that marks the shortcut letter. It looks in the
    // button's current menu each time, because the entries change with the kind of contact.
    auto entrada = [&](const QString &nombre) -> QAction * {
        for (QAction *a : imprimir->menu()->actions())
            if (a->text().remove('&') == nombre)
                return a;
        ADD_FAILURE() << "no entry " << nombre.toStdString();
        return nullptr;
    };
    QStringList nombres;
    for (QAction *a : imprimir->menu()->actions())
        nombres << a->text();
    EXPECT_EQ(nombres, (QStringList{"Extractos de Proveedores", "Saldos de Proveedores", "Listado de Proveedores"}));

    QString printed;
    std::map<QString, int> filas;
    reports::VistaPreviaHook = [&](report::Report &r) {
        printed = bvtest::PdfText(r);
        // Emptied on each preview, so the counts are those of the last report. A table the report
        // lacks then counts as 0 and the check fails plainly.
        filas.clear();
        for (const auto &[name, t] : DMInformes->Informe.tablas)
            filas[name] = t.rowCount();
    };
    // From B on: the two suppliers shown, not the third.
    w.Tecla('b');
    ASSERT_EQ(w.Cuenta(), "Número de Proveedores : 2");
    QAction *listado = entrada("Listado de Proveedores");
    ASSERT_TRUE(listado);
    listado->trigger();
    settle();
    // Only Brocas and Ferralla, the two in sight: the listing follows the search, not the whole
    // table.
    EXPECT_EQ(filas["frProveedores"], 2) << answers.texts().join('|').toStdString();
    EXPECT_TRUE(printed.contains("Brocas y Herramientas")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("Aceros del Moncayo")) << printed.toStdString();
    // The extracts of the suppliers shown, whole.
    printed.clear();
    entrada("Extractos de Proveedores")->trigger();
    settle();
    // Of the two suppliers shown only Ferralla has entries, so one account is listed. Last year's
    // entries appear too, not just this year's.
    EXPECT_EQ(filas["frListaSaldos"], 1) << answers.texts().join('|').toStdString();
    for (const char *want : {"Ferralla Bermejo", "Factura 11", "Pago 11", "Factura 12"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();
    EXPECT_FALSE(answers.texts().join('|').contains("todavía no prepara")) << answers.texts().join('|').toStdString();

    // The clients: their own listings, on the button and in the cards' menu.
    w.TipoBusquedaChange(1);
    nombres.clear();
    for (QAction *a : imprimir->menu()->actions())
        nombres << a->text();
    EXPECT_EQ(nombres, (QStringList{"Extractos de Clientes", "Saldos de Clientes"}));
    printed.clear();
    entrada("Saldos de Clientes")->trigger();
    settle();
    EXPECT_EQ(filas["frListaSaldos"], 1) << answers.texts().join('|').toStdString();
    EXPECT_TRUE(printed.contains("Promociones Almansa")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("1.210,00")) << printed.toStdString();
    // Cleared while `printed` and `filas`, which it refers to, still exist.
    reports::VistaPreviaHook = nullptr;
}

TEST_F(AccountsProgram, TheClientCardListsItsWorksWithTheirSite)
{
    RunningProgram &p = *program;
    // The site comes from the card inside the works' own folder, while the client's code goes in
    // the register. The grid needs both: one to know the works is this client's, the other to
    // describe where it is.
    writeWorksCard(p.root.path() + "/Casa", [](data::Table &f) {
        f["OBRA"].setAsString("Vivienda unifamiliar");
        f["EMPLA"].setAsString("Camino del Pinar, 12");
        f["TERM"].setAsString("Tarazona");
    });
    registerWorks(p.session, [](data::Dataset &o) { o.fieldByName("CODCLI").setAsString("00001"); });
    TFrmMain &main = p.main();
    show1366(main);
    main.Acciones->Trigger("Clientes");
    settle();
    ASSERT_TRUE(FrmClientes);
    TFrmClientes &card = *FrmClientes;
    dm().Clientes->locate("CODI", {"00001"});
    settle();
    card.Paginas->setCurrentWidget(card.ObrasGrd);
    settle();
    DBGrid &grid = *card.ObrasGrd;
    ASSERT_EQ(grid.model()->rowCount(), 1);
    QStringList titulos;
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        titulos << grid.model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titulos, (QStringList{"CODIGO", "FECHA", "DENOMINACION", "EMPLAZAMIENTO"}));
    // The column of the site gathers the name, the street and the town in one cell.
    const QString sitio = grid.model()->index(0, 3).data().toString();
    for (const char *want : {"Vivienda unifamiliar", "Camino del Pinar, 12", "Tarazona"})
        EXPECT_TRUE(sitio.contains(QString::fromUtf8(want))) << sitio.toStdString();
    bvtest::Screenshot(main, "ficha-cliente-obras");

    // A double click on the row opens that works as the works register does: its navigator,
    // the main window's caption and status naming its folder, and its card.
    ASSERT_FALSE(works::BuscaDMObra("Casa"));
    answers.clear();
    const QRect celda = grid.visualRect(grid.model()->index(0, 2));
    ASSERT_TRUE(celda.isValid());
    // As the mouse does it: a click, then the double click on the same cell.
    auto dobleClic = [&grid](const QPoint &en) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, en);
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, en);
        settle();
    };
    dobleClic(celda.center());
    TDMObra *obra = works::BuscaDMObra("Casa");
    ASSERT_TRUE(obra) << answers.texts().join('|').toStdString();
    EXPECT_TRUE(main.windowTitle().endsWith(" [Casa]")) << main.windowTitle().toStdString();
    ASSERT_TRUE(FrmFichaObra);
    EXPECT_EQ(FrmFichaObra->DMObra, obra);
    EXPECT_EQ(main.MdiArea->activeSubWindow()->widget(), FrmFichaObra.data());
    bvtest::Screenshot(main, "ficha-cliente-obra-abierta");
    // Twice: the works is open already, and says so.
    answers.clear();
    card.Paginas->setCurrentWidget(card.ObrasGrd);
    // Opening the works brought its card to the front. The client card is activated through its
    // parent because the MDI area wraps each window in a QMdiSubWindow.
    main.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(card.parentWidget()));
    settle();
    // The cell's place is asked for again, as the grid may have been laid out anew since the first
    // double click.
    dobleClic(grid.visualRect(grid.model()->index(0, 2)).center());
    EXPECT_EQ(answers.texts(), QStringList{"La obra Casa de campo ya está abierta \r\n[" + obra->objectName() + "]"});
    // Still the same object: the second double click gave the warning and did not load the works
    // again.
    EXPECT_EQ(works::BuscaDMObra("Casa"), obra);
}

} // namespace
