#pragma once
// What a table holds, read straight from its files through the storage engine: its live rows,
// and a line for every index tag (without a FOR condition) that does not walk them all. Kill
// tests look at a killed operation's half state with it: a dataset's open or refresh puts
// such an operation back first.
//
//     const QStringList rows = bvtest::fileRows(folder, QStringLiteral("Partes.dbf"));

#include "xbase/Index.h"
#include "xbase/Table.h"

#include <QDir>
#include <QString>
#include <QStringList>

namespace bvtest {

// The table file `table` of `folder`, found without regard to case (empty when missing).
inline QString tableFile(const QString &folder, const QString &table)
{
    for (const QString &entry : QDir(folder).entryList(QDir::Files))
        if (entry.compare(table, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return {};
}

// Each live row as its fields' values joined by "|" (blank for null), in file order; then "[TAG walks n of m
// rows]" for a tag that walks another number of live rows. Empty when the table is missing.
inline QStringList fileRows(const QString &folder, const QString &table)
{
    const QString path = tableFile(folder, table);
    if (path.isEmpty())
        return {};
    xbase::IndexedTable t = xbase::openIndexed(path.toStdString());
    QStringList rows;
    const int fields = int(t.table->schema().size());
    for (uint32_t r = 1; r <= t.table->recordCount(); ++r) {
        if (t.table->isDeleted(r))
            continue;
        QStringList values;
        for (int f = 0; f < fields; ++f) {
            const xbase::Value v = t.table->value(r, f);
            values << (v.isNull() ? QString() : QString::fromStdString(v.debugString()));
        }
        rows << values.join(QLatin1Char('|'));
    }
    if (!t.index)
        return rows;
    const qsizetype live = rows.size();
    for (const xbase::TagDef &tag : t.index->tagDefs()) {
        if (!tag.forExpr.empty())
            continue;
        xbase::CdxCursor c = t.index->cursor(tag.name);
        int walked = 0;
        for (bool ok = c.first(); ok; ok = c.next())
            walked += t.table->isDeleted(c.recno()) ? 0 : 1;
        if (walked != live)
            rows << QStringLiteral("[%1 walks %2 of %3 rows]").arg(QString::fromStdString(tag.name)).arg(walked).arg(live);
    }
    return rows;
}

} // namespace bvtest
