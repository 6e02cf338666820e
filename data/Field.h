#pragma once
// One column of a dataset: a table field, a calculated field or a lookup field.
//
// Reading gives the value of the dataset's current row (or of the row being edited); writing
// needs the dataset in edit or insert state and runs, in order, OnSetText (text entry only),
// OnValidate (which may refuse with data::Abort() or an error: the old value stays) and OnChange.

#include "data/Currency.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <functional>

namespace data {

class Dataset;

enum class FieldType { String, Float, Currency, Integer, Date, Boolean, Memo, Blob };
enum class FieldKind { Data, Calculated, Lookup };

class Field {
public:
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    const QString &fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    FieldKind kind() const { return m_kind; }
    bool isCalculated() const { return m_kind != FieldKind::Data; }
    int size() const { return m_size; }
    int decimals() const { return m_decimals; }
    Dataset &dataSet() const { return *m_dataset; }

    QString displayLabel() const { return m_label.isEmpty() ? m_name : m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    const QString &editFormat() const { return m_editFormat; }
    void setEditFormat(const QString &format) { m_editFormat = format; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Shown as currency (amounts): display as "###,###,##0.00" unless a format is set.
    bool currency() const { return m_currency || m_type == FieldType::Currency; }
    void setCurrency(bool currency) { m_currency = currency; }

    // Reading.
    QVariant value() const;
    bool isNull() const;
    QString asString() const;      // texts without trailing blanks; numbers and dates as text
    double asFloat() const;        // null: 0
    int asInteger() const;         // rounded half to even
    QDate asDateTime() const;      // null QDate for blank
    QDate asDate() const { return asDateTime(); }
    bool asBoolean() const;        // null: false
    Currency asCurrency() const;
    QByteArray asBytes() const;    // blob contents (texts as UTF-8)
    // Text for display: numbers in numberFormat(), dates as DD/MM/YYYY.
    QString displayText() const;
    // The format a number of this field shows in: its display format; else an amount's
    // "###,###,##0.00"; else grouped with the field's own decimals ("###,###,##0.000" for a
    // quantity of three), so that a price reads "22,50", never "22,5". Empty (the general
    // form) for a field without decimals: counters and document numbers stay as they are.
    QString numberFormat() const;

    // Writing.
    void setValue(const QVariant &value);
    void setAsString(const QString &text);   // through OnSetText when set
    void setAsFloat(double v) { setValue(v); }
    void setAsInteger(int v) { setValue(v); }
    void setAsDateTime(const QDate &d) { setValue(d.isValid() ? QVariant(d) : QVariant()); }
    void setAsBoolean(bool v) { setValue(v); }
    void setAsCurrency(Currency v) { setValue(QVariant::fromValue(v)); }
    void setAsBytes(const QByteArray &bytes) { setValue(bytes); }
    void clear() { setValue(QVariant()); }
    // Stores `text` after parsing it for the field's type, bypassing OnSetText (what an
    // OnSetText handler calls to store the text it accepted).
    void setText(const QString &text);
    // A stored field of whole numbers (an integer, or a numeric one without decimals) takes
    // whole numbers only: `value`, typed as `typed`, with a fraction is refused (DataError with
    // a message for the user), never cut down to its whole part.
    void checkWholeNumber(double value, const QString &typed) const;

    // Events.
    std::function<void(Field &, const QString &text)> onSetText;
    std::function<void(Field &)> onValidate;
    std::function<void(Field &)> onChange;

private:
    friend class Dataset;
    Field(Dataset *ds, QString name, FieldType type, FieldKind kind, int size, int decimals)
        : m_dataset(ds), m_name(std::move(name)), m_type(type), m_kind(kind), m_size(size), m_decimals(decimals) {}

    Dataset *m_dataset;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    int m_size;
    int m_decimals;
    int m_index = -1;      // schema index (data fields) or calculated slot
    QString m_label;
    QString m_displayFormat;
    QString m_editFormat;
    bool m_readOnly = false;
    bool m_visible = true;
    bool m_currency = false;
    int m_tag = 0;
    // Lookup definition.
    QStringList m_keyFields;
    Dataset *m_lookupDataset = nullptr;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
    // "<dataset>.<field>" for the messages of a write, made once rather than on every write
    // of the field (see Dataset::context).
    mutable QString m_context;
};

} // namespace data
