// Cost control by chapters in the real program: opened from the "Costes" menu on a works with a
// budget, two supplier invoices, a direct cost, a client entry and labour lines; chapters made,
// deleted and restructured, direct costs entered, cancelled and deleted; the works changed; a
// purchase followed from the warehouse to the chapter its invoice is charged to.

#include "RunningProgram.h"
#include "data/FormatFloat.h"
#include "works/ModalScript.h"

#include "core/PimbrelData.h"
#include "data/Currency.h"
#include "core/ui/TInputBoxFrm.h"
#include "costs/ui/TFrmCosteDirecto.h"
#include "costs/ui/TFrmCosteFacturas.h"
#include "costs/ui/TFrmCostePartidas.h"
#include "costs/ui/TFrameParamCostes.h"
#include "costs/ui/TFrmCreaCapCost.h"
#include "costs/ui/TFrmImputaCostes.h"
#include "purchasing/ui/TFrmFacturaCompra.h"
#include "purchasing/ui/TFrmMovimientosAlmacen.h"
#include "purchasing/ui/TFrmSuministros.h"
#include "report/PageRenderer.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrameListado.h"
#include "support/Screenshot.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"
#include "widgets/TEditorNum.h"
#include "workreports/ui/TFrmPartes.h"
#include "works/FiebdcImport.h"
#include "works/FiebdcReader.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QApplication>
#include <QtTest/QTest>

namespace {

using workstest::ModalScript;
const QString kObra = QStringLiteral("001/2026");
using R = std::vector<std::pair<const char *, QVariant>>;

void fill(const QString &folder, const char *table, const std::vector<R> &rows)
{
    data::Connection c(folder);
    data::Table t(c, table);
    t.open();
    for (const auto &row : rows) {
        t.append();
        for (const auto &[f, v] : row)
            t[f].setValue(v);
        t.post();
    }
}

void prepare(bvtest::TestDataRoot &root)
{
    const QString casa = root.path() + "/Casa";
    auto row = [](const char *cap, const char *subcap, const char *master, const char *codigo, const char *denom, int nivel,
                  double orden, double premob = 0, double cant = 0) {
        return R{{"NOBRA", kObra},   {"NUMPRE", "0001"}, {"CAP", cap},     {"SUBCAP", subcap},
                 {"MASTER", master}, {"CODIGO", codigo}, {"NIVEL", nivel}, {"ORDEN", orden},
                 {"DENOMPRE", QString::fromUtf8(denom)}, {"PREMOB", premob}, {"CANT", cant}};
    };
    fill(casa, "CODPRE.DBF",
         {row("00", "0000", "00", "00", "Casa de campo", 0, 1), row("01", "0000", "00", "01", "Cimentación", 1, 1),
          row("01", "0001", "01", "E01", "Excavación", 9, 1, 12, 10), row("02", "0000", "00", "02", "Estructura", 1, 2),
          row("02", "0001", "02", "E02", "Pilares", 9, 1, 300, 2)});
    const QDate d(2026, 3, 2);
    fill(root.general(), "Partes.dbf",
         {R{{"NUMPART", 1}, {"NOBRA", kObra}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", d},
            {"DESCTREB", "Excavación de zanjas"}}});
    auto labour = [&](const char *cap, double hn, double he) {
        return R{{"NUMPART", 1},  {"NOBRA", kObra}, {"NUMPRE", "0001"},   {"TIPO", "A"},        {"DATA", d},
                 {"CODI", "00001"}, {"NOMBRE", "ANTONIO GARCÍA LÓPEZ"}, {"CODCATE", "001"}, {"CANTHN", hn},
                 {"CANTHE", he},  {"PREUCOSTHN", 15.0}, {"PREUCOSTHE", 25.0}, {"CAPCOST", cap},
                 {"PARTCOST", *cap ? "0001" : ""}, {"MASTERCOST", *cap ? "01" : ""}, {"CANTFACT", hn + he}};
    };
    fill(root.general(), "PartePersonal.dbf", {labour("01", 8, 2), labour("", 4, 0)});
    // The item "Excavación": 10 certified; per unit, 10 of labour and 15 of materials budgeted.
    fill(casa, "CODCERT.DBF",
         {R{{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"CAP", "01"}, {"SUBCAP", "0001"}, {"MASTER", "01"}, {"NIVEL", 9},
            {"ORDEN", 1.0}, {"CODIGO", "E01"}, {"CANTCERT", 10.0}, {"PREMAT", 25.0}, {"PREMOB", 12.0}}});
    auto descomp = [](const char *tipo, const char *codigo, const char *desc, double cant, double pcost) {
        return R{{"NPRE", kObra}, {"NUMPRE", "0001"}, {"CAP", "01"},  {"SUBCAP", "0001"},   {"MASTER", "01"},
                 {"TIPO", tipo},  {"CODIGO", codigo}, {"DESCLINEA", desc}, {"CANT", cant}, {"FACTOR", 1.0},
                 {"PCOST", pcost}};
    };
    fill(casa, "DESCOMP.DBF",
         {descomp("0", "MO001", "Peón ordinario", 0.5, 20), descomp("1", "000000000000123", "Cemento", 1, 15)});
    auto material = [](const QDate &fecha, double precio) {
        return R{{"NUMPARTE", 1},      {"NOBRA", kObra},     {"NUMPRE", "0001"}, {"TIPO", "M"},     {"DATA", fecha},
                 {"CODMAT", "000000000000123"}, {"DESC", "Cemento"}, {"UD", "SAC"}, {"CANT", 1.0}, {"PREUCOST", precio},
                 {"CAPCOST", "01"},    {"PARTCOST", "0001"}, {"MASTERCOST", "01"}};
    };
    fill(root.general(), "ParteMaterial.dbf", {material(d, 10), material(d.addDays(1), 20)});
    // The delivery attached to supplier invoice 1: 10 at 50 less 10 %.
    fill(root.general(), "ParteMaterial.dbf",
         {R{{"NOBRA", kObra}, {"DATA", d}, {"CODMAT", "000000000000456"}, {"DESC", "Hormigón HA-25"}, {"CANT", 10.0},
            {"PREUCOST", 50.0}, {"DTO", 10.0}, {"NUMAP", 1}, {"NUMDOCPRO", "ALB-778"}, {"CODIPRO", "00012"}}});
    fill(root.general(), "Profesiones.dbf", {R{{"CODI", "001"}, {"DESCCURTA", "OFICIAL 1ª"}, {"GRUPO", "OFICIALES"}}});
    fill(root.general(), "PROVEEDOR.dbf", {R{{"CODI", "00012"}, {"NOM", "HORMIGONES DEL NORTE, S.L."}}});
    auto entry = [](const char *tipo, int numap, const char *cap, double importe, const char *concepto) {
        return R{{"TIPCUEN", tipo}, {"NUMAP", numap}, {"CODI", "00012"}, {"OBRA", kObra}, {"NUMPRE", "0001"},
                 {"CAP", cap},      {"IMPORTE", importe}, {"IVA", 21.0}, {"DATAFAC", QDate(2026, 3, 5)},
                 {"CONCEPTO", QString::fromUtf8(concepto)}};
    };
    fill(root.general(), "Saldos.dbf",
         {entry("P", 1, "02", 1000, "Fra. 45 hormigón HA-25"), entry("X", 0, "01", 250, "Alquiler de grupo electrógeno"),
          entry("C", 2, "01", 5000, "Certificación 1"), entry("P", 3, "", 400, "Fra. 46 sin capítulo")});
    fill(root.general(), "Config.DBF", {R{{"NUMERO", "001"}, {"RAZONSOC", "Construcciones Bravo"}, {"IVAGENERAL", 21.0}, {"IVAREDUCID", 10.0},
                                               {"DECPRPRE", 2}}});   // budgets' unit prices at two decimals
}

class CostControlWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = std::make_unique<RunningProgram>(answers, prepare);
        ASSERT_TRUE(program->session.main);
        registerWorks(program->session);
        program->main().resize(1366, 768);
        settle();
        program->session.general->ObraActual = kObra;
    }
    void TearDown() override { program.reset(); }
    TDMGeneral &dm() { return *program->session.general; }
    void shot(const char *name)
    {
        TFrmMain &main = program->main();
        main.resize(1366, 768);
        settle();
        // As the program opens it: over the whole client area of the main window.
        if (QMdiSubWindow *sub = main.MdiArea->activeSubWindow())
            sub->setGeometry(QRect(QPoint(0, 0), main.MdiArea->viewport()->size()));
        settle();
        bvtest::Screenshot(main, name);
    }
    TFrmCosteFacturas &open(const char *command)
    {
        TFrmMain &main = program->main();
        EXPECT_TRUE(main.Acciones->Find(command)->isEnabled()) << command;
        EXPECT_TRUE(main.Acciones->Trigger(command));
        settle();
        EXPECT_TRUE(FrmCosteFacturas);
        return *FrmCosteFacturas;
    }
    int rows(const QString &folder, const char *table)
    {
        data::Connection c(folder);
        data::Table t(c, table);
        t.open();
        return t.recordCount();
    }
    int directCosts()
    {
        data::Connection c(program->root.general());
        data::Table t(c, "Saldos.dbf");
        t.open();
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += t["TIPCUEN"].asString() == "X";
        return n;
    }

    data::ScriptedPrompt answers;
    std::unique_ptr<RunningProgram> program;
};

