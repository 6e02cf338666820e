#include "data/Dataset.h"

#include "data/RecordCodec.h"
#include "xbase/Error.h"
#include "xbase/KeyEncoding.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <cstring>

namespace data {

namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QStringList splitFields(const QString &fields)
{
    QStringList out;
    for (const QString &f : fields.split(';', Qt::SkipEmptyParts)) {
        const QString t = f.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

FieldType typeOf(const xbase::FieldDesc &f)
{
    switch (f.type) {
    case xbase::FieldType::Character: return FieldType::String;
    case xbase::FieldType::Integer: return FieldType::Integer;
    case xbase::FieldType::Date: return FieldType::Date;
    case xbase::FieldType::Logical: return FieldType::Boolean;
    case xbase::FieldType::Memo: return FieldType::Memo;
    case xbase::FieldType::Binary:
    case xbase::FieldType::Image: return FieldType::Blob;
    default: return FieldType::Float;
    }
}

bool keyPrefixBetween(const std::string &key, const std::string &low, const std::string &high)
{
    return key.compare(0, low.size(), low) >= 0 && key.compare(0, high.size(), high) <= 0;
}

} // namespace

struct Dataset::OrderDef {
    enum Kind { Natural, Fields, Expr } kind = Natural;
    std::vector<int> fields;
    xbase::Expression expr;
    xbase::Expression forExpr;
    bool descending = false;
};

Dataset::Dataset(QObject *parent) : QObject(parent) {}

Dataset::~Dataset()
{
    if (m_master)
        m_master->detachDetail(this);
    for (Dataset *d : m_details)
        d->m_master = nullptr;
    if (m_locked && m_store) {
        try {
            m_store->unlockRecord(m_recno);
        } catch (...) {
            // The lock goes with the file handle anyway; nothing to report from a destructor.
        }
    }
    while (m_tableLocks > 0 && m_store) {
        --m_tableLocks;
        try {
            m_store->unlockTable();
        } catch (const std::exception &e) {
            // The rows of a bulk that could not be written: say so where it can be seen.
            qWarning("%s", e.what());
        }
    }
}

void Dataset::detachDetail(Dataset *d)
{
    m_details.erase(std::remove(m_details.begin(), m_details.end(), d), m_details.end());
}

// ---------------------------------------------------------------------------------------
// Store and fields

void Dataset::attachStore(std::shared_ptr<Store> store)
{
    if (active())
        throw DataError(name() + QStringLiteral(": no se puede cambiar la tabla de un conjunto de datos abierto"));
    std::vector<std::unique_ptr<Field>> old;
    old.swap(m_fields);
    m_dataFields.clear();
    m_store = std::move(store);
    const auto &schema = m_store->schema();
    for (size_t i = 0; i < schema.size(); ++i) {
        const auto &d = schema[i];
        const QString fname = QString::fromStdString(d.name).toUpper();
        std::unique_ptr<Field> f;
        for (auto &o : old)
            if (o && o->m_kind == FieldKind::Data && sameName(o->m_name, fname)) {
                f = std::move(o);
                f->m_type = typeOf(d);
                f->m_size = d.length;
                f->m_decimals = d.decimals;
                break;
            }
        if (!f)
            f.reset(new Field(this, fname, typeOf(d), FieldKind::Data, d.length, d.decimals));
        f->m_index = int(i);
        m_dataFields.push_back(f.get());
        m_fields.push_back(std::move(f));
    }
    for (auto &o : old)
        if (o && o->m_kind != FieldKind::Data)
            m_fields.push_back(std::move(o));
    m_buf.assign(schema.recordLength(), ' ');
    m_scratch.assign(schema.recordLength(), ' ');
    codec::blankRecord(schema, m_buf.data());
    m_orderDirty = m_viewDirty = true;
    m_filterExpr = xbase::Expression();
}

Field *Dataset::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (sameName(f->m_name, name))
            return f.get();
    return nullptr;
}

Field &Dataset::fieldByName(const QString &name) const
{
    Field *f = findField(name);
    if (!f)
        throw DataError(QStringLiteral("%1: Campo '%2' no encontrado").arg(this->name(), name));
    return *f;
}

Field &Dataset::addCalcField(const QString &name, FieldType type, int size, int decimals)
{
    if (active())
        throw DataError(this->name() + QStringLiteral(": los campos calculados se definen con la tabla cerrada"));
    if (findField(name))
        throw DataError(QStringLiteral("%1: el campo '%2' ya existe").arg(this->name(), name));
    auto f = std::unique_ptr<Field>(new Field(this, name.toUpper(), type, FieldKind::Calculated, size, decimals));
    f->m_index = int(m_calcFields.size());
    m_calcFields.push_back(f.get());
    m_calcValues.resize(m_calcFields.size());
    m_fields.push_back(std::move(f));
    return *m_fields.back();
}

Field &Dataset::addLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                               Dataset &lookup, const QString &lookupKeyFields, const QString &resultField)
{
    Field &f = addCalcField(name, type, size);
    f.m_kind = FieldKind::Lookup;
    f.m_keyFields = splitFields(keyFields);
    f.m_lookupDataset = &lookup;
    f.m_lookupKeyFields = lookupKeyFields;
    f.m_lookupResultField = resultField;
    return f;
}

QString Dataset::context(const Field &f) const
{
    return name() + '.' + f.fieldName();
}

QVariant Dataset::fieldValue(const Field &f) const
{
    if (f.m_kind != FieldKind::Data)
        return size_t(f.m_index) < m_calcValues.size() ? m_calcValues[size_t(f.m_index)] : QVariant();
    if (!m_store)
        return {};
    const auto &d = m_store->schema()[size_t(f.m_index)];
    if (d.isMemo()) {
        QByteArray bytes;
        auto it = m_memoEdits.find(f.m_index);
        if (it != m_memoEdits.end())
            bytes = it->second;
        else if (m_state != DatasetState::Inactive)
            bytes = m_store->readMemo(m_buf.data(), f.m_index);
        if (f.m_type == FieldType::Blob)
            return bytes.isEmpty() ? QVariant() : QVariant(bytes);
        if (bytes.isEmpty())
            return QVariant();
        return QString::fromUtf8(bytes);
    }
    return codec::readValue(d, m_buf.data());
}

