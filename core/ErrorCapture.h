#pragma once
// What happens to an error nobody handled.
//
// The exception watcher (core/ui/ExceptionWatcher.h) catches every exception that
// reaches the event loop and hands it here as a ReportedError:
//  - a database or file-open error shows its message in an "Error" box, unless
//    `SinAvisosBD` is on, and leaves no file: such errors are expected in daily use;
//  - a silent abort leaves nothing at all;
//  - any other error is written with its stack and a description of the computer into
//    the next numbered error file, and shown in the error dialog.
// The main window owns the process-wide instance (errorCapture()) and may switch
// `SinAvisosBD` on while it runs operations that are expected to fail.
//
// This class never shows a window: it tells an ErrorCaptureUi, which the program
// implements with its dialogs and the tests with recorders.

#include "core/ErrorFile.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace core {

enum class ErrorKind {
    Program,  // anything unexpected: error file and dialog
    Database, // database and file-open errors: a plain box (or nothing)
    Abort,    // the silent abort: nothing
    Refusal,  // the program refused what the user asked: a plain box, no file
};

// One exception as the watcher reports it.
struct ReportedError {
    QString message;
    ErrorKind kind = ErrorKind::Program;
    QStringList stack; // formatted stack lines (formatStackLine), innermost first
};

class ErrorCaptureUi {
public:
    virtual ~ErrorCaptureUi() = default;
    // Database error box: caption "Error", error icon.
    virtual void showDatabaseError(const QString &message) = 0;
    // A refusal of what the user asked: a plain box with its message (caption "Error de
    // Datos"); by default the database error box.
    virtual void showRefusal(const QString &message) { showDatabaseError(message); }
    // The error dialog (MuestraExcepcion); `fileLabel` is what the dialog names the
    // file by, `filePath` where it is.
    virtual void showErrorDialog(const QString &text, const QString &fileLabel, const QString &filePath) = 0;
    // The capture itself failed (no folder took the file): a plain error box.
    virtual void showCaptureFailure(const QString &message) = 0;
};

class ErrorCapture {
public:
    // While true, database and file-open errors raise no message box.
    bool SinAvisosBD = false;
    // Stack text of the last reported exception, one line per frame, each ended by
    // "\r\n".
    QString TextoPila;

    // Where files go and what they say about the computer; replaceable for tests.
    QStringList folders = errorFileFolders();
    QString programPath;                       // empty: the running executable
    std::function<ComputerDescription()> computer = &ComputerDescription::current;

    // The whole handling of one error reaching the application.
    void handle(const ReportedError &error, ErrorCaptureUi &ui);

    // The watcher's notification: database errors get their box (unless silenced)
    // and stop here; a silent abort stops here; otherwise `TextoPila` is rebuilt
    // from the stack. True when the error goes on to AppException.
    bool ExceptionNotify(const ReportedError &error, ErrorCaptureUi &ui);

    // An error reached the application: prefix the message to the stack text, write
    // the error file, show the dialog. A failure to write goes to showCaptureFailure.
    void AppException(const QString &message, ErrorCaptureUi &ui);

    // Writes an error file with `text`; returns where it went.
    WrittenErrorFile GrabaFicheroError(const QString &text);

    // The full text of an error file for `text`, as GrabaFicheroError writes it.
    QString errorFileContent(const QString &text) const;

    // `TextoPila` := the lines, each ended by "\r\n".
    void setStack(const QStringList &stackLines);
};

// The process-wide capture state (the main window's).
ErrorCapture &errorCapture();

// Makes the error files the program's log (data::writeLog): each entry, such as a repair the
// program made on its own, goes into the next error file of errorCapture()'s folders.
void LogToErrorFiles();

// "err000.txt" when the file is in the program's folder, else its full path, so the
// user can find a file that went to the data folder.
QString errorFileLabel(const WrittenErrorFile &file);

} // namespace core
