// The invoice register and the due-date control in the real program: "C&ontrol de Facturas..."
// with its tabs, totals, company colours, delete, search and a relation printed to PDF; the
// direct invoice's "Buscar" and the statement's invoice-number search; the client due dates
// by bank with their listing, and "Co&ntrol de Vencimientos..." with a receipt that turns its
// row green.

#include "PrintedPages.h"
#include "ReadyFirm.h"
#include "RunningProgram.h"
#include "UserInput.h"
#include "works/ModalScript.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "sales/ui/TFrmBuscaFacturas.h"
#include "sales/ui/TFrmControlFacturas.h"
#include "sales/ui/TFrmControlVencimientos.h"
#include "sales/ui/TFrmExtracto.h"
#include "sales/ui/TFrmFacturaDirecta.h"
#include "sales/ui/TFrmParamRelFacturas.h"
#include "sales/ui/TFrmParametrosExtracto.h"
#include "core/ui/NavigationBar.h"
#include "sales/ui/TFrmVencimientos.h"
#include "support/Screenshot.h"
#include "widgets/DBGrid.h"
#include "support/PdfText.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

// The dates of the test data are built on the current year, because the register opens on it the
// first time.
const int kYear = QDate::currentDate().year();
// Has to stay below kYear: constants of one source file are initialised in the order they are
// written.
const QString kSerie = QString::number(kYear);
// Colours as the settings keep them (blue in the high byte).
const int kColorEbro = 0x00FFCC99;

// Appends one row to a table that is already open. Fields that are not listed keep whatever the
// append gives them, so a test can rely just on those named in the call.
void fila(data::Table &t, const QList<QPair<const char *, QVariant>> &campos)
{
    t.append();
    for (const auto &[f, v] : campos)
        t[QLatin1String(f)].setValue(v);
    t.post();
}

