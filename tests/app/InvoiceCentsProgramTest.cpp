// One set of cents per invoice in the real program: the direct invoice window shows each line's
// amount as it is billed, and the invoice it issues prints, books and asks the same cents — the
// printed lines add up to the printed gross, the printed steps to the base and the total, the
// total is what its due dates ask and what its client entry books, and every due date points
// at that entry. The client card shows its total with the outlays, and "Imprimir Recibo" marks
// printed every receipt the report printed.

#include "RunningProgram.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/FormatFloat.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmControlVencimientos.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "support/PdfText.h"
#include "widgets/DBGrid.h"
#include "widgets/TEditorNum.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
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
        t["USARBI"].setAsBoolean(true);
        t["PORBI"].setAsFloat(13);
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
    fp["CODIGO"].setAsString("090");
    fp["DESC"].setAsString("Recibos a 30, 60 y 90 días");
    fp["NUMVTOS"].setAsInteger(3);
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

QString importe(double v)
{
    return data::FormatFloat(QStringLiteral("###,###,##0.00"), v);
}

// What a grid shows in the column titled `titulo` of row `fila`.
QString celda(DBGrid &g, int fila, const QString &titulo)
{
    QAbstractItemModel *m = g.model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString().trimmed() == titulo)
            return m->data(m->index(fila, c)).toString().trimmed();
    ADD_FAILURE() << "no column " << titulo.toStdString();
    return {};
}

// Runs `accion` with the report chooser answered by its preview button; the preview's report is
// written as a PDF whose text is returned.
QString imprime(const std::function<void()> &accion)
{
    QTemporaryDir out;
    const QString pdf = out.filePath("informe.pdf");
    bool hecho = false;
    reports::VistaPreviaHook = [&](report::Report &r) {
        report::exportPdf(r.prepared(), pdf);
        hecho = true;
    };
    QTimer::singleShot(0, [] {
        if (auto *dlg = qobject_cast<TFrmSelectInformes *>(QApplication::activeModalWidget()))
            dlg->PrevBtn->click();
    });
    accion();
    settle();
    reports::VistaPreviaHook = nullptr;
    EXPECT_TRUE(hecho);
    return hecho ? bvtest::PdfFileText(pdf) : QString();
}

} // namespace

