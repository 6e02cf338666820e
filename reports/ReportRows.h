#pragma once
// The rows of one table that a report prints, read straight from a works or general folder
// (no dataset, no rules): the fields asked for, by position, strings trimmed.

#include "data/Connection.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace reports {

// The rows of one table kept for a report: the fields asked for, by position.
struct Rows {
    QStringList fields;
    QHash<QString, int> col;
    std::vector<QVariantList> rows;
    std::vector<uint32_t> recno;

    int c(const char *f) const { return col.value(QLatin1String(f), -1); }
    QVariant v(size_t r, const char *f) const
    {
        const int i = c(f);
        return i < 0 ? QVariant() : rows[r][i];
    }
    QString s(size_t r, const char *f) const { return v(r, f).toString().trimmed(); }
    double d(size_t r, const char *f) const { return v(r, f).toDouble(); }
    int n(size_t r, const char *f) const { return v(r, f).toInt(); }
    bool b(size_t r, const char *f) const { return v(r, f).toBool(); }
};

// Reads every live record of `file` whose `keyField` (when given) equals `key`, keeping
// `fields` (memo fields by their text). A table the works folder lacks gives no rows.
Rows readRows(data::Connection &c, const QString &file, const QStringList &fields, const QStringList &memos,
              const char *keyField = nullptr, const QString &key = QString());

} // namespace reports
