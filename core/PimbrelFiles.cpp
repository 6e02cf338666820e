/*
 * Wraps POSIX and Qt calls for numbered files, copying, deleting, program start, versions and the
 * update list. Failures come out differently by routine: exceptions where the caller can't go on,
 * an errno-style code from ShellCopy, a logged warning and the next file in the mask routines.
 * Both copying routines go through copyReplacing, and both mask routines take their names from
 * matchingFiles. ParseUpdateEntry cuts one program's section out of the list with TextBetween,
 * cuts each field out of that section, and stores the result as its last step. The routines keep
 * no state between calls.
 */
#include "core/PimbrelFiles.h"

#include "core/PimbrelError.h"
#include "data/DataError.h"
#include "platform/ProgramVersion.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QtDebug>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace core {

// --- Paths and files

QString AddBackslash(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString GetTempFolder()
{
    return AddBackslash(QDir::tempPath()).left(255);
}

// The empty file stays on disk as the reservation of the name, so the caller has to fill it or
// delete it.
QString UniqueFileName(const QString &folder, const QString &prefix, const QString &extension)
{
    const QString dir = AddBackslash(folder);
    for (int n = 0; n <= 999; ++n) {
        // The number is padded to three digits: prefix "tmp", n = 7 and extension ".xlsx" give
        // "tmp007.xlsx".
        const QString name = prefix + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + extension;
        const QByteArray path = QFile::encodeName(dir + name);
        // O_EXCL makes the test and the creation one step: another program asking for
        // a name at the same moment gets the next one.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a taken name is worth another number. A missing folder or a lack of permission
        // would fail for the other numbers too, so it is raised at once with the system's reason.
        if (errno != EEXIST)
            throw Error(QStringLiteral("No se puede crear el fichero %1%2: %3")
                            .arg(dir, name, QString::fromLocal8Bit(std::strerror(errno))));
    }
    throw data::DataError(
        QStringLiteral("No se pueden crear más ficheros temporales.\nEliminelos del directorio ") + dir);
}

namespace {

// Masks are matched the way the users know them: letters in any case, "*.*" for all.
QStringList maskFilter(const QString &mask)
{
    // As a plain wildcard "*.*" needs a dot in the name, so a file called "LEEME" would be missed;
    // "*" takes it too.
    if (mask.isEmpty() || mask == QLatin1String("*.*"))
        return {QStringLiteral("*")};
    return {mask};
}

// Gives bare names, sorted, without folders. The list is complete before the callers copy or
// delete, so their changes don't disturb it.
QStringList matchingFiles(const QString &folder, const QString &mask)
{
    QDir dir(folder);
    return dir.entryList(maskFilter(mask), QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Copies through a temporary name and renames over the target, so a failed copy never
// leaves a half-written or missing target behind.
bool copyReplacing(const QString &from, const QString &to)
{
    // The temporary file sits beside the target, so the rename stays within one folder and
    // replaces the old file in a single step.
    const QString temp = to + QStringLiteral(".copia-tmp");
    // QFile::copy refuses to overwrite, so a temporary file left by an interrupted run would block
    // each later copy to this target.
    QFile::remove(temp);
    if (!QFile::copy(from, temp)) {
        QFile::remove(temp);
        return false;
    }
    // The POSIX call is used because QFile::rename doesn't replace an existing file.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(to).constData()) != 0) {
        QFile::remove(temp);
        return false;
    }
    return true;
}

} // namespace

bool CopyFolderFiles(const QString &source, const QString &target, const QString &mask)
{
    const QStringList files = matchingFiles(source, mask);
    if (files.isEmpty())
        return false;
    const QString from = AddBackslash(source);
    const QString to = AddBackslash(target);
    for (const QString &name : files)
        if (!copyReplacing(from + name, to + name))
            qWarning("No se ha podido copiar %s en %s", qPrintable(from + name), qPrintable(to));
    // True says that the mask matched something, not that the copies succeeded; failures show up
    // only in the log.
    return true;
}

bool DeleteFolderFiles(const QString &folder, const QString &mask)
{
    const QStringList files = matchingFiles(folder, mask);
    if (files.isEmpty())
        return false;
    const QString dir = AddBackslash(folder);
    for (const QString &name : files)
        if (!QFile::remove(dir + name))
            qWarning("No se ha podido borrar %s", qPrintable(dir + name));
    return true;
}

// Returns ENOENT when the source doesn't exist and EIO for a failed copy or folder. A folder's
// contents go directly into `target`, without a level named after the source, while a file goes
// inside an existing folder.
int ShellCopy(const QString &source, const QString &target)
{
    const QFileInfo src(source);
    if (!src.exists())
        return ENOENT;
    if (src.isFile()) {
        QString to = target;
        if (QFileInfo(target).isDir())
            to = AddBackslash(target) + src.fileName();
        return copyReplacing(source, to) ? 0 : EIO;
    }
    // A folder: its whole tree goes to `target`.
    const QDir from(source);
    if (!QDir().mkpath(target))
        return EIO;
    // One failure doesn't stop the tree: the rest is still copied and EIO is returned at the end,
    // so a non-zero result can leave a partly filled target.
    int result = 0;
    QDirIterator it(source, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The path relative to the source is rebuilt under the target: "/a/x/y.txt" copied from
        // "/a" to "/b" becomes "/b/x/y.txt".
        const QString to = AddBackslash(target) + from.relativeFilePath(path);
        // Folders are created as entries of their own, so empty ones are copied as well.
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(to))
                result = EIO;
        } else if (!copyReplacing(path, to)) {
            result = EIO;
        }
    }
    return result;
}

