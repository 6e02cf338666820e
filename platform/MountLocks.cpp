#include "platform/MountLocks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace platform {

namespace {

// The kernel writes a space, tab, newline and backslash of a path as \040, \011, \012, \134.
QString unescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Whether `mountPoint` holds `path`: the same folder or one of its parents.
bool holds(const QString &mountPoint, const QString &path)
{
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

// What keeps the locks of a mount of `type` with super-block options `options` local.
QString localOption(const QString &type, const QStringList &options)
{
    const auto has = [&](const char *o) { return options.contains(QLatin1String(o)); };
    if (type == QLatin1String("cifs") || type == QLatin1String("smb3")) {
        if (has("nobrl"))
            return QStringLiteral("nobrl");
        return {};
    }
    if (type == QLatin1String("nfs") || type == QLatin1String("nfs4")) {
        if (has("nolock"))
            return QStringLiteral("nolock");
        // local_lock=flock keeps only whole-file flock() locks here; the record locks still go.
        for (const char *o : {"local_lock=all", "local_lock=posix"})
            if (has(o))
                return QString::fromLatin1(o);
        return {};
    }
    // A user-space client of a network share: the kernel keeps its locks on this machine.
    if (type.startsWith(QLatin1String("fuse."))) {
        const QString client = type.mid(5).toLower();
        for (const char *c : {"smbnetfs", "fusesmb", "gvfsd-fuse", "sshfs", "rclone", "davfs"})
            if (client == QLatin1String(c))
                return type;
        if (client.contains(QLatin1String("smb")) || client.contains(QLatin1String("cifs")))
            return type;
    }
    return {};
}

} // namespace

LocalLocks LocalLocksOf(const QString &mountinfo, const QString &path)
{
    LocalLocks best;
    qsizetype bestLength = -1;
    for (const QString &line : mountinfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // id parent major:minor root mount-point options [optional fields...] - type source super-options
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const qsizetype dash = fields.indexOf(QStringLiteral("-"), 6);
        if (fields.size() < 6 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QString mountPoint = unescape(fields[4]);
        if (!holds(mountPoint, path) || mountPoint.size() < bestLength)
            continue;
        // A later mount on the same point hides the earlier one.
        bestLength = mountPoint.size();
        best.mountPoint = mountPoint;
        best.fsType = fields[dash + 1];
        QStringList options = fields[5].split(QLatin1Char(','));
        if (dash + 3 < fields.size())
            options += fields[dash + 3].split(QLatin1Char(','));
        best.option = localOption(best.fsType, options);
    }
    return best;
}

LocalLocks LocalLocksOfFolder(const QString &folder)
{
    const QByteArray named = qgetenv("BV_MOUNTINFO");
    QFile file(named.isEmpty() ? QStringLiteral("/proc/self/mountinfo") : QString::fromLocal8Bit(named));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // /proc files give no size: read until the end.
    const QString text = QString::fromUtf8(file.readAll());
    QString at = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(at) && at != QLatin1String("/") && !at.isEmpty())
        at = QFileInfo(at).path();
    const QString resolved = QFileInfo(at).canonicalFilePath();
    return LocalLocksOf(text, resolved.isEmpty() ? at : resolved);
}

} // namespace platform
