#pragma once
// Sending a works to the technical support: the works folder is zipped and mailed with the
// company's name, the folder and the user's comment.

#include "platform/MailComposer.h"

#include <QString>

#include <functional>

namespace data {
class Dataset;
}

namespace core {

// The technical support's mail address.
inline const QString kSupportAddress = QStringLiteral("soporte@bravonetta.es");
// The mail component's room for the subject and for the body.
constexpr int kMailTextLimit = 255;

struct SendWorksRequest {
    QString dataRoot;      // TDMGeneral.CarpetaObras
    QString ubicacion;     // UBICACION of the works in the works register
    QString worksName;     // the name shown in the window
    QString companyName;   // NOMBRE of the company
    QString comment;
};

// The folder of the works `code` (NUMP) in the works register `obras`, under `dataRoot`.
// Throws core::Error when the works is not registered, its UBICACION leaves the data root, or
// the folder does not exist.
QString WorksFolder(data::Dataset &obras, const QString &code, const QString &dataRoot);
QString WorksFolderOf(const QString &dataRoot, const QString &ubicacion);

QString SendWorksSubject(const QString &worksName);
// "Cliente : ...\nObra : ...\nComentarios : \n<comment>", cut at the body's room.
QString SendWorksBody(const QString &companyName, const QString &worksFolder, const QString &comment);

using MailSender = std::function<platform::MailResult(const platform::MailMessage &)>;

// Asks for confirmation, zips the works folder into a fresh archive in the temporary folder,
// hands it to `send` and removes the archive afterwards, then tells the user the result.
// Returns false when the user did not confirm.
bool SendWorks(const SendWorksRequest &request, const MailSender &send = platform::ComposeMail);

} // namespace core
