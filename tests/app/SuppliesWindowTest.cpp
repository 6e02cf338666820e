// The supplies window in the real program: opened from the main menu, a supplier typed and the
// list filtered, lines selected and attached to a supplier invoice through the invoice dialog,
// bad input refused with its message; every page and the dialog rendered at 1366x768.

#include "RunningProgram.h"
#include "ShownProgram.h"
#include "support/Screenshot.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ui/TFrmFacturaCompra.h"
#include "purchasing/ui/TFrmSuministros.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBGrid.h"
#include "widgets/TEditorNum.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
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

// One fixed day for every dated row, so the seeded data does not change with the day the tests
// run.
const QDate kDia(2026, 3, 10);

// The rows the tests start from, written through the running program.
void datos(TDMGeneral &g)
{
    addRow(g, "PROVEEDOR.dbf", {{"CODI", "00007"}, {"NOM", QString::fromUtf8("Áridos y Hormigones del Ebro, S.A.")}});
    addRow(g, "PROVEEDOR.dbf", {{"CODI", "00008"}, {"NOM", "Cementos del Sur"}});
    addRow(g, "Materiales.dbf", {{"CODI", "000000000000123"}, {"DESCRIPCIO", "Cemento gris CEM II 32,5 en sacos de 25 kg"},
                                 {"UNIDAD", "sac"}, {"PCOSTE", 6.5}, {"PVP1", 9.0}, {"STOCK", 40.0}, {"CONTEXIST", true}});
    // The report that the three material lines below belong to: they repeat its works, number,
    // NUMPRE, type and date.
    addRow(g, "Partes.dbf", {{"NUMPART", 1}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia}, {"FACT", false}});
    struct L {
        const char *albaran;
        double cant, coste, dto;
        const char *prov;
    };
    // Costs after discount: A-1234 is 2 × 10 less 10 % = 18.00, A-1240 is 3.333 and B-77 is 5 × 4
    // = 20.00. The third decimal of 3.333 makes rounding visible. Two suppliers share one works,
    // so filtering by supplier 00007 gives two lines and by works three. COMPFRA starts false and
    // turns true once a line is attached to an invoice.
    for (const L &l : {L{"A-1234", 2, 10, 10, "00007"}, L{"A-1240", 1, 3.333, 0, "00007"}, L{"B-77", 5, 4, 0, "00008"}})
        addRow(g, "ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPARTE", 1}, {"NUMPRE", "0001"}, {"TIPPART", "A"},
                                        {"DATA", kDia}, {"CODIPRO", l.prov}, {"CODMAT", "000000000000123"},
                                        {"DESC", "Cemento gris CEM II 32,5 en sacos de 25 kg"}, {"CANT", l.cant},
                                        {"PREUCOST", l.coste}, {"DTO", l.dto}, {"PREUFACT", 9.0}, {"NUMDOCPRO", l.albaran},
                                        {"COMP", false}, {"COMPFRA", false}, {"TIPO", "M"}});
    // Two stock movements of supplier 00007 that differ in TIPO: "0" carries a delivery note and
    // shows on the entries page, "1" carries a works and shows on the exits page. One row of each
    // lets the page test expect exactly one per grid.
    addRow(g, "DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 3}, {"CODART", "000000000000123"}, {"UD", 20.0}, {"PCOST", 6.0},
                                     {"PVP", 9.0}, {"CODIPRO", "00007"}, {"NUMALB", "A-1250"}, {"FECHA", kDia}, {"UBICA", "A-01"}});
    addRow(g, "DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 4}, {"CODART", "000000000000123"}, {"UD", 4.0}, {"PCOST", 6.0},
                                     {"PVP", 9.0}, {"CODIPRO", "00007"}, {"NOBRA", "001/2026"}, {"FECHA", kDia}, {"UBICA", "A-01"}});
}

// Each test builds its own Program, which hands datos to the base as the seeding step, and then
// calls open() to reach the window through its menu action. Messages the program shows are
// gathered in answers, in order, until cleared.
struct Program : apptest::ShownProgram {
    Program() : ShownProgram({}, datos) {}
    TFrmSuministros &open()
    {
        // EXPECT rather than ASSERT throughout this function: a fatal gtest assertion can only be
        // used where the function returns void.
        EXPECT_TRUE(main().Acciones->Find("Suministrosdemateriales")->isEnabled());
        main().Acciones->Trigger("Suministrosdemateriales");
        settle();
        EXPECT_TRUE(FrmSuministros);
        return *FrmSuministros;
    }
};

