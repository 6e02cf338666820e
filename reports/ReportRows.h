#pragma once
// The rows of one table that a report prints, read straight from a works or general folder
// (no dataset, no rules): the fields asked for, by position, strings trimmed.

#include "data/Connection.h"

#include <QHash>
#include <QLatin1String>
#include <QStringList>
#include <QVector>
#include <QVariant>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace data {
class Table;
}

namespace reports {

// The rows of one table kept for a report: the fields asked for, by position.
struct Rows {
    QStringList fields;
    QHash<QString, int> col;
    std::vector<QVariantList> rows;
    std::vector<uint32_t> recno;
    mutable std::array<std::pair<const char *, qsizetype>, 16> recent{};
    mutable unsigned nextRecent = 0;

    // Asked for every row read, by a few names: the last names found are kept by where their
    // text lies and checked by the text itself (that storage may hold another name later), so
    // that a hit makes no key of its own.
    int c(const char *f) const
    {
        for (const auto &[name, i] : recent)
            if (name == f && i < fields.size() && fields[i] == QLatin1String(f))
                return i;
        const int i = col.value(QLatin1String(f), -1);
        if (i >= 0)
            recent[nextRecent++ % recent.size()] = {f, i};
        return i;
    }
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

// Turns raw records of one table into rows of `fields`, as readRows keeps them: texts trimmed,
// memo fields in `memos` by their text, fields the table lacks blank.
class RowReader {
public:
    RowReader(std::shared_ptr<data::Store> store, const QString &file, const QStringList &fields, const QStringList &memos);
    // An empty set of rows with the reader's fields.
    Rows empty() const;
    void append(Rows &out, const uint8_t *record, uint32_t recno);
    data::Store &store() const { return *m_store; }

private:
    struct Last {
        std::string bytes;
        QVariant value;
    };
    std::shared_ptr<data::Store> m_store;
    QStringList m_fields;
    std::vector<int> m_idx;
    std::vector<bool> m_memo;
    std::vector<Last> m_previous;
};

// Reads every live record of `file` whose `keyField` (when given) equals `key`, keeping
// `fields` (memo fields by their text). A table the works folder lacks gives no rows.
Rows readRows(data::Connection &c, const QString &file, const QStringList &fields, const QStringList &memos,
              const char *keyField = nullptr, const QString &key = QString());
// As readRows, each row handed to `take` as it is read instead of all of them kept: for a
// reader that keeps the rows in a form of its own.
void readRows(data::Connection &c, const QString &file, const QStringList &fields, const QStringList &memos,
              const char *keyField, const QString &key, const std::function<void(const QVariantList &row)> &take);

// Every stored field of `file` (memo fields by their text, pictures left out), rows whose
// `keyField` (when given) equals `key`. A table the folder lacks gives no rows and no fields.
Rows readAllRows(data::Connection &c, const QString &file, const char *keyField = nullptr, const QString &key = QString());

// Every stored field of `file`, as readAllRows keeps them, read a stretch of an order at a
// time: a listing that needs a small part of a large table walks the table's index over that
// part instead of reading every record.
class RangedRows {
public:
    // `order`: fields "A;B" (the table's tag on them serves it when there is one).
    RangedRows(data::Connection &c, const QString &file, const QString &order);
    // Only `fields` kept (none given: every stored field, as readAllRows keeps them), read in
    // the order of the table's tag `tag` whose key begins with
    // `leading` (e.g. "NOBRA+DTOS(DATA)"): the ranges then bound those leading parts. Nothing is
    // read (usable() false) when the table lacks that tag, so that the caller reads the table
    // as a whole instead.
    struct Tag {
        QString name;
        QString leading;
    };
    RangedRows(data::Connection &c, const QString &file, const Tag &tag, const QStringList &fields);
    ~RangedRows();
    bool usable() const { return m_cursor != nullptr; }
    // Appends to rows() the live records whose leading order fields lie from `low` to `high`,
    // in the order's order (record order among equals); returns their row numbers.
    std::vector<size_t> read(const QVariantList &low, const QVariantList &high);
    // Appends to rows() the live records of every range (low, high) of `ranges`, each record
    // once, in record order (as a pass over the whole table meets them); records next to each
    // other on disk are read together.
    void readInRecordOrder(const std::vector<std::pair<QVariantList, QVariantList>> &ranges);
    // Has the next readInRecordOrder also take the records of `ranges` on another tag of the
    // same table (each record still once, in record order); false, and nothing added, when the
    // table lacks that tag as the constructor asks of its own, or its keys are not made of
    // such values.
    bool alsoThrough(const Tag &tag, const std::vector<std::pair<QVariantList, QVariantList>> &ranges);
    const Rows &rows() const { return m_rows; }
    Rows takeRows() { return std::move(m_rows); }

private:
    bool recnosOfTag(const QString &tagName, const std::vector<std::pair<QVariantList, QVariantList>> &ranges,
                     std::vector<uint32_t> &recnos);

    std::unique_ptr<data::Table> m_cursor;
    std::unique_ptr<RowReader> m_reader;
    std::vector<uint8_t> m_record;
    Rows m_rows;
    QString m_tagName;
    std::vector<uint32_t> m_also;
    bool m_showDeleted = false;
};

// A budget tree read into `rows` (budget or certification rows of one budget): the rows in
// the index order NUMPRE;MASTER;NIVEL;ORDEN (record order among equals), and the rows below
// each parent code (MASTER) in that order. The root row is below nothing.
struct ArbolFilas {
    std::vector<int> orden;
    QHash<QString, QVector<int>> hijos;
};
ArbolFilas OrdenArbol(const Rows &rows);

} // namespace reports
