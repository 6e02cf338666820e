#include "core/RunTempFolder.h"

#include "core/PimbrelError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <string>
#include <vector>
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
    // Another start sweeping at this very moment may find the new marker before its lock is
    // taken and hold it while it removes the folder: then a new folder is made.
    for (int intento = 1;; ++intento) {
        QByteArray pattern = QFile::encodeName(QDir(base).filePath(prefix + QStringLiteral("XXXXXX")));
        // mkdtemp makes the folder with mode 0700 and fails rather than follow anything there.
        if (!::mkdtemp(pattern.data()))
            throw Error(QStringLiteral("No se puede crear la carpeta temporal en %1: %2")
                            .arg(base, QString::fromLocal8Bit(std::strerror(errno))));
        m_path = QFile::decodeName(pattern) + QLatin1Char('/');
        const QByteArray marker = pattern + '/' + MarkerName;
        m_fd = ::open(marker.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat st {};
        if (m_fd >= 0 && lockWhole(m_fd, F_WRLCK) && ::fstat(m_fd, &st) == 0 && st.st_nlink > 0)
            return;
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        ::unlink(marker.constData());
        ::rmdir(pattern.constData());
        if (intento >= 5)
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

void (*SweepCheckedHook)(const QString &folder) = nullptr;

namespace {

// The names in the folder open as `dirFd`, without "." and "..".
std::vector<std::string> entriesOf(int dirFd)
{
    std::vector<std::string> out;
    const int own = ::dup(dirFd);
    if (own < 0)
        return out;
    DIR *d = ::fdopendir(own);
    if (!d) {
        ::close(own);
        return out;
    }
    ::rewinddir(d);
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            out.push_back(name);
    }
    ::closedir(d);
    return out;
}

// Empties the folder open as `dirFd`: files and links are unlinked (a link's target is never
// touched), sub-folders opened without following links and emptied the same way.
bool emptyFolder(int dirFd)
{
    bool all = true;
    for (const std::string &name : entriesOf(dirFd)) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            all = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                all = false;
                continue;
            }
            const bool emptied = emptyFolder(sub);
            ::close(sub);
            if (!emptied || ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0)
                all = false;
        } else if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
            all = false;
        }
    }
    return all;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
};

} // namespace

QStringList SweepLeftTempFolders(const QString &base, const QString &prefix)
{
    QStringList removed;
    const Fd baseFd(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (baseFd.fd < 0)
        return removed;
    const QByteArray wanted = QFile::encodeName(prefix);
    const QString root = QDir(base).absolutePath() + QLatin1Char('/');
    for (const std::string &name : entriesOf(baseFd.fd)) {
        if (name.compare(0, size_t(wanted.size()), wanted.constData()) != 0)
            continue;
        // Opened once, without following a link; everything else goes through this handle.
        const Fd folder(::openat(baseFd.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder.fd < 0)
            continue;
        struct stat st {};
        if (::fstat(folder.fd, &st) != 0)
            continue;
        bool left = false;
        // Held locked until the folder is gone: a start that has just made this marker cannot
        // take it meanwhile, and makes another folder.
        const Fd marker(::openat(folder.fd, RunTempFolder::MarkerName, O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (marker.fd >= 0) {
            // Nobody holds it: the run that made it is gone.
            left = lockWhole(marker.fd, F_WRLCK);
        } else if (errno == ENOENT) {
            left = QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtime) > 24 * 3600;
        }
        if (!left)
            continue;
        const QString path = root + QFile::decodeName(QByteArray::fromStdString(name));
        if (SweepCheckedHook)
            SweepCheckedHook(path);
        // The name goes only when it still is that folder: a link put in its place is not a
        // folder and stays.
        if (emptyFolder(folder.fd) && ::unlinkat(baseFd.fd, name.c_str(), AT_REMOVEDIR) == 0)
            removed << path;
    }
    return removed;
}

bool CarpetaPropia(const QString &path, bool crea)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(path));
    if (crea) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
            throw Error(QStringLiteral("No se puede crear la carpeta %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    const Fd fd(::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) {
        if (errno == ENOENT && !crea)
            return false;
        throw Error(QStringLiteral("La carpeta %1 no es una carpeta propia del usuario: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat st {};
    if (::fstat(fd.fd, &st) != 0 || st.st_uid != ::geteuid())
        throw Error(QStringLiteral("La carpeta %1 no es una carpeta propia del usuario: es de otro usuario").arg(path));
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.fd, 0700) != 0)
        throw Error(QStringLiteral("No se puede proteger la carpeta %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    for (const std::string &entry : entriesOf(fd.fd)) {
        struct stat e {};
        if (::fstatat(fd.fd, entry.c_str(), &e, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(e.st_mode) &&
            ::unlinkat(fd.fd, entry.c_str(), 0) != 0)
            throw Error(QStringLiteral("No se puede quitar el enlace %1 de la carpeta %2: %3")
                            .arg(QFile::decodeName(QByteArray::fromStdString(entry)), path,
                                 QString::fromLocal8Bit(std::strerror(errno))));
    }
    return true;
}

} // namespace core
