// The by-material supplies window and the subcontract supplies window in the real program:
// opened from their main-menu entries, a material or subcontractor typed and the list filtered,
// lines attached to a supplier invoice through the invoice dialog, bad input refused with its
// message; every page rendered at 1366x768.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "support/PdfText.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmFacturaCompra.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/TFrmSelectInformes.h"
#include "purchasing/ui/TFrmSuministros.h"
#include "workreports/ui/TFrmPartes.h"
#include "workreports/ui/TFrmResumenParte.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBGrid.h"
#include "widgets/GridColumns.h"
#include "widgets/TEditorNum.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

using apptest::addRow;
using apptest::escribe;
using workstest::ModalScript;

const QDate kDia(2026, 3, 10);
// Fifteen characters, the full width of a material code. Tests that type 123 expect the window to
// pad it to this.
const QString kMat = "000000000000123";

// The rows the tests start from, written through the running program.
void datos(TDMGeneral &g)
{
    addRow(g, "PROVEEDOR.dbf", {{"CODI", "00007"}, {"NOM", QString::fromUtf8("Áridos y Hormigones del Ebro, S.A.")}});
    addRow(g, "PROVEEDOR.dbf", {{"CODI", "00008"}, {"NOM", "Alicatados Fernández"}});
    addRow(g, "Materiales.dbf", {{"CODI", kMat}, {"DESCRIPCIO", "Cemento gris CEM II 32,5 en sacos de 25 kg"}, {"EAN", "8412345678905"},
                                 {"UNIDAD", "sac"}, {"PCOSTE", 6.5}, {"PVP1", 9.0}, {"STOCK", 40.0}, {"CONTEXIST", true}});
    addRow(g, "Partes.dbf", {{"NUMPART", 1}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia}, {"FACT", false}});
    struct L {
        const char *albaran;
        double cant, coste, dto;
        // Not zero for a line that a warehouse exit made, and such a line also gets NUMDOC 4, the
        // number of the exit written below. The exits page lists just these lines, so 11 and 12
        // appear there and 0 does not.
        int recmov;
    };
    // Two lines made by a warehouse exit (2 × 10 less 10 %, 1 × 3.333) and one typed in the report.
    for (const L &l : {L{"A-1234", 2, 10, 10, 11}, L{"A-1240", 1, 3.333, 0, 12}, L{"B-77", 5, 4, 0, 0}})
        addRow(g, "ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPARTE", 1}, {"NUMPRE", "0001"}, {"TIPPART", "A"},
                                        {"DATA", kDia}, {"CODIPRO", "00007"}, {"CODMAT", kMat},
                                        {"DESC", "Cemento gris CEM II 32,5 en sacos de 25 kg"}, {"CANT", l.cant},
                                        {"PREUCOST", l.coste}, {"DTO", l.dto}, {"PREUFACT", 9.0}, {"NUMDOCPRO", l.albaran},
                                        {"NUMDOC", l.recmov ? 4 : 0}, {"NUMRECMOV", l.recmov}, {"UD", "sac"},
                                        {"COMP", false}, {"COMPFRA", false}, {"TIPO", "M"}});
    // TIPO 0 is the entry and TIPO 1, in the next row, the exit. The entries page reads this table
    // and must list only the first of them.
    addRow(g, "DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 3}, {"CODART", kMat}, {"UD", 20.0}, {"PCOST", 6.0},
                                     {"PVP", 9.0}, {"CODIPRO", "00007"}, {"NUMALB", "A-1250"}, {"FECHA", kDia}, {"UBICA", "A-01"}});
    addRow(g, "DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 4}, {"CODART", kMat}, {"UD", 4.0}, {"PCOST", 6.0},
                                     {"PVP", 9.0}, {"CODIPRO", "00007"}, {"NOBRA", "001/2026"}, {"FECHA", kDia}, {"UBICA", "A-01"}});
    // Subcontract lines: 3 × 12.3457 less 10 % and 1 × 5.125.
    for (const auto &[desc, cant, coste, dto, prov] :
         {std::tuple{"Alicatado de baños, incluso rejuntado", 3.0, 12.3457, 10.0, "00008"},
          std::tuple{"Colocación de rodapié cerámico", 1.0, 5.125, 0.0, "00008"},
          std::tuple{"Transporte de escombros", 2.0, 40.0, 0.0, "00007"}})
        addRow(g, "ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPARTE", 1}, {"NUMPRE", "0001"}, {"TIPO", "A"},
                                          {"DATA", kDia}, {"CODPROV", prov}, {"DESCIND", desc}, {"CANT", cant},
                                          {"PCOST", coste}, {"DTO", dto}, {"PFACT", 20.0}, {"COMP", false}});
}