TEST(SuppliesWindow, ASuppliersLinesAttachedToAnInvoiceFromTheMenu)
{
    Program p;
    TFrmSuministros &w = p.open();
    // Nothing is listed before the first filtering.
    EXPECT_EQ(w.SuministrosGrd->DataSource(), nullptr);
    // The selected page stays hidden until some line is selected; it is checked again after
    // selecting and after attaching.
    EXPECT_FALSE(w.Paginas->isTabVisible(TFrmSuministros::PagSeleccionados));

    // Bad input: an unknown supplier and an unknown works are said, and keep their text.
    escribe(w.ClaveEdt, "9");
    // The code is padded to five digits even when no such supplier exists, and the message quotes
    // the padded form.
    EXPECT_EQ(w.ClaveEdt->text(), "00009");
    EXPECT_EQ(p.answers.texts().value(0), "El Proveedor 00009 NO Existe");
    w.ObraBox->setEditText("999/9999");
    // Setting the text from code does not emit editingFinished, which Qt sends on Return or loss
    // of focus, so the signal that starts the check is emitted by hand.
    emit w.ObraBox->lineEdit()->editingFinished();
    settle();
    EXPECT_EQ(p.answers.texts().value(1), "La obra 999/9999 NO Existe");
    // The box is emptied again so that the unknown works does not take part in the filtering
    // below.
    w.ObraBox->setEditText(QString());
    emit w.ObraBox->lineEdit()->editingFinished();
    p.answers.clear();

    // Supplier 7 becomes 00007 and its pending lines are listed.
    escribe(w.ClaveEdt, "7");
    EXPECT_EQ(w.ClaveEdt->text(), "00007");
    EXPECT_EQ(w.NombreClaveLbl->text(), QString::fromUtf8("Áridos y Hormigones del Ebro, S.A."));
    w.FiltroBtn->click();
    settle();
    ASSERT_EQ(w.SuministrosGrd->DataSource(), p.dm().Suministros);
    // Two of the three seeded lines: B-77 belongs to supplier 00008.
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 2);
    bvtest::Screenshot(p.main(), "suministros-lista");

    // Both lines selected: the selected page appears and the total is their cost.
    w.SeleccionaFila(w.SuministrosGrd, 0);
    w.SeleccionaFila(w.SuministrosGrd, 1);
    EXPECT_TRUE(w.Paginas->isTabVisible(TFrmSuministros::PagSeleccionados));
    // 2 × 10 × 0.90 = 18.00 plus 1 × 3.333 gives 21.333, shown with two decimals and a decimal
    // comma.
    EXPECT_EQ(w.TotalLbl->text(), "21,33");

    // Attach: the dialog proposes the base; a cancelled dialog writes nothing and its number
    // comes back in the next one.
    ModalScript cancelled;
    // The script is set up before the action is triggered, because it is what fills in and closes
    // the dialog while the trigger is still running.
    cancelled.then([](QWidget &d) {
        auto &dlg = static_cast<TFrmFacturaCompra &>(d);
        EXPECT_EQ(dlg.windowTitle(), "Creación de Factura de Compra");
        // The base must already be rounded to cents: this comparison would reject 21.333.
        EXPECT_DOUBLE_EQ(dlg.BaseEdt->Value(), 21.33);
        EXPECT_EQ(dlg.ProveedorEdt->text(), "00007");
        // The supplier is fixed here because the list was filtered by it; the next test filters by
        // works alone and finds the box editable.
        EXPECT_TRUE(dlg.ProveedorEdt->isReadOnly());
        dlg.NumeroEdt->setText("F-301");
        dlg.CancelarBtn->click();
    });
    w.PreparaMenu();
    // PreparaMenu brings the action up to date first. This has to be fatal, since triggering a
    // disabled QAction does nothing and no dialog would come.
    ASSERT_TRUE(w.AdjuntarAct->isEnabled());
    w.AdjuntarAct->trigger();
    settle();
    // Without this count, a dialog that never opened would leave the expectations inside the
    // script unrun and unnoticed.
    EXPECT_EQ(cancelled.seen(), 1);
    EXPECT_EQ(p.rows("Saldos.dbf"), 0);

    ModalScript accepted;
    accepted.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmFacturaCompra &>(d);
        EXPECT_EQ(dlg.NumeroEdt->text(), "F-301");
        dlg.ConceptoEdt->setText("Cemento marzo");
        dlg.IrpfPctEdt->SetValue(15);
        dlg.CalculaImportes();
        dlg.resize(dlg.sizeHint());
        bvtest::Screenshot(dlg, "suministros-factura");
        dlg.AceptarBtn->click();
    });
    w.AdjuntarAct->trigger();
    settle();
    EXPECT_EQ(accepted.seen(), 1);
    ASSERT_EQ(p.rows("Saldos.dbf"), 1);
    EXPECT_EQ(p.field("Saldos.dbf", "NUMAP", 1, "CODI").toString(), "00007");
    // The line carries the NUMAP of the new Saldos row, which is how the two are tied together.
    EXPECT_EQ(p.field("ParteMaterial.dbf", "NUMDOCPRO", "A-1234", "NUMAP").toInt(), 1);
    EXPECT_TRUE(p.field("ParteMaterial.dbf", "NUMDOCPRO", "A-1240", "COMPFRA").toBool());
    // Trimmed because dBase character fields are padded with blanks to their width.
    EXPECT_EQ(p.field("ParteMaterial.dbf", "NUMDOCPRO", "A-1240", "NUMFRAPRO").toString().trimmed(), "F-301");
    // The attached lines leave the pending list; the selection went with them.
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 0);
    EXPECT_FALSE(w.Paginas->isTabVisible(TFrmSuministros::PagSeleccionados));
    EXPECT_EQ(w.TotalLbl->text(), "0,00");
}

