#pragma once
// What a data band needs of a dataset: walk it from the first row, read fields by
// name, know which fields are hidden or calculated. The engine never depends on the
// dataset layer directly; an adapter binds a cursor to this interface.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace report {

class ReportDataset {
public:
    // Called after a row has been read (after First and after each Next that lands on
    // a row), before any band prints it. A master dataset uses it to set the range or
    // filter of its details, as calculated-field events do.
    using RowHook = std::function<void(ReportDataset &)>;

    explicit ReportDataset(QString name) : m_name(std::move(name)) {}
    virtual ~ReportDataset() = default;
    ReportDataset(const ReportDataset &) = delete;
    ReportDataset &operator=(const ReportDataset &) = delete;

    // The name templates use ("frPartidas").
    const QString &name() const { return m_name; }

    void first()
    {
        doFirst();
        if (!eof() && m_hook)
            m_hook(*this);
    }
    void next()
    {
        doNext();
        if (!eof() && m_hook)
            m_hook(*this);
    }
    virtual bool eof() const = 0;
    // 1-based number of the current row within the walk.
    virtual int recordNumber() const = 0;

    virtual QStringList fieldNames() const = 0;
    virtual bool hasField(const QString &field) const;
    // The stored value; null when blank or unknown.
    virtual QVariant value(const QString &field) const = 0;
    // The text an edit control would show (calculated fields print this way).
    virtual QString text(const QString &field) const { return value(field).toString(); }
    virtual bool fieldVisible(const QString &field) const { return true; }
    virtual bool fieldCalculated(const QString &field) const { return false; }

    void setRowHook(RowHook hook) { m_hook = std::move(hook); }

protected:
    virtual void doFirst() = 0;
    virtual void doNext() = 0;

private:
    QString m_name;
    RowHook m_hook;
};

} // namespace report
