/*
 * Walks rows held in memory with a cursor that skips those the filter rejects. Stored names
 * resolve through an upper-case index, and a calculated field takes precedence over a stored one
 * of the same name. Before doFirst and past the last accepted row the cursor is at eof, where
 * value() gives a null QVariant. A new filter takes effect only at the next move.
 */
#include "report/MemoryDataset.h"

namespace report {

bool ReportDataset::hasField(const QString &field) const
{
    for (const QString &f : fieldNames())
        if (f.compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

MemoryDataset::MemoryDataset(QString name, QStringList fields)
    : ReportDataset(std::move(name)), m_fields(std::move(fields))
{
    for (int i = 0; i < m_fields.size(); ++i)
        m_index.insert(m_fields[i].toUpper(), i);
}

void MemoryDataset::appendRow(Row row)
{
    while (row.size() < m_fields.size())
        row.append(QVariant());
    m_rows.append(std::move(row));
}

void MemoryDataset::clearRows()
{
    m_rows.clear();
    m_pos = -1;
    m_number = 0;
}

void MemoryDataset::setRange(const QString &field, const QVariant &value)
{
    const int col = column(field);
    // The column is resolved once, here; an unknown field gives -1, so no row passes.
    m_filter = [col, value](const MemoryDataset &, const Row &row) {
        return col >= 0 && row.value(col) == value;
    };
}

void MemoryDataset::setFieldVisible(const QString &field, bool visible)
{
    if (visible)
        m_hidden.remove(field.toUpper());
    else
        m_hidden.insert(field.toUpper());
}

void MemoryDataset::addCalculatedField(const QString &field, Calculation calc)
{
    m_calculated.insert(field.toUpper(), std::move(calc));
    m_calcOrder.append(field);
}

QStringList MemoryDataset::fieldNames() const
{
    return m_fields + m_calcOrder;
}

int MemoryDataset::column(const QString &field) const
{
    return m_index.value(field.toUpper(), -1);
}

QVariant MemoryDataset::rowValue(const Row &row, const QString &field) const
{
    const int col = column(field);
    return col < 0 ? QVariant() : row.value(col);
}

QVariant MemoryDataset::value(const QString &field) const
{
    if (eof())
        return {};
    auto calc = m_calculated.constFind(field.toUpper());
    if (calc != m_calculated.constEnd())
        return (*calc)(*this);
    return rowValue(m_rows[m_pos], field);
}

int MemoryDataset::fieldIndex(const QString &field) const
{
    // valueAt reads stored columns only, so a calculated field must not yield an index.
    return m_calculated.contains(field.toUpper()) ? -1 : column(field);
}

bool MemoryDataset::fieldVisible(const QString &field) const
{
    return !m_hidden.contains(field.toUpper());
}

bool MemoryDataset::fieldCalculated(const QString &field) const
{
    return m_calculated.contains(field.toUpper());
}

void MemoryDataset::seekFrom(int index)
{
    m_pos = index;
    // m_pos already stands on the candidate row, so a filter may also read it through value().
    while (m_pos < m_rows.size() && m_filter && !m_filter(*this, m_rows[m_pos]))
        ++m_pos;
}

void MemoryDataset::doFirst()
{
    m_number = 0;
    seekFrom(0);
    if (!eof())
        m_number = 1;
}

void MemoryDataset::doNext()
{
    if (eof())
        return;
    // With rows 0 to 3 and only 0 and 2 accepted, this goes from 0 to row 2 as record 2, then to
    // eof, where the number stays 2.
    seekFrom(m_pos + 1);
    if (!eof())
        ++m_number;
}

} // namespace report