TEST_F(CostControlWindows, EveryEntryOpensTheWindowOnTheCurrentWorks)
{
    for (const char *command : {"Costeporindustriales", "ResumenCoste", "ToolButton22"}) {
        TFrmCosteFacturas &w = open(command);
        EXPECT_EQ(w.ObraEdt->text(), kObra) << command;
        w.close();
        settle();
        EXPECT_FALSE(FrmCosteFacturas) << command;
    }
}

// The budget figures are the budget's own: each item rounded to cents once, then summed, as
// the budget editor and the certification add them (three items of 12,35 x 1,333 = 16,46255
// make 49,38, not the 49,39 of the unrounded products).
TEST_F(CostControlWindows, BudgetFiguresAddTheItemsAsTheBudgetRoundsThem)
{
    const QString casa = program->root.path() + "/Casa";
    std::vector<R> items;
    for (int i = 0; i < 3; ++i)
        items.push_back(R{{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"CAP", "02"}, {"SUBCAP", QString("000%1").arg(i + 2)},
                          {"MASTER", "02"}, {"CODIGO", QString("E1%1").arg(i)}, {"NIVEL", 9}, {"ORDEN", double(i + 2)},
                          {"DENOMPRE", "Zuncho"}, {"PREMOB", 12.35}, {"CANT", 1.333}});
    fill(casa, "CODPRE.DBF", items);

    // The independent figure: the stored items, each rounded to cents, summed in cents.
    auto budget = [&](const QString &cap) {
        data::Connection c(casa);
        data::Table t(c, "CODPRE.DBF");
        t.open();
        qint64 cents = 0;
        for (t.first(); !t.eof(); t.next())
            if (t["NIVEL"].asInteger() == 9 && (cap.isEmpty() || t["CAP"].asString().trimmed() == cap))
                cents += qRound64(data::RoundDec(data::RoundDec(t["PREMOB"].asFloat(), 2) * t["CANT"].asFloat(), 2) * 100);
        return data::FormatFloat("###,###,##0.00", double(cents) / 100) + " ";
    };
    ASSERT_EQ(budget(""), "769,38 ");

    TFrmCosteFacturas &w = open("Costeporindustriales");
    EXPECT_EQ(w.TotalPresupObraLbl->text(), budget(""));
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("02 - Estructura"));
    settle();
    EXPECT_EQ(w.TotalPresupCapLbl->text(), budget("02"));
}

