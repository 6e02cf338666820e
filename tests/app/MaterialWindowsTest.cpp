// The material catalogue in the real program: the main menu's materials and families windows,
// and the material search and card from the decomposition lines of the budget window and of
// the price base.

#include "RunningProgram.h"
#include "works/ModalScript.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "core/ui/CamposFicha.h"
#include "purchasing/ui/TFrmBuscaMaterial.h"
#include "purchasing/ui/TFrmFamilias.h"
#include "core/ui/BarraEstadoDatos.h"
#include "purchasing/ui/TFrmMateriales.h"
#include "purchasing/ui/TFrmPreusProveedor.h"
#include "purchasing/ui/TFrmSelectFamilia.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBGrid.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/ui/TFrmProyectos.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmBasePrecios.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/budget/TFrmPresup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

using workstest::ModalScript;

// Pictures of the windows for a look by eye, when BV_SHOTS names a folder.
void foto(QWidget *w, const char *name)
{
    // Without BV_SHOTS or without a widget this returns at once, so the tests run the same with
    // pictures turned on or off.
    const QString dir = qEnvironmentVariable("BV_SHOTS");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    // The main window as a user's 1366x768 screen shows it.
    if (qobject_cast<QMainWindow *>(w) && w->size() != QSize(1366, 768)) {
        // The pending events are processed after the resize so that the layout has taken its new
        // size before the grab.
        w->resize(1366, 768);
        QApplication::processEvents();
    }
    w->grab().save(dir + "/" + name + ".png");
}

// Writes the row through a table of its own and posts it before returning, so callers need only a
// connection on the folder that holds Familias.dbf.
void addFamily(data::Connection &con, const char *codi, const char *desc)
{
    data::Table t(con, "Familias.dbf");
    t.open();
    t.append();
    t["CODI"].setValue(codi);
    t["DESC"].setValue(desc);
    t.post();
}

// Unit, type and stock are the same for every material written here, so the tests can tell them
// apart only by code, family, description and prices. PCOSTE takes the cost and PVP1 the sale
// price; they differ so that a check can show which of the two was copied.
void addMaterial(data::Connection &con, const char *codi, const char *familia, const char *desc, double coste, double venta)
{
    data::Table t(con, "Materiales.dbf");
    t.open();
    t.append();
    t["CODI"].setValue(codi);
    t["FAMILIA"].setValue(familia);
    t["DESCRIPCIO"].setValue(desc);
    t["UNIDAD"].setValue("kg");
    t["TIPO"].setValue("1");
    t["PCOSTE"].setAsFloat(coste);
    t["PVP1"].setAsFloat(venta);
    t["STOCK"].setAsFloat(120);
    t["FECHAMOD"].setAsDateTime(QDate::currentDate().addDays(-400));
    t.post();
}

// A catalogue of three materials in two families.
void writeCatalogue(const QString &general)
{
    // The codes follow the numbering the program itself gives new materials: 15 digits ending in
    // the three-digit family and a five-digit sequence. Family 002 and sequence 00001 give
    // 000000000200001.
    data::Connection con(general);
    addFamily(con, "001", "Conglomerantes");
    addFamily(con, "002", "Aridos");
    addMaterial(con, "000000000100001", "001", "Cemento gris CEM II 32,5", 8, 10);
    addMaterial(con, "000000000100002", "001", "Cal hidráulica", 6.2, 7.9);
    addMaterial(con, "000000000200001", "002", "Arena de río lavada", 14, 18.5);
}

