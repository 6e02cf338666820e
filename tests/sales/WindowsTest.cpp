// The sales windows reached through the main window's commands, on real data, rendered at
// 1366x768; the client card's links and checks.

#include "SalesFixture.h"
#include "core/ui/TFrmMain.h"
#include "sales/InvoiceRules.h"
#include "sales/ui/SalesUiWiring.h"
#include "sales/ui/TFrmBancos.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmFormasPago.h"
#include "sales/ui/TFrmModCabFra.h"
#include "sales/ui/TFrmMonedas.h"
#include "widgets/DBEdit.h"
#include "widgets/TEditorNum.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace {

class SalesWindows : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        SalesModule::SetUp();
        fillData();
        main = std::make_unique<TFrmMain>(*dm);
        sales::WireMainWindow(*main, *dm);
        main->resize(1366, 768);
        main->show();
        // The tool bars settle first; windows are sized to the client area left.
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    void TearDown() override
    {
        for (QMdiSubWindow *w : main->MdiArea->subWindowList())
            w->close();
        QApplication::processEvents();
        main.reset();
        SalesModule::TearDown();
    }

    void fillData()
    {
        addFormaPago("030", 3, 30, 30);
        addFormaPago("CON", 1, 0, 0);
        addClient("00001", "Construcciones Ebro, S.L.", 10, "B50123456");
        addClient("00002", "Comunidad de Propietarios Paseo Sagasta 12", 0, "H50999888");
        data::Table &c = *dm->Clientes;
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
            f["DATAFAC"].setAsDateTime(QDate(QDate::currentDate().year(), 2 + i, 10));
            f["DENOMPRE"].setAsString(QString("Reforma nave %1").arg(i + 1));
            f["FORMAPAGO"].setAsString("030");
            f["IMPBRUT"].setAsFloat(1000 * (i + 1));
            f["BASIMP"].setAsFloat(1000 * (i + 1));
            f["PORIVA"].setAsFloat(21);
            f["LCK"].setAsBoolean(false);
            sales::EmiteFactura(*dm);
            sales::GuardaApunteFactura(*dm, f);
        }
        data::Table &b = *dm->Bancos;
        b.append();
        b["BANC"].setAsString("0001");
        b["NOMBANC"].setAsString("Caja Rural de Aragón");
        b["ENTITAT"].setAsString("2100");
        b["SUCUR"].setAsString("0418");
        b["DC"].setAsString("45");
        b["NUMCCC"].setAsString("0200051332");
        b["IBANPAIS"].setAsString("ES");
        b["IBANDC"].setAsString("91");
        b["DIRBANC"].setAsString("Paseo Independencia 1");
        b["POBLBANC"].setAsString("Zaragoza");
        b.post();
    }

    QWidget *open(const QString &command)
    {
        EXPECT_TRUE(main->Acciones->Find(command)->isEnabled()) << command.toStdString();
        main->Acciones->Trigger(command);
        QApplication::processEvents();
        QMdiSubWindow *sub = main->MdiArea->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    }

    void shot(const QString &name)
    {
        QApplication::processEvents();
        const QImage img = main->grab().toImage();
        EXPECT_EQ(img.width(), 1366);
        img.save(QStringLiteral("/tmp/sales_shots/") + name + QStringLiteral(".png"));
    }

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
    dm->Clientes->cancel();
}

TEST_F(SalesWindows, BanksPaymentMethodsAndCurrencies)
{
    auto *bancos = qobject_cast<TFrmBancos *>(open("Bancos"));
    ASSERT_TRUE(bancos);
    EXPECT_EQ(bancos->NombreEdt->text(), "Caja Rural de Aragón");
    bancos->VerificaCCCBtnClick();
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
    EXPECT_EQ(monedas->Monedas()->recordCount(), 1);
    shot("monedas");
}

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
    EXPECT_EQ(dlg.TotFacturaLbl->text(), "1.057,54");
    EXPECT_EQ(dlg.BaseIVALbl->text(), "874,00");
    dlg.RetIVAChk->setChecked(false);
    EXPECT_EQ(dlg.TotFacturaLbl->text(), "1.067,20");
    // A rate the company does not have becomes the general one (5 is not accepted here).
    dlg.PorIVAEdt->SetValue(5);
    dlg.Calcula();
    EXPECT_DOUBLE_EQ(dlg.PorIVAEdt->Value(), 21);
    dlg.ExentaIVAChk->setChecked(true);
    EXPECT_DOUBLE_EQ(dlg.PorIVAEdt->Value(), 0);
    EXPECT_EQ(dlg.TotIvaLbl->text(), "0,00");
    dlg.ExentaIVAChk->setChecked(false);
    EXPECT_DOUBLE_EQ(dlg.PorIVAEdt->Value(), 21);
    dlg.resize(dlg.sizeHint());
    dlg.grab().toImage().save("/tmp/sales_shots/cabecera_factura.png");
    EXPECT_LE(dlg.sizeHint().height(), 768);
}

} // namespace