// Runs while the data folder is being prepared, before the program opens its tables, so nothing
// needs refreshing afterwards. Each table has a block of its own and is gone before the next is
// opened.
void writeSales(const QString &general)
{
    data::Connection c(general);
    {
        data::Table t(c, "Config.DBF");
        t.open();
        fila(t, {{"NUMERO", "001"}, {"NOMBRE", "Moncayo"}, {"RAZONSOC", "Construcciones Moncayo, S.L."}, {"IVAGENERAL", 21.0}});
        // Company 002 is the one given a colour, which lets the register test recognise its row
        // when every company is listed.
        fila(t, {{"NUMERO", "002"}, {"NOMBRE", "Ebro"}, {"RAZONSOC", "Reformas del Ebro, S.L."}, {"IVAGENERAL", 21.0},
                 {"COLOR", kColorEbro}});
    }
    {
        data::Table t(c, "CLIENTES.dbf");
        t.open();
        fila(t, {{"CODI", "00001"}, {"NOM", "Promociones Almansa, S.A."}});
        fila(t, {{"CODI", "00002"}, {"NOM", "Comunidad Calle Mayor 4"}});
    }
    {
        data::Table t(c, "Bancos.dbf");
        t.open();
        fila(t, {{"BANC", "0001"}, {"NOMBANC", "Caja Rural de Aragón"}});
        fila(t, {{"BANC", "0002"}, {"NOMBANC", "Banco del Ebro"}});
    }
    {
        data::Table t(c, "Facturas.dbf");
        t.open();
        // Base and gross amount are the same, so there is no discount to reckon with, and the
        // totals the tests expect are simply the base plus 21 %.
        auto factura = [&](const char *emp, const char *tipo, const QString &serie, const char *num, const QDate &d, double base,
                           const char *cli, const char *nom, bool lck) {
            fila(t, {{"NUMEMP", emp}, {"TIPFACT", tipo}, {"SERIE", serie}, {"NUMFAC", num}, {"DATAFAC", d}, {"BASIMP", base},
                     {"IMPBRUT", base}, {"PORIVA", 21.0}, {"CLIENFAC", cli}, {"NOMFACT", nom}, {"LCK", lck}});
        };
        factura("001", "A", kSerie, "000001", QDate(kYear, 1, 31), 500, "00001", "Promociones Almansa, S.A.", false);
        factura("001", "D", kSerie, "000002", QDate(kYear, 2, 10), 100, "00001", "Promociones Almansa, S.A.", true);
        factura("001", "D", kSerie, "000003", QDate(kYear, 2, 20), 200, "00002", "Comunidad Calle Mayor 4", false);
        // The proforma shares company and number with the administration invoice 000001. What sets
        // them apart is the kind and the series, "PROF" in place of the year.
        factura("001", "P", "PROF", "000001", QDate(kYear, 3, 1), 900, "00002", "Comunidad Calle Mayor 4", false);
        factura("002", "D", kSerie, "000001", QDate(kYear, 2, 15), 1000, "00002", "Comunidad Calle Mayor 4", false);
    }
    {
        data::Table t(c, "Partes.dbf");
        t.open();
        // Two work reports of 11 and 12 January (10 + i), marked as billed by administration
        // invoice 000001. The test later opens the second and then deletes the invoice to see both
        // released.
        for (int i = 1; i <= 2; ++i)
            fila(t, {{"NUMPART", i}, {"NOBRA", "001/2026"}, {"DATA", QDate(kYear, 1, 10 + i)}, {"FACT", true},
                     {"NUMEMP", "001"}, {"SERIE", kSerie}, {"NUMFACT", "000001"}});
    }
    {
        data::Table t(c, "Vencimientos.dbf");
        t.open();
        // The due dates are those of company 001 in this year's series. They start unpaid and
        // unprinted, so a printed mark found later was put there by the test.
        auto vto = [&](const char *tip, const char *codi, const char *num, const QDate &d, double imp, const char *banc) {
            fila(t, {{"TIPCUEN", tip}, {"CODIPRO", codi}, {"NUMEMP", "001"}, {"SERIE", kSerie}, {"NUMFACT", num},
                     {"DATAFRA", QDate(kYear, 2, 20)}, {"DATAVTO", d}, {"IMPORT", imp}, {"DESCRIP", "Recibo 30 días"},
                     {"BANC", banc}, {"PAGAT", false}, {"IMP", false}});
        };
        // Invoice 000003 comes to 200 + 42 = 242, split into two due dates of 121; invoice 000002
        // comes to 100 + 21 = 121 in one. The three add up to 363, and bank 0002 has just the one
        // of 21 April.
        vto("C", "00002", "000003", QDate(kYear, 3, 22), 121, "0001");
        vto("C", "00002", "000003", QDate(kYear, 4, 21), 121, "0002");
        vto("C", "00001", "000002", QDate(kYear, 3, 12), 121, "0001");
    }
}