TEST_F(CostControlWindows, TreeTotalsAndNodeFigures)
{
    TFrmCosteFacturas &w = open("Costeporindustriales");
    // The first opening copied the budget's roots and chapters.
    ASSERT_TRUE(w.BuscaNodo("0001 - Casa de campo"));
    ASSERT_TRUE(w.BuscaNodo("01 - Cimentación"));
    ASSERT_TRUE(w.BuscaNodo("02 - Estructura"));
    EXPECT_EQ(w.NumCapitulos(), 2);
    // Works: entries 1000 (P) + 250 (X) with a chapter; labour 10 h + 4 h at 15; budget 120 + 600.
    EXPECT_EQ(w.TotalCosteObraLbl->text(), "1.460,00 ");
    EXPECT_EQ(w.TotalPresupObraLbl->text(), "720,00 ");
    w.VerManodeObraBtn->setChecked(true);
    shot("TFrmCosteFacturas");

    w.EstructuraTree->setCurrentItem(w.BuscaNodo("01 - Cimentación"));
    EXPECT_EQ(w.Facturas->recordCount(), 1);   // the client entry of chapter 01 is no cost
    // A direct cost has no delivery lines: not the report lines that belong to no entry either.
    EXPECT_EQ(w.DetFactura->recordCount(), 0);
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "250,00 ");
    EXPECT_EQ(w.TotalManoObraCapLbl->text(), "150,00");
    EXPECT_EQ(w.TotalCosteLbl->text(), "400,00");
    EXPECT_EQ(w.TotalPresupCapLbl->text(), "120,00 ");
    EXPECT_EQ(dm().PartesPersonalAux->recordCount(), 1);

    // A direct cost written meanwhile by another window shows when the user comes back.
    fill(program->root.general(), "Saldos.dbf",
         {R{{"TIPCUEN", "X"}, {"OBRA", kObra}, {"NUMPRE", "0001"}, {"CAP", "01"}, {"IMPORTE", 10.0},
            {"DATAFAC", QDate(2026, 3, 6)}, {"CONCEPTO", "Gasoil"}}});
    QMdiSubWindow *sub = program->main().MdiArea->activeSubWindow();
    ASSERT_TRUE(sub);
    program->main().MdiArea->setActiveSubWindow(nullptr);
    program->main().MdiArea->setActiveSubWindow(sub);
    settle();
    EXPECT_EQ(w.Facturas->recordCount(), 2);

    // The invoice of chapter 02 with the delivery attached to it.
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("02 - Estructura"));
    ASSERT_EQ(w.Facturas->recordCount(), 1);
    ASSERT_EQ(w.DetFactura->recordCount(), 1);
    EXPECT_EQ((*w.DetFactura)["NUMDOCPRO"].asString(), "ALB-778");
    EXPECT_EQ((*w.DetFactura)["TOTLINCOST"].asCurrency(), data::Currency::fromInt(450));
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "1.000,00 ");

    // The work done on the day of the labour line, read only.
    w.RespondeDialogo = [](QDialog &d) {
        EXPECT_EQ(d.windowTitle(), "Trabajo realizado en obra - Parte nº 1 [02/03/2026]");
        return int(QDialog::Rejected);
    };
    w.VerTrabajo();
    // The entries shown go to a workbook.
    QString libro;
    auto antes = core::setWorkbookOpener([&](const QString &path) { libro = path; });
    w.Exporta();
    core::setWorkbookOpener(antes);
    EXPECT_TRUE(libro.contains("Costes")) << libro.toStdString();

    w.EstructuraTree->setCurrentItem(w.BuscaNodo("0001 - Casa de campo"));
    EXPECT_EQ(w.Facturas->recordCount(), 4);   // the invoice without chapter shows, in red
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "1.250,00 ");
    EXPECT_EQ(w.TotalManoObraCapLbl->text(), "210,00");
    EXPECT_EQ(w.TotalCosteLbl->text(), "1.460,00");
    EXPECT_EQ(w.NumPresupLbl->text(), "0001");
    w.close();
    settle();
}

TEST_F(CostControlWindows, HandMadeChaptersAndRestructure)
{
    TFrmCosteFacturas &w = open("Costeporindustriales");
    w.RespondeDialogo = [](QDialog &d) {
        auto &c = dynamic_cast<TFrmCreaCapCost &>(d);
        EXPECT_EQ(c.PresupuestoCmb->currentText(), "0001 Casa de campo");
        c.CapituloEdt->setText(QStringLiteral("Gastos generales"));
        return int(QDialog::Accepted);
    };
    w.NuevoCapitulo();
    ASSERT_TRUE(w.BuscaNodo("03 - Gastos generales"));

    // Delete on a copied chapter: nothing asked, nothing deleted.
    answers.clear();
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("01 - Cimentación"));
    w.BorraCapitulo();
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_TRUE(w.BuscaNodo("01 - Cimentación"));

    // A restructure keeps the hand-made chapter.
    w.Reestructura();
    EXPECT_TRUE(w.BuscaNodo("03 - Gastos generales"));
    EXPECT_TRUE(w.BuscaNodo("02 - Estructura"));

    w.EstructuraTree->setCurrentItem(w.BuscaNodo("03 - Gastos generales"));
    answers.answer(data::Answer::Yes);
    w.BorraCapitulo();
    EXPECT_FALSE(w.BuscaNodo("03 - Gastos generales"));
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().last(), "¿ Desea eliminar el capítulo Gastos generales del coste ?");

    // Rename through the prompt.
    auto old = SetPromptDialogHook([](QDialog &d) {
        auto &box = dynamic_cast<TInputBoxFrm &>(d);
        box.Edit1->setText(QStringLiteral("Estructura de hormigón"));
        return int(QDialog::Accepted);
    });
    w.RenombraCapitulo(w.BuscaNodo("02 - Estructura"));
    SetPromptDialogHook(old);
    EXPECT_TRUE(w.BuscaNodo("02 - Estructura de hormigón"));
    w.close();
    settle();
}

