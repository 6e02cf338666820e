// The budget window through the main window's own wiring: "&Confeccionar Presupuesto..." on
// an open works, a budget imported from a FIEBDC sample in its tree, the column views, adding
// a budget, chapters, items and lines with the totals following, the lock and annul states
// and what they refuse (in the window and in the works module underneath), and deletion.

#include "../app/UserInput.h"
#include "support/TestDataRoot.h"
#include "BudgetWindowFixture.h"
#include "WorksTestRoot.h"
#include "core/StartUpFixture.h"

#include "core/PimbrelData.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "xbase/FilterText.h"
#include "widgets/DBGrid.h"
#include "widgets/DBMemo.h"
#include "core/ui/TFrmTriaColumnas.h"
#include "core/ui/TFrmVerNotas.h"
#include "widgets/ProgramSetup.h"
#include "works/FiebdcImport.h"
#include "works/OpenWorks.h"
#include "works/OpenWorksWiring.h"
#include "works/TDMObra.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/WorksUiWiring.h"
#include "works/ui/budget/TFrmPresup.h"
#include "works/ui/TFrmRecalculaPresup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

using workstest::settle;

QString sample(const char *name)
{
    // BV_FIXTURES_DIR must be a plain string literal from the build, since the compiler joins it
    // to "/bc3/" before QStringLiteral sees it.
    return QStringLiteral(BV_FIXTURES_DIR "/bc3/") + QLatin1String(name);
}

// Gives the text as stored, without trimming. Tests that compare keys add trimmed() themselves,
// while others compare the raw text.
QString str(data::Dataset &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name)).asString();
}

// Common ground of the tests: a works that can receive a FIEBDC sample before it is opened, the
// window reached through the main window's commands, and helpers that click and read. The usual
// order is importa(), abre(), then selecciona(), because the grid and the datasets follow the node
// picked in the tree.
class BudgetEditor : public workstest::BudgetWindowFixture {
protected:
    void SetUp() override
    {
        Prepara("BvPresup");
    }

    // Imports a sample into the works folder before it is opened; returns the import's figures.
    works::FiebdcImportResult importa(const char *file)
    {
        // The import works through a connection of its own on the "Casa" folder. The connection
        // ends with this method, before the main window opens the same works.
        data::Connection obra(root + "Casa");
        works::FiebdcImportTables t(obra);
        t.open();
        works::FiebdcImportOptions options;
        // The figures are kept in a local so that the tables can be closed before they are
        // returned. Tests compare numPre, items and importedTotal with what the window shows.
        const works::FiebdcImportResult r = works::ImportaFicheroFIEBDC(t, "001/2026", sample(file), options);
        t.close();
        return r;
    }

    // Opens the works and its budget window through the main window's commands.
    TFrmPresup *abre()
    {
        // The name of the works is queued first, because the open command needs its choice while
        // it is still running.
        choices << "Casa";
        EXPECT_TRUE(main->Acciones->Trigger("AcAbrir"));
        EXPECT_TRUE(main->Acciones->Find("ConfeccionarPresupuesto")->isEnabled());
        EXPECT_TRUE(main->Acciones->Trigger("ConfeccionarPresupuesto"));
        settle();
        // The global pointer is null when no window was created. The null is passed on to the
        // caller, which stops with ASSERT_TRUE.
        TFrmPresup *w = FrmPresup.data();
        // The answer to the name prompt belongs to this window object, so it is installed again at
        // each opening. It reads `nombre` when asked, not now, so a test could change the name
        // after opening.
        if (w)
            w->RespondeNombre = [this](const QString &, QString &answer) {
                answer = nombre;
                return true;
            };
        return w;
    }

    // Depth-first search in tree order: a child is tested before its own descendants, and those
    // before its next sibling. With image 2 it yields the first item however deep its chapter
    // lies. The starting node itself is not tested, and null means that nothing below it has the
    // image.
    QTreeWidgetItem *primerHijoConImagen(QTreeWidgetItem *padre, int imagen)
    {
        for (int i = 0; i < padre->childCount(); ++i) {
            QTreeWidgetItem *c = padre->child(i);
            if (TFrmPresup::ImagenNodo(c) == imagen)
                return c;
            if (QTreeWidgetItem *d = primerHijoConImagen(c, imagen))
                return d;
        }
        return nullptr;
    }

    // A click on node `n` of the tree, as a user picks it.
    void selecciona(TFrmPresup *w, QTreeWidgetItem *n) { apptest::nodo(w->EstructuraTree, n); }
    // The entry `entrada` of the tree's menu, opened with a right click on the node picked.
    bool menuArbol(TFrmPresup *w, const QString &entrada)
    {
        QTreeWidgetItem *n = w->EstructuraTree->currentItem();
        if (!n)
            return false;
        // The click position comes from the node's rectangle in viewport coordinates, so the node
        // is scrolled into view first. Otherwise its centre could lie outside the visible part.
        w->EstructuraTree->scrollToItem(n);
        // The result is false when the entry is not offered. One test relies on this to check that
        // a command is missing for a budget.
        return apptest::menuContextual(w->EstructuraTree->viewport(), entrada, w->EstructuraTree->visualItemRect(n).center());
    }

    // Field names in the grid's current column order. The order matters as much as the content,
    // since the tests on dragged columns compare the whole list.
    QStringList columnas(TFrmPresup *w)
    {
        QStringList out;
        for (const GridColumn &c : w->PartidasGrid->Columns())
            out << c.fieldName;
        return out;
    }

    // Reply to the window's name prompt. A first new budget therefore appears in the tree as "0001
    // - Reforma".
    QString nombre = QStringLiteral("Reforma");
};

