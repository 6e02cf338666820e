// The cost selection dialog as its callers use it: SeleccionaCosteObra's results in the general
// module, the budget mode, the closing rules, and "&Borrar" only for a row the caller names.

#include "core/StartUpFixture.h"
#include "costs/ui/TFrmImputaCostes.h"
#include "costs/ui/TFrmNuevaPartidaCoste.h"
#include "data/MemTable.h"
#include "data/Table.h"
#include "support/Screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Drives the cost selection dialog through SeleccionaCosteObra, on a scratch program folder with
// one works and two budgets, one of them annulled. The call blocks while the dialog is open, so a
// test queues its clicks first, then makes the call, and afterwards checks the returned works
// number and the Coste fields left in the general module. Those fields are shared state, and some
// tests fill them beforehand to prove that they are cleared. The new cost item dialog is driven in
// the same way at the end.
const QString kObra = QStringLiteral("001/2026");

// Holds the program folder and the module that the dialog reads from and writes its results to;
// both are made afresh for each test.
class CostSelection : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        bvtest::copyFolder(bvtest::templateWorks(), root + "Casa");
        {
            // Each block closes its connection on leaving, so the rows are written and the tables
            // released before the module is constructed on the same folder.
            data::Connection g(root + "General_fox");
            data::Table obras(g, "Obras.DBF");
            obras.open();
            obras.append();
            obras["NUMP"].setValue(kObra);
            obras["DENOM"].setValue("Vivienda unifamiliar en Tres Cantos");
            // Matches the name of the folder copied above, which ties the works record to its own
            // tables.
            obras["UBICACION"].setValue("Casa");
            obras.post();
        }
        {
            data::Connection w(root + "Casa");
            data::Table p(w, "CODPRE.DBF");
            p.open();
            // In these rows NIVEL is 0 for a budget's root, 1 for a chapter and 9 for an item.
            // MASTER holds the chapter of an item and 00 for the rest.
            auto row = [&](const char *numpre, const char *cap, const char *subcap, const char *master, const char *codigo,
                           const char *denom, int nivel, double orden, const char *estat = "") {
                p.append();
                p["NOBRA"].setValue(kObra);
                p["NUMPRE"].setValue(numpre);
                p["CAP"].setValue(cap);
                p["SUBCAP"].setValue(subcap);
                p["MASTER"].setValue(master);
                p["CODIGO"].setValue(codigo);
                p["DENOMPRE"].setValue(QString::fromUtf8(denom));
                p["NIVEL"].setValue(nivel);
                p["ORDEN"].setValue(orden);
                p["DESC1"].setValue(QStringLiteral("Descripción de ") + QString::fromUtf8(denom));
                p["ESTAT"].setValue(estat);
                p.post();
            };
            row("0001", "00", "0000", "00", "00", "Vivienda", 0, 1);
            row("0001", "01", "0000", "00", "01", "Cimentación", 1, 1);
            // The tree shows this item as "01.001", made from the chapter and the item number
            // 0001, not from its code E01; tests look it up by that caption.
            row("0001", "01", "0001", "01", "E01", "Excavación en zanjas", 9, 1);
            row("0001", "02", "0000", "00", "02", "Estructura", 1, 2);
            row("0001", "02", "0001", "02", "E10", "Forjado unidireccional", 9, 1);
            // The annulled state is only on the root row; the chapter below it has an empty ESTAT.
            row("0002", "00", "0000", "00", "00", "Garaje (anulado)", 0, 1, "A");
            row("0002", "01", "0000", "00", "01", "Demoliciones", 1, 1);
        }
        dm = std::make_unique<TDMGeneral>(root);
    }
    void TearDown() override { dm.reset(); }

    // Runs `act` on the dialog once it is shown modally; whatever happens, the dialog is
    // closed afterwards so that a failed expectation cannot leave the test waiting.
    static void whenShown(std::function<void(TFrmImputaCostes &)> act)
    {
        // A zero timer fires once an event loop runs, here the dialog's own, so this must be
        // queued before the blocking call. The action is captured by copy because whenShown has
        // returned by then.
        QTimer::singleShot(0, [act] {
            auto *d = qobject_cast<TFrmImputaCostes *>(QApplication::activeModalWidget());
            EXPECT_NE(d, nullptr);
            if (!d)
                return;
            act(*d);
            // A failed ASSERT inside the action returns only from the action, so this line is
            // still reached and the blocked call can end.
            if (d->isVisible())
                d->reject();
        });
    }
    // Finds a node by its exact caption and makes it current, which is what triggers the dialog's
    // selection handling. On a missing node the ASSERT leaves this helper only, and the caller
    // goes on.
    static void pick(TFrmImputaCostes &d, const QString &caption)
    {
        QTreeWidgetItem *n = d.BuscaNodo(caption);
        ASSERT_NE(n, nullptr) << caption.toStdString();
        d.Arbol->setCurrentItem(n);
    }
    // Fills the five results with a marker, so an empty value afterwards shows that the call
    // cleared it and not that it was never set.
    void presetResults()
    {
        dm->CosteObra = dm->CostePresup = dm->CosteCap = dm->CosteSubcap = dm->CosteDesc = "x";
    }
    QStringList results() const
    {
        return {dm->CosteObra, dm->CostePresup, dm->CosteCap, dm->CosteSubcap, dm->CosteDesc};
    }

    std::unique_ptr<TDMGeneral> dm;
};

