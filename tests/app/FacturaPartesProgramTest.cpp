// Invoicing of work reports in the real program: "Por &Administración..." lists a works' open
// reports, ticks and "&Todos" make the totals, "Facturar" issues the invoice and prints it with
// the summary of what it bills; "&Bloquear Partes de Trabajo..." closes reports on a date; the
// invoice register's "&Nueva Factura..." on its first tab opens the same window.

#include "RunningProgram.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TInputBoxFrm.h"
#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/TDMInformes.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmControlFacturas.h"
#include "sales/ui/TFrmFacturaPartes.h"
#include "support/Screenshot.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBEdit.h"
#include "widgets/DBGrid.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/TEditorNum.h"
#include "workreports/ui/TFrmFichaParte.h"
#include "workreports/ui/TFrmPartes.h"
#include "works/ui/TFrmBuscaObras.h"
#include "support/PdfText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <functional>

namespace {

const int kAny = QDate::currentDate().year();

void fila(data::Table &t, const QList<QPair<const char *, QVariant>> &campos)
{
    t.append();
    for (const auto &[f, v] : campos)
        t[QLatin1String(f)].setValue(v);
    t.post();
}

// A works with one budget and eight open reports: labour of two categories of one group,
// materials and subcontract work; each with its totals row.
void prepara(bvtest::TestDataRoot &root)
{
    data::Connection c(root.general());
    {
        data::Table t(c, "Config.DBF");
        t.open();
        fila(t, {{"NUMERO", "001"}, {"NOMBRE", "Construcciones Moncayo"}, {"RAZONSOC", "Construcciones Moncayo, S.L."},
                 {"IVAGENERAL", 21.0}, {"IVAREDUCID", 10.0}});
        data::Table cl(c, "Clientes.DBF");
        cl.open();
        fila(cl, {{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}, {"CIF", "A02123456"}});
        data::Table o(c, "Obras.DBF");
        o.open();
        fila(o, {{"NUMP", "001/2026"}, {"DENOM", "Nave industrial en Hellín"}, {"UBICACION", "Casa"}});
        data::Table g(c, "GRUPOS.dbf");
        g.open();
        fila(g, {{"COD", "001"}, {"GRUPO", "OFICIALES"}, {"PVP", 24.0}});
        data::Table p(c, "Profesiones.dbf");
        p.open();
        fila(p, {{"CODI", "001"}, {"DESCRIPCIO", "Oficial de primera"}, {"DESCCURTA", "Oficial 1ª"}, {"GRUPO", "OFICIALES"}, {"PFACT", 22.0}});
        fila(p, {{"CODI", "002"}, {"DESCRIPCIO", "Peón"}, {"DESCCURTA", "Peón"}, {"PFACT", 16.0}});
    }
    data::Table partes(c, "Partes.dbf"), personal(c, "PartePersonal.dbf"), material(c, "ParteMaterial.dbf"),
        industrial(c, "ParteIndustrial.dbf"), totales(c, "TotalParte.dbf");
    for (data::Table *t : {&partes, &personal, &material, &industrial, &totales})
        t->open();
    for (int n = 1; n <= 8; ++n) {
        const QDate d(kAny, 1, 2 * n);
        const QList<QPair<const char *, QVariant>> clave = {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"DATA", d}};
        fila(partes, clave + QList<QPair<const char *, QVariant>>{{"NUMPART", n}, {"TIPO", n == 8 ? "7" : "A"},
                                                                  {"NOTES", QString("Parte %1").arg(n)}});
        fila(personal, clave + QList<QPair<const char *, QVariant>>{
                                   {"NUMPART", n}, {"TIPO", "A"}, {"CODCATE", n % 2 ? "001" : "002"}, {"CANTFACT", 8.0},
                                   {"PREUFACT", n % 2 ? 22.0 : 16.0}});
        fila(material, clave + QList<QPair<const char *, QVariant>>{{"NUMPARTE", n}, {"TIPPART", "A"}, {"TIPO", "M"},
                                                                    {"CODMAT", "000000000000000"}, {"DESC", "Hormigón HM-20"},
                                                                    {"CANT", 1.0}, {"PREUFACT", 60.0}});
        fila(totales, clave + QList<QPair<const char *, QVariant>>{{"NUMPART", n}, {"TIPO", "A"},
                                                                   {"TOTALMOBRA", n % 2 ? 176.0 : 128.0}, {"TOTMAT", 60.0}});
    }
    data::Connection w(root.path() + "/Casa");
    data::Table cod(w, "CODPRE.DBF");
    cod.open();
    fila(cod, {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"NIVEL", 0}, {"DENOMPRE", "Nave principal"}});
    data::Table fit(w, "FITPRE.DBF");
    fit.open();
    fila(fit, {{"NUMP", "001/2026"}, {"NUMERO", "0001"}, {"CODICLI", "00001"}, {"IVA", 21.0}, {"GARANTIA", 5.0}});
}

