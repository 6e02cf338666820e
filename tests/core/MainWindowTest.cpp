// The main window over a general module on a fresh data root: its commands, the status bar,
// the open-works count, the close sequence and its clean-up, the temporary files command,
// the wallpaper settings, the about box and the release notes.

#include "StartUpFixture.h"

#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "core/TDMGeneralModules.h"
#include "core/ui/MainMenuCatalogue.h"
#include "core/ui/TFrmAcerca.h"
#include "core/ui/TFrmComprobarIntegridad.h"
#include "core/ui/TFrmEmpresa.h"
#include "core/ui/TFrmEnviaObra.h"
#include "core/ui/TFrmUsuarios.h"
#include "core/ui/TFrmSMICalc.h"
#include "widgets/DBEdit.h"
#include "widgets/ProgramSetup.h"
#include "widgets/DBEditNum.h"
#include <QTest>
#include <QVBoxLayout>
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmNotasVersion.h"
#include "core/ui/TMDIWallpaper.h"
#include "core/ui/TMdiChild.h"
#include "platform/ProgramVersion.h"

#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QDir>
#include <QScrollBar>
#include <QUuid>

namespace {

// Each test gets a new program folder with its database and a general module over it. The window
// is left out of SetUp so that a test can first write the rows the window reads while it is being
// built.
class MainWindow : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        // Qt's standard paths point to test locations from here on, away from the user's own
        // files, so this comes before anything else is set up.
        QStandardPaths::setTestModeEnabled(true);
        ProgramFolder::SetUp();
        withDatabase();
        // A title of its own: the window's settings store is named after it.
        title = "BvTest" + QUuid::createUuid().toString(QUuid::Id128).left(8);
        // The name goes into the ini before the general module is made on that folder, as the
        // window receives nothing but that module and must still show this title.
        withIni([this](core::DbFileIni &i) { i.name = title; });
        dm = std::make_unique<TDMGeneral>(root);
    }
    void TearDown() override
    {
        // The window holds on to the general module, so it goes first. The settings are cleared
        // last, which also removes whatever the window stores while it is being destroyed.
        main.reset();
        dm.reset();
        QSettings(QStringLiteral("Bravonetta"), title).clear();
    }
    // Makes the window at the first call and returns the same one afterwards. After main.reset()
    // the next call makes a new one over the same module, which is how a test plays a restart.
    TFrmMain &window()
    {
        if (!main)
            main = std::make_unique<TFrmMain>(*dm);
        return *main;
    }

    QString title;
    // Members are destroyed in reverse order, so with main declared after dm the window goes
    // before its module even where TearDown did not reset them.
    std::unique_ptr<TDMGeneral> dm;
    std::unique_ptr<TFrmMain> main;
};

// A stand-in for a works module: any data module that is neither the general nor the reports one.
struct FakeModule : QObject {
    // The name is set before the module is registered, because the window decides by that name
    // whether to count it as an open work.
    explicit FakeModule(const QString &name) { setObjectName(name); core::DataModuleRegister::instance().add(this); }
    ~FakeModule() override { core::DataModuleRegister::instance().remove(this); }
};

// Counts the calls to its destroy step and then fails in it, so a test can see both that the step
// was reached and that its error does not stop the close.
struct FakeReports : core::ReportsDataModule {
    int destroyed = 0;
    void CloseTables() override {}
    void OpenTables() override {}
    void DataModuleDestroy() override
    {
        // Counted before the throw; after it the call would leave no trace.
        ++destroyed;
        throw std::runtime_error("cerrado con errores");
    }
};

