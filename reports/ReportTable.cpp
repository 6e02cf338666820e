/*
 * Holds a report's rows in one of two ways: in the table's own lists, filled by addRow and then
 * set, or in a shared source that makes them on demand. Reads go to the source when there is one,
 * and adding or setting a row then throws std::logic_error. rowCount and rowsOf have the rows made
 * first, while rowsMadeOf shows what exists so far.
 */
#include "reports/ReportTable.h"

#include <stdexcept>

namespace reports {

ReportTable::ReportTable(QString name, QStringList fields, QString master)
    : m_name(std::move(name)), m_master(std::move(master)), m_fields(std::move(fields))
{
    // Keys are upper case to match the fallback in column(); if a name occurs twice, its later
    // position wins.
    for (int i = 0; i < m_fields.size(); ++i)
        m_columns.insert(m_fields[i].toUpper(), i);
}

ReportTable::ReportTable(QString name, QStringList fields, QString master, std::shared_ptr<Source> source)
    : ReportTable(std::move(name), std::move(fields), std::move(master))
{
    m_source = std::move(source);
}

int ReportTable::rowCount() const
{
    if (m_source) {
        m_source->finish();
        return m_source->rowCount();
    }
    return int(m_rows.size());
}

int ReportTable::addRow(int parent)
{
    if (m_source)
        throw std::logic_error("ReportTable: rows of " + m_name.toStdString() + " come from a source");
    QVariantList row;
    row.resize(m_fields.size());
    m_rows.append(std::move(row));
    m_parent.append(parent);
    const int index = int(m_rows.size()) - 1;
    // A row without master is listed too, under the key -1, so rowsOf(-1) finds it.
    m_byParent[parent].append(index);
    return index;
}

void ReportTable::set(int row, const QString &field, const QVariant &value)
{
    if (m_source)
        throw std::logic_error("ReportTable: rows of " + m_name.toStdString() + " come from a source");
    const int c = column(field);
    if (c < 0)
        throw std::logic_error("ReportTable: unknown field " + field.toStdString() + " in " + m_name.toStdString());
    m_rows[row][c] = value;
}

void ReportTable::set(int row, int column, const QVariant &value)
{
    if (m_source)
        throw std::logic_error("ReportTable: rows of " + m_name.toStdString() + " come from a source");
    m_rows[row][column] = value;
}

QVariant ReportTable::value(int row, const QString &field) const
{
    const int c = column(field);
    return c < 0 ? QVariant() : value(row, c);
}

void ReportTable::clear()
{
    // Name, fields and hidden fields stay. Dropping the source turns the table into one that
    // accepts addRow again; other copies keep their share of it.
    m_rows.clear();
    m_parent.clear();
    m_byParent.clear();
    m_source.reset();
}

const QVector<int> &ReportTable::rowsMadeOf(int parent) const
{
    if (m_source)
        return m_source->rowsOf(parent);
    // One shared empty list, so that a parent without rows can be answered by reference and
    // without adding a key for it.
    static const QVector<int> kNone;
    auto it = m_byParent.find(parent);
    return it == m_byParent.end() ? kNone : it->second;
}

const QVector<int> &ReportTable::rowsOf(int parent) const
{
    if (m_source)
        while (m_source->fetchMore(parent)) {
        }
    return rowsMadeOf(parent);
}

void ReportTable::setFieldVisible(const QString &field, bool visible)
{
    if (visible)
        m_hidden.remove(field.toUpper());
    else
        m_hidden.insert(field.toUpper());
}

QStringList CamposCabecera()
{
    QStringList campos;
    for (int i = 1; i <= 10; ++i)
        campos << QStringLiteral("COL%1").arg(i);
    for (int i = 1; i <= 10; ++i)
        campos << QStringLiteral("NUM%1").arg(i);
    for (int i = 1; i <= 3; ++i)
        campos << QStringLiteral("FEC%1").arg(i);
    return campos;
}

} // namespace reports
