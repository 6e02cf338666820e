// A firm's first hour, through the program's own start-up on an empty data root, offscreen:
// the database and the works template are created, the first start asks for the master user
// and enters as the administrator, who adds "Ana García" in the users window; Ana logs in
// with her name as typed; a works made from the template opens from "&Abrir Obra...".
// The windows are the real ones; a timer answers each modal dialog as a user would.

#include "UserInput.h"
#include "support/Screenshot.h"

#include "widgets/ProgramSetup.h"
#include "app/ProgramStartUp.h"
#include "app/Subsystems.h"
#include "core/DbFileIni.h"
#include "core/LoginRules.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmIdentificacion.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmMainStartUp.h"
#include "core/ui/TFrmUsuarioMaestro.h"
#include "core/ui/TFrmUsuarios.h"
#include "data/Prompt.h"
#include "works/ObraWiring.h"
#include "works/OpenWorks.h"
#include "works/WorksRegister.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/TFrmDatos.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QKeyEvent>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Answers modal dialogs from inside their own event loops: each step handles one dialog.
class DialogScript : public QObject {
public:
    using Step = std::function<bool(QWidget *modal)>;   // true: handled
    void add(Step s) { m_steps.push_back(std::move(s)); }
    void start()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || m_steps.empty() || m_busy)
                return;
            m_busy = true;
            if (m_steps.front()(modal)) {
                seen << modal->metaObject()->className();
                m_steps.erase(m_steps.begin());
            }
            m_busy = false;
        });
        m_timer.start();
    }
    bool done() const { return m_steps.empty(); }
    QStringList seen;

private:
    std::vector<Step> m_steps;
    QTimer m_timer;
    bool m_busy = false;
};

const QString kMasterName = QStringLiteral("Maestro Ribera");
const QString kMasterPassword = QStringLiteral("clave-maestra-2026");

// The installation's master user, kept in `folder` instead of the system's settings; the
// test runs as the machine's administrator installing the program.
void masterIn(const QString &folder)
{
    core::MasterLogin::SetSystemFile(folder.isEmpty() ? QString() : folder + "/etc/Bravonetta.conf", true);
}

// With BV_SCREENSHOTS set, the window as it looks now, saved there as `name`.png.
void shoot(QWidget *w, const QString &name)
{
    bvtest::Screenshot(*w, name);
}

} // namespace

