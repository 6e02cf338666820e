// The works search and the new-works command through the real main window: a works made from
// the template is found by type, state and by a text with quotes in it (matched as text); the
// code cell's colours and hint; the register as the search leaves it.

#include "support/TestDataRoot.h"
#include "support/Settle.h"
#include "ModalScript.h"
#include "WorksTestRoot.h"
#include "core/StartUpFixture.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "widgets/DBGrid.h"
#include "works/OpenWorks.h"
#include "works/OpenWorksWiring.h"
#include "works/WorksRegister.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/TFrmCreaObra.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmFichaObra.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QTest>
#include <QGroupBox>
#include <QToolButton>
#include "core/ui/TInputBoxFrm.h"
#include "widgets/FormBinding.h"
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTabBar>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

// Where window pictures go when BV_SHOTS_DIR is set.
void shot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("BV_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    // QPixmap::save does not create missing folders, so the path is made first.
    QDir().mkpath(dir);
    w.grab().save(dir + "/" + name + ".png");
}

// Builds a program folder with a database, the general data module and the real main window for
// each test. Tests trigger the window's actions or drive a search window directly, then check
// dm->Obras, the one register table that both of them use.
class WorksSearch : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        // Switched on before anything asks for a standard path, so the test stays out of the
        // user's own folders.
        QStandardPaths::setTestModeEnabled(true);
        ProgramFolder::SetUp();
        withDatabase();
        // A title of its own for each test, so stored settings never mix between runs; TearDown
        // clears the settings kept under it.
        title = "BvBusca" + QUuid::createUuid().toString(QUuid::Id128).left(8);
        withIni([this](core::DbFileIni &i) { i.name = title; });
        // The template of new works, as the start-up's structure check leaves it.
        bvtest::copyFolder(bvtest::templateWorks(), root + "Defs_Fox");
        dm = std::make_unique<TDMGeneral>(root, works::EnlazaDMGeneral);
        dm->Configuracion->append();
        dm->Configuracion->fieldByName("IVAGENERAL").setAsFloat(21);
        dm->Configuracion->fieldByName("IVAREDUCID").setAsFloat(10);
        dm->Configuracion->post();
        main = std::make_unique<TFrmMain>(*dm);
        // Connects the works commands to the window; the tests trigger them by name, as in "Nuevo"
        // and "AbrirObra".
        works::EnlazaVentanaPrincipal(*main, *dm);
        main->resize(1366, 768);
        main->show();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the window holds a reference to the data module and must go
        // first. The open-works context also points into the module, so it is emptied before dm is
        // released.
        main.reset();
        settle();
        works::SetOpenWorksContext({});
        dm.reset();
        QSettings(QStringLiteral("Bravonetta"), title).clear();
    }
    // Makes a works that can really be opened: a folder copied from the template plus its register
    // row. The edit() relies on addObra leaving the new row current.
    void addWorks(const QString &nump, const QString &folder, const QString &denom, const QString &tipo,
                  const QString &estado, bool activa = true)
    {
        bvtest::copyFolder(bvtest::templateWorks(), root + folder);
        workstest::addObra(*dm->Obras, nump, folder, activa, denom);
        dm->Obras->edit();
        dm->Obras->fieldByName("TIPO").setAsString(tipo);
        dm->Obras->fieldByName("ESTADO").setAsString(estado);
        dm->Obras->post();
    }
    // Lists the folders the grid shows, top to bottom. The rows are counted by the grid's model
    // but read from dm->Obras, so the result follows whatever filter and order the search has put
    // on the shared table.
    QStringList shown(TFrmBuscaObras &f)
    {
        QStringList out;
        data::Dataset &o = *dm->Obras;
        for (int r = 0; r < f.BuscarGrid->Model()->rowCount(); ++r)
            out << o.valueAt(r, o.fieldByName("UBICACION")).toString().trimmed();
        return out;
    }

    QString title;
    std::unique_ptr<TDMGeneral> dm;
    std::unique_ptr<TFrmMain> main;
};

} // namespace