struct Program : apptest::ShownProgram {
    Program() : ShownProgram({}, datos) {}
    // Takes the window's global pointer by reference, because it may be empty until the command
    // has made the window. The checks are EXPECT ones since a failed ASSERT returns without a
    // value and cannot stand in a function with a result.
    TFrmSuministros &open(const char *command, QPointer<TFrmSuministros> &global)
    {
        EXPECT_TRUE(main().Acciones->Find(command)->isEnabled()) << command;
        main().Acciones->Trigger(command);
        settle();
        EXPECT_TRUE(global) << command;
        return *global;
    }
    // The window's listing as the report chooser prints it: the text of its PDF, and in
    // `impresos` how many prints were made.
    QString imprime(TFrmSuministros &w, int &impresos)
    {
        QString papel;
        impresos = 0;
        // The hook receives the report in place of a printer and writes into locals of this
        // method, which is why it must be taken off again before the method returns.
        reports::ImpresoraHook = [&](report::Report &r) {
            ++impresos;
            papel = bvtest::PdfText(r);
        };
        ModalScript elige;
        // The report chooser is modal, so its button is pressed from a script set up before
        // Imprimir() opens it.
        elige.then([](QWidget &d) { static_cast<TFrmSelectInformes &>(d).ImpBtn->click(); });
        w.Imprimir();
        settle();
        reports::ImpresoraHook = nullptr;
        return papel;
    }
};

