// The sales windows reached through the main window's commands, on real data, rendered at
// 1366x768; the client card's links and checks.

#include "SalesFixture.h"
#include "core/ui/TFrmEmpresa.h"
#include "core/ui/TFrmMain.h"
#include "sales/InvoiceRules.h"
#include "sales/ui/SalesUiWiring.h"
#include "sales/ui/TFrmBancos.h"
#include "sales/ui/TFrmCambioIVA.h"
#include "sales/ui/TFrmCategorias.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmFormasPago.h"
#include "sales/ui/TFrmModCabFra.h"
#include "sales/ui/TFrmMonedas.h"
#include "sales/ui/TFrmPreciosCliente.h"
#include "data/MemTable.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/TEditorNum.h"

#include "data/FormatFloat.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QToolBar>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Builds on SalesModule by filling in sample sales data and putting a real main window over it.
// Each test opens its window through open(), the way a user's command would, then drives the
// widgets and reads the result back from dm's tables. Questions to the user are answered by the
// scripted prompt: a test queues its answers before the action that asks and reads the wording
// afterwards.
class SalesWindows : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        // Test mode comes first so that standard paths looked up from here on point to Qt's test
        // locations and not to the user's own settings.
        QStandardPaths::setTestModeEnabled(true);
        SalesModule::SetUp();
        // The data goes in before the main window exists, so the windows open on rows already
        // stored.
        fillData();
        main = std::make_unique<TFrmMain>(*dm);
        sales::WireMainWindow(*main, *dm);
        main->resize(1366, 768);
        main->show();
        // The tool bars settle first; windows are sized to the client area left.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // The order matters: subwindows close while the main window lives, and the main window goes
    // before SalesModule::TearDown() destroys dm, which it was built on.
    void TearDown() override
    {
        for (QMdiSubWindow *w : main->MdiArea->subWindowList())
            w->close();
        // Lets events queued by the closing windows run while the main window and the data module
        // still exist.
        QApplication::processEvents();
        main.reset();
        SalesModule::TearDown();
    }

    // The tests count on these exact rows: two clients, of which only 00001 has a VAT rate, three
    // invoices for that client, and one bank. Changing an amount or a code here changes the
    // figures expected below.
    void fillData()
    {
        addFormaPago("030", 3, 30, 30);
        addFormaPago("CON", 1, 0, 0);
        addClient("00001", "Construcciones Ebro, S.L.", 10, "B50123456");
        addClient("00002", "Comunidad de Propietarios Paseo Sagasta 12", 0, "H50999888");
        data::Table &c = *dm->Clientes;
        // Client 00001 is the row being completed; 00002 keeps only what addClient() gave it, so
        // it has no VAT rate of its own.
        c.first();
        c.edit();
        c["NOMCOM"].setAsString("Ebro Construcciones");
        c["CONTACTO"].setAsString("María Gil");
        c["DIRECCIO"].setAsString("Calle Mayor 14");
        c["CP"].setAsString("50001");
        c["POBLACIO"].setAsString("Zaragoza");
        c["PROVINCIA"].setAsString("Zaragoza");
        c["TEL1"].setAsString("976 123 456");
        c["EMAIL"].setAsString("obras@ebro.es");
        c["URL"].setAsString("www.ebro.es");
        c["FPAGO"].setAsString("030");
        c["CTACBLE"].setAsString("4300000001");
        c["IBANPAIS"].setAsString("ES");
        c["BANC"].setAsString("2100");
        c["SUCURSAL"].setAsString("0418");
        c["DC"].setAsString("45");
        c["NUMCC"].setAsString("0200051332");
        c["IVADEF"].setAsFloat(21);
        c.post();
        data::Table &f = *dm->Facturas;
        for (int i = 0; i < 3; ++i) {
            f.append();
            f["NUMEMP"].setAsString("001");
            f["TIPFACT"].setAsString("D");
            f["CLIENFAC"].setAsString("00001");
            // The dates are 10 February, 10 March and 10 April of the current year, so the card's
            // balance for this year includes all three whatever day the test runs.
            f["DATAFAC"].setAsDateTime(QDate(QDate::currentDate().year(), 2 + i, 10));
            f["DENOMPRE"].setAsString(QString("Reforma nave %1").arg(i + 1));
            f["FORMAPAGO"].setAsString("030");
            f["IMPBRUT"].setAsFloat(1000 * (i + 1));
            f["BASIMP"].setAsFloat(1000 * (i + 1));
            f["PORIVA"].setAsFloat(21);
            f["LCK"].setAsBoolean(false);
            // There is no post() in this loop: the row is still being appended when EmiteFactura()
            // takes it over. GuardaApunteFactura() follows, once the invoice has been issued.
            sales::EmiteFactura(*dm);
            sales::GuardaApunteFactura(*dm, f);
        }
        data::Table &b = *dm->Bancos;
        b.append();
        b["BANC"].setAsString("0001");
        b["NOMBANC"].setAsString("Caja Rural de Aragón");
        b["ENTITAT"].setAsString("2100");
        b["SUCUR"].setAsString("0418");
        // These check digits fit the Spanish account scheme. Bank and branch 2100 0418 give a
        // weighted sum of 95, and 11 - 95 mod 11 = 4; account 0200051332 gives 105, and 11 - 105
        // mod 11 = 5. The bank test needs them to agree.
        b["DC"].setAsString("45");
        b["NUMCCC"].setAsString("0200051332");
        b["IBANPAIS"].setAsString("ES");
        b["IBANDC"].setAsString("91");
        b["DIRBANC"].setAsString("Paseo Independencia 1");
        b["POBLBANC"].setAsString("Zaragoza");
        b.post();
    }

    // Runs a main window command and returns the widget inside the active subwindow, or null if
    // there is none. Callers pass the result through qobject_cast, which also gives null for
    // another window type, and assert on it. The command must exist, since the action found is
    // used directly.
    QWidget *open(const QString &command)
    {
        // EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
        EXPECT_TRUE(main->Acciones->Find(command)->isEnabled()) << command.toStdString();
        main->Acciones->Trigger(command);
        QApplication::processEvents();
        QMdiSubWindow *sub = main->MdiArea->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }

    // Saves a picture of the whole main window. The width check fails if an opened window has
    // forced the main window beyond 1366 pixels; the result of saving is not checked, so an
    // unwritable folder does not fail the test.
    void shot(const QString &name)
    {
        QApplication::processEvents();
        const QImage img = main->grab().toImage();
        EXPECT_EQ(img.width(), 1366);
        img.save(QStringLiteral("/tmp/sales_shots/") + name + QStringLiteral(".png"));
    }

    // Built on *dm, so it must be reset before dm is.
    std::unique_ptr<TFrmMain> main;
};