void Dataset::setFieldValue(Field &f, const QVariant &value)
{
    if (f.m_kind != FieldKind::Data && m_state == DatasetState::CalcFields) {
        m_calcValues[size_t(f.m_index)] = value;
        return;
    }
    if (!editing())
        throw DataError(name() + QStringLiteral(": el conjunto de datos no está en modo de edición o inserción"));
    if (f.m_readOnly || (m_readOnly && f.m_kind == FieldKind::Data))
        throw DataError(QStringLiteral("El campo '%1' no se puede modificar").arg(f.displayLabel()));

    if (f.m_kind != FieldKind::Data) {
        const QVariant old = m_calcValues[size_t(f.m_index)];
        m_calcValues[size_t(f.m_index)] = value;
        try {
            if (f.onValidate)
                f.onValidate(f);
        } catch (...) {
            m_calcValues[size_t(f.m_index)] = old;
            throw;
        }
        if (f.onChange)
            f.onChange(f);
        notify(Change::Record);
        return;
    }

    const auto &d = m_store->schema()[size_t(f.m_index)];
    std::vector<uint8_t> oldBytes(m_buf.begin() + d.offset, m_buf.begin() + d.offset + d.length);
    std::optional<QByteArray> oldMemo;
    bool hadMemo = false;
    if (d.isMemo()) {
        auto it = m_memoEdits.find(f.m_index);
        hadMemo = it != m_memoEdits.end();
        if (hadMemo)
            oldMemo = it->second;
        QByteArray bytes;
        if (value.isValid() && !value.isNull()) {
            if (f.m_type == FieldType::Blob)
                bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
            else {
                codec::encodeText(value.toString(), context(f)); // refuses what the code page cannot hold
                bytes = value.toString().toUtf8();
            }
        }
        m_memoEdits[f.m_index] = bytes;
    } else {
        codec::writeValue(d, m_buf.data(), value, context(f));
    }
    try {
        if (f.onValidate)
            f.onValidate(f);
    } catch (...) {
        std::copy(oldBytes.begin(), oldBytes.end(), m_buf.begin() + d.offset);
        if (d.isMemo()) {
            if (hadMemo)
                m_memoEdits[f.m_index] = *oldMemo;
            else
                m_memoEdits.erase(f.m_index);
        }
        throw;
    }
    m_modified = true;
    if (f.onChange)
        f.onChange(f);
    computeCalcFields();
    notify(Change::Record);
    for (Dataset *det : m_details)
        for (const QString &mf : det->m_masterFields)
            if (sameName(mf, f.m_name)) {
                if (controlsDisabled()) {
                    m_detailsPending = true;
                } else if (det->active()) {
                    det->checkBrowseMode();
                    det->applyMasterRange();
                    det->first();
                }
                break;
            }
}

// ---------------------------------------------------------------------------------------
// Open and close

void Dataset::checkActive() const
{
    if (!active())
        throw DataError(name() + QStringLiteral(": el conjunto de datos está cerrado"));
}