TEST_F(CostControlWindows, DirectCostsEnteredCancelledCheckedAndDeleted)
{
    TFrmCosteFacturas &w = open("Costeporindustriales");
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("0001 - Casa de campo"));
    const int antes = directCosts();

    // Cancel leaves no row.
    w.RespondeDialogo = [](QDialog &) { return int(QDialog::Rejected); };
    w.NuevoCosteDirecto();
    EXPECT_EQ(directCosts(), antes);

    // An unknown supplier is told and stops the OK; the row is not written.
    w.RespondeDialogo = [&](QDialog &d) {
        auto &c = dynamic_cast<TFrmCosteDirecto &>(d);
        c.ProveedorEdt->setText("99");
        c.AceptarBtn->click();
        return c.result();
    };
    w.NuevoCosteDirecto();
    EXPECT_EQ(directCosts(), antes);
    ASSERT_FALSE(answers.entries().empty());
    EXPECT_EQ(answers.entries().back().text, "El proveedor no existe");
    EXPECT_EQ(answers.entries().back().caption, "Error de Datos");

    // A direct cost under the budget's node carries its budget and the root's chapter "00".
    w.RespondeDialogo = [&](QDialog &d) {
        auto &c = dynamic_cast<TFrmCosteDirecto &>(d);
        c.ProveedorEdt->setText("12");
        EXPECT_TRUE(c.CompruebaProveedor());
        EXPECT_EQ(c.NombreProveedorEdt->text(), " HORMIGONES DEL NORTE, S.L.");
        (*w.Facturas)["CONCEPTO"].setValue(QStringLiteral("Gasoil maquinaria"));
        // Typed in the amount box: letters are refused, a point is the decimal comma.
        auto *importe = qobject_cast<QLineEdit *>(c.ImporteEdt);
        importe->clear();
        QTest::keyClicks(importe, "1x00.5");
        EXPECT_EQ(importe->text(), "100,5");
        (*w.Facturas)["IMPORTE"].setValue(100.0);
        EXPECT_EQ(c.TotalLbl->text(), "121,00");
        bvtest::Screenshot(c, "TFrmCosteDirecto");
        c.AceptarBtn->click();
        return c.result();
    };
    w.NuevoCosteDirecto();
    EXPECT_EQ(directCosts(), antes + 1);
    ASSERT_TRUE(w.Facturas->locate("CONCEPTO", {"Gasoil maquinaria"}));
    EXPECT_EQ((*w.Facturas)["NUMPRE"].asString(), "0001");
    EXPECT_EQ((*w.Facturas)["CAP"].asString(), "00");
    EXPECT_EQ((*w.Facturas)["CODI"].asString(), "00012");

    // The Delete key removes a direct cost after the question; on a supplier invoice it does
    // nothing.
    answers.answer(data::Answer::Yes);
    w.BorraApunte(true);
    EXPECT_EQ(directCosts(), antes);
    ASSERT_TRUE(w.Facturas->locate("NUMAP", {1}));
    const size_t preguntas = answers.entries().size();
    w.BorraApunte(true);
    EXPECT_EQ(answers.entries().size(), preguntas);
    EXPECT_TRUE(w.Facturas->locate("NUMAP", {1}));

    // The navigator's delete on an invoice goes through the account rules: their question.
    answers.answer(data::Answer::No);
    w.BorraApunte(false);
    EXPECT_EQ(answers.entries().back().text, "¿Desea eliminar el apunte num. 1 ?");
    EXPECT_TRUE(w.Facturas->locate("NUMAP", {1}));
    w.close();
    settle();
}

TEST_F(CostControlWindows, ItemsAgainstBudgetAndCertification)
{
    TFrmMain &main = program->main();
    ASSERT_TRUE(main.Acciones->Find("CostePorPartidas")->isEnabled());
    ASSERT_TRUE(main.Acciones->Trigger("CostePorPartidas"));
    settle();
    ASSERT_TRUE(FrmCostePartidas);
    TFrmCostePartidas &w = *FrmCostePartidas;
    // The structure was built with every level; the first node is chosen: the whole budget.
    ASSERT_TRUE(w.BuscaNodo("0001 - Casa de campo"));
    EXPECT_EQ(w.EstructuraTree->currentItem(), w.BuscaNodo("0001 - Casa de campo"));
    EXPECT_EQ(w.TotalCosteLbl->text(), "240,00");   // labour 150 + 60, materials 10 + 20

    QTreeWidgetItem *item = w.BuscaNodo("01.001 - Excavación");
    ASSERT_TRUE(item);
    w.EstructuraTree->setCurrentItem(item);
    EXPECT_DOUBLE_EQ(w.CantCert(), 10);
    // Labour: 10 h at the normal cost, 150 for 10 units: 15 a unit against 10, 50 % over.
    EXPECT_EQ(w.TotalManoObraLbl->text(), "150,00");
    EXPECT_EQ(w.MoPartesLbl->text(), "15,00");
    EXPECT_EQ(w.MoPresupLbl->text(), "10,00");
    EXPECT_EQ(w.MoPorcLbl->text(), "50,00");
    // Materials: 30 for 10 units, 3 a unit against 15, 80 % under; the cement's mean price 15.
    EXPECT_EQ(w.MatPartesLbl->text(), "3,00");
    EXPECT_EQ(w.MatPorcLbl->text(), "-80,00");
    ASSERT_EQ(w.ResumenMateriales->recordCount(), 1);
    EXPECT_DOUBLE_EQ((*w.ResumenMateriales)["PCOSTE"].asFloat(), 15);
    EXPECT_EQ(w.TotalCosteLbl->text(), "180,00");
    EXPECT_EQ(w.TotalCostePartesLbl->text(), "180,00");
    EXPECT_TRUE(w.PartidaPanel->isVisibleTo(&w));
    shot("TFrmCostePartidas");

    w.EstructuraTree->setCurrentItem(w.BuscaNodo("02 - Estructura"));
    EXPECT_FALSE(w.PartidaPanel->isVisibleTo(&w));
    EXPECT_EQ(w.TotalCosteLbl->text(), "0,00");
    w.close();
    settle();
}

