/*
 * Builds the running program step by step and returns it as a session that owns the general
 * module, the reports module and the main window. While the general module is being constructed it
 * calls back into a host object, which passes its requests on to the splash, the rebuild window,
 * the login and the program starter. Two ways out return early with Outcome::Ended: a pending
 * installer that was started, and a core::ProgramEnd thrown while the modules are made. The
 * reports module and the main window are both given the general module by reference, so it is
 * created first and destroyed last.
 */
#include "core/ui/TFrmMainStartUp.h"

#include "core/ErrorCapture.h"
#include "core/PimbrelFiles.h"
#include "core/StartUp.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmIdentificacion.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmReindexa.h"
#include "core/ui/TFrmSplash.h"
#include "core/ui/TFrmUsuarioMaestro.h"
#include "data/Prompt.h"
#include "widgets/HourglassGuard.h"
#include "widgets/IntroTab.h"
#include "widgets/ProgramSetup.h"
#include "widgets/ScreenRoom.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <optional>

namespace {

// What the general module asks of the program while it is created.
class StartUpHost : public core::GeneralModuleHost {
public:
    // Borrows all three and owns none. The splash pointer may be null, which the splash methods
    // check.
    StartUpHost(const StartUpOptions &options, TFrmSplash *splash, StartUpSession &session)
        : m_options(options), m_splash(splash), m_session(session)
    {
    }

    void splashText(const QString &text) override
    {
        // Kept in the session even without a splash, so the caller can still read the last text
        // once the window is gone.
        m_session.splashInfo = text;
        if (m_splash)
            m_splash->SetInfo(text);
    }
    void splashGaugeMaximum(int maximum) override
    {
        if (m_splash)
            m_splash->SetGaugeMaximum(maximum);
    }
    void splashGaugeStep() override
    {
        if (m_splash)
            m_splash->GaugeStep();
    }
    void processEvents() override { QApplication::processEvents(); }

    void beginRebuild(int tableCount, bool creating) override
    {
        // The hourglass has to last from this call to endRebuild, two separate calls, hence an
        // optional member and not a local guard.
        m_busy.emplace();
        // Stored in the global pointer because ReindexaProgress looks there for the cancel mark.
        FrmReindexa = new TFrmReindexa(nullptr);
        FrmReindexa->TipoProcesoLbl->setText(creating ? QStringLiteral("Creación de la Base de Datos")
                                                      : QStringLiteral("Reindexación de Ficheros"));
        FrmReindexa->LineaDetalleLbl->clear();
        FrmReindexa->NomObraLbl->setText(creating ? QStringLiteral("Creación de Ficheros Comunes")
                                                  : QStringLiteral("Reindexación de Ficheros Comunes"));
        FrmReindexa->ProgressBar1->setMaximum(tableCount);
        FrmReindexa->ProgressBar1->setValue(0);
        // Without windows the dialog still exists and takes the progress calls; it is just not put
        // on screen.
        if (m_options.showWindows) {
            FrmReindexa->show();
            FrmReindexa->repaint();
        }
    }
    bool rebuildProgress(int position, int total, const QString &fileName) override
    {
        return ReindexaProgress(position, total, fileName);
    }
    void endRebuild() override
    {
        delete FrmReindexa;
        // Back to null, which ReindexaProgress reads as nothing to cancel.
        FrmReindexa = nullptr;
        m_busy.reset();
    }

    void setIntroTab(bool on) override { widgets::AplicaIntroTab(on); }

    int identificaUsuario(TDMGeneral &dm) override
    {
        if (m_options.login)
            return m_options.login(dm);
        return IdentificaUsuarioInicio(*dm.Usuarios);
    }

    void startProgram(const QString &executable, const QStringList &arguments, const QString &workingFolder) override
    {
        if (m_options.startProgram)
            m_options.startProgram(executable, arguments, workingFolder);
        else
            core::StartProgram(executable, arguments, workingFolder);
    }

private:
    const StartUpOptions &m_options;
    TFrmSplash *m_splash;
    StartUpSession &m_session;
    std::optional<HourglassGuard> m_busy;
};

} // namespace

// These members are defined here and not in the header because the header only declares TDMGeneral
// and TFrmMain, and a unique_ptr needs the complete type to delete what it holds.
StartUpSession::StartUpSession() = default;
StartUpSession::StartUpSession(StartUpSession &&) noexcept = default;
StartUpSession &StartUpSession::operator=(StartUpSession &&) noexcept = default;
StartUpSession::~StartUpSession()
{
    // The window first, then the reports module, then the general module.
    main.reset();
    reports.reset();
    general.reset();
}