TEST_F(BudgetEditor, ImportedBudgetShowsItsTreePagesViewsAndTotals)
{
    const works::FiebdcImportResult imported = importa("disid_fiebdc2007_carreteras-full.bc3");
    // More than ten items are required, so that the tree and total checks below do not pass on a
    // nearly empty import.
    ASSERT_GT(imported.items, 10);
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    ASSERT_TRUE(obra);
    // The module holds the window through its VentanaPresup base, so the comparison is made with
    // that base part of the window object.
    EXPECT_EQ(obra->FrmPresup, static_cast<works::VentanaPresup *>(w));
    EXPECT_EQ(w->windowTitle(), "Presupuestos [" + obra->objectName() + "]");
    EXPECT_EQ(w->PresupControl->tabText(0), "&Partidas");
    EXPECT_EQ(w->PresupControl->tabText(1), "&Mediciones ");
    EXPECT_EQ(w->PresupControl->tabText(2), "&Descomposición");

    // One budget: its node, open one level; first-level chapters "NNN - name", items by name.
    ASSERT_EQ(w->EstructuraTree->topLevelItemCount(), 1);
    QTreeWidgetItem *budget = w->EstructuraTree->topLevelItem(0);
    EXPECT_TRUE(budget->text(0).startsWith(imported.numPre + " - "));
    // Image 0 is a budget neither locked nor annulled. The state tests below expect 7 once it is
    // locked and 8 once it is annulled.
    EXPECT_EQ(TFrmPresup::ImagenNodo(budget), 0);
    EXPECT_TRUE(budget->isExpanded());
    ASSERT_GT(budget->childCount(), 0);
    QTreeWidgetItem *chapter = budget->child(0);
    EXPECT_EQ(TFrmPresup::ImagenNodo(chapter), 1);
    EXPECT_TRUE(chapter->text(0).contains(QRegularExpression("^\\d{3} - ")));
    QTreeWidgetItem *item = primerHijoConImagen(budget, 2);
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->icon(0).isNull());

    // The budget node: its chapters, no quantities or prices; the total is what the stored items
    // add up to, each item's amount to the cent.
    selecciona(w, budget);
    EXPECT_EQ(w->TituloSelecLbl->text(), budget->text(0));
    EXPECT_FALSE(columnas(w).contains("CANT"));
    EXPECT_TRUE(columnas(w).contains("TOTAL"));
    // Measurements belong to items, so the page with index 1 is hidden while the budget node is
    // selected. It appears below once a chapter with items is picked.
    EXPECT_FALSE(w->PresupControl->isTabVisible(1));
    // The sum is kept in whole cents, so that adding many amounts does not gather binary rounding
    // errors that could change the last digit shown.
    qint64 centimos = 0;
    {
        // A separate table object on the works' connection does the reading. The window's own
        // cursor and selection stay where they are.
        data::Table p(*obra->DBObra, "CODPRE.DBF");
        p.open();
        // The whole file is walked, and only level 9 rows, the items, of the imported budget are
        // added. A price of 10,00 with quantity 10,5 gives 105,00, which adds 10500 cents. Price
        // and amount are each rounded to two decimals before the next step.
        for (p.first(); !p.eof(); p.next())
            if (p.fieldByName("NIVEL").asInteger() == 9 && str(p, "NUMPRE").trimmed() == imported.numPre)
                centimos += qRound64(data::RoundDec(data::RoundDec(p.fieldByName("PREMOB").asFloat(), 2) *
                                                        p.fieldByName("CANT").asFloat(), 2) * 100);
    }
    const QString total = data::FormatFloat("###,###,##0.00", double(centimos) / 100);
    EXPECT_EQ(data::FormatFloat("###,###,##0.00", imported.importedTotal), total) << "the import told another total";
    EXPECT_EQ(w->TotalLblW->text(), total);
    // The column index depends on the view and on the user's order, so it is looked up by field.
    // It must exist before the footer is read with it.
    const int colTotal = w->PartidasGrid->Model()->ColumnOfField("TOTAL");
    ASSERT_GE(colTotal, 0);
    EXPECT_EQ(w->PartidasGrid->FooterText(colTotal), total);
    // The dataset behind the grid holds one row for each direct child of the selected node, not
    // the whole branch.
    EXPECT_EQ(obra->Presup->recordCount(), budget->childCount());

    // The item's chapter: its items with quantities; the three column views.
    selecciona(w, item->parent());
    EXPECT_TRUE(w->PresupControl->isTabVisible(1));
    EXPECT_TRUE(columnas(w).contains("CANT"));
    EXPECT_TRUE(columnas(w).contains("PREMOB"));
    EXPECT_FALSE(columnas(w).contains("PREMAT"));
    // The columns are read straight after each change of view, with no event loop in between. The
    // view must therefore be applied within the combo's own signal.
    w->TipoVistaCombo->setCurrentIndex(1);   // "Precio Coste"
    EXPECT_FALSE(columnas(w).contains("TOTAL"));
    EXPECT_TRUE(columnas(w).contains("PREMAT"));
    EXPECT_TRUE(columnas(w).contains("TOTPARTCOST"));
    w->TipoVistaCombo->setCurrentIndex(2);   // "Completo"
    EXPECT_TRUE(columnas(w).contains("TOTAL"));
    EXPECT_TRUE(columnas(w).contains("PREMAT"));
    w->TipoVistaCombo->setCurrentIndex(0);

    // An item node: its siblings, the item current; its measurement lines on their page.
    selecciona(w, item);
    // Selecting an item loads the rows of its chapter and moves the cursor to the item. The tree
    // node carries the record number, which makes the comparison exact.
    EXPECT_EQ(obra->Presup->recNo(), TFrmPresup::RegistroNodo(item));
    EXPECT_EQ(w->NivelNuevo, 9);

    // The window at the size a small laptop gives, with the budget in it.
    selecciona(w, item->parent());
    main->resize(1366, 768);
    settle();
    // Every window of the works (navigator, card, budget) inside the area: none brings scroll bars.
    const QRect room(QPoint(0, 0), main->MdiArea->maximumViewportSize());
    // The room is the viewport size as it would be without scroll bars. Had the plain viewport
    // size been used, bars already showing would have shrunk the area being compared.
    for (QMdiSubWindow *sub : main->MdiArea->subWindowList())
        EXPECT_TRUE(room.contains(sub->geometry())) << sub->widget()->objectName().toStdString();
    // The picture goes to the temporary folder under a fixed name, so each run replaces the one
    // before. It stays there after the test for looking at.
    const QString png = QDir::tempPath() + "/bravonetta_budget_editor.png";
    EXPECT_TRUE(main->grab().save(png));
}

// Starts from a works with no budget, so codes and amounts are known beforehand: quantity 10,5 by
// price 10,00 must come out as 105,00 at chapter and budget level.
TEST_F(BudgetEditor, NewBudgetChaptersItemsAndLinesWithTheTotalsFollowing)
{
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    EXPECT_EQ(w->EstructuraTree->topLevelItemCount(), 0);

    // "Nuevo Presupuesto...": asks the name, adds the budget's node.
    apptest::pulsa(w->NuevoPresupuesto1);
    ASSERT_EQ(w->EstructuraTree->topLevelItemCount(), 1);
    QTreeWidgetItem *budget = w->EstructuraTree->topLevelItem(0);
    EXPECT_EQ(budget->text(0), "0001 - Reforma");
    selecciona(w, w->NodoPresupuesto("0001"));
    // The pointer is taken again from the selection, so that the later steps use the node the
    // window really has selected.
    budget = w->NodoSeleccionado();

    // A chapter under the budget, a sub-chapter under it, an item under the sub-chapter.
    data::Table &p = *obra->Presup;
    apptest::pulsa(w->NuevoCapitulo1);
    // The command leaves a new row in Insert with its keys already filled in. The test only types
    // the name, and the post is what puts the node into the tree.
    ASSERT_EQ(p.state(), data::DatasetState::Insert);
    EXPECT_EQ(str(p, "CODIGO"), "01");
    p.fieldByName("DENOMPRE").setAsString("Albañilería");
    p.post();
    // The budget is still the selected node after the post, so the new chapter is looked for among
    // its children.
    QTreeWidgetItem *chapter = w->NodoSeleccionado()->childCount() ? w->NodoSeleccionado()->child(0) : nullptr;
    ASSERT_TRUE(chapter);
    EXPECT_EQ(TFrmPresup::ImagenNodo(chapter), 1);
    EXPECT_TRUE(chapter->text(0).endsWith(" - Albañilería"));

    // The new row hangs from the selected node, so the chapter has to be picked first. Its level 1
    // gives level 2 for the new row, and its code "01" becomes the new row's MASTER.
    selecciona(w, chapter);
    apptest::pulsa(w->NuevoCapitulo1);
    ASSERT_EQ(p.state(), data::DatasetState::Insert);
    EXPECT_EQ(p.fieldByName("NIVEL").asInteger(), 2);
    EXPECT_EQ(str(p, "MASTER"), "01");
    // The generated code is read rather than assumed. It is needed again for the text of the node
    // and for the MASTER of the item below it.
    const QString subCodigo = str(p, "CODIGO");
    p.fieldByName("DENOMPRE").setAsString("Tabiquería");
    p.post();
    ASSERT_EQ(chapter->childCount(), 1);
    QTreeWidgetItem *sub = chapter->child(0);
    EXPECT_EQ(sub->text(0), subCodigo + " - Tabiquería");

    selecciona(w, sub);
    apptest::pulsa(w->NuevaPartida1);
    ASSERT_EQ(p.state(), data::DatasetState::Insert);
    // Items have level 9 whatever their depth. Here the parent has level 2, and the item still
    // gets 9, not 3.
    EXPECT_EQ(p.fieldByName("NIVEL").asInteger(), 9);
    EXPECT_EQ(str(p, "MASTER"), subCodigo);
    p.fieldByName("DENOMPRE").setAsString("Tabique de ladrillo");
    p.fieldByName("UD").setAsString("m2");
    p.post();
    ASSERT_EQ(sub->childCount(), 1);
    QTreeWidgetItem *item = sub->child(0);
    EXPECT_EQ(TFrmPresup::ImagenNodo(item), 2);

    // Measurement lines give the item's quantity.
    selecciona(w, item);
    // The lines dataset follows the item that is current in Presup. No key is set below, because
    // the module ties each new line to that item.
    data::Table &m = *obra->Medicion;
    // The two lines give 2 × 3 = 6 and 1 × 4,5 = 4,5, so the item's quantity must become 10,5. The
    // test does not write to the item itself; posting the lines has to do it.
    for (auto [cant, largo] : {std::pair{2.0, 3.0}, std::pair{1.0, 4.5}}) {
        m.append();
        m.fieldByName("DESC").setAsString("Planta baja");
        m.fieldByName("CANT").setAsFloat(cant);
        m.fieldByName("DIM1").setAsFloat(largo);
        m.post();
    }
    EXPECT_DOUBLE_EQ(p.fieldByName("CANT").asFloat(), 10.5);

    // A decomposition line gives its price; a formula gives the line's quantity, a formula
    // that does not parse leaves the line as it was.
    data::Table &d = *obra->Descompuesto;
    // One line of price 20, factor 1 and quantity 1 makes the item's price 20. As with the
    // measurements, only the line is written and the item follows.
    d.append();
    d.fieldByName("TIPO").setAsString("1");
    d.fieldByName("CODIGO").setText("MO001");
    d.fieldByName("DESCLINEA").setAsString("Oficial");
    d.fieldByName("PRECIO").setAsFloat(20);
    d.fieldByName("FACTOR").setAsFloat(1);
    d.fieldByName("CANT").setAsFloat(1);
    d.post();
    EXPECT_DOUBLE_EQ(p.fieldByName("PREMOB").asFloat(), 20);
    // The formula uses the decimal comma: 2*0,25 gives 0,5. The line's quantity drops from 1 to
    // 0,5, and the item's price from 20 to 10.
    EXPECT_TRUE(w->AplicaFormulaLinea("2*0,25", "dos horas cada cuarto"));
    EXPECT_DOUBLE_EQ(d.fieldByName("CANT").asFloat(), 0.5);
    EXPECT_EQ(str(d, "FORMULA"), "2*0,25");
    EXPECT_DOUBLE_EQ(p.fieldByName("PREMOB").asFloat(), 10);
    // Earlier messages are dropped, so that the error text found below can only come from the
    // formula that fails.
    answers.clear();
    // The parenthesis is left open, so the formula cannot be parsed. The line must be back in
    // Browse afterwards, with quantity 0,5 and the earlier formula, not held half edited.
    EXPECT_FALSE(w->AplicaFormulaLinea("2*(3", ""));
    EXPECT_EQ(d.state(), data::DatasetState::Browse);
    EXPECT_DOUBLE_EQ(d.fieldByName("CANT").asFloat(), 0.5);
    EXPECT_EQ(str(d, "FORMULA"), "2*0,25");
    EXPECT_TRUE(answers.texts().join("|").contains("Error en la fórmula"));

    // The branch totals follow: 10,5 × 10,00 under the chapter and the budget.
    selecciona(w, chapter);
    // The grid lists only the sub-chapter here, yet the total includes the item one level further
    // down.
    EXPECT_EQ(w->TotalLblW->text(), "105,00");
    selecciona(w, budget);
    EXPECT_EQ(w->TotalLblW->text(), "105,00");
    EXPECT_EQ(w->PartidasGrid->FooterText(w->PartidasGrid->Model()->ColumnOfField("TOTAL")), "105,00");
}