TEST_F(CostSelection, CancelReturnsNothingAndClearsTheResults)
{
    presetResults();
    whenShown([](TFrmImputaCostes &d) {
        // A chapter is chosen before cancelling, to show that a pending choice is dropped too.
        pick(d, "01 - Cimentación");
        d.CancelarBtn->click();
    });
    EXPECT_EQ(SeleccionaCosteObra(*dm, nullptr, kObra, "C", false, true, {}), "");
    EXPECT_EQ(results(), QStringList({"", "", "", "", ""}));
}

TEST_F(CostSelection, CostStructureModeSynchronisesAndReturnsTheChapter)
{
    whenShown([this](TFrmImputaCostes &d) {
        // The structure was built from the budget in use, not from the annulled one.
        EXPECT_NE(d.BuscaNodo("0001 - Vivienda"), nullptr);
        EXPECT_EQ(d.BuscaNodo("0002 - Garaje (anulado)"), nullptr);
        EXPECT_TRUE(d.RefrescarBtn->isVisible());
        EXPECT_FALSE(d.CrearBtn->isEnabled());
        EXPECT_FALSE(d.BorrarBtn->isVisibleTo(&d));   // no row named to clear
        d.resize(700, 560);
        bvtest::Screenshot(d, "TFrmImputaCostes-estructura");
        pick(d, "02 - Estructura");
        d.AceptarBtn->click();
    });
    EXPECT_EQ(SeleccionaCosteObra(*dm, nullptr, kObra, "C", false, true, {}), kObra);
    // Only a chapter was chosen, so the item number and its description come back empty.
    EXPECT_EQ(results(), QStringList({kObra, "0001", "02", "", ""}));
}

TEST_F(CostSelection, ItemThenChapterKeepsTheItemFields)
{
    whenShown([](TFrmImputaCostes &d) {
        pick(d, "01.001 - Excavación en zanjas");
        EXPECT_EQ(d.CapCostes->fieldByName("SUBCAP").asString(), "0001");
        EXPECT_TRUE(d.PanelDescripcion->isVisibleTo(&d));
        EXPECT_EQ(d.DescripcionMemo->toPlainText(), "Descripción de Excavación en zanjas");
        pick(d, "02 - Estructura");
        d.AceptarBtn->click();
    });
    SeleccionaCosteObra(*dm, nullptr, kObra, "C", true, false, {});
    // The chapter chosen last replaces only the chapter: 02 is returned together with the number
    // and description of the item picked before it.
    EXPECT_EQ(results(), QStringList({kObra, "0001", "02", "0001", "Descripción de Excavación en zanjas"}));
}

TEST_F(CostSelection, BudgetModeRootAndTree)
{
    whenShown([](TFrmImputaCostes &d) {
        // Budgets show chapters by place and never items.
        EXPECT_NE(d.BuscaNodo("02 - Estructura"), nullptr);
        EXPECT_EQ(d.BuscaNodo("01.001 - Excavación en zanjas"), nullptr);
        EXPECT_FALSE(d.RefrescarBtn->isVisible());
        pick(d, "0001 - Vivienda");
        d.AceptarBtn->click();
    });
    EXPECT_EQ(SeleccionaCosteObra(*dm, nullptr, kObra, "", true, false, {}), kObra);
    EXPECT_EQ(dm->CostePresup, "0001");
    // Choosing the root counts as a valid choice in this mode and gives chapter 00.
    EXPECT_EQ(dm->CosteCap, "00");
}