// Budget 0001 of the works: chapter 01 with item T1, which has one labour line.
void writeBudget(const QString &folder)
{
    // The budget rows go into both CODPRE and CODCERT with the same keys, so each budget row has
    // its counterpart there. The line in DESCOMP belongs to T1 by sharing its MASTER 01 and SUBCAP
    // 0001; a change to T1's keys must be repeated there.
    data::Connection obra(folder);
    data::Table p(obra, "CODPRE.DBF"), c(obra, "CODCERT.dbf"), d(obra, "DESCOMP.dbf");
    for (data::Table *x : {&p, &c, &d})
        x->open();
    struct Row {
        int nivel;
        const char *master, *codigo, *cap, *subcap, *denom;
    };
    // The rows go from the root at level 0 to the chapter at level 1 and the item at level 9. Each
    // MASTER is the CODIGO of the row above: 00 for the chapter, 01 for T1.
    for (const Row &r : {Row{0, "00", "00", "00", "0000", "Reforma"}, Row{1, "00", "01", "01", "0000", "Albañilería"},
                         Row{9, "01", "T1", "01", "0001", "Tabique de ladrillo"}})
        for (data::Table *x : {&p, &c}) {
            x->append();
            (*x)["NOBRA"].setAsString("001/2026");
            (*x)["NUMPRE"].setAsString("0001");
            (*x)["NIVEL"].setAsInteger(r.nivel);
            (*x)["MASTER"].setAsString(r.master);
            (*x)["CODIGO"].setAsString(r.codigo);
            (*x)["CAP"].setAsString(r.cap);
            (*x)["SUBCAP"].setAsString(r.subcap);
            (*x)["ORDEN"].setAsFloat(10);
            (*x)["DENOMPRE"].setAsString(r.denom);
            // CANT is written only where the table has such a field, which lets one loop fill both
            // tables. T1 gets 2, the root and the chapter get 1.
            if (x->findField("CANT"))
                (*x)["CANT"].setAsFloat(r.nivel == 9 ? 2 : 1);
            x->post();
        }
    // The line gets a description but no CODIGO and no price. The search test relies on this:
    // "Cemento" has to lead to the material, and the code and price found afterwards can only have
    // come from it.
    d.append();
    d["NPRE"].setAsString("001/2026");
    d["NUMPRE"].setAsString("0001");
    d["MASTER"].setAsString("01");
    d["SUBCAP"].setAsString("0001");
    d["ORDEN"].setAsFloat(1);
    d["DESCLINEA"].setAsString("Cemento");
    d["CANT"].setAsFloat(1);
    d["FACTOR"].setAsFloat(1);
    d.post();
}

// Returns the first MDI subwindow content that is a T, whether or not that window is the active
// one, and nullptr when there is none. The main window keeps ownership, so the pointer is good
// only while the subwindow stays open.
template <class T>
T *activo(TFrmMain &main)
{
    for (QMdiSubWindow *sub : main.MdiArea->subWindowList())
        if (auto *w = qobject_cast<T *>(sub->widget()))
            return w;
    return nullptr;
}

// Brings the main window up to the point where a test can trigger its actions. The answer is
// queued before the events run, because the question is asked while they do.
void startUp(data::ScriptedPrompt &answers, RunningProgram &program)
{
    ASSERT_TRUE(program.session.main);
    TFrmMain &main = program.main();
    main.resize(1366, 768);
    main.show();
    // The start-up asks to set the company's VAT rates (none yet): not now.
    answers.answer(data::Answer::No);
    settle();
    // Clearing drops the start-up question from the record, so a test that counts entries sees
    // only the messages it caused itself.
    answers.clear();
}

} // namespace

TEST(MaterialWindows, WithoutFamiliesTheCardIsRefused)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers);
    startUp(answers, program);
    TFrmMain &main = program.main();
    // The action is enabled even with no families; the refusal comes only when it runs, as a
    // message and with no card created.
    ASSERT_TRUE(main.Acciones->Find("MantenimientoMateriales")->isEnabled());
    ASSERT_TRUE(main.Acciones->Trigger("MantenimientoMateriales"));
    settle();
    EXPECT_FALSE(FrmMateriales);
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].text, "No se han definido las Familias de los Materiales\r\n                    Alta Cancelada");
    EXPECT_EQ(answers.entries()[0].caption, "Aviso !");
}

