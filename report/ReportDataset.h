#pragma once
// What a data band needs of a dataset: walk it from the first row, read fields by
// name, know which fields are hidden or calculated. The engine never depends on the
// dataset layer directly; an adapter binds a cursor to this interface.

#include <QHash>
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

    // A stored field by position, for an engine that looks a template's names up once: its
    // index, or -1 when the dataset answers only by name (calculated fields, say).
    virtual int fieldIndex(const QString &field) const { return -1; }
    // The value of field `index` (from fieldIndex) on the current row; as value() would give.
    virtual QVariant valueAt(int index) const { return {}; }

    void setRowHook(RowHook hook) { m_hook = std::move(hook); }

    // Group and data footers print after the walk has moved past their last row; while
    // a row is held, fields read that row (copied before the move) instead of the new one.
    struct HeldRow {
        QHash<QString, QVariant> values;  // by upper-case field name
        QHash<QString, QString> texts;    // calculated fields, as shown
        int row = -1;                     // a dataset that can read a row again keeps its number
        bool valid = false;
    };
    virtual HeldRow copyRow() const
    {
        HeldRow row;
        if (eof())
            return row;
        for (const QString &f : fieldNames()) {
            const QString key = f.toUpper();
            row.values.insert(key, value(f));
            if (fieldCalculated(f))
                row.texts.insert(key, text(f));
        }
        row.valid = true;
        return row;
    }
    // A field of a held row; `asText` reads a calculated field as shown.
    virtual QVariant heldValue(const HeldRow &row, const QString &field, bool asText) const
    {
        const QString key = field.toUpper();
        if (asText) {
            const auto t = row.texts.constFind(key);
            if (t != row.texts.constEnd())
                return *t;
        }
        return row.values.value(key);
    }
    void holdRow(const HeldRow *row) { m_held = row && row->valid ? row : nullptr; }
    const HeldRow *heldRow() const { return m_held; }

protected:
    virtual void doFirst() = 0;
    virtual void doNext() = 0;

private:
    QString m_name;
    RowHook m_hook;
    const HeldRow *m_held = nullptr;
};

} // namespace report