TEST_F(MainWindow, EveryMenuEntryIsACommandWithItsCaptionAndShortcut)
{
    TFrmMain &m = window();
    EXPECT_EQ(m.windowTitle(), title + " · Ver. " + core::FileVersionText(QCoreApplication::applicationFilePath(), 3));
    for (const MenuBarEntry &e : MainMenuBarEntries()) {
        // An entry with an empty action name has no command behind it, so there is nothing to look
        // up.
        if (!*e.action)
            continue;
        QAction *a = m.Acciones->Find(QString::fromUtf8(e.action));
        // The pointer is used right below, so the test stops here when a command is missing.
        ASSERT_TRUE(a) << e.action;
        EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
        // An entry without a shortcut gives an empty key sequence, which equals that of an action
        // with none, so such entries need no case of their own.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(e.shortcut))) << e.action;
    }
    // One key, one command: with no window active Ctrl+N is the new works', the record
    // command, disabled, does not take it.
    EXPECT_FALSE(m.Acciones->Find("AcNuevo")->isEnabled());
    // There is no clash left because the losing command gave its key up when the window was built;
    // the list checked next tells which one it was.
    EXPECT_TRUE(m.Acciones->ShortcutClashes().isEmpty());
    ASSERT_EQ(m.ShortcutsGivenUp().size(), 1);
    // Both commands ask for Ctrl+N: Nuevo keeps it and AcNuevo goes without. A second pair in this
    // list would mean that another shortcut had silently stopped working.
    EXPECT_EQ(m.ShortcutsGivenUp()[0], qMakePair(QString("Nuevo"), QString("AcNuevo")));
    EXPECT_EQ(m.Acciones->Find("ExplorarObras")->shortcut(), QKeySequence("Ctrl+F4"));

    // The commands of later windows are there and disabled; what works here is enabled.
    for (const char *off : {"Clientes", "PartesDeTrabajo", "AbrirObra", "EntradasdeAlmacn2"})
        EXPECT_FALSE(m.Acciones->Find(off)->isEnabled()) << off;
    for (const char *on : {"Salir", "Acercade", "NotasVersion", "Calculadora", "BorraFicherosTemporales", "AcCascada",
                           "ComprobarIntegridad", "EnviarObra", "CerrarObraAbierta", "ReindexarTodasLasObras",
                           "ReindexarFicherosComunes", "Configuracion"})
        EXPECT_TRUE(m.Acciones->Find(on)->isEnabled()) << on;
    // Trigger reports false for a disabled command, so a caller can tell that nothing was run.
    EXPECT_FALSE(m.Acciones->Trigger("Clientes"));

    QStringList tops;
    for (QAction *a : m.menuBar()->actions())
        tops << a->text();
    EXPECT_EQ(tops, QStringList({"&Archivo", "&Presupuesto", "&Certificaciones", "C&ostes", "&Facturación", "&Informes",
                                 "&Utilidades", "&Herramientas", "&Ver", "V&entanas", "?"}));
    // A later window enables its own command.
    int shown = 0;
    // Enabling a command also gives it its handler. The trigger below goes through the QAction
    // itself, as a menu click does, and a count of 1 shows that the handler is connected exactly
    // once.
    m.EnableCommand("Clientes", [&] { ++shown; });
    EXPECT_TRUE(m.Acciones->Find("Clientes")->isEnabled());
    m.Acciones->Find("Clientes")->trigger();
    EXPECT_EQ(shown, 1);
}

TEST_F(MainWindow, StatusBarAndOpenWorksCount)
{
    {
        // The user's row is written and made current before the window exists, since the user
        // panel is filled from the current row of this table.
        data::Table &usr = *dm->Usuarios;
        usr.append();
        usr["CODIGO"].setAsString("001");
        usr["NOMBRE"].setAsString("ANA PEREZ");
        usr.post();
        usr.first();
    }
    TFrmMain &m = window();
    EXPECT_EQ(m.BarraEstado->PanelText(0), "Conn=LOCAL");
    EXPECT_EQ(m.BarraEstado->PanelText(1), root + "General_fox");
    EXPECT_FALSE(m.BarraEstado->PanelText(2).isEmpty());   // the program's date
    EXPECT_EQ(m.BarraEstado->PanelText(3), " USUARIO : ANA PEREZ");
    EXPECT_EQ(m.BarraEstado->PanelText(4), "");

    EXPECT_EQ(m.ObrasAbiertas, 0);
    EXPECT_FALSE(m.ClassicItem("ReindexarlaobraenCurso1")->isEnabled());
    {
        // The reports module does not count as an open work, even with blanks around its name: the
        // count stays at 0 here and only DMObra1 brings it to 1.
        FakeModule reports(" DMInformes ");
        EXPECT_EQ(m.ObrasAbiertas, 0);
        // Registering the module is enough: the count and the commands that need an open work
        // follow without a call to the window.
        FakeModule works("DMObra1");
        EXPECT_EQ(m.ObrasAbiertas, 1);
        EXPECT_TRUE(m.ClassicItem("ReindexarlaobraenCurso1")->isEnabled());
        EXPECT_TRUE(m.Acciones->Find("ReindexarObraEnCurso")->isEnabled());
        EXPECT_TRUE(m.ClassicItem("Imprimir1")->isEnabled());
    }
    // Both modules took themselves off the register at the end of the block, so the count is back
    // at 0 and the commands are disabled again.
    EXPECT_EQ(m.ObrasAbiertas, 0);
    EXPECT_FALSE(m.ClassicItem("Certificaciones3")->isEnabled());
    EXPECT_FALSE(m.Acciones->Find("ReindexarObraEnCurso")->isEnabled());

    // Change of user: the login hook decides; a cancelled one leaves the panel.
    int asked = 0;
    // The first call returns 2, a cancelled login, and the second returns 1. It stands in for the
    // login dialog, which would otherwise wait for input.
    TFrmMain::LoginHook = [&](TDMGeneral &) { return ++asked == 1 ? 2 : 1; };
    m.BarraEstadoDblClick();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m.BarraEstado->PanelText(3), " USUARIO : ANA PEREZ");
    // The first change of user called the handler directly. This one double-clicks the user panel,
    // which shows that the panel is connected to that handler.
    QTest::mouseDClick(m.BarraEstado->Panel(3), Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    // The hook is shared by all windows and refers to a local variable of this test, so it must be
    // taken away before the test returns.
    TFrmMain::LoginHook = nullptr;
}