TEST_F(CostControlWindows, CostListingPrintsTheShippedTemplate)
{
    TFrmCosteFacturas &w = open("Costeporindustriales");
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("0001 - Casa de campo"));
    const std::optional<reports::FilaCatalogo> fila = reports::BuscaInforme(QStringLiteral("Listado de Costes"), 7);
    ASSERT_TRUE(fila);
    int pages = 0;
    QStringList lines;
    reports::VistaPreviaHook = [&](report::Report &r) {
        pages = r.prepared().pageCount();
        if (pages) {
            lines = report::pageTextLines(r.prepared().pages.first());
            // The first page as it prints, to be looked at.
            const QString shots = qEnvironmentVariable("BV_SCREENSHOTS");
            if (!shots.isEmpty()) {
                const report::PreparedPage &page = r.prepared().pages.first();
                QImage img((page.size * 4).toSize(), QImage::Format_RGB32);
                img.fill(Qt::white);
                QPainter painter(&img);
                report::paintPage(painter, page, 4);
                painter.end();
                img.save(shots + QStringLiteral("/ListadoCostes.png"));
            }
        }
    };
    w.RespondeDialogo = [&](QDialog &d) {
        auto *f = d.findChild<TFrameParamCostes *>();
        EXPECT_TRUE(f);
        if (!f)
            return int(QDialog::Rejected);
        // The budget last chosen in the tree, and the dates of the labour shown.
        EXPECT_EQ(f->NumPresupLbl->text(), "0001");
        EXPECT_EQ(reports::FechaDe(f->FecIniEdt), QDate(2026, 3, 2));
        EXPECT_TRUE(f->FecIniEdt->isEnabled());   // nobody logged in: no limit
        reports::PonFecha(f->FecFinEdt, QDate());
        d.resize(640, 300);
        bvtest::Screenshot(d, "TFrameParamCostes");
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(w.ImprimirCoste(*fila, reports::AccionInforme::VistaPrevia)) << answers.texts().join('\n').toStdString();
    EXPECT_GE(pages, 1);
    const QString texto = lines.join('\n');
    EXPECT_TRUE(texto.contains("LISTADO DE COSTES")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Desde : 02/03/2026 Hasta : 31/12/2100")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Alquiler de grupo electrógeno")) << texto.toStdString();
    EXPECT_FALSE(texto.contains("Certificación 1")) << texto.toStdString();   // a client entry is no cost
    // The report's labour by category group: 14 hours at 15.
    EXPECT_TRUE(texto.contains("OFICIALES")) << texto.toStdString();
    EXPECT_TRUE(texto.contains("210,00")) << texto.toStdString();
    reports::VistaPreviaHook = nullptr;

    // Cancelled parameters: nothing shown.
    pages = 0;
    reports::VistaPreviaHook = [&](report::Report &r) { pages = r.prepared().pageCount(); };
    w.RespondeDialogo = [](QDialog &) { return int(QDialog::Rejected); };
    EXPECT_FALSE(w.ImprimirCoste(*fila, reports::AccionInforme::VistaPrevia));
    EXPECT_EQ(pages, 0);
    reports::VistaPreviaHook = nullptr;
    w.close();
    settle();
}

TEST_F(CostControlWindows, LabourLineChargedToAChapterAndAnUnknownWorksRefused)
{
    TFrmCosteFacturas &w = open("Costeporindustriales");
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("0001 - Casa de campo"));
    data::Dataset &l = *dm().PartesPersonalAux;
    ASSERT_TRUE(l.locate("CAPCOST", {QString()}));
    // Cancelled: the line keeps its chapter.
    w.AntesDeElegir = [](TFrmImputaCostes &d) { d.Cancelar(); };
    w.SeleccionarCapituloCoste();
    EXPECT_EQ(l["CAPCOST"].asString(), "");
    w.AntesDeElegir = [](TFrmImputaCostes &d) {
        d.Arbol->setCurrentItem(d.BuscaNodo("02 - Estructura"));
        d.Aceptar();
    };
    const data::Bookmark fila = l.bookmark();
    w.SeleccionarCapituloCoste();
    EXPECT_EQ(l.bookmark(), fila);
    EXPECT_EQ(l["CAPCOST"].asString(), "02");
    EXPECT_EQ(l["NUMPRE"].asString(), "0001");
    w.close();
    settle();

    // A works code that is not in the register is told; no window stays open.
    dm().ObraActual = QStringLiteral("999/2026");
    answers.clear();
    ASSERT_TRUE(program->main().Acciones->Trigger("Costeporindustriales"));
    settle();
    EXPECT_FALSE(FrmCosteFacturas);
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_TRUE(answers.texts().last().contains("999/2026")) << answers.texts().last().toStdString();
}

TEST_F(CostControlWindows, AnEntryWithoutChapterChargedToOne)
{
    TFrmCosteFacturas &w = open("Costeporindustriales");
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("0001 - Casa de campo"));
    auto answer = [](const QString &nodo) {
        QTimer::singleShot(0, [nodo] {
            auto *d = qobject_cast<TFrmImputaCostes *>(QApplication::activeModalWidget());
            EXPECT_NE(d, nullptr);
            if (!d)
                return;
            if (!nodo.isEmpty() && d->BuscaNodo(nodo)) {
                d->Arbol->setCurrentItem(d->BuscaNodo(nodo));
                d->AceptarBtn->click();
            }
            if (d->isVisible())
                d->reject();
        });
    };
    ASSERT_TRUE(w.Facturas->locate("NUMAP", {3}));
    answer({});   // cancelled: the entry stays as it was
    w.AsignaCapituloApunte();
    ASSERT_TRUE(w.Facturas->locate("NUMAP", {3}));
    EXPECT_EQ((*w.Facturas)["CAP"].asString(), "");

    answer("01 - Cimentación");
    w.AsignaCapituloApunte();
    ASSERT_TRUE(w.Facturas->locate("NUMAP", {3}));
    EXPECT_EQ((*w.Facturas)["CAP"].asString(), "01");
    EXPECT_EQ((*w.Facturas)["NUMPRE"].asString(), "0001");
    // The invoice now counts on chapter 01.
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("01 - Cimentación"));
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "650,00 ");
    w.close();
    settle();
}