TEST(MaterialWindows, TheMainMenuOpensTheFamiliesAndTheMaterialCards)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers);
    startUp(answers, program);
    TFrmMain &main = program.main();
    // The windows work on the datasets of this shared data module, so the test can fill fields
    // here and then check what the window shows.
    TDMGeneral &g = *program.session.general;

    // Families: a new row gets the next code; the window lends the navigation bar its rows.
    ASSERT_TRUE(main.Acciones->Trigger("Familias"));
    settle();
    TFrmFamilias *familias = activo<TFrmFamilias>(main);
    ASSERT_TRUE(familias);
    EXPECT_EQ(familias->windowTitle(), "Mantenimiento de Familias");
    EXPECT_EQ(familias->DataSource(), g.Familias);
    // AcNuevo is the main window's action and reaches the families through the dataset the open
    // window lends it. The code is never typed: three rows from an empty table get 001, 002 and
    // 003, and the last one is checked below.
    for (const char *desc : {"Conglomerantes", "Aridos", "Cerámicos"}) {
        ASSERT_TRUE(main.Acciones->Trigger("AcNuevo"));
        g.Familias->fieldByName("DESC").setAsString(desc);
        g.Familias->post();
    }
    EXPECT_EQ(g.Familias->fieldByName("CODI").asString(), "003");
    EXPECT_EQ(familias->BarraEstado->TextoRegistro(), "Registro 3 de 3");
    foto(familias->window(), "familias");

    ASSERT_TRUE(main.Acciones->Trigger("Subfamilias"));
    settle();
    auto *subfamilias = activo<TFrmSubFamilias>(main);
    ASSERT_TRUE(subfamilias);
    EXPECT_EQ(subfamilias->windowTitle(), "Mantenimiento de Subfamilias");
    // Subfamilies have their own numbering: the first one gets 001 although the families have
    // already reached 003.
    g.SubFamilias->append();
    g.SubFamilias->fieldByName("DESC").setAsString("Sacos de 25 kg");
    g.SubFamilias->post();
    EXPECT_EQ(g.SubFamilias->fieldByName("CODI").asString(), "001");
    foto(subfamilias->window(), "subfamilias");

    // The card on an empty catalogue starts a material at once, in the family picked.
    {
        // The script has to exist before the action is triggered: the dialog is modal, so the
        // trigger does not return until the step queued here has closed it.
        ModalScript picker;
        picker.then([](QWidget &w) {
            auto *f = qobject_cast<TFrmSelectFamilia *>(&w);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->windowTitle(), "Selección de la familia del Material...");
            ASSERT_EQ(f->Arbol->topLevelItemCount(), 3);
            foto(f, "selecciona_familia");
            // The family is picked by its description; "Aridos" was the second one added, hence
            // the 002 expected in the new material.
            f->Busca("Aridos");
            f->accept();
        });
        ASSERT_TRUE(main.Acciones->Trigger("MantenimientoMateriales"));
        settle();
        EXPECT_EQ(picker.seen(), 1);
    }
    ASSERT_TRUE(FrmMateriales);
    TFrmMateriales &card = *FrmMateriales;
    data::Table &m = *g.Materiales;
    ASSERT_EQ(m.state(), data::DatasetState::Insert);
    // The family picked shapes the code: 002 followed by 00001, the first material of that family,
    // padded with zeros to 15 digits.
    EXPECT_EQ(m.fieldByName("CODI").asString(), "000000000200001");
    EXPECT_EQ(m.fieldByName("FAMILIA").asString(), "002");
    m.fieldByName("DESCRIPCIO").setAsString("Arena de río lavada");
    m.fieldByName("UNIDAD").setAsString("t");
    m.fieldByName("PCOSTE").setAsFloat(14);
    m.post();
    EXPECT_EQ(card.DataSource(), &m);
    EXPECT_FALSE(card.DescompuestoBox->isVisible());

    // A decomposed material shows its lines; its prices are theirs and cannot be typed.
    {
        ModalScript picker;
        picker.then([](QWidget &w) {
            auto *f = qobject_cast<TFrmSelectFamilia *>(&w);
            ASSERT_TRUE(f);
            f->Busca("Conglomerantes");
            f->accept();
        });
        // With the card open, the same AcNuevo now adds a material instead of a family, and asks
        // for the family again.
        ASSERT_TRUE(main.Acciones->Trigger("AcNuevo"));
        settle();
        EXPECT_EQ(picker.seen(), 1);
    }
    ASSERT_EQ(m.state(), data::DatasetState::Insert);
    // The sequence counts within the family: this is the second material of the catalogue but the
    // first of 001, so it ends in 00100001.
    EXPECT_EQ(m.fieldByName("CODI").asString(), "000000000100001");
    m.fieldByName("DESCRIPCIO").setAsString("Mortero M-7,5");
    m.post();
    data::Table &d = *g.DescMateriales;
    // The cost of the material is the sum of quantity times cost over its lines: 0.25 x 80 = 20
    // and 1.1 x 14 = 15.4, which makes the 35.4 checked below.
    for (auto [desc, cant, coste] : {std::tuple{"Cemento gris", 0.25, 80.0}, std::tuple{"Arena de río lavada", 1.1, 14.0}}) {
        d.append();
        d.fieldByName("DESC").setAsString(desc);
        d.fieldByName("CANT").setAsFloat(cant);
        d.fieldByName("PCOST").setAsFloat(coste);
        d.fieldByName("PVP").setAsFloat(coste * 1.2);
        d.post();
    }
    // Posted again after both lines, so the cost checked next is that of a stored record and not
    // of one still being edited.
    m.post();
    settle();
    EXPECT_DOUBLE_EQ(m.fieldByName("PCOSTE").asFloat(), 35.4);
    EXPECT_TRUE(card.DescompuestoBtn->isChecked());
    EXPECT_TRUE(card.DescompuestoBox->isVisible());
    EXPECT_TRUE(card.PCosteEdt->isReadOnly());
    foto(card.window(), "materiales");

    // The card's search finds by code (F5) and moves the card there.
    {
        ModalScript busca;
        busca.then([](QWidget &w) {
            auto *f = qobject_cast<TFrmBuscaMaterial *>(&w);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->ContadorLbl->text(), " Número de Materiales en el Fichero : 2");
            foto(f, "busca_material");
            // The short code is enough: 200001 finds 000000000200001 without the leading zeros.
            EXPECT_TRUE(f->BuscaCodigo("200001"));
        });
        card.Buscar();
    }
    // The search moves the shared materials dataset itself, and the card follows it: the lines
    // disappear and the cost can be typed again.
    EXPECT_EQ(m.fieldByName("CODI").asString(), "000000000200001");
    EXPECT_FALSE(card.DescompuestoBox->isVisible()) << "a material without lines hides them";
    EXPECT_FALSE(card.PCosteEdt->isReadOnly());

    // The material's prices per supplier open from the card's tool bar.
    ASSERT_TRUE(card.ProveedoresBtn->isEnabled());
    card.ProveedoresBtn->trigger();
    settle();
    ASSERT_TRUE(FrmPreusProveedor);
    // The global pointer and the window found in the MDI area must be the same object, which shows
    // that the prices opened inside the main window.
    EXPECT_EQ(activo<TFrmPreusProveedor>(main), FrmPreusProveedor.data());
    main.resize(1366, 768);
    settle();
    main.grab().save("/tmp/materiales_precios_proveedor.png");
}