TEST(FirstHour, EmptyDataRootToAnOpenWorksAsAnaGarcia)
{
    QStandardPaths::setTestModeEnabled(true);
    widgets::InstallIconTheme();   // as main() does: the shots show the bars a user sees
    QTemporaryDir dir;
    const QString root = dir.path() + '/';
    masterIn(dir.path());
    data::ScriptedPrompt answers;
    answers.answer(data::Answer::Ok);   // create the database
    DialogScript script;

    // The first start: the master user.
    script.add([](QWidget *modal) {
        auto *d = qobject_cast<TFrmUsuarioMaestro *>(modal);
        if (!d)
            return false;
        shoot(d, "usuario-maestro");
        d->NombreEdt->setText(kMasterName);
        d->ClaveEdt->setText(kMasterPassword);
        d->RepiteEdt->setText(kMasterPassword);
        d->AceptarBtn->click();
        return true;
    });
    script.start();

    // The program as main() starts it: the reports module and every subsystem of the table.
    StartUpOptions options = BravonettaStartUpOptions(root, {});
    options.prompt = &answers;
    // Not on screen: the dialogs are modal all the same, and no activation asks about VAT.
    options.showWindows = false;
    options.startProgram = [](const QString &, const QStringList &, const QString &) {};
    data::PromptScope scope(answers);
    StartUpSession session = StartUp(options);
    ASSERT_EQ(session.outcome, StartUpSession::Outcome::Running) << answers.texts().join(" | ").toStdString();
    BravonettaSessionStarted(session);
    TDMGeneral &dm = *session.general;
    TFrmMain &main = *session.main;

    // Created, not reindexed; the template of new works is there.
    ASSERT_GE(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts()[0].startsWith("Es necesario crear la base de datos"));
    EXPECT_EQ(QDir(root + "Defs_Fox").entryList({"*.dbf"}, QDir::Files).size(), 19);
    // The master user entered as the administrator.
    EXPECT_TRUE(script.done());
    EXPECT_EQ(dm.Usuarios->fieldByName("CODIGO").asString(), "ADM");
    EXPECT_EQ(dm.Usuarios->fieldByName("TIPO").asInteger(), 3);
    EXPECT_EQ(main.BarraEstado->PanelText(3), " USUARIO : ADMINISTRADOR");

    // The administrator comes to the program on screen; its first activation asks for the VAT
    // rates: not now.
    answers.answer(data::Answer::No);
    main.resize(1366, 768);
    main.show();
    settle();

    // He adds Ana in the users window, with the keys and clicks a user uses: the code box left
    // empty proposes the first code.
    ASSERT_TRUE(main.Acciones->Trigger("Usuarios"));
    ASSERT_TRUE(FrmUsuarios);
    TFrmUsuarios *users = FrmUsuarios.data();
    apptest::clic(users->NuevoBtn);
    apptest::clic(users->CodigoEdt);
    apptest::tecla(Qt::Key_Tab);
    EXPECT_EQ(users->CodigoEdt->text(), "001");
    apptest::clic(users->NomEdt);
    apptest::teclea("Ana García");
    apptest::clic(users->PasswordEdt);
    apptest::teclea("ana-2026");
    apptest::tecla(Qt::Key_Return);
    apptest::clic(users->GuardarBtn);
    EXPECT_FALSE(users->Module().Usuarios->editing());
    shoot(&main, "usuarios-ana");
    EXPECT_TRUE(users->close());
    settle();
    EXPECT_FALSE(FrmUsuarios);

    // Ana logs in with her name as she typed it.
    script.add([](QWidget *modal) {
        auto *d = qobject_cast<TFrmIdentificacion *>(modal);
        if (!d)
            return false;
        shoot(d, "identificacion");
        apptest::escribe(d->NomUsuari, "Ana García");
        apptest::escribe(d->PassWord, "ana-2026");
        apptest::clic(d->AceptarBtn);
        return true;
    });
    // A double click on the status bar changes the user.
    apptest::dobleClic(main.BarraEstado);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(dm.Usuarios->fieldByName("NOMBRE").asString(), "Ana García");
    EXPECT_EQ(main.BarraEstado->PanelText(3), " USUARIO : Ana García");

    // A works made from the template with the program's own pieces: the folder named from the
    // typed name, a copy of Defs_Fox, the register row numbered by its new-record rule.
    const QString carpeta = works::NombreCarpetaNuevaObra("Casa de Ana", root);
    EXPECT_EQ(carpeta, "CasadeAna");
    ASSERT_TRUE(QDir().mkpath(root + carpeta));
    ASSERT_TRUE(core::CopyFolderFiles(root + "Defs_Fox", root + carpeta, "*.*"));
    dm.Obras->append();
    const QString code = dm.Obras->fieldByName("NUMP").asString();
    EXPECT_FALSE(code.trimmed().isEmpty());
    dm.Obras->fieldByName("DENOM").setAsString("Casa de Ana");
    dm.Obras->fieldByName("UBICACION").setAsString(carpeta);
    dm.Obras->post();

    // "&Abrir Obra..." runs the works search; the works chosen there opens with its navigator
    // and module.
    script.add([&dm](QWidget *modal) {
        auto *d = qobject_cast<TFrmBuscaObras *>(modal);
        if (!d || !dm.Obras->locate("DENOM", {"Casa de Ana"}))
            return false;
        d->AceptarBtnClick();
        return true;
    });
    ASSERT_TRUE(main.Acciones->Trigger("AbrirObra"));
    EXPECT_TRUE(script.done()) << script.seen.join(",").toStdString();
    EXPECT_EQ(works::ObrasAbiertas(), 1);
    ASSERT_TRUE(FrmDatos);
    EXPECT_EQ(FrmDatos->CarpetaObra, carpeta);
    EXPECT_EQ(main.BarraEstado->PanelText(3), " USUARIO : Ana García");
    settle();
    shoot(&main, "obra-abierta");
    // Nothing went wrong on the way: every message was one the script expected.
    EXPECT_EQ(answers.pendingAnswers(), 0u) << answers.texts().join(" | ").toStdString();

    session = StartUpSession();
    settle();
    for (auto s : Subsystems())
        works::UnregisterObraWiring(s.wireObra);
    works::SetOpenWorksContext({});
    masterIn({});
}