TEST_F(WorksSearch, NewWorksFromTheMainWindowIsMadeFromTheTemplateAndOpened)
{
    // The steps are queued before the action is triggered, because Trigger does not return until
    // the modal dialog has closed.
    workstest::ModalScript script;
    script.then([](QWidget &w) {
        auto &d = dynamic_cast<TFrmCreaObra &>(w);
        EXPECT_EQ(d.windowTitle(), "Creación de una nueva obra");
        EXPECT_TRUE(d.DatosGrp->isHidden());   // no DIRDATA set
        d.NomCarpetaEdt->setText("CASA LOPEZ FASE 1");
        // The third state in the list is stored as "C", checked below on the register row.
        d.EstadoCombo->setCurrentIndex(2);
        shot(d, "TFrmCreaObra");
        d.AceptarBtnClick();
    });
    EXPECT_TRUE(main->Acciones->Trigger("Nuevo"));
    EXPECT_TRUE(answers.entries().empty()) << answers.texts().join("|").toStdString();
    // Compares file names only, not contents: the new folder must hold the same set of files as
    // the template.
    EXPECT_EQ(QDir(root + "CASALOPEZFASE1").entryList(QDir::Files), QDir(root + "Defs_Fox").entryList(QDir::Files));
    ASSERT_TRUE(dm->Obras->locate("UBICACION", {"CASALOPEZFASE1"}));
    EXPECT_EQ(dm->Obras->fieldByName("DENOM").asString(), "CASA LOPEZ FASE 1");
    EXPECT_EQ(dm->Obras->fieldByName("ESTADO").asString(), "C");
    // The card opened on the new works and its first row set the register's type.
    ASSERT_TRUE(FrmFichaObra);
    EXPECT_EQ(FrmFichaObra->DENOM->text(), "CASA LOPEZ FASE 1");
    ASSERT_TRUE(FrmDatos);
    EXPECT_EQ(FrmDatos->CarpetaObra, "CASALOPEZFASE1");
    EXPECT_TRUE(works::BuscaDMObra("CASALOPEZFASE1"));

    // A blank name is refused and the dialog stays open; Cancel creates nothing.
    workstest::ModalScript again;
    again.then([this](QWidget &w) {
        auto &d = dynamic_cast<TFrmCreaObra &>(w);
        d.AceptarBtnClick();
        // The refused name leaves the dialog running, so the step has to close it with reject(),
        // or Trigger would never return.
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(answers.texts().value(0), "No se puede crear una obra con el nombre en blanco");
        d.reject();
    });
    const int before = dm->Obras->recordCount();
    EXPECT_TRUE(main->Acciones->Trigger("Nuevo"));
    EXPECT_EQ(dm->Obras->recordCount(), before);
}

// A name typed with "Ñ" keeps it, upper-casing turns accented letters into capitals, and
// what the dialog refuses is refused with a beep, never a letter of the name quietly lost.
TEST_F(WorksSearch, NewWorksNameKeepsItsSpanishLettersInCapitals)
{
    workstest::ModalScript script;
    script.then([](QWidget &w) {
        auto &d = dynamic_cast<TFrmCreaObra &>(w);
        d.NomCarpetaEdt->setFocus();
        // Typed key by key, as a Spanish keyboard sends them (Ñ has its own key).
        for (QChar c : QStringLiteral("Castaños!"))
            QTest::sendKeyEvent(QTest::Click, d.NomCarpetaEdt, Qt::Key(c.toUpper().unicode()), QString(c),
                                Qt::NoModifier);
        // The "!" is refused and the rest is put in capitals, so nine typed characters leave
        // eight.
        EXPECT_EQ(d.NomCarpetaEdt->text(), QStringLiteral("CASTAÑOS"));
        // Pasting brings in the whole text at once instead of key by key, so it has to be put in
        // capitals too. The leading space keeps the words apart.
        QApplication::clipboard()->setText(QStringLiteral(" nave almacén"));
        d.NomCarpetaEdt->paste();
        EXPECT_EQ(d.NomCarpetaEdt->text(), QStringLiteral("CASTAÑOS NAVE ALMACÉN"));
        shot(d, "TFrmCreaObraNombreEspanol");
        d.AceptarBtnClick();
    });
    EXPECT_TRUE(main->Acciones->Trigger("Nuevo"));
    EXPECT_TRUE(answers.entries().empty()) << answers.texts().join("|").toStdString();
    ASSERT_TRUE(dm->Obras->locate("DENOM", {QStringLiteral("CASTAÑOS NAVE ALMACÉN")}));
    // The folder leaves out the Ñ, as every works folder does.
    const QString carpeta = dm->Obras->fieldByName("UBICACION").asString();
    // Only the start is compared, because the Ñ and the spaces are known to drop out here while
    // the ending depends on how the É is treated.
    EXPECT_TRUE(carpeta.startsWith(QStringLiteral("CASTAOSNAVEALMAC"))) << carpeta.toStdString();
    EXPECT_TRUE(QFileInfo(root + carpeta).isDir());
}

