/*
 * Copies files and folder trees without overwriting what the target already holds. Both functions
 * create the target first, skip names that exist, and throw on the first failed copy, leaving
 * earlier copies in place; a repeated call therefore passes over those and continues.
 */
#include "works/DocumentosObra.h"

#include "data/DataError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace works {

QStringList CopiaArchivosACarpeta(const QStringList &archivos, const QString &carpeta)
{
    QStringList copiados;
    if (!QDir().mkpath(carpeta))
        throw data::DataError(QStringLiteral("No se puede crear la carpeta ") + carpeta);
    for (const QString &a : archivos) {
        const QFileInfo fi(a);
        if (!fi.isFile())
            continue;
        const QString destino = QDir(carpeta).filePath(fi.fileName());
        // Two sources with the same name in different folders give one copy: the second finds the
        // first already there.
        if (QFileInfo::exists(destino) || QFileInfo(destino) == fi)
            continue;
        if (!QFile::copy(fi.absoluteFilePath(), destino))
            throw data::DataError(QStringLiteral("No se puede copiar ") + fi.absoluteFilePath() + QStringLiteral(" en ")
                                  + carpeta);
        copiados << fi.fileName();
    }
    return copiados;
}

int CopiaCarpeta(const QString &origen, const QString &destino)
{
    const QFileInfo src(origen);
    if (!src.isDir())
        return 0;
    const QString srcPath = src.canonicalFilePath();
    const QString base = QDir(destino).filePath(src.fileName());
    const QString destCanon = QFileInfo(destino).canonicalFilePath();
    // The added slash makes this a test of whole folder names: with /a/obra as source,
    // /a/obra/docs is refused but /a/obra2 is not.
    if (!destCanon.isEmpty() && (destCanon == srcPath || destCanon.startsWith(srcPath + QLatin1Char('/'))))
        throw data::DataError(QStringLiteral("No se puede copiar la carpeta ") + origen + QStringLiteral(" dentro de sí misma"));
    if (!QDir().mkpath(base))
        throw data::DataError(QStringLiteral("No se puede crear la carpeta ") + base);
    int n = 0;
    QDirIterator it(srcPath, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi = it.fileInfo();
        const QString rel = QDir(srcPath).relativeFilePath(path);
        const QString target = QDir(base).filePath(rel);
        // Links are neither followed nor recreated, so the copy holds only what lies in the tree
        // itself.
        if (fi.isSymLink())
            continue;
        if (fi.isDir()) {
            if (!QDir().mkpath(target))
                throw data::DataError(QStringLiteral("No se puede crear la carpeta ") + target);
        } else if (!QFileInfo::exists(target)) {
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(path, target))
                throw data::DataError(QStringLiteral("No se puede copiar ") + path + QStringLiteral(" en ") + target);
            // Folders made and files already present are not counted.
            ++n;
        }
    }
    return n;
}

} // namespace works