void Dataset::open()
{
    if (active())
        return;
    if (beforeOpen)
        beforeOpen(*this);
    beforeOpenStore();
    if (!m_store)
        throw DataError(name() + QStringLiteral(": no hay tabla asignada"));
    m_calcValues.assign(m_calcFields.size(), QVariant());
    m_orderDirty = m_viewDirty = true;
    try {
        if (!m_filterText.isEmpty() && !m_filterExpr.valid())
            setFilter(m_filterText);
        m_state = DatasetState::Browse;
        if (m_master)
            applyMasterRange();
        m_store->syncWithDisk();
        ensureView();
    } catch (...) {
        m_state = DatasetState::Inactive;
        throw;
    }
    m_pos = 0;
    m_bof = true;
    m_eof = m_view.empty();
    if (m_view.empty())
        emptyBuffer();
    else
        loadRow(0);
    if (afterOpen)
        afterOpen(*this);
    notify(Change::DataSet);
    syncDetails();
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::close()
{
    if (!active())
        return;
    if (beforeClose)
        beforeClose(*this);
    if (m_locked) {
        m_locked = false;
        m_store->unlockRecord(m_recno);
    }
    // A table lock goes with the dataset that took it; its bulk is written now.
    std::exception_ptr unlockError;
    while (m_tableLocks > 0) {
        --m_tableLocks;
        try {
            m_store->unlockTable();
        } catch (const xbase::Error &e) {
            if (!unlockError)
                unlockError = std::make_exception_ptr(DataError(QString::fromUtf8(e.what())));
        } catch (...) {
            if (!unlockError)
                unlockError = std::current_exception();
        }
    }
    m_state = DatasetState::Inactive;
    m_view.clear();
    m_rows.clear();
    m_rowOffset.clear();
    m_memoEdits.clear();
    m_modified = false;
    m_recno = 0;
    m_bof = m_eof = true;
    if (afterClose)
        afterClose(*this);
    notify(Change::DataSet);
    syncDetails();
    if (unlockError)
        std::rethrow_exception(unlockError);
}

void Dataset::lockTable()
{
    checkActive();
    try {
        m_store->lockTable();
    } catch (const xbase::LockError &) {
        lockFailed();
    } catch (const xbase::Error &e) {
        throw DataError(QString::fromUtf8(e.what()));
    }
    ++m_tableLocks;
}

void Dataset::unlockTable()
{
    if (m_tableLocks == 0)
        return;
    --m_tableLocks;
    try {
        m_store->unlockTable();
    } catch (const xbase::LockError &) {
        lockFailed();
    } catch (const xbase::Error &e) {
        throw DataError(QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------------------------------
// The view

void Dataset::compileOrder()
{
    auto order = std::make_unique<OrderDef>();
    const auto &schema = m_store->schema();
    auto fieldIndex = [&](const QString &n) -> int {
        return schema.indexOf(n.trimmed().toStdString());
    };
    if (!m_indexFieldNames.isEmpty()) {
        order->kind = OrderDef::Fields;
        for (const QString &n : splitFields(m_indexFieldNames)) {
            const int i = fieldIndex(n);
            if (i < 0)
                throw DataError(QStringLiteral("%1: Campo '%2' no encontrado").arg(name(), n));
            if (schema[size_t(i)].isMemo())
                throw DataError(QStringLiteral("%1: no se puede ordenar por el campo '%2'").arg(name(), n));
            order->fields.push_back(i);
        }
    } else if (!m_indexName.isEmpty()) {
        std::optional<TagInfo> tag;
        for (const auto &t : m_store->tags())
            if (sameName(t.name, m_indexName))
                tag = t;
        if (!tag)
            throw DataError(QStringLiteral("%1: el índice '%2' no existe").arg(name(), m_indexName));
        order->descending = tag->descending;
        // A key made of fields joined by "+" (dates through DTOS, numbers through STR) orders
        // and ranges as the same fields would; anything else is evaluated as an expression.
        bool simple = true;
        for (QString part : tag->expression.split('+')) {
            part = part.trimmed().toUpper();
            QString inner = part;
            for (const char *fn : {"DTOS(", "STR("})
                if (part.startsWith(QLatin1String(fn)) && part.endsWith(')'))
                    inner = part.mid(int(strlen(fn)), part.size() - int(strlen(fn)) - 1).trimmed();
            const int i = fieldIndex(inner);
            const bool wrapped = inner != part;
            if (i < 0 || schema[size_t(i)].isMemo() ||
                (wrapped && part.startsWith(QLatin1String("DTOS")) && schema[size_t(i)].type != xbase::FieldType::Date) ||
                (wrapped && part.startsWith(QLatin1String("STR")) &&
                 schema[size_t(i)].type != xbase::FieldType::Numeric && schema[size_t(i)].type != xbase::FieldType::Integer)) {
                simple = false;
                break;
            }
            order->fields.push_back(i);
        }
        try {
            if (simple) {
                order->kind = OrderDef::Fields;
            } else {
                order->kind = OrderDef::Expr;
                order->fields.clear();
                order->expr = xbase::Expression::compile(tag->expression.toStdString(), schema);
            }
            if (!tag->forExpression.trimmed().isEmpty())
                order->forExpr = xbase::Expression::compile(tag->forExpression.toStdString(), schema);
        } catch (const xbase::Error &e) {
            throw DataError(QStringLiteral("%1: %2").arg(name(), QString::fromUtf8(e.what())));
        }
    }
    m_order = std::move(order);
    m_orderDirty = false;
}

std::string Dataset::keyOf(const uint8_t *record) const
{
    const auto &schema = m_store->schema();
    switch (m_order->kind) {
    case OrderDef::Natural:
        return {};
    case OrderDef::Fields: {
        std::string key;
        for (int i : m_order->fields)
            key += codec::fieldKey(schema[size_t(i)], record);
        return key;
    }
    case OrderDef::Expr: {
        const xbase::RecordContext ctx{&schema, record, 0};
        const auto &e = m_order->expr;
        switch (e.type()) {
        case xbase::ExprType::Character: {
            std::string key(e.width(), ' ');
            e.evalPadded(ctx, key.data());
            return key;
        }
        case xbase::ExprType::Numeric: return xbase::encodeNumberKey(e.evalNumber(ctx));
        case xbase::ExprType::Date: return xbase::encodeDateKey(e.evalDate(ctx));
        case xbase::ExprType::Logical: return e.evalBool(ctx) ? "T" : "F";
        }
    }
    }
    return {};
}

std::string Dataset::rangeKey(const QVariantList &values) const
{
    if (m_orderDirty)
        const_cast<Dataset *>(this)->compileOrder();
    const auto &schema = m_store->schema();
    switch (m_order->kind) {
    case OrderDef::Natural:
        throw DataError(name() + QStringLiteral(": no hay un índice activo"));
    case OrderDef::Fields: {
        if (values.size() > qsizetype(m_order->fields.size()))
            throw DataError(name() + QStringLiteral(": hay más valores que campos en el índice"));
        std::string key;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const auto &d = schema[size_t(m_order->fields[size_t(i)])];
            key += codec::valueKey(d, values[i], name() + '.' + QString::fromStdString(d.name));
        }
        return key;
    }
    case OrderDef::Expr: {
        const auto t = m_order->expr.type();
        if (values.isEmpty())
            return {};
        if (t == xbase::ExprType::Numeric)
            return xbase::encodeNumberKey(values[0].toDouble());
        if (t == xbase::ExprType::Date) {
            const QDate d = values[0].toDate();
            return xbase::encodeDateKey(d.isValid() ? xbase::julianDay(d.year(), d.month(), d.day()) : 0);
        }
        if (t == xbase::ExprType::Logical)
            return values[0].toBool() ? "T" : "F";
        std::string key;
        for (const QVariant &v : values) {
            const QByteArray b = codec::encodeText(v.toString(), name());
            key.append(b.constData(), size_t(b.size()));
        }
        return key;
    }
    }
    return {};
}

bool Dataset::acceptRecord(const uint8_t *record, uint32_t recno)
{
    if (record[0] == '*' && !showDeleted())
        return false;
    const xbase::RecordContext ctx{&m_store->schema(), record, recno};
    if (m_order->forExpr.valid() && !m_order->forExpr.evalBool(ctx))
        return false;
    if (m_filtered) {
        if (m_filterExpr.valid() && !m_filterExpr.evalBool(ctx))
            return false;
        if (m_filterCallback) {
            // The callback reads the candidate through the fields: lend it the buffer.
            std::vector<uint8_t> saved(m_buf);
            const uint32_t savedRecno = m_recno;
            std::memcpy(m_buf.data(), record, m_buf.size());
            m_recno = recno;
            m_inFilter = true;
            bool ok = false;
            try {
                ok = m_filterCallback(*this);
            } catch (...) {
                m_buf.swap(saved);
                m_recno = savedRecno;
                m_inFilter = false;
                throw;
            }
            m_buf.swap(saved);
            m_recno = savedRecno;
            m_inFilter = false;
            if (!ok)
                return false;
        }
    }
    return true;
}

void Dataset::rebuildView(uint32_t keepRecno)
{
    if (m_orderDirty)
        compileOrder();
    const bool ranged = m_rangeActive && m_order->kind != OrderDef::Natural;
    if (ranged) {
        m_rangeLowKey = rangeKey(m_rangeLow);
        m_rangeHighKey = rangeKey(m_rangeHigh);
    }
    std::string oldKey = (m_pos >= 0 && size_t(m_pos) < m_view.size()) ? m_view[size_t(m_pos)].key : std::string();
    m_view.clear();
    m_rows.clear();
    const uint32_t n = m_store->recordCount();
    const size_t len = m_store->schema().recordLength();
    m_rowOffset.assign(n, UINT32_MAX);
    std::vector<uint8_t> rec(len);
    for (uint32_t r = 1; r <= n; ++r) {
        m_store->readRecord(r, rec.data());
        if (rec[0] == '*' && !showDeleted())
            continue;
        std::string key = keyOf(rec.data());
        if (ranged && !keyPrefixBetween(key, m_rangeLowKey, m_rangeHighKey))
            continue;
        if (!acceptRecord(rec.data(), r))
            continue;
        m_view.push_back({std::move(key), r});
        m_rowOffset[r - 1] = uint32_t(m_rows.size() / len);
        m_rows.insert(m_rows.end(), rec.begin(), rec.end());
    }
    if (m_order->kind != OrderDef::Natural) {
        if (m_order->descending)
            std::stable_sort(m_view.begin(), m_view.end(), [](const Entry &a, const Entry &b) { return a.key > b.key; });
        else
            std::stable_sort(m_view.begin(), m_view.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    }
    m_viewVersion = m_store->localVersion();
    m_viewDirty = false;
    const int found = keepRecno ? findInView(keepRecno) : -1;
    if (found >= 0) {
        m_pos = found;
    } else if (m_view.empty()) {
        m_pos = 0;
    } else {
        if (!oldKey.empty()) {
            auto it = std::lower_bound(m_view.begin(), m_view.end(), oldKey,
                                       [&](const Entry &e, const std::string &k) {
                                           return m_order->descending ? e.key > k : e.key < k;
                                       });
            m_pos = int(it - m_view.begin());
        }
        m_pos = std::clamp(m_pos, 0, int(m_view.size()) - 1);
    }
}

void Dataset::ensureView()
{
    if (m_viewDirty || m_orderDirty || m_store->localVersion() != m_viewVersion)
        rebuildView(m_recno);
}

int Dataset::findInView(uint32_t recno) const
{
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_view[i].recno == recno)
            return int(i);
    return -1;
}

void Dataset::emptyBuffer()
{
    codec::blankRecord(m_store->schema(), m_buf.data());
    m_memoEdits.clear();
    m_recno = 0;
    computeCalcFields();
}

void Dataset::readViewRecord(uint32_t recno, uint8_t *out)
{
    const size_t len = m_buf.size();
    if (recno >= 1 && recno <= m_rowOffset.size() && m_rowOffset[recno - 1] != UINT32_MAX &&
        m_viewVersion == m_store->localVersion())
        std::memcpy(out, m_rows.data() + size_t(m_rowOffset[recno - 1]) * len, len);
    else
        m_store->readRecord(recno, out);
}

void Dataset::loadRow(int pos)
{
    m_pos = pos;
    m_recno = m_view[size_t(pos)].recno;
    readViewRecord(m_recno, m_buf.data());
    m_memoEdits.clear();
    computeCalcFields();
}

void Dataset::computeCalcFields()
{
    if (m_calcFields.empty() && !onCalcFields)
        return;
    std::fill(m_calcValues.begin(), m_calcValues.end(), QVariant());
    for (Field *f : m_calcFields) {
        if (f->m_kind != FieldKind::Lookup || !f->m_lookupDataset || !f->m_lookupDataset->active())
            continue;
        QVariantList values;
        bool anyValue = false;
        for (const QString &k : f->m_keyFields) {
            const QVariant v = fieldByName(k).value();
            anyValue = anyValue || !(v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()));
            values << v;
        }
        if (anyValue)
            m_calcValues[size_t(f->m_index)] =
                f->m_lookupDataset->lookup(f->m_lookupKeyFields, values, f->m_lookupResultField);
    }
    if (onCalcFields) {
        const DatasetState saved = m_state;
        m_state = DatasetState::CalcFields;
        try {
            onCalcFields(*this);
        } catch (...) {
            m_state = saved;
            throw;
        }
        m_state = saved;
    }
}

// ---------------------------------------------------------------------------------------
// Navigation

void Dataset::notify(Change change)
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit changed(change);
}

void Dataset::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    if (m_pendingNotify) {
        m_pendingNotify = false;
        emit changed(Change::DataSet);
    }
    if (m_detailsPending) {
        m_detailsPending = false;
        syncDetails();
    }
}