// `prepara`'s works with a second budget, 0002, added by a FIEBDC-3 import: it has no row of
// its own on the works card. One open report of it; the client pays by one receipt at 30 days.
// And a works, 002/2026, whose card names no client at all, with one open report.
void preparaPresupuestoImportado(bvtest::TestDataRoot &root)
{
    prepara(root);
    data::Connection c(root.general());
    {
        data::Table fp(c, "FPAGO.DBF");
        fp.open();
        fila(fp, {{"CODIGO", "030"}, {"DESC", "Recibo a 30 días"}, {"NUMVTOS", 1}, {"DIASINI", 30}});
        data::Table cl(c, "Clientes.DBF");
        cl.open();
        cl.first();
        cl.edit();
        cl["FPAGO"].setValue("030");
        cl.post();
        data::Table o(c, "Obras.DBF");
        o.open();
        fila(o, {{"NUMP", "002/2026"}, {"DENOM", "Almacén en Tobarra"}, {"UBICACION", "Almacen"}});
    }
    data::Table partes(c, "Partes.dbf"), personal(c, "PartePersonal.dbf"), totales(c, "TotalParte.dbf");
    for (data::Table *t : {&partes, &personal, &totales})
        t->open();
    auto parte = [&](const char *obra, const char *numPre, int n) {
        const QList<QPair<const char *, QVariant>> clave = {{"NOBRA", obra}, {"NUMPRE", numPre}, {"DATA", QDate(kAny, 2, n)}};
        fila(partes, clave + QList<QPair<const char *, QVariant>>{{"NUMPART", n}, {"TIPO", "A"}});
        fila(personal, clave + QList<QPair<const char *, QVariant>>{{"NUMPART", n}, {"TIPO", "A"}, {"CODCATE", "002"},
                                                                    {"CANTFACT", 10.0}, {"PREUFACT", 16.0}});
        fila(totales, clave + QList<QPair<const char *, QVariant>>{{"NUMPART", n}, {"TIPO", "A"}, {"TOTALMOBRA", 160.0}});
    };
    parte("001/2026", "0002", 9);
    parte("002/2026", "0001", 10);
    {
        data::Connection w(root.path() + "/Casa");
        data::Table cod(w, "CODPRE.DBF");
        cod.open();
        fila(cod, {{"NOBRA", "001/2026"}, {"NUMPRE", "0002"}, {"NIVEL", 0}, {"DENOMPRE", "Ampliación importada"}});
    }
    root.addWorks("Almacen");
    data::Connection w(root.path() + "/Almacen");
    data::Table cod(w, "CODPRE.DBF");
    cod.open();
    fila(cod, {{"NOBRA", "002/2026"}, {"NUMPRE", "0001"}, {"NIVEL", 0}, {"DENOMPRE", "Almacén"}});
    data::Table fit(w, "FITPRE.DBF");
    fit.open();
    fila(fit, {{"NUMP", "002/2026"}, {"NUMERO", "0001"}, {"IVA", 21.0}});
}

// `prepara`'s reports with prices an invoice does not keep as they are: a second labour line of
// the grouped category at another price and with a discount, a material line with a sale
// discount and a price of four decimals, and subcontract work with a discount. Their totals
// rows are made by the window's "&Recálculo".
void preparaPreciosMezclados(bvtest::TestDataRoot &root)
{
    prepara(root);
    data::Connection c(root.general());
    data::Table personal(c, "PartePersonal.dbf"), material(c, "ParteMaterial.dbf"), industrial(c, "ParteIndustrial.dbf");
    for (data::Table *t : {&personal, &material, &industrial})
        t->open();
    for (int n = 1; n <= 7; ++n) {
        const QList<QPair<const char *, QVariant>> clave = {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"DATA", QDate(kAny, 1, 2 * n)}};
        fila(personal, clave + QList<QPair<const char *, QVariant>>{{"NUMPART", n}, {"TIPO", "A"}, {"CODCATE", "001"},
                                                                    {"CANTFACT", 3.5}, {"PREUFACT", 22.75}, {"DTO", 4.0}});
        fila(material, clave + QList<QPair<const char *, QVariant>>{{"NUMPARTE", n}, {"TIPPART", "A"}, {"TIPO", "M"},
                                                                    {"CODMAT", "MAT01"}, {"DESC", "Mallazo"}, {"CANT", 1.37 * n},
                                                                    {"PREUFACT", 3.4567}, {"DTOVTA", 7.5}});
        fila(industrial, clave + QList<QPair<const char *, QVariant>>{{"NUMPARTE", n}, {"TIPO", "A"}, {"CODPROV", "00002"},
                                                                      {"DESCIND", "Fontanería"}, {"CANT", 1.0},
                                                                      {"PFACT", 95.55}, {"DTOVTA", 3.0}});
    }
}

// The program past its start-up question ("No"), shown at 1366 by `alto` when one is given, the
// way the user finds it before choosing a menu command.
TFrmMain &arrancado(RunningProgram &program, data::ScriptedPrompt &answers, int alto = 0)
{
    TFrmMain &main = program.main();
    answers.answer(data::Answer::No);
    settle();
    answers.clear();
    if (alto > 0) {
        main.resize(1366, alto);
        main.show();
        settle();
    }
    return main;
}

// `accion`, with the report chooser it opens answered by its preview.
void conPrevia(const std::function<void()> &accion)
{
    workstest::ModalScript chooser;
    chooser.then([](QWidget &d) {
        auto *dlg = qobject_cast<TFrmSelectInformes *>(&d);
        ASSERT_TRUE(dlg);
        dlg->PrevBtn->click();
    });
    accion();
    settle();
}

