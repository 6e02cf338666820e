/*
 * Filters the folders of a tree and turns a typed path into its spelling on disk. The functions
 * share no state and need no call order; the two filters judge only their arguments, while
 * resolveOnDiskCase reads the disk.
 */
#include "errorviewer/DirTreeRules.h"

#include <QDir>
#include <QFileInfo>

namespace errorviewer {

bool dirTypesAccept(TDirTypes types, bool hidden)
{
    if (types.testFlag(dtAll))
        return true;
    if (hidden && !types.testFlag(dtHidden))
        return false;
    return types.testFlag(dtNormal) || hidden;
}

bool recycleBinAccepts(const QString &path, bool goBelow)
{
    if (goBelow)
        return true;
    QString p = QDir::fromNativeSeparators(path).toLower();
    // The added slash lets a mark that ends in "/" match the bin folder itself.
    if (!p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    // A bin folder: ".../.local/share/trash/", "/.trash/", "/.trash-1000/",
    // "/recycled/", "/recycler/". Anything after it is inside the bin.
    static const char *const marks[] = {"/.local/share/trash/", "/.trash/", "/.trash-", "/recycled/", "/recycler/"};
    for (const char *mark : marks) {
        const QString m = QLatin1String(mark);
        qsizetype at = p.indexOf(m);
        while (at >= 0) {
            qsizetype end = at + m.size();
            // This mark stops before the user number, so the end moves past the next slash. For
            // "/home/a/.trash-1000/" it goes from 15 to 20, the full length, and the bin passes;
            // with "files/" after it, 20 is less than 26 and the path is refused.
            if (m.endsWith(QLatin1Char('-'))) {
                end = p.indexOf(QLatin1Char('/'), end);
                if (end < 0)
                    break;
                ++end;
            }
            if (end < p.size())
                return false;
            at = p.indexOf(m, at + 1);
        }
    }
    return true;
}

QString resolveOnDiskCase(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (!clean.startsWith(QLatin1Char('/')))
        return QString();
    QString resolved = QStringLiteral("/");
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        // An exact spelling wins, so a sibling differing only in case causes no ambiguity.
        if (QFileInfo(resolved + part).isDir()) {
            resolved += part + QLatin1Char('/');
            continue;
        }
        const QStringList entries = QDir(resolved).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QString match;
        int found = 0;
        for (const QString &e : entries)
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                match = e;
                ++found;
            }
        if (found != 1)
            return QString();
        resolved += match + QLatin1Char('/');
    }
    return resolved;
}

} // namespace errorviewer