void Dataset::afterMove(bool scrolled)
{
    notify(Change::Scroll);
    syncDetails();
    if (scrolled && afterScroll)
        afterScroll(*this);
}

void Dataset::first()
{
    checkActive();
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
    m_store->syncWithDisk();
    ensureView();
    m_bof = true;
    m_eof = m_view.empty();
    if (m_view.empty())
        emptyBuffer();
    else
        loadRow(0);
    afterMove(true);
}

void Dataset::last()
{
    checkActive();
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
    m_store->syncWithDisk();
    ensureView();
    m_eof = true;
    m_bof = m_view.empty();
    if (m_view.empty())
        emptyBuffer();
    else
        loadRow(int(m_view.size()) - 1);
    afterMove(true);
}

int Dataset::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    ensureView();
    if (m_view.empty()) {
        m_bof = m_eof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    if (beforeScroll)
        beforeScroll(*this);
    // A row that left the view (edited out of the range, deleted by another cursor) has been
    // replaced at m_pos by its successor: stepping forward lands on that successor.
    int target = m_pos + distance;
    if (distance > 0 && m_recno != 0 && m_view[size_t(m_pos)].recno != m_recno)
        target -= 1;
    m_eof = target >= int(m_view.size());
    m_bof = target < 0;
    target = std::clamp(target, 0, int(m_view.size()) - 1);
    const int moved = target - m_pos;
    const bool changedRow = m_view[size_t(target)].recno != m_recno;
    if (changedRow || moved != 0) {
        loadRow(target);
        if (!m_eof && !m_bof)
            m_bof = m_eof = false;
        afterMove(true);
    }
    return moved;
}

