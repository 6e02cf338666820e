#pragma once
// What the general data module needs of the program around it while it is created: the
// splash's progress line and gauge, the rebuild's progress window, the login, the
// Enter-as-Tab switch, starting the updater and asking the program to end. The program
// implements it with its windows; tests with recorders. Every method has a harmless default.

#include "core/DatabaseRebuild.h"

#include <QString>
#include <QStringList>
#include <exception>

class TDMGeneral;

namespace core {

// Ends the program at once (a refused rebuild, a cancelled login, a database error while
// the general module is created). Start-up catches it and ends without its main window;
// the message, if any, was shown before it was thrown.
class ProgramEnd : public std::exception {
public:
    explicit ProgramEnd(int exitCode = 1) : m_code(exitCode) {}
    int exitCode() const { return m_code; }
    const char *what() const noexcept override { return "Program ends"; }

private:
    int m_code;
};

class GeneralModuleHost {
public:
    virtual ~GeneralModuleHost() = default;

    // The splash's progress line ("Abriendo Obras...") and gauge.
    virtual void splashText(const QString &text) {}
    virtual void splashGaugeMaximum(int maximum) {}
    virtual void splashGaugeStep() {}
    // Lets pending window messages through during long steps.
    virtual void processEvents() {}

    // The progress window of the start-up rebuild: shown with the number of tables before
    // the rebuild (`creating`: the database is new and is being created), fed by
    // `rebuildProgress`, closed afterwards (also after a failure).
    virtual void beginRebuild(int tableCount, bool creating) {}
    virtual bool rebuildProgress(int position, int total, const QString &fileName) { return true; }
    virtual void endRebuild() {}

    // Enter as Tab, switched by the current company's setting.
    virtual void setIntroTab(bool on) {}

    // The login: 1 accepted, 2 cancelled. Until the login window exists every start is
    // accepted, with the first user of the table as the current one.
    virtual int identificaUsuario(TDMGeneral &dm);

    // Starts a program without waiting (the updater). Raises core::Error when it cannot.
    virtual void startProgram(const QString &executable, const QStringList &arguments,
                              const QString &workingFolder);
    // The program is asked to end when its message loop starts (the updater runs).
    virtual void requestTerminate() { m_terminateRequested = true; }
    bool terminateRequested() const { return m_terminateRequested; }

private:
    bool m_terminateRequested = false;
};

} // namespace core