StartUpSession StartUp(const StartUpOptions &options)
{
    // The faces of the templates' fonts as the PDF writer embeds them, before the first text is
    // measured.
    widgets::PreferOpenTypeFonts();
    // Lives until StartUp returns, so a given prompt covers the questions of the whole start.
    std::optional<data::PromptScope> scope;
    if (options.prompt)
        scope.emplace(*options.prompt);

    StartUpSession session;
    // What the program repairs on its own from here on is written to its error files too.
    core::LogToErrorFiles();

    // 1. The splash, with the pending update the online update left behind.
    session.splashTitle = core::SplashTitle(options.programFolder, options.running);
    auto splash = std::make_unique<TFrmSplash>(session.splashTitle);
    FrmSplash = splash.get();
    // Declared after the splash and so destroyed before it: the global pointer is cleared on each
    // way out of StartUp, by return or by exception.
    struct SplashGone {
        ~SplashGone() { FrmSplash = nullptr; }
    } splashGone;
    if (options.showWindows) {
        splash->show();
        splash->repaint();
        QApplication::processEvents();
    }
    const core::PendingUpdate pending = core::CheckPendingUpdate(options.programFolder, options.running);
    // The installer replaces the start: no data module has been made yet, so the session goes back
    // with its three pointers null and exit code 0.
    if (pending.action == core::PendingUpdate::RunInstaller) {
        data::prompt().message(data::MessageKind::Information, QStringLiteral("Información de Versión"),
                               core::kUpdateRunText, data::Buttons::Ok);
        if (options.startProgram)
            options.startProgram(pending.installerPath, {}, options.programFolder);
        else
            core::StartProgram(pending.installerPath, {}, options.programFolder);
        session.outcome = StartUpSession::Outcome::Ended;
        session.exitCode = 0;
        return session;
    }
    // A refused installer gives two messages, first the reason and then the general notice;
    // without a reason only the notice appears. The start goes on in both cases.
    if (pending.action == core::PendingUpdate::InformOnly && !pending.refusal.isEmpty())
        data::prompt().warn(pending.refusal + QStringLiteral("\r\nEl instalador no se ejecutará."));
    if (pending.action == core::PendingUpdate::InformOnly)
        data::prompt().message(data::MessageKind::Information, data::caption::Informacion, core::kUpdateInformText,
                               data::Buttons::Ok);

    // A lost administrator's password: a new master login of the installation, asked before
    // the login that will take it.
    if (options.arguments.contains(QStringLiteral("--usuario-maestro"))) {
        splash->hide();
        CambiaUsuarioMaestro();
        if (options.showWindows)
            splash->show();
    }

    // 2. and 3.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Bravonetta"));
    // The window manager writes that name after every title: each dialog from the login on
    // opens wide enough for the whole of it.
    FitTitlesOfEveryWindow();
    splash->SetInfo(QStringLiteral("Acceso a base de datos..."));
    // Written by hand because the host, which otherwise records the splash text, is not made yet.
    session.splashInfo = QStringLiteral("Acceso a base de datos...");

    // 4. The data modules. A creation that fails ends the start here.
    StartUpHost host(options, splash.get(), session);
    // Only core::ProgramEnd is taken as an orderly end of the start; another exception leaves
    // StartUp and reaches the caller.
    try {
        session.general = std::make_unique<TDMGeneral>(options.programFolder, options.wireGeneral, &host);
        if (options.createReports)
            session.reports = options.createReports(*session.general);
    } catch (const core::ProgramEnd &end) {
        splash.reset();
        // The reports module was given the general module by reference, so it goes first.
        session.reports.reset();
        session.general.reset();
        session.outcome = StartUpSession::Outcome::Ended;
        session.exitCode = end.exitCode();
        return session;
    }
    // Read after the modules are made, since the request can come up during their construction. It
    // does not stop the start: the outcome is still Running and the caller has to look at this
    // flag.
    session.terminateRequested = host.terminateRequested();

    // 5. The main window.
    TFrmMain::LoginHook = [login = options.login](TDMGeneral &dm) {
        return login ? login(dm) : IdentificaUsuario(*dm.Usuarios);
    };
    // The window keeps a reference to the general module, which must therefore outlive it.
    session.main = std::make_unique<TFrmMain>(*session.general);
    if (options.wireMainWindow)
        options.wireMainWindow(*session.main, *session.general);

    // 6. The warehouse-only mode.
    if (core::SoloAlmacenRequested(options.arguments))
        session.main->ActivaSoloAlmacen();

    // 7.
    splash.reset();
    if (options.showWindows)
        session.main->showMaximized();
    session.outcome = StartUpSession::Outcome::Running;
    return session;
}