QDateTime GetFileDateTime(const QString &fileName)
{
    QFile file(fileName);
    // Opening first turns a missing or unreadable file into an Error instead of an invalid date.
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede abrir el fichero %1").arg(fileName));
    const QDateTime when = file.fileTime(QFileDevice::FileModificationTime);
    file.close();
    return when;
}

// --- Programs and versions

int64_t StartProgram(const QString &executable, const QStringList &arguments,
                     const QString &workingFolder)
{
    qint64 pid = 0;
    if (executable.isEmpty()
        || !QProcess::startDetached(executable, arguments, workingFolder, &pid))
        throw Error(QStringLiteral("No se puede Iniciar la Aplicación ") + executable);
    return pid;
}

QString FileVersionText(const QString &fileName, int style)
{
    const platform::ProgramVersion v = platform::programFileVersion(fileName);
    if (v.isNull())
        return QString();
    const QString a = QString::number(v.major);
    const QString b = QString::number(v.minor);
    const QString c = QString::number(v.release);
    const QString d = QString::number(v.build);
    switch (style) {
    case 0:
        return a + QLatin1Char('.') + b + c + QLatin1Char('.') + d;
    case 1:
        return a;
    case 2:
        return a + QLatin1Char('.') + b;
    case 3:
        return a + QLatin1Char('.') + b + c + (v.build != 0 ? QLatin1Char('.') + d : QString());
    case 4:
        return v.toString();
    default:
        return QString();
    }
}

void GetFileVersionNumbers(const QString &fileName, uint32_t &versionMS, uint32_t &versionLS)
{
    const platform::ProgramVersion v = platform::programFileVersion(fileName);
    versionMS = v.highWord();
    versionLS = v.lowWord();
}

// --- System texts

QString WindowsUserName()
{
    QString name;
    // getpwuid returns a buffer that later calls may overwrite, so the name is copied at once.
    // USER is read only when the account database gives no name.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.left(29);
}

QString ComputerNameText()
{
    return QSysInfo::machineHostName().left(15);
}

QString WindowsVersionName()
{
    return QSysInfo::prettyProductName();
}

QString WindowsBuildText()
{
    return QStringLiteral("%1 - Núcleo %2 %3 (%4)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture());
}

bool IsWinXPOrLater()
{
    return true;
}

// --- Update list

QString TextBetween(const QString &text, const QString &open, const QString &close)
{
    // Both marks are searched from the start of the text, so a closing mark ahead of the opening
    // one gives the empty text even if another follows. Callers can't tell a missing pair from an
    // empty one.
    const int from = text.indexOf(open);
    const int to = text.indexOf(close);
    if (from < 0 || to < 0)
        return QString();
    const int start = from + open.size();
    if (to < start)
        return QString();
    return text.mid(start, to - start);
}

namespace {

uint32_t versionPart(const QString &part, const QString &whole)
{
    bool ok = false;
    const uint v = part.trimmed().toUInt(&ok, 10);
    // Two parts share one 32-bit word, so a part above 65535 would spill into its neighbour.
    if (!ok || v > 0xFFFF)
        throw ConversionError(QStringLiteral("\"%1\" no es un número de versión válido").arg(whole));
    return v;
}

} // namespace

void ParseVersionText(const QString &text, uint32_t &versionMS, uint32_t &versionLS)
{
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        throw ConversionError(QStringLiteral("\"%1\" no es un número de versión válido").arg(text));
    const uint32_t a = versionPart(parts[0], text);
    const uint32_t b = versionPart(parts[1], text);
    const uint32_t c = versionPart(parts[2], text);
    const uint32_t d = versionPart(parts[3], text);
    versionMS = a << 16 | b;
    versionLS = c << 16 | d;
}

bool ParseUpdateEntry(const QString &listText, const QString &programName, TUpdate &entry, QString *dateProblem)
{
    const QString name = programName.toLower();
    const QString body = TextBetween(listText, QLatin1Char('[') + name + QLatin1Char(']'),
                                     QStringLiteral("[/") + name + QLatin1Char(']'));
    if (body.isEmpty())
        return false;

    // Work goes on in a copy, so an exception leaves `entry` as it was. Starting from the current
    // values also keeps ProgramName, and keeps the version words when "<ver>" is missing or empty.
    TUpdate parsed = entry;
    ParseVersionText(TextBetween(body, QStringLiteral("<ver>"), QStringLiteral("</ver>")),
                     parsed.VersionMS, parsed.VersionLS);
    const QString dateText = TextBetween(body, QStringLiteral("<date>"), QStringLiteral("</date>")).trimmed();
    const QDate date = QDate::fromString(dateText, QStringLiteral("d/M/yyyy"));
    if (date.isValid()) {
        parsed.Date = QDateTime(date, QTime(0, 0));
    } else if (dateProblem) {
        // `dateProblem` is written only here, so the caller should pass it empty to recognise a
        // bad date. A missing date also ends here, with an empty text.
        parsed.Date = QDateTime();
        *dateProblem = dateText;
    } else {
        throw ConversionError(QStringLiteral("\"%1\" no es una fecha válida").arg(dateText));
    }
    // From here on a missing mark raises nothing and leaves its field empty, so the caller has to
    // test for a missing hash or signature.
    parsed.Url = TextBetween(body, QStringLiteral("<url>"), QStringLiteral("</url>")).left(255);
    parsed.Updater = TextBetween(body, QStringLiteral("<updt>"), QStringLiteral("</updt>"));
    parsed.Sha256 = TextBetween(body, QStringLiteral("<sha256>"), QStringLiteral("</sha256>")).trimmed();
    parsed.Signature = TextBetween(body, QStringLiteral("<sig>"), QStringLiteral("</sig>")).trimmed();
    entry = parsed;
    return true;
}

} // namespace core