TEST_F(MainWindow, ReportEntriesComeFromTheCatalogue)
{
    auto add = [this](int tipo, const QString &nombre) {
        dm->InfControl->append();
        dm->InfControl->fieldByName("TIPO").setAsInteger(tipo);
        dm->InfControl->fieldByName("NOMBRE").setAsString(nombre);
        dm->InfControl->post();
    };
    // The four rows have types 0, 1, 0 and 5. An entry's number is the place of its row, while the
    // order goes by type: rows 1 and 3 come first, then row 2. The row of type 5 gets no entry.
    add(0, "Presupuesto resumido");
    add(1, "Certificación mensual");
    add(0, "Presupuesto completo");
    add(5, "Otro tipo");
    // The window is made after the rows because it builds these entries from the table as it finds
    // it.
    TFrmMain &m = window();
    QStringList names, captions;
    for (QAction *a : m.ReportEntries()) {
        names << a->objectName();
        captions << a->text();
    }
    EXPECT_EQ(names, QStringList({"Informe1", "Informe3", "Informe2"}));
    EXPECT_EQ(captions, QStringList({"Presupuesto resumido", "Presupuesto completo", "Certificación mensual"}));
}

TEST_F(MainWindow, VatQuestionWhileARateIsZeroIsAskedOncePerStart)
{
    dm->Configuracion->append();
    dm->Configuracion->fieldByName("IVAGENERAL").setAsFloat(21);
    dm->Configuracion->fieldByName("IVAREDUCID").setAsFloat(10);
    dm->Configuracion->post();
    TFrmMain &m = window();
    EXPECT_FALSE(m.FormActivate());   // both rates there: nothing to ask
    // Setting one rate to zero is enough for the question. The earlier activation asked nothing
    // and so did not use up the one question allowed per start.
    dm->Configuracion->edit();
    dm->Configuracion->fieldByName("IVAREDUCID").setAsFloat(0);
    dm->Configuracion->post();
    // Two answers are ready although one question is expected. A second question would then be
    // answered and show up in the count below.
    answers.answer(data::Answer::No).answer(data::Answer::No);
    EXPECT_TRUE(m.FormActivate());
    EXPECT_FALSE(m.FormActivate());   // not again at the next activation
    EXPECT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("No se han definido los tipos de IVA por defecto."));
}

