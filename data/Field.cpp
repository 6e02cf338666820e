/*
 * Turns the value a dataset holds for a column into the type a caller asks for, and typed text
 * back into a value. The typed readers fetch through value(), which asks the dataset every time,
 * so nothing read is kept here; a null comes out as an empty, zero or false result. Typed text
 * goes from setAsString to onSetText or setText, is parsed there, and reaches the dataset through
 * setValue.
 */
#include "data/Field.h"

#include "data/Dataset.h"
#include "data/FormatFloat.h"
#include "data/RecordCodec.h"
#include "xbase/ReadScope.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace data {

namespace {

// Called by setValue for calculated and lookup fields only. A null of whatever type becomes an
// invalid QVariant, so it never turns into 0 or an empty text.
QVariant normalise(FieldType type, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (type) {
    case FieldType::Currency:
        // A Currency already in the variant passes untouched; other values are converted by way of
        // double.
        if (v.typeId() == qMetaTypeId<Currency>())
            return v;
        return QVariant::fromValue(Currency::fromDouble(v.toDouble()));
    case FieldType::Float:
        if (v.typeId() == qMetaTypeId<Currency>())
            return v.value<Currency>().toDouble();
        return v.toDouble();
    case FieldType::Integer: return int(RoundDec(v.toDouble(), 0));
    case FieldType::Date: return v.toDate();
    case FieldType::Boolean: return v.toBool();
    case FieldType::Blob: return v.toByteArray();
    default: return v.toString();
    }
}

} // namespace

QVariant Field::value() const
{
    return m_dataset->fieldValue(*this);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo:
        return v.toString();
    case FieldType::Float:
        return FloatToStrGeneral(v.toDouble());
    case FieldType::Currency:
        return FloatToStrGeneral(v.typeId() == qMetaTypeId<Currency>() ? v.value<Currency>().toDouble() : v.toDouble());
    case FieldType::Integer:
        return QString::number(v.toLongLong());
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    }
    return v.toString();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    // A text value is parsed: blank gives 0 as null does, and text that is no number throws
    // DataError, which asInteger and asCurrency let through.
    if (v.typeId() == QMetaType::QString) {
        double d = 0;
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return 0;
        if (!codec::parseNumber(s, d))
            throw DataError(QStringLiteral("'%1' no es un valor numérico válido").arg(s));
        return d;
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toDouble();
}

int Field::asInteger() const
{
    return int(RoundDec(asFloat(), 0));
}

QDate Field::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QString)
        return codec::parseDate(v.toString());
    return v.toDate();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("T") || s == QLatin1String("S") || s == QLatin1String("TRUE");
    }
    return v.toBool();
}

Currency Field::asCurrency() const
{
    const QVariant v = value();
    // Returned as held, without a trip through double. A null falls to asFloat and comes out as
    // zero.
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    return Currency::fromDouble(asFloat());
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return asString().toUtf8();
}

QString Field::displayText() const
{
    if (isNull())
        return {};
    switch (m_type) {
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Integer: {
        const QString format = numberFormat();
        return format.isEmpty() ? asString() : FormatFloat(format, asFloat());
    }
    default:
        return asString();
    }
}

QString Field::numberFormat() const
{
    // The order decides: an explicit format wins for a field of whatever type, and the currency
    // test comes before the integer one, so an integer field marked as currency shows with two
    // decimals.
    if (!m_displayFormat.isEmpty())
        return m_displayFormat;
    if (m_type != FieldType::Float && m_type != FieldType::Currency && m_type != FieldType::Integer)
        return {};
    if (currency())
        return kMoneyFormat;
    if (m_type == FieldType::Integer || m_decimals <= 0)
        return {};
    static const QString kByDecimals[] = {
        {}, QStringLiteral("###,###,##0.0"), QStringLiteral("###,###,##0.00"), QStringLiteral("###,###,##0.000"),
        QStringLiteral("###,###,##0.0000"), QStringLiteral("###,###,##0.00000"), QStringLiteral("###,###,##0.000000"),
    };
    // The table index is the number of decimals, capped at its last entry: a field with 8 decimals
    // shows 6.
    const int n = std::min(m_decimals, int(std::size(kByDecimals)) - 1);
    return kByDecimals[n];
}

void Field::setValue(const QVariant &value)
{
    m_dataset->setFieldValue(*this, m_kind == FieldKind::Data ? value : normalise(m_type, value));
}

void Field::setAsString(const QString &text)
{
    // A rule on the text looks up what it names before the value is set: one look at the
    // files for the two (see Dataset::setFieldValue).
    xbase::ReadScope look;
    // The handler replaces the parsing, so nothing is stored unless it does so itself. It must
    // call setText or setValue, since setAsString would enter the handler again without end.
    if (onSetText)
        onSetText(*this, text);
    else
        setText(text);
}

void Field::checkWholeNumber(double value, const QString &typed) const
{
    // Only stored fields are checked. A Float counts as whole when it has a declared size and no
    // decimals: with size 8 and decimals 0, 2.5 is refused and 3 passes, while with size 0 both
    // pass. The isfinite test keeps NaN out, which would differ from its own trunc.
    const bool entero = m_kind == FieldKind::Data &&
                        (m_type == FieldType::Integer || (m_type == FieldType::Float && m_size > 0 && m_decimals == 0));
    if (entero && std::isfinite(value) && value != std::trunc(value))
        throw DataError(QStringLiteral("El valor %1 no es un número entero: aquí solo se admiten números enteros.")
                            .arg(typed.trimmed()));
}

// Blank text stores null for numbers, dates and booleans, but is stored as it stands in texts and
// blobs. Numbers and dates are parsed before setValue is called, so a refused text leaves the
// field untouched.
void Field::setText(const QString &text)
{
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo:
        setValue(text);
        return;
    case FieldType::Blob:
        setValue(text.toUtf8());
        return;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Integer: {
        if (text.trimmed().isEmpty()) {
            setValue(QVariant());
            return;
        }
        double d = 0;
        if (!codec::parseNumber(text, d))
            throw DataError(QStringLiteral("'%1' no es un valor numérico válido").arg(text));
        // Checked here because `text` is still at hand for the message; setValue receives only the
        // number.
        checkWholeNumber(d, text);
        setValue(d);
        return;
    }
    case FieldType::Date: {
        if (text.trimmed().isEmpty()) {
            setValue(QVariant());
            return;
        }
        const QDate d = codec::parseDate(text);
        if (!d.isValid())
            throw DataError(QStringLiteral("'%1' no es una fecha válida").arg(text));
        setValue(d);
        return;
    }
    case FieldType::Boolean: {
        // Unlike numbers and dates, an unknown word is not refused: whatever is not in the list
        // below is stored as false.
        const QString s = text.trimmed().toUpper();
        if (s.isEmpty())
            setValue(QVariant());
        else
            setValue(s == QLatin1String("T") || s == QLatin1String("S") || s == QLatin1String("TRUE") ||
                     s == QStringLiteral("SÍ") || s == QLatin1String("SI"));
        return;
    }
    }
}

} // namespace data