// One dialog receives three bad inputs in turn. The first two are refused with the dialog still
// open; the third passes the dialog's own checks and is refused afterwards, when the supplier is
// compared with that of the line. The messages are read at the end, in the order they came.
TEST(SuppliesWindow, BadInvoiceInputKeepsTheDialogOpen)
{
    Program p;
    TFrmSuministros &w = p.open();
    // By works only: the supplier is typed in the dialog.
    w.ObraBox->setEditText("001/2026");
    emit w.ObraBox->lineEdit()->editingFinished();
    w.FiltroBtn->click();
    settle();
    ASSERT_EQ(w.SuministrosGrd->Model()->rowCount(), 3);
    // The third row is B-77, of supplier 00008; the last refusal below depends on that.
    w.SeleccionaFila(w.SuministrosGrd, 2);

    ModalScript script;
    script.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmFacturaCompra &>(d);
        EXPECT_FALSE(dlg.ProveedorEdt->isReadOnly());
        // No supplier: said, the dialog stays.
        dlg.AceptarBtn->click();
        EXPECT_TRUE(dlg.isVisible());
        // Letters in an amount: said, the dialog stays.
        dlg.ProveedorEdt->setText("00008");
        // The supplier is filled in first, so that the amount is the only thing left to refuse.
        dlg.TotalEdt->setText("12a");
        dlg.AceptarBtn->click();
        EXPECT_TRUE(dlg.isVisible());
        // Another supplier than the line's: the dialog closes, the attach is refused whole.
        dlg.TotalEdt->SetValue(24.2);
        dlg.ProveedorEdt->setText("00007");
        dlg.AceptarBtn->click();
    });
    w.Marca(purchasing::MarcaSuministros::Adjuntar);
    settle();
    EXPECT_EQ(script.seen(), 1);
    const QStringList t = p.answers.texts();
    ASSERT_GE(t.size(), 3);
    EXPECT_EQ(t.value(0), "No se puede crear una factura con sin proveedor");
    EXPECT_TRUE(t.value(1).startsWith("El importe de TOTAL FACTURA no es un número")) << t.value(1).toStdString();
    EXPECT_NE(t.value(2).indexOf("no es del proveedor 00007"), -1) << t.value(2).toStdString();
    // Refused whole means neither side is written: no invoice row, and the line is still pending.
    EXPECT_EQ(p.rows("Saldos.dbf"), 0);
    EXPECT_FALSE(p.field("ParteMaterial.dbf", "NUMDOCPRO", "B-77", "COMPFRA").toBool());
}