// "Facturar", Yes to the issue and to the print, and the report chooser's preview.
void facturaEImprime(TFrmFacturaPartes &w, data::ScriptedPrompt &answers)
{
    answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
    conPrevia([&] { w.FacturarBtn->click(); });
}

// "Imprimir Parte Seleccionado...": the report of the list's row previewed through the chooser.
void previaDelParte(TFrmFacturaPartes &w)
{
    conPrevia([&] { w.ImprimirParteSeleccionado(); });
}

} // namespace

TEST(FacturaPartesProgram, InvoiceTheReportsOfAWorksAndPrintItsSummary)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, prepara);
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = arrancado(program, answers, 768);
    TDMGeneral &dm = *program.session.general;

    ASSERT_TRUE(main.Acciones->Find("FactPorAdministracion")->isEnabled());
    main.Acciones->Trigger("FactPorAdministracion");
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    TFrmFacturaPartes &w = *FrmFacturaPartes;
    EXPECT_EQ(w.windowTitle(), "Facturación de Partes de Trabajo");
    EXPECT_EQ(w.FacturarBtn->text(), "Facturar");
    EXPECT_TRUE(w.ProformaRb->isChecked());
    EXPECT_FALSE(w.FacturarBtn->isEnabled());

    w.BuscaObras->setText("001/2026");
    w.BuscaObrasExit();
    settle();
    EXPECT_EQ(w.NombreObraLbl->text(), "Nave industrial en Hellín");
    EXPECT_EQ(w.NumPresupCombo->currentText(), "Nave principal");
    EXPECT_EQ(w.CodClienteEdt->text(), "00001");
    EXPECT_EQ(w.NomClienteLbl->text(), "Promociones Almansa, S.A.");
    EXPECT_TRUE(w.FacturarBtn->isEnabled());
    // Kind "7" is not billed: seven reports offered.
    EXPECT_EQ(w.Lista().recordCount(), 7);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();

    // A report of the list opens in the work-report window, and prints through the chooser of
    // report documents.
    w.IrAlParte();
    settle();
    ASSERT_TRUE(FrmPartes);
    EXPECT_EQ(dm.Partes->fieldByName("NUMPART").asInteger(), 1);
    widgets::CloseWindow(FrmPartes);
    settle();
    int documentos = 0;
    reports::VistaPreviaHook = [&](report::Report &) { ++documentos; };
    previaDelParte(w);
    reports::VistaPreviaHook = nullptr;
    EXPECT_EQ(documentos, 1);
    // The window's print drop-down lists the catalogue's report documents.
    ASSERT_TRUE(w.ImprimirMenu);
    QStringList entradas;
    for (QAction *a : w.ImprimirMenu->actions())
        entradas << a->text();
    EXPECT_EQ(entradas, QStringList{"Parte de Trabajo"});
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    answers.clear();

    // Two ticks, then every report.
    w.Marca(1, true);
    w.Marca(2, true);
    EXPECT_EQ(w.TotalSelLbl->text(), "424,00");
    w.Marca(2, false);
    EXPECT_EQ(w.TotalSelLbl->text(), "236,00");
    // A click on a row's box counts the same way.
    DatasetModel *modelo = w.PartesaFacturarGrd->Model();
    const QModelIndex caja = modelo->index(2, modelo->ColumnOfField("Selected"));
    ASSERT_TRUE(modelo->setData(caja, Qt::Checked, Qt::CheckStateRole));
    settle();
    EXPECT_EQ(w.TotalSelLbl->text(), "472,00");
    EXPECT_EQ(w.Marcados(), (QList<int>{1, 3}));
    ASSERT_TRUE(modelo->setData(caja, Qt::Unchecked, Qt::CheckStateRole));
    settle();
    EXPECT_EQ(w.TotalSelLbl->text(), "236,00");
    w.SelTotBtn->click();
    settle();
    // 4 × 236 + 3 × 188
    EXPECT_EQ(w.TotalSelLbl->text(), "1.508,00");
    w.FirmeRb->click();
    settle();
    EXPECT_EQ(w.SerieEdt->text(), QString::number(kAny));
    EXPECT_EQ(w.NumFraEdt->text(), "000001");
    w.PorIVAEdt->SetValue(5);
    w.PorIVAEdtChange();
    // An unusual VAT rate is kept, and shown red.
    EXPECT_EQ(w.PorIVAEdt->palette().color(QPalette::Base), QColor(255, 128, 128));
    w.PorIVAEdt->SetValue(21);
    w.PorIVAEdtChange();
    EXPECT_EQ(w.PorIVAEdt->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(w.TotalFacturaLbl->text(), "1.749,28");
    // A screen of 768 shows the calculations unfolded.
    if (w.CalculosPlegados())
        w.DesplegaBtn->click();
    settle();
    bvtest::Screenshot(main, "facturacion-partes");

    // Issued and printed through the chooser's preview, with what it bills summed up.
    QTemporaryDir out;
    const QString pdf = out.filePath("factura.pdf");
    int previews = 0;
    reports::VistaPreviaHook = [&](report::Report &r) {
        ++previews;
        report::exportPdf(r.prepared(), pdf);
        const QString keep = qEnvironmentVariable("BV_SCREENSHOTS");
        if (!keep.isEmpty())
            report::exportPdf(r.prepared(), keep + "/factura-partes.pdf");
    };
    facturaEImprime(w, answers);
    reports::VistaPreviaHook = nullptr;
    // The client has no payment method: the invoice is issued without due dates, and told so.
    const QStringList dichos = answers.texts();
    ASSERT_EQ(dichos.size(), 3) << dichos.join('|').toStdString();
    EXPECT_EQ(dichos[0], "¿ Desea facturar los partes seleccionados ?");
    EXPECT_TRUE(dichos[1].startsWith("La factura 000001/") && dichos[1].contains("sin forma de pago") &&
                dichos[1].contains("no tiene vencimientos"))
        << dichos[1].toStdString();
    EXPECT_EQ(dichos[2], "¿ Desea imprimir la factura ?");
    answers.clear();
    ASSERT_EQ(previews, 1);
    const QString printed = bvtest::PdfFileText(pdf);
    for (const char *want : {"000001", "Promociones Almansa, S.A.", "MANO DE OBRA", "OFICIALES", "Hormigón HM-20",
                             "PARTES DE TRABAJO FACTURADOS", "Parte 7", "1.749,28"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();

    // The reports are billed and gone from the list; the window is back to a proforma.
    data::Table p(*dm.BravonettaGeneral, "Partes.dbf");
    p.open();
    int facturados = 0;
    for (p.first(); !p.eof(); p.next())
        facturados += p["FACT"].asBoolean() && p["NUMFACT"].asString() == "000001";
    EXPECT_EQ(facturados, 7);
    EXPECT_EQ(w.Lista().recordCount(), 0);
    EXPECT_TRUE(w.ProformaRb->isChecked());
    EXPECT_EQ(w.TotalSelLbl->text(), "0,00");

    // Closing mode: the same window, without the invoice's groups; the report left is closed
    // on the date given.
    main.Acciones->Trigger("BloquearPartes");
    settle();
    EXPECT_EQ(w.windowTitle(), "Bloquear Partes de Trabajo");
    EXPECT_EQ(w.FacturarBtn->text(), "Bloquear");
    EXPECT_FALSE(w.CalculosGrp->isVisible());
    EXPECT_FALSE(w.DatFacturaGrp->isVisible());
    ASSERT_EQ(w.Lista().recordCount(), 1);
    bvtest::Screenshot(main, "bloquear-partes");
    // No: nothing is marked and the tick goes.
    w.Marca(8, true);
    answers.answer(data::Answer::No);
    w.FacturarBtn->click();
    settle();
    EXPECT_TRUE(w.Marcados().isEmpty());
    EXPECT_EQ(w.Lista().recordCount(), 1);
    answers.clear();
    // Yes, and the date prompt cancelled: nothing either.
    w.Marca(8, true);
    answers.answer(data::Answer::Yes);
    auto previo = SetPromptDialogHook([](QDialog &) { return int(QDialog::Rejected); });
    w.FacturarBtn->click();
    settle();
    SetPromptDialogHook(previo);
    EXPECT_TRUE(w.Marcados().isEmpty());
    EXPECT_EQ(w.Lista().recordCount(), 1);
    answers.clear();
    // Yes and a date.
    w.Marca(8, true);
    answers.answer(data::Answer::Yes);
    previo = SetPromptDialogHook([](QDialog &) { return int(QDialog::Accepted); });
    w.FacturarBtn->click();
    settle();
    SetPromptDialogHook(previo);
    EXPECT_EQ(w.Lista().recordCount(), 0);
    ASSERT_TRUE(p.locate("NUMPART", {8}));
    p.refresh();
    ASSERT_TRUE(p.locate("NUMPART", {8}));
    EXPECT_TRUE(p["FACT"].asBoolean());
    EXPECT_TRUE(p["NUMFACT"].asString().isEmpty());

    // A company that groups labour on its invoices: the box is ticked and cannot be cleared.
    RunDataAction([&] {
        data::Dataset &c = *dm.Configuracion;
        c.edit();
        c["FACTAG"].setAsBoolean(true);
        c.post();
    });
    main.Acciones->Trigger("FactPorAdministracion");
    settle();
    w.EmpresaComboChange();
    EXPECT_TRUE(w.AgrupaGrp->isChecked());
    EXPECT_FALSE(w.AgrupaGrp->isEnabled());

    // The register's first tab makes new invoices here.
    main.Acciones->Trigger("ControldeFacturas");
    settle();
    auto *reg = main.findChild<TFrmControlFacturas *>();
    ASSERT_TRUE(reg);
    reg->TabSet->setCurrentIndex(0);
    settle();
    reg->NuevaFactura();
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    EXPECT_EQ(FrmFacturaPartes->windowTitle(), "Facturación de Partes de Trabajo");
    EXPECT_TRUE(FrmFacturaPartes->CalculosGrp->isVisible());
}

// The security date holds for the reports printed from the invoicing window too, through its
// chooser and its print drop-down alike: a user without the exemption is refused a report older
// than the limit; one with it prints.
TEST(FacturaPartesProgram, AReportOlderThanTheSecurityDateIsPrintedOnlyWithTheExemption)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, prepara);
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = arrancado(program, answers, 768);
    TDMGeneral &dm = *program.session.general;
    {
        // Every report of the works (January) is older than the fixed limit.
        data::Dataset &c = *dm.Configuracion;
        c.first();
        c.edit();
        c.fieldByName("SEGURO").setAsBoolean(true);
        c.fieldByName("MESLIMIT").setAsInteger(1);
        c.fieldByName("FECHALIMIT").setAsDateTime(QDate(kAny + 1, 12, 31));
        c.post();
    }
    auto usuario = [&](bool exento) {
        data::Dataset &u = *dm.Usuarios;
        if (u.isEmpty())
            u.append();
        else
            u.edit();
        u.fieldByName("CODIGO").setAsString("001");
        u.fieldByName("NOMBRE").setAsString("ADMINISTRACION");
        u.fieldByName("LIMPRIMIR").setAsBoolean(true);
        u.fieldByName("LSEGURO").setAsBoolean(exento);
        u.post();
    };
    main.Acciones->Trigger("FactPorAdministracion");
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    TFrmFacturaPartes &w = *FrmFacturaPartes;
    w.BuscaObras->setText("001/2026");
    w.BuscaObrasExit();
    settle();
    ASSERT_TRUE(w.ImprimirMenu && !w.ImprimirMenu->actions().isEmpty());
    answers.clear();

    int documentos = 0;
    reports::VistaPreviaHook = [&](report::Report &) { ++documentos; };
    auto imprime = [&] {
        previaDelParte(w);
        w.ImprimirMenu->actions().front()->trigger();
        settle();
    };
    const QString refusal = "No se puede imprimir el parte de trabajo. \r\nFecha inferior a fecha de seguridad.\r\n"
                            "Contacte con el administrador de permisos";
    usuario(false);
    imprime();
    EXPECT_EQ(documentos, 0);
    EXPECT_EQ(answers.texts(), QStringList({refusal, refusal}));
    ASSERT_FALSE(answers.entries().empty());
    EXPECT_EQ(answers.entries().front().caption, "Atención!");
    answers.clear();

    usuario(true);
    imprime();
    EXPECT_EQ(documentos, 2);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
    reports::VistaPreviaHook = nullptr;
}

