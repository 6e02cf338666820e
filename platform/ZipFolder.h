#pragma once
// Packs a folder's files into a zip archive.

#include <QString>

namespace platform {

// Writes the files directly inside `folder` (not its sub-folders) into a new archive at
// `archivePath`, which must not exist yet. Throws std::runtime_error with a Spanish message
// naming the file when a file cannot be read or the archive cannot be written; a half-written
// archive is removed.
void ZipFolder(const QString &folder, const QString &archivePath);

// A fresh archive path in the temporary folder: "<tmp>/<baseName>-XXXXXX/<baseName>.zip".
// The folder is made; the caller removes it (RemoveTemporaryArchive) once the archive is handed on.
QString TemporaryArchivePath(const QString &baseName);
void RemoveTemporaryArchive(const QString &archivePath);
// For an archive another program still has to read (a mail composer attaches it when the user
// sends the message, long after the hand-off): removed when the program ends, or at
// RemoveArchivesLeftForExit().
void RemoveTemporaryArchiveAtExit(const QString &archivePath);
void RemoveArchivesLeftForExit();

} // namespace platform
