#pragma once
// Binds a cursor of the dataset layer (Table, MemTable) to the report engine under the
// name templates use ("frPartidas"). Calculated fields are those of the cursor, hidden
// fields those whose Visible switch is off; money reads as a number.

#include "report/ReportDataset.h"

namespace data {
class Dataset;
}

namespace report {

class TableDataset : public ReportDataset {
public:
    TableDataset(QString name, data::Dataset &dataset);

    data::Dataset &dataset() const { return m_dataset; }

    bool eof() const override;
    int recordNumber() const override;
    QStringList fieldNames() const override;
    bool hasField(const QString &field) const override;
    QVariant value(const QString &field) const override;
    QString text(const QString &field) const override;
    bool fieldVisible(const QString &field) const override;
    bool fieldCalculated(const QString &field) const override;

protected:
    void doFirst() override;
    void doNext() override;

private:
    data::Dataset &m_dataset;
};

} // namespace report
