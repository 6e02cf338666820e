#pragma once
// The exception watcher: catches what no code handled and hands it to the error
// capture (core/ErrorCapture.h), which writes the numbered error file and shows the
// error dialog.
//
// Start-up, in one call after the application object exists:
//
//     core::WatchedApplication app(argc, argv);   // instead of QApplication
//     core::installExceptionWatcher(app);         // default handler
//
// What it watches:
//  - exceptions that leave an event handler, a slot or a timer: WatchedApplication
//    overrides notify() and reports them there; the program goes on. With a plain
//    QApplication this part cannot work (Qt offers no other hook around event
//    delivery), the installer warns, and such an exception ends the program through
//    the terminate handler below;
//  - exceptions that escape everything (another thread, a destructor): the terminate
//    handler writes the error file before the program ends;
//  - fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT): a handler on its own
//    stack writes the error file with the stack of the fault, using only prepared
//    buffers and plain system calls, then lets the signal end the program as usual.
// The stack reported for an exception is the one where it was thrown (recorded by the
// runtime's throw routine while the watcher is installed), with module, source line
// and routine read from the debug information.
//
// The main window takes over by passing its own ExceptionHandler (or calling
// setExceptionHandler later); until then the default handler drives errorCapture()
// with message boxes and the error dialog.

#include "core/ErrorCapture.h"

#include <QApplication>
#include <exception>
#include <functional>
#include <optional>

namespace core {

class ExceptionHandler {
public:
    virtual ~ExceptionHandler() = default;
    // Called in the user-interface thread for each exception that reached the event
    // loop. May show modal windows.
    virtual void handleException(const ReportedError &error) = 0;
};

// An application whose event delivery reports escaping exceptions.
class WatchedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// Delivers `event` to `receiver` the way the application does and reports an
// exception that escapes it; WatchedApplication::notify is exactly this.
bool deliverWatched(QObject *receiver, QEvent *event);

// Installs everything above. `handler` null: the default handler. The handler is not
// owned and must outlive the application's event loop.
void installExceptionWatcher(QApplication &app, ExceptionHandler *handler = nullptr);

// Replaces the handler (null: back to the default); returns the previous one.
ExceptionHandler *setExceptionHandler(ExceptionHandler *handler);
ExceptionHandler &defaultExceptionHandler();

// Tells which kind an exception is. The first classifier that answers decides; an
// exception no classifier knows is a silent abort (data::AbortError), a database error
// (data::DataError, xbase::Error), or else a program error. Other layers may add theirs
// (file-open errors).
using ExceptionClassifier = std::function<std::optional<ErrorKind>(const std::exception_ptr &)>;
void addExceptionClassifier(ExceptionClassifier classifier);

// Inside a catch block: the exception being handled, with the stack where it was
// thrown (or, when that was not recorded, the current stack).
ReportedError describeCurrentException();
// Inside a catch block: hands the exception being handled to the handler. Failures of
// the handler itself end in a plain error box.
void reportCurrentException();

// Records the stack of every throw from now on (the installer turns it on).
void setThrowStackCapture(bool on);

// Stack lines for return addresses (formatStackLine), innermost first.
QStringList symbolizeStack(void *const *frames, int count);
// The current stack, without this routine's frame and `skip` more.
QStringList currentStack(int skip = 0);

// Only the fatal-signal and terminate handlers, prepared from errorCapture()'s folders,
// program path and computer description as they are now. Called by the installer.
void installFatalErrorHandlers();

} // namespace core