TEST_F(CostSelection, AnnulledBudgetCannotBeChosenButEscStillCloses)
{
    whenShown([this](TFrmImputaCostes &d) {
        pick(d, "0002 - Garaje (anulado)");
        // Called directly to see its result: false means the dialog refuses to close, and the
        // reason is read from the recorded messages.
        EXPECT_FALSE(d.Aceptar());
        EXPECT_TRUE(d.isVisible());
        ASSERT_FALSE(answers.entries().empty());
        EXPECT_EQ(answers.entries().back().text, "No se puede facturar un presupuesto Anulado o ya Facturado");
        // Sent as a real key event, so the dialog's own key handling is tested: the refusal above
        // must not block leaving without a choice.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&d, &esc);
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(SeleccionaCosteObra(*dm, nullptr, kObra, "", false, false, {}), "");
}

TEST_F(CostSelection, MultipleSelectionFillsSelected)
{
    whenShown([](TFrmImputaCostes &d) {
        EXPECT_EQ(d.Arbol->selectionMode(), QAbstractItemView::ExtendedSelection);
        d.BuscaNodo("01 - Cimentación")->setSelected(true);
        d.BuscaNodo("02 - Estructura")->setSelected(true);
        // NoUpdate moves the current item without touching the selection. A plain setCurrentItem
        // would select this node alone and leave one row in Selected instead of two.
        d.Arbol->setCurrentItem(d.BuscaNodo("02 - Estructura"), 0, QItemSelectionModel::NoUpdate);
        d.AceptarBtn->click();
    });
    EXPECT_EQ(SeleccionaCosteObra(*dm, nullptr, kObra, "P", true, true, "0001"), kObra);
    data::MemTable &sel = *dm->Selected;
    ASSERT_TRUE(sel.active());
    EXPECT_EQ(sel.recordCount(), 2);
    QStringList denoms;
    for (sel.first(); !sel.eof(); sel.next())
        denoms << sel["DENOMPRE"].asString();
    EXPECT_EQ(denoms, QStringList({"Cimentación", "Estructura"}));
}

TEST_F(CostSelection, UnknownWorksIsToldAndNothingShown)
{
    // No action is queued, because no dialog should open; the only trace is one message naming the
    // works.
    EXPECT_EQ(SeleccionaCosteObra(*dm, nullptr, "999/2026", "C", false, false, {}), "");
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_TRUE(answers.entries()[0].text.contains("999/2026"));
}

TEST_F(CostSelection, BorrarClearsOnlyTheNamedLine)
{
    data::Table &l = *dm->PartesPersonalAux;
    l.append();
    l["NUMPART"].setValue(1);
    l["NOBRA"].setValue(kObra);
    l["NUMPRE"].setValue("0001");
    l["CAPCOST"].setValue("01");
    l["PARTCOST"].setValue("0001");
    l["MASTERCOST"].setValue("01");
    l.post();
    // The reply to the confirmation is queued before the click, since the question is asked while
    // the call is blocked.
    answers.answer(data::Answer::Yes);
    whenShown([](TFrmImputaCostes &d) {
        ASSERT_TRUE(d.BorrarBtn->isVisibleTo(&d));
        d.BorrarBtn->click();
    });
    presetResults();
    // Passing the table and its type is what makes the button appear. Clearing is not a choice, so
    // the call returns an empty works and empty results.
    EXPECT_EQ(SeleccionaCosteObra(*dm, nullptr, kObra, "C", false, true, {}, &l, "O"), "");
    EXPECT_EQ(results(), QStringList({"", "", "", "", ""}));
    l.first();
    // The line stays in its budget; only the three cost fields are emptied.
    EXPECT_EQ(l["NUMPRE"].asString(), "0001");
    for (const char *f : {"CAPCOST", "PARTCOST", "MASTERCOST"})
        EXPECT_EQ(l[f].asString(), "") << f;
}

// A subcontract line keeps three characters of an item number: a four-character one is refused
// by name, not cut to another item's number.
TEST_F(CostSelection, ItemNumberTooLongForTheLineIsRefused)
{
    whenShown([this](TFrmImputaCostes &d) {
        EXPECT_EQ(d.AnchoPartida, 3);
        pick(d, "01.001 - Excavación en zanjas");
        ASSERT_FALSE(answers.entries().empty());
        EXPECT_TRUE(answers.entries().back().text.contains("0001")) << answers.entries().back().text.toStdString();
        // The item is dropped at the moment it is picked, before accepting, because 0001 has four
        // characters and the line takes three.
        EXPECT_TRUE(d.SubcapElegido.isEmpty());
        d.AceptarBtn->click();
    });
    SeleccionaCosteObra(*dm, nullptr, kObra, "C", true, true, {}, dm->ParteIndustriales, "I");
    EXPECT_EQ(dm->CosteSubcap, "");
    // Refusing the item does not undo the rest: the budget and chapter it belongs to are still
    // returned.
    EXPECT_EQ(dm->CostePresup, "0001");
    EXPECT_EQ(dm->CosteCap, "01");
}

TEST_F(CostSelection, NewCostItemDialogReturnsTitleAndDescription)
{
    // Queued by hand because whenShown accepts only the selection dialog.
    QTimer::singleShot(0, [] {
        auto *d = qobject_cast<TFrmNuevaPartidaCoste *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->NumObraLbl->text(), kObra);
        EXPECT_EQ(d->NombreObraLbl->text(), "Vivienda unifamiliar en Tres Cantos");
        d->TituloEdt->setText("Alquiler de grúa");
        d->DescripcionMemo->setPlainText("Grúa torre, tres meses");
        d->AceptarBtn->click();
    });
    QString titulo, desc;
    // Title and description are output parameters, read here after the dialog was accepted and the
    // call returned true.
    EXPECT_TRUE(NuevaPartidaCoste(*dm, kObra, titulo, desc));
    EXPECT_EQ(titulo, "Alquiler de grúa");
    EXPECT_EQ(desc, "Grúa torre, tres meses");
}

} // namespace
