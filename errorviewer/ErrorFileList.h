#pragma once
// The error files of one folder, as the error-file viewer lists, reads and deletes
// them. The files are shown as plain text; their content is not interpreted.

#include <QString>
#include <QStringList>
#include <optional>

namespace errorviewer {

// Bare names of the files of `folder` matching "err*.txt" (any case), sorted.
QStringList listErrorFiles(const QString &folder);

// The whole text of an error file; nothing when it no longer exists.
std::optional<QString> readErrorFile(const QString &path);

// The question asked before deleting.
QString deleteQuestion(const QString &path);

// Deletes an error file. Throws core::Error when it cannot be deleted.
void deleteErrorFile(const QString &path);

// The folder the viewer opens on: its own folder, except when that folder does not
// take new files (the main program then writes into the user's data folder) and the
// user's data folder holds error files.
QString viewerStartFolder(const QString &ownFolder, bool ownFolderWritable, const QString &userFolder);

} // namespace errorviewer
