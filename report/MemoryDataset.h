#pragma once
// An in-memory report dataset: a field list and rows of values, with an optional
// row filter (the way a detail is ranged to its master's key), hidden and
// calculated fields. Used by tests and by reports whose rows are computed.

#include "report/ReportDataset.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace report {

class MemoryDataset : public ReportDataset {
public:
    using Row = QVariantList;
    using Filter = std::function<bool(const MemoryDataset &, const Row &)>;
    using Calculation = std::function<QVariant(const MemoryDataset &)>;

    MemoryDataset(QString name, QStringList fields);

    void appendRow(Row row);
    void clearRows();
    int rowCount() const { return m_rows.size(); }

    // Only rows the filter accepts are walked; an empty filter accepts all.
    void setFilter(Filter filter) { m_filter = std::move(filter); }
    // Shortcut for the common range: field equals value.
    void setRange(const QString &field, const QVariant &value);
    void cancelRange() { m_filter = nullptr; }

    void setFieldVisible(const QString &field, bool visible);
    // A calculated field: computed from the current row each time it is read.
    void addCalculatedField(const QString &field, Calculation calc);

    bool eof() const override { return m_pos < 0 || m_pos >= m_rows.size(); }
    int recordNumber() const override { return m_number; }
    QStringList fieldNames() const override;
    QVariant value(const QString &field) const override;
    bool fieldVisible(const QString &field) const override;
    bool fieldCalculated(const QString &field) const override;
    int fieldIndex(const QString &field) const override;
    QVariant valueAt(int index) const override { return eof() ? QVariant() : m_rows[m_pos].value(index); }
    // Value of a stored field of a given row (for filters).
    QVariant rowValue(const Row &row, const QString &field) const;

protected:
    void doFirst() override;
    void doNext() override;

private:
    void seekFrom(int index);
    int column(const QString &field) const;

    QStringList m_fields;
    QHash<QString, int> m_index; // upper-case name -> column
    QList<Row> m_rows;
    Filter m_filter;
    QSet<QString> m_hidden;
    QHash<QString, Calculation> m_calculated; // upper-case
    QStringList m_calcOrder;
    int m_pos = -1;
    int m_number = 0;
};

} // namespace report
