/*
 * Builds the text of an error report and puts it in a numbered file. errorFileText sets the error
 * text between the head and tail blocks; writeErrorFile turns the result into UTF-8 and tries the
 * folders in turn, asking openErrorFileIn for a descriptor, until one takes the whole text.
 * openErrorFileIn and its path helpers work on fixed buffers and report failure through the return
 * value and errno; writeErrorFile turns a failure in all folders into an exception.
 */
#include "core/ErrorFile.h"

#include "core/PimbrelFiles.h"

#include "core/PimbrelError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// Appends `src` to `dst` (size `cap`, used `len`); false when it does not fit.
bool append(char *dst, size_t cap, size_t &len, const char *src) noexcept
{
    const size_t n = std::strlen(src);
    // The 1 is room for the closing zero: with cap 8 and len 3, a src of 4 characters fits and one
    // of 5 does not. On refusal dst stays as it was.
    if (len + n + 1 > cap)
        return false;
    std::memcpy(dst + len, src, n);
    len += n;
    dst[len] = '\0';
    return true;
}

// folder + "/errNNN" + ext into `out`.
bool errorFilePath(const char *folder, int number, const char *ext, char *out, size_t cap) noexcept
{
    size_t len = 0;
    out[0] = '\0';
    // The number must lie in 0..999, as there is one character per digit: 47 gives '0', '4', '7'.
    char name[8] = {'e', 'r', 'r', char('0' + number / 100), char('0' + number / 10 % 10), char('0' + number % 10),
                    '\0'};
    const size_t folderLen = std::strlen(folder);
    if (!append(out, cap, len, folder))
        return false;
    // The length is tested first so that an empty folder never reads before its first character;
    // it gives "/errNNN".
    if (folderLen == 0 || folder[folderLen - 1] != '/')
        if (!append(out, cap, len, "/"))
            return false;
    return append(out, cap, len, name) && append(out, cap, len, ext);
}

QString lines(const QStringList &list)
{
    // join puts line ends between the elements and the last one is added here, so an empty last
    // element comes out as an empty line: {"a", ""} gives "a\r\n\r\n".
    return list.join(QLatin1String(kErrorFileLineEnd)) + QLatin1String(kErrorFileLineEnd);
}

} // namespace

ComputerDescription ComputerDescription::current()
{
    ComputerDescription d;
    d.name = ComputerNameText();
    d.user = WindowsUserName();
    d.system = WindowsBuildText();
    return d;
}