TEST_F(MainWindow, CloseAsksClosesChildrenAndRemovesOnlyThisRunsFiles)
{
    TFrmMain &m = window();
    auto *child = new TMdiChild;
    child->setAttribute(Qt::WA_DeleteOnClose);
    // Starts at 0 so that the -1 expected later can only have been read from the child during its
    // close.
    int tagSeen = 0;
    QObject::connect(child, &QObject::destroyed, [&] {});
    m.MdiArea->addSubWindow(child)->show();
    // The child deletes itself when closed, so its Tag cannot be read afterwards. This filter
    // copies the value at the moment the close event arrives.
    struct Watch : QObject {
        TMdiChild *c;
        int *seen;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Close)
                *seen = c->Tag;
            // False lets the event go on to the child; true would swallow it and the child would
            // not close.
            return false;
        }
    } watch;
    watch.c = child;
    watch.seen = &tagSeen;
    child->installEventFilter(&watch);

    FakeReports reports;
    core::setReportsModule(&reports);
    const QString temp = dm->CarpetaTemporal;
    // The unnamed file object is destroyed at the end of the statement, which closes the file and
    // leaves it empty on disk.
    QFile(temp + "tmp001.dbf").open(QIODevice::WriteOnly);
    QFile other(root + "General_fox/tmp999.dbf");   // another workstation's
    other.open(QIODevice::WriteOnly);
    other.close();

    // With No the query returns false and nothing has been touched yet: the child window is still
    // in the area. The clean-up may start only after a Yes.
    answers.answer(data::Answer::No);
    EXPECT_FALSE(m.FormCloseQuery());
    EXPECT_EQ(answers.texts()[0], "¿ Desea salir del programa ?" + QString(35, ' '));
    EXPECT_EQ(answers.entries()[0].caption, "Bravonetta");
    EXPECT_EQ(m.MdiArea->subWindowList().size(), 1);

    answers.answer(data::Answer::Yes);
    EXPECT_TRUE(m.FormCloseQuery());
    // The window marks its children with a Tag of -1 before closing them, so a child can tell the
    // end of the program from an ordinary close.
    EXPECT_EQ(tagSeen, -1);
    EXPECT_TRUE(m.MdiArea->subWindowList().isEmpty());
    // The temporary folder of this run goes as a whole, while a file of the same kind directly in
    // General_fox stays, as it may belong to another running copy.
    EXPECT_FALSE(QDir(temp).exists());
    EXPECT_TRUE(QFile::exists(root + "General_fox/tmp999.dbf"));
    EXPECT_EQ(reports.destroyed, 1);   // its error is ignored
    // The module is a local object, so the global pointer to it must be cleared before it goes out
    // of scope.
    core::setReportsModule(nullptr);
}

TEST_F(MainWindow, TemporaryFilesCommand)
{
    TFrmMain &m = window();
    const QString temp = dm->CarpetaTemporal;
    // Two names begin with tmp in different case and one does not: the first two must go whatever
    // their case, and keep.txt must stay.
    for (const char *f : {"tmp001.dbf", "TMP002.cdx", "keep.txt"})
        QFile(temp + f).open(QIODevice::WriteOnly);
    answers.answer(data::Answer::No);
    m.BorraFicherosTemporalesExecute();
    EXPECT_TRUE(QFile::exists(temp + "tmp001.dbf"));

    answers.answer(data::Answer::Yes);
    m.BorraFicherosTemporalesExecute();
    EXPECT_FALSE(QFile::exists(temp + "tmp001.dbf"));
    EXPECT_FALSE(QFile::exists(temp + "TMP002.cdx"));
    EXPECT_TRUE(QFile::exists(temp + "keep.txt"));
    EXPECT_EQ(answers.texts().last(), "Proceso finalizado");

    // Without the folder the command still ends with its message.
    QDir(temp).removeRecursively();
    answers.answer(data::Answer::Yes);
    m.BorraFicherosTemporalesExecute();
    EXPECT_EQ(answers.texts().last(), "Proceso finalizado");
}

TEST_F(MainWindow, WallpaperAndBarsSurviveARestart)
{
    const QString picture = dir.path() + "/tapiz.png";
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(picture));
    {
        // This reference is valid only inside the block, which ends by destroying the window; the
        // one after it belongs to the new window.
        TFrmMain &m = window();
        // Nothing stored: no picture, disabled, centred.
        EXPECT_FALSE(m.Tapiz->Settings.Enabled);
        EXPECT_EQ(m.Tapiz->Settings.Mode, 1);
        EXPECT_TRUE(m.RutaTapiz.isEmpty());
        m.RutaTapiz = picture;
        m.Tapiz->Settings.Enabled = true;
        m.Tapiz->Settings.Mode = 0;
        m.Tapiz->LoadPicture(picture);
        m.Acciones->Find("VerBarraAux")->setChecked(false);
        m.Barrade1Click(1);
        // The window is never shown in this test, so isVisible() would be false for every bar.
        // isHidden() tells whether the bar itself was switched off.
        EXPECT_TRUE(m.AuxiliaresBar->isHidden());
        // Stores the settings explicitly. The next window finds them because the settings store is
        // named after the title, which stays the same within a test.
        m.SavePlacement();
        main.reset();
    }
    TFrmMain &m = window();
    EXPECT_EQ(m.RutaTapiz, picture);
    EXPECT_TRUE(m.Tapiz->Settings.Enabled);
    EXPECT_EQ(m.Tapiz->Settings.Mode, 0);
    // The picture is 10 by 10, so on 30 by 30 the point (25, 25) lies in the third tile each way,
    // from 20 to 29. Centred, the picture would cover only 10 to 19 and the point would not be
    // red.
    EXPECT_EQ(m.Tapiz->Render(QSize(30, 30)).pixelColor(25, 25), QColor(Qt::red));   // tiled
    EXPECT_TRUE(m.AuxiliaresBar->isHidden());
    // A bar that was not touched must come back shown, so the stored state is kept for each bar
    // and not for all of them at once.
    EXPECT_FALSE(m.MantenimientosBar->isHidden());
}

