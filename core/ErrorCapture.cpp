/*
 * Turns a reported error into what the user sees and what stays on disk. handle() lets
 * ExceptionNotify sort the error by kind, and just the program errors go on to AppException, which
 * has the numbered file written and opens the dialog. The two steps share TextoPila: the first
 * fills it with the stack and the second puts the message in front, so they must run in that
 * order.
 */
#include "core/ErrorCapture.h"

#include "core/PimbrelError.h"
#include "data/Repair.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <exception>

namespace core {

void ErrorCapture::handle(const ReportedError &error, ErrorCaptureUi &ui)
{
    if (ExceptionNotify(error, ui))
        AppException(error.message, ui);
}

bool ErrorCapture::ExceptionNotify(const ReportedError &error, ErrorCaptureUi &ui)
{
    switch (error.kind) {
    case ErrorKind::Abort:
        return false;
    case ErrorKind::Database:
        if (!SinAvisosBD)
            ui.showDatabaseError(error.message);
        return false;
    case ErrorKind::Refusal:
        // Not a database error: the user asked for it and is told, whatever SinAvisosBD says.
        ui.showRefusal(error.message);
        return false;
    case ErrorKind::Program:
        break;
    }
    // Reached for program errors alone, so a database error, refusal or abort leaves the previous
    // TextoPila in place.
    setStack(error.stack);
    return true;
}

void ErrorCapture::setStack(const QStringList &stackLines)
{
    TextoPila.clear();
    for (const QString &line : stackLines)
        TextoPila += line + QLatin1String(kErrorFileLineEnd);
}

void ErrorCapture::AppException(const QString &message, ErrorCaptureUi &ui)
{
    // Message "M" and stack line "A" give "M\r\n\r\nA\r\n". Without a setStack in between, a
    // second call would put its message before the whole previous text.
    TextoPila = message + QLatin1String(kErrorFileLineEnd) + QLatin1String(kErrorFileLineEnd) + TextoPila;
    WrittenErrorFile file;
    try {
        file = GrabaFicheroError(TextoPila);
    } catch (const std::exception &e) {
        // Nothing could be written: the user still sees the error itself.
        ui.showCaptureFailure(QString::fromUtf8(e.what()) + QStringLiteral("\r\n\r\n") + message);
        return;
    }
    ui.showErrorDialog(TextoPila, errorFileLabel(file), file.path);
}

QString ErrorCapture::errorFileContent(const QString &text) const
{
    const QString program = programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath;
    return errorFileText(QDir::toNativeSeparators(program), QDateTime::currentDateTime(), text,
                         computer ? computer() : ComputerDescription{});
}

WrittenErrorFile ErrorCapture::GrabaFicheroError(const QString &text)
{
    return writeErrorFile(errorFileContent(text), folders);
}

ErrorCapture &errorCapture()
{
    static ErrorCapture capture;
    return capture;
}

void LogToErrorFiles()
{
    // errorCapture() is asked at each entry, so a later change of its folders also applies to the
    // log.
    data::setLogWriter([](const QString &text) { errorCapture().GrabaFicheroError(text); });
}

QString errorFileLabel(const WrittenErrorFile &file)
{
    const QString folder = QFileInfo(file.path).absolutePath();
    if (QFileInfo(folder) == QFileInfo(errorFileProgramFolder()))
        return file.fileName;
    return file.path;
}

} // namespace core