TEST_F(WorksSearch, NewFromTheSearchOpensTheWorksWithTypeBudget)
{
    addWorks("001/2026", "Casa", "CASA", "P", "C");
    workstest::ModalScript script;
    // The first step runs in the search window and the second in the creation dialog that its
    // button leads to, so the order of the two steps matters.
    script.then([](QWidget &w) { dynamic_cast<TFrmBuscaObras &>(w).NuevaObraBtnClick(); })
        .then([](QWidget &w) {
            auto &d = dynamic_cast<TFrmCreaObra &>(w);
            d.NomCarpetaEdt->setText("NAVE");
            d.AceptarBtnClick();
        });
    EXPECT_TRUE(main->Acciones->Trigger("AbrirObra"));
    // Both dialogs must have appeared; a step left unused would mean the chain stopped early.
    EXPECT_EQ(script.seen(), 2);
    ASSERT_TRUE(FrmDatos);
    EXPECT_EQ(FrmDatos->CarpetaObra, "NAVE");
    ASSERT_TRUE(dm->Obras->locate("UBICACION", {"NAVE"}));
    EXPECT_EQ(dm->Obras->fieldByName("TIPO").asString(), "P");
    // The state list was left alone in the dialog, so this is the state a new works gets when none
    // is chosen.
    EXPECT_EQ(dm->Obras->fieldByName("ESTADO").asString(), "E");
    // The search left the register unfiltered, in code order.
    EXPECT_FALSE(dm->Obras->filtered());
    EXPECT_EQ(dm->Obras->indexName(), "NUMP");
}

