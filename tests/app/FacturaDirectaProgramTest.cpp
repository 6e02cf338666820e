// The direct invoice in the real program: "&Factura Directa..." opens the window, the lines
// typed make the totals, "Facturar" issues the invoice and prints it through the chooser, and
// "Recibos" opens its receipts; the client card's "Acceder a la Factura..." brings it back.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmVencimientosFactura.h"
#include "support/Screenshot.h"
#include "widgets/TEditorNum.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

void writeSales(const QString &general)
{
    data::Connection c(general);
    {
        data::Table t(c, "Config.DBF");
        t.open();
        t.append();
        t["NUMERO"].setAsString("001");
        t["RAZONSOC"].setAsString("Construcciones Moncayo, S.L.");
        t["IVAGENERAL"].setAsFloat(21);
        t["IVAREDUCID"].setAsFloat(10);
        t["IRPF"].setAsFloat(15);
        t.post();
    }
    {
        data::Table t(c, "Clientes.DBF");
        t.open();
        t.append();
        t["CODI"].setAsString("00001");
        t["NOM"].setAsString("Promociones Almansa, S.A.");
        t["CIF"].setAsString("A02123456");
        t.post();
    }
    data::Table fp(c, "FPAGO.DBF");
    fp.open();
    fp.append();
    fp["CODIGO"].setAsString("030");
    fp["DESC"].setAsString("Recibo a 30 y 60 días");
    fp["NUMVTOS"].setAsInteger(2);
    fp["DIASINI"].setAsInteger(30);
    fp["DIAS"].setAsInteger(30);
    fp.post();
}

void linea(data::MemTable &l, double cant, double pvp, const QString &tiplin, const QString &texto)
{
    l.append();
    l["TEXT"].setAsString(texto);
    l["CANT"].setAsFloat(cant);
    l["PVP"].setAsFloat(pvp);
    l["TIPLIN"].setAsString(tiplin);
    l.post();
}

void show1366(TFrmMain &main)
{
    main.resize(1366, 768);
    main.show();
    settle();
}

} // namespace