TEST(InvoiceCentsProgram, TheDirectInvoiceShowsPrintsBooksAndAsksOneSetOfCents)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeSales(root.general()); });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;
    main.resize(1366, 768);
    main.show();
    settle();

    main.Acciones->Trigger("FacturaDirecta");
    settle();
    ASSERT_TRUE(FrmFacturaDirecta);
    TFrmFacturaDirecta &w = *FrmFacturaDirecta;
    w.CodClienteEdt->setText("00001");
    w.ClienteCambiado();
    w.FormaPagoCombo->setCurrentIndex(w.FormaPagoCombo->findData("090"));
    // Prices with more decimals than the company's two.
    linea(w.Lineas(), 12.5, 17.3456, "I", "Pintura plástica");
    linea(w.Lineas(), 3, 145.3333, "I", "Puertas de paso");
    linea(w.Lineas(), 1, 1000, "I", "Instalación eléctrica");
    linea(w.Lineas(), 1, 87.65, "S", "Tasas municipales");
    w.PorDescuento->SetValue(7.5);
    w.PorBenInd->SetValue(13);
    w.PorRetGarantiaEdt->SetValue(5);
    w.PorIVAEdt->SetValue(21);
    w.CalculaTotales();
    settle();
    // Each line as it is billed: 12,5 x 17,35 = 216,875 is 216,88; 3 x 145,33 = 435,99.
    EXPECT_EQ(celda(*w.FacturaGrd, 0, "TOT.VENTA"), "216,88");
    EXPECT_EQ(celda(*w.FacturaGrd, 1, "TOT.VENTA"), "435,99");
    // Gross 1.652,87; discount 123,97; overheads 13 % of 1.528,90 = 198,76; base 1.727,66;
    // VAT 362,81; retention 86,38; withholding 15 % = 259,15; paid now 1.831,32 + 87,65 - 86,38.
    EXPECT_EQ(w.SumConceptos->text(), "1.652,87");
    EXPECT_EQ(w.BaseImponible->text(), "1.727,66");
    EXPECT_EQ(w.TotalFacturaLbl->text(), "1.832,59");
    const QString totalVentana = w.TotalFacturaLbl->text();

    // Issued as a firm invoice and printed.
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
    const QString impreso = imprime([&] { w.FacturarBtn->click(); });
    answers.clear();
    ASSERT_TRUE(w.Emitida());

    // The printed lines: the price as billed, the amount as the window showed it.
    for (const char *want : {"17,35", "216,88", "145,33", "435,99", "1.652,87", "1.727,66"})
        EXPECT_TRUE(impreso.contains(QString::fromUtf8(want))) << want << "\n" << impreso.toStdString();
    EXPECT_FALSE(impreso.contains("216,82"));
    EXPECT_FALSE(impreso.contains("436,00"));

    // The stored invoice, its due dates and its entry.
    data::Table f(*dm.BravonettaGeneral, "Facturas.dbf");
    f.open();
    ASSERT_EQ(f.recordCount(), 1);
    f.first();
    const QString numFac = f["NUMFAC"].asString();
    data::Table s(*dm.BravonettaGeneral, "Saldos.dbf");
    s.open();
    ASSERT_TRUE(s.locate("NUMFACT", {numFac}));
    const int numap = s["NUMAP"].asInteger();
    const double base = s["IMPORTE"].asFloat();
    const double totalApunte = base * (1 + s["IVA"].asFloat() / 100) - s["IMPORTIRPF"].asFloat() - s["IMPORTRET"].asFloat() +
                               s["SUPLIDOS"].asFloat();
    EXPECT_DOUBLE_EQ(base, 1727.66);
    EXPECT_DOUBLE_EQ(s["IMPORTRET"].asFloat(), 86.38);
    EXPECT_DOUBLE_EQ(s["IMPORTIRPF"].asFloat(), 259.15);
    data::Table v(*dm.BravonettaGeneral, "Vencimientos.dbf");
    v.open();
    double vencimientos = 0;
    int n = 0;
    for (v.first(); !v.eof(); v.next()) {
        vencimientos += v["IMPORT"].asFloat();
        EXPECT_EQ(v["APUNT"].asInteger(), numap);
        ++n;
    }
    EXPECT_EQ(n, 3);
    // Window, paper, due dates and entry: one figure.
    EXPECT_EQ(importe(vencimientos), totalVentana);
    EXPECT_EQ(importe(totalApunte), totalVentana);
    EXPECT_TRUE(impreso.contains(totalVentana)) << impreso.toStdString();

    // The client card's invoices show its total with the outlays: the register's own figure.
    w.close();
    settle();
    main.Acciones->Trigger("Clientes");
    settle();
    ASSERT_TRUE(FrmClientes);
    dm.FacturasCli->refresh();
    ASSERT_FALSE(dm.FacturasCli->isEmpty());
    dm.Facturas->refresh();
    ASSERT_TRUE(dm.Facturas->locate("NUMFAC", {numFac}));
    EXPECT_EQ(celda(*FrmClientes->FacturasGrd, 0, "TOTAL"), importe(dm.Facturas->fieldByName("TOTFACTURA").asFloat()));
    EXPECT_EQ(importe(dm.Facturas->fieldByName("TOTFACTURA").asFloat()), "1.918,97");
}

TEST(InvoiceCentsProgram, ImprimirReciboMarksEveryReceiptItPrinted)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) { writeSales(root.general()); });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    TDMGeneral &dm = *program.session.general;
    main.resize(1366, 768);
    main.show();
    settle();

    main.Acciones->Trigger("FacturaDirecta");
    settle();
    ASSERT_TRUE(FrmFacturaDirecta);
    TFrmFacturaDirecta &w = *FrmFacturaDirecta;
    w.CodClienteEdt->setText("00001");
    w.ClienteCambiado();
    w.FormaPagoCombo->setCurrentIndex(w.FormaPagoCombo->findData("090"));
    linea(w.Lineas(), 1, 1159.36, "I", "Reforma");
    w.PorIVAEdt->SetValue(21);
    w.CalculaTotales();
    answers.answer(data::Answer::Yes).answer(data::Answer::No);
    w.FacturarBtn->click();
    settle();
    answers.clear();
    ASSERT_TRUE(w.Emitida());
    w.close();
    settle();

    main.Acciones->Trigger("ControldeVencimientos");
    settle();
    ASSERT_TRUE(FrmControlVencimientos);
    TFrmControlVencimientos &c = *FrmControlVencimientos;
    c.AnyEdt->setValue(QDate::currentDate().addDays(30).year());
    c.Selecciona();
    settle();
    ASSERT_FALSE(dm.VencimientosFacturaAux->isEmpty());
    const QString impreso = imprime([&] { c.ImprimirRecibo(); });
    EXPECT_FALSE(impreso.isEmpty());

    data::Table v(*dm.BravonettaGeneral, "Vencimientos.dbf");
    v.open();
    int n = 0, marcados = 0;
    for (v.first(); !v.eof(); v.next()) {
        ++n;
        marcados += v["IMP"].asBoolean() ? 1 : 0;
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(marcados, n);
}