// Each test gets a program started afresh on the data of writeSales(). The prompt is declared
// before the program, which holds on to it while it runs.
class InvoiceRegisterProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<RunningProgram>(answers, [](bvtest::TestDataRoot &root) { writeSales(root.general()); });
        ASSERT_TRUE(program->session.main);
        // Queued before the events are processed, so that a question asked at start-up finds its
        // answer; the texts are then cleared to leave the tests a clean list.
        answers.answer(data::Answer::No);
        settle();
        answers.clear();
        program->main().resize(1366, 768);
        program->main().show();
        settle();
    }
    void TearDown() override
    {
        // The preview hook is global and would outlast the test, so it is cleared before the
        // program goes.
        reports::VistaPreviaHook = nullptr;
        program.reset();
    }
    TDMGeneral &dm() { return *program->session.general; }
    // The footer is asked for by column position, so the column is first found by its field. A
    // field without a column gives "?", which matches no amount and makes the comparison fail.
    QString footer(DBGrid &g, const QString &field)
    {
        const QList<GridColumn> cols = g.Columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].fieldName == field)
                return g.FooterText(i);
        return "?";
    }
    // A click on the register's tab `tab`.
    void pestana(TFrmControlFacturas &w, int tab)
    {
        // Clicks the middle of the tab, as a user would. A failed ASSERT here ends just this
        // helper, and the calling test carries on.
        apptest::clic(w.TabSet, w.TabSet->tabRect(tab).center());
        ASSERT_EQ(w.TabSet->currentIndex(), tab);
    }
    // Walks the dataset the register shows, so it lists what the current tab, year and company
    // filter let through. It leaves the cursor at the end: a test that needs a certain invoice has
    // to locate it afterwards.
    QStringList numbers()
    {
        QStringList out;
        data::Dataset &f = *dm().Facturas;
        for (f.first(); !f.eof(); f.next())
            out << f["NUMEMP"].asString() + "/" + f["NUMFAC"].asString();
        return out;
    }

    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(InvoiceRegisterProgram, TheRegisterListsDeletesFindsAndPrintsARelation)
{
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Find("ControldeFacturas")->isEnabled());
    main.Acciones->Trigger("ControldeFacturas");
    settle();
    ASSERT_TRUE(FrmControlFacturas);
    TFrmControlFacturas &w = *FrmControlFacturas;
    EXPECT_EQ(w.windowTitle(), "Control de Facturas");

    pestana(w, sales::PestanaDirectas);
    EXPECT_EQ(numbers(), (QStringList{"001/000002", "001/000003"}));
    // 100 + 200 = 300 of base, and with 21 % of VAT 363. The direct invoice of company 002 must
    // not be counted yet.
    EXPECT_EQ(footer(*w.FacturasGrd, "BASIMP"), "300,00");
    EXPECT_EQ(footer(*w.FacturasGrd, "TOTFACTURA"), "363,00");
    EXPECT_TRUE(w.NuevaFacturaBtn->isEnabled());

    // Every company: the other company's invoice comes in, painted in its colour.
    apptest::clic(w.TodasChk);
    ASSERT_TRUE(w.TodasChk->isChecked());
    // Every company in kind, series and number order.
    EXPECT_EQ(numbers(), (QStringList{"002/000001", "001/000002", "001/000003"}));
    // The 1000 of company 002 comes in: 1300 of base and 273 of VAT make 1573.
    EXPECT_EQ(footer(*w.FacturasGrd, "TOTFACTURA"), "1.573,00");
    // CellColors() is asked about a field of the current record, and numbers() has just run to the
    // end, so the invoice of company 002 is located first.
    ASSERT_TRUE(dm().Facturas->locate("NUMEMP", {"002"}));
    GridCellStyle style;
    w.FacturasGrd->Model()->CellColors(dm().Facturas->fieldByName("NUMFAC"), style);
    // The stored 0x00FFCC99 has blue FF, green CC and red 99, while QColor takes red first: 99,
    // CC, FF.
    EXPECT_EQ(style.background, QColor(0x99, 0xCC, 0xFF));
    settle();
    bvtest::Screenshot(main, "control-facturas");
    // Unticked again, because the lists expected on the tabs that follow are those of company 001.
    apptest::clic(w.TodasChk);
    ASSERT_FALSE(w.TodasChk->isChecked());

    // Proformas of the year, though their series is "PROF"; "Posición Global" hides the year.
    pestana(w, sales::PestanaProformas);
    EXPECT_EQ(numbers(), QStringList{"001/000001"});
    EXPECT_EQ(dm().Facturas->fieldByName("SERIE").asString(), "PROF");
    EXPECT_FALSE(w.NuevaFacturaBtn->isEnabled());
    pestana(w, sales::PestanaPosicionGlobal);
    EXPECT_FALSE(w.AnyEdt->isVisible());
    // The administration invoice, the two direct ones and the proforma, four in all. The invoice
    // of company 002 stays out.
    EXPECT_EQ(numbers().size(), 4);

    // A double click on a report the administration invoice billed opens it through the
    // work-report windows' service, which the program fills at start-up.
    pestana(w, sales::PestanaAdministracion);
    ASSERT_TRUE(core::servicios().partes.abreParte);
    // The service is kept and replaced by one that notes down what it is asked to open, so no
    // report window appears. The replacement holds a reference to a local list, so the original is
    // put back straight after the double click.
    const auto abreParte = core::servicios().partes.abreParte;
    QStringList abiertos;
    core::servicios().partes.abreParte = [&](const QString &obra, const QString &, const QString &, const QDate &fecha) {
        abiertos << obra + QLatin1Char(' ') + fecha.toString(QStringLiteral("dd/MM/yyyy"));
        return true;
    };
    dm().PartesdeFactura->refresh();
    ASSERT_EQ(dm().PartesdeFactura->recordCount(), 2);
    // The invoice's reports shown under it, the second one's row double-clicked.
    if (!w.VerDetalle->isChecked())
        apptest::clic(w.VerDetalle);
    // Row 1 is the second report. The rectangle is in the coordinates of the viewport, which is
    // why the click goes to the viewport and not to the grid.
    const QRect segunda = w.DetalleFacGrd->visualRect(w.DetalleFacGrd->model()->index(1, 0));
    ASSERT_TRUE(segunda.isValid());
    apptest::dobleClic(w.DetalleFacGrd->viewport(), segunda.center());
    core::servicios().partes.abreParte = abreParte;
    // The second report was written with day 10 + 2, hence 12 January.
    EXPECT_EQ(abiertos, QStringList{QStringLiteral("001/2026 12/01/%1").arg(kYear)});

    // A locked invoice is not deleted; an administration invoice frees its work reports.
    pestana(w, sales::PestanaDirectas);
    // 000002 is the invoice written with LCK set.
    ASSERT_TRUE(dm().Facturas->locate("NUMFAC", {"000002"}));
    ASSERT_TRUE(apptest::menuContextual(w.FacturasGrd->viewport(), "&Eliminar Factura...",
                                        w.FacturasGrd->visualRect(w.FacturasGrd->currentIndex()).center()));
    // The refusal has to be the single text: a confirmation asked before it would show up in the
    // list as well.
    EXPECT_EQ(answers.texts(), QStringList{"No se puede borrar la factura. Está Bloqueada"});
    answers.clear();
    pestana(w, sales::PestanaAdministracion);
    ASSERT_EQ(numbers(), QStringList{"001/000001"});
    // Queued before the click, because the question is asked and answered while the click is being
    // handled.
    answers.answer(data::Answer::Yes);
    apptest::clic(w.BorrarFactBtn);
    // value(0) gives an empty string when there was no question, so the check fails instead of
    // reading past the end of the list.
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar la factura ?");
    answers.clear();
    EXPECT_TRUE(numbers().isEmpty());
    {
        // Read through a separate table, so what is checked is the stored state of the work
        // reports and not what a grid still shows.
        data::Table p(*dm().BravonettaGeneral, "Partes.dbf");
        p.open();
        for (p.first(); !p.eof(); p.next())
            EXPECT_FALSE(p["FACT"].asBoolean() || !p["NUMFACT"].asString().isEmpty()) << p["NUMPART"].asInteger();
    }

    // "123"-style search: "3" finds 000003 of the current year.
    pestana(w, sales::PestanaDirectas);
    // Moves the cursor to 000002, so that ending on 000003 can only come from the search.
    dm().Facturas->first();
    {
        workstest::ModalScript busca;
        busca.then([](QWidget &dlg) {
            auto &d = static_cast<TFrmBuscaFacturas &>(dlg);
            // The dialog offers this year's series by itself, so typing the number is enough.
            EXPECT_EQ(d.SerieEdt->text(), kSerie);
            apptest::escribe(d.NumFraEdt, "3");
            apptest::clic(d.AceptarBtn);
        });
        apptest::clic(w.BuscarBtn);
        EXPECT_EQ(busca.seen(), 1);
    }
    EXPECT_EQ(dm().Facturas->fieldByName("NUMFAC").asString(), "000003");
    {
        workstest::ModalScript busca;
        busca.then([](QWidget &dlg) {
            auto &d = static_cast<TFrmBuscaFacturas &>(dlg);
            // No invoice has the number 77, so the search must end in a message.
            apptest::escribe(d.NumFraEdt, "77");
            apptest::clic(d.AceptarBtn);
        });
        apptest::clic(w.BuscarBtn);
        EXPECT_EQ(busca.seen(), 1);
    }
    EXPECT_EQ(answers.texts(), QStringList{"El número de Factura NO existe"});
    answers.clear();

    // The due-date pane: a receipt printed (here previewed) is marked printed.
    if (!w.VencBtn->isChecked())
        apptest::clic(w.VencBtn);
    EXPECT_TRUE(w.VencimientosGrd->isVisible());
    data::Dataset &vf = *dm().VencimientosFactura;
    // Two due dates belong to 000003 and one to 000002, so this also shows that the failed search
    // left the cursor on 000003.
    ASSERT_EQ(vf.recordCount(), 2);
    vf.first();
    {
        // Collects what is printed while it exists. The block ends it, and the script with it,
        // before others are made for the relation.
        apptest::Impresos impresos;
        workstest::ModalScript elige;
        // The script takes the preview button of the report chooser, and this too has to count as
        // printed.
        elige.then([](QWidget &d) { apptest::clic(static_cast<TFrmSelectInformes &>(d).PrevBtn); });
        ASSERT_TRUE(apptest::menuContextual(w.VencimientosGrd->viewport(), "Imprimir Recibo...", QPoint(8, 8)));
        EXPECT_EQ(impresos.cuantos(), 1);
    }
    // The receipt report prints every receipt of the invoice: each is marked printed.
    vf.refresh();
    vf.first();
    EXPECT_TRUE(vf.fieldByName("IMP").asBoolean());
    vf.next();
    EXPECT_TRUE(vf.fieldByName("IMP").asBoolean());

    // The list as a workbook in the folder given.
    QTemporaryDir carpeta;
    // The folder is passed in, so no dialog has to be answered.
    w.Exportar(carpeta.path());
    // QFileInfo gives size 0 for a file that does not exist, so this covers both a missing and an
    // empty workbook.
    EXPECT_TRUE(QFileInfo(carpeta.filePath("Facturas.xlsx")).size() > 0);

    // The relation of the "Directas" tab, to PDF and read back.
    apptest::Impresos impresos("relacion-facturas");
    workstest::ModalScript relacion;
    // Two windows come one after the other, the parameters and then the report chooser, and the
    // steps are added in that order.
    relacion.then([](QWidget &dlg) {
        auto &d = static_cast<TFrmParamRelFacturas &>(dlg);
        EXPECT_EQ(d.TipoFraCombo->currentText(), "Directas");
        EXPECT_EQ(d.DesdeFechaEdt->date(), QDate(kYear, 1, 1));
        bvtest::Screenshot(d, "relacion-facturas-parametros");
        auto *aceptar = d.findChild<QPushButton *>("AceptarBtn");
        ASSERT_TRUE(aceptar);
        apptest::clic(aceptar);
    });
    relacion.then([](QWidget &d) { apptest::clic(static_cast<TFrmSelectInformes &>(d).PrevBtn); });
    apptest::clic(w.ImprimirBtn);
    ASSERT_EQ(impresos.cuantos(), 1);
    const QString printed = impresos.ultimo().texto();
    // Both direct invoices have to appear, with the same 363,00 that the footer of the tab showed.
    for (const char *want : {"RELACIÓN DE FACTURAS", "Facturas Tipo Directas", "000002", "000003", "Promociones Almansa",
                             "363,00"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();
    // The proforma's series is a text found nowhere else in the data, so its absence shows that
    // the relation kept to the kind of the tab.
    EXPECT_FALSE(printed.contains("PROF")) << printed.toStdString();
}

TEST_F(InvoiceRegisterProgram, TheDirectInvoiceAndTheStatementSearchInvoices)
{
    TFrmMain &main = program->main();
    main.Acciones->Trigger("FacturaDirecta");
    settle();
    ASSERT_TRUE(FrmFacturaDirecta);
    ASSERT_TRUE(FrmFacturaDirecta->BuscaBtn->isEnabled());
    // A range left on the dataset could hide the direct invoices from locate(), so it is lifted
    // first.
    dm().Facturas->cancelRange();
    ASSERT_TRUE(dm().Facturas->locate("TIPFACT", {"D"}));
    apptest::clic(FrmFacturaDirecta->BuscaBtn);
    ASSERT_TRUE(FrmControlFacturas);
    // The search button opens the register on the tab that matches the kind of the invoice in
    // hand.
    EXPECT_EQ(FrmControlFacturas->TabSet->currentIndex(), sales::PestanaDirectas);

    main.Acciones->Trigger("CuentasClientes");
    settle();
    ASSERT_TRUE(FrmExtracto);
    TFrmExtracto &e = *FrmExtracto;
    ASSERT_TRUE(e.BuscaFacturaBtn->isEnabled());
    // The client is chosen first, because this search looks among his invoices alone and has a
    // message of its own.
    apptest::escribe(e.CodiEdt, "00001");
    answers.clear();   // the balances' progress bar
    workstest::ModalScript busca;
    busca.then([](QWidget &dlg) {
        auto &d = static_cast<TFrmBuscaFacturas &>(dlg);
        apptest::escribe(d.NumFraEdt, "9");
        apptest::clic(d.AceptarBtn);
    });
    apptest::clic(e.BuscaFacturaBtn);
    EXPECT_EQ(busca.seen(), 1);
    EXPECT_EQ(answers.texts(), QStringList{"El número de Factura NO existe para este Cliente"});
}

TEST_F(InvoiceRegisterProgram, ClientDueDatesByBankAndTheControlsReceipt)
{
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Find("VencimientosdeClientes1")->isEnabled());
    ASSERT_TRUE(main.Acciones->Find("VencimientosPagos")->isEnabled());
    main.Acciones->Trigger("VencimientosdeClientes1");
    settle();
    ASSERT_TRUE(FrmVencimientos);
    TFrmVencimientos &w = *FrmVencimientos;
    EXPECT_EQ(w.windowTitle(), "Control de Vencimientos [Clientes]");
    data::Dataset &v = *dm().VencimientosAux;
    // The three due dates of the data, from both banks and both clients, before a bank is chosen.
    EXPECT_EQ(v.recordCount(), 3);
    // A bank: only that bank's client due dates, named after the client.
    apptest::eligeEnLista(w.NomBancCombo, "Banco del Ebro");
    ASSERT_EQ(v.recordCount(), 1);
    v.first();
    EXPECT_EQ(v["NOMPROVEEDOR"].asString(), "Comunidad Calle Mayor 4");
    // The one due date written for bank 0002.
    EXPECT_EQ(v.fieldByName("DATAVTO").asDate(), QDate(kYear, 4, 21));
    // Back to the first entry of the list, which lifts the bank filter: the listing below expects
    // both clients and the full 363,00.
    apptest::eligeEnLista(w.NomBancCombo, w.NomBancCombo->itemText(0));
    bvtest::Screenshot(main, "vencimientos-clientes");

    // The listing prints the client due dates with the clients' names.
    apptest::Impresos impresos("vencimientos-clientes");
    {
        // Its dates asked once: the script ends with its block, or it would reject the next window.
        workstest::ModalScript fechas;
        fechas.then([](QWidget &dlg) {
            auto &d = static_cast<TFrmParametrosExtracto &>(dlg);
            // The whole year is asked for, so none of the three due dates is left out by its date.
            apptest::escribeFecha(d.FecIniEdt, QDate(kYear, 1, 1));
            apptest::escribeFecha(d.FecFinEdt, QDate(kYear, 12, 31));
            apptest::clic(d.AceptarBtn);
        });
        // The menu entry speaks of suppliers, but with the clients' window open it has to print
        // the clients' due dates, as the texts checked below show.
        ASSERT_TRUE(apptest::menuDeBoton(apptest::barraNavegacion(main).ImprimirBtn, "Vencimientos de Proveedores"));
        EXPECT_EQ(fechas.seen(), 1);
        ASSERT_EQ(impresos.cuantos(), 1);
        const QString printed = impresos.ultimo().texto();
        for (const char *want : {"Comunidad Calle Mayor 4", "Promociones Almansa", "363,00"})
            EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();
        // Its account column is titled by whose due dates these are.
        EXPECT_TRUE(printed.contains("CLIENTE")) << printed.toStdString();
        EXPECT_FALSE(printed.contains("PROVEEDOR")) << printed.toStdString();
    }

    QTemporaryDir carpeta;
    w.Exportar(carpeta.path());
    EXPECT_TRUE(QFileInfo(carpeta.filePath("Vencimientos de Clientes.xlsx")).size() > 0);

    // The control of the year's client due dates: a receipt printed turns its row green.
    ASSERT_TRUE(main.Acciones->Find("ControldeVencimientos")->isEnabled());
    main.Acciones->Trigger("ControldeVencimientos");
    settle();
    ASSERT_TRUE(FrmControlVencimientos);
    TFrmControlVencimientos &c = *FrmControlVencimientos;
    data::Dataset &cv = *dm().VencimientosFacturaAux;
    // The control window has a dataset of its own, and it has to show the same three client due
    // dates.
    EXPECT_EQ(cv.recordCount(), 3);
    settle();
    bvtest::Screenshot(main, "control-vencimientos");
    cv.first();
    workstest::ModalScript elige;
    elige.then([](QWidget &d) { apptest::clic(static_cast<TFrmSelectInformes &>(d).PrevBtn); });
    ASSERT_TRUE(apptest::menuContextual(c.ControlVencimientosGrd->viewport(), "Imprimir Recibo...", QPoint(8, 8)));
    EXPECT_EQ(elige.seen(), 1);
    // The collector made for the listing is still at work, so the receipt is the second document:
    // 1 + 1.
    EXPECT_EQ(impresos.cuantos(), 2);
    // Read without a refresh: the window's own dataset has to show the mark already, since the
    // colour of the row is taken from it.
    EXPECT_TRUE(cv.fieldByName("IMP").asBoolean());
    GridCellStyle style;
    c.ControlVencimientosGrd->Model()->CellColors(cv.fieldByName("DESCRIP"), style);
    EXPECT_EQ(style.background, QColor(0xC0, 0xDC, 0xC0));
}