TEST_F(CostControlWindows, GoingToTheReportOfALabourLine)
{
    // A line whose report is gone: no report of the works has its day.
    fill(program->root.general(), "PartePersonal.dbf",
         {R{{"NUMPART", 7}, {"NOBRA", kObra}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 3, 9)},
            {"CODI", "00001"}, {"NOMBRE", "ANTONIO GARCÍA LÓPEZ"}, {"CODCATE", "001"}, {"CANTHN", 3.0},
            {"PREUCOSTHN", 15.0}, {"CAPCOST", "01"}}});
    TFrmCosteFacturas &w = open("Costeporindustriales");
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("0001 - Casa de campo"));
    data::Dataset &l = *dm().PartesPersonalAux;
    ASSERT_EQ(l.recordCount(), 3);

    // The report is there: the work-report window opens on it, nothing is asked.
    ASSERT_TRUE(l.locate("DATA", {QDate(2026, 3, 2)}));
    answers.clear();
    w.AbreParteLinea();
    settle();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    ASSERT_TRUE(FrmPartes);
    EXPECT_EQ(program->main().MdiArea->activeSubWindow()->widget(), FrmPartes.data());
    EXPECT_EQ((*dm().Partes)["NUMPART"].asInteger(), 1);
    FrmPartes->close();
    settle();

    // The report is missing: asked whether the line goes; No keeps it, Yes deletes it.
    const auto missing = [&] { return l.locate("DATA", {QDate(2026, 3, 9)}); };
    for (const data::Answer a : {data::Answer::No, data::Answer::Yes}) {
        SCOPED_TRACE(a == data::Answer::Yes ? "Yes" : "No");
        w.EstructuraTree->setCurrentItem(w.BuscaNodo("0001 - Casa de campo"));
        ASSERT_TRUE(missing());
        answers.clear();
        answers.answer(a);
        w.AbreParteLinea();
        settle();
        ASSERT_EQ(answers.entries().size(), 1u);
        EXPECT_EQ(answers.entries().back().text, "El parte de Trabajo no existe. \n¿ Desea borrar la linea ?");
        EXPECT_EQ(answers.entries().back().caption, "Error de Datos");
        EXPECT_EQ(missing(), a == data::Answer::No);
        EXPECT_EQ(rows(program->root.general(), "PartePersonal.dbf"), a == data::Answer::No ? 3 : 2);
    }
    EXPECT_EQ(l.recordCount(), 2);
    w.close();
    settle();
}

TEST_F(CostControlWindows, TheWorksChangedInsideTheWindow)
{
    // A second works with its budget, an invoice and a day of labour; a third without budget.
    const QString nave = program->root.addWorks(QStringLiteral("Nave"));
    const QString solar = program->root.addWorks(QStringLiteral("Solar"));
    struct Obra {
        const char *code, *folder, *name;
    };
    for (const Obra &obra : {Obra{"002/2026", "Nave", "Nave industrial"}, Obra{"003/2026", "Solar", "Solar sin presupuesto"}})
        registerWorks(program->session, [&obra](data::Dataset &o) {
            o["NUMP"].setAsString(obra.code);
            o["UBICACION"].setAsString(obra.folder);
            o["DENOM"].setAsString(obra.name);
        });
    const QString obra2 = QStringLiteral("002/2026");
    auto budgetRow = [&](const char *cap, const char *subcap, const char *codigo, const char *denom, int nivel, double premob,
                         double cant) {
        return R{{"NOBRA", obra2},   {"NUMPRE", "0001"}, {"CAP", cap},       {"SUBCAP", subcap},     {"MASTER", "00"},
                 {"CODIGO", codigo}, {"NIVEL", nivel},   {"ORDEN", 1.0},     {"DENOMPRE", denom},    {"PREMOB", premob},
                 {"CANT", cant}};
    };
    fill(nave, "CODPRE.DBF",
         {budgetRow("00", "0000", "00", "Nave industrial", 0, 0, 0), budgetRow("01", "0000", "01", "Movimiento de tierras", 1, 0, 0),
          budgetRow("01", "0001", "T01", "Desbroce", 9, 20, 5)});
    fill(program->root.general(), "Saldos.dbf",
         {R{{"TIPCUEN", "P"}, {"NUMAP", 10}, {"CODI", "00012"}, {"OBRA", obra2}, {"NUMPRE", "0001"}, {"CAP", "01"},
            {"IMPORTE", 300.0}, {"DATAFAC", QDate(2026, 4, 1)}, {"CONCEPTO", "Fra. 90 retroexcavadora"}}});
    fill(program->root.general(), "PartePersonal.dbf",
         {R{{"NUMPART", 8}, {"NOBRA", obra2}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 4, 2)},
            {"CODI", "00001"}, {"CANTHN", 2.0}, {"PREUCOSTHN", 15.0}, {"CAPCOST", "01"}}});

    TFrmCosteFacturas &w = open("Costeporindustriales");
    auto change = [&](const char *code) {
        ModalScript search;
        search.then([&](QWidget &d) {
            if (code)
                dm().ObrasAux->locate("NUMP", {code});
            auto &dlg = static_cast<QDialog &>(d);
            code ? dlg.accept() : dlg.reject();
        });
        w.BuscaObraBtn->click();
        settle();
        EXPECT_EQ(search.seen(), 1);
        EXPECT_EQ(search.titles().value(0), "Búsqueda de Obras");
    };

    // The search cancelled: the window stays as it was.
    change(nullptr);
    EXPECT_EQ(w.ObraEdt->text(), kObra);
    EXPECT_TRUE(w.BuscaNodo("01 - Cimentación"));

    // Another works: its structure copied from its budget, its entries, labour and totals.
    change("002/2026");
    EXPECT_EQ(w.ObraEdt->text(), obra2);
    EXPECT_EQ(w.NombreObraLbl->text(), "Nave industrial");
    EXPECT_TRUE(w.BuscaNodo("0001 - Nave industrial"));
    EXPECT_TRUE(w.BuscaNodo("01 - Movimiento de tierras"));
    EXPECT_FALSE(w.BuscaNodo("01 - Cimentación"));
    EXPECT_EQ(w.TotalCosteObraLbl->text(), "330,00 ");
    EXPECT_EQ(w.TotalPresupObraLbl->text(), "100,00 ");
    EXPECT_EQ(w.Facturas->recordCount(), 1);
    EXPECT_EQ(dm().PartesPersonalAux->recordCount(), 1);
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("01 - Movimiento de tierras"));
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "300,00 ");
    EXPECT_EQ(w.TotalManoObraCapLbl->text(), "30,00");

    // A works without budget: no "COSTES" root is made by a change, the tree stays empty.
    change("003/2026");
    EXPECT_EQ(w.ObraEdt->text(), "003/2026");
    EXPECT_EQ(w.EstructuraTree->topLevelItemCount(), 0);
    EXPECT_EQ(rows(solar, "CAPCOST.DBF"), 0);
    w.close();
    settle();
}