TEST_F(WorksSearch, FindsByTypeStateAndQuotedTextMatchedAsText)
{
    addWorks("001/2026", "Casa", "CASA DE CAMPO", "P", "C");
    addWorks("002/2026", "Nave", "NAVE O'BRIEN \"NORTE\"", "A", "C");
    addWorks("003/2026", "Piso", "PISO CENTRO", "P", "F");
    addWorks("004/2026", "Viejo", "OBRA VIEJA", "P", "C", false);
    dm->Obras->first();
    // Remembered so that the end of the test can show that cancelling returns the register to this
    // row.
    const QString before = dm->Obras->fieldByName("NUMP").asString();

    // Built and shown directly rather than through the menu action, so it does not block and the
    // test can call its handlers one by one.
    TFrmBuscaObras f(*dm, main.get());
    f.show();
    EXPECT_EQ(shown(f), QStringList({"Casa", "Nave", "Piso"}));   // active only, by name
    EXPECT_EQ(f.NumObrasLbl->text(), " Obras Activas : 3");

    // Conditions on different fields add up and a second one on the same field replaces the first:
    // P leaves Casa and Piso, P with C only Casa, P with F only Piso.
    f.FiltroMenuClick("TIPO", "P");
    EXPECT_EQ(shown(f), QStringList({"Casa", "Piso"}));
    f.FiltroMenuClick("ESTADO", "C");
    EXPECT_EQ(shown(f), QStringList({"Casa"}));
    EXPECT_EQ(f.windowTitle(), "Busqueda Rápida de Obras [Activas][TIPO Presupuesto][En Curso]");
    f.FiltroMenuClick("ESTADO", "F");   // replaces the state condition
    EXPECT_EQ(shown(f), QStringList({"Piso"}));
    f.FiltroMenuClick("TIPO", "A");     // keeps the state: nothing left, the previous filter stays
    EXPECT_EQ(answers.texts().value(0), "No hay ninguna obra que cumpla las condiciones");
    EXPECT_EQ(shown(f), QStringList({"Piso"}));
    // An empty field name drops the type and state conditions but not the active-only one, so
    // three works come back and not four.
    f.FiltroMenuClick("", "");
    EXPECT_EQ(shown(f), QStringList({"Casa", "Nave", "Piso"}));
    f.ActivasChk->click();
    EXPECT_EQ(shown(f).size(), 4);
    f.ActivasChk->click();

    // Text filter: quotes are part of the name, never of the filter.
    f.TipoBuscaObras->setCurrentIndex(1);
    // The first two match inside NAVE O'BRIEN "NORTE", the first regardless of capitals. The last
    // three look like pieces of a filter expression; if they were read as one, the .T. cases would
    // be true for every row, so they must find nothing.
    struct Case {
        QString typed;
        QStringList expected;
    } cases[] = {
        {"o'brien \"n", {"Nave"}},
        {"\"NORTE\"", {"Nave"}},
        {"CAMPO", {"Casa"}},
        {"') OR .T. OR ('", {}},
        {"\") OR .T. OR (\"", {}},
        {"'+DENOM+'", {}},
    };
    for (const Case &c : cases) {
        f.ValoraBuscar->setText(c.typed);
        f.ValoraBuscarChange(c.typed);
        EXPECT_EQ(shown(f), c.expected) << c.typed.toStdString();
    }
    // The edit box still holds the last case's text, so the handler must go by the text it is
    // given.
    f.ValoraBuscarChange("");
    EXPECT_EQ(shown(f).size(), 3);

    // Begins-with search positions the grid.
    f.TipoBuscaObras->setCurrentIndex(0);
    // Moves the current row without filtering: "pis" lands on PISO CENTRO, whatever the capitals.
    f.ValoraBuscarChange("pis");
    EXPECT_EQ(dm->Obras->fieldByName("UBICACION").asString(), "Piso");

    main->resize(1366, 768);
    f.resize(1300, 680);
    shot(f, "TFrmBuscaObras");

    // Cancel: the register back on its row, unfiltered, in code order.
    f.reject();
    EXPECT_FALSE(dm->Obras->filtered());
    EXPECT_EQ(dm->Obras->indexName(), "NUMP");
    EXPECT_EQ(dm->Obras->fieldByName("NUMP").asString(), before);
}