// Another workstation billed a ticked report after this one listed it: the issue is refused
// with the reports named, nothing is written, and the list shows what is still open.
TEST(FacturaPartesProgram, AReportBilledElsewhereIsRefusedAndNothingIsWritten)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, prepara);
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = arrancado(program, answers);
    main.Acciones->Trigger("FactPorAdministracion");
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    TFrmFacturaPartes &w = *FrmFacturaPartes;
    w.BuscaObras->setText("001/2026");
    w.BuscaObrasExit();
    w.Marca(1, true);
    w.Marca(2, true);
    {
        // The other workstation, on its own connection to the folder.
        data::Connection otro(program.root.general());
        data::Table t(otro, "Partes.dbf");
        t.open();
        ASSERT_TRUE(t.locate("NUMPART", {2}));
        t.edit();
        t["FACT"].setAsBoolean(true);
        t.post();
    }
    answers.answer(data::Answer::Yes);
    w.FacturarBtn->click();
    settle();
    ASSERT_EQ(answers.texts().size(), 2) << answers.texts().join("|").toStdString();
    EXPECT_TRUE(answers.texts().at(1).contains("2 de 04/01/")) << answers.texts().at(1).toStdString();
    data::Connection c(program.root.general());
    data::Table f(c, "Facturas.dbf"), s(c, "Saldos.dbf"), p(c, "Partes.dbf");
    for (data::Table *t : {&f, &s, &p})
        t->open();
    EXPECT_EQ(f.recordCount(), 0);
    EXPECT_EQ(s.recordCount(), 0);
    ASSERT_TRUE(p.locate("NUMPART", {1}));
    EXPECT_FALSE(p["FACT"].asBoolean());
    EXPECT_TRUE(w.Marcados().isEmpty());
}