// Changes the year, the tab and the due-dates pane, closes the window and opens it again. The
// second window has to take the three from what the first one kept.
TEST_F(InvoiceRegisterProgram, TheRegisterKeepsItsYearTabAndPanesBetweenRuns)
{
    TFrmMain &main = program->main();
    main.Acciones->Trigger("ControldeFacturas");
    settle();
    ASSERT_TRUE(FrmControlFacturas);
    EXPECT_EQ(FrmControlFacturas->AnyEdt->value(), kYear);
    pestana(*FrmControlFacturas, sales::PestanaDirectas);
    // A year without invoices is chosen on purpose, so that the empty list at the end shows the
    // year was applied and not merely displayed.
    apptest::escribe(FrmControlFacturas->AnyEdt, QString::number(kYear - 2));
    ASSERT_EQ(FrmControlFacturas->AnyEdt->value(), kYear - 2);
    // Earlier tests of this process may have left the due-dates pane shown: it is turned over
    // from whatever it is.
    const bool venc = !FrmControlFacturas->VencBtn->isChecked();
    apptest::clic(FrmControlFacturas->VencBtn);
    apptest::clic(FrmControlFacturas->CerrarBtn);
    // The pointer has to be null after closing, or the next opening could show the same window and
    // prove nothing about what was kept.
    ASSERT_FALSE(FrmControlFacturas);

    main.Acciones->Trigger("ControldeFacturas");
    settle();
    ASSERT_TRUE(FrmControlFacturas);
    EXPECT_EQ(FrmControlFacturas->AnyEdt->value(), kYear - 2);
    EXPECT_EQ(FrmControlFacturas->TabSet->currentIndex(), sales::PestanaDirectas);
    EXPECT_EQ(FrmControlFacturas->VencBtn->isChecked(), venc);
    // The year shown is the one the invoices are taken from: none of the invoices is of it.
    EXPECT_TRUE(numbers().isEmpty());
}

} // namespace

