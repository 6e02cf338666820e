#include "reports/ui/ReportTableDataset.h"

namespace reports {

ReportTableDataset::ReportTableDataset(const ReportTable &table) : report::ReportDataset(table.name()), m_table(table)
{
    showRowsOf(-1);
}

void ReportTableDataset::showRowsOf(int masterRow)
{
    m_parent = masterRow;
    m_master = nullptr;
    m_rows = nullptr;
    m_pos = 0;
}

void ReportTableDataset::followMaster(const ReportTableDataset *master)
{
    showRowsOf(-2);
    m_master = master;
}

const QVector<int> &ReportTableDataset::rows() const
{
    if (m_master) {
        const int row = m_master->currentRow();
        m_master = nullptr;
        m_parent = row < 0 ? -2 : row;
    }
    if (!m_rows)
        m_rows = &m_table.rowsMadeOf(m_parent);
    return *m_rows;
}

int ReportTableDataset::currentRow() const
{
    return eof() ? -1 : rows()[m_pos];
}

bool ReportTableDataset::eof() const
{
    // Rows a source makes as they are asked for: the next one is made when the walk gets there.
    while (m_pos >= rows().size())
        if (!m_table.fetchMore(m_parent))
            return true;
    return false;
}

QVariant ReportTableDataset::value(const QString &field) const
{
    if (const HeldRow *held = heldRow())
        if (m_table.column(field) >= 0)
            return heldValue(*held, field, false);
    if (eof())
        return {};
    const int c = m_table.column(field);
    return c < 0 ? QVariant() : m_table.value(rows()[m_pos], c);
}

report::ReportDataset::HeldRow ReportTableDataset::copyRow() const
{
    HeldRow row;
    row.row = currentRow();
    row.valid = row.row >= 0;
    return row;
}

QVariant ReportTableDataset::heldValue(const HeldRow &row, const QString &field, bool) const
{
    const int c = m_table.column(field);
    return c < 0 || row.row < 0 ? QVariant() : m_table.value(row.row, c);
}

void ReportTableDataset::doFirst()
{
    m_pos = 0;
    rowChanged();
}

void ReportTableDataset::doNext()
{
    if (!eof())
        ++m_pos;
    rowChanged();
}

void ReportTableDataset::rowChanged()
{
    const int row = currentRow();
    for (ReportTableDataset *d : m_details)
        d->showRowsOf(row < 0 ? -2 : row);
}

ReportTableDatasets::ReportTableDatasets(const std::map<QString, ReportTable> &tables)
{
    for (const auto &[name, table] : tables)
        m_datasets.push_back(std::make_unique<ReportTableDataset>(table));
    for (auto &ds : m_datasets) {
        const QString master = ds->table().master();
        if (master.isEmpty())
            continue;
        if (ReportTableDataset *m = find(master)) {
            m->addDetail(ds.get());
            ds->followMaster(m);
        }
    }
}

ReportTableDataset *ReportTableDatasets::find(const QString &name) const
{
    for (const auto &ds : m_datasets)
        if (ds->name().compare(name, Qt::CaseInsensitive) == 0)
            return ds.get();
    return nullptr;
}

} // namespace reports