TEST_F(MainWindow, AboutBoxAndReleaseNotes)
{
    TFrmAcerca about(dm->TituloPrograma, QCoreApplication::applicationFilePath());
    EXPECT_EQ(about.windowTitle(), "Acerca de Bravonetta...");
    const platform::ProgramVersion v = platform::compiledVersion();
    EXPECT_EQ(about.Label1->text(), title + " " + QString::number(v.major));
    EXPECT_EQ(about.VersionLbl->text(), "Ver." + v.toString() + " ");
    EXPECT_TRUE(about.FreeMem->text().startsWith("Memoria física: "));
    EXPECT_TRUE(about.FreeMem->text().endsWith(" Kb"));
    // The amount must have been put into the text; a placeholder left in it would still pass the
    // two checks on its beginning and end.
    EXPECT_FALSE(about.FreeMem->text().contains("%s"));
    EXPECT_TRUE(about.FechaExeLbl->text().startsWith("Fecha : "));
    QTest::keyClick(&about, Qt::Key_Escape);
    // Escape closes this box as accepted, unlike a plain QDialog, which rejects on that key.
    EXPECT_EQ(about.result(), QDialog::Accepted);

    {
        // There is no Notas.txt in the folder yet, so the window shows its own message and there
        // is nothing to print.
        TFrmNotasVersion notes(root);
        EXPECT_EQ(notes.windowTitle(), "Notas a la Versión");
        EXPECT_EQ(notes.NotasVersion->toPlainText(), "No hay \"Notas a la Versión\" actualizadas");
        EXPECT_FALSE(notes.ImprimirBtn->isEnabled());
    }
    QFile f(root + "Notas.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Versión 1.0: primera versión\n");
    f.close();
    // A new window is made because the file is written after the first one. The text must come
    // back whole, with its accents and the final line break.
    TFrmNotasVersion notes(root);
    EXPECT_EQ(notes.NotasVersion->toPlainText(), "Versión 1.0: primera versión\n");
}

} // namespace

namespace {

// Adds one row through a table object of its own, closed when the function returns. The values are
// variants, so one list can mix text, numbers and booleans. A table already open elsewhere has to
// be refreshed before the row is relied on there.
void addRow(data::Connection &conn, const QString &table, const QList<QPair<QString, QVariant>> &values)
{
    data::Table t(conn, table);
    t.open();
    t.append();
    for (const auto &v : values)
        t.fieldByName(v.first).setValue(v.second);
    t.post();
}

} // namespace