namespace {

// The due dates of invoice `clave` as the file keeps them: "DD/MM/YYYY amount printed?".
struct Vencimiento {
    QDate fecha;
    // Whole cents, so that sums and comparisons are exact, which they would not be with
    // floating-point amounts.
    qint64 centimos = 0;
    bool impreso = false;
};
QList<Vencimiento> vencimientos(TDMGeneral &dm, const sales::ClaveFactura &clave)
{
    // Reads the file through a table of its own. Rows match on company, series and number, trimmed
    // on both sides, and come back in the order of the table. An amount of 605,00 becomes 60500;
    // rounding keeps a value such as 604.9999 from losing a cent.
    data::Table t(*dm.BravonettaGeneral, "Vencimientos.dbf");
    t.open();
    QList<Vencimiento> out;
    for (t.first(); !t.eof(); t.next())
        if (t["NUMEMP"].asString().trimmed() == clave.numEmp.trimmed() && t["SERIE"].asString().trimmed() == clave.serie.trimmed() &&
            t["NUMFACT"].asString().trimmed() == clave.numero.trimmed())
            out << Vencimiento{t["DATAVTO"].asDate(), qRound64(t["IMPORT"].asFloat() * 100), t["IMP"].asBoolean()};
    return out;
}

// As the program writes amounts: "1.210,00".
QString importe(qint64 centimos)
{
    // The pattern is written with a comma for thousands and a point for decimals, but the text
    // comes out the Spanish way: 121000 cents give "1.210,00".
    return data::FormatFloat(QStringLiteral("###,###,##0.00"), double(centimos) / 100);
}

} // namespace