TEST_F(SalesWindows, ClientCardFromTheMainWindow)
{
    auto *card = qobject_cast<TFrmClientes *>(open("Clientes"));
    ASSERT_TRUE(card);
    EXPECT_EQ(FrmClientes.data(), card);
    EXPECT_EQ(card->CodigoEdt->text(), "00001");
    // Balance of this year: three invoices of 1210, 2420 and 3630.
    EXPECT_DOUBLE_EQ(card->SaldoActual(), 7260);
    EXPECT_EQ(card->SaldoActualEdt->text(), "7.260,00");
    EXPECT_EQ(dm->FacturasCli->recordCount(), 3);
    shot("clientes_datos");
    card->Paginas->setCurrentIndex(1);
    shot("clientes_contabilidad");

    // Links reach the desktop only as web or mail addresses.
    QList<QUrl> opened;
    // AbrirUrl is static and outlives the test, while the replacement captures a local list by
    // reference, so the previous opener is kept here and put back below.
    auto keep = TFrmClientes::AbrirUrl;
    TFrmClientes::AbrirUrl = [&](const QUrl &u) {
        opened << u;
        return true;
    };
    card->AbreWeb();
    card->AbreCorreo(card->EmailEdt);
    card->UrlEdt->setText("file:///etc/passwd");
    card->AbreWeb();
    TFrmClientes::AbrirUrl = keep;
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("http://www.ebro.es"), QUrl("mailto:obras@ebro.es")}));

    // New rows take their code while the card is open.
    card->NuevoCliente();
    EXPECT_EQ((*dm->Clientes)["CODI"].asString(), "00003");
    // Drops the new row, which was only needed to see its code: 00001 and 00002 exist, so the next
    // is 00003.
    dm->Clientes->cancel();
}