TEST(SuppliesByMaterialWindow, AMaterialsExitsAttachedToAnInvoice)
{
    Program p;
    TFrmSuministros &w = p.open("Action1", FrmSuministrosMaterial);
    EXPECT_EQ(w.objectName(), "FrmSuministrosMaterial");
    EXPECT_FALSE(w.Paginas->isTabVisible(TFrmSuministros::PagDevoluciones));
    // Opening it again brings the same window forward.
    EXPECT_FALSE(purchasing::MuestraSuministrosMaterial(p.main().MdiArea, p.dm()));

    // An unknown code is said and the field emptied; nothing is listed.
    escribe(w.ClaveEdt, "125");
    // The message quotes the code as typed, unpadded, unlike the supplier message of the
    // subcontract window, which shows 00009 for 9.
    EXPECT_EQ(p.answers.texts().value(0), "El Material 125 No existe en la base de datos");
    EXPECT_EQ(w.ClaveEdt->text(), "");
    // The grid is still without a data source; it is expected to have one after a filter has run.
    EXPECT_EQ(w.SuministrosGrd->DataSource(), nullptr);
    p.answers.clear();

    // The EAN code read off the sack gives the material.
    escribe(w.ClaveEdt, "8412345678905");
    EXPECT_EQ(w.ClaveEdt->text(), kMat);
    EXPECT_EQ(w.NombreClaveLbl->text(), "Cemento gris CEM II 32,5 en sacos de 25 kg");
    w.FiltroBtn->click();
    settle();
    ASSERT_EQ(w.SuministrosGrd->DataSource(), p.dm().Suministros);
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 3);
    bvtest::Screenshot(p.main(), "material-suministros");

    // The exits page: the lines that warehouse movements made.
    w.Paginas->setCurrentIndex(TFrmSuministros::PagSalidas);
    settle();
    // The supplies and exits grids share one dataset, whose rows change with the page. Counts are
    // therefore valid only for the page on show, after settle().
    ASSERT_EQ(w.SalidasGrd->DataSource(), p.dm().Suministros);
    EXPECT_EQ(w.SalidasGrd->Model()->rowCount(), 2);
    bvtest::Screenshot(p.main(), "material-salidas");
    w.Paginas->setCurrentIndex(TFrmSuministros::PagEntradas);
    settle();
    EXPECT_EQ(w.EntradasGrd->Model()->rowCount(), 1);
    bvtest::Screenshot(p.main(), "material-entradas");
    w.Paginas->setCurrentIndex(TFrmSuministros::PagSalidas);
    settle();
    // Rows 0 and 1 are picked next, so the test stops here if they are not there.
    ASSERT_EQ(w.SalidasGrd->Model()->rowCount(), 2);

    w.SeleccionaFila(w.SalidasGrd, 0);
    w.SeleccionaFila(w.SalidasGrd, 1);
    // 2 × 10 less 10 % is 18, and 1 × 3.333 brings it to 21.333, shown as 21,33. Without the
    // discount it would be 23,33.
    EXPECT_EQ(w.TotalLbl->text(), "21,33");
    // No menu is opened by the test, so the actions' state is brought up to date by this call
    // before it is checked.
    w.PreparaMenu();
    EXPECT_TRUE(w.AdjuntarAct->isVisible());
    ASSERT_TRUE(w.AdjuntarAct->isEnabled());
    // The invoice counts each line's discount, as on the supplies page; the supplier is chosen
    // in the dialog.
    ModalScript accepted;
    // Runs while trigger() is held up by the modal dialog. The key of this window is a material,
    // so the supplier box comes empty and has to be filled.
    accepted.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmFacturaCompra &>(d);
        EXPECT_DOUBLE_EQ(dlg.BaseEdt->Value(), 21.33);
        EXPECT_EQ(dlg.ProveedorEdt->text(), "");
        EXPECT_FALSE(dlg.ProveedorEdt->isReadOnly());
        dlg.ProveedorEdt->setText("00007");
        dlg.NumeroEdt->setText("F-88");
        dlg.AceptarBtn->click();
    });
    w.AdjuntarAct->trigger();
    settle();
    // Without this, a dialog that never opened would skip the checks in the script unnoticed.
    EXPECT_EQ(accepted.seen(), 1);
    ASSERT_EQ(p.rows("Saldos.dbf"), 1);
    // Looks up the row whose NUMAP is 1 and reads its CODI. The same number is expected in both
    // lines below, which is how a line points to its invoice.
    EXPECT_EQ(p.field("Saldos.dbf", "NUMAP", 1, "CODI").toString(), "00007");
    for (const char *alb : {"A-1234", "A-1240"}) {
        EXPECT_TRUE(p.field("ParteMaterial.dbf", "NUMDOCPRO", alb, "COMPFRA").toBool()) << alb;
        EXPECT_EQ(p.field("ParteMaterial.dbf", "NUMDOCPRO", alb, "NUMFRAPRO").toString().trimmed(), "F-88") << alb;
        EXPECT_EQ(p.field("ParteMaterial.dbf", "NUMDOCPRO", alb, "NUMAP").toInt(), 1) << alb;
    }
    EXPECT_FALSE(p.field("ParteMaterial.dbf", "NUMDOCPRO", "B-77", "COMPFRA").toBool());
    EXPECT_EQ(w.SalidasGrd->Model()->rowCount(), 0);   // left the pending list

    // Back on the supplies page the material's other line is listed again.
    w.Paginas->setCurrentIndex(TFrmSuministros::PagSuministros);
    settle();
    // Of three lines two now belong to an invoice, which leaves B-77. The page change filters
    // again without the button.
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 1);
}

TEST(SuppliesByMaterialWindow, FreeLinesAndBadWorks)
{
    Program p;
    TFrmSuministros &w = p.open("Action1", FrmSuministrosMaterial);
    escribe(w.ClaveEdt, "0");
    EXPECT_EQ(w.ClaveEdt->text(), "000000000000000");
    w.ObraBox->setEditText("999/9999");
    // setEditText changes the text without the signal that a user leaving the box would cause, so
    // the test sends it. The message at index 0 also shows that the code typed before raised none.
    emit w.ObraBox->lineEdit()->editingFinished();
    settle();
    EXPECT_EQ(p.answers.texts().value(0), "La obra 999/9999 NO Existe");
    w.ObraBox->setEditText(QString());
    emit w.ObraBox->lineEdit()->editingFinished();
    w.FiltroBtn->click();
    settle();
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 0);
    EXPECT_EQ(p.rows("Saldos.dbf"), 0);
}

