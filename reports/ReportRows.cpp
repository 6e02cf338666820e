#include "reports/ReportRows.h"

#include "data/RecordCodec.h"
#include "data/RowAccess.h"
#include "data/DataError.h"
#include "data/Store.h"
#include "data/Table.h"
#include "xbase/Error.h"
#include "xbase/Index.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace reports {

RowReader::RowReader(std::shared_ptr<data::Store> store, const QString &file, const QStringList &fields, const QStringList &memos)
    : m_store(std::move(store)), m_fields(fields)
{
    data::RowAccess rows(m_store, file);
    for (const QString &f : fields) {
        int i = -1;
        try {
            i = rows.index(f.toLatin1().constData());
        } catch (...) {
            i = -1; // older works folders may lack a column; it reads as blank
        }
        m_idx.push_back(i);
        m_memo.push_back(memos.contains(f));
    }
    m_previous.resize(m_idx.size());
}

Rows RowReader::empty() const
{
    Rows out;
    out.fields = m_fields;
    for (int i = 0; i < m_fields.size(); ++i)
        out.col.insert(m_fields[i], i);
    return out;
}

void RowReader::append(Rows &out, const uint8_t *rec, uint32_t recno)
{
    const xbase::Schema &schema = m_store->schema();
    QVariantList row;
    row.reserve(qsizetype(m_idx.size()));
    for (size_t i = 0; i < m_idx.size(); ++i) {
        if (m_idx[i] < 0) {
            row.append(QVariant());
        } else if (m_memo[i]) {
            row.append(QString::fromUtf8(m_store->readMemo(rec, m_idx[i])));
        } else {
            // Rows one after another repeat most of their fields (works, budget, chapter,
            // unit): the value read for the same bytes is shared, not made again.
            const xbase::FieldDesc &f = schema[size_t(m_idx[i])];
            Last &last = m_previous[i];
            if (last.bytes.size() == f.length && std::memcmp(last.bytes.data(), rec + f.offset, f.length) == 0) {
                row.append(last.value);
                continue;
            }
            QVariant v = data::codec::readValue(f, rec);
            if (v.typeId() == QMetaType::QString)
                v = v.toString().trimmed();
            last.bytes.assign(reinterpret_cast<const char *>(rec + f.offset), f.length);
            last.value = v;
            row.append(std::move(v));
        }
    }
    out.rows.push_back(std::move(row));
    out.recno.push_back(recno);
}

