/*
 * Stores the columns of a grid as values of one settings group, a value per column plus the order
 * list. Write replaces the whole group and Read rebuilds the list from it, with Encode and Decode
 * turning a column into its text and back. Read, Write and Remove each open their own settings
 * object and name the group through Group, so they meet in the same place.
 */
#include "widgets/ColumnLayout.h"

#include <QSettings>
#include <QSet>

namespace ColumnLayout {

namespace {
const QString kDelimiter = QStringLiteral(";;");
}

std::unique_ptr<QSettings> OpenSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Bravonetta"),
                                       QStringLiteral("Bravonetta"));
}

QString Group(const QString &key, const QString &section)
{
    // QSettings nests its groups by "/": "Software\Bravonetta" with "Partidas" becomes
    // "Software/Bravonetta/Partidas".
    QString k = key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k + QLatin1Char('/') + section;
}

QString Encode(const ColumnLayoutEntry &e)
{
    return QString::number(e.width) + kDelimiter + e.title + kDelimiter +
           (e.readOnly ? QStringLiteral("T") : QStringLiteral("F"));
}

ColumnLayoutEntry Decode(const QString &fieldName, const QString &data)
{
    ColumnLayoutEntry e;
    e.fieldName = fieldName;
    // Short data still decodes: "12" gives width 12, the field name as title and not read-only. A
    // width that is not a number gives 0.
    const QStringList parts = data.split(kDelimiter);
    e.width = parts.value(0).trimmed().toInt();
    e.title = parts.size() > 1 ? parts.at(1) : fieldName;
    e.readOnly = parts.value(2).trimmed().compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0;
    return e;
}

QList<ColumnLayoutEntry> Read(const QString &key, const QString &section)
{
    auto s = OpenSettings();
    s->beginGroup(Group(key, section));
    QStringList names;
    QSet<QString> seen;
    const QStringList keys = s->childKeys();
    // A name in the order list counts once, and only while its value still exists.
    for (const QString &n : s->value(kOrderValue).toString().split(kDelimiter, Qt::SkipEmptyParts))
        if (keys.contains(n) && !seen.contains(n)) {
            names << n;
            seen.insert(n);
        }
    // Values written by someone who did not keep the order come after, by name.
    for (const QString &n : keys)
        if (n != kOrderValue && !seen.contains(n)) {
            names << n;
            seen.insert(n);
        }
    QList<ColumnLayoutEntry> out;
    for (const QString &n : names)
        out << Decode(n, s->value(n).toString());
    return out;
}

void Write(const QString &key, const QString &section, const QList<ColumnLayoutEntry> &entries)
{
    auto s = OpenSettings();
    const QString group = Group(key, section);
    // Cleared first, or columns missing from the entries would stay stored and Read would append
    // them by name.
    s->remove(group);
    s->beginGroup(group);
    QStringList order;
    for (const ColumnLayoutEntry &e : entries) {
        if (e.fieldName.isEmpty() || order.contains(e.fieldName))
            continue;
        order << e.fieldName;
        s->setValue(e.fieldName, Encode(e));
    }
    s->setValue(kOrderValue, order.join(kDelimiter));
    s->endGroup();
    s->sync();
}

void Remove(const QString &key, const QString &section)
{
    auto s = OpenSettings();
    s->remove(Group(key, section));
    s->sync();
}

} // namespace ColumnLayout
