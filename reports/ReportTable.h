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

namespace reports {

class ReportTable {
public:
    ReportTable() = default;
    ReportTable(QString name, QStringList fields, QString master = QString());

    const QString &name() const { return m_name; }
    // Engine name of the master table; empty for a table walked on its own.
    const QString &master() const { return m_master; }
    const QStringList &fields() const { return m_fields; }
    // -1 when the table has no such field.
    int column(const QString &field) const { return m_columns.value(field.toUpper(), -1); }

    // Appends a row of nulls under master row `parent` (-1: no master) and returns its index.
    int addRow(int parent = -1);
    void set(int row, const QString &field, const QVariant &value);
    QVariant value(int row, const QString &field) const;
    QVariant value(int row, int column) const { return m_rows[row][column]; }
    int rowCount() const { return int(m_rows.size()); }
    void clear();

    // Rows of master row `parent` (-1: the rows without master), in order.
    const QVector<int> &rowsOf(int parent) const;
    int parentOf(int row) const { return m_parent[row]; }

    void setFieldVisible(const QString &field, bool visible);
    bool fieldVisible(const QString &field) const { return !m_hidden.contains(field.toUpper()); }

private:
    QString m_name;
    QString m_master;
    QStringList m_fields;
    QHash<QString, int> m_columns;
    QList<QVariantList> m_rows;
    QVector<int> m_parent;
    QHash<int, QVector<int>> m_byParent;
    QSet<QString> m_hidden;
};

// The fields of the header table "Cabecera" every report gets: COL1..COL10 (texts),
// NUM1..NUM10 (numbers) and FEC1..FEC3 (dates).
QStringList CamposCabecera();

} // namespace reports
