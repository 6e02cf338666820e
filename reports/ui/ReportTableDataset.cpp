#include "reports/ui/ReportTableDataset.h"

namespace reports {

ReportTableDataset::ReportTableDataset(const ReportTable &table) : report::ReportDataset(table.name()), m_table(table)
{
    showRowsOf(-1);
}

void ReportTableDataset::showRowsOf(int masterRow)
{
    m_rows = &m_table.rowsOf(masterRow);
    m_pos = 0;
}

int ReportTableDataset::currentRow() const
{
    return eof() ? -1 : (*m_rows)[m_pos];
}

bool ReportTableDataset::eof() const
{
    return !m_rows || m_pos >= m_rows->size();
}

QVariant ReportTableDataset::value(const QString &field) const
{
    if (const HeldRow *held = heldRow()) {
        auto it = held->values.constFind(field.toUpper());
        if (it != held->values.constEnd())
            return *it;
    }
    if (eof())
        return {};
    const int c = m_table.column(field);
    return c < 0 ? QVariant() : m_table.value((*m_rows)[m_pos], c);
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
            ds->showRowsOf(m->currentRow() < 0 ? -2 : m->currentRow());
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