TEST(MaterialWindows, BudgetAndPriceBaseLinesSearchAndShowTheirMaterial)
{
    data::ScriptedPrompt answers;
    RunningProgram program(answers, [](bvtest::TestDataRoot &root) {
        // The catalogue, the budget and the works card are written into the test's own data
        // folder, so each run starts from the same three materials and one budget line.
        writeCatalogue(root.path() + "/General_fox");
        writeBudget(root.path() + "/Casa");
        writeWorksCard(root.path() + "/Casa");
    });
    startUp(answers, program);
    TFrmMain &main = program.main();
    TDMGeneral &g = *program.session.general;
    // The works must be registered with the session before it can be opened by its code below.
    registerWorks(program.session);
    g.MaterialesAux->refresh();

    // On failure the texts of the messages shown so far are printed, which usually tell why the
    // works did not open.
    ASSERT_TRUE(AbrirObraPorCodigo(g, "001/2026")) << answers.texts().join("|").toStdString();
    AcCreaPantalla(1);
    settle();
    ASSERT_TRUE(FrmPresup);
    TFrmPresup &presup = *FrmPresup;
    TDMObra *obra = presup.DMObra();
    ASSERT_TRUE(obra);
    {
        // A separate table on the works' connection looks up T1, so the budget window's own
        // dataset is not moved. Its record number is then turned into the tree node to select.
        data::Table t(*obra->DBObra, "CODPRE.DBF");
        t.open();
        ASSERT_TRUE(t.locate("CODIGO", {"T1"}));
        QTreeWidgetItem *n = presup.NodoDeRegistro(t.recNo());
        ASSERT_TRUE(n);
        // Selecting the item is what brings its lines into Descompuesto; the single record checked
        // below is the line written for T1.
        presup.EstructuraTree->setCurrentItem(n);
        settle();
    }
    presup.PresupControl->setCurrentIndex(2);
    settle();
    data::Table &d = *obra->Descompuesto;
    ASSERT_EQ(d.recordCount(), 1);
    // Accepting the search writes into the line, so the grid must allow editing for the rest to
    // mean anything.
    ASSERT_FALSE(presup.DescompuestoGrid->ReadOnly());

    // F3 on the line: the search opens on the line's description; the code chosen goes
    // through the line's code rule (description and prices of the material).
    QApplication::setActiveWindow(&main);
    // Keyboard focus in Qt counts only inside the active window, so the main window is activated
    // first and the grid then takes the focus that F3 needs.
    presup.DescompuestoGrid->setFocus();
    {
        ModalScript busca;
        busca.then([](QWidget &w) {
            auto *f = qobject_cast<TFrmBuscaMaterial *>(&w);
            ASSERT_TRUE(f);
            // The line says only "Cemento"; the search lands on "Cemento gris CEM II 32,5", whose
            // code is this one.
            EXPECT_EQ(f->Codigo(), "000000000100001") << "positioned on the line's description";
            f->accept();
        });
        QTest::keyClick(presup.DescompuestoGrid, Qt::Key_F3);
        settle();
        EXPECT_EQ(busca.seen(), 1);
    }
    // The chosen code may leave the line in edit mode; it is posted only in that case, before its
    // fields are checked.
    if (d.editing())
        d.post();
    EXPECT_EQ(d.fieldByName("CODIGO").asString(), "000000000100001");
    EXPECT_EQ(d.fieldByName("DESCLINEA").asString(), "Cemento gris CEM II 32,5");
    // The line takes the sale price of the material, 10, and not its cost of 8.
    EXPECT_DOUBLE_EQ(d.fieldByName("PRECIO").asFloat(), 10);

    // Cancelling the search changes nothing.
    {
        ModalScript busca;
        busca.cancel();
        // The search is called directly here, without the key; the cancelled dialog must leave the
        // code set by the previous search.
        presup.BuscaCodiMatEdtCustomDlg();
    }
    EXPECT_EQ(d.fieldByName("CODIGO").asString(), "000000000100001");

    // A double click opens the card on the line's material.
    const QModelIndex celda = presup.DescompuestoGrid->Model()->index(0, presup.DescompuestoGrid->Model()->ColumnOfField("DESCLINEA"));
    // The signal is emitted on the first row instead of simulating the mouse, so the check does
    // not depend on where the cell is drawn.
    emit presup.DescompuestoGrid->doubleClicked(celda);
    settle();
    ASSERT_TRUE(FrmMateriales);
    EXPECT_EQ(g.Materiales->fieldByName("CODI").asString(), "000000000100001");
    EXPECT_EQ(activo<TFrmMateriales>(main), FrmMateriales.data());
    // The card is closed through its MDI subwindow, and the events are run so that FrmMateriales
    // is null again. Otherwise the check that nothing opens would find this card.
    qobject_cast<QMdiSubWindow *>(FrmMateriales->parentWidget())->close();
    settle();

    // A line whose code is no material opens nothing.
    d.edit();
    d.fieldByName("CODIGO").setAsString("MO-99");
    d.post();
    // The result tells the caller that no card was opened: MO-99 matches no code in the catalogue.
    EXPECT_FALSE(presup.AbreMaterialLinea());
    settle();
    EXPECT_FALSE(FrmMateriales);

    // The price base: a chapter with an item and a line; F3 on the line and its double click.
    ASSERT_TRUE(main.Acciones->Trigger("Partidas"));
    settle();
    ASSERT_TRUE(FrmBasePrecios);
    TFrmBasePrecios &base = *FrmBasePrecios;
    // Chapter, item and line are posted in that order, since each belongs to the one before. The
    // chapters are reloaded in the window after the first post because the row was added straight
    // to the dataset.
    g.DBCapitulos->append();
    g.DBCapitulos->fieldByName("CAP").setAsString("01");
    g.DBCapitulos->fieldByName("DESCAP").setAsString("Albañilería");
    g.DBCapitulos->post();
    base.CargaCapitulos();
    g.DBPartidas->append();
    g.DBPartidas->fieldByName("CODIGO").setAsString("A01");
    g.DBPartidas->fieldByName("DENOMPRE").setAsString("Enfoscado de mortero");
    g.DBPartidas->post();
    g.DBDescomp->append();
    // As in the budget, the line has a description and no code, so that "Arena" has to lead the
    // search to "Arena de río lavada".
    g.DBDescomp->fieldByName("DESCLINEA").setAsString("Arena");
    g.DBDescomp->fieldByName("CANT").setAsFloat(1);
    g.DBDescomp->fieldByName("FACTOR").setAsFloat(1);
    // The window counts as editing while the appended line is not yet posted, and stops as soon as
    // it is, although the line belongs to a detail dataset.
    EXPECT_TRUE(base.EstadoEdicion());
    g.DBDescomp->post();
    EXPECT_FALSE(base.EstadoEdicion());
    ASSERT_TRUE(base.Panel1->pixmap().isNull() == false) << "the state picture";
    base.BasePrecios->setCurrentIndex(1);
    settle();
    base.DBDescompuestoGrd->setFocus();
    {
        ModalScript busca;
        busca.then([](QWidget &w) {
            auto *f = qobject_cast<TFrmBuscaMaterial *>(&w);
            ASSERT_TRUE(f);
            EXPECT_EQ(f->Codigo(), "000000000200001") << "positioned on the line's description";
            f->accept();
        });
        QTest::keyClick(base.DBDescompuestoGrd, Qt::Key_F3);
        settle();
        EXPECT_EQ(busca.seen(), 1);
    }
    if (g.DBDescomp->editing())
        g.DBDescomp->post();
    EXPECT_EQ(g.DBDescomp->fieldByName("CODIGO").asString(), "000000000200001");
    EXPECT_EQ(g.DBDescomp->fieldByName("DESCLINEA").asString(), "Arena de río lavada");
    foto(base.window(), "base_precios");
    // The card was closed earlier in the test, so finding FrmMateriales set again proves that this
    // call opened it, on the code the line has just received.
    base.DBDescompuestoGrdDblClick();
    settle();
    ASSERT_TRUE(FrmMateriales);
    EXPECT_EQ(g.Materiales->fieldByName("CODI").asString(), "000000000200001");

    // The chapters window: F3 is the main window's Search, a look-up of the chapters; its
    // status bar shows the state picture and text.
    ASSERT_TRUE(main.Acciones->Trigger("Capitulos"));
    settle();
    ASSERT_TRUE(FrmCapitulosBase);
    TFrmCapitulosBase &caps = *FrmCapitulosBase;
    // The window hands its search to the main window through this handler; if it were empty, F3
    // would have no chapter search to run.
    EXPECT_TRUE(static_cast<bool>(caps.SearchHandler));
    {
        ModalScript busca;
        busca.then([](QWidget &w) {
            EXPECT_EQ(w.windowTitle(), "Búsqueda de Capítulos");
            static_cast<QDialog &>(w).accept();
        });
        caps.CategoriasGrd->setFocus();
        QTest::keyClick(caps.CategoriasGrd, Qt::Key_F3);
        settle();
        EXPECT_EQ(busca.seen(), 1);
    }
    // The state shown follows the dataset, even when the edit begins outside the window.
    // Cancelling discards the edit, so the chapter stays as it was and the picture returns to
    // "Consultando".
    g.DBCapitulos->edit();
    settle();
    EXPECT_EQ(caps.Panel2->text(), "Edición");
    EXPECT_EQ(caps.Panel1->toolTip(), "Editando");
    g.DBCapitulos->cancel();
    settle();
    EXPECT_EQ(caps.Panel1->toolTip(), "Consultando");
    foto(caps.window(), "capitulos_base");
}