// The logged-in user's rights close the main window's commands on every surface: a command
// whose classic entry the user may not use is disabled and its shortcut does nothing.
TEST_F(MainWindow, RightsOfTheUserCloseItsCommands)
{
    addRow(*dm->BravonettaGeneral, QStringLiteral("USR.dbf"),
           {{QStringLiteral("CODIGO"), QStringLiteral("001")}, {QStringLiteral("NOMBRE"), QStringLiteral("ANA")},
            {QStringLiteral("TIPO"), 2}, {QStringLiteral("LIMPRIMIR"), true}});
    // MENU holds the rights key, which is the caption with its dots and without the "&". ACCESO
    // set to false is the denial for this user.
    addRow(*dm->BravonettaGeneral, QStringLiteral("ACCESOS.dbf"),
           {{QStringLiteral("CODIGO"), QStringLiteral("001")}, {QStringLiteral("MENU"), QStringLiteral("Calculadora...")},
            {QStringLiteral("PERMISO"), 0}, {QStringLiteral("ACCESO"), false}});
    // The row was written through another table object, so the module's own is refreshed before it
    // looks for the user.
    dm->Usuarios->refresh();
    // The logged-in user is the current row of this table, so it must stand on 001 before the
    // window is built and reads the rights.
    ASSERT_TRUE(dm->Usuarios->locate(QStringLiteral("CODIGO"), {QStringLiteral("001")}));

    TFrmMain &w = window();
    QAction *calc = w.Acciones->Find(QStringLiteral("Calculadora"));
    ASSERT_NE(calc, nullptr);
    EXPECT_FALSE(calc->isEnabled());
    // Calling the command by name is refused as well, so a denied command cannot be reached by
    // going round its menu entry.
    EXPECT_FALSE(w.Acciones->Trigger(QStringLiteral("Calculadora")));
    // A command whose entry carries no denial stays usable.
    QAction *about = w.Acciones->Find(QStringLiteral("Acercade"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isEnabled());
}

// The reindex commands sit under "&Herramientas" > "&Reindexación" and carry the rights of
// their classic entries; the integrity check and the send-works window open modally on the
// general module's datasets.
TEST_F(MainWindow, ToolsEntriesOpenTheirWindows)
{
    TFrmMain &m = window();
    QMenu *tools = m.TopMenu("&Herramientas");
    ASSERT_TRUE(tools);
    // Everything under this menu hangs from one submenu; the ASSERT protects the index used in the
    // next line.
    ASSERT_EQ(tools->actions().size(), 1);
    QMenu *reindex = tools->actions()[0]->menu();
    ASSERT_TRUE(reindex);
    EXPECT_EQ(reindex->title(), "&Reindexación");
    QStringList captions;
    for (QAction *a : reindex->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"Reindexar la obra en Curso...", "Reindexar Todas las obras...",
                                     "&Reindexar Ficheros Comunes..."}));
    EXPECT_EQ(RightsKeyForAction("ReindexarFicherosComunes"), "Reindexar Ficheros Comunes...");

    // Refusing the question changes nothing and leaves the general tables open.
    answers.answer(data::Answer::No);
    EXPECT_TRUE(m.Acciones->Trigger("ReindexarFicherosComunes"));
    EXPECT_EQ(answers.texts(), QStringList({"¿ Desea Reindexar los ficheros comunes ?"}));
    // The tables must still be open after a No, so they may be closed for the reindexing only once
    // the question has been accepted.
    EXPECT_TRUE(dm->Obras->active());

    QStringList seen;
    // Runs while a modal window is open, notes which one it is and closes it. Any other window is
    // noted by its class and closed too, so the test fails at the comparison instead of waiting
    // forever.
    auto inspect = [&seen] {
        QWidget *w = QApplication::activeModalWidget();
        if (auto *f = qobject_cast<TFrmComprobarIntegridad *>(w)) {
            seen << "integridad:" + f->TipoProcesoLbl->text();
            f->reject();
        } else if (auto *f = qobject_cast<TFrmEnviaObra *>(w)) {
            seen << "envio:" + f->windowTitle();
            f->reject();
        } else if (w) {
            seen << QString("otra:") + w->metaObject()->className();
            w->close();
        }
    };
    // The timer is set before the command because Trigger does not return while the modal window
    // is open. It fires inside that window's event loop, the only place from which the test can
    // close it.
    QTimer::singleShot(0, inspect);
    EXPECT_TRUE(m.Acciones->Trigger("ComprobarIntegridad"));
    QTimer::singleShot(0, inspect);
    EXPECT_TRUE(m.Acciones->Trigger("EnviarObra"));
    EXPECT_EQ(seen, QStringList({"integridad:Comprobación de Integridad de Datos",
                                 "envio:Envío de Obra a Soporte Técnico"}));
}

TEST_F(MainWindow, CompanyCommandOpensOneSettingsWindow)
{
    TFrmMain &m = window();
    EXPECT_TRUE(m.Acciones->Trigger("Configuracion"));
    EXPECT_TRUE(m.Acciones->Trigger("Configuracion"));   // the open window comes forward
    int companies = 0;
    // The area may hold windows of several kinds, so they are told apart by the widget inside each
    // one.
    for (QMdiSubWindow *sub : m.MdiArea->subWindowList())
        if (qobject_cast<TFrmEmpresa *>(sub->widget()))
            ++companies;
    EXPECT_EQ(companies, 1);
}

