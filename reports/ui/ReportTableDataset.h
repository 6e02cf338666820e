#pragma once
// A table of computed report rows (reports::ReportTable) as the report engine walks it. A
// detail shows the rows of its master's current row: the master's row hook points each of its
// details at that row as the engine reads it.

#include "report/ReportDataset.h"
#include "reports/ReportTable.h"

#include <QVector>
#include <map>
#include <memory>
#include <vector>

namespace reports {

class ReportTableDataset : public report::ReportDataset {
public:
    explicit ReportTableDataset(const ReportTable &table);

    const ReportTable &table() const { return m_table; }
    // Shows the rows of master row `masterRow` (-1: the rows without master).
    void showRowsOf(int masterRow);
    // Shows the rows of `master`'s current row, looked up when this dataset is first read (a
    // table made when it is read is not made for a report that never reads it).
    void followMaster(const ReportTableDataset *master);
    // The table row the dataset stands on (-1 at the end).
    int currentRow() const;
    void addDetail(ReportTableDataset *detail) { m_details.push_back(detail); }

    bool eof() const override;
    int recordNumber() const override { return m_pos + 1; }
    QStringList fieldNames() const override { return m_table.fields(); }
    bool hasField(const QString &field) const override { return m_table.column(field) >= 0; }
    QVariant value(const QString &field) const override;
    bool fieldVisible(const QString &field) const override { return m_table.fieldVisible(field); }
    bool fieldCalculated(const QString &) const override { return false; }
    int fieldIndex(const QString &field) const override { return m_table.column(field); }
    QVariant valueAt(int index) const override { return eof() ? QVariant() : m_table.value(rows()[m_pos], index); }
    // A held row is the table row's number: the table keeps every row.
    HeldRow copyRow() const override;
    QVariant heldValue(const HeldRow &row, const QString &field, bool asText) const override;

protected:
    void doFirst() override;
    void doNext() override;

private:
    void rowChanged();
    const QVector<int> &rows() const;

    const ReportTable &m_table;
    mutable const QVector<int> *m_rows = nullptr;   // looked up when first read
    mutable int m_parent = -1;
    mutable const ReportTableDataset *m_master = nullptr;   // its row not looked up yet
    int m_pos = 0;
    std::vector<ReportTableDataset *> m_details;
};

// Every table of a prepared report as engine datasets, details tied to their masters.
class ReportTableDatasets {
public:
    explicit ReportTableDatasets(const std::map<QString, ReportTable> &tables);
    std::vector<std::unique_ptr<ReportTableDataset>> &datasets() { return m_datasets; }
    ReportTableDataset *find(const QString &name) const;

private:
    std::vector<std::unique_ptr<ReportTableDataset>> m_datasets;
};

} // namespace reports