TEST(SubcontractSuppliesWindow, ASubcontractorsLinesAttachedToAnInvoice)
{
    Program p;
    TFrmSuministros &w = p.open("SuministrosIndustriales", FrmSuministrosIndustrial);
    EXPECT_EQ(w.windowTitle(), "Suministros de Industriales");
    EXPECT_FALSE(w.BuscaAlbaranBtn->isVisible());
    EXPECT_FALSE(w.AlbaranEdt->isEnabled());
    for (int pg : {TFrmSuministros::PagEntradas, TFrmSuministros::PagSalidas, TFrmSuministros::PagDevoluciones})
        EXPECT_FALSE(w.Paginas->isTabVisible(pg));

    escribe(w.ClaveEdt, "9");
    EXPECT_EQ(p.answers.texts().value(0), "El Proveedor 00009 NO Existe");
    p.answers.clear();
    escribe(w.ClaveEdt, "8");
    EXPECT_EQ(w.NombreClaveLbl->text(), QString::fromUtf8("Alicatados Fernández"));
    w.FiltroBtn->click();
    settle();
    ASSERT_EQ(w.SuministrosGrd->DataSource(), p.dm().SuministrosIndustriales);
    // The third subcontract line belongs to 00007 and must stay out, here and in the counts
    // further down.
    ASSERT_EQ(w.SuministrosGrd->Model()->rowCount(), 2);
    // Report 1 invoiced: its quantity and sale price stay, its cost and discount may be corrected.
    {
        // A second table on the same file plays the part of the report being invoiced elsewhere.
        // Its write goes past the program's datasets, so ContadorPartes, and the list after it,
        // are refreshed before the columns are tried.
        data::Table partes(*p.dm().BravonettaGeneral, "Partes.dbf");
        partes.open();
        ASSERT_TRUE(partes.locate("NUMPART", {1}));
        partes.edit();
        partes["FACT"].setAsBoolean(true);
        partes.post();
        p.dm().ContadorPartes->refresh();
        p.dm().SuministrosIndustriales->refresh();
        const QList<GridColumn> cols = w.SuministrosGrd->Columns();
        for (const auto &[campo, editable] : {std::pair{"CANT", false}, std::pair{"PFACT", false}, std::pair{"PCOST", true},
                                              std::pair{"DTO", true}, std::pair{"DESCIND", false}}) {
            // Columns are found by field name, so their order may change; -1 means the field is
            // missing and stops the test.
            int col = -1;
            for (int i = 0; i < cols.size(); ++i)
                if (cols[i].fieldName == QLatin1String(campo))
                    col = i;
            ASSERT_GE(col, 0) << campo;
            // Whether the grid can be edited depends on the current column, so each one is made
            // current before ReadOnly() is read.
            w.SuministrosGrd->setCurrentIndex(w.SuministrosGrd->Model()->index(0, col));
            EXPECT_EQ(!w.SuministrosGrd->ReadOnly(), editable) << campo;
        }
        // The report goes back to not invoiced, on the row the earlier locate found, so the steps
        // below attach lines of an open report.
        partes.edit();
        partes["FACT"].setAsBoolean(false);
        partes.post();
        p.dm().ContadorPartes->refresh();
    }
    w.SeleccionaFila(w.SuministrosGrd, 0);
    w.SeleccionaFila(w.SuministrosGrd, 1);
    bvtest::Screenshot(p.main(), "industriales-lista");

    ModalScript accepted;
    accepted.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmFacturaCompra &>(d);
        // The first line is 3 × 12.3457 less 10 % = 33.33339, the second 5.125. Their plain sum,
        // 38.45839, would round to 38.46. The expected 38.45 agrees with rounding each line first,
        // with 5.125 going to the even cent: 33.33 + 5.12.
        EXPECT_DOUBLE_EQ(dlg.BaseEdt->Value(), 38.45);
        // Here the window's key is a subcontractor, so the dialog already knows the supplier.
        EXPECT_EQ(dlg.ProveedorEdt->text(), "00008");
        dlg.NumeroEdt->setText("A-17");
        dlg.AceptarBtn->click();
    });
    w.PreparaMenu();
    ASSERT_TRUE(w.AdjuntarAct->isEnabled());
    EXPECT_FALSE(w.IrMaterialAct->isEnabled());
    w.AdjuntarAct->trigger();
    settle();
    EXPECT_EQ(accepted.seen(), 1);
    ASSERT_EQ(p.rows("Saldos.dbf"), 1);
    EXPECT_EQ(p.field("Saldos.dbf", "NUMAP", 1, "CODI").toString(), "00008");
    // The line is found by its cost; 5.125 has an exact binary form, so comparing it for equality
    // holds.
    EXPECT_TRUE(p.field("ParteIndustrial.dbf", "PCOST", 5.125, "COMP").toBool());
    EXPECT_EQ(p.field("ParteIndustrial.dbf", "PCOST", 5.125, "NUMAP").toInt(), 1);
    EXPECT_FALSE(p.field("ParteIndustrial.dbf", "CODPROV", "00007", "COMP").toBool());
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 0);

    // "<Todos>": the attached lines, rendered.
    w.EstadoBox->setCurrentIndex(3);
    w.FiltroBtn->click();
    settle();
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 2);
    bvtest::Screenshot(p.main(), "industriales-todos");
    // A title click orders the list by that column and keeps its lines: the other
    // subcontractor's line stays out.
    w.SuministrosGrd->TitleButtonClick("CANT");
    settle();
    ASSERT_EQ(w.SuministrosGrd->Model()->rowCount(), 2);
    p.dm().SuministrosIndustriales->first();
    // Quantities 3 and 1 sort to 1 first. The line of 00007 has 2 and would raise the count if the
    // sort dropped the filter.
    EXPECT_DOUBLE_EQ(p.dm().SuministrosIndustriales->fieldByName("CANT").asFloat(), 1);
    w.CancelaFiltros();
    settle();
    // Cancelling the filters does not drop the subcontractor, or the line of 00007 would make
    // three.
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 2);
    // False means that no new window was made, as the one already open is used.
    EXPECT_FALSE(purchasing::MuestraSuministrosIndustrial(p.main().MdiArea, p.dm()));
}