TEST_F(MainWindow, AtTheSmallestScreenEveryBarShowsAllItsButtonsAsPicturesAndTheWindowsFit)
{
    // The program's icon theme; VAT rates set: showing the window asks nothing.
    widgets::InstallIconTheme();
    dm->Configuracion->append();
    dm->Configuracion->fieldByName("IVAGENERAL").setAsFloat(21);
    dm->Configuracion->fieldByName("IVAREDUCID").setAsFloat(10);
    dm->Configuracion->post();
    TFrmMain &m = window();
    m.resize(1366, 768);
    // These bars are switched on because the loop below skips hidden ones, and because the more
    // bars are shown the less room each has at this size.
    m.Acciones->Find("BarraNav")->setChecked(true);
    m.Barrade1Click(2);
    m.show();
    // Layout happens through events. Until they have been handled, sizes and button visibility are
    // not those the user would see.
    QApplication::processEvents();

    // The exit button says what it does; the data-module list has its way in.
    QAction *exit = m.Acciones->Find("ToolButton3");
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->text(), "&Salir");
    EXPECT_EQ(exit->toolTip(), "Salir de la Aplicación");
    QStringList help;
    for (QAction *a : m.TopMenu("?")->actions())
        help << a->objectName();
    EXPECT_TRUE(help.contains("AcVerDM"));

    // Every command has a picture; tool bars show pictures, with a tooltip, and nothing hides
    // in an overflow.
    for (QAction *a : m.Acciones->Actions())
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();
    for (QToolBar *bar : m.findChildren<QToolBar *>()) {
        if (!bar->isVisible())
            continue;
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly) << bar->objectName().toStdString();
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            QWidget *w = bar->widgetForAction(a);
            ASSERT_TRUE(w) << bar->objectName().toStdString();
            // A tool bar hides the widgets of actions that do not fit and offers them in its
            // overflow, so a hidden widget here means that the bar is too narrow for its buttons.
            EXPECT_TRUE(w->isVisible()) << bar->objectName().toStdString() << " " << a->objectName().toStdString();
            EXPECT_FALSE(w->toolTip().isEmpty() && a->toolTip().isEmpty()) << a->objectName().toStdString();
            // Not every widget on a bar is a tool button, so only those that are get checked for a
            // picture.
            if (auto *b = qobject_cast<QToolButton *>(w))
                EXPECT_FALSE(b->icon().isNull()) << bar->objectName().toStdString() << " " << b->objectName().toStdString();
        }
    }

    // The company and users windows fit the window area whole.
    TFrmEmpresa *empresa = MuestraEmpresa(m.MdiArea, *dm);
    TFrmUsuarios *usuarios = MuestraUsuarios(m.MdiArea, *dm->BravonettaGeneral, *dm->Usuarios);
    QApplication::processEvents();
    // The viewport is the part of the area where child windows lie, without the frame and the
    // scroll bars.
    const QSize area = m.MdiArea->viewport()->size();
    for (QWidget *w : {static_cast<QWidget *>(empresa), static_cast<QWidget *>(usuarios)}) {
        // The area wraps each window in a QMdiSubWindow, which is the widget's parent and carries
        // the frame; the outer size is the one that has to fit.
        auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
        ASSERT_TRUE(sub);
        // The minimum size tells whether the window can fit at all and the actual size whether it
        // does. Either alone could pass while part of the window is cut off.
        EXPECT_LE(sub->minimumSizeHint().width(), area.width()) << w->objectName().toStdString();
        EXPECT_LE(sub->minimumSizeHint().height(), area.height()) << w->objectName().toStdString();
        EXPECT_LE(sub->width(), area.width()) << w->objectName().toStdString();
        EXPECT_LE(sub->height(), area.height()) << w->objectName().toStdString();
    }
    // Nothing reaches past the area's edge: no scroll bars take room from the windows.
    EXPECT_FALSE(m.MdiArea->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(m.MdiArea->verticalScrollBar()->isVisible());
    // Pictures of the windows are saved only if this variable names a folder; an ordinary run
    // leaves it unset and skips the block.
    const QString shots = qEnvironmentVariable("BV_SCREENSHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        m.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(empresa->parentWidget()));
        QApplication::processEvents();
        m.grab().save(shots + "/empresa.png");
        empresa->SeleccionaPagina(1);
        QApplication::processEvents();
        m.grab().save(shots + "/empresa-configuracion.png");
        m.MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(usuarios->parentWidget()));
        QApplication::processEvents();
        m.grab().save(shots + "/usuarios.png");
        // The child windows are minimized so that the last picture shows the main window itself
        // and not what lies on top of it.
        for (QMdiSubWindow *sub : m.MdiArea->subWindowList())
            sub->showMinimized();
        QApplication::processEvents();
        m.grab().save(shots + "/principal.png");
    }
    // A change still being edited in the settings row is dropped, so that none is pending when the
    // module is destroyed.
    if (dm->Configuracion->editing())
        dm->Configuracion->cancel();
}

