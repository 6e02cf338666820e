/*
 * Forwards the report engine's questions about rows and fields to a data::Dataset. It holds no
 * position of its own: doFirst and doNext move the dataset's own cursor, and the other methods
 * read whatever row that cursor is on.
 */
#include "report/TableDataset.h"

#include "data/Currency.h"
#include "data/Dataset.h"
#include "data/Field.h"

namespace report {

// Only a reference is kept, so the dataset must outlive this object.
TableDataset::TableDataset(QString name, data::Dataset &dataset) : ReportDataset(std::move(name)), m_dataset(dataset) {}

bool TableDataset::eof() const
{
    return m_dataset.eof();
}

int TableDataset::recordNumber() const
{
    return m_dataset.position();
}

QStringList TableDataset::fieldNames() const
{
    QStringList names;
    for (const auto &f : m_dataset.fields())
        names.append(f->fieldName());
    return names;
}

bool TableDataset::hasField(const QString &field) const
{
    return m_dataset.findField(field) != nullptr;
}

// An unknown field and a null one both give an invalid QVariant, which isNull accepts.
QVariant TableDataset::value(const QString &field) const
{
    const data::Field *f = m_dataset.findField(field);
    if (!f || f->isNull())
        return {};
    if (f->dataType() == data::FieldType::Currency)
        return f->asFloat();
    return f->value();
}

QString TableDataset::text(const QString &field) const
{
    const data::Field *f = m_dataset.findField(field);
    return f ? f->asString() : QString();
}

// An unknown field counts as visible, but not as calculated.
bool TableDataset::fieldVisible(const QString &field) const
{
    const data::Field *f = m_dataset.findField(field);
    return !f || f->visible();
}

bool TableDataset::fieldCalculated(const QString &field) const
{
    const data::Field *f = m_dataset.findField(field);
    return f && f->isCalculated();
}

void TableDataset::doFirst()
{
    m_dataset.first();
}

void TableDataset::doNext()
{
    m_dataset.next();
}

} // namespace report