TEST(SuppliesWindowLines, TheReportOfALineAndALineWhoseReportIsGone)
{
    Program p;
    // A line of report 2, which nobody keeps any more.
    addRow(p.dm(), "ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPARTE", 2}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", kDia.addDays(1)},
                                         {"CODIPRO", "00007"}, {"CODMAT", kMat}, {"DESC", "Cemento"}, {"CANT", 4.0},
                                         {"PREUCOST", 6.0}, {"NUMDOCPRO", "Z-1"}, {"COMP", false}, {"COMPFRA", false}, {"TIPO", "M"}});
    // Reads the added row into the open datasets. One that is being edited is passed over, so its
    // unsaved row is left alone.
    for (data::Dataset *ds : p.dm().Datasets())
        if (ds->active() && !ds->editing())
            ds->refresh();
    TFrmSuministros &w = p.open("Suministrosdemateriales", FrmSuministros);
    escribe(w.ClaveEdt, "7");
    w.FiltroBtn->click();
    settle();
    ASSERT_EQ(w.SuministrosGrd->Model()->rowCount(), 4);

    // The report gone: the user is offered to delete the line, which goes as a report line.
    ASSERT_TRUE(p.dm().Suministros->locate("NUMDOCPRO", {"Z-1"}));
    // Queued before the call, since the question is asked and answered inside IrAlParte().
    p.answers.answer(data::Answer::Yes);
    w.IrAlParte();
    settle();
    EXPECT_EQ(p.answers.texts().value(0), QString::fromUtf8("El parte de Trabajo no existe. \r\n¿ Desea borrar la linea ?"));
    const QVariant borrada = p.field("ParteMaterial.dbf", "NUMDOCPRO", "Z-1", "NUMPARTE");
    // A missing row gives an invalid value, and an emptied report number a null one; either counts
    // as the line being gone from its report.
    EXPECT_TRUE(!borrada.isValid() || borrada.isNull());
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 3);

    // A line of an existing report opens the work-report window on it.
    ASSERT_TRUE(p.dm().Suministros->locate("NUMDOCPRO", {"A-1234"}));
    p.answers.clear();
    w.IrAlParte();
    settle();
    ASSERT_TRUE(FrmPartes);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join(" | ").toStdString();
    bvtest::Screenshot(p.main(), "suministros-ir-al-parte");
}