namespace {

// Whether tag key `expression` is `leading` or begins with it and goes on with another part.
bool keyBeginsWith(QString expression, QString leading)
{
    expression = expression.toUpper().remove(QLatin1Char(' '));
    leading = leading.toUpper().remove(QLatin1Char(' '));
    return expression == leading || expression.startsWith(leading + QLatin1Char('+'));
}

// Records `recnos` (ascending) read in stretches of the file: records a few apart cost one
// read, not one each (small gaps read over, the buffer bounded). `take` gets each record that
// is there, deleted ones too.
template <typename Take>
void readInRuns(data::Store &store, const std::vector<uint32_t> &recnos, Take take)
{
    const size_t len = store.schema().recordLength();
    std::vector<uint8_t> run;
    for (size_t i = 0; i < recnos.size();) {
        size_t j = i + 1;
        while (j < recnos.size() && recnos[j] - recnos[j - 1] <= 8 && recnos[j] - recnos[i] < 1024)
            ++j;
        const uint32_t first = recnos[i], count = recnos[j - 1] - first + 1;
        run.resize(len * count);
        const uint32_t got = store.readRecords(first, count, run.data());
        for (size_t k = i; k < j; ++k) {
            const uint32_t at = recnos[k] - first;
            if (at < got)
                take(run.data() + len * at, recnos[k]);
        }
        i = j;
    }
}

// The records whose text field `f` may hold `key`, in record order, through a tag of `store`
// whose key begins with that field; false when the table has none.
bool recnosOfKey(data::Store &store, const QString &file, const xbase::FieldDesc &f, const QString &key,
                 std::vector<uint32_t> &recnos)
{
    const QString field = QString::fromStdString(f.name);
    for (const data::TagInfo &t : store.tags()) {
        if (t.descending || !t.forExpression.trimmed().isEmpty() || !keyBeginsWith(t.expression, field))
            continue;
        try {
            // Another process's writes are noticed before the keys are read.
            store.syncWithDisk();
            xbase::IndexTag *tag = store.indexTag(t.name);
            if (!tag)
                continue;
            std::string k;
            try {
                k = tag->keyFromValues({xbase::Value::fromString(key.toStdString())});
            } catch (const xbase::Error &) {
                return false;   // a text the table's characters cannot hold: the pass answers
            }
            xbase::CdxCursor c(tag->cdx());
            c.setScope(k, k);
            for (bool ok = c.first(); ok; ok = c.next())
                recnos.push_back(c.recno());
        } catch (const xbase::LockError &) {
            throw;
        } catch (const xbase::Error &e) {
            throw data::DataError(QStringLiteral("%1: %2").arg(file, QString::fromUtf8(e.what())));
        }
        std::sort(recnos.begin(), recnos.end());
        return true;
    }
    return false;
}

// Hands every live record of `store` whose `keyField` (when given) equals `key` to `take`, with
// its record number.
template <typename Take>
void eachRecord(const std::shared_ptr<data::Store> &store, const QString &file, const char *keyField, const QString &key,
                Take take)
{
    data::RowAccess rows(store, file);
    int keyIdx = -1;
    if (keyField)
        keyIdx = rows.index(keyField);
    const xbase::Schema &schema = store->schema();
    // One key of a text field a tag begins with (the reports of a works): its records alone,
    // each checked as the pass below checks it.
    if (keyIdx >= 0 && schema[size_t(keyIdx)].type == xbase::FieldType::Character) {
        const xbase::FieldDesc &f = schema[size_t(keyIdx)];
        std::vector<uint32_t> recnos;
        if (recnosOfKey(*store, file, f, key, recnos)) {
            readInRuns(*store, recnos, [&](const uint8_t *rec, uint32_t recno) {
                if (rec[0] != '*' && data::codec::decodeText(rec + f.offset, f.length).trimmed() == key)
                    take(rec, recno);
            });
            return;
        }
    }
    const uint32_t count = rows.count();
    // The file is read in blocks of records, not a record at a time.
    constexpr uint32_t kBlock = 256;
    const size_t length = schema.recordLength();
    std::vector<uint8_t> block(size_t(kBlock) * length);
    for (uint32_t first = 1; first <= count; first += kBlock) {
        const uint32_t got = store->readRecords(first, std::min(kBlock, count - first + 1), block.data());
        for (uint32_t k = 0; k < got; ++k) {
            const uint8_t *rec = block.data() + size_t(k) * length;
            if (rec[0] == '*')
                continue;
            if (keyIdx >= 0) {
                const xbase::FieldDesc &f = schema[size_t(keyIdx)];
                if (data::codec::decodeText(rec + f.offset, f.length).trimmed() != key)
                    continue;
            }
            take(rec, first + k);
        }
    }
}

} // namespace

// Reads every live record of `file` whose `keyField` (when given) equals `key`, keeping
// `fields` (memo fields by their text). A table the works folder lacks gives no rows.
Rows readRows(data::Connection &c, const QString &file, const QStringList &fields, const QStringList &memos,
              const char *keyField, const QString &key)
{
    if (!c.tableExists(file)) {
        Rows out;
        out.fields = fields;
        for (int i = 0; i < fields.size(); ++i)
            out.col.insert(fields[i], i);
        return out;
    }
    const std::shared_ptr<data::Store> store = c.openStore(file);
    RowReader reader(store, file, fields, memos);
    Rows out = reader.empty();
    out.rows.reserve(data::RowAccess(store, file).count());
    eachRecord(store, file, keyField, key, [&](const uint8_t *rec, uint32_t recno) { reader.append(out, rec, recno); });
    return out;
}

void readRows(data::Connection &c, const QString &file, const QStringList &fields, const QStringList &memos,
              const char *keyField, const QString &key, const std::function<void(const QVariantList &row)> &take)
{
    if (!c.tableExists(file))
        return;
    const std::shared_ptr<data::Store> store = c.openStore(file);
    RowReader reader(store, file, fields, memos);
    // One row at a time: its room serves the next one.
    Rows row = reader.empty();
    eachRecord(store, file, keyField, key, [&](const uint8_t *rec, uint32_t recno) {
        reader.append(row, rec, recno);
        take(row.rows.back());
        row.rows.clear();
        row.recno.clear();
    });
}