TEST_F(MainWindow, CalculatorTakesTheFocusedFieldAndGivesTheAcceptedResultBack)
{
    TFrmMain &m = window();
    // Both rates are set so that showing the window does not bring up the VAT question, and the 21
    // is also the value the calculator takes in.
    dm->Configuracion->append();
    dm->Configuracion->fieldByName("IVAGENERAL").setAsFloat(21);
    dm->Configuracion->fieldByName("IVAREDUCID").setAsFloat(10);
    dm->Configuracion->post();

    // A data-aware numeric box and a text box in a child window.
    auto *child = new TMdiChild;
    auto *iva = new DBEditNum(child);
    iva->SetDataSource(dm->Configuracion);
    iva->SetDataField("IVAGENERAL");
    auto *texto = new DBEdit(child);
    texto->SetDataSource(dm->Configuracion);
    texto->SetDataField("NUMNFC");
    auto *layout = new QVBoxLayout(child);
    layout->addWidget(iva);
    layout->addWidget(texto);
    m.MdiArea->addSubWindow(child)->show();
    m.show();
    m.activateWindow();
    // A widget has the keyboard focus only in an active window, and the calculator starts from the
    // focused field, so there is no point in going on without it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));

    double seen = -1;
    // Arranges the typing before the calculator opens; it then runs inside the calculator's modal
    // loop. The keys are copied because this call has returned by then, while seen lives until the
    // end of the test.
    auto typeAndAccept = [&seen](const QString &keys) {
        QTimer::singleShot(0, [&seen, keys] {
            auto *calc = qobject_cast<TFrmSMICalc *>(QApplication::activeModalWidget());
            ASSERT_TRUE(calc);
            // Read before any key is typed, so it is the value the calculator was opened with.
            seen = calc->Engine().DisplayValue();
            for (QChar k : keys)
                calc->TypeKey(k);
        });
    };

    // 21 comes in; 21 + 4 = = (the second "=" accepts) goes back into the field.
    iva->setFocus();
    typeAndAccept("+4==");
    EXPECT_TRUE(m.Acciones->Trigger("Calculadora"));
    EXPECT_DOUBLE_EQ(seen, 21);
    // The result is put into the field but not saved: the row stays in edit, and posting or
    // cancelling is left to the user.
    EXPECT_TRUE(dm->Configuracion->editing());
    dm->Configuracion->post();
    EXPECT_DOUBLE_EQ(dm->Configuracion->fieldByName("IVAGENERAL").asFloat(), 25);

    // "C" on 0 cancels: the field stays as it was.
    m.activateWindow();
    iva->setFocus();
    // The calculator opens with 25. The first C clears it to 0 and the second, now on 0, cancels.
    typeAndAccept("CC");
    EXPECT_TRUE(m.Acciones->Trigger("Calculadora"));
    // A cancelled calculator must not even put the row into edit, or the user would have a change
    // to save that was never made.
    EXPECT_FALSE(dm->Configuracion->editing());
    EXPECT_DOUBLE_EQ(dm->Configuracion->fieldByName("IVAGENERAL").asFloat(), 25);

    // A text field starts at 0 and takes the result as text.
    m.activateWindow();
    texto->setFocus();
    // The first "=" completes 12 and the second accepts it.
    typeAndAccept("12==");
    EXPECT_TRUE(m.Acciones->Trigger("Calculadora"));
    EXPECT_DOUBLE_EQ(seen, 0);
    dm->Configuracion->post();
    // The number goes into a text field with two decimals and a decimal comma, so 12 becomes
    // "12,00".
    EXPECT_EQ(dm->Configuracion->fieldByName("NUMNFC").asString(), "12,00");
}
