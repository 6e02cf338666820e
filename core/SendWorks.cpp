#include "core/SendWorks.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelError.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "platform/ZipFolder.h"

#include <QDir>
#include <QFileInfo>

namespace core {

QString WorksFolderOf(const QString &dataRoot, const QString &ubicacion)
{
    // Anything but one folder name under the data root is not a works folder and must not be
    // zipped and mailed.
    const QString folder = RutaCarpetaObra(dataRoot, ubicacion);
    if (!QFileInfo(folder).isDir())
        throw Refusal(QStringLiteral("No existe la carpeta de la obra %1").arg(folder));
    return folder;
}

QString WorksFolder(data::Dataset &obras, const QString &code, const QString &dataRoot)
{
    if (!obras.active())
        obras.open();
    if (!obras.locate(QStringLiteral("NUMP"), {code}))
        throw Refusal(QStringLiteral("No existe la obra %1").arg(code));
    return WorksFolderOf(dataRoot, obras.fieldByName("UBICACION").asString());
}

QString SendWorksSubject(const QString &worksName)
{
    return (QStringLiteral("[Bravonetta] Envío Obra : ") + worksName).left(kMailTextLimit);
}

QString SendWorksBody(const QString &companyName, const QString &worksFolder, const QString &comment)
{
    return (QStringLiteral("Cliente : ") + companyName + QLatin1Char('\n') + QStringLiteral("Obra : ")
            + worksFolder + QLatin1Char('\n') + QStringLiteral("Comentarios : ") + QLatin1Char('\n') + comment)
        .left(kMailTextLimit);
}

bool SendWorks(const SendWorksRequest &r, const MailSender &send)
{
    if (data::prompt().ask(QStringLiteral("¿ Desea proceder al envío de la obra?")) != data::Answer::Yes)
        return false;
    const QString folder = WorksFolderOf(r.dataRoot, r.ubicacion);

    // The archive goes into a fresh file of the temporary folder, never beside the works,
    // so that an archive already there is not overwritten nor left behind in the data root.
    const QString archive = platform::TemporaryArchivePath(QFileInfo(folder).fileName());
    try {
        platform::ZipFolder(folder, archive);
    } catch (...) {
        platform::RemoveTemporaryArchive(archive);
        throw;
    }
    platform::MailMessage m;
    m.to = kSupportAddress;
    m.subject = SendWorksSubject(r.worksName);
    m.body = SendWorksBody(r.companyName, folder, r.comment);
    m.attachments = {archive};
    platform::MailResult result;
    try {
        result = send(m);
    } catch (const std::exception &e) {
        // No mail program took the message: the archive stays where the user is told, to be
        // sent by hand, until the program ends.
        platform::RemoveTemporaryArchiveAtExit(archive);
        data::prompt().message(data::MessageKind::Error, QStringLiteral("Error de Programa"),
                               QStringLiteral("%1.\nNo se ha podido abrir el correo: envíe el archivo %2 a %3 "
                                              "(queda en esa carpeta hasta que se cierre el programa).")
                                   .arg(QString::fromUtf8(e.what()), archive, kSupportAddress),
                               data::Buttons::Ok);
        return true;
    }
    // The mail program reads the attachment when the user sends the message, after the
    // hand-off returns: a sent archive stays until the program ends.
    if (result == platform::MailResult::Sent)
        platform::RemoveTemporaryArchiveAtExit(archive);
    else
        platform::RemoveTemporaryArchive(archive);

    switch (result) {
    case platform::MailResult::Sent:
        data::prompt().message(data::MessageKind::Information, QStringLiteral("Aviso"),
                               QStringLiteral("Operación de envío realizada Correctamente"), data::Buttons::Ok);
        break;
    case platform::MailResult::Cancelled:
        data::prompt().message(data::MessageKind::Error, QStringLiteral("Cancelación"),
                               QStringLiteral("Operación de envío cancelada por el usuario"), data::Buttons::Ok);
        break;
    default:
        data::prompt().message(data::MessageKind::Error, QStringLiteral("Error de Programa"),
                               QStringLiteral("Error MAPI al enviar e-mail"), data::Buttons::Ok);
        break;
    }
    return true;
}

} // namespace core
