// The accounts in the real program: the supplier statement from "&Proveedores..." with its
// balance brought forward; the client statement refusing to delete an invoiced entry and
// storing its opening balance; the opening balances window; the quick contact search from
// "&Búsqueda de Contactos...".

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "sales/ui/TFrmBuscaApuntes.h"
#include "sales/ui/TFrmBusquedaRapida.h"
#include "sales/ui/TFrmEntradaApuntes.h"
#include "sales/ui/TFrmEntradaVencimientos.h"
#include "sales/ui/TFrmExtracto.h"
#include "sales/ui/TFrmParametrosExtracto.h"
#include "sales/ui/TFrmRecSaldoInicial.h"
#include "support/Screenshot.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

void fila(data::Table &t, const QList<QPair<const char *, QVariant>> &campos)
{
    t.append();
    for (const auto &[f, v] : campos)
        t[QLatin1String(f)].setValue(v);
    t.post();
}

void writeAccounts(const QString &general)
{
    data::Connection c(general);
    {
        data::Table t(c, "Config.DBF");
        t.open();
        fila(t, {{"NUMERO", "001"}, {"NOMBRE", "Moncayo"}, {"RAZONSOC", "Construcciones Moncayo, S.L."}, {"IVAGENERAL", 21.0}});
        fila(t, {{"NUMERO", "002"}, {"NOMBRE", "Ebro"}, {"RAZONSOC", "Reformas del Ebro, S.L."}, {"IVAGENERAL", 21.0}});
    }
    {
        data::Table t(c, "PROVEEDOR.dbf");
        t.open();
        fila(t, {{"CODI", "00001"}, {"NOM", "Ferralla Bermejo, S.L."}, {"TEL1", "976 111 222"}, {"EMAIL", "pedidos@bermejo.es"},
                 {"URL", "javascript:alert(1)"}});
        fila(t, {{"CODI", "00002"}, {"NOM", "Aceros del Moncayo"}});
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
        const int y = QDate::currentDate().year();
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 1}, {"DATAFAC", QDate(y - 1, 2, 1)},
                 {"CONCEPTO", "Factura 11"}, {"DEBSAL", 1000.0}});
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 2}, {"DATAFAC", QDate(y - 1, 6, 1)},
                 {"CONCEPTO", "Pago 11"}, {"HABSAL", 400.0}, {"IMPORTRET", 50.0}});
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 3}, {"DATAFAC", QDate(y, 1, 15)},
                 {"CONCEPTO", "Factura 12"}, {"DEBSAL", 200.0}, {"IMPORTRET", 10.0}});
        // Another company's entry of the same supplier: neither the window nor its paper.
        fila(t, {{"NUMEMP", "002"}, {"TIPCUEN", "P"}, {"CODI", "00001"}, {"NUMAP", 4}, {"DATAFAC", QDate(y - 1, 3, 1)},
                 {"CONCEPTO", "Factura Ebro"}, {"DEBSAL", 5000.0}});
        fila(t, {{"NUMEMP", "001"}, {"TIPCUEN", "C"}, {"CODI", "00001"}, {"NUMAP", 5}, {"DATAFAC", QDate(y, 2, 1)},
                 {"CONCEPTO", "N/Fra. 000001"}, {"DEBSAL", 1210.0}, {"SERIE", QString::number(y)}, {"NUMFACT", "000001"}});
    }
    {
        data::Table t(c, "Facturas.dbf");
        t.open();
        fila(t, {{"NUMEMP", "001"}, {"SERIE", QString::number(QDate::currentDate().year())}, {"NUMFAC", "000001"},
                 {"TIPFACT", "D"}, {"CLIENFAC", "00001"}});
    }
}

void show1366(TFrmMain &main)
{
    main.resize(1366, 768);
    main.show();
    settle();
}

// Runs `drive` on the next modal dialog of type T as soon as it shows.
template <class T>
void onModal(const std::function<void(T &)> &drive)
{
    QTimer::singleShot(0, [drive] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget()))
            drive(*d);
    });
}

class AccountsProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<RunningProgram>(answers, [](bvtest::TestDataRoot &root) { writeAccounts(root.general()); });
        ASSERT_TRUE(program->session.main);
        answers.answer(data::Answer::No);
        settle();
        answers.clear();
        show1366(program->main());
    }
    void TearDown() override { program.reset(); }
    TFrmExtracto &statement(const char *command, const QString &code)
    {
        TFrmMain &main = program->main();
        EXPECT_TRUE(main.Acciones->Find(command)->isEnabled());
        main.Acciones->Trigger(command);
        settle();
        TFrmExtracto &w = *FrmExtracto;
        w.AnyEdt->setValue(QDate::currentDate().year());
        w.CodiEdt->setText(code);
        w.EligeCuenta();
        settle();
        return w;
    }
    TDMGeneral &dm() { return *program->session.general; }

    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(AccountsProgram, SupplierStatementBringsTheEarlierYearsForward)
{
    TFrmExtracto &w = statement("CuentasdeProveedores", "1");
    EXPECT_EQ(w.windowTitle(), "Extracto de Cuentas [Proveedores]");
    EXPECT_EQ(w.CodiEdt->text(), "00001");
    EXPECT_EQ(w.NomLbl->text().trimmed(), "Ferralla Bermejo, S.L.");
    EXPECT_EQ(w.SaldoAntLbl->text(), "550,00");
    EXPECT_EQ(w.TotalSaldoLbl->text(), "750,00");
    EXPECT_EQ(w.TotalSaldoContlbl->text(), "740,00");
    data::Dataset &s = *dm().Saldos;
    ASSERT_EQ(s.recordCount(), 1);
    s.first();
    EXPECT_EQ(s["SALDO"].asCurrency(), data::Currency::fromDouble(750));
    EXPECT_DOUBLE_EQ(s["SALDOCONT"].asFloat(), 740);
    settle();
    bvtest::Screenshot(program->main(), "extracto-proveedor");

}

TEST_F(AccountsProgram, ClientStatementKeepsAnInvoicedEntryAndStoresItsOpeningBalance)
{
    TFrmExtracto &w = statement("CuentasClientes", "00001");
    EXPECT_EQ(w.windowTitle(), "Extracto de Cuentas [Clientes]");
    EXPECT_EQ(w.TotalSaldoLbl->text(), "1.210,00");
    answers.answer(data::Answer::Yes);
    w.BorraApunte();
    settle();
    EXPECT_EQ(answers.texts().last(), "    El apunte no se puede borrar.\r\nTiene una Factura de Cliente asociada");
    answers.clear();
    EXPECT_EQ(dm().Saldos->recordCount(), 1);
    EXPECT_EQ(w.TotalSaldoLbl->text(), "1.210,00");

    w.AnyEdt->setValue(QDate::currentDate().year() + 3);   // a later year goes back to this one
    EXPECT_EQ(w.AnyEdt->value(), QDate::currentDate().year());
    w.RecalculaSaldoInicial();
    settle();
    data::Table ini(*dm().BravonettaGeneral, "SaldoInicial.dbf");
    ini.open();
    ASSERT_EQ(ini.recordCount(), 1);
    ini.first();
    EXPECT_EQ(ini["TIPO"].asString(), "C");
    EXPECT_EQ(ini["NUMEMP"].asString(), "001");
    EXPECT_EQ(ini["ANYO"].asString(), QString::number(QDate::currentDate().year()));

    // The window of every supplier: without a company nothing is written.
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Find("RecalcularSaldos")->isEnabled());
    int shown = 0;
    onModal<TFrmRecSaldoInicial>([&](TFrmRecSaldoInicial &d) {
        ++shown;
        EXPECT_EQ(d.DesdeEdt->text(), "00001");
        EXPECT_EQ(d.HastaEdt->text(), "00003");
        bvtest::Screenshot(d, "saldos-iniciales");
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
    ini.refresh();
    EXPECT_EQ(ini.recordCount(), 4);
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
    EXPECT_EQ(w.Cuenta(), "Número de Proveedores : 2");   // from B on
    w.Tecla('r');
    EXPECT_TRUE(w.IncrementalSearch->isVisible());
    EXPECT_EQ(w.IncrementalSearch->text(), "br");
    EXPECT_EQ(dm().Proveedores->fieldByName("CODI").asString(), "00003");
    const QStringList lineas = w.LineasTarjeta();
    ASSERT_FALSE(lineas.isEmpty());
    EXPECT_EQ(lineas.first(), "Brocas y Herramientas Navarr...");
    w.TerminaBusqueda();

    QList<QUrl> opened;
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

    w.TipoBusquedaChange(1);
    EXPECT_EQ(w.Cuenta(), "Número de Clientes : 1");
    w.Extracto();
    settle();
    ASSERT_TRUE(FrmExtracto);
    EXPECT_FALSE(FrmExtracto->CodiEdt->isEnabled());
    EXPECT_EQ(FrmExtracto->windowTitle(), "Extracto de Cuentas [Clientes]");
}

} // namespace