TEST_F(SalesWindows, BanksPaymentMethodsAndCurrencies)
{
    auto *bancos = qobject_cast<TFrmBancos *>(open("Bancos"));
    ASSERT_TRUE(bancos);
    EXPECT_EQ(bancos->NombreEdt->text(), "Caja Rural de Aragón");
    bancos->VerificaCCCBtnClick();
    // A correct account is accepted in silence, so any text from the prompt means the check digits
    // were refused. The texts are joined into the failure message.
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    shot("bancos");
    bancos->parentWidget()->close();

    auto *formas = qobject_cast<TFrmFormasPago *>(open("FormasdePago"));
    ASSERT_TRUE(formas);
    EXPECT_EQ(formas->CodigoEdt->text(), "030");
    shot("formas_pago");
    formas->parentWidget()->close();

    auto *monedas = qobject_cast<TFrmMonedas *>(open("Monedas"));
    ASSERT_TRUE(monedas);
    // Neither fillData() nor SalesModule adds a currency, so this row is there without the test's
    // help.
    EXPECT_EQ(monedas->Monedas()->recordCount(), 1);
    shot("monedas");
}

// Checks the header dialog's arithmetic on loose figures, without storing an invoice. 1000 less 10
// % and less 100 on account is 800, and 15 % on top makes 920, the base the later figures start
// from.
TEST_F(SalesWindows, InvoiceHeaderDialog)
{
    data::Table &f = *dm->Facturas;
    f.first();
    TFrmModCabFra dlg(*dm, main.get());
    DatosCabeceraFactura d;
    d.bruto = data::Currency::fromDouble(1000);
    d.aCuenta = data::Currency::fromDouble(100);
    d.dto = 10;
    d.benInd = 15;
    d.ret = 5;
    d.iva = 21;
    d.retIva = true;
    d.numero = f["NUMFAC"].asString();
    d.serie = f["SERIE"].asString();
    d.moneda = "EUR";
    dlg.Carga(d);
    // With retIva set, the 5 % retention (46) comes off before VAT: 920 - 46 = 874, and 874 plus
    // 21 % is 1057.54.
    EXPECT_EQ(dlg.TotFacturaLbl->text(), "1.057,54");
    EXPECT_EQ(dlg.BaseIVALbl->text(), "874,00");
    dlg.RetIVAChk->setChecked(false);
    // With it cleared, VAT is taken on the full 920 and the retention comes off afterwards: 920 +
    // 193.20 - 46 = 1067.20. Toggling the box recalculates by itself, with no call to Calcula().
    EXPECT_EQ(dlg.TotFacturaLbl->text(), "1.067,20");
    // A rate the company does not have is billed as given, only painted as a warning.
    dlg.PorIVAEdt->SetValue(5);
    dlg.Calcula();
    EXPECT_DOUBLE_EQ(dlg.PorIVAEdt->Value(), 5);
    EXPECT_EQ(dlg.TotIvaLbl->text(), "46,00");
    EXPECT_EQ(dlg.PorIVAEdt->palette().color(QPalette::Base), QColor(255, 128, 128));
    dlg.PorIVAEdt->SetValue(21);
    dlg.Calcula();
    EXPECT_NE(dlg.PorIVAEdt->palette().color(QPalette::Base), QColor(255, 128, 128));
    dlg.ExentaIVAChk->setChecked(true);
    EXPECT_DOUBLE_EQ(dlg.PorIVAEdt->Value(), 0);
    EXPECT_EQ(dlg.TotIvaLbl->text(), "0,00");
    dlg.ExentaIVAChk->setChecked(false);
    // Clearing the exemption brings back the rate that was there before it, not zero.
    EXPECT_DOUBLE_EQ(dlg.PorIVAEdt->Value(), 21);
    dlg.resize(dlg.sizeHint());
    dlg.grab().toImage().save("/tmp/sales_shots/cabecera_factura.png");
    EXPECT_LE(dlg.sizeHint().height(), 768);
}