// On a screen 600 pixels high the invoice calculations open folded to their caption, so that the
// window fits the main window's area, and their small buttons unfold and fold them. A works code
// left empty looks for a works, unless the user is on the way to "&Cerrar".
TEST(FacturaPartesProgram, ALowScreenFoldsTheCalculationsAndAnEmptyWorksCodeLooksForAWorks)
{
    for (const auto &[alto, plegada] : {std::pair{480, true}, {600, true}, {601, false}, {768, false}})
        EXPECT_EQ(TFrmFacturaPartes::PliegaAlAbrir(alto), plegada) << alto;

    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        prepara(root);
        // The works search offers works in progress.
        data::Connection c(root.general());
        data::Table o(c, "Obras.DBF");
        o.open();
        o.first();
        o.edit();
        o["ACTIVA"].setAsBoolean(true);
        o.post();
    });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = arrancado(program, answers, 600);
    TDMGeneral &dm = *program.session.general;
    main.activateWindow();
    settle();
    main.Acciones->Trigger("FactPorAdministracion");
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    TFrmFacturaPartes &w = *FrmFacturaPartes;
    ASSERT_EQ(w.CalculosPlegados(), TFrmFacturaPartes::PliegaAlAbrir(main.screen()->geometry().height()));
    if (!w.CalculosPlegados())
        w.PlegaBtn->click();
    settle();
    EXPECT_FALSE(w.TotalFacturaLbl->isVisible());
    EXPECT_TRUE(w.CalculosGrp->isVisible());
    EXPECT_TRUE(w.DesplegaBtn->isVisible());
    EXPECT_FALSE(w.PlegaBtn->isVisible());
    // Folded, every control of the window is within the area: nothing to scroll to.
    EXPECT_LE(w.minimumSizeHint().height(), main.MdiArea->viewport()->height());

    // Tab out of the empty works code: the works search, and the works chosen is loaded.
    w.BuscaObras->setFocus(Qt::OtherFocusReason);
    settle();
    ASSERT_TRUE(w.BuscaObras->hasFocus());
    {
        workstest::ModalScript busca;
        busca.then([&](QWidget &d) {
            auto *b = qobject_cast<TFrmBuscaObras *>(&d);
            ASSERT_TRUE(b);
            ASSERT_TRUE(dm.Obras->locate("NUMP", {"001/2026"}));
            b->AceptarBtnClick();
        });
        w.FiltroFechaBtn->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_EQ(busca.titles().size(), 1);
    }
    EXPECT_EQ(w.BuscaObras->text(), "001/2026");
    EXPECT_EQ(w.NombreObraLbl->text(), "Nave industrial en Hellín");
    EXPECT_EQ(w.Lista().recordCount(), 7);
    w.Marca(1, true);
    w.Marca(2, true);
    settle();
    bvtest::Screenshot(main, "facturacion-partes-plegada");
    w.DesplegaBtn->click();
    settle();
    EXPECT_TRUE(w.TotalFacturaLbl->isVisible());
    EXPECT_EQ(w.TotalSelLbl->text(), "424,00");
    EXPECT_TRUE(w.PlegaBtn->isVisible());
    EXPECT_FALSE(w.DesplegaBtn->isVisible());

    // Emptied on the way to "&Cerrar": no search.
    main.activateWindow();
    settle();
    w.BuscaObras->setFocus(Qt::OtherFocusReason);
    settle();
    ASSERT_TRUE(w.BuscaObras->hasFocus());
    w.BuscaObras->clear();
    {
        workstest::ModalScript ninguna;
        w.CerrarBtn->setFocus(Qt::MouseFocusReason);
        settle();
        EXPECT_EQ(ninguna.seen(), 0);
    }
    // Emptied and left, the search cancelled: the focus is back on the code and the works shown
    // before is let go.
    w.BuscaObras->setFocus(Qt::OtherFocusReason);
    settle();
    ASSERT_TRUE(w.BuscaObras->hasFocus());
    {
        workstest::ModalScript cancelada;
        cancelada.cancel();
        w.FiltroFechaBtn->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_EQ(cancelada.seen(), 1);
    }
    main.activateWindow();
    settle();
    EXPECT_TRUE(w.BuscaObras->hasFocus());
    EXPECT_EQ(w.Lista().recordCount(), 0);
    EXPECT_TRUE(w.NombreObraLbl->text().isEmpty());
    EXPECT_TRUE(w.Marcados().isEmpty());
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
}

