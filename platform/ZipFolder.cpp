/*
 * Packs the files directly inside a folder, not its subfolders, into a new zip archive with
 * libzip, and looks after archives kept in temporary folders. ZipFolder either completes the
 * archive or removes it and throws. TemporaryArchivePath creates a folder and returns a name in it
 * for an archive still to be written; file and folder are later removed on request or when the
 * application object is destroyed.
 */
#include "platform/ZipFolder.h"

#include <QCoreApplication>
#include <QStringList>
#include <utility>

#include "platform/SharedLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <optional>
#include <stdexcept>

namespace platform {

namespace {

// The zip library is opened when the first archive is written, not at every start.
#define BV_ZIP_ROUTINES(X) \
    X(zip_open) X(zip_error_init_with_code) X(zip_error_strerror) X(zip_error_fini) \
    X(zip_source_buffer) X(zip_file_add) X(zip_source_free) X(zip_close) \
    X(zip_discard) X(zip_strerror)

BV_LIBRARY_ROUTINES(Zip, BV_ZIP_ROUTINES)

const Zip &libzip()
{
    static SharedLibrary library(BV_LIBZIP_SONAME);
    static const std::optional<Zip> api = platform::bindRoutines<Zip>(library);
    if (!api)
        throw std::runtime_error(library.error().toStdString());
    return *api;
}

[[noreturn]] void fail(const QString &text) { throw std::runtime_error(text.toStdString()); }

QString zipError(zip_t *z)
{
    return QString::fromLocal8Bit(libzip().zip_strerror(z));
}

} // namespace

void ZipFolder(const QString &folder, const QString &archivePath)
{
    const QDir dir(folder);
    if (!dir.exists())
        fail(QStringLiteral("No existe la carpeta %1").arg(folder));
    int err = 0;
    // ZIP_EXCL refuses an archive that already exists, so such a file is neither changed here nor
    // removed by the clean-up below.
    zip_t *z = libzip().zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_EXCL, &err);
    if (!z) {
        // Without an archive handle there is only a code, so a temporary error object turns it
        // into text, which is copied before zip_error_fini releases it.
        zip_error_t e;
        libzip().zip_error_init_with_code(&e, err);
        const QString why = QString::fromLocal8Bit(libzip().zip_error_strerror(&e));
        libzip().zip_error_fini(&e);
        fail(QStringLiteral("No se puede crear el archivo %1: %2").arg(archivePath, why));
    }
    try {
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QFileInfo &fi : files) {
            // The archive may lie in the folder being packed and must not contain itself.
            if (fi.absoluteFilePath() == QFileInfo(archivePath).absoluteFilePath())
                continue;
            // Read now, so that a locked or vanished file is reported by name here rather
            // than as a vague failure when the archive is closed.
            QFile in(fi.absoluteFilePath());
            if (!in.open(QIODevice::ReadOnly))
                fail(QStringLiteral("No se puede leer el archivo %1").arg(fi.absoluteFilePath()));
            const QByteArray bytes = in.readAll();
            // libzip reads the data only in zip_close, when `bytes` is gone, so it gets its own
            // copy. That copy must come from malloc, because the last argument 1 makes libzip
            // release it with free().
            void *copy = bytes.isEmpty() ? nullptr : malloc(size_t(bytes.size()));
            if (copy)
                memcpy(copy, bytes.constData(), size_t(bytes.size()));
            zip_source_t *src = libzip().zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
            if (!src) {
                free(copy);
                fail(QStringLiteral("No se puede añadir %1 al archivo: %2").arg(fi.fileName(), zipError(z)));
            }
            if (libzip().zip_file_add(z, fi.fileName().toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
                // Only a successful add passes the source to the archive; freeing it here frees
                // the copy too.
                libzip().zip_source_free(src);
                fail(QStringLiteral("No se puede añadir %1 al archivo: %2").arg(fi.fileName(), zipError(z)));
            }
        }
        if (libzip().zip_close(z) != 0)
            fail(QStringLiteral("No se puede escribir el archivo %1: %2").arg(archivePath, zipError(z)));
    } catch (...) {
        // A failed zip_close leaves the handle open, so it is released here in that case as well.
        libzip().zip_discard(z);
        QFile::remove(archivePath);
        throw;
    }
}

QString TemporaryArchivePath(const QString &baseName)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/bravonetta-XXXXXX"));
    if (!dir.isValid())
        fail(QStringLiteral("No se puede crear una carpeta temporal: %1").arg(dir.errorString()));
    // Otherwise the folder would be deleted when `dir` goes out of scope, before the caller could
    // use the path.
    dir.setAutoRemove(false);
    QString name = baseName;
    // A slash would point into a folder that does not exist: "Casa 1/2" becomes "Casa 1_2.zip".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("obra");
    return dir.path() + '/' + name + QStringLiteral(".zip");
}

void RemoveTemporaryArchive(const QString &archivePath)
{
    if (archivePath.isEmpty())
        return;
    QFile::remove(archivePath);
    // rmdir removes only an empty folder, so one that holds anything else stays.
    QDir().rmdir(QFileInfo(archivePath).absolutePath());
}

namespace {

QStringList &archivesLeftForExit()
{
    static QStringList archives;
    return archives;
}

} // namespace

void RemoveTemporaryArchiveAtExit(const QString &archivePath)
{
    if (archivePath.isEmpty())
        return;
    // The static's initialiser runs once, so the routine is registered on the first call only.
    static const bool registered = [] {
        qAddPostRoutine(RemoveArchivesLeftForExit);
        return true;
    }();
    (void)registered;
    archivesLeftForExit() << archivePath;
}

void RemoveArchivesLeftForExit()
{
    // The list is emptied before the files are removed, so a second call does not go over them
    // again.
    const QStringList archives = std::exchange(archivesLeftForExit(), {});
    for (const QString &a : archives)
        RemoveTemporaryArchive(a);
}

} // namespace platform