// "Cambiar Datos de Factura" on a stored invoice with VAT-exempt outlays: its total is the
// invoice's, outlays included, as the register reads it.
TEST_F(SalesWindows, InvoiceHeaderDialogShowsTheTotalWithItsOutlays)
{
    data::Table &f = *dm->Facturas;
    f.first();
    f.edit();
    // Only the outlays are written here; TOTAPAGAR is not set by the test, yet must already
    // include them when it is read below.
    f["SUPLIDOS"].setAsFloat(87.65);
    f.post();
    TFrmModCabFra dlg(*dm, main.get());
    dlg.Carga(sales::LeeCabeceraFactura(*dm));
    EXPECT_EQ(dlg.TotFacturaLbl->text(), data::FormatFloat("###,###,##0.00", f["TOTAPAGAR"].asFloat()));
    EXPECT_EQ(dlg.TotFacturaLbl->text(), "1.297,65");   // 1.000,00 + 21 % + 87,65
}

TEST_F(SalesWindows, CategoriesWindowAndItsPicker)
{
    // Two categories, but only INS gets a supplier, so one deletion is refused and the other goes
    // through.
    for (auto [code, desc] : {std::pair{"INS", "Instaladores"}, std::pair{"SUM", "Suministradores"}}) {
        data::Table &c = *dm->Categorias;
        c.append();
        c["CATEG"].setAsString(code);
        c["DESCRIP"].setAsString(desc);
        c.post();
    }
    addSupplier("00001", "Instalaciones Norte", "INS");

    auto *w = qobject_cast<TFrmCategorias *>(open("Categorias"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->ToolBar->isVisible());
    EXPECT_EQ(w->Categorias()->recordCount(), 2);
    shot("categorias");

    // A code typed into a new row that exists moves there instead of making a twin.
    data::Table &c = *w->Categorias();
    c.append();
    EXPECT_THROW(c["CATEG"].setAsString("SUM"), data::AbortError);
    // The append has been abandoned and the cursor stands on the existing SUM row, so no cancel()
    // is needed before going on.
    EXPECT_EQ(c.state(), data::DatasetState::Browse);
    EXPECT_EQ(c["DESCRIP"].asString(), "Suministradores");

    // A category with suppliers stays; one without goes after the question.
    ASSERT_TRUE(c.locate("CATEG", {"INS"}));
    w->BorrarBtn->trigger();
    // value(0) gives an empty string when nothing was asked, so a missing message fails the
    // comparison and does not index past the end of the list.
    EXPECT_EQ(answers.texts().value(0), "No se puede eliminar la categoría. \r\n  Tiene Proveedores Asociados");
    EXPECT_EQ(c.recordCount(), 2);
    ASSERT_TRUE(c.locate("CATEG", {"SUM"}));
    // Forgets the refusal above so that value(0) is the next question.
    answers.clear();
    answers.answer(data::Answer::Yes);
    w->BorrarBtn->trigger();
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar la categoría Suministradores ?");
    EXPECT_EQ(c.recordCount(), 1);
    w->parentWidget()->close();
    QApplication::processEvents();

    // The client card makes a supplier of its client, filed in the category picked.
    auto *card = qobject_cast<TFrmClientes *>(open("Clientes"));
    ASSERT_TRUE(card);
    answers.clear();
    answers.answer(data::Answer::Yes).answer(data::Answer::No);   // create it; the card stays closed
    // The timer is set before the click because the picker is modal and holds
    // CrearProveedorClick() until it closes; the lambda runs from the dialog's own event loop. INS
    // is the only category left, so Elige() can only choose that one.
    QTimer::singleShot(50, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        auto *picker = dlg->findChild<TFrmCategorias *>();
        ASSERT_TRUE(picker);
        EXPECT_FALSE(picker->ToolBar->isVisible());
        picker->Elige();
    });
    card->CrearProveedorClick();
    EXPECT_EQ(answers.texts().value(0), "¿ Desea crear un nuevo Proveedor con los datos del Cliente ?");
    EXPECT_EQ(answers.texts().value(1), "El Proveedor se ha creado correctamente.\r\n¿ Desea abrir la ficha para completar datos ?");
    ASSERT_TRUE(dm->Proveedores->locate("CIF", {"B50123456"}));
    // Supplier 00001 was added above, so the new one takes the next code.
    EXPECT_EQ((*dm->Proveedores)["CODI"].asString(), "00002");
    EXPECT_EQ((*dm->Proveedores)["CATEG"].asString(), "INS");
}