// Back from another window the invoice totals are worked out again on the same selection: here
// the company's reduced VAT became the rate typed, which then no longer shows red. A report's
// header card is only shown: its data cannot be changed and nothing is written.
TEST(FacturaPartesProgram, ComingBackWorksTheTotalsOutAgainAndTheHeaderCardIsOnlyShown)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        prepara(root);
        // A works whose reports carry header cards.
        data::Connection w(root.path() + "/Casa");
        data::Table fit(w, "FITPRE.DBF");
        fit.open();
        fit.first();
        fit.edit();
        fit["TIPOBRA"].setAsInteger(3);
        fit.post();
    });
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = arrancado(program, answers, 768);
    TDMGeneral &dm = *program.session.general;
    main.Acciones->Trigger("FactPorAdministracion");
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    TFrmFacturaPartes &w = *FrmFacturaPartes;
    w.BuscaObras->setText("001/2026");
    w.BuscaObrasExit();
    settle();
    w.Marca(1, true);
    w.Marca(2, true);
    w.PorIVAEdt->SetValue(5);
    w.PorIVAEdtChange();
    ASSERT_EQ(w.PorIVAEdt->palette().color(QPalette::Base), QColor(255, 128, 128));
    RunDataAction([&] {
        data::Dataset &c = *dm.Configuracion;
        c.edit();
        c["IVAREDUCID"].setAsFloat(5);
        c.post();
    });
    EXPECT_EQ(w.PorIVAEdt->palette().color(QPalette::Base), QColor(255, 128, 128));

    w.IrAlParte();
    settle();
    ASSERT_TRUE(FrmPartes);
    widgets::CloseWindow(FrmPartes);
    settle();
    main.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(w.parentWidget()));
    settle();
    EXPECT_EQ(w.PorIVAEdt->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(w.TotalSelLbl->text(), "424,00");
    EXPECT_EQ(w.Marcados(), (QList<int>{1, 2}));

    ASSERT_TRUE(w.ConFichaParte());
    {
        workstest::ModalScript ficha;
        ficha.then([](QWidget &d) {
            auto *f = qobject_cast<TFrmFichaParte *>(&d);
            ASSERT_TRUE(f);
            EXPECT_FALSE(f->DatosPanel->isEnabled());
            EXPECT_FALSE(f->DatosObra->isEnabled());
            EXPECT_FALSE(f->NOM1->isEnabled());
            EXPECT_FALSE(f->BuscaClientesBtn->isEnabled());
            EXPECT_TRUE(f->BitBtn1->isEnabled());
            f->BitBtn1->click();
        });
        w.VerDatosFichaParte();
        settle();
        EXPECT_EQ(ficha.seen(), 1);
    }
    data::Table card(*dm.BravonettaGeneral, "DataParte.dbf");
    card.open();
    EXPECT_EQ(card.recordCount(), 0);
}

