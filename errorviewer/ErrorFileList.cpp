/*
 * Lists, reads and deletes error logs, and picks the folder a viewer starts in. Listing returns
 * bare file names, while reading and deleting take a path, so callers must join folder and name.
 */
#include "errorviewer/ErrorFileList.h"

#include "core/PimbrelError.h"

#include <QDir>
#include <QFile>

namespace errorviewer {

QStringList listErrorFiles(const QString &folder)
{
    // QDir treats an empty path as the current directory, whose files would otherwise be listed.
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    // No QDir::CaseSensitive: the mask matches "ERR001.TXT" from older copies too.
    return dir.entryList({QStringLiteral("err*.txt")}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
}

std::optional<QString> readErrorFile(const QString &path)
{
    QFile file(path);
    // An empty file gives an empty string; only a missing or unopenable one gives nullopt.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

QString deleteQuestion(const QString &path)
{
    return QStringLiteral("¿ Desea borrar el registro de error ") + path + QStringLiteral(" ?");
}

void deleteErrorFile(const QString &path)
{
    QFile file(path);
    if (!file.remove())
        throw core::Error(QStringLiteral("No se puede borrar el registro de error ") + path + QStringLiteral(": ")
                          + file.errorString());
}

QString viewerStartFolder(const QString &ownFolder, bool ownFolderWritable, const QString &userFolder)
{
    // The user folder needs at least one matching log to be chosen.
    if (!ownFolderWritable && !userFolder.isEmpty() && !listErrorFiles(userFolder).isEmpty())
        return userFolder;
    return ownFolder;
}

} // namespace errorviewer
