#pragma once
// Rows a report prints, computed before the report runs: a field list, rows of values, the
// fields a print option hides, and, for a detail, the master row each row belongs to. The
// report engine walks a table through an adapter of the reports windows (reports/ui), which
// shows a detail's rows of the master's current row only.

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>
#include <unordered_map>

namespace reports {

class ReportTable {
public:
    // Rows kept elsewhere and made as they are asked for: a long report's rows need not all be
    // made before its first page shows, nor be copied into the table. The table reads them
    // through this; copies of the table share it.
    class Source {
    public:
        virtual ~Source() = default;
        // Makes every row.
        virtual void finish() = 0;
        // Makes more rows of master row `parent` (-1: the rows without master), as far as the
        // next one; false when that master has no more.
        virtual bool fetchMore(int parent) = 0;
        virtual int rowCount() const = 0;
        virtual const QVector<int> &rowsOf(int parent) const = 0;
        virtual int parentOf(int row) const = 0;
        virtual QVariant value(int row, int column) const = 0;
    };

    ReportTable() = default;
    ReportTable(QString name, QStringList fields, QString master = QString());
    // A table whose rows come from `source` (they cannot be added or set here).
    ReportTable(QString name, QStringList fields, QString master, std::shared_ptr<Source> source);

    const QString &name() const { return m_name; }
    // Engine name of the master table; empty for a table walked on its own.
    const QString &master() const { return m_master; }
    const QStringList &fields() const { return m_fields; }
    // -1 when the table has no such field.
    int column(const QString &field) const
    {
        // Names are mostly given as the table keeps them (upper case): found without a copy.
        const auto it = m_columns.constFind(field);
        return it != m_columns.cend() ? *it : m_columns.value(field.toUpper(), -1);
    }

    // Appends a row of nulls under master row `parent` (-1: no master) and returns its index.
    int addRow(int parent = -1);
    void set(int row, const QString &field, const QVariant &value);
    void set(int row, int column, const QVariant &value);
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const { return m_source ? m_source->value(row, column) : m_rows[row][column]; }
    // Every row (all of them made first when they come from a source).
    int rowCount() const;
    void clear();

    // Rows of master row `parent` (-1: the rows without master), in order: all of them.
    const QVector<int> &rowsOf(int parent) const;
    // The rows of `parent` made so far, and more of them made on request (false when there are
    // no more): for readers that walk the rows in order.
    const QVector<int> &rowsMadeOf(int parent) const;
    bool fetchMore(int parent) const { return m_source && m_source->fetchMore(parent); }
    int parentOf(int row) const { return m_source ? m_source->parentOf(row) : m_parent[row]; }

    void setFieldVisible(const QString &field, bool visible);
    bool fieldVisible(const QString &field) const { return !m_hidden.contains(field.toUpper()); }

private:
    QString m_name;
    QString m_master;
    QStringList m_fields;
    QHash<QString, int> m_columns;
    QList<QVariantList> m_rows;
    QVector<int> m_parent;
    // Node-based: a reader keeps the list of a master's rows while more rows are added.
    std::unordered_map<int, QVector<int>> m_byParent;
    QSet<QString> m_hidden;
    std::shared_ptr<Source> m_source;
};

// The fields of the header table "Cabecera" every report gets: COL1..COL10 (texts),
// NUM1..NUM10 (numbers) and FEC1..FEC3 (dates).
QStringList CamposCabecera();

} // namespace reports