namespace {

// Whether `store` has the tag `tag` asks for: a tag with a condition or descending would leave
// records out or turn the ranges round.
bool serves(data::Store &store, const RangedRows::Tag &tag)
{
    for (const auto &t : store.tags())
        if (t.name.compare(tag.name, Qt::CaseInsensitive) == 0 && !t.descending && t.forExpression.trimmed().isEmpty() &&
            keyBeginsWith(t.expression, tag.leading))
            return true;
    return false;
}

// The stored fields of `schema` a report keeps (pictures left out), and which of them are memos.
void camposGuardados(const xbase::Schema &schema, QStringList &fields, QStringList &memos)
{
    for (size_t i = 0; i < schema.size(); ++i) {
        const xbase::FieldDesc &f = schema[i];
        if (f.type == xbase::FieldType::Binary || f.type == xbase::FieldType::Image)
            continue;
        const QString name = QString::fromStdString(f.name);
        fields << name;
        if (f.type == xbase::FieldType::Memo)
            memos << name;
    }
}

} // namespace

Rows readAllRows(data::Connection &c, const QString &file, const char *keyField, const QString &key)
{
    if (!c.tableExists(file))
        return Rows();
    QStringList fields, memos;
    camposGuardados(c.openStore(file)->schema(), fields, memos);
    return readRows(c, file, fields, memos, keyField, key);
}

RangedRows::RangedRows(data::Connection &c, const QString &file, const QString &order)
{
    if (!c.tableExists(file))
        return;
    const std::shared_ptr<data::Store> store = c.openStore(file);
    QStringList fields, memos;
    camposGuardados(store->schema(), fields, memos);
    m_reader = std::make_unique<RowReader>(store, file, fields, memos);
    m_rows = m_reader->empty();
    m_record.resize(store->schema().recordLength());
    m_cursor = std::make_unique<data::Table>(c, file);
    m_cursor->setIndexFieldNames(order);
    m_cursor->open();
}

RangedRows::RangedRows(data::Connection &c, const QString &file, const Tag &tag, const QStringList &fields)
{
    if (!c.tableExists(file))
        return;
    const std::shared_ptr<data::Store> store = c.openStore(file);
    if (!serves(*store, tag))
        return;
    QStringList campos = fields, memos;
    if (campos.isEmpty())
        camposGuardados(store->schema(), campos, memos);
    m_reader = std::make_unique<RowReader>(store, file, campos, memos);
    m_rows = m_reader->empty();
    m_record.resize(store->schema().recordLength());
    m_cursor = std::make_unique<data::Table>(c, file);
    m_cursor->setIndexName(tag.name);
    m_cursor->open();
    m_tagName = tag.name;
    m_showDeleted = c.showDeleted();
}

RangedRows::~RangedRows() = default;

std::vector<size_t> RangedRows::read(const QVariantList &low, const QVariantList &high)
{
    std::vector<size_t> out;
    if (!m_cursor)
        return out;
    m_cursor->setRange(low, high);
    for (m_cursor->first(); !m_cursor->eof(); m_cursor->next()) {
        m_reader->store().readRecord(m_cursor->recNo(), m_record.data());
        out.push_back(m_rows.rows.size());
        m_reader->append(m_rows, m_record.data(), m_cursor->recNo());
    }
    return out;
}