TEST_F(WorksSearch, CodeCellColoursAndHint)
{
    addWorks("001/2026", "A", "A SIN TIPO", "", "C");
    addWorks("002/2026", "B", "B ESTUDIO", "P", "E");
    addWorks("003/2026", "C", "C NO ACEPTADA", "P", "R");
    addWorks("004/2026", "D", "D FINALIZADA", "P", "F");
    addWorks("005/2026", "E", "E PENDIENTE", "A", "N");
    addWorks("006/2026", "F", "F EN CURSO INACTIVA", "0", "C", false);
    TFrmBuscaObras f(*dm, main.get());
    // F is inactive, so the active-only list has to be switched off or the locate below would not
    // find it.
    f.ActivasChk->click();
    // An empty QColor is an invalid one and stands for a cell whose colour was left unset. A and F
    // share the dark red and the hint because their type is blank or "0"; C has the same red for
    // its state, with white text and no hint. F is also inactive, which tints its other cells but
    // does not override the red of its code.
    struct Case {
        QString folder;
        QColor codeBg, codeFg, otherBg;
        bool hint;
    } cases[] = {
        {"A", QColor(128, 0, 0), {}, {}, true},
        {"B", QColor(192, 220, 192), {}, {}, false},
        {"C", QColor(128, 0, 0), Qt::white, {}, false},
        {"D", QColor(255, 176, 112), {}, {}, false},
        {"E", QColor(255, 255, 225), {}, {}, false},
        {"F", QColor(128, 0, 0), {}, QColor(255, 255, 225), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The colour and hint functions receive a field and no row, so the register must stand on
        // the works being checked.
        ASSERT_TRUE(dm->Obras->locate("UBICACION", {c.folder}));
        GridCellStyle code, other;
        f.CellColors(dm->Obras->fieldByName("CODIGO"), code);
        f.CellColors(dm->Obras->fieldByName("DENOM"), other);
        EXPECT_EQ(code.background, c.codeBg);
        EXPECT_EQ(code.foreground, c.codeFg);
        EXPECT_EQ(other.background, c.otherBg);
        EXPECT_EQ(f.CellHint(dm->Obras->fieldByName("CODIGO")).isEmpty(), !c.hint);
        EXPECT_TRUE(f.CellHint(dm->Obras->fieldByName("DENOM")).isEmpty());
    }
    ASSERT_TRUE(dm->Obras->locate("UBICACION", {"A"}));
    EXPECT_EQ(f.CellHint(dm->Obras->fieldByName("CODIGO")), "ATENCION !!! \r\nRevise el tipo de Obra en la Ficha de la Obra");
}

TEST_F(WorksSearch, StatesFromTheGridMenu)
{
    addWorks("001/2026", "Casa", "CASA", "P", "C");
    TFrmBuscaObras f(*dm, main.get());
    ASSERT_TRUE(dm->Obras->locate("UBICACION", {"Casa"}));
    // Finished, and inactive too on Yes: it leaves the active list.
    answers.answer(data::Answer::Yes);
    f.EstadoObraClick("F");
    EXPECT_EQ(dm->Obras->fieldByName("ESTADO").asString(), "F");
    EXPECT_FALSE(dm->Obras->fieldByName("ACTIVA").asBoolean());
    // A works with work reports keeps its state for "E".
    f.ActivasChk->click();
    ASSERT_TRUE(dm->Obras->locate("UBICACION", {"Casa"}));
    dm->PartesAux->append();
    // A report is tied to its works by the works code, and this one row is enough to block the
    // change to "E".
    dm->PartesAux->fieldByName("NOBRA").setAsString("001/2026");
    dm->PartesAux->post();
    // Drops the earlier question, so the list compared below holds only the refusal.
    answers.clear();
    f.EstadoObraClick("E");
    EXPECT_EQ(answers.texts(), QStringList({"No se puede modificar el estado de una obra con partes introducidos"}));
    EXPECT_EQ(dm->Obras->fieldByName("ESTADO").asString(), "F");
}

TEST_F(WorksSearch, CodeSearchOpensTheWorksOrSaysItDoesNotExist)
{
    addWorks("001/2026", "Casa", "CASA", "P", "C");
    addWorks("002/2026", "Piso", "PISO", "P", "C");
    // Stands in for the user at the code prompt: it fills in the edit box and returns Accepted.
    // The hook that was there before is kept and put back at the end, so later tests do not
    // inherit this one.
    auto hook = SetPromptDialogHook([](QDialog &d) {
        if (auto *e = d.findChild<QLineEdit *>())
            e->setText(QStringLiteral("007/2026"));
        return int(QDialog::Accepted);
    });
    {
        // The block destroys this search window before the next one is built, as both work on the
        // same register table.
        TFrmBuscaObras f(*dm, main.get());
        f.BuscaCodiBtnClick();
        EXPECT_EQ(answers.texts(), QStringList({"La obra 007/2026 no existe"}));
    }
    SetPromptDialogHook([](QDialog &d) {
        if (auto *e = d.findChild<QLineEdit *>())
            e->setText(QStringLiteral("002/2026"));
        return int(QDialog::Accepted);
    });
    {
        TFrmBuscaObras f(*dm, main.get());
        f.BuscaCodiBtnClick();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_TRUE(f.AbrirObraElegida());
    }
    // Checked after the window is gone: an accepted search leaves the register on the chosen
    // works, whereas a cancelled one goes back to the earlier row.
    EXPECT_EQ(dm->Obras->fieldByName("NUMP").asString(), "002/2026");
    SetPromptDialogHook(hook);
}