TEST(FacturaDirectaProgram, IssuePrintReceiptsAndOpenAgainFromTheClientCard)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeSales(root.general()); });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;

    show1366(main);
    ASSERT_TRUE(main.Acciones->Find("FacturaDirecta")->isEnabled());
    main.Acciones->Trigger("FacturaDirecta");
    settle();
    ASSERT_TRUE(FrmFacturaDirecta);
    TFrmFacturaDirecta &w = *FrmFacturaDirecta;
    EXPECT_EQ(w.windowTitle(), "Factura Directa");
    EXPECT_TRUE(w.FirmeRb->isChecked());
    EXPECT_EQ(w.SerieEdt->text(), QString::number(QDate::currentDate().year()));
    EXPECT_EQ(w.NumFraEdt->text(), "000001");
    EXPECT_FALSE(w.FacturaPresupBtn->isEnabled());
    EXPECT_FALSE(w.BuscaBtn->isEnabled());

    // Issuing an empty invoice is refused before anything is asked.
    w.FacturarBtn->click();
    EXPECT_EQ(answers.texts(), QStringList{"No se ha asignado ningún cliente. Facturación Imposible"});
    answers.clear();

    w.CodClienteEdt->setText("00001");
    w.ClienteCambiado();
    EXPECT_EQ(w.NomClienteLbl->text(), "Promociones Almansa, S.A.");
    w.FormaPagoCombo->setCurrentIndex(w.FormaPagoCombo->findData("030"));
    w.RefEdt->setText("Reforma de local");
    linea(w.Lineas(), 2, 300, "I", "Demolición de tabiquería");
    linea(w.Lineas(), 4, 100, "I", "Alicatado");
    linea(w.Lineas(), 1, 50, "S", "Tasas municipales");
    w.PorDescuento->SetValue(10);
    w.PorBenInd->SetValue(15);
    w.PorRetGarantiaEdt->SetValue(5);
    w.PorIVAEdt->SetValue(21);
    w.CalculaTotales();
    EXPECT_EQ(w.SumConceptos->text(), "1.000,00");
    EXPECT_EQ(w.BaseImponible->text(), "1.035,00");
    EXPECT_EQ(w.TotIVALbl->text(), "217,35");
    EXPECT_EQ(w.TotalFacturaLbl->text(), "1.095,35");

    settle();
    bvtest::Screenshot(main, "factura-directa");

    // Issued as a firm invoice, then printed: the chooser's preview shows the invoice.
    QTemporaryDir out;
    const QString pdf = out.filePath("factura.pdf");
    int previews = 0;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        report::exportPdf(r.prepared(), pdf);
    };
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto *dlg = qobject_cast<TFrmSelectInformes *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        for (const reports::FilaCatalogo &f : dlg->Filas())
            listed << f.nombre;
        dlg->PrevBtn->click();
    });
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
    w.FacturarBtn->click();
    settle();
    reports::VistaPreviaHook = nullptr;
    EXPECT_EQ(answers.texts(), (QStringList{"¿ Desea Facturar en Factura en Firme ?", "¿ Desesa Imprimir la Factura ?"}));
    answers.clear();
    EXPECT_EQ(w.FacturarBtn->text(), "Modificar");
    EXPECT_TRUE(w.Emitida());

    data::Table f(*dm.BravonettaGeneral, "Facturas.dbf");
    f.open();
    ASSERT_EQ(f.recordCount(), 1);
    f.first();
    EXPECT_EQ(f["NUMFAC"].asString(), "000001");
    EXPECT_EQ(f["TIPFACT"].asString(), "D");
    EXPECT_DOUBLE_EQ(f["IMPBRUT"].asFloat(), 1000);
    EXPECT_DOUBLE_EQ(f["BASIMP"].asFloat(), 1035);
    EXPECT_DOUBLE_EQ(f["SUPLIDOS"].asFloat(), 50);
    EXPECT_EQ(listed, QStringList{"Facturas Directas"});
    ASSERT_EQ(previews, 1);
    QProcess text;
    text.start("pdftotext", {"-layout", pdf, "-"});
    text.waitForFinished(60000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput()).simplified();
    for (const char *want : {"000001", "Promociones Almansa, S.A.", "Alicatado", "1.095,35"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();

    // Its receipts: two, adding up to the invoice.
    w.VencBtn->click();
    settle();
    ASSERT_TRUE(FrmVencimientosFactura);
    TFrmVencimientosFactura &r = *FrmVencimientosFactura;
    EXPECT_EQ(r.Estado().recibos, 2);
    EXPECT_TRUE(r.Estado().coincide);
    EXPECT_FALSE(r.AvisoLbl->isVisible());
    EXPECT_TRUE(r.ImprimirBtn->isEnabled());
    EXPECT_EQ(r.NomClienteLbl->text(), "Promociones Almansa, S.A.");
    settle();
    bvtest::Screenshot(main, "recibos-factura");

    // A receipt a cent off: the warning shows and there is no print.
    r.Recibos().first();
    r.Recibos().edit();
    r.Recibos()["IMPORT"].setAsFloat(r.Recibos()["IMPORT"].asFloat() + 0.01);
    r.Recibos().post();
    EXPECT_FALSE(r.Estado().coincide);
    EXPECT_FALSE(r.AvisoLbl->isHidden());
    EXPECT_FALSE(r.ImprimirBtn->isEnabled());
    answers.answer(data::Answer::Yes);
    r.ReajustarClick();
    EXPECT_TRUE(r.Estado().coincide);
    EXPECT_TRUE(r.AvisoLbl->isHidden());
    qobject_cast<QMdiSubWindow *>(r.parentWidget())->close();
    settle();

    // Closed, and opened again from the client card's statement.
    w.close();
    settle();
    EXPECT_FALSE(FrmFacturaDirecta);
    main.Acciones->Trigger("Clientes");
    settle();
    ASSERT_TRUE(FrmClientes);
    dm.Saldos->refresh();
    ASSERT_FALSE(dm.Saldos->isEmpty());
    FrmClientes->AccederFactura();
    settle();
    ASSERT_TRUE(FrmFacturaDirecta);
    EXPECT_EQ(FrmFacturaDirecta->NumFraEdt->text(), "000001");
    EXPECT_EQ(FrmFacturaDirecta->FacturarBtn->text(), "Modificar");
    EXPECT_EQ(FrmFacturaDirecta->Lineas().recordCount(), 3);
    EXPECT_EQ(FrmFacturaDirecta->TotalFacturaLbl->text(), "1.095,35");
    EXPECT_FALSE(FrmFacturaDirecta->ConvertirBtn->isVisible());
}

namespace {

void storedInvoice(data::Table &f, data::Table &l, const QString &serie, const QString &numero, const QString &tipo,
                   bool conLineas)
{
    f.append();
    f["NUMEMP"].setAsString("001");
    f["SERIE"].setAsString(serie);
    f["NUMFAC"].setAsString(numero);
    f["TIPFACT"].setAsString(tipo);
    f["CLIENFAC"].setAsString("00001");
    f["DATAFAC"].setAsDateTime(QDate(2026, 2, 2));
    f["IMPBRUT"].setAsFloat(100);
    f["BASIMP"].setAsFloat(100);
    f.post();
    if (!conLineas)
        return;
    l.append();
    l["NUMEMP"].setAsString("001");
    l["SERIE"].setAsString(serie);
    l["NUMFAC"].setAsString(numero);
    l["ORD"].setAsFloat(1);
    l["TEXT"].setAsString("Línea de " + numero);
    l["CANT"].setAsFloat(1);
    l["PVP"].setAsFloat(100);
    l["TIPLIN"].setAsString("I");
    l.post();
}

} // namespace

TEST(FacturaDirectaProgram, OpeningAStoredInvoiceOpensOnlyTheKindsWrittenThere)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        writeSales(root.general());
        data::Connection c(root.general());
        data::Table f(c, "Facturas.dbf");
        data::Table l(c, "DetFraCli.dbf");
        f.open();
        l.open();
        storedInvoice(f, l, "2026", "000042", "C", true);
        storedInvoice(f, l, "2026", "B00003", "2", true);
        storedInvoice(f, l, "2026", "000050", "A", false);
        storedInvoice(f, l, "2026", "000051", "A", true);
        storedInvoice(f, l, "PROF", "000007", "P", true);
    });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;

    struct Case {
        const char *serie, *numero;
        bool registroDirectas;
        bool abre;
        const char *titulo;
    };
    const Case cases[] = {
        {"2026", "000042", false, false, ""},
        {"2026", "B00003", false, false, ""},
        {"2026", "B00003", true, true, "Factura Directa"},
        {"2026", "000050", false, false, ""},
        {"2026", "000051", false, true, "Facturación Por Administración"},
        {"PROF", "000007", false, true, "Factura Directa"},
    };
    for (const Case &k : cases) {
        ASSERT_TRUE(dm.Facturas->locate("NUMEMP;SERIE;NUMFAC", {"001", k.serie, k.numero})) << k.numero;
        AbreFactura(main.MdiArea, dm, k.registroDirectas);
        settle();
        EXPECT_EQ(bool(FrmFacturaDirecta), k.abre) << k.numero;
        if (!FrmFacturaDirecta)
            continue;
        TFrmFacturaDirecta &w = *FrmFacturaDirecta;
        EXPECT_EQ(w.windowTitle(), k.titulo) << k.numero;
        EXPECT_EQ(w.NumFraEdt->text(), k.numero);
        EXPECT_EQ(w.Lineas().recordCount(), 1) << k.numero;
        const bool proforma = QString(k.serie) == "PROF";
        EXPECT_EQ(w.ProformaRb->isChecked(), proforma) << k.numero;
        EXPECT_EQ(w.ConvertirBtn->isVisibleTo(&w), proforma) << k.numero;
        EXPECT_FALSE(w.ProformaRb->isEnabled());
        if (QString(k.numero) == "B00003")
            EXPECT_EQ(w.SerieCombo->currentText(), "B");
        w.close();
        settle();
        EXPECT_FALSE(FrmFacturaDirecta);
    }
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
}
