/*
 * Turns a message into an argument list for the mail program, runs it and waits for it to exit.
 * Address and attachments are checked before the start, so an exception from them means nothing
 * was run. The calling thread is blocked meanwhile, for up to two minutes after the start.
 */
#include "platform/MailComposer.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

namespace platform {

QString g_mailProgram = QStringLiteral("xdg-email");

bool IsPlainMailAddress(const QString &address)
{
    static const QRegularExpression plain(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$"));
    // The pattern allows a leading hyphen, but the address is passed as a bare argument and would
    // be taken for an option.
    return !address.startsWith(QLatin1Char('-')) && plain.match(address).hasMatch();
}

MailResult ComposeMail(const MailMessage &m)
{
    if (!IsPlainMailAddress(m.to))
        throw std::runtime_error(QStringLiteral("Dirección de correo no válida: %1").arg(m.to).toStdString());
    QStringList args;
    args << QStringLiteral("--utf8");
    if (!m.subject.isEmpty())
        args << QStringLiteral("--subject") << m.subject;
    if (!m.body.isEmpty())
        args << QStringLiteral("--body") << m.body;
    for (const QString &file : m.attachments) {
        const QFileInfo fi(file);
        if (!fi.exists() || !fi.isFile())
            throw std::runtime_error(QStringLiteral("No existe el archivo adjunto %1").arg(file).toStdString());
        // An absolute path starts with a slash, so it cannot look like an option.
        args << QStringLiteral("--attach") << fi.absoluteFilePath();
    }
    args << m.to;

    QProcess p;
    p.start(g_mailProgram, args);
    if (!p.waitForStarted())
        throw std::runtime_error(QStringLiteral("No se puede iniciar el programa de correo (%1)").arg(g_mailProgram).toStdString());
    // The composer returns once the message is in the mail client's hands.
    if (!p.waitForFinished(120000)) {
        // The second wait lets the killed process end before `p` is destroyed.
        p.kill();
        p.waitForFinished();
        return MailResult::Failed;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return MailResult::Failed;
    return MailResult::Sent;
}

} // namespace platform