// A budget without a row of its own on the works card (every budget a FIEBDC-3 import adds) is
// billed to the works' client, with its holder, account entry and due date; a works whose card
// names no client is refused before anything is written.
TEST(FacturaPartesProgram, AnImportedBudgetIsBilledToTheWorksClientAndNoInvoiceGoesWithoutOne)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, preparaPresupuestoImportado);
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = arrancado(program, answers, 768);
    main.Acciones->Trigger("FactPorAdministracion");
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    TFrmFacturaPartes &w = *FrmFacturaPartes;
    w.FirmeRb->click();
    w.BuscaObras->setText("001/2026");
    w.BuscaObrasExit();
    settle();
    ASSERT_EQ(w.NumPresupCombo->count(), 2);
    w.NumPresupCombo->setCurrentIndex(1);
    w.NumPresupComboChange();
    settle();
    EXPECT_EQ(w.NumPresupCombo->currentText(), "Ampliación importada");
    EXPECT_EQ(w.CodClienteEdt->text(), "00001");
    EXPECT_EQ(w.NomClienteLbl->text(), "Promociones Almansa, S.A.");
    ASSERT_EQ(w.Lista().recordCount(), 1);
    w.Marca(9, true);
    bvtest::Screenshot(main, "facturacion-partes-presupuesto-importado");
    answers.answer(data::Answer::Yes).answer(data::Answer::No);
    w.FacturarBtn->click();
    settle();
    EXPECT_EQ(answers.texts(), (QStringList{"¿ Desea facturar los partes seleccionados ?", "¿ Desea imprimir la factura ?"}));
    answers.clear();

    data::Connection c(program.root.general());
    data::Table f(c, "Facturas.dbf"), s(c, "Saldos.dbf"), v(c, "Vencimientos.dbf"), p(c, "Partes.dbf");
    for (data::Table *t : {&f, &s, &v, &p})
        t->open();
    ASSERT_EQ(f.recordCount(), 1);
    f.first();
    EXPECT_EQ(f["CLIENFAC"].asString(), "00001");
    EXPECT_EQ(f["NOMFACT"].asString(), "Promociones Almansa, S.A.");
    EXPECT_EQ(f["NIFFACT"].asString(), "A02123456");
    EXPECT_EQ(f["NUMPRE"].asString(), "0002");
    ASSERT_EQ(s.recordCount(), 1);
    s.first();
    EXPECT_EQ(s["CODI"].asString(), "00001");
    EXPECT_NEAR(s["DEBSAL"].asFloat(), 160 * 1.21, 1e-9);
    ASSERT_EQ(v.recordCount(), 1);
    v.first();
    EXPECT_EQ(v["CODIPRO"].asString(), "00001");
    ASSERT_TRUE(p.locate("NUMPART", {9}));
    EXPECT_TRUE(p["FACT"].asBoolean());

    // No client on the card of the other works: refused, nothing written, the report still open.
    w.BuscaObras->setText("002/2026");
    w.BuscaObrasExit();
    settle();
    EXPECT_TRUE(w.CodClienteEdt->text().isEmpty());
    ASSERT_EQ(w.Lista().recordCount(), 1);
    w.Marca(10, true);
    w.FirmeRb->click();
    settle();
    answers.answer(data::Answer::Yes);
    w.FacturarBtn->click();
    settle();
    EXPECT_EQ(answers.texts(),
              (QStringList{"¿ Desea facturar los partes seleccionados ?", "No se ha asignado ningún cliente. Facturación Imposible"}));
    for (data::Table *t : {&f, &s, &v, &p})
        t->refresh();
    EXPECT_EQ(f.recordCount(), 1);
    EXPECT_EQ(s.recordCount(), 1);
    EXPECT_EQ(v.recordCount(), 1);
    ASSERT_TRUE(p.locate("NUMPART", {10}));
    EXPECT_FALSE(p["FACT"].asBoolean());
    EXPECT_EQ(w.Lista().recordCount(), 1);
}

