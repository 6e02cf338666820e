// Bravonetta, the main program: the start-up sequence, then the message loop until the main
// window closes.
//
// The program folder (where dbfile.ini lies, and the default data root) is the folder of the
// executable; BV_DATA_ROOT names another one (smoke runs, trying the program out). Smoke runs
// set BV_QUIT_AFTER_MS: from then on, every so often, an open message box gets its affirmative
// answer and otherwise the main window is closed, so the program ends on its own.
// Start-up timing runs (bench/program_startup.py) name an open descriptor in BV_SHOWN_HOOK_FD:
// the monotonic time once the main window has been painted the first time is written to it.

#include "app/ProgramStartUp.h"
#include "core/TDMGeneral.h"
#include "core/ui/ExceptionWatcher.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmMainStartUp.h"
#include "core/ui/TFrmReindexa.h"
#include "reports/TDMInformes.h"
#include "updater/ui/UpdaterWiring.h"
#include "widgets/ProgramSetup.h"
#include "widgets/MessageBox.h"
#include "widgets/WindowPrompt.h"
#include "works/OpenWorks.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <thread>
#include <time.h>
#include <unistd.h>
#ifdef BV_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

void answerOrClose(TFrmMain *main)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *box = qobject_cast<MessageDialog *>(modal)) {
        QTimer::singleShot(0, box, &MessageDialog::agree);
        return;
    }
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        for (QAbstractButton *b : box->buttons()) {
            const auto role = box->buttonRole(b);
            if (role == QMessageBox::YesRole || role == QMessageBox::AcceptRole) {
                QTimer::singleShot(0, b, &QAbstractButton::click);
                return;
            }
        }
        box->close();
        return;
    }
    if (auto *dlg = qobject_cast<QDialog *>(modal)) {
        dlg->reject();
        return;
    }
    // Later, not inside the timer: the close asks its question in a loop of its own, and the
    // timer must be free to answer it.
    if (main)
        QTimer::singleShot(0, main, [main] { main->close(); });
}

// Notes the time once the first paint of the window has ended (the rest of that paint and its
// flush run before a zero timer posted from inside it).
class FirstPaintNote : public QObject {
public:
    FirstPaintNote(QWidget *window, int fd) : QObject(window), m_fd(fd) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [fd = m_fd] {
                timespec ts;
                clock_gettime(CLOCK_MONOTONIC, &ts);
                const QByteArray line = QByteArray::number(qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec) + '\n';
                if (::write(fd, line.constData(), size_t(line.size())) < 0) {
                }
            });
        }
        return false;
    }

private:
    int m_fd;
};

} // namespace

int main(int argc, char *argv[])
{
#ifdef BV_HAVE_FONTCONFIG
    // The system's font configuration is a tenth of the start's work, all of it reading the
    // system's own files: it is read on another thread while the application and its
    // windowing are set up, and is there when the splash first measures a text.
    // Read as the program takes its faces (PreferOpenTypeFonts).
    std::thread fonts([] { widgets::PreferOpenTypeFonts(); });
#endif
    core::WatchedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Bravonetta"));
    QApplication::setOrganizationName(QStringLiteral("Bravonetta"));
    widgets::SetUpProgram(app);
    core::installExceptionWatcher(app);
    WindowPrompt prompt;
    data::setPrompt(&prompt);

    QString programFolder = qEnvironmentVariable("BV_DATA_ROOT");
    if (programFolder.isEmpty())
        programFolder = QCoreApplication::applicationDirPath();
    QDir().mkpath(programFolder);

    QPointer<TFrmMain> mainWindow;
    const int quitAfter = qEnvironmentVariableIntValue("BV_QUIT_AFTER_MS");
    QTimer smoke;
    if (quitAfter > 0) {
        QObject::connect(&smoke, &QTimer::timeout, &app, [&mainWindow] { answerOrClose(mainWindow); });
        smoke.start(quitAfter);
    }

    const StartUpOptions options = BravonettaStartUpOptions(programFolder, QCoreApplication::arguments().mid(1));

#ifdef BV_HAVE_FONTCONFIG
    fonts.join();
#endif
    StartUpSession session;
    try {
        session = StartUp(options);
    } catch (const std::exception &e) {
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::Error);
        return 1;
    }
    if (session.outcome == StartUpSession::Outcome::Ended)
        return session.exitCode;
    if (session.terminateRequested)
        return 0;   // the updater runs; this program ends as its loop would start
    BravonettaSessionStarted(session);
    mainWindow = session.main.get();
    bool timed = false;
    const int shownFd = qEnvironmentVariableIntValue("BV_SHOWN_HOOK_FD", &timed);
    if (timed)
        new FirstPaintNote(session.main.get(), shownFd);
    QObject::connect(session.main.get(), &QObject::destroyed, &app, &QApplication::quit);
    app.setQuitOnLastWindowClosed(true);
    const int rc = app.exec();
    // An update the user chose to install starts once the windows and tables are closed.
    session.main.reset();
    session.reports.reset();
    session.general.reset();
    updater::ArrancaInstalacionAlSalir();
    return rc;
}