TEST(SuppliesByMaterialWindow, TheSummaryMovesALineToAnotherReport)
{
    Program p;
    TFrmSuministros &w = p.open("Action1", FrmSuministrosMaterial);
    escribe(w.ClaveEdt, "123");
    w.FiltroBtn->click();
    settle();
    // VerResumenParte() works on the dataset's current row, so the line is chosen here and no grid
    // row needs selecting.
    ASSERT_TRUE(p.dm().Suministros->locate("NUMDOCPRO", {"B-77"}));
    // The summary of the line's report; the type changed to "P" there moves the line to that
    // report, made for it.
    ModalScript resumen;
    resumen.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmResumenParte &>(d);
        EXPECT_EQ(dlg.NumParte(), 1);
        dlg.resize(dlg.sizeHint());
        bvtest::Screenshot(dlg, "material-resumen");
        dlg.TipoBombo->setCurrentIndex(1);
        dlg.BitBtn1->click();
    });
    w.VerResumenParte();
    settle();
    EXPECT_EQ(resumen.seen(), 1);
    EXPECT_EQ(p.field("ParteMaterial.dbf", "NUMDOCPRO", "B-77", "TIPPART").toString(), "P");
    // The new report's number is read back and not assumed; it must differ from 1 and belong to a
    // report of type P.
    const int nuevo = p.field("ParteMaterial.dbf", "NUMDOCPRO", "B-77", "NUMPARTE").toInt();
    EXPECT_NE(nuevo, 1);
    EXPECT_EQ(p.field("Partes.dbf", "NUMPART", nuevo, "TIPO").toString(), "P");
    // The other lines stay in report 1.
    EXPECT_EQ(p.field("ParteMaterial.dbf", "NUMDOCPRO", "A-1234", "NUMPARTE").toInt(), 1);
    EXPECT_TRUE(p.answers.texts().isEmpty()) << p.answers.texts().join(" | ").toStdString();
}

TEST(SubcontractSuppliesWindow, TheListingPrintsOneSubcontractorsLines)
{
    Program p;
    TFrmSuministros &w = p.open("SuministrosIndustriales", FrmSuministrosIndustrial);
    escribe(w.ClaveEdt, "8");
    w.EstadoBox->setCurrentIndex(3);
    w.FiltroBtn->click();
    settle();
    int impresos = 0;
    const QString papel = p.imprime(w, impresos);
    // The messages shown are added to the failure text, since a refusal to print would otherwise
    // leave only a count of 0.
    ASSERT_EQ(impresos, 1) << p.answers.texts().join("|").toStdString();
    EXPECT_TRUE(papel.contains(QString::fromUtf8("Alicatado de baños"))) << papel.toStdString();
    EXPECT_TRUE(papel.contains(QString::fromUtf8("Alicatados Fernández"))) << papel.toStdString();
    // This line sits in the same table and the same report, so only the subcontractor keeps it off
    // the paper.
    EXPECT_FALSE(papel.contains("Transporte de escombros")) << papel.toStdString();
    EXPECT_FALSE(papel.contains("Cemento gris")) << papel.toStdString();
}

TEST(SuppliesByMaterialWindow, TheListingPrintsOneMaterialsLines)
{
    Program p;
    // Same report, supplier, work and date as the other lines, so only the material code can keep
    // X-9 out of the listing.
    addRow(p.dm(), "ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPARTE", 1}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", kDia},
                                         {"CODIPRO", "00007"}, {"CODMAT", "000000000000456"}, {"DESC", "Arena lavada"},
                                         {"CANT", 2.0}, {"PREUCOST", 20.0}, {"NUMDOCPRO", "X-9"}, {"COMP", false}, {"COMPFRA", false},
                                         {"TIPO", "M"}});
    TFrmSuministros &w = p.open("Action1", FrmSuministrosMaterial);
    escribe(w.ClaveEdt, "123");
    w.EstadoBox->setCurrentIndex(3);
    w.FiltroBtn->click();
    settle();
    int impresos = 0;
    const QString papel = p.imprime(w, impresos);
    ASSERT_EQ(impresos, 1) << p.answers.texts().join("|").toStdString();
    for (const char *alb : {"A-1234", "A-1240", "B-77"})
        EXPECT_TRUE(papel.contains(alb)) << alb << papel.toStdString();
    EXPECT_FALSE(papel.contains("X-9")) << papel.toStdString();
}

} // namespace