// The printed summary of an invoice of reports adds up to the invoice's gross amount: on the
// reports above, billed line by line, and on reports of mixed prices billed by category groups.
TEST(FacturaPartesProgram, ThePrintedSummaryAddsUpToTheInvoice)
{
    struct Caso {
        const char *nombre;
        void (*prepara)(bvtest::TestDataRoot &);
        bool porGrupos;
        const char *bruto;   // "Total Partes Seleccionados"; empty: whatever the lines make
    };
    for (const Caso &caso : {Caso{"precios de las líneas", prepara, false, "1.508,00"},
                             Caso{"precios mezclados, por grupos", preparaPreciosMezclados, true, ""}}) {
        SCOPED_TRACE(caso.nombre);
        data::ScriptedPrompt answers;
        RunningProgram program(answers, caso.prepara);
        ASSERT_TRUE(program.session.main);
        TFrmMain &main = arrancado(program, answers, 768);
        main.Acciones->Trigger("FactPorAdministracion");
        settle();
        ASSERT_TRUE(FrmFacturaPartes);
        TFrmFacturaPartes &w = *FrmFacturaPartes;
        w.BuscaObras->setText("001/2026");
        w.BuscaObrasExit();
        settle();
        w.RecalculaBtn->click();
        settle();
        if (caso.porGrupos)
            w.AgrupaGrp->click();
        w.SelTotBtn->click();
        settle();
        if (*caso.bruto)
            EXPECT_EQ(w.TotalSelLbl->text(), caso.bruto);
        w.FirmeRb->click();
        settle();

        double resumen = -1;
        qint64 partesCentimos = 0;   // the reports billed, each as printed (to the cent)
        int filas = 0, partes = 0;
        reports::VistaPreviaHook = [&](report::Report &) {
            const reports::ReportTable &pf = DMInformes->Informe.tabla("frPartesdeFactura");
            partes = pf.rowCount();
            for (int r = 0; r < pf.rowCount(); ++r)
                partesCentimos += qRound64(pf.value(r, "TOTPARTE").toDouble() * 100);
            resumen = 0;
            for (const char *t : {"frResumenCategorias", "frResumen", "frResumenIndustriales"}) {
                const reports::ReportTable &rt = DMInformes->Informe.tabla(t);
                filas += rt.rowCount();
                for (int r = 0; r < rt.rowCount(); ++r)
                    resumen += rt.value(r, "TOTFACT").toDouble();
            }
        };
        facturaEImprime(w, answers);
        reports::VistaPreviaHook = nullptr;
        data::Table f(*program.session.general->BravonettaGeneral, "Facturas.dbf");
        f.open();
        ASSERT_EQ(f.recordCount(), 1);
        f.first();
        EXPECT_EQ(f["AGMOB"].asBoolean(), caso.porGrupos);
        EXPECT_GT(filas, 0);
        EXPECT_EQ(data::RoundDec(resumen, 2), f["IMPBRUT"].asFloat()) << resumen;
        // "PARTES DE TRABAJO FACTURADOS": what each report is billed for adds up to the gross.
        EXPECT_GT(partes, 0);
        EXPECT_EQ(partesCentimos, qRound64(data::RoundDec(f["IMPBRUT"].asFloat(), 2) * 100));
    }
}

// F3 looks for what the box with the focus holds — a works, a budget, a client — and Esc
// closes the window.
TEST(FacturaPartesProgram, F3SearchesWhatTheFocusedBoxHoldsAndEscCloses)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, prepara);
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = arrancado(program, answers, 768);
    main.Acciones->Trigger("FactPorAdministracion");
    settle();
    ASSERT_TRUE(FrmFacturaPartes);
    TFrmFacturaPartes &w = *FrmFacturaPartes;
    w.BuscaObras->setText("001/2026");
    w.BuscaObrasExit();
    settle();
    ASSERT_EQ(w.CodClienteEdt->text(), "00001");

    auto f3In = [&](QWidget *box) {
        main.activateWindow();
        box->setFocus(Qt::OtherFocusReason);
        settle();
        workstest::ModalScript busca;
        QString title;
        bool buscaObras = false;
        busca.then([&](QWidget &d) {
            title = d.windowTitle();
            buscaObras = qobject_cast<TFrmBuscaObras *>(&d) != nullptr;
            if (auto *dlg = qobject_cast<QDialog *>(&d))
                dlg->reject();
            else
                d.close();
        });
        QKeyEvent k(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
        QApplication::sendEvent(box, &k);
        settle();
        EXPECT_EQ(busca.seen(), 1) << box->objectName().toStdString();
        return std::pair{title, buscaObras};
    };
    EXPECT_TRUE(f3In(w.BuscaObras).second);
    EXPECT_EQ(f3In(w.NumPresupCombo).first, "Selección del Presupuesto");
    EXPECT_EQ(f3In(w.CodClienteEdt).first, "Búsqueda de Clientes");
    // The searches cancelled change nothing.
    EXPECT_EQ(w.BuscaObras->text(), "001/2026");
    EXPECT_EQ(w.CodClienteEdt->text(), "00001");

    main.activateWindow();
    w.CodClienteEdt->setFocus(Qt::OtherFocusReason);
    settle();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(w.CodClienteEdt, &esc);
    settle();
    EXPECT_FALSE(FrmFacturaPartes) << "Esc closes the window";
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join("|").toStdString();
}
