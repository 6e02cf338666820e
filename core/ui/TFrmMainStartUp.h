#pragma once
// The program's start, in order: the splash (with the pending-update check), the general
// data module, the reports data module, the main window, the warehouse-only switch. The
// program's main() calls it and then runs the message loop; tests call it with a temporary
// program folder, the arguments and a scripted prompt, and look at what came out.

#include "platform/ProgramVersion.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TDMGeneral;
class TFrmMain;
namespace data {
class Prompt;
}

struct StartUpOptions {
    QString programFolder;   // where dbfile.ini lies
    QStringList arguments;   // without the program's own name
    data::Prompt *prompt = nullptr;   // null: the one installed
    platform::ProgramVersion running = platform::compiledVersion();
    // Makes the reports data module (owned by the caller's session); null: none.
    std::function<std::unique_ptr<QObject>(TDMGeneral &)> createReports;
    // Ties the subsystems above the core to the general module while it is created: after
    // its datasets are built, before they open; null: nothing to tie.
    std::function<void(TDMGeneral &)> wireGeneral;
    // Gives the main window the commands of the subsystems above the core, once it exists
    // and before it is shown; null: none.
    std::function<void(TFrmMain &, TDMGeneral &)> wireMainWindow;
    // Starts a program without waiting; default: core::StartProgram.
    std::function<void(const QString &program, const QStringList &args, const QString &folder)> startProgram;
    // The login: 1 accepted, 2 cancelled; default: the login dialog.
    std::function<int(TDMGeneral &)> login;
    bool showWindows = true;   // splash and main window on screen
};

struct StartUpSession {
    enum class Outcome { Running, Ended };
    Outcome outcome = Outcome::Ended;
    int exitCode = 0;
    // The program asked to end when its loop starts (the updater was started).
    bool terminateRequested = false;
    // The last text written on the splash's progress line, and its title.
    QString splashTitle, splashInfo;
    std::unique_ptr<TDMGeneral> general;
    std::unique_ptr<QObject> reports;
    std::unique_ptr<TFrmMain> main;

    StartUpSession();
    StartUpSession(StartUpSession &&) noexcept;
    StartUpSession &operator=(StartUpSession &&) noexcept;
    ~StartUpSession();
};

StartUpSession StartUp(const StartUpOptions &options);