QString errorFileDate(const QDateTime &when)
{
    return when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString formatStackLine(quintptr address, const QString &module, const QString &source, const QString &routine)
{
    return QString::number(qulonglong(address), 16).toUpper() + QStringLiteral(": ") + module
        + QStringLiteral(" - ") + source + QStringLiteral(" - ") + routine;
}

QByteArray errorFileHead(const QString &programPath)
{
    return lines({QStringLiteral("Programa :") + programPath, QString()}).toUtf8();
}

QByteArray errorFileTail(const ComputerDescription &computer)
{
    return lines({QStringLiteral("------------------- Ordenador -------------------"),
                  QStringLiteral("Nombre  : ") + computer.name, QStringLiteral("Usuario : ") + computer.user,
                  QStringLiteral("Memoria Total : "),
                  QStringLiteral("-------------- Sistema Operativo ----------------"),
                  QStringLiteral("WinVer  : ") + computer.system, QString(49, QLatin1Char('='))})
        .toUtf8();
}

QString errorFileText(const QString &programPath, const QDateTime &when, const QString &errorText,
                      const ComputerDescription &computer)
{
    // The error text arrives with its own line ends (the stack text ends every line);
    // it is cut into lines so that the file has exactly one line end per line and no
    // stray empty line before the computer block.
    QString body = errorText;
    // The pair must be replaced before the lone "\r", or each Windows line end would turn into
    // two. "M\r\n\r\nA\r\n" ends up as "M\n\nA": the empty line inside stays, the line end at the
    // close goes.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    QStringList middle{QStringLiteral("Fecha : ") + errorFileDate(when), QString()};
    middle += body.split(QLatin1Char('\n'));
    return QString::fromUtf8(errorFileHead(programPath)) + lines(middle) + QString::fromUtf8(errorFileTail(computer));
}

QString errorFileProgramFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString errorFileUserFolder()
{
    // The main program's own data folder, spelt out so that the viewer (another
    // program, another application name) finds the same place.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Bravonetta/Bravonetta");
}

QStringList errorFileFolders()
{
    return {errorFileProgramFolder(), errorFileUserFolder()};
}

bool openErrorFileIn(const char *folder, OpenedErrorFile &out) noexcept
{
    out.fd = -1;
    out.reused = false;
    for (int i = 0; i < 1000; ++i) {
        // The names are of equal length, so when one does not fit in the buffer no other number
        // would.
        if (!errorFilePath(folder, i, ".txt", out.path, sizeof out.path)) {
            errno = ENAMETOOLONG;
            return false;
        }
        // O_EXCL makes the test for the name and its creation a single step. EEXIST therefore just
        // means trying the next number, and a symbolic link with that name counts as taken, even
        // when it points nowhere.
        const int fd = ::open(out.path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            out.fd = fd;
            return true;
        }
        if (errno != EEXIST)
            return false; // the folder itself refuses (missing, read-only, full)
    }
    // Every name is taken: overwrite the one written longest ago.
    int oldest = -1;
    struct timespec oldestTime = {};
    for (int i = 0; i < 1000; ++i) {
        char path[sizeof out.path];
        struct stat st;
        // lstat looks at a link itself, not at its target, so links and folders named like an
        // error file are passed over and never chosen for overwriting.
        if (!errorFilePath(folder, i, ".txt", path, sizeof path) || ::lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Seconds decide first and nanoseconds break the tie; as the comparison is strict, files
        // with equal times leave the lowest number chosen.
        if (oldest < 0 || st.st_mtim.tv_sec < oldestTime.tv_sec
            || (st.st_mtim.tv_sec == oldestTime.tv_sec && st.st_mtim.tv_nsec < oldestTime.tv_nsec)) {
            oldest = i;
            oldestTime = st.st_mtim;
        }
    }
    // The names are taken but none is a regular file that could be examined. errno is set here
    // because the scan may have left another value in it.
    if (oldest < 0) {
        errno = EEXIST;
        return false;
    }
    errorFilePath(folder, oldest, ".txt", out.path, sizeof out.path);
    // Without O_CREAT, a file deleted since the scan makes this fail instead of coming back, and
    // O_NOFOLLOW refuses a link that has taken its place.
    const int fd = ::open(out.path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The old file's screen capture belongs to the old error.
    char picture[sizeof out.path];
    // Comes after the truncation, so a failed open leaves the old report and its picture together.
    // A missing picture is no error.
    if (errorFilePath(folder, oldest, ".jpg", picture, sizeof picture))
        ::unlink(picture);
    out.fd = fd;
    out.reused = true;
    return true;
}

WrittenErrorFile writeErrorFile(const QString &content, const QStringList &folders)
{
    const QByteArray bytes = content.toUtf8();
    QStringList refused;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        // The result is not needed: a folder that could not be made fails in openErrorFileIn,
        // whose errno goes into the message.
        QDir().mkpath(folder);
        const QByteArray nativeFolder = QFile::encodeName(folder);
        OpenedErrorFile file;
        if (!openErrorFileIn(nativeFolder.constData(), file)) {
            refused << folder + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(")");
            continue;
        }
        qsizetype done = 0;
        bool ok = true;
        // write may take just part of the bytes, so the loop goes on from done; a call interrupted
        // by a signal is repeated from the same place.
        while (done < bytes.size()) {
            const ssize_t n = ::write(file.fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            done += n;
        }
        // A failed write's reason is kept here because close and unlink may overwrite errno.
        const int savedErrno = errno;
        // Some file systems report a write error no sooner than at close, so a failure here also
        // rejects the file.
        if (::close(file.fd) != 0)
            ok = false;
        if (!ok) {
            // A half-written file would pass for a complete report: remove it.
            ::unlink(file.path);
            refused << folder + QStringLiteral(" (") + QString::fromLocal8Bit(std::strerror(savedErrno))
                    + QStringLiteral(")");
            continue;
        }
        WrittenErrorFile written;
        written.path = QFile::decodeName(file.path);
        written.fileName = QFileInfo(written.path).fileName();
        written.reused = file.reused;
        return written;
    }
    // Also reached when the list is empty or holds just empty names; the message then names no
    // folder.
    throw Error(QStringLiteral("No se ha podido grabar el fichero de error en: ") + refused.join(QStringLiteral(", ")));
}

} // namespace core