// A budget imported with ten sub-chapters under a chapter whose code is not its number: after
// "Reestruct." each sub-chapter sits under that chapter in the cost window's tree, and the
// sub-chapter of a sub-chapter under its own.
TEST_F(CostControlWindows, ImportedSubChaptersSitUnderTheirChapter)
{
    const QString nave = program->root.addWorks(QStringLiteral("Nave"));
    registerWorks(program->session, [](data::Dataset &o) {
        o["NUMP"].setAsString("002/2026");
        o["UBICACION"].setAsString("Nave");
        o["DENOM"].setAsString("Nave industrial");
    });
    QByteArray bc3 = "~V||FIEBDC-3/2016|Prueba||ANSI|\n~C|NAVE##||Nave industrial||||\n~D|NAVE##|CAPITULO1#\\1\\1\\|\n"
                     "~C|CAPITULO1#||Estructura||||\n~D|CAPITULO1#|";
    for (int i = 1; i <= 10; ++i)
        bc3 += "CAPITULO1." + QByteArray::number(i) + "#\\1\\1\\";
    bc3 += "|\n";
    for (int i = 1; i <= 10; ++i) {
        const QByteArray n = QByteArray::number(i);
        bc3 += "~C|CAPITULO1." + n + "#||Forjado de planta " + n + "||||\n~D|CAPITULO1." + n + "#|P" + n + "\\1\\2\\" +
               (i == 1 ? "CAPITULO1.1.1#\\1\\1\\" : "") + "|\n~C|P" + n + "|m2|Forjado " + n + "|10||0|\n";
    }
    bc3 += "~C|CAPITULO1.1.1#||Escalera||||\n~D|CAPITULO1.1.1#|P11\\1\\3\\|\n~C|P11|ud|Pelda\xF1o|5||0|\n";
    {
        data::Connection c(nave);
        works::FiebdcImportTables t(c);
        t.open();
        works::ImportaPresupuestoFIEBDC(t, "002/2026", FiebdcReader::Read(bc3, "nave.bc3"), {});
    }
    dm().ObraActual = "002/2026";
    TFrmCosteFacturas &w = open("Costeporindustriales");
    QTest::mouseClick(w.ReestructBtn, Qt::LeftButton);
    settle();
    // The first copy's progress when the window opened; nothing said by the restructure.
    EXPECT_EQ(answers.texts(), QStringList{"Creado estructura de costes..."});
    QTreeWidgetItem *capitulo = w.BuscaNodo("01 - Estructura");
    ASSERT_TRUE(capitulo);
    ASSERT_TRUE(capitulo->parent());
    EXPECT_EQ(capitulo->parent()->text(0), "0001 - Nave industrial");
    ASSERT_EQ(capitulo->childCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(capitulo->child(i)->text(0).endsWith(QStringLiteral(" - Forjado de planta %1").arg(i + 1)))
            << capitulo->child(i)->text(0).toStdString();
    QTreeWidgetItem *escalera = w.BuscaNodo("CAPITULO1.001.1 - Escalera");
    ASSERT_TRUE(escalera);
    EXPECT_EQ(escalera->parent(), capitulo->child(0));
    w.EstructuraTree->expandAll();
    w.EstructuraTree->setCurrentItem(escalera);
    shot("TFrmCosteFacturas-subcapitulos");
    w.close();
    settle();
}

// As a new user would: cement bought into the warehouse, part of it taken out to the works (the
// day's work report gets the line), that line attached to the supplier's invoice charged to
// chapter 02, and the by-chapters window shows the invoice's base on 02.
TEST_F(CostControlWindows, APurchaseFollowedFromTheWarehouseToItsChapter)
{
    fill(program->root.general(), "Materiales.dbf",
         {R{{"CODI", "000000000000789"}, {"DESCRIPCIO", "Ladrillo perforado 24x11,5x7"}, {"UNIDAD", "ud"}, {"PCOSTE", 0.3},
            {"PVP1", 0.45}, {"STOCK", 0.0}, {"CONTEXIST", true}, {"UBICACION", "B-02"}}});
    for (data::Dataset *ds : dm().Datasets())
        if (ds->active() && !ds->editing())
            ds->refresh();
    TFrmMain &main = program->main();
    auto warehouseLine = [&](const char *command, const char *obra, const char *cantidad, const char *albaran) {
        ASSERT_TRUE(main.Acciones->Trigger(command)) << command;
        settle();
        ASSERT_TRUE(FrmMovimientosAlmacenVentana);
        TFrmMovimientosAlmacen &m = *FrmMovimientosAlmacenVentana;
        if (obra) {
            m.BuscaObras->setFocus();
            m.BuscaObras->setEditText(obra);
            settle();
        }
        m.NuevoBtn->click();
        settle();
        QTest::keyClicks(m.BuscaCodiMatEdt, "789");
        const std::pair<QLineEdit *, const char *> boxes[] = {{m.CantidadEdt, cantidad}, {m.ProveedorEdt, "00012"},
                                                              {m.AlbaranEdt, albaran}};
        for (const auto &[box, text] : boxes) {
            box->setFocus();
            settle();
            box->selectAll();
            QTest::keyClicks(box, text);
        }
        m.GuardarBtn->click();
        settle();
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    };
    answers.clear();
    warehouseLine("EntradasAlmacen", nullptr, "1000", "ALB-900");
    warehouseLine("SalidasAlmacen", "001/2026", "400", "ALB-901");
    FrmMovimientosAlmacenVentana->close();
    settle();

    // The supplier's pending supplies: the exit's report line is one of them.
    ASSERT_TRUE(main.Acciones->Trigger("Suministrosdemateriales"));
    settle();
    ASSERT_TRUE(FrmSuministros);
    TFrmSuministros &s = *FrmSuministros;
    s.ClaveEdt->setFocus();
    s.ClaveEdt->setText("12");
    emit s.ClaveEdt->editingFinished();
    s.FiltroBtn->click();
    settle();
    data::Dataset &lineas = *dm().Suministros;
    int fila = 0;
    for (lineas.first(); !lineas.eof() && lineas["CODMAT"].asString() != "000000000000789"; lineas.next())
        ++fila;
    ASSERT_FALSE(lineas.eof());
    EXPECT_EQ(lineas["NUMDOCPRO"].asString().trimmed(), "ALB-901");
    EXPECT_DOUBLE_EQ(lineas["CANT"].asFloat(), 400);
    s.SeleccionaFila(s.SuministrosGrd, fila);

    ModalScript invoice;
    invoice
        .then([&](QWidget &d) {
            auto &dlg = static_cast<TFrmFacturaCompra &>(d);
            EXPECT_DOUBLE_EQ(dlg.BaseEdt->Value(), 120);
            dlg.NumeroEdt->setText("F-900");
            dlg.ConceptoEdt->setText("Ladrillo perforado");
            ASSERT_TRUE(dlg.CosteBtn->isEnabled());
            dlg.CosteBtn->click();   // the cost chapters of the works, answered below
            EXPECT_TRUE(dlg.CosteLbl->text().contains("02")) << dlg.CosteLbl->text().toStdString();
            dlg.AceptarBtn->click();
        })
        .then([](QWidget &d) {
            auto &chooser = dynamic_cast<TFrmImputaCostes &>(d);
            chooser.Arbol->setCurrentItem(chooser.BuscaNodo("02 - Estructura"));
            chooser.AceptarBtn->click();
        });
    s.PreparaMenu();
    ASSERT_TRUE(s.AdjuntarAct->isEnabled());
    s.AdjuntarAct->trigger();
    settle();
    EXPECT_EQ(invoice.seen(), 2);
    s.close();
    settle();

    TFrmCosteFacturas &w = open("Costeporindustriales");
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("02 - Estructura"));
    ASSERT_EQ(w.Facturas->recordCount(), 2);
    // The supplier's entry, numbered after the three of the ledger.
    ASSERT_TRUE(w.Facturas->locate("NUMAP", {4}));
    EXPECT_EQ((*w.Facturas)["TIPCUEN"].asString(), "P");
    EXPECT_EQ((*w.Facturas)["CONCEPTO"].asString().trimmed(), "S/Fra. F-900 - Ladrillo perforado");
    EXPECT_EQ((*w.Facturas)["IMPORTE"].asCurrency(), data::Currency::fromInt(120));
    ASSERT_EQ(w.DetFactura->recordCount(), 1);
    EXPECT_EQ((*w.DetFactura)["NUMDOCPRO"].asString().trimmed(), "ALB-901");
    EXPECT_EQ((*w.DetFactura)["TOTLINCOST"].asCurrency(), data::Currency::fromInt(120));
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "1.120,00 ");
    EXPECT_EQ(w.TotalCosteObraLbl->text(), "1.580,00 ");
    shot("TFrmCosteFacturas-compra");
    w.close();
    settle();
}

} // namespace