void Dataset::next() { moveBy(1); }
void Dataset::prior() { moveBy(-1); }

bool Dataset::isEmpty()
{
    return recordCount() == 0;
}

int Dataset::recordCount()
{
    checkActive();
    ensureView();
    return int(m_view.size());
}

bool Dataset::bookmarkValid(Bookmark b)
{
    if (!active() || b == 0)
        return false;
    ensureView();
    return findInView(b) >= 0;
}

void Dataset::gotoBookmark(Bookmark b)
{
    checkActive();
    checkBrowseMode();
    ensureView();
    const int i = b ? findInView(b) : -1;
    if (i < 0)
        throw DataError(name() + QStringLiteral(": Registro no encontrado"));
    if (beforeScroll)
        beforeScroll(*this);
    loadRow(i);
    m_bof = m_eof = false;
    afterMove(true);
}

void Dataset::refresh()
{
    checkActive();
    checkBrowseMode();
    m_store->syncWithDisk();
    m_viewDirty = true;
    ensureView();
    if (m_view.empty()) {
        emptyBuffer();
        m_bof = m_eof = true;
    } else {
        loadRow(m_pos);
    }
    notify(Change::DataSet);
    syncDetails();
}

// ---------------------------------------------------------------------------------------
// Reading rows for display

int Dataset::currentViewRow()
{
    if (!active())
        return -1;
    ensureView();
    if (m_view.empty() || m_recno == 0)
        return -1;
    if (size_t(m_pos) < m_view.size() && m_view[size_t(m_pos)].recno == m_recno)
        return m_pos;
    return findInView(m_recno);
}