TEST_F(SalesWindows, ClientPricesFromTheClientCard)
{
    addProfesion("001", "Oficial 1ª", 30);
    addProfesion("002", "Peón", 22);
    auto *card = qobject_cast<TFrmClientes *>(open("Clientes"));
    ASSERT_TRUE(card);
    card->PreciosClick();
    QApplication::processEvents();
    TFrmPreciosCliente *w = FrmPreciosCliente;
    ASSERT_TRUE(w);
    EXPECT_EQ(w->CodigoEdt->text(), "00001");
    data::MemTable &list = *w->PreciosCategoria();
    ASSERT_EQ(list.recordCount(), 2);
    list.first();
    // The client has no prices of its own yet, so the list starts from the category's sale price,
    // and opening it does not count as a change.
    EXPECT_DOUBLE_EQ(list["PRECIO"].asFloat(), 30);
    EXPECT_FALSE(w->Modificado());
    // Every screen of the program fits the main window's area.
    EXPECT_LE(w->parentWidget()->width(), main->MdiArea->viewport()->width());
    shot("precios_cliente");

    list.edit();
    list["PRECIO"].setAsFloat(28.5);
    list["DTO"].setAsFloat(5);
    list.post();
    EXPECT_TRUE(w->Modificado());
    answers.clear();
    answers.answer(data::Answer::Yes);
    w->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(answers.texts().value(0),
              "  Se han modificado los valores de la tarifa\r\n¿ Desea actualizar la tarifa para este cliente ?");
    EXPECT_EQ(answers.texts().size(), 1);   // no second question from the save itself
    data::Table &pc = *dm->PrecCli;
    pc.refresh();
    // Both categories are stored for the client, not just the one edited.
    ASSERT_EQ(pc.recordCount(), 2);
    pc.first();
    EXPECT_EQ(pc["CODICLI"].asString(), "00001");
    EXPECT_DOUBLE_EQ(pc["PRECIO"].asFloat(), 28.5);
    EXPECT_DOUBLE_EQ(pc["DTO"].asFloat(), 5);

    // "Borrar" removes the client's prices and closes the window.
    card->PreciosClick();
    QApplication::processEvents();
    ASSERT_TRUE(FrmPreciosCliente);
    answers.clear();
    answers.answer(data::Answer::Yes);
    FrmPreciosCliente->BitBtn1Click();
    QApplication::processEvents();
    // The global pointer is null once the window has gone, which is how the test sees that it
    // closed.
    EXPECT_FALSE(FrmPreciosCliente);
    pc.refresh();
    EXPECT_EQ(pc.recordCount(), 0);
}

TEST_F(SalesWindows, VatChangeFromTheCompanyWindow)
{
    // Client 00001 has 21 %, 00002 none; the reduced rate of the company is 10.
    ASSERT_TRUE(TFrmEmpresa::AplicarIvaClientes);
    answers.answer(data::Answer::Yes);
    // Set inside the timer's lambda, so the test also fails if the dialog never appeared.
    bool seen = false;
    QTimer::singleShot(50, [&] {
        auto *dlg = qobject_cast<TFrmCambioIVA *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        seen = true;
        EXPECT_EQ(dlg->windowTitle(), "Cambio de aplicación de IVA a Clientes");
        EXPECT_EQ(dlg->dbIVAGeneral->text(), "10,00");
        dlg->IvaViejoEdt->SetValue(21);
        dlg->adjustSize();
        dlg->grab().toImage().save("/tmp/sales_shots/cambio_iva.png");
        dlg->AplicarBtn->click();
    });
    // The second argument names the company field holding the new rate, 10 from addCompany().
    // Clients at the old rate typed in the dialog, 21, move to it, so 00001 goes from 21 to 10.
    TFrmEmpresa::AplicarIvaClientes(main.get(), "IVAREDUCID");
    EXPECT_TRUE(seen);
    EXPECT_EQ(answers.texts().value(0), "¿ Desea sustituir el nuevo IVA en la ficha de Clientes ?");
    // The last text is read because other messages may come between the question and this one.
    EXPECT_EQ(answers.texts().value(answers.texts().size() - 1), "Proceso de actualización realizado correctamente");
    data::Table &c = *dm->Clientes;
    ASSERT_TRUE(c.locate("CODI", {"00001"}));
    EXPECT_DOUBLE_EQ(c["IVADEF"].asFloat(), 10);
}

} // namespace