// A firm's invoice as the program issued it: its due dates share its total to the cent, the
// register's "Imprimir Recibo..." prints a receipt of each due date with its date and amount,
// and every receipt printed is marked printed in the file.
TEST(InvoiceReceipts, TheReceiptsOfAnIssuedInvoiceArePrintedWithTheirAmountsAndMarked)
{
    apptest::ReadyFirm f;
    ASSERT_TRUE(f.listo());
    // The independent figure: what the client's entry of the invoice asks him to pay.
    qint64 total = 0;
    {
        data::Table s(*f.dm().BravonettaGeneral, "Saldos.dbf");
        s.open();
        // Adds up the charges with the invoice's series and number, in cents, to have a figure
        // that does not come from the due dates under test.
        for (s.first(); !s.eof(); s.next())
            if (s["SERIE"].asString().trimmed() == f.factura.serie && s["NUMFACT"].asString().trimmed() == f.factura.numero)
                total += qRound64(s["DEBSAL"].asFloat() * 100);
    }
    // 100000 cents of base and 21000 of VAT. It is asserted because the rest of the test is
    // measured against it.
    ASSERT_EQ(total, 121000);   // 1.000,00 and 21 % of VAT
    // Taken before printing: it shows that nothing was marked yet, and it gives the dates and
    // amounts the receipts must carry.
    const QList<Vencimiento> antes = vencimientos(f.dm(), f.factura);
    ASSERT_EQ(antes.size(), 2);
    qint64 suma = 0;
    for (const Vencimiento &v : antes) {
        suma += v.centimos;
        EXPECT_FALSE(v.impreso);
    }
    // Splitting the total in two must not lose or add a cent in the rounding.
    EXPECT_EQ(suma, total);

    ASSERT_TRUE(f.main().Acciones->Trigger("ControldeFacturas"));
    settle();
    ASSERT_TRUE(FrmControlFacturas);
    TFrmControlFacturas &w = *FrmControlFacturas;
    apptest::clic(w.TabSet, w.TabSet->tabRect(sales::PestanaDirectas).center());
    // The register keeps the year it showed last: this year's, typed.
    apptest::escribe(w.AnyEdt, QString::number(f.hoy.year()));
    // The firm has this one invoice, so it is the current one and the pane below shows its due
    // dates.
    ASSERT_EQ(f.dm().Facturas->recordCount(), 1);
    // The pane may have been left open by an earlier run of the register, and a click would then
    // hide it.
    if (!w.VencBtn->isChecked())
        apptest::clic(w.VencBtn);
    ASSERT_TRUE(w.VencimientosGrd->isVisible());

    apptest::Impresos impresos("recibos-factura");
    workstest::ModalScript elige;
    elige.then([](QWidget &d) { apptest::clic(static_cast<TFrmSelectInformes &>(d).PrevBtn); });
    ASSERT_TRUE(apptest::menuContextual(w.VencimientosGrd->viewport(), "Imprimir Recibo...", QPoint(8, 8)));
    EXPECT_EQ(elige.seen(), 1);
    // One document for both receipts; if it is missing, the texts of the prompt are shown to say
    // why.
    ASSERT_EQ(impresos.cuantos(), 1) << f.answers.texts().join('|').toStdString();
    const QString impreso = impresos.ultimo().texto();
    for (const Vencimiento &v : antes) {
        EXPECT_TRUE(impreso.contains(v.fecha.toString("dd/MM/yyyy"))) << v.fecha.toString().toStdString() << "\n"
                                                                      << impreso.toStdString();
        // The amount is looked for exactly as the program writes it, so a receipt with the right
        // figure in another format would fail too.
        EXPECT_TRUE(impreso.contains(importe(v.centimos))) << importe(v.centimos).toStdString() << "\n" << impreso.toStdString();
    }
    // The file is read again, since `antes` is a copy made before printing and its marks do not
    // change.
    for (const Vencimiento &v : vencimientos(f.dm(), f.factura))
        EXPECT_TRUE(v.impreso) << v.fecha.toString().toStdString();
}
