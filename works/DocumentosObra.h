#pragma once
// Copies into a works' documents folder: files added by the user (never over a file of the
// same name already there) and folders dropped on the documents window (with their content).

#include <QString>
#include <QStringList>

namespace works {

// Copies each file into `carpeta` (created when missing) under its own name; a file of that
// name already there is left as it is. Returns the names copied.
QStringList CopiaArchivosACarpeta(const QStringList &archivos, const QString &carpeta);

// Copies folder `origen` with everything below it into `destino` (as destino/<its name>);
// files already there are left as they are. Refuses to copy a folder into itself.
// Returns the number of files copied; DataError when the target cannot be made.
int CopiaCarpeta(const QString &origen, const QString &destino);

} // namespace works