TEST(SuppliesWindow, AttachingWithNothingTickedTakesTheHighlightedRow)
{
    Program p;
    TFrmSuministros &w = p.open();
    escribe(w.ClaveEdt, "7");
    w.FiltroBtn->click();
    settle();
    ASSERT_EQ(w.SuministrosGrd->Model()->rowCount(), 2);
    // The second row highlighted, none ticked.
    w.SuministrosGrd->setFocus();
    // Making a cell current also moves the dataset to that row, which the reads below rely on, but
    // ticks nothing.
    w.SuministrosGrd->setCurrentIndex(w.SuministrosGrd->Model()->index(1, 1));
    settle();
    ASSERT_TRUE(w.SuministrosGrd->Model()->SelectedList().isEmpty());
    // Delivery note and cost are read from the highlighted record, so the test does not depend on
    // the list's order. They are read before attaching, because the line then leaves the list.
    const QString albaran = p.dm().Suministros->fieldByName("NUMDOCPRO").asString().trimmed();
    const double coste = p.dm().Suministros->fieldByName("CANT").asFloat() * p.dm().Suministros->fieldByName("PREUCOST").asFloat() *
                         (1 - p.dm().Suministros->fieldByName("DTO").asFloat() / 100);

    ModalScript script;
    script.then([&](QWidget &d) {
        auto &dlg = static_cast<TFrmFacturaCompra &>(d);
        // The dialog rounds to cents and this cost is not rounded: for A-1240, 3.33 against 3.333
        // differs by 0.003, within the half cent allowed.
        EXPECT_NEAR(dlg.BaseEdt->Value(), coste, 0.005);
        dlg.NumeroEdt->setText("F-302");
        dlg.ConceptoEdt->setText("Cemento");
        dlg.CalculaImportes();
        dlg.AceptarBtn->click();
    });
    w.PreparaMenu();
    ASSERT_TRUE(w.AdjuntarAct->isEnabled());
    w.AdjuntarAct->trigger();
    settle();
    EXPECT_EQ(script.seen(), 1) << p.answers.texts().join("|").toStdString();
    EXPECT_FALSE(p.answers.texts().contains("No hay seleccionado ningún suministro"));
    EXPECT_EQ(p.field("ParteMaterial.dbf", "NUMDOCPRO", albaran, "NUMFRAPRO").toString().trimmed(), "F-302");
    // Only that one: the other line is still pending.
    EXPECT_EQ(w.SuministrosGrd->Model()->rowCount(), 1);
}

TEST(SuppliesWindow, EveryPageRendered)
{
    Program p;
    TFrmSuministros &w = p.open();
    escribe(w.ClaveEdt, "00007");
    w.EstadoBox->setCurrentIndex(3);
    w.FiltroBtn->click();
    settle();
    // A line has to be selected before the loop, or the fifth page would still be hidden when its
    // turn comes.
    w.SeleccionaFila(w.SuministrosGrd, 0);
    // Picture names in tab order: the loop uses the same index for the name and for the page.
    const char *names[] = {"suministros", "entradas", "salidas", "devoluciones", "seleccionados"};
    for (int i = 0; i < 5; ++i) {
        w.Paginas->setCurrentIndex(i);
        settle();
        bvtest::Screenshot(p.main(), QStringLiteral("suministros-pagina-") + names[i]);
    }
    w.Paginas->setCurrentIndex(TFrmSuministros::PagEntradas);
    settle();
    EXPECT_EQ(w.EntradasGrd->Model()->rowCount(), 1);
    w.Paginas->setCurrentIndex(TFrmSuministros::PagSalidas);
    settle();
    // Fatal because the next check reads the dataset's current record, which needs a row.
    ASSERT_EQ(w.SalidasGrd->Model()->rowCount(), 1);
    EXPECT_EQ(p.dm().SalidasAlmacen->fieldByName("TIPOSALIDA").asString(), "SALIDA");
    w.Paginas->setCurrentIndex(TFrmSuministros::PagSeleccionados);
    settle();
    // The line ticked before the loop is still selected after going through all the pages.
    EXPECT_EQ(w.Seleccionados().recordCount(), 1);
    // The exits page offers no invoice commands.
    w.Paginas->setCurrentIndex(TFrmSuministros::PagSalidas);
    // PreparaMenu decides by the page in front, so it is called after the page changes.
    w.PreparaMenu();
    EXPECT_FALSE(w.AdjuntarAct->isVisible());
}

} // namespace