void Dataset::withRowAt(int viewRow, const std::function<void()> &read)
{
    checkActive();
    ensureView();
    if (viewRow < 0 || size_t(viewRow) >= m_view.size())
        throw DataError(name() + QStringLiteral(": Registro no encontrado"));
    const uint32_t recno = m_view[size_t(viewRow)].recno;
    if (recno == m_recno && m_state != DatasetState::Insert) {
        read();
        return;
    }
    // Lend the row to the fields through the buffers; the current ones wait aside.
    std::swap(m_buf, m_scratch);
    MemoMap memo;
    memo.swap(m_memoEdits);
    std::vector<QVariant> calc(m_calcValues);
    const uint32_t savedRecno = m_recno;
    auto restore = [&] {
        std::swap(m_buf, m_scratch);
        m_memoEdits.swap(memo);
        m_calcValues.swap(calc);
        m_recno = savedRecno;
    };
    try {
        m_recno = recno;
        readViewRecord(recno, m_buf.data());
        computeCalcFields();
        read();
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

QVariant Dataset::valueAt(int viewRow, const Field &f)
{
    QVariant v;
    withRowAt(viewRow, [&] { v = f.value(); });
    return v;
}

QString Dataset::displayTextAt(int viewRow, const Field &f)
{
    QString t;
    withRowAt(viewRow, [&] { t = f.displayText(); });
    return t;
}

int Dataset::addRecordUpdater(std::function<void()> write)
{
    const int id = m_nextUpdaterId++;
    m_recordUpdaters.emplace_back(id, std::move(write));
    return id;
}

void Dataset::removeRecordUpdater(int id)
{
    m_recordUpdaters.erase(std::remove_if(m_recordUpdaters.begin(), m_recordUpdaters.end(),
                                          [id](const auto &u) { return u.first == id; }),
                           m_recordUpdaters.end());
}

void Dataset::updateRecord()
{
    if (m_updatingRecord || m_recordUpdaters.empty())
        return;
    m_updatingRecord = true;
    try {
        const auto writers = m_recordUpdaters;   // a writer may unregister itself
        for (const auto &w : writers)
            w.second();
    } catch (...) {
        m_updatingRecord = false;
        throw;
    }
    m_updatingRecord = false;
}

// ---------------------------------------------------------------------------------------
// Editing

void Dataset::requireBrowseOrEdit() const
{
    checkActive();
}

void Dataset::lockFailed()
{
    throw LockConflictError(name());
}

void Dataset::checkBrowseMode()
{
    checkActive();
    if (!editing())
        return;
    updateRecord();
    if (!editing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void Dataset::insert() { append(); }

void Dataset::append()
{
    checkActive();
    if (m_readOnly)
        throw DataError(name() + QStringLiteral(": no se puede modificar un conjunto de datos de sólo lectura"));
    checkBrowseMode();
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    m_recnoBeforeInsert = m_recno;
    m_state = DatasetState::Insert;
    codec::blankRecord(m_store->schema(), m_buf.data());
    m_memoEdits.clear();
    m_recno = 0;
    try {
        // A detail's new row belongs to its master's row.
        if (m_master) {
            if (m_orderDirty)
                compileOrder();
            const auto &schema = m_store->schema();
            for (qsizetype i = 0; i < m_masterFields.size() && size_t(i) < m_order->fields.size(); ++i) {
                const auto &d = schema[size_t(m_order->fields[size_t(i)])];
                QVariant v = m_master->active() ? m_master->fieldByName(m_masterFields[i]).value() : QVariant();
                codec::writeValue(d, m_buf.data(), v, name() + '.' + QString::fromStdString(d.name));
            }
        }
        computeCalcFields();
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        if (m_state == DatasetState::Insert) {
            m_state = DatasetState::Browse;
            m_recno = m_recnoBeforeInsert;
            ensureView();
            if (m_view.empty())
                emptyBuffer();
            else
                loadRow(m_pos);
        }
        throw;
    }
    if (m_state != DatasetState::Insert)
        return; // OnNewRecord cancelled the insertion (or moved elsewhere)
    m_modified = false;
    computeCalcFields();
    notify(Change::State);
    if (afterInsert)
        afterInsert(*this);
    if (afterScroll)
        afterScroll(*this);
}

void Dataset::edit()
{
    checkActive();
    if (editing())
        return;
    if (recordCount() == 0) {
        append();
        return;
    }
    if (m_readOnly)
        throw DataError(name() + QStringLiteral(": no se puede modificar un conjunto de datos de sólo lectura"));
    if (beforeEdit)
        beforeEdit(*this);
    try {
        m_store->lockRecord(m_recno);
    } catch (const xbase::LockError &) {
        lockFailed();
    }
    m_locked = true;
    // Edit what is on disk now, not what was read when the cursor arrived.
    try {
        m_store->readRecord(m_recno, m_buf.data());
    } catch (...) {
        m_locked = false;
        m_store->unlockRecord(m_recno);
        throw;
    }
    m_memoEdits.clear();
    m_state = DatasetState::Edit;
    m_modified = false;
    computeCalcFields();
    notify(Change::State);
    if (afterEdit)
        afterEdit(*this);
}

void Dataset::post()
{
    checkActive();
    if (!editing())
        return;
    updateRecord();
    if (!editing())
        return;
    if (beforePost)
        beforePost(*this);
    if (!editing())
        return; // BeforePost settled the row itself (cancelled or posted it)
    try {
        if (m_state == DatasetState::Insert) {
            m_recno = m_store->appendRecord(m_buf.data(), m_memoEdits);
        } else {
            m_store->writeRecord(m_recno, m_buf.data(), m_memoEdits);
            m_locked = false;
            m_store->unlockRecord(m_recno);
        }
    } catch (const xbase::LockError &) {
        lockFailed();
    } catch (const xbase::Error &e) {
        throw DataError(QString::fromUtf8(e.what()));
    }
    m_state = DatasetState::Browse;
    m_memoEdits.clear();
    m_modified = false;
    m_viewDirty = true;
    m_bof = m_eof = false;
    notify(Change::State);
    notify(Change::DataSet);
    syncDetails();
    if (afterPost)
        afterPost(*this);
}

void Dataset::cancel()
{
    checkActive();
    if (!editing())
        return;
    if (beforeCancel)
        beforeCancel(*this);
    const bool inserting = m_state == DatasetState::Insert;
    if (m_locked) {
        m_locked = false;
        m_store->unlockRecord(m_recno);
    }
    m_state = DatasetState::Browse;
    m_memoEdits.clear();
    m_modified = false;
    if (inserting)
        m_recno = m_recnoBeforeInsert;
    ensureView();
    const int i = m_recno ? findInView(m_recno) : -1;
    if (i >= 0)
        loadRow(i);
    else if (!m_view.empty())
        loadRow(std::clamp(m_pos, 0, int(m_view.size()) - 1));
    else
        emptyBuffer();
    notify(Change::State);
    notify(Change::Record);
    if (afterCancel)
        afterCancel(*this);
}

void Dataset::deleteRecord()
{
    checkActive();
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_readOnly)
        throw DataError(name() + QStringLiteral(": no se puede modificar un conjunto de datos de sólo lectura"));
    if (m_recno == 0 || recordCount() == 0)
        throw DataError(name() + QStringLiteral(": no hay ningún registro que borrar"));
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    const uint32_t recno = m_recno;
    // Deleting row after row (emptying a table) must not rebuild the whole view each time:
    // when the view is current and this write is the only change since, the row just
    // leaves it (hidden deleted rows pass no filter; nothing else moved).
    const bool viewCurrent = !m_viewDirty && !m_orderDirty && m_viewVersion == m_store->localVersion() &&
                             m_pos >= 0 && size_t(m_pos) < m_view.size() && m_view[size_t(m_pos)].recno == recno &&
                             !showDeleted();
    const uint64_t versionBefore = m_store->localVersion();
    if (!m_locked) {
        try {
            m_store->lockRecord(recno);
        } catch (const xbase::LockError &) {
            lockFailed();
        }
    }
    try {
        m_store->readRecord(recno, m_scratch.data());
        m_scratch[0] = '*';
        m_store->writeRecord(recno, m_scratch.data(), {});
    } catch (const xbase::Error &e) {
        m_locked = false;
        m_store->unlockRecord(recno);
        throw DataError(QString::fromUtf8(e.what()));
    } catch (...) {
        m_locked = false;
        m_store->unlockRecord(recno);
        throw;
    }
    m_locked = false;
    m_store->unlockRecord(recno);
    m_state = DatasetState::Browse;
    m_memoEdits.clear();
    m_modified = false;
    m_recno = 0;
    const bool dropOnly = viewCurrent && m_store->localVersion() == versionBefore + 1;
    if (dropOnly) {
        m_view.erase(m_view.begin() + m_pos);
        m_rowOffset[recno - 1] = UINT32_MAX;
        m_viewVersion = m_store->localVersion();
    } else {
        m_viewDirty = true;
        ensureView();
    }
    // The row that took the deleted one's place becomes current.
    if (m_view.empty()) {
        emptyBuffer();
        m_bof = m_eof = true;
    } else {
        const int i = dropOnly ? -1 : findInView(recno);
        loadRow(i >= 0 ? i : std::clamp(m_pos, 0, int(m_view.size()) - 1));
        m_bof = m_eof = false;
    }
    notify(Change::DataSet);
    syncDetails();
    if (afterDelete)
        afterDelete(*this);
    if (afterScroll)
        afterScroll(*this);
}

// ---------------------------------------------------------------------------------------
// Order, range, filter

QStringList Dataset::orderFields() const
{
    if (!m_indexFieldNames.isEmpty())
        return splitFields(m_indexFieldNames);
    if (m_store && !m_indexName.isEmpty()) {
        if (m_orderDirty)
            const_cast<Dataset *>(this)->compileOrder();
        QStringList out;
        for (int i : m_order->fields)
            out << QString::fromStdString(m_store->schema()[size_t(i)].name);
        return out;
    }
    return {};
}

void Dataset::setIndexName(const QString &tag)
{
    setOrder(tag, QString());
}

void Dataset::setIndexFieldNames(const QString &fields)
{
    setOrder(QString(), fields);
}

// A tag or a field list, never both. A new order drops the range (a detail keeps the one its
// master gives it).
void Dataset::setOrder(const QString &tag, const QString &fields)
{
    if (active())
        checkBrowseMode();
    m_indexName = tag;
    m_indexFieldNames = fields;
    m_orderDirty = m_viewDirty = true;
    if (!m_master)
        m_rangeActive = false;
    if (active()) {
        if (m_master)
            applyMasterRange();
        ensureView();
        if (!m_view.empty())
            loadRow(m_pos);
        else
            emptyBuffer();
        notify(Change::DataSet);
    }
}

void Dataset::setRange(const QVariantList &low, const QVariantList &high)
{
    checkActive();
    checkBrowseMode();
    m_rangeActive = true;
    m_rangeLow = low;
    m_rangeHigh = high;
    m_viewDirty = true;
    first();
}

void Dataset::cancelRange()
{
    checkActive();
    checkBrowseMode();
    if (!m_rangeActive)
        return;
    m_rangeActive = false;
    m_rangeLow.clear();
    m_rangeHigh.clear();
    m_viewDirty = true;
    ensureView();
    if (m_view.empty())
        emptyBuffer();
    else
        loadRow(m_pos);
    notify(Change::DataSet);
    syncDetails();
}

void Dataset::setFilter(const QString &expression)
{
    if (active())
        checkBrowseMode();
    xbase::Expression e;
    if (!expression.trimmed().isEmpty() && m_store) {
        try {
            e = xbase::Expression::compile(expression.toStdString(), m_store->schema());
        } catch (const xbase::Error &err) {
            throw DataError(QStringLiteral("%1: %2").arg(name(), QString::fromUtf8(err.what())));
        }
        if (e.type() != xbase::ExprType::Logical)
            throw DataError(QStringLiteral("%1: el filtro '%2' no es una condición").arg(name(), expression));
    }
    m_filterText = expression;
    m_filterExpr = std::move(e);
    m_viewDirty = true;
    if (active() && m_filtered)
        first();
}

void Dataset::setFilterCallback(std::function<bool(Dataset &)> accept)
{
    if (active())
        checkBrowseMode();
    m_filterCallback = std::move(accept);
    m_viewDirty = true;
    if (active() && m_filtered)
        first();
}

void Dataset::setFiltered(bool on)
{
    if (active())
        checkBrowseMode();
    if (m_filtered == on)
        return;
    m_filtered = on;
    m_viewDirty = true;
    if (active())
        first();
}

// ---------------------------------------------------------------------------------------
// Searching

namespace {

bool valuesMatch(const QVariant &fieldValue, const QVariant &wanted, const LocateOptions &o)
{
    const bool fNull = !fieldValue.isValid() || fieldValue.isNull();
    const bool wNull = !wanted.isValid() || wanted.isNull();
    if (fieldValue.typeId() == QMetaType::QString || (wanted.typeId() == QMetaType::QString && fNull)) {
        QString a = fNull ? QString() : fieldValue.toString();
        QString b = wNull ? QString() : wanted.toString();
        while (b.endsWith(' '))
            b.chop(1);
        const Qt::CaseSensitivity cs = o.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return o.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    if (fNull || wNull)
        return fNull && wNull;
    switch (fieldValue.typeId()) {
    case QMetaType::QDate:
        return fieldValue.toDate() == (wanted.typeId() == QMetaType::QDate ? wanted.toDate() : codec::parseDate(wanted.toString()));
    case QMetaType::Bool:
        return fieldValue.toBool() == wanted.toBool();
    default: {
        double w = 0;
        if (wanted.typeId() == QMetaType::QString) {
            if (!codec::parseNumber(wanted.toString(), w))
                return false;
        } else if (wanted.typeId() == qMetaTypeId<Currency>()) {
            w = wanted.value<Currency>().toDouble();
        } else {
            w = wanted.toDouble();
        }
        return fieldValue.toDouble() == w;
    }
    }
}

} // namespace

bool Dataset::locate(const QString &fields, const QVariantList &values, LocateOptions options)
{
    checkActive();
    checkBrowseMode();
    ensureView();
    const QStringList names = splitFields(fields);
    if (names.size() != values.size())
        throw DataError(name() + QStringLiteral(": Locate con distinto número de campos y valores"));
    std::vector<Field *> fs;
    for (const QString &n : names)
        fs.push_back(&fieldByName(n));
    const auto &schema = m_store->schema();
    std::vector<uint8_t> rec(schema.recordLength());
    for (size_t i = 0; i < m_view.size(); ++i) {
        readViewRecord(m_view[i].recno, rec.data());
        bool all = true;
        for (size_t k = 0; k < fs.size() && all; ++k) {
            const Field *f = fs[k];
            QVariant v;
            if (f->m_kind != FieldKind::Data)
                throw DataError(name() + QStringLiteral(": Locate sobre un campo calculado"));
            const auto &d = schema[size_t(f->m_index)];
            if (d.isMemo()) {
                const QByteArray b = m_store->readMemo(rec.data(), f->m_index);
                v = QString::fromUtf8(b);
            } else {
                v = codec::readValue(d, rec.data());
            }
            all = valuesMatch(v, values[qsizetype(k)], options);
        }
        if (all) {
            if (beforeScroll)
                beforeScroll(*this);
            loadRow(int(i));
            m_bof = m_eof = false;
            afterMove(true);
            return true;
        }
    }
    return false;
}

bool Dataset::findKey(const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    ensureView();
    const std::string key = rangeKey(values);
    for (size_t i = 0; i < m_view.size(); ++i) {
        if (m_view[i].key.compare(0, key.size(), key) == 0) {
            if (beforeScroll)
                beforeScroll(*this);
            loadRow(int(i));
            m_bof = m_eof = false;
            afterMove(true);
            return true;
        }
        if (!m_order->descending && m_view[i].key.compare(0, key.size(), key) > 0)
            break;
    }
    return false;
}

void Dataset::findNearest(const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    ensureView();
    const std::string key = rangeKey(values);
    if (m_view.empty())
        return;
    auto it = std::lower_bound(m_view.begin(), m_view.end(), key, [&](const Entry &e, const std::string &k) {
        return m_order->descending ? e.key.compare(0, k.size(), k) > 0 : e.key.compare(0, k.size(), k) < 0;
    });
    if (beforeScroll)
        beforeScroll(*this);
    m_eof = it == m_view.end();
    m_bof = false;
    loadRow(m_eof ? int(m_view.size()) - 1 : int(it - m_view.begin()));
    afterMove(true);
}

QVariant Dataset::lookup(const QString &keyFields, const QVariantList &values, const QString &resultField)
{
    checkActive();
    ensureView();
    const QStringList names = splitFields(keyFields);
    Field &result = fieldByName(resultField);
    if (result.m_kind != FieldKind::Data)
        throw DataError(name() + QStringLiteral(": búsqueda sobre un campo calculado"));
    const auto &schema = m_store->schema();
    std::vector<uint8_t> rec(schema.recordLength());
    auto resultOf = [&](uint32_t recno) -> QVariant {
        readViewRecord(recno, rec.data());
        const auto &d = schema[size_t(result.m_index)];
        if (d.isMemo()) {
            const QByteArray b = m_store->readMemo(rec.data(), result.m_index);
            return result.m_type == FieldType::Blob ? QVariant(b) : QVariant(QString::fromUtf8(b));
        }
        return codec::readValue(d, rec.data());
    };
    // Keyed search when the order starts with the key fields.
    if (m_order && m_order->kind == OrderDef::Fields && !m_order->descending && names.size() <= qsizetype(m_order->fields.size())) {
        bool leading = true;
        for (qsizetype i = 0; i < names.size() && leading; ++i)
            leading = sameName(QString::fromStdString(schema[size_t(m_order->fields[size_t(i)])].name), names[i]);
        if (leading) {
            const std::string key = rangeKey(values);
            auto it = std::lower_bound(m_view.begin(), m_view.end(), key, [&](const Entry &e, const std::string &k) {
                return e.key.compare(0, k.size(), k) < 0;
            });
            if (it != m_view.end() && it->key.compare(0, key.size(), key) == 0)
                return resultOf(it->recno);
            return {};
        }
    }
    std::vector<const xbase::FieldDesc *> ds;
    for (const QString &n : names) {
        const int i = schema.indexOf(n.toStdString());
        if (i < 0)
            throw DataError(QStringLiteral("%1: Campo '%2' no encontrado").arg(name(), n));
        ds.push_back(&schema[size_t(i)]);
    }
    for (const Entry &e : m_view) {
        readViewRecord(e.recno, rec.data());
        bool all = true;
        for (size_t k = 0; k < ds.size() && all; ++k)
            all = valuesMatch(codec::readValue(*ds[k], rec.data()), values[qsizetype(k)], {});
        if (all)
            return resultOf(e.recno);
    }
    return {};
}

// ---------------------------------------------------------------------------------------
// Master-detail

void Dataset::setMasterSource(Dataset *master, const QString &masterFields)
{
    if (m_master)
        m_master->detachDetail(this);
    m_master = master;
    m_masterFields = splitFields(masterFields);
    if (master)
        master->m_details.push_back(this);
    else
        m_rangeActive = false;
    if (active()) {
        checkBrowseMode();
        if (master)
            applyMasterRange();
        m_viewDirty = true;
        first();
    }
}

void Dataset::applyMasterRange()
{
    QVariantList values;
    const bool masterHasRow = m_master && m_master->active() &&
                              (m_master->state() == DatasetState::Insert || m_master->m_recno != 0);
    for (const QString &f : m_masterFields)
        values << (masterHasRow ? m_master->fieldByName(f).value() : QVariant());
    m_rangeActive = true;
    m_rangeLow = values;
    m_rangeHigh = values;
    m_viewDirty = true;
}

void Dataset::syncDetails()
{
    if (m_details.empty())
        return;
    if (controlsDisabled()) {
        m_detailsPending = true;
        return;
    }
    const auto details = m_details;
    for (Dataset *d : details) {
        if (!d->active())
            continue;
        d->checkBrowseMode();
        d->applyMasterRange();
        d->first();
    }
}

// ---------------------------------------------------------------------------------------
// Guards

TableLockGuard::~TableLockGuard()
{
    try {
        release();
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
}

void TableLockGuard::release()
{
    if (!m_ds)
        return;
    Dataset *ds = m_ds;
    m_ds = nullptr;
    ds->unlockTable();
}

CursorGuard::CursorGuard(Dataset &ds)
    : m_ds(ds), m_indexName(ds.indexName()), m_indexFieldNames(ds.indexFieldNames()), m_filter(ds.filter()),
      m_filtered(ds.filtered()), m_range(ds.hasRange()), m_low(ds.rangeLow()), m_high(ds.rangeHigh()),
      m_bookmark(ds.bookmark()), m_uncaught(std::uncaught_exceptions())
{
}

CursorGuard::~CursorGuard() noexcept(false)
{
    try {
        if (m_ds.editing())
            m_ds.cancel();
        if (m_ds.indexName() != m_indexName || m_ds.indexFieldNames() != m_indexFieldNames) {
            if (!m_indexFieldNames.isEmpty())
                m_ds.setIndexFieldNames(m_indexFieldNames);
            else
                m_ds.setIndexName(m_indexName);
        }
        if (m_ds.filter() != m_filter)
            m_ds.setFilter(m_filter);
        m_ds.setFiltered(m_filtered);
        if (m_ds.active() && !m_ds.masterSource()) {
            if (m_range)
                m_ds.setRange(m_low, m_high);
            else
                m_ds.cancelRange();
        }
        if (m_ds.active() && m_bookmark && m_ds.bookmarkValid(m_bookmark))
            m_ds.gotoBookmark(m_bookmark);
    } catch (...) {
        // While another exception unwinds, that one is the error to report; otherwise the
        // failure to restore reaches the caller.
        if (std::uncaught_exceptions() == m_uncaught)
            throw;
    }
}

} // namespace data