// The record numbers of the ranges read off the tag's keys alone (the records are read once,
// afterwards, in record order); false when the ranges hold values the keys are not made of here
// (then the cursor walks them).
bool RangedRows::recnosOfTag(const QString &tagName, const std::vector<std::pair<QVariantList, QVariantList>> &ranges,
                             std::vector<uint32_t> &recnos)
{
    auto valor = [](const QVariant &v, xbase::Value &out) {
        if (v.typeId() == QMetaType::QString) {
            out = xbase::Value::fromString(v.toString().toStdString());
            return true;
        }
        if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double) {
            out = xbase::Value::fromDouble(v.toDouble());
            return true;
        }
        if (v.typeId() == QMetaType::QDate && v.toDate().isValid()) {
            const QDate d = v.toDate();
            out = xbase::Value::fromYmd(d.year(), d.month(), d.day());
            return true;
        }
        return false;
    };
    std::vector<std::pair<std::vector<xbase::Value>, std::vector<xbase::Value>>> bounds;
    for (const auto &[low, high] : ranges) {
        if (low.size() != high.size())
            return false;
        std::vector<xbase::Value> lo(size_t(low.size())), hi(size_t(high.size()));
        for (qsizetype i = 0; i < low.size(); ++i)
            if (!valor(low[i], lo[size_t(i)]) || !valor(high[i], hi[size_t(i)]))
                return false;
        bounds.emplace_back(std::move(lo), std::move(hi));
    }
    data::Store &store = m_reader->store();
    try {
        // Another process's writes are noticed before the keys are read.
        store.syncWithDisk();
        xbase::IndexTag *tag = store.indexTag(tagName);
        if (!tag)
            return false;
        for (const auto &[lo, hi] : bounds) {
            xbase::CdxCursor c(tag->cdx());
            c.setScope(tag->keyFromValues(lo), tag->keyFromValues(hi));
            for (bool ok = c.first(); ok; ok = c.next())
                recnos.push_back(c.recno());
        }
    } catch (const xbase::LockError &) {
        throw;
    } catch (const xbase::Error &e) {
        throw data::DataError(QStringLiteral("%1: %2").arg(store.fileName(), QString::fromUtf8(e.what())));
    }
    return true;
}

bool RangedRows::alsoThrough(const Tag &tag, const std::vector<std::pair<QVariantList, QVariantList>> &ranges)
{
    if (!m_cursor || !serves(m_reader->store(), tag))
        return false;
    std::vector<uint32_t> recnos;
    if (!recnosOfTag(tag.name, ranges, recnos))
        return false;
    m_also.insert(m_also.end(), recnos.begin(), recnos.end());
    return true;
}

void RangedRows::readInRecordOrder(const std::vector<std::pair<QVariantList, QVariantList>> &ranges)
{
    if (!m_cursor)
        return;
    data::Store &store = m_reader->store();
    std::vector<uint32_t> recnos = std::move(m_also);
    m_also.clear();
    if (!recnosOfTag(m_tagName, ranges, recnos)) {
        for (const auto &[low, high] : ranges) {
            m_cursor->setRange(low, high);
            for (m_cursor->first(); !m_cursor->eof(); m_cursor->next())
                recnos.push_back(m_cursor->recNo());
        }
    }
    std::sort(recnos.begin(), recnos.end());
    recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
    readInRuns(store, recnos, [&](const uint8_t *rec, uint32_t recno) {
        if (rec[0] != '*' || m_showDeleted)
            m_reader->append(m_rows, rec, recno);
    });
}

ArbolFilas OrdenArbol(const Rows &rows)
{
    const size_t total = rows.rows.size();
    // The keys read once: sorting compares them many times.
    const int cMaster = rows.c("MASTER"), cNivel = rows.c("NIVEL"), cOrden = rows.c("ORDEN");
    std::vector<QString> master(total);
    std::vector<int> nivel(total);
    std::vector<double> orden(total);
    for (size_t i = 0; i < total; ++i) {
        const QVariantList &row = rows.rows[i];
        master[i] = cMaster < 0 ? QString() : row[cMaster].toString().trimmed();
        nivel[i] = cNivel < 0 ? 0 : row[cNivel].toInt();
        orden[i] = cOrden < 0 ? 0.0 : row[cOrden].toDouble();
    }
    ArbolFilas arbol;
    std::vector<int> &indices = arbol.orden;
    indices.resize(total);
    for (size_t i = 0; i < total; ++i)
        indices[i] = int(i);
    std::stable_sort(indices.begin(), indices.end(), [&](int a, int b) {
        const QString &ma = master[size_t(a)], &mb = master[size_t(b)];
        if (ma != mb)
            return ma < mb;
        if (nivel[size_t(a)] != nivel[size_t(b)])
            return nivel[size_t(a)] < nivel[size_t(b)];
        return orden[size_t(a)] < orden[size_t(b)];
    });
    for (int i : indices)
        if (nivel[size_t(i)] > 0)
            arbol.hijos[master[size_t(i)]].append(i);
    return arbol;
}

} // namespace reports
