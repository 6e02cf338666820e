#include "core/RunTempFolder.h"

#include "core/PimbrelError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

const char *const RunTempFolder::MarkerName = ".bravonetta-en-uso";

namespace {

// An open-file-description lock on the whole marker: it belongs to this open file, so a
// second open of the same marker (a sweep in this very process) sees it too, and it goes
// when the file is closed or the process ends, however it ends.
bool lockWhole(int fd, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

} // namespace

RunTempFolder::RunTempFolder(const QString &base, const QString &prefix)
{
    QDir().mkpath(base);
    QByteArray pattern = QFile::encodeName(QDir(base).filePath(prefix + QStringLiteral("XXXXXX")));
    // mkdtemp makes the folder with mode 0700 and fails rather than follow anything there.
    if (!::mkdtemp(pattern.data()))
        throw Error(QStringLiteral("No se puede crear la carpeta temporal en %1: %2")
                        .arg(base, QString::fromLocal8Bit(std::strerror(errno))));
    m_path = QFile::decodeName(pattern) + QLatin1Char('/');
    const QByteArray marker = pattern + '/' + MarkerName;
    m_fd = ::open(marker.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0 || !lockWhole(m_fd, F_WRLCK)) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        ::unlink(marker.constData());
        ::rmdir(pattern.constData());
        throw Error(QStringLiteral("No se puede reservar la carpeta temporal %1: %2").arg(m_path, why));
    }
}

RunTempFolder::~RunTempFolder()
{
    if (m_fd >= 0) {
        // The marker goes with the lock; the folder itself only when the run left it empty.
        ::unlink(QFile::encodeName(m_path + QLatin1String(MarkerName)).constData());
        ::close(m_fd);
    }
    QDir().rmdir(m_path);
}

QStringList SweepLeftTempFolders(const QString &base, const QString &prefix)
{
    QStringList removed;
    const QDir dir(base);
    if (!dir.exists())
        return removed;
    const QFileInfoList entries =
        dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isDir())
            continue;
        const QString folder = entry.absoluteFilePath();
        const QByteArray marker = QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(RunTempFolder::MarkerName));
        bool left = false;
        const int fd = ::open(marker.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            // Nobody holds it: the run that made it is gone.
            left = lockWhole(fd, F_WRLCK);
            ::close(fd);
        } else if (errno == ENOENT) {
            left = entry.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600;
        }
        if (left && QDir(folder).removeRecursively())
            removed << folder;
    }
    return removed;
}

} // namespace core
