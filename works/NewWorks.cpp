/*
 * Creates the folders and the register row of a new works. The works folder is made and filled
 * from the template before the row is appended, so the row never points to a folder still to be
 * filled. The documents folder is a separate step with its own root and checks, and it does not
 * touch the register.
 */
#include "works/NewWorks.h"

#include "core/PimbrelError.h"
#include "core/PimbrelFiles.h"
#include "data/Dataset.h"
#include "works/WorksRegister.h"

#include <QDir>
#include <QFileInfo>

namespace works {

// Compares the names itself so that "DEFS_FOX" is found on a case-sensitive file system too. When
// nothing matches it still returns a path, which lets the caller name the absent folder in its
// error.
QString CarpetaPlantillaObras(const QString &dataRoot)
{
    const QDir root(dataRoot);
    for (const QString &e : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (e.compare(QLatin1String("Defs_Fox"), Qt::CaseInsensitive) == 0)
            return root.filePath(e);
    return root.filePath(QStringLiteral("Defs_Fox"));
}

QString CreaObraNueva(data::Dataset &obras, const QString &dataRoot, const DatosObraNueva &datos, bool tipoPresupuesto)
{
    const QString carpeta = NombreCarpetaNuevaObra(datos.nombre, dataRoot);
    if (carpeta.isEmpty())
        throw core::Error(QStringLiteral("No se puede crear una obra con el nombre en blanco"));
    const QString ruta = QDir(dataRoot).filePath(carpeta);
    if (!DentroDeCarpeta(dataRoot, carpeta))
        throw core::Error(QStringLiteral("Nombre de obra no válido (") + datos.nombre + QLatin1Char(')'));
    // The template is checked before the works folder is made, so a failure up to here leaves
    // nothing to undo.
    const QString plantilla = CarpetaPlantillaObras(dataRoot);
    if (!QFileInfo(plantilla).isDir())
        throw core::Error(QStringLiteral("No existe la plantilla de obras (") + plantilla + QLatin1Char(')'));
    if (!QDir().mkpath(ruta))
        throw core::Error(QStringLiteral("No se puede crear la carpeta de la obra (") + ruta + QLatin1Char(')'));

    // A works folder without its register row would be a works nobody can find: what was
    // made goes again when anything fails.
    auto undo = [&] {
        // A row still being edited is cancelled first, so that it cannot be posted later for a
        // folder that is gone.
        if (obras.editing())
            obras.cancel();
        QDir(ruta).removeRecursively();
    };
    try {
        if (!core::CopyFolderFiles(plantilla, ruta, QStringLiteral("*.*")))
            throw core::Error(QStringLiteral("La plantilla de obras está vacía (") + plantilla + QLatin1Char(')'));
        obras.append();
        // Only the register text is cut to 42 characters; the folder name was derived from the
        // full typed name.
        obras.fieldByName(QStringLiteral("DENOM")).setAsString(datos.nombre.left(42));
        obras.fieldByName(QStringLiteral("UBICACION")).setAsString(carpeta);
        obras.fieldByName(QStringLiteral("ESTADO")).setAsString(datos.estado);
        // A TIPO already filled when the row was appended is kept.
        if (tipoPresupuesto && obras.fieldByName(QStringLiteral("TIPO")).asString().trimmed().isEmpty())
            obras.fieldByName(QStringLiteral("TIPO")).setAsString(QStringLiteral("P"));
        obras.post();
        obras.refresh();
    } catch (...) {
        undo();
        throw;
    }
    return carpeta;
}

QString CreaCarpetaDocumentosObra(const QString &dirData, const DatosObraNueva &datos)
{
    // dirData only decides whether a documents folder is wanted; the folder itself goes under
    // datos.carpetaDatos.
    if (dirData.trimmed().isEmpty())
        return {};
    if (!QFileInfo(dirData).isDir())
        throw core::Error(QStringLiteral("No existe la carpeta de datos (") + dirData + QLatin1Char(')'));
    if (datos.carpetaDatos.trimmed().isEmpty())
        return {};
    // The documents folder keeps the name as typed, spaces and brackets included; only what
    // would lead out of the chosen folder is dropped.
    const QString nombre = NombreCarpetaSeguro(datos.nombre);
    if (nombre.isEmpty() || !DentroDeCarpeta(datos.carpetaDatos, nombre))
        throw core::Error(QStringLiteral("Nombre de carpeta no válido (") + datos.nombre + QLatin1Char(')'));
    const QString carpeta = QDir(datos.carpetaDatos).filePath(nombre);
    if (!QDir().mkpath(carpeta))
        throw core::Error(QStringLiteral("No se puede crear la carpeta (") + carpeta + QLatin1Char(')'));
    for (const QString &sub : datos.subcarpetas) {
        const QString s = NombreCarpetaSeguro(sub);
        // An unusable sub-folder name is skipped, whereas an unusable main name raises an error.
        if (s.isEmpty() || !DentroDeCarpeta(carpeta, s))
            continue;
        QDir(carpeta).mkpath(s);
    }
    return carpeta;
}

} // namespace works