TEST_F(BudgetEditor, LockedAndAnnulledBudgetsRefuseChangesInTheWindowAndInTheModule)
{
    importa("disid_fiebdc2007_multiline-small.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    QTreeWidgetItem *budget = w->EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(budget);
    selecciona(w, budget);
    // The node's text starts with the budget number, and the first four characters are taken as
    // the number, as in "0001 - Reforma".
    const QString numero = budget->text(0).left(4);

    // "Bloquear...": image 7, state "L", listed under "<Todos>" and not under "Bloqueados".
    answers.answer(data::Answer::Yes);
    // The question comes up while the click is being handled, so the answer had to be queued
    // before it.
    apptest::pulsa(w->Bloquear1);
    // value(0) gives an empty text when nothing was asked. A missing question therefore fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(answers.texts().value(0), "¿ Está seguro que quiere bloquear el presupuesto ?");
    // The node is taken again from the selection, since the command may have rebuilt the tree and
    // the old pointer could be gone.
    budget = w->NodoSeleccionado();
    ASSERT_TRUE(budget);
    EXPECT_EQ(TFrmPresup::ImagenNodo(budget), 7);
    EXPECT_EQ(w->EstadoPresup, "L");
    EXPECT_TRUE(w->PartidasGrid->ReadOnly());
    // The module is asked as well as the window. Its refusals further down must hold even for
    // changes that do not pass through the window's buttons.
    EXPECT_EQ(obra->EstadoCierre(numero), "L");
    w->TipoPresupuestoCombo->setCurrentIndex(2);
    EXPECT_EQ(w->EstructuraTree->topLevelItemCount(), 0);
    w->TipoPresupuestoCombo->setCurrentIndex(0);
    ASSERT_EQ(w->EstructuraTree->topLevelItemCount(), 1);

    // Refusals: the window's delete and new commands, and the module for any other path.
    QTreeWidgetItem *item = primerHijoConImagen(w->EstructuraTree->topLevelItem(0), 2);
    // The item was looked up anew because each change of the state filter fills the tree again.
    // Nodes found before that no longer exist.
    ASSERT_TRUE(item);
    selecciona(w, item->parent());
    // The texts of the lock question are dropped, so that value(0) below is the refusal. No answer
    // is queued, since a refusal is a message and not a question.
    answers.clear();
    apptest::pestana(w->PresupControl, w->PresupControl->widget(0));
    apptest::pulsa(w->Borrar1);
    EXPECT_EQ(answers.texts().value(0), "No se puede borrar un elemento en un presupuesto Anulado o Bloqueado. Presupuesto " + numero);
    data::Table &p = *obra->Presup;
    ASSERT_FALSE(p.isEmpty());
    // Opening the row for edit is allowed even in a locked budget. The refusal comes at the post,
    // as a DataError.
    p.edit();
    p.fieldByName("DENOMPRE").setAsString("Cambiada");
    EXPECT_THROW(p.post(), data::DataError);
    // The refused change is dropped, so that the deletion is tried on a row at rest and not on one
    // with an edit pending.
    p.cancel();
    EXPECT_THROW(p.deleteRecord(), data::DataError);
    // The current item may have no measurement lines, and then there is nothing on which to try
    // the deletion.
    if (!obra->Medicion->isEmpty()) {
        EXPECT_THROW(obra->Medicion->deleteRecord(), data::DataError);
    }
    // Appending is accepted too, and only the post is refused. The cancel after it leaves no
    // pending line behind for the steps that follow.
    obra->Medicion->append();
    obra->Medicion->fieldByName("CANT").setAsFloat(3);
    EXPECT_THROW(obra->Medicion->post(), data::DataError);
    obra->Medicion->cancel();

    // Unlocked: editable again.
    selecciona(w, w->EstructuraTree->topLevelItem(0));
    answers.clear();
    answers.answer(data::Answer::Yes);
    // The same command locks and unlocks, depending on the state of the selected budget. The
    // different question shows which of the two it took.
    apptest::pulsa(w->Bloquear1);
    EXPECT_EQ(answers.texts().value(0), "¿ Está seguro que quiere besbloquear el presupuesto ?");
    EXPECT_EQ(TFrmPresup::ImagenNodo(w->NodoSeleccionado()), 0);
    EXPECT_TRUE(w->EstadoPresup.isEmpty());
    EXPECT_EQ(obra->EstadoCierre(numero), "");

    // "Anular...": image 8, listed under "Anulados"; back to open by the same command.
    answers.clear();
    answers.answer(data::Answer::Yes);
    apptest::pulsa(w->Anular1);
    EXPECT_EQ(answers.texts().value(0), "¿ Está seguro que quiere anular el presupuesto ?");
    EXPECT_EQ(TFrmPresup::ImagenNodo(w->NodoSeleccionado()), 8);
    EXPECT_EQ(w->EstadoPresup, "A");
    // Index 3 lists the annulled budgets. Index 0, the list of all of them, is set again
    // afterwards so that the next step finds the budget in either state.
    w->TipoPresupuestoCombo->setCurrentIndex(3);
    EXPECT_EQ(w->EstructuraTree->topLevelItemCount(), 1);
    w->TipoPresupuestoCombo->setCurrentIndex(0);
    // Changing the filter has refilled the tree, so the budget has to be picked again before the
    // command can act on it.
    selecciona(w, w->EstructuraTree->topLevelItem(0));
    answers.clear();
    answers.answer(data::Answer::Yes);
    apptest::pulsa(w->Anular1);
    EXPECT_EQ(answers.texts().value(0), "¿ Está seguro que quiere desanular el presupuesto ?");
    EXPECT_EQ(TFrmPresup::ImagenNodo(w->NodoSeleccionado()), 0);

    // By administration: "Anular..." is refused with its message.
    {
        data::Table &aux = *obra->PresupAux;
        // Level 0 is the row of the budget itself. Chapters and items carry the same NUMPRE, so
        // the number alone could stop on one of them.
        ASSERT_TRUE(aux.locate("NUMPRE;NIVEL", {numero, 0}));
        aux.edit();
        aux.fieldByName("LOCK").setAsBoolean(true);
        aux.fieldByName("ESTAT").setAsString("D");
        aux.post();
    }
    // The state was written straight into the table, without the window knowing. The reload makes
    // the tree read it and show image 13.
    w->RecargaYSelecciona(numero);
    EXPECT_EQ(TFrmPresup::ImagenNodo(w->NodoSeleccionado()), 13);
    answers.clear();
    apptest::pulsa(w->Anular1);
    // The whole list is compared, not just its first text. The refusal must be the only thing
    // shown, with no question before or after it.
    EXPECT_EQ(answers.texts(), QStringList{"No puede desbloquearse un presupuesto por administración"});
    w->TipoPresupuestoCombo->setCurrentIndex(4);
    EXPECT_EQ(w->EstructuraTree->topLevelItemCount(), 1);
}

TEST_F(BudgetEditor, DeletingItemsChaptersAndBudgetsTakesTheirRowsAndLines)
{
    importa("disid_fiebdc2007_multiline-small.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    QTreeWidgetItem *budget = w->EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(budget);
    const QString numero = budget->text(0).left(4);
    // Counts every row of this budget: the budget itself, its chapters and its items. The table is
    // opened afresh at each call, so the count reflects what is stored at that moment and leaves
    // the window's cursor alone.
    auto filas = [&] {
        data::Table t(*obra->DBObra, "CODPRE.DBF");
        t.open();
        t.setFilter(QString::fromStdString(xbase::filterEquals("NUMPRE", numero.toStdString())));
        t.setFiltered(true);
        return t.recordCount();
    };
    // Counts all rows of a line file, whichever budget they belong to. That is enough here because
    // the works holds a single budget.
    auto lineas = [&](const char *file) {
        data::Table t(*obra->DBObra, file);
        t.open();
        return t.recordCount();
    };
    const int antes = filas();

    // An item from the grid: the window asks; its lines go with it.
    QTreeWidgetItem *item = primerHijoConImagen(budget, 2);
    ASSERT_TRUE(item);
    QTreeWidgetItem *chapter = item->parent();
    selecciona(w, chapter);
    data::Table &p = *obra->Presup;
    // A chapter can hold sub-chapters as well as items, so the cursor is moved to a level 9 row
    // before its line is clicked.
    ASSERT_TRUE(p.locate("NIVEL", {9}));
    const int medAntes = lineas("MEDIC.DBF");
    answers.answer(data::Answer::Yes);
    apptest::pestana(w->PresupControl, w->PresupControl->widget(0));
    // The item's row clicked in the grid: the grid, not the tree, is what the buttons act on.
    apptest::celda(w->PartidasGrid, "CODIGO");
    // With the focus in the tree, the same delete command would act on the chapter node and take
    // its whole branch.
    ASSERT_FALSE(w->EstructuraTree->hasFocus());
    ASSERT_EQ(p.fieldByName("NIVEL").asInteger(), 9);
    // The main window's New button is the window's drop-down, its Delete button the window's
    // deletion, never a bare row appended or deleted.
    const int conNuevo = filas();
    ASSERT_TRUE(main->Acciones->Find("AcNuevo")->isEnabled());
    ASSERT_TRUE(main->Acciones->Trigger("AcNuevo"));
    settle();
    EXPECT_TRUE(w->NuevoBtnMenu->isVisible());
    // The open drop-down is closed before going on, so that it does not take the input meant for
    // the next command.
    w->NuevoBtnMenu->hide();
    EXPECT_EQ(p.state(), data::DatasetState::Browse);
    EXPECT_EQ(filas(), conNuevo);
    ASSERT_TRUE(main->Acciones->Find("AcBorrarRegistre")->isEnabled());
    ASSERT_TRUE(main->Acciones->Trigger("AcBorrarRegistre"));
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar la Partida Seleccionada ?");
    EXPECT_EQ(answers.texts().size(), 1) << "asked once: the module's own question is not asked again";
    // Exactly one row fewer than at the start. Together with the count after the New button, this
    // shows that the button added nothing.
    EXPECT_EQ(filas(), antes - 1);
    // "Not more than before" is as far as this can go, since the deleted item may have had no
    // measurement lines.
    EXPECT_LE(lineas("MEDIC.DBF"), medAntes);

    // Two items marked in the grid: one question, both go.
    {
        // A chapter with items only: its first two rows are items.
        std::function<QTreeWidgetItem *(QTreeWidgetItem *)> conPartidas = [&](QTreeWidgetItem *n) -> QTreeWidgetItem * {
            // Counts the children that are items, each comparison adding 0 or 1. With three items
            // and one sub-chapter the count is 3 against 4 children, so the chapter is passed over
            // and its own children are searched.
            int items = 0;
            for (int i = 0; i < n->childCount(); ++i)
                items += TFrmPresup::ImagenNodo(n->child(i)) == 2;
            if (items >= 2 && items == n->childCount())
                return n;
            for (int i = 0; i < n->childCount(); ++i)
                if (QTreeWidgetItem *d = conPartidas(n->child(i)))
                    return d;
            return nullptr;
        };
        QTreeWidgetItem *varias = conPartidas(w->EstructuraTree->topLevelItem(0));
        ASSERT_TRUE(varias);
        selecciona(w, varias);
        apptest::pestana(w->PresupControl, w->PresupControl->widget(0));
        // The focus is put in the grid, because the delete button acts on the tree or on the grid
        // according to where the focus is.
        w->PartidasGrid->setFocus();
        DatasetModel *m = w->PartidasGrid->Model();
        ASSERT_GE(m->rowCount(), 2);
        m->ToggleSelected(0);
        m->ToggleSelected(1);
        {
            answers.clear();
            answers.answer(data::Answer::Yes);
            const int antesVarias = filas();
            apptest::pulsa(w->Borrar1);
            EXPECT_EQ(answers.texts(), QStringList{"¿ Desea elminar las Partidas Seleccionadas ?"});
            EXPECT_EQ(filas(), antesVarias - 2);
            // The marks must go together with the rows, or they would still refer to records that
            // have been deleted.
            EXPECT_TRUE(m->SelectedList().isEmpty());
        }
    }

    // A chapter from the tree: its whole branch goes.
    budget = w->EstructuraTree->topLevelItem(0);
    ASSERT_GT(budget->childCount(), 0);
    chapter = budget->child(0);
    selecciona(w, chapter);
    // This time the tree has the focus, so the deletion is that of the selected chapter and not of
    // a row in the grid.
    w->EstructuraTree->setFocus();
    answers.clear();
    answers.answer(data::Answer::Yes);
    const int antesCap = filas();
    w->BorraNodoSeleccionado();
    // The number of rows in the branch depends on the sample, so the check only asks for fewer.
    // The exact count is left to the single item and the pair above.
    EXPECT_LT(filas(), antesCap);
    // The question names the chapter (code and name) as the tree shows it.
    const QString pregunta = answers.texts().value(0);
    EXPECT_TRUE(pregunta.startsWith("¿ Desea elminar el Capítulo ")) << pregunta.toStdString();
    EXPECT_TRUE(pregunta.endsWith(" ?")) << pregunta.toStdString();
    EXPECT_EQ(answers.texts().size(), 1);

    // "Elimina los descompuestos...": the lines go, the items keep their prices as their own
    // amounts, and only then is it told.
    selecciona(w, w->NodoPresupuesto(numero));
    // The total before the lines go is the reference. If the items lost their prices with the
    // lines, the label would change.
    const QString totalAntes = w->TotalLblW->text();
    answers.clear();
    answers.answer(data::Answer::Yes);
    apptest::pulsa(w->BorrarDescompuestosBtn);
    EXPECT_EQ(lineas("DESCOMP.dbf"), 0);
    // Text 0 is the question and text 1 the notice, so the notice has to come after the answer.
    EXPECT_EQ(answers.texts().value(1), "Descompuestos eliminados");
    EXPECT_EQ(w->TotalLblW->text(), totalAntes);

    // A certified budget cannot go; then, certifications gone, the budget goes whole.
    {
        data::Table &tab = *obra->TabCertAux;
        // This table is opened only if nobody has done so yet. The append below needs it open.
        if (!tab.active())
            tab.open();
        tab.append();
        // One certification row with the budget's number is enough for the tree to show image 10
        // and for the deletion to be refused.
        tab.fieldByName("NUMPRE").setAsString(numero);
        tab.fieldByName("NUMCERT").setText("1");
        tab.post();
    }
    // The certification was written directly to its table, so the tree must be reloaded to learn
    // of it. The same is done after the row is deleted.
    w->RecargaYSelecciona(numero);
    EXPECT_EQ(TFrmPresup::ImagenNodo(w->NodoSeleccionado()), 10);
    answers.clear();
    w->BorraNodoSeleccionado();
    EXPECT_EQ(answers.texts(), QStringList{"No puede eliminarse un presupuesto certificado"});
    EXPECT_GT(filas(), 0);
    {
        data::Table &tab = *obra->TabCertAux;
        tab.first();
        tab.deleteRecord();
    }
    w->RecargaYSelecciona(numero);
    answers.clear();
    answers.answer(data::Answer::Yes);
    w->BorraNodoSeleccionado();
    EXPECT_TRUE(answers.texts().value(0).startsWith("¿ Desea eliminar el Presupuesto " + numero + " - "));
    // With the budget gone, neither its rows nor any measurement or decomposition line may remain
    // in the files.
    EXPECT_EQ(filas(), 0);
    EXPECT_EQ(lineas("MEDIC.DBF"), 0);
    EXPECT_EQ(lineas("DESCOMP.dbf"), 0);
    EXPECT_EQ(w->EstructuraTree->topLevelItemCount(), 0);
    EXPECT_EQ(w->NivelNuevo, 0);
}

TEST_F(BudgetEditor, ChapterCodeLineNumbersAndBudgetNumberAreChangedWithWhatHangsFromThem)
{
    importa("disid_fiebdc2007_multiline-small.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    QTreeWidgetItem *budget = w->EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(budget);
    const QString numero = budget->text(0).left(4);
    QTreeWidgetItem *item = primerHijoConImagen(budget, 2);
    ASSERT_TRUE(item);
    QTreeWidgetItem *chapter = item->parent();
    selecciona(w, chapter);
    data::Table &p = *obra->Presup;
    ASSERT_TRUE(p.locate("NIVEL", {9}));
    // The chapter's code is read from the MASTER of one of its items, which is the link that must
    // change along with the code.
    const QString viejo = str(p, "MASTER").trimmed();
    // Number of rows directly under the chapter. After the change, exactly this many must carry
    // the new code as MASTER.
    const int hijos = p.recordCount();

    // Three measurement lines of the item, renumbered 10, 20, 30 in their order.
    data::Table &m = *obra->Medicion;
    // The item is brought up to three lines; one that already has three or more gets none. The
    // order check needs several lines to mean anything.
    while (m.recordCount() < 3) {
        m.append();
        m.fieldByName("DESC").setAsString(QString("Linea %1").arg(m.recordCount() + 1));
        m.fieldByName("CANT").setAsFloat(1);
        m.post();
    }
    QStringList descs;
    for (m.first(); !m.eof(); m.next())
        descs << str(m, "DESC");
    // Renumbering may change only the order numbers. The item's quantity is kept to be compared
    // afterwards.
    const double cantidad = p.fieldByName("CANT").asFloat();
    apptest::pestana(w->PresupControl, w->PresupControl->widget(1));
    apptest::pulsa(w->ReorganizarMed);
    QStringList despues;
    QList<double> ordenes;
    for (m.first(); !m.eof(); m.next()) {
        despues << str(m, "DESC");
        ordenes << m.fieldByName("ORDEN").asFloat();
    }
    EXPECT_EQ(despues, descs);
    QList<double> esperado;
    // The expected numbers are built from the count, so they also fit an item with more lines:
    // four lines would give 10, 20, 30 and 40.
    for (int k = 1; k <= descs.size(); ++k)
        esperado << k * 10.0;
    EXPECT_EQ(ordenes, esperado);
    EXPECT_DOUBLE_EQ(p.fieldByName("CANT").asFloat(), cantidad);
    const int lineasItem = m.recordCount();
    apptest::pestana(w->PresupControl, w->PresupControl->widget(0));

    // The chapter's code: its items and their lines follow; a code in use is refused.
    const uint32_t recnoCapitulo = TFrmPresup::RegistroNodo(chapter);
    // The chapter is found by its record number, which stays the same when its code changes. The
    // number also serves below to tell it from the other chapters.
    selecciona(w, w->NodoDeRegistro(recnoCapitulo));
    // From here on the name prompt answers ZZ9. The answer stays in place, so the second chapter
    // tried below asks for the same code and must be refused.
    w->RespondeNombre = [](const QString &, QString &answer) {
        answer = "ZZ9";
        return true;
    };
    ASSERT_TRUE(menuArbol(w, "Herramientas > Cambiar Código de Capítulo..."));
    {
        data::Table t(*obra->DBObra, "CODPRE.DBF");
        t.open();
        t.setFilter(QString::fromStdString(xbase::filterEquals("MASTER", "ZZ9")));
        t.setFiltered(true);
        EXPECT_EQ(t.recordCount(), hijos);
        data::Table l(*obra->DBObra, "MEDIC.DBF");
        l.open();
        l.setFilter(QString::fromStdString(xbase::filterEquals("MASTER", "ZZ9")));
        l.setFiltered(true);
        // The chapter can have other items with lines of their own, so the count may exceed the
        // lines of the item used above.
        EXPECT_GE(l.recordCount(), lineasItem);
        // The filter is changed to the old code on the same open table. No line may be left behind
        // under a chapter code that has gone.
        l.setFilter(QString::fromStdString(xbase::filterEquals("MASTER", viejo.toStdString())));
        EXPECT_EQ(l.recordCount(), 0);
    }
    // The budget's node is selected again; another chapter may not take the code.
    ASSERT_TRUE(w->NodoSeleccionado());
    EXPECT_EQ(w->NodoSeleccionado(), w->NodoPresupuesto(numero));
    QTreeWidgetItem *otro = nullptr;
    std::function<void(QTreeWidgetItem *)> busca = [&](QTreeWidgetItem *n) {
        // The search ends at the first other chapter: once `otro` is set, the loops at every depth
        // stop at their next test.
        for (int i = 0; i < n->childCount() && !otro; ++i) {
            QTreeWidgetItem *c = n->child(i);
            if (TFrmPresup::ImagenNodo(c) == 1 && TFrmPresup::RegistroNodo(c) != recnoCapitulo)
                otro = c;
            busca(c);
        }
    };
    busca(w->EstructuraTree->topLevelItem(0));
    // A sample with a single chapter offers no second one to try, and then the refusal is not
    // checked.
    if (otro) {
        selecciona(w, otro);
        answers.clear();
        ASSERT_TRUE(menuArbol(w, "Herramientas > Cambiar Código de Capítulo..."));
        EXPECT_EQ(answers.texts(), QStringList{"El código ZZ9 ya existe en el presupuesto " + numero});
    }

    // "Asignar Número...": a number in use is refused; a free one carries rows and lines.
    data::Table &fichas = *obra->FitObraAux;
    for (const QString &n : QStringList{"0007", numero}) {
        // Both numbers need an entry in this table to be on offer. Existing entries are kept, so
        // that no number is listed twice.
        if (fichas.locate("NUMERO", {n}))
            continue;
        fichas.append();
        fichas.fieldByName("NUMP").setAsString("001/2026");
        fichas.fieldByName("NUMERO").setAsString(n);
        fichas.fieldByName("DENOM").setAsString("Ficha");
        fichas.post();
    }
    selecciona(w, w->EstructuraTree->topLevelItem(0));
    // The list dialog is replaced by this function, which picks the entry that begins with the
    // budget's own number. An empty text means that no such entry was offered.
    w->EligeDeLista = [&](const QString &, const QStringList &items) {
        for (const QString &i : items)
            if (i.startsWith(numero))
                return i;
        return QString();
    };
    answers.clear();
    EXPECT_FALSE(menuArbol(w, "Herramientas > Asignar Número...")) << "a budget with a number of its own offers no other";
    EXPECT_TRUE(answers.texts().isEmpty());
    // A second budget under 0002 cannot take 0001's number.
    {
        data::Table &c = *obra->PresupCalculs;
        c.append();
        // This budget row is written directly with the number "A2", so it is one that still lacks
        // a number from the list. Level 0 with codes "00" makes it a budget and not a chapter.
        c.fieldByName("NUMPRE").setAsString("A2");
        c.fieldByName("NIVEL").setAsInteger(0);
        c.fieldByName("MASTER").setAsString("00");
        c.fieldByName("CODIGO").setAsString("00");
        c.fieldByName("DENOMPRE").setAsString("Sin número");
        c.post();
    }
    w->RecargaYSelecciona("A2");
    ASSERT_TRUE(w->NodoSeleccionado()->text(0).startsWith("A2 - "));
    answers.clear();
    // The list function set above still picks the first budget's number, so this attempt must end
    // in the refusal.
    ASSERT_TRUE(menuArbol(w, "Herramientas > Asignar Número..."));
    EXPECT_EQ(answers.texts(), QStringList{"El número de presupuesto " + numero + " ya está en uso"});
    w->EligeDeLista = [](const QString &, const QStringList &items) {
        for (const QString &i : items)
            if (i.startsWith("0007"))
                return i;
        return QString();
    };
    // After the refusal A2 is still the selected node, so the command can simply be repeated with
    // the new choice, 0007.
    ASSERT_TRUE(menuArbol(w, "Herramientas > Asignar Número..."));
    EXPECT_TRUE(w->NodoSeleccionado()->text(0).startsWith("0007 - "));
    EXPECT_TRUE(w->NodoPresupuesto(numero));
}

} // namespace

TEST_F(BudgetEditor, ColumnsAndViewsAreKeptFromOneOpeningToTheNext)
{
    importa("disid_fiebdc2007_carreteras-full.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    QTreeWidgetItem *root = w->EstructuraTree->topLevelItem(0);
    ASSERT_TRUE(root);
    QTreeWidgetItem *item = primerHijoConImagen(root, 2);
    ASSERT_TRUE(item);
    selecciona(w, item->parent());
    const QStringList design = columnas(w);
    // Four columns at least, so that moving the third one to the front leaves others both behind
    // it and in between.
    ASSERT_GE(design.size(), 4);

    // The user drags the third column to the front: stored at once.
    QHeaderView *h = w->PartidasGrid->horizontalHeader();
    // Positions are visual: A, B, C, D becomes C, A, B, D. QList::move(2, 0) makes the same change
    // in the expected list.
    h->moveSection(2, 0);
    settle();
    QStringList moved = design;
    moved.move(2, 0);
    EXPECT_EQ(columnas(w), moved);
    // The cost view, then the window closed and opened again.
    w->TipoVistaCombo->setCurrentIndex(1);
    settle();
    w->close();
    settle();
    // The pointer clears itself when the window is destroyed. A window merely hidden would make
    // the reopening below prove nothing about what was stored.
    ASSERT_FALSE(FrmPresup);
    w = abre();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->TipoVistaCombo->currentIndex(), 1);
    w->TipoVistaCombo->setCurrentIndex(0);
    // The nodes found earlier went with the closed window, so the chapter is searched again in the
    // new tree.
    selecciona(w, primerHijoConImagen(w->EstructuraTree->topLevelItem(0), 2)->parent());
    EXPECT_EQ(columnas(w), moved) << "the view's own columns come back in their places";

    // "Restaurar Esquema...": the designed order again, and stored.
    w->RestaurarEsquema2->trigger();
    settle();
    // The designed order is checked at once and again after a second reopening, to show that it
    // also replaced the stored order.
    EXPECT_EQ(columnas(w), design);
    w->close();
    settle();
    w = abre();
    ASSERT_TRUE(w);
    selecciona(w, primerHijoConImagen(w->EstructuraTree->topLevelItem(0), 2)->parent());
    EXPECT_EQ(columnas(w), design);
}

TEST_F(BudgetEditor, AColumnTakenOutWithTheChooserStaysOutWhileTheViewsOwnComeBack)
{
    importa("disid_fiebdc2007_carreteras-full.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    QTreeWidgetItem *capitulo = primerHijoConImagen(w->EstructuraTree->topLevelItem(0), 2)->parent();
    selecciona(w, capitulo);
    // The grid's menu offers the chooser (and so does a chapter's node).
    emit w->PartidasGrid->customContextMenuRequested(QPoint(5, 5));
    settle();
    EXPECT_TRUE(w->TreeMenu->isVisible());
    EXPECT_TRUE(w->SeleccionarColumnasVisibles1->isVisible());
    EXPECT_TRUE(w->RestaurarEsquema2->isVisible());
    w->TreeMenu->hide();
    const QStringList design = columnas(w);
    ASSERT_TRUE(design.contains("CANT"));
    w->TipoVistaCombo->setCurrentIndex(1);
    settle();
    // The columns of the cost view are taken before anything is removed. The expected list after
    // the removal is this one without "CANT".
    const QStringList costes = columnas(w);
    ASSERT_TRUE(costes.contains("PREMAT")) << "the cost view shows the cost price";
    w->TipoVistaCombo->setCurrentIndex(0);
    settle();
    ASSERT_FALSE(columnas(w).contains("PREMAT"));

    // The user takes "CANT" out in the sale view.
    const auto previo = SetTriaColumnasHook([](TFrmTriaColumnas &d) {
        // Every entry is set explicitly, selected or not, so any selection the dialog starts with
        // is cleared. The field name is read from the item's data, not from the caption shown.
        for (int i = 0; i < d.SelectedCampos->count(); ++i)
            d.SelectedCampos->item(i)->setSelected(d.SelectedCampos->item(i)->data(Qt::UserRole + 1).toString() == "CANT");
        d.EliminarBtn->click();
        d.AceptarBtn->click();
        // The function stands in for running the dialog, so it has to give back the result that
        // the accept button left.
        return d.result();
    });
    w->SeleccionarColumnasVisibles1->trigger();
    // The hook is shared by the whole program, so the previous one is put back as soon as the
    // dialog has been used.
    SetTriaColumnasHook(previo);
    settle();
    QStringList sinCant = design;
    sinCant.removeAll("CANT");
    EXPECT_EQ(columnas(w), sinCant);
    // The cost view still shows its own column, and not the one taken out; the same after the
    // window is opened again.
    w->TipoVistaCombo->setCurrentIndex(1);
    settle();
    QStringList costesSinCant = costes;
    costesSinCant.removeAll("CANT");
    EXPECT_EQ(columnas(w), costesSinCant);
    w->close();
    settle();
    w = abre();
    ASSERT_TRUE(w);
    selecciona(w, primerHijoConImagen(w->EstructuraTree->topLevelItem(0), 2)->parent());
    // The window was closed in the cost view and reopens in it, so the first comparison is with
    // the cost columns. Only then is the sale view chosen.
    EXPECT_EQ(columnas(w), costesSinCant);
    w->TipoVistaCombo->setCurrentIndex(0);
    settle();
    EXPECT_EQ(columnas(w), sinCant);

    // "Restaurar Esquema..." gives it back.
    w->RestaurarEsquema2->trigger();
    settle();
    EXPECT_EQ(columnas(w), design);
}

TEST_F(BudgetEditor, RecalculationOpensItsDialogOnThisWorksAndBudget)
{
    importa("disid_fiebdc2007_carreteras-full.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    QTreeWidgetItem *item = primerHijoConImagen(w->EstructuraTree->topLevelItem(0), 2);
    ASSERT_TRUE(item);
    selecciona(w, item);
    const QString numpre = str(*w->DMObra()->Presup, "NUMPRE").trimmed();
    QString obra, presupuesto;
    // The dialog runs its own event loop and holds up the command that opens it. The timer is
    // queued beforehand and fires inside that loop, where the dialog can be read and closed.
    QTimer::singleShot(0, [&] {
        // If another dialog, or none, is active, both texts stay empty and the checks below fail
        // instead of reading a wrong object.
        if (auto *d = qobject_cast<TFrmRecalculaPresup *>(QApplication::activeModalWidget())) {
            obra = d->BuscaObraAjuste->currentText();
            presupuesto = d->PresupCombo->currentText();
            d->reject();
        }
    });
    w->Recalcular1->trigger();
    EXPECT_EQ(obra, "001/2026");
    EXPECT_TRUE(presupuesto.startsWith(numpre)) << presupuesto.toStdString();
}

TEST_F(BudgetEditor, ChapterAuxiliaryMeansWorkbooksAndBudgetSearch)
{
    importa("disid_fiebdc2007_carreteras-full.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    QTreeWidgetItem *root = w->EstructuraTree->topLevelItem(0);
    QTreeWidgetItem *item = primerHijoConImagen(root, 2);
    ASSERT_TRUE(item);
    selecciona(w, item);
    const QString numpre = str(*obra->Presup, "NUMPRE").trimmed();
    // CAP is common to the chapter and everything in its branch, which lets the rows be told apart
    // below without following the tree.
    const QString cap = str(*obra->Presup, "CAP").trimmed();

    // "Medios Auxiliares del capítulo...": 5 % on the chapter's row and on every item of it.
    QString asked;
    w->RespondeNumero = [&](const QString &prompt, double &v) {
        // The prompt's text is kept to check that the command names the node it was called on.
        asked = prompt;
        v = 5;
        return true;
    };
    w->MediosAuxiliares1->trigger();
    settle();
    EXPECT_EQ(asked, item->text(0));
    {
        data::Table &aux = *obra->PresupAux;
        // The guard puts the cursor back at the end of the block, since this dataset is shared
        // with the module.
        data::CursorGuard keep(aux);
        // Any range and filter are lifted first. Otherwise rows of other chapters would be hidden,
        // and the check that they did not change would pass without seeing them.
        aux.cancelRange();
        aux.setFiltered(false);
        int changed = 0, others = 0;
        double total = 0;
        for (aux.first(); !aux.eof(); aux.next()) {
            if (str(aux, "NUMPRE").trimmed() != numpre || aux.fieldByName("NIVEL").asInteger() == 0)
                continue;
            // The rows concerned are the chapter's own, with SUBCAP "0000", and all items with the
            // same CAP. A sub-chapter's row fits neither case, so it is counted with the others
            // and must not have the 5 %.
            const bool mine = str(aux, "CAP").trimmed() == cap &&
                              (aux.fieldByName("NIVEL").asInteger() == 9 || str(aux, "SUBCAP").trimmed() == "0000");
            if (mine) {
                EXPECT_DOUBLE_EQ(aux.fieldByName("MEDAUX").asFloat(), 5) << str(aux, "CODIGO").toStdString();
                ++changed;
                // Only item totals are added, to be compared with the branch total shown in the
                // window.
                if (aux.fieldByName("NIVEL").asInteger() == 9)
                    total += aux.fieldByName("TOTAL").asFloat();
            } else if (aux.fieldByName("MEDAUX").asFloat() == 5) {
                ++others;
            }
        }
        EXPECT_GT(changed, 2);
        EXPECT_EQ(others, 0) << "other chapters keep their auxiliary means";
        EXPECT_EQ(w->TotalLblW->text(), data::FormatFloat("###,###,##0.00", total));
    }

    // The three grids to workbooks named after the works; the fields' visibility comes back.
    QStringList opened;
    // The function that opens finished workbooks is replaced by one that notes their paths, so no
    // outside program starts. It is shared by the program and is put back after the three exports.
    const auto savedOpener = core::setWorkbookOpener([&](const QString &path) { opened << path; });
    const bool desc1 = obra->Presup->fieldByName("DESC1").visible();
    w->CopyCap->trigger();
    // The item is picked again, because the two exports that follow are of the lines that hang
    // from it.
    selecciona(w, item);
    w->ExportaMedExcel->trigger();
    w->ExportaDescompExcel->trigger();
    core::setWorkbookOpener(savedOpener);
    EXPECT_EQ(obra->Presup->fieldByName("DESC1").visible(), desc1);
    ASSERT_GE(opened.size(), 2) << "items and at least one line grid with rows";
    for (const QString &p : opened)
        EXPECT_TRUE(QFileInfo::exists(p)) << p.toStdString();
    EXPECT_TRUE(QFileInfo(opened[0]).fileName().contains("Casa de campo")) << opened[0].toStdString();

    // The budget search: a second budget, then the first found by the dialog's choice.
    apptest::pulsa(w->NuevoPresupuesto1);
    settle();
    ASSERT_EQ(w->EstructuraTree->topLevelItemCount(), 2);
    // The other budget is made current first, so that finding the first one requires the search to
    // move the selection.
    w->EstructuraTree->setCurrentItem(w->EstructuraTree->topLevelItem(1));
    settle();
    QStringList listed;
    // Stands in for the search dialog: it notes every budget on offer and returns the number of
    // the one wanted. The window has to find and select its node.
    w->EligePresupuesto = [&](data::Dataset &lista) {
        for (lista.first(); !lista.eof(); lista.next())
            listed << lista.fieldByName("NUMPRE").asString().trimmed();
        return QVariant(numpre);
    };
    w->EstructuraTree->setFocus();
    w->BuscaPtoBtn->trigger();
    settle();
    EXPECT_EQ(listed.size(), 2);
    ASSERT_TRUE(w->NodoSeleccionado());
    EXPECT_TRUE(w->NodoSeleccionado()->text(0).startsWith(numpre + " - "));
}

TEST_F(BudgetEditor, NotesOfBudgetsAndChaptersAndReviewMarks)
{
    importa("disid_fiebdc2007_carreteras-full.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    QTreeWidgetItem *root = w->EstructuraTree->topLevelItem(0);
    selecciona(w, root);

    // A budget's first note is the usual exclusions text; OK keeps it.
    QString titulo, texto;
    // The notes dialog is handed over before it closes, and returning true counts as OK. Here the
    // text is only read, so what gets stored is the text the window proposed.
    w->RespondeNotas = [&](TFrmVerNotas &d) {
        titulo = d.windowTitle();
        texto = d.NotasEdt->toPlainText();
        return true;
    };
    ASSERT_TRUE(menuArbol(w, "Notas..."));
    EXPECT_EQ(titulo, "Notas del presupuesto");
    EXPECT_TRUE(texto.startsWith("Este Presupuesto NO incluye :")) << texto.toStdString();
    data::Table &notas = *obra->Notas;
    // The budget's own note is stored under chapter "00" and sub-chapter "0000", which keeps it
    // apart from those of the chapters.
    EXPECT_TRUE(notas.locate("CAP;SUBCAP", {"00", "0000"}));

    // A chapter's note: typed, kept, and the chapter's picture says it has one.
    QTreeWidgetItem *chapter = root->child(0);
    selecciona(w, chapter);
    w->RespondeNotas = [&](TFrmVerNotas &d) {
        titulo = d.windowTitle();
        d.NotasEdt->ReplaceText("Revisar con la dirección facultativa");
        return true;
    };
    ASSERT_TRUE(menuArbol(w, "Notas..."));
    EXPECT_EQ(titulo, "Notas del Capítulo [" + chapter->text(0) + "]");
    // Image 14 takes the place of 1 on a chapter with a note, so a search for image 1 would pass
    // over this node.
    EXPECT_EQ(TFrmPresup::ImagenNodo(chapter), 14);
    const QString cap = str(*obra->Presup, "CAP").trimmed();
    ASSERT_TRUE(notas.locate("CAP;SUBCAP", {cap, "0000"}));
    EXPECT_EQ(notas.fieldByName("NOTA").asString(), "Revisar con la dirección facultativa");

    // Review marks on an item; the budget keeps its place in the tree's "Presupuestos" view.
    QTreeWidgetItem *item = primerHijoConImagen(root, 2);
    selecciona(w, item);
    ASSERT_TRUE(menuArbol(w, "Estado > &Revisar Precio..."));
    // On an item, ESTAT holds the review mark: "1" for price, "2" for measurement and "0" for
    // none. On a budget's row the same field holds its state, such as "D".
    EXPECT_EQ(str(*obra->Presup, "ESTAT").trimmed(), "1");
    {
        // The item's position shows the mark in the grid.
        DatasetModel *m = w->PartidasGrid->Model();
        const QList<GridColumn> cols = w->PartidasGrid->Columns();
        int pos = -1;
        // The grid's column list has the same order as the model's columns, so the position found
        // here can be used directly in the model index.
        for (int c = 0; c < cols.size(); ++c)
            if (cols[c].fieldName == "POSPART")
                pos = c;
        ASSERT_GE(pos, 0);
        const QVariant fondo = m->data(m->index(m->CurrentRow(), pos), Qt::BackgroundRole);
        EXPECT_EQ(fondo.value<QColor>(), QColor(255, 128, 128));
    }
    ASSERT_TRUE(menuArbol(w, "Estado > Revisar Medición..."));
    EXPECT_EQ(str(*obra->Presup, "ESTAT").trimmed(), "2");
    ASSERT_TRUE(menuArbol(w, "Estado > &Normal..."));
    EXPECT_EQ(str(*obra->Presup, "ESTAT").trimmed(), "0");
    w->TipoPresupuestoCombo->setCurrentIndex(1);
    apptest::clic(w->ActBtnPnl);
    EXPECT_EQ(w->EstructuraTree->topLevelItemCount(), 1);
    w->TipoPresupuestoCombo->setCurrentIndex(0);
}

TEST_F(BudgetEditor, AnItemBecomesAChapterAndBackKeepingItsKeys)
{
    importa("disid_fiebdc2007_carreteras-full.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    QTreeWidgetItem *item = primerHijoConImagen(w->EstructuraTree->topLevelItem(0), 2);
    ASSERT_TRUE(item);
    // The parent's level is read through a separate pointer dataset, placed on the record number
    // stored in the node. The window's own row does not move.
    const int nivelPadre = [&] {
        data::Table &ptr = *obra->PointerPresup;
        ptr.gotoBookmark(TFrmPresup::RegistroNodo(item->parent()));
        return ptr.fieldByName("NIVEL").asInteger();
    }();
    selecciona(w, item);
    // The record number identifies the row through both conversions. The tree node cannot do so,
    // because it is looked up again after each one.
    const uint32_t recno = obra->Presup->recNo();
    const QString subcap = str(*obra->Presup, "SUBCAP");
    w->EstructuraTree->setFocus();
    answers.answer(data::Answer::Yes);
    ASSERT_TRUE(menuArbol(w, "Convertir a Capítulo..."));
    EXPECT_EQ(answers.texts().value(0), "¿Desea convertir el elemento seleccionado ?");
    data::Table &ptr = *obra->PointerPresup;
    ptr.gotoBookmark(recno);
    // A chapter made from an item goes one level below its parent: under a level 1 chapter it
    // becomes level 2.
    EXPECT_EQ(ptr.fieldByName("NIVEL").asInteger(), nivelPadre + 1);
    EXPECT_EQ(str(ptr, "SUBCAP"), subcap) << "only the level changes";
    QTreeWidgetItem *capitulo = w->NodoDeRegistro(recno);
    ASSERT_TRUE(capitulo);
    EXPECT_EQ(TFrmPresup::ImagenNodo(capitulo), 1);

    // And back into an item.
    selecciona(w, capitulo);
    w->EstructuraTree->setFocus();
    answers.answer(data::Answer::Yes);
    ASSERT_TRUE(menuArbol(w, "Convertir a Partida..."));
    // The recorded texts were not cleared after the first conversion, so two in all means that
    // each conversion asked exactly once.
    EXPECT_EQ(answers.texts().size(), 2) << answers.texts().join("|").toStdString();
    ptr.gotoBookmark(recno);
    // The way back does not depend on the parent's level, since an item has level 9 at any depth.
    EXPECT_EQ(ptr.fieldByName("NIVEL").asInteger(), 9);
    ASSERT_TRUE(w->NodoDeRegistro(recno));
    EXPECT_EQ(TFrmPresup::ImagenNodo(w->NodoDeRegistro(recno)), 2);
}

TEST_F(BudgetEditor, AChaptersPercentageGoesToEveryRowBelowItWhenAsked)
{
    importa("disid_fiebdc2007_carreteras-full.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    TDMObra *obra = w->DMObra();
    selecciona(w, w->EstructuraTree->topLevelItem(0));   // the first-level chapters
    data::Table &p = *obra->Presup;
    // The current row must be a chapter, between the budget at level 0 and the items at level 9,
    // for the percentage to have rows below it.
    ASSERT_GT(p.fieldByName("NIVEL").asInteger(), 0);
    ASSERT_LT(p.fieldByName("NIVEL").asInteger(), 9);
    const QString numpre = str(p, "NUMPRE").trimmed(), codigo = str(p, "CODIGO").trimmed();
    // The row is put in edit and given the new value first, as when a user types in the grid. The
    // command then spreads the value to the rows below.
    p.edit();
    p.fieldByName("MEDAUX").setAsFloat(7);
    answers.clear();
    answers.answer(data::Answer::Yes);
    w->PorcentajeCapitulo("MEDAUX");
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea aplicar el % de Medios Auxiliares a todos los elementos del capítulo ?"});
    EXPECT_TRUE(p.editing()) << "the chapter row stays in edit";
    p.post();
    int debajo = 0, otros = 0;
    data::Table &aux = *obra->PresupAux;
    // The range and filter are lifted so that rows outside the chapter are seen too. Those are the
    // ones that must not have received the 7 %.
    aux.cancelRange();
    aux.setFiltered(false);
    for (aux.first(); !aux.eof(); aux.next()) {
        if (str(aux, "NUMPRE").trimmed() != numpre || aux.fieldByName("NIVEL").asInteger() == 0)
            continue;
        // A row is below the chapter when its MASTER begins with the chapter's code. This covers
        // direct children and also deeper rows, whose parent code starts with the same characters.
        const bool mio = str(aux, "MASTER").trimmed().startsWith(codigo);
        if (mio) {
            ++debajo;
            EXPECT_DOUBLE_EQ(aux.fieldByName("MEDAUX").asFloat(), 7) << str(aux, "CODIGO").toStdString();
        } else if (aux.fieldByName("MEDAUX").asFloat() == 7 && str(aux, "CODIGO").trimmed() != codigo) {
            // The chapter's own row has the 7 too, but its MASTER is not its own code. It is left
            // out by its CODIGO, so it does not count as a stray change.
            ++otros;
        }
    }
    EXPECT_GT(debajo, 3);
    EXPECT_EQ(otros, 0);

    // No: nothing below changes.
    selecciona(w, w->EstructuraTree->topLevelItem(0));
    p.edit();
    p.fieldByName("MEDAUX").setAsFloat(3);
    answers.answer(data::Answer::No);
    w->PorcentajeCapitulo("MEDAUX");
    // The 3 typed on the chapter's row is discarded. The row found next lies directly below the
    // chapter and must still have the 7 of the first round.
    p.cancel();
    ASSERT_TRUE(aux.locate("MASTER", {codigo}));
    EXPECT_DOUBLE_EQ(aux.fieldByName("MEDAUX").asFloat(), 7);
}

TEST_F(BudgetEditor, TheCornerButtonMarksEveryRowOrClearsTheMarks)
{
    importa("disid_fiebdc2007_carreteras-full.bc3");
    TFrmPresup *w = abre();
    ASSERT_TRUE(w);
    selecciona(w, w->EstructuraTree->topLevelItem(0));
    QAbstractButton *corner = nullptr;
    // Qt does not publish the class of the table's corner button, so it is recognised by its class
    // name among the grid's direct children.
    for (QAbstractButton *b : w->PartidasGrid->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        if (qstrcmp(b->metaObject()->className(), "QTableCornerButton") == 0)
            corner = b;
    ASSERT_TRUE(corner);
    DatasetModel *m = w->PartidasGrid->Model();
    // With a single row, marking all rows could not be told from marking only the current one.
    ASSERT_GT(m->rowCount(), 1);
    corner->click();
    EXPECT_EQ(m->SelectedList().size(), m->rowCount());
    // With every row marked, a second click on the same button takes all the marks away.
    corner->click();
    EXPECT_TRUE(m->SelectedList().isEmpty());
}