// The figures follow every change made in the window at once, without a rebuild: a direct cost
// entered on chapter 01 (250 becomes 750), the same cost edited to 300, an invoice without
// chapter charged to chapter 01, and the direct cost deleted again; the works total with them.
TEST_F(CostControlWindows, TheFiguresFollowEveryChangeOfAnEntryAtOnce)
{
    TFrmCosteFacturas &w = open("Costeporindustriales");
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("01 - Cimentación"));
    ASSERT_EQ(w.TotalCosteCapLbl->text(), "250,00 ");
    ASSERT_EQ(w.TotalCosteObraLbl->text(), "1.460,00 ");

    w.RespondeDialogo = [&](QDialog &d) {
        auto &c = dynamic_cast<TFrmCosteDirecto &>(d);
        c.ProveedorEdt->setText("12");
        EXPECT_TRUE(c.CompruebaProveedor());
        (*w.Facturas)["CONCEPTO"].setValue(QStringLiteral("Excavación a máquina"));
        (*w.Facturas)["IMPORTE"].setValue(500.0);
        c.AceptarBtn->click();
        return c.result();
    };
    w.NuevoCosteDirecto();
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "750,00 ");
    EXPECT_EQ(w.TotalCosteLbl->text(), "900,00");
    EXPECT_EQ(w.TotalManoObraCapLbl->text(), "150,00");
    EXPECT_EQ(w.TotalCosteObraLbl->text(), "1.960,00 ");
    shot("TFrmCosteFacturas_coste_directo");

    ASSERT_TRUE(w.Facturas->locate("CONCEPTO", {"Excavación a máquina"}));
    w.RespondeDialogo = [&](QDialog &d) {
        auto &c = dynamic_cast<TFrmCosteDirecto &>(d);
        w.Facturas->edit();
        (*w.Facturas)["IMPORTE"].setValue(300.0);
        c.AceptarBtn->click();
        return c.result();
    };
    w.EditaApunte();
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "550,00 ");
    EXPECT_EQ(w.TotalCosteObraLbl->text(), "1.760,00 ");

    // The invoice of 400 without chapter, charged to chapter 01 from the budget's node.
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("0001 - Casa de campo"));
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "1.550,00 ");
    ASSERT_TRUE(w.Facturas->locate("NUMAP", {3}));
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFrmImputaCostes *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Arbol->setCurrentItem(d->BuscaNodo("01 - Cimentación"));
        d->AceptarBtn->click();
    });
    w.AsignaCapituloApunte();
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "1.950,00 ");
    EXPECT_EQ(w.TotalCosteLbl->text(), "2.160,00");
    EXPECT_EQ(w.TotalCosteObraLbl->text(), "2.160,00 ");
    w.EstructuraTree->setCurrentItem(w.BuscaNodo("01 - Cimentación"));
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "950,00 ");

    // The direct cost deleted: chapter 01 has the rental and the invoice left.
    ASSERT_TRUE(w.Facturas->locate("CONCEPTO", {"Excavación a máquina"}));
    answers.answer(data::Answer::Yes);
    w.BorraApunte(true);
    EXPECT_EQ(w.TotalCosteCapLbl->text(), "650,00 ");
    EXPECT_EQ(w.TotalCosteObraLbl->text(), "1.860,00 ");
    w.close();
    settle();
}
