/*
 * Replaces a file so that its old content stays until the new one is complete. open creates a
 * temporary file in the target's folder, writeData fills it, and commit checks it, syncs it and
 * renames it over the target, which is not touched before that. The first failure sets m_failed,
 * after which writes are refused and commit only cleans up. The destructor calls discard, so a
 * save that is never committed leaves the old file in place. A probe set from outside can make the
 * write, sync, close or rename step report an error.
 */
#include "platform/CheckedSaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex g_probeMutex;
CheckedSaveFile::FailureProbe g_probe;

// Gives 0 when the step may go on, or an error number to be handled as if the system call had
// failed. The lock is held while the probe runs, so a probe must not call setFailureProbe.
int probed(const QString &path, const char *stage)
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    return g_probe ? g_probe(path, stage) : 0;
}

QString reasonOf(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("no queda espacio en el disco");
    case EDQUOT: return QStringLiteral("se ha superado la cuota de disco");
    case EACCES:
    case EPERM: return QStringLiteral("permiso denegado");
    case EROFS: return QStringLiteral("el disco es de solo lectura");
    case EIO: return QStringLiteral("error de entrada/salida");
    case ENOENT: return QStringLiteral("la carpeta no existe");
    case EFBIG: return QStringLiteral("el fichero es demasiado grande");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

CheckedSaveFile::FailureProbe CheckedSaveFile::setFailureProbe(FailureProbe probe)
{
    std::lock_guard<std::mutex> lock(g_probeMutex);
    std::swap(g_probe, probe);
    return probe;
}

CheckedSaveFile::~CheckedSaveFile()
{
    discard();
}

void CheckedSaveFile::fail(const char *what, int error)
{
    m_failed = true;
    setErrorString(QStringLiteral("%1 (%2); el fichero anterior se conserva sin cambios")
                       .arg(QString::fromUtf8(what), reasonOf(error)));
}

// Can be called at any point and more than once, because the descriptor and the temporary name are
// reset as they are released. After a finished commit both are already empty, and the saved file
// is not affected.
void CheckedSaveFile::discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData());
    m_temp.clear();
    if (QIODevice::isOpen())
        QIODevice::close();
}

bool CheckedSaveFile::open(OpenMode mode)
{
    // WriteOnly is required and only Text and Truncate may go with it; ReadWrite is refused for
    // its read bit, and so is Append.
    if (isOpen() || (mode & ~(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate)) || !(mode & QIODevice::WriteOnly)) {
        setErrorString(QStringLiteral("modo de apertura no válido"));
        return false;
    }
    m_failed = false;
    m_end = 0;
    const QFileInfo target(m_path);
    const QString folder = target.absolutePath();
    // Beside the target, so that the rename stays on its disk; a name nobody else has.
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
        const QString temp = QDir(folder).filePath(
            QStringLiteral(".%1.%2.nuevo").arg(target.fileName()).arg(QRandomGenerator::global()->generate64(), 0, 36));
        m_temp = QFile::encodeName(temp);
        // O_EXCL refuses a name that exists, and the loop then tries another, up to 16 in all; any
        // other error ends it at once.
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) {
            const int error = errno;
            m_temp.clear();
            fail("no se puede crear el fichero nuevo en su carpeta", error);
            return false;
        }
    }
    if (m_fd < 0) {
        m_temp.clear();
        fail("no se puede crear el fichero nuevo en su carpeta", EEXIST);
        return false;
    }
    // The old file's mode (and group, where the user may give it) goes on with the new one.
    struct stat old {};
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &old) == 0) {
        (void)::fchmod(m_fd, old.st_mode & 07777);
        if (::fchown(m_fd, uid_t(-1), old.st_gid) != 0) {
            // not a member of that group: the folder's default stays
        }
    }
    return QIODevice::open(mode | QIODevice::Unbuffered);
}

qint64 CheckedSaveFile::writeData(const char *data, qint64 length)
{
    if (m_failed || m_fd < 0)
        return -1;
    // At the device's position: a writer may go back (a PDF writer's table of contents).
    const qint64 at = pos();
    // pwrite may take only part of the data: if it takes 4096 of 10000 bytes, the next round sends
    // the remaining 5904 from offset at + 4096.
    qint64 done = 0;
    while (done < length) {
        if (const int error = probed(m_path, "write")) {
            fail("no se ha podido escribir entero", error);
            return -1;
        }
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(length - done), off_t(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing and says nothing: the disk is full.
            fail("no se ha podido escribir entero", n < 0 ? errno : ENOSPC);
            return -1;
        }
        done += n;
    }
    // The furthest byte reached, not the sum: 100 bytes followed by 4 rewritten at position 10
    // leave it at 100. commit compares the file's size with it.
    m_end = std::max(m_end, at + done);
    return done;
}

bool CheckedSaveFile::commit()
{
    if (m_fd < 0 || !isOpen()) {
        if (!m_failed)
            setErrorString(QStringLiteral("el fichero no está abierto para guardarlo"));
        discard();
        return false;
    }
    if (m_failed) {
        discard();
        return false;
    }
    // What is on the disk is what was written, and it is there before the name moves.
    struct stat st {};
    const bool stated = ::fstat(m_fd, &st) == 0;
    if (!stated || qint64(st.st_size) != m_end) {
        fail("el fichero escrito no tiene el tamaño que debía", stated ? ENOSPC : errno);
        discard();
        return false;
    }
    int error = probed(m_path, "sync");
    if (error == 0 && ::fsync(m_fd) != 0)
        error = errno;
    if (error != 0) {
        fail("no se ha podido escribir en el disco", error);
        discard();
        return false;
    }
    error = probed(m_path, "close");
    const int fd = m_fd;
    // Cleared before the close, so that discard does not close the same number a second time when
    // close reports an error.
    m_fd = -1;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        fail("no se ha podido cerrar", error);
        discard();
        return false;
    }
    const QByteArray target = QFile::encodeName(QFileInfo(m_path).absoluteFilePath());
    error = probed(m_path, "rename");
    if (error == 0 && ::rename(m_temp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        fail("no se ha podido poner en lugar del anterior", error);
        discard();
        return false;
    }
    // The temporary name no longer exists after the rename, so discard must not try to unlink it.
    m_temp.clear();
    // The new name on the disk too, where the folder lets itself be synced.
    const int folder = ::open(QFile::encodeName(QFileInfo(m_path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The result is ignored: the new file is already in place by now, and the save counts as done.
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    QIODevice::close();
    return true;
}

void CheckedSaveFile::cancelWriting()
{
    discard();
}

bool saveWholeFile(const QString &path, const QByteArray &bytes, QString *why)
{
    CheckedSaveFile file(path);
    // Stops at the first step that fails. Empty bytes work too: 0 written equals size 0, and
    // commit expects a file of size 0.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (why)
        *why = file.errorString();
    file.cancelWriting();
    return false;
}

} // namespace platform
