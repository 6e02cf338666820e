#include "data/Dataset.h"

#include "data/Access.h"
#include "data/ConnectionBackend.h"
#include "data/RowLock.h"
#include "data/WriteScope.h"

#include "data/RecordCodec.h"
#include "xbase/CdxFile.h"
#include "xbase/Error.h"
#include "xbase/Index.h"
#include "xbase/KeyEncoding.h"
#include "xbase/ReadScope.h"

#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <optional>
#include <cstring>
#include <utility>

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

// Engine errors as the dataset's own (lock conflicts go on as they are). The dataset's name is
// only asked for when there is an error to name it in: walks call this for every row.
// An index another program left half-written when it was killed is rebuilt where a read
// meets it, and told; the read is made again on the whole index.
template <class F> auto engine(const Dataset &ds, F &&f) -> decltype(f())
{
    try {
        return f();
    } catch (const xbase::LockError &) {
        throw;
    } catch (const xbase::CorruptError &e) {
        if (!ds.store() || !repairIndexLeftHalfWritten(*ds.store()))
            throw DataError(QStringLiteral("%1: %2").arg(ds.name(), QString::fromUtf8(e.what())));
    } catch (const xbase::Error &e) {
        throw DataError(QStringLiteral("%1: %2").arg(ds.name(), QString::fromUtf8(e.what())));
    }
    try {
        return f();
    } catch (const xbase::LockError &) {
        throw;
    } catch (const xbase::Error &e) {
        throw DataError(QStringLiteral("%1: %2").arg(ds.name(), QString::fromUtf8(e.what())));
    }
}

bool keyPrefixBetween(const std::string &key, const std::string &low, const std::string &high)
{
    return key.compare(0, low.size(), low) >= 0 && key.compare(0, high.size(), high) <= 0;
}

// The "FIELD = 'text'" terms a filter ANDs together at its top level (none when it has an OR
// or a NOT there, or a term of another form): every row the filter passes has FIELD beginning
// with the text (trailing blanks and a closing "*" left out).
std::vector<std::pair<QString, QString>> equalityTerms(const QString &filter)
{
    std::vector<std::pair<QString, QString>> terms;
    const QString upper = filter.toUpper();
    auto wordAt = [&](qsizetype i, const QString &w) {
        if (upper.mid(i, w.size()) != w)
            return false;
        const bool dotted = w.startsWith('.');
        auto ident = [&](qsizetype k) { return k >= 0 && k < upper.size() && (upper[k].isLetterOrNumber() || upper[k] == '_'); };
        return dotted || (!ident(i - 1) && !ident(i + w.size()));
    };
    QStringList parts;
    qsizetype start = 0;
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < filter.size(); ++i) {
        const QChar c = filter[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '[') {
            return {};   // the third kind of string literal: not worth reading here
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (depth == 0) {
            for (const char *w : {".AND.", "AND"})
                if (wordAt(i, QLatin1String(w))) {
                    parts << filter.mid(start, i - start);
                    i += qsizetype(strlen(w)) - 1;
                    start = i + 1;
                    break;
                }
            for (const char *w : {".OR.", "OR", ".NOT.", "NOT", "!"})
                if (wordAt(i, QLatin1String(w)))
                    return {};
        }
    }
    parts << filter.mid(start);
    static const QRegularExpression term(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*==?\\s*(['\"])([^'\"]*)\\2\\s*$"));
    for (const QString &p : parts) {
        const auto m = term.match(p);
        if (!m.hasMatch())
            continue;
        QString text = m.captured(3);
        if (text.endsWith('*'))
            text.chop(1);
        while (text.endsWith(' '))
            text.chop(1);
        if (!text.isEmpty())
            terms.emplace_back(m.captured(1), text);
    }
    return terms;
}

} // namespace

struct Dataset::OrderDef {
    enum Kind { Natural, Fields, Expr } kind = Natural;
    std::vector<int> fields;
    xbase::Expression expr;
    xbase::Expression forExpr;
    bool descending = false;
    // The tag of the table that gives this order (when the store has it), and for keys made
    // of fields, the width of each field's part of the key.
    QString tagName;
    std::vector<uint16_t> partWidths;
    // "Dataset.FIELD" of each order field, for the messages of key values that do not fit,
    // made for the dataset's name `contextsFor` (seeks build keys on every lookup).
    std::vector<QString> contexts;
    QString contextsFor;
    const QString &context(const Dataset &ds, const xbase::Schema &schema, size_t part)
    {
        const QString name = ds.name();
        if (contexts.size() != fields.size() || contextsFor != name) {
            contexts.clear();
            for (int f : fields)
                contexts.push_back(name + '.' + QString::fromStdString(schema[size_t(f)].name));
            contextsFor = name;
        }
        return contexts[part];
    }
};

// Rows a walk passes over without reading them: a bit per record of the table, set where the
// record is refused (deletion mark, the view's filter). Made in one pass in record order, which
// costs less than reading rows one by one in key order once a walk goes over more than a few
// thousand of them (a count, a scroll bar dragged to the end, a filter few rows pass).
struct RefusedRows : Store::Note {
    std::vector<uint64_t> bits;
    uint32_t records = 0;
    uint32_t refused = 0;
    bool test(uint32_t recno) const
    {
        return (bits[(recno - 1) >> 6] >> ((recno - 1) & 63)) & 1;
    }
    void set(uint32_t recno, bool on)
    {
        uint64_t &w = bits[(recno - 1) >> 6];
        const uint64_t m = uint64_t(1) << ((recno - 1) & 63);
        if (bool(w & m) != on)
            refused += on ? 1 : uint32_t(-1);
        w = on ? w | m : w & ~m;
    }
    void grow(uint32_t count)
    {
        records = count;
        bits.resize((size_t(count) + 63) / 64, 0);
    }
};

namespace {

// A tag of a store whose key begins with some fields (in whatever order they are given):
// ascending, over every row, keeping every key. A seek on it finds the rows holding given
// values of those fields (keyTagFor).
struct KeyTag {
    QString name;
    std::vector<int> fields;   // the tag's leading fields, in its order
    std::vector<int> valueOf;  // for each of them, the index of its value among `names`
    size_t width = 0;          // the width of their part of the key
};

} // namespace

struct Dataset::Walk {
    // Lookups into this dataset, resolved once for its order: which fields, in which order
    // of the key, and the result field (lookup fields ask for every row read).
    struct LookupPlan {
        QString keyFields, resultField;
        uint64_t orderGen = 0;
        Field *result = nullptr;
        bool keyed = false;                     // the order starts with the key fields
        std::vector<int> keyOrder;              // keyed: the value for each leading order field
        std::vector<const xbase::FieldDesc *> descs;   // the key fields, for a search row by row
        QString missing;                        // a key field the table does not have
        // Not keyed: another tag of the table whose key begins with the key fields (ascending,
        // every row, no condition) finds the candidates without walking the view.
        QString byTag;
        std::vector<int> byTagFields;           // that tag's leading fields, in its order
        std::vector<int> byTagValue;            // for each of them, the index of its value
        size_t byTagWidth = 0;                  // the width of their part of the tag's key
    };
    // Shared: a plan stays alive through the lookup using it, whatever lookups the fields it
    // calculates make meanwhile.
    std::vector<std::shared_ptr<const LookupPlan>> lookupPlans;
    // Searches of the whole table (tableHasRow), resolved once per open: the key fields and the
    // tag that finds them, whatever the order.
    struct RowProbe {
        QString keyFields;
        std::vector<const xbase::FieldDesc *> descs;
        std::optional<KeyTag> tag;
    };
    std::vector<RowProbe> rowProbes;
    uint64_t orderGen = 0;                      // moves with every compiled order
    // The key fields of this dataset's lookup fields, by calculated slot (resolved when
    // first needed after opening: fields change only while closed).
    std::vector<std::vector<Field *>> lookupKeys;
    std::vector<uint8_t> keyRecord;             // where seek keys are laid out
    // Whether the last acceptEntry read its row into m_probe (and not from refused rows).
    bool probeRead = false;

    // The row last read into m_probe: its record number, the store's version then, and how
    // many rows have been read into it so far. A move that lands on the row it has just read
    // to test it copies it from there rather than reading it again (probeMark, loadRef).
    uint32_t probeRecno = 0;
    uint64_t probeVersion = 0;
    uint64_t probeReads = 0;
    // The last row read into m_probe was counted in rowsRead (read to be tested).
    bool probeCounted = false;
    // For the next loadRef: the probe may serve when read after this mark (probeReads then).
    uint64_t probedSince = UINT64_MAX;
    static void load(Dataset &ds, const RowRef &row, uint64_t since)
    {
        ds.m_walk->probedSince = since;
        ds.loadRef(row);
    }
    static void load(Dataset &ds, int pos, uint64_t since)
    {
        load(ds, {ds.m_view[size_t(pos)], pos, {}}, since);
    }
    static const uint8_t *readProbe(Dataset &ds, uint32_t recno, bool counted)
    {
        Walk &w = *ds.m_walk;
        w.probeRecno = 0;
        ds.m_store->readRecord(recno, ds.m_probe.data());
        w.probeRecno = recno;
        w.probeVersion = ds.m_store->localVersion();
        ++w.probeReads;
        w.probeCounted = counted;
        if (counted)
            ++w.rowsRead;
        return ds.m_probe.data();
    }
    // m_probe holds record `recno` as the store gives it now, read after mark `since`.
    static bool probeHolds(const Dataset &ds, uint32_t recno, uint64_t since)
    {
        const Walk &w = *ds.m_walk;
        return w.probeReads > since && w.probeRecno == recno && recno != 0 &&
               w.probeVersion == ds.m_store->localVersion();
    }
    // Record `recno` into the row buffer: from m_probe when it was read there after mark
    // `since` (that read then served the move, and is no longer counted as a row not shown),
    // else from the store.
    static void readRow(Dataset &ds, uint32_t recno, uint64_t since)
    {
        Walk &w = *ds.m_walk;
        if (probeHolds(ds, recno, since)) {
            std::memcpy(ds.m_buf.data(), ds.m_probe.data(), ds.m_buf.size());
            if (std::exchange(w.probeCounted, false) && w.rowsRead > 0)
                --w.rowsRead;
        } else {
            ds.readViewRecord(recno, ds.m_buf.data());
        }
    }

    // The view's end, once its row count is known (a grid's count, a Last): the record
    // numbers walked back from its last row (tail[0] is the last row, at position count - 1),
    // so that the end of a long view is shown without walking it from the top. When the walk
    // from the top meets it, the view is whole.
    std::vector<uint32_t> tail;
    std::unique_ptr<xbase::CdxCursor> tailFill;   // where the walk back goes on
    void dropTail()
    {
        tail.clear();
        tailFill.reset();
    }
    // The record at view position `pos` when already walked (from the top or back from the end).
    static bool knownAt(const Dataset &ds, size_t pos, uint32_t &recno)
    {
        if (pos < ds.m_view.size()) {
            recno = ds.m_view[pos];
            return true;
        }
        const Walk &w = *ds.m_walk;
        if (ds.m_viewComplete || w.count < 0 || w.tail.empty() || pos >= size_t(w.count) ||
            pos < size_t(w.count) - w.tail.size())
            return false;
        recno = w.tail[size_t(w.count) - 1 - pos];
        return true;
    }
    // The walk from the top and the walk back meet: the view is whole.
    static bool joinTail(Dataset &ds)
    {
        Walk &w = *ds.m_walk;
        if (w.tail.empty() || w.count < 0 || ds.m_view.size() + w.tail.size() < size_t(w.count))
            return false;
        const size_t fromTail = size_t(w.count) - ds.m_view.size();
        ds.m_view.insert(ds.m_view.end(), w.tail.rend() - ptrdiff_t(fromTail), w.tail.rend());
        ds.m_viewComplete = true;
        ds.m_fill.reset();
        w.dropTail();
        return true;
    }
    // Walks back from the end of the view until `rows` rows of its end are known (or the
    // view is whole); false when the count is not known or the walk cannot tell.
    static bool ensureTail(Dataset &ds, size_t rows)
    {
        Walk &w = *ds.m_walk;
        if (ds.m_viewComplete || w.count < 0)
            return false;
        const size_t threshold = passThreshold(*ds.m_store);
        return engine(ds, [&] {
            xbase::ReadScope look;
            askTag(ds);
            if (ds.m_viewComplete)
                return true;
            while (w.tail.size() < rows) {
                if (joinTail(ds))
                    return true;
                bool ok;
                if (!w.tailFill) {
                    w.tailFill = std::make_unique<xbase::CdxCursor>(ds.m_walkTag->cdx());
                    ds.scopeCursor(*w.tailFill);
                    ok = w.tailFill->last();
                } else {
                    ok = w.tailFill->prev();
                }
                if (!ok) {
                    // The top reached before the count: the count was not the walk's.
                    w.dropTail();
                    return false;
                }
                if (ds.acceptEntry(w.tailFill->recno()))
                    w.tail.push_back(w.tailFill->recno());
                if (w.rowsRead > threshold && !current(ds) && makeRefused(ds) && filtering(ds)) {
                    viewFromAccepted(ds);
                    if (ds.m_viewComplete)
                        return true;
                }
            }
            joinTail(ds);
            return true;
        });
    }
    // The record at view position `pos`, walking from whichever end of the view is nearer;
    // false when the view has no such position.
    static bool rowAt(Dataset &ds, size_t pos, uint32_t &recno)
    {
        if (knownAt(ds, pos, recno))
            return true;
        Walk &w = *ds.m_walk;
        if (!ds.m_viewComplete && w.count >= 0) {
            if (pos >= size_t(w.count))
                return false;
            const size_t fromEnd = size_t(w.count) - pos;
            const size_t backward = fromEnd > w.tail.size() ? fromEnd - w.tail.size() : 0;
            const size_t forward = pos + 1 > ds.m_view.size() ? pos + 1 - ds.m_view.size() : 0;
            if (backward < forward && ensureTail(ds, fromEnd) && knownAt(ds, pos, recno))
                return true;
        }
        // A walk one row past what is known (a rule stepping through the rows) lays out a few
        // rows ahead, more the longer it goes on: each stretch of the index is asked for once,
        // not once a row.
        // Only where a row is let through without reading it: the rows shown are read anyway.
        size_t want = pos + 1;
        if (pos == ds.m_view.size() && ((!filtering(ds) && ds.showDeleted()) || current(ds)))
            want += std::min<size_t>(pos, 63);
        ds.ensurePrefix(want);
        if (ds.m_view.size() < pos + 1)
            return false;
        recno = ds.m_view[pos];
        return true;
    }

    // The refused rows the walk of the view goes by: the deletion marks the cursors of the
    // store share (no filter), or the view's own (deletion marks and filter expression).
    std::shared_ptr<RefusedRows> refused;
    // Rows the walks of this cursor read one by one to test them and did not show, since the
    // refused rows were last made (a row shown is read anyway). Their reads add up over the
    // views that start again after every write, which the refused rows, kept current through
    // this cursor's writes, spare.
    size_t rowsRead = 0;
    // Whether this walk has asked whether a tag serves the filter (askTag).
    bool tagAsked = false;
    // Rows in the view, when known without having walked all of them (-1 unknown).
    int count = -1;
    // The current row's tag key (m_curKey) is taken from the row when first needed: stepping
    // along walked rows never needs it.
    bool keyPending = false;
    // Takes it now, while the buffer still holds the row as it was reached.
    static void settleKey(Dataset &ds)
    {
        if (!ds.m_walk->keyPending)
            return;
        ds.m_walk->keyPending = false;
        if (ds.tagView() && ds.m_recno != 0)
            ds.m_curKey = ds.tagKeyOf(ds.m_buf.data(), ds.m_recno);
    }

    // Rows read one at a time beyond which a pass in record order is cheaper.
    static size_t passThreshold(Store &store)
    {
        const uint64_t bytes = uint64_t(store.recordCount()) * store.schema().recordLength();
        return std::max<size_t>(2048, size_t(bytes / 32768));
    }

    // Calls `row(recno, record)` for every record of the table, in record order.
    template <class F> static void pass(Store &store, F &&row)
    {
        const uint32_t n = store.recordCount();
        const size_t len = store.schema().recordLength();
        const uint32_t block = uint32_t(std::max<size_t>(1, (size_t(1) << 20) / std::max<size_t>(1, len)));
        std::vector<uint8_t> buf(size_t(block) * len);
        for (uint32_t first = 1; first <= n;) {
            const uint32_t got = store.readRecords(first, std::min(block, n - first + 1), buf.data());
            if (got == 0)
                break;
            for (uint32_t i = 0; i < got; ++i)
                row(first + i, buf.data() + size_t(i) * len);
            first += got;
        }
    }

    // What the view's own refused rows were made for: the filter (its generation; 0 for the
    // deletion marks alone) and whether deleted rows show.
    uint64_t filterGen = 1;
    uint64_t refusedFilterGen = 0;
    bool refusedShowDeleted = false;

    // Whether the view refuses rows for more than their deletion mark.
    static bool filtering(const Dataset &ds)
    {
        return ds.m_filtered && (ds.m_filterExpr.valid() || ds.m_filterCallback);
    }
    // The refused rows the walk can go by now (null: read the rows).
    static RefusedRows *current(Dataset &ds)
    {
        Walk &w = *ds.m_walk;
        if ((!w.refused || w.refused->version != ds.m_store->localVersion()) && !adoptMarks(ds))
            return nullptr;
        // Rows a filter refused are no guide once the filter is off, nor the other way round.
        if (w.refusedFilterGen != (filtering(ds) ? w.filterGen : 0))
            return nullptr;
        if (filtering(ds) && w.refusedShowDeleted != ds.showDeleted())
            return nullptr;
        return w.refused.get();
    }
    // Without a filter, the deletion marks another cursor of the store made (and keeps current
    // through its writes) serve this walk too.
    static bool adoptMarks(Dataset &ds)
    {
        if (filtering(ds))
            return false;
        const std::shared_ptr<Store::Note> &note = ds.m_store->note();
        if (!note || note->version != ds.m_store->localVersion())
            return false;
        auto marks = std::dynamic_pointer_cast<RefusedRows>(note);
        if (!marks)
            return false;
        Walk &w = *ds.m_walk;
        w.refused = std::move(marks);
        w.refusedFilterGen = 0;
        return true;
    }
    // Makes the refused rows of the view by a pass over the table; false when a filter
    // callback decides (it is called for the rows the walk reaches, never for the others).
    static bool makeRefused(Dataset &ds)
    {
        if (current(ds))
            return true;
        Walk &w = *ds.m_walk;
        if (!filtering(ds)) {
            w.refused = deletionMarks(*ds.m_store);
            w.refusedFilterGen = 0;
            w.rowsRead = 0;
            return true;
        }
        if (ds.m_filterCallback)
            return false;
        w.rowsRead = 0;
        auto own = std::make_shared<RefusedRows>();
        own->grow(ds.m_store->recordCount());
        if (!refusedFromTag(ds, *own))
            pass(*ds.m_store, [&](uint32_t recno, const uint8_t *rec) {
                if (!ds.acceptRecord(rec, recno))
                    own->set(recno, true);
            });
        own->version = ds.m_store->localVersion();
        w.refused = own;
        w.refusedFilterGen = w.filterGen;
        w.refusedShowDeleted = ds.showDeleted();
        return true;
    }
    // After this cursor wrote record `recno` (held in `rec`) as the only change since
    // `before`: the refused rows that were current stay so.
    static void wrote(Dataset &ds, uint64_t before, RefusedRows *own, uint32_t recno, const uint8_t *rec)
    {
        Store &store = *ds.m_store;
        if (store.localVersion() != before + 1)
            return;
        if (auto marks = std::dynamic_pointer_cast<RefusedRows>(store.note()); marks && marks->version == before) {
            marks->grow(store.recordCount());
            marks->set(recno, rec[0] == '*');
            marks->version = store.localVersion();
        }
        if (own && own->version == before && own != store.note().get()) {
            own->grow(store.recordCount());
            own->set(recno, !ds.acceptRecord(rec, recno));
            own->version = store.localVersion();
        }
    }

    static bool countByKeys(Dataset &ds);

    // A filter asking a field for a value ("TIPO = '4'", alone or ANDed with other terms) over
    // a table with a tag on that field: the rows the tag holds for the value are the only
    // candidates, the others are refused unread.
    struct TagScope {
        xbase::IndexTag *tag = nullptr;
        std::string prefix;
        uint64_t rows = 0;
    };
    // The tag that narrows the filter's candidates most, when it leaves fewer than `limit`
    // rows. `stepping`: the keys are counted one by one and no further than the limit (a
    // small limit, asked before any row is read), rather than page by page to the scope's end.
    static TagScope narrowestTag(Dataset &ds, uint64_t limit, bool stepping)
    {
        Store &store = *ds.m_store;
        const auto &schema = store.schema();
        TagScope best;
        uint64_t bestCount = limit;
        const std::vector<TagInfo> tags = store.tags();
        for (const auto &[field, text] : equalityTerms(ds.m_filterText)) {
            const int fi = schema.indexOf(field.toStdString());
            if (fi < 0 || schema[size_t(fi)].type != xbase::FieldType::Character)
                continue;
            QByteArray bytes;
            try {
                bytes = codec::encodeText(text, ds.name());
            } catch (const std::exception &) {
                continue;
            }
            if (bytes.size() > schema[size_t(fi)].length)
                continue;
            for (const auto &t : tags) {
                // A descending tag holds the same keys: its scope on a value finds the same rows.
                // A unique one holds one row of each key: rows of a repeated value are missing.
                if (t.unique || !t.forExpression.trimmed().isEmpty() ||
                    !sameName(t.expression.section('+', 0, 0).trimmed(), field))
                    continue;
                xbase::IndexTag *tag = store.indexTag(t.name);
                if (!tag)
                    continue;
                const std::string prefix(bytes.constData(), size_t(bytes.size()));
                xbase::CdxCursor c(tag->cdx());
                c.setScope(prefix, prefix);
                const uint64_t n = engine(ds, [&] {
                    if (!stepping)
                        return c.keyCount();
                    xbase::ReadScope look;
                    uint64_t k = 0;
                    for (bool ok = c.first(); ok && k < bestCount; ok = c.next())
                        ++k;
                    return k;
                });
                if (n < bestCount) {
                    best = {tag, prefix, n};
                    bestCount = n;
                }
            }
        }
        return best;
    }
    // Refuses every row but those `scope` holds that the view's tests pass (read in record
    // order, as the tag keeps equal keys).
    static void refusedFromTag(Dataset &ds, RefusedRows &own, const TagScope &scope)
    {
        Store &store = *ds.m_store;
        const uint32_t records = own.records;
        std::fill(own.bits.begin(), own.bits.end(), ~uint64_t(0));
        if (records % 64)
            own.bits.back() = (uint64_t(1) << (records % 64)) - 1;
        own.refused = records;
        xbase::CdxCursor c(scope.tag->cdx());
        c.setScope(scope.prefix, scope.prefix);
        std::vector<uint8_t> rec(store.schema().recordLength());
        engine(ds, [&] {
            xbase::ReadScope look;
            for (bool ok = c.first(); ok; ok = c.next()) {
                const uint32_t recno = c.recno();
                if (recno < 1 || recno > records)
                    continue;
                store.readRecord(recno, rec.data());
                if (ds.acceptRecord(rec.data(), recno))
                    own.set(recno, false);
            }
        });
    }
    static bool refusedFromTag(Dataset &ds, RefusedRows &own)
    {
        // Beyond a quarter of the table, the pass in record order is cheaper.
        const TagScope scope = narrowestTag(ds, uint64_t(own.records) / 4 + 1, false);
        if (!scope.tag)
            return false;
        refusedFromTag(ds, own, scope);
        return true;
    }
    // Once per walk of the view, before its first row: when a tag serves the filter with
    // few rows, the refused rows come from it at once (and the view too, when it is that
    // small), so that a filter few rows pass reads those rows and not a prefix of the view's
    // order first. Few: fewer than the walk would read one by one before turning to the
    // refused rows, and few enough that reading them costs less than finding a screenful of
    // rows among the others (n candidates in r records: n reads against 32 r / n), nor than
    // the keys of the view's range (a detail's few rows).
    static void askTag(Dataset &ds)
    {
        Walk &w = *ds.m_walk;
        if (w.tagAsked)
            return;
        w.tagAsked = true;
        if (!filtering(ds) || ds.m_filterCallback || current(ds))
            return;
        const uint32_t records = ds.m_store->recordCount();
        const uint64_t limit = std::min<uint64_t>(passThreshold(*ds.m_store),
                                                  std::max<uint64_t>(64, uint64_t(std::sqrt(32.0 * records))));
        const TagScope scope = narrowestTag(ds, limit, true);
        if (!scope.tag)
            return;
        if (ds.m_ranged) {
            xbase::CdxCursor c(ds.m_walkTag->cdx());
            ds.scopeCursor(c);
            xbase::ReadScope look;
            uint64_t keys = 0;
            for (bool ok = c.first(); ok && keys <= scope.rows; ok = c.next())
                ++keys;
            if (keys <= scope.rows)
                return;
        }
        auto own = std::make_shared<RefusedRows>();
        own->grow(records);
        refusedFromTag(ds, *own, scope);
        own->version = ds.m_store->localVersion();
        w.refused = own;
        w.refusedFilterGen = w.filterGen;
        w.refusedShowDeleted = ds.showDeleted();
        viewFromAccepted(ds);
    }

    // When few rows of the table pass (a filter), the view is those of them the tag and the
    // range hold, sorted by their keys: no need to walk every key of the tag to find them.
    static void viewFromAccepted(Dataset &ds)
    {
        const RefusedRows *refused = current(ds);
        // A unique tag holds one row of each key: an accepted row may have no key of its own.
        if (!refused || ds.m_viewComplete || refused->records - refused->refused > passThreshold(*ds.m_store) ||
            ds.m_walkTag->cdx().options().unique)
            return;
        std::vector<std::pair<std::string, uint32_t>> rows;
        std::vector<uint8_t> rec(ds.m_store->schema().recordLength());
        for (size_t w = 0; w < refused->bits.size(); ++w) {
            uint64_t accepted = ~refused->bits[w];
            if (w + 1 == refused->bits.size() && refused->records % 64)
                accepted &= (uint64_t(1) << (refused->records % 64)) - 1;
            for (; accepted; accepted &= accepted - 1) {
                const uint32_t recno = uint32_t(w * 64 + size_t(std::countr_zero(accepted)) + 1);
                ds.m_store->readRecord(recno, rec.data());
                const xbase::RecordContext ctx{&ds.m_store->schema(), rec.data(), recno};
                if (!engine(ds, [&] { return ds.m_walkTag->includes(ctx); }))
                    continue;
                std::string key = ds.tagKeyOf(rec.data(), recno);
                if (ds.m_ranged && !keyPrefixBetween(key, ds.m_rangeLowKey, ds.m_rangeHighKey))
                    continue;
                rows.emplace_back(std::move(key), recno);
            }
        }
        // The tag's order: keys, equal keys by record number; a descending tag walks it backwards.
        std::sort(rows.begin(), rows.end());
        if (ds.m_walkTag->cdx().descending())
            std::reverse(rows.begin(), rows.end());
        ds.m_view.clear();
        ds.m_view.reserve(rows.size());
        for (const auto &r : rows)
            ds.m_view.push_back(r.second);
        ds.m_viewComplete = true;
        ds.m_fill.reset();
        ds.m_walk->dropTail();
        ds.m_walk->count = int(ds.m_view.size());
    }

    // The store's deletion marks, made when missing or out of date.
    static std::shared_ptr<RefusedRows> deletionMarks(Store &store)
    {
        auto marks = std::dynamic_pointer_cast<RefusedRows>(store.note());
        if (marks && marks->version == store.localVersion())
            return marks;
        marks = std::make_shared<RefusedRows>();
        marks->grow(store.recordCount());
        pass(store, [&](uint32_t recno, const uint8_t *rec) {
            if (rec[0] == '*')
                marks->set(recno, true);
        });
        marks->version = store.localVersion();
        store.note() = marks;
        return marks;
    }
};

Dataset::Dataset(QObject *parent) : QObject(parent), m_walk(std::make_unique<Walk>()) {}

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
    m_probe.assign(schema.recordLength(), ' ');
    m_walkTag = nullptr;
    m_fill.reset();
    m_walk = std::make_unique<Walk>();
    codec::blankRecord(schema, m_buf.data());
    m_orderDirty = m_viewDirty = true;
    m_filterExpr = xbase::Expression();
}

Field *Dataset::findField(const QString &name) const
{
    // Field names are kept in capitals and mostly asked for so: an exact compare finds them
    // without folding case (rules and calculated fields ask for fields on every row).
    for (const auto &f : m_fields)
        if (f->m_name == name)
            return f.get();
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

const QString &Dataset::context(const Field &f) const
{
    // Kept on the field and made again only when the dataset was renamed since: every
    // write of a field would otherwise build the text its messages might need.
    const QString n = name();
    const QString &fn = f.fieldName();
    QString &c = f.m_context;
    if (c.size() != n.size() + 1 + fn.size() || !c.startsWith(n) || c.at(n.size()) != QLatin1Char('.')
        || QStringView(c).mid(n.size() + 1) != fn)
        c = n + QLatin1Char('.') + fn;
    return c;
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
    // A value typed sets off lookups again and again: its rules, the row's calculated fields,
    // the details moved to it and their rows' lookups. One look at each file between them (a
    // write of the rules makes the files be looked at afresh).
    xbase::ReadScope look;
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
    // The bytes the field had, to put back when its validation refuses the value.
    std::vector<uint8_t> oldBytes;
    if (f.onValidate)
        oldBytes.assign(m_buf.begin() + d.offset, m_buf.begin() + d.offset + d.length);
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
        codec::writeValue(d, m_buf.data(), value, context(f), f.displayLabel());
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
    m_walk->lookupKeys.clear();
    m_walk->rowProbes.clear();
    m_orderDirty = m_viewDirty = true;
    try {
        // One look at the table and its index for the whole open (their tags are asked for
        // again and again while the view is laid out).
        xbase::ReadScope look;
        if (!m_filterText.isEmpty() && !m_filterExpr.valid())
            setFilter(m_filterText);
        m_state = DatasetState::Browse;
        if (m_master)
            applyMasterRange();
        WriteScope::beforeReading(m_store);
        m_store->syncWithDisk();
        const uint64_t mark = m_walk->probeReads;
        if (m_orderDirty)
            compileOrder();
        m_pos = 0;
        m_bof = true;
        if (m_order->kind == OrderDef::Natural) {
            // In the table's own order the first row is the first one read that the view lets
            // through; the view itself is laid out when something needs it. A cursor opened
            // only to be given an order (or a range) straight away never reads the whole table.
            const uint32_t n = m_store->recordCount();
            uint32_t first = 0;
            for (uint32_t r = 1; r <= n && !first; ++r)
                if (acceptRecord(Walk::readProbe(*this, r, false), r))
                    first = r;
            m_eof = first == 0;
            m_viewDirty = true;
            if (m_eof)
                emptyBuffer();
            else
                Walk::load(*this, {first, 0, {}}, mark);
        } else {
            ensureView();
            m_eof = !ensurePrefix(1);
            if (m_eof)
                emptyBuffer();
            else
                Walk::load(*this, 0, mark);
        }
    } catch (...) {
        m_state = DatasetState::Inactive;
        throw;
    }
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
    m_fill.reset();
    m_walk->dropTail();
    m_walkTag = nullptr;
    m_curKey.clear();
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
    WriteScope::beforeLocking(m_store);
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

namespace {

// A key made of fields joined by "+" (character fields as they are, dates through DTOS,
// numbers through STR; a lone date or number as itself) orders and ranges as the same fields
// would. Gives the fields and the width each part takes in the key; false for anything else.
bool simpleKey(const QString &expression, const xbase::Schema &schema, std::vector<int> &fields,
               std::vector<uint16_t> &widths)
{
    fields.clear();
    widths.clear();
    const QStringList parts = expression.split('+');
    for (QString part : parts) {
        part = part.trimmed().toUpper();
        QString inner = part;
        for (const char *fn : {"DTOS(", "STR("})
            if (part.startsWith(QLatin1String(fn)) && part.endsWith(')'))
                inner = part.mid(int(strlen(fn)), part.size() - int(strlen(fn)) - 1).trimmed();
        const int i = schema.indexOf(inner.toStdString());
        if (i < 0)
            return false;
        const auto &d = schema[size_t(i)];
        const bool wrapped = inner != part;
        if (d.isMemo())
            return false;
        if (wrapped && part.startsWith(QLatin1String("DTOS")) && d.type != xbase::FieldType::Date)
            return false;
        if (wrapped && part.startsWith(QLatin1String("STR")) && d.type != xbase::FieldType::Numeric &&
            d.type != xbase::FieldType::Integer)
            return false;
        uint16_t width = 0;
        if (!wrapped && d.type != xbase::FieldType::Character) {
            // Dates and numbers as themselves key as 8 bytes, and only alone.
            if (parts.size() != 1 || d.type == xbase::FieldType::Logical)
                width = 0;
            else
                width = 8;
        } else if (!wrapped) {
            width = d.length;
        } else if (part.startsWith(QLatin1String("DTOS"))) {
            width = 8;
        } else {
            try {
                width = xbase::Expression::compile(part.toStdString(), schema).width();
            } catch (const xbase::Error &) {
                width = 0;
            }
        }
        fields.push_back(i);
        widths.push_back(width);
    }
    return !fields.empty();
}

std::optional<KeyTag> keyTagFor(Store &store, const QStringList &names)
{
    const auto &schema = store.schema();
    for (const auto &t : store.tags()) {
        if (t.descending || t.unique || !t.forExpression.trimmed().isEmpty() || !store.indexTag(t.name))
            continue;
        std::vector<int> fs;
        std::vector<uint16_t> ws;
        if (!simpleKey(t.expression, schema, fs, ws) || fs.size() < size_t(names.size()))
            continue;
        std::vector<int> valueOf;
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (ws[size_t(i)] == 0)
                break;
            const QString tagField = QString::fromStdString(schema[size_t(fs[size_t(i)])].name);
            qsizetype k = 0;
            while (k < names.size() && !sameName(tagField, names[k]))
                ++k;
            if (k == names.size())
                break;
            valueOf.push_back(int(k));
        }
        if (valueOf.size() != size_t(names.size()))
            continue;
        KeyTag out;
        out.name = t.name;
        out.fields.assign(fs.begin(), fs.begin() + names.size());
        for (qsizetype i = 0; i < names.size(); ++i)
            out.width += ws[size_t(i)];
        out.valueOf = std::move(valueOf);
        return out;
    }
    return std::nullopt;
}

} // namespace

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
        // The tag whose key is exactly these fields gives the order (ascending, no condition).
        for (const auto &t : m_store->tags()) {
            if (t.descending || !t.forExpression.trimmed().isEmpty() ||
                t.expression.count('+') + 1 != qsizetype(order->fields.size()))
                continue;
            std::vector<int> fs;
            std::vector<uint16_t> ws;
            if (simpleKey(t.expression, schema, fs, ws) && fs == order->fields &&
                std::find(ws.begin(), ws.end(), uint16_t(0)) == ws.end()) {
                order->tagName = t.name;
                order->partWidths = ws;
                break;
            }
        }
    } else if (!m_indexName.isEmpty()) {
        std::optional<TagInfo> tag;
        for (const auto &t : m_store->tags())
            if (sameName(t.name, m_indexName))
                tag = t;
        if (!tag)
            throw DataError(QStringLiteral("%1: el índice '%2' no existe").arg(name(), m_indexName));
        order->descending = tag->descending;
        order->tagName = tag->name;
        std::vector<uint16_t> widths;
        const bool simple = simpleKey(tag->expression, schema, order->fields, widths);
        try {
            if (simple) {
                order->kind = OrderDef::Fields;
                if (std::find(widths.begin(), widths.end(), uint16_t(0)) == widths.end())
                    order->partWidths = widths;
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
    ++m_walk->orderGen;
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

// The key of a record in the walked tag, as the tag stores it.
std::string Dataset::tagKeyOf(const uint8_t *record, uint32_t recno) const
{
    const xbase::RecordContext ctx{&m_store->schema(), record, recno};
    return engine(*this, [&] { return m_walkTag->keyOf(ctx); });
}

// A (partial) key of the walked tag from values of the leading order fields: the values are
// laid in a blank record, the tag's key taken from it and cut after the parts they fill.
std::string Dataset::tagRangeKey(const QVariantList &values)
{
    if (m_order->kind != OrderDef::Fields || m_order->partWidths.empty())
        return rangeKey(values);
    if (values.size() > qsizetype(m_order->fields.size()))
        throw DataError(name() + QStringLiteral(": hay más valores que campos en el índice"));
    if (values.isEmpty())
        return {};
    const auto &schema = m_store->schema();
    std::vector<uint8_t> &rec = m_walk->keyRecord;
    rec.resize(schema.recordLength());
    codec::blankRecord(schema, rec.data());
    size_t width = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const auto &d = schema[size_t(m_order->fields[size_t(i)])];
        const QString &ctx = m_order->context(*this, schema, size_t(i));
        if (d.type == xbase::FieldType::Character) {
            // A value longer than the field compares on the field's width.
            const QVariant &v = values[i];
            QByteArray bytes = codec::encodeText(v.isNull() || !v.isValid() ? QString() : v.toString(), ctx);
            if (bytes.size() > d.length)
                bytes.truncate(d.length);
            std::memcpy(rec.data() + d.offset, bytes.constData(), size_t(bytes.size()));
        } else {
            codec::writeValue(d, rec.data(), values[i], ctx);
        }
        width += m_order->partWidths[size_t(i)];
    }
    std::string key = tagKeyOf(rec.data(), 0);
    if (key.size() > width)
        key.resize(width);
    return key;
}

std::string Dataset::seekKey(const QVariantList &values)
{
    if (m_orderDirty)
        compileOrder();
    return tagView() ? tagRangeKey(values) : rangeKey(values);
}

bool Dataset::acceptRecord(const uint8_t *record, uint32_t recno)
{
    if (record[0] == '*' && !showDeleted())
        return false;
    const xbase::RecordContext ctx{&m_store->schema(), record, recno};
    // A tag view only reaches the rows of its tag's condition.
    if (!tagView() && m_order->forExpr.valid() && !m_order->forExpr.evalBool(ctx))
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

// Starts the view again from its top. A tag view only sets up its walk; a sorted view reads
// the table once and keeps the record numbers. The current row stays what it was (the
// callers land on a row: landOnViewRow).
void Dataset::rebuildView()
{
    if (m_orderDirty)
        compileOrder();
    xbase::IndexTag *tag = nullptr;
    if (!m_order->tagName.isEmpty() && m_order->kind != OrderDef::Natural)
        tag = m_store->indexTag(m_order->tagName);
    if (tag != m_walkTag) {
        m_curKey.clear();
        m_walk->keyPending = false;
    }
    m_walkTag = tag;
    m_ranged = m_rangeActive && m_order->kind != OrderDef::Natural;
    if (m_ranged) {
        m_rangeLowKey = seekKey(m_rangeLow);
        m_rangeHighKey = seekKey(m_rangeHigh);
    }
    m_view.clear();
    m_fill.reset();
    m_walk->dropTail();
    m_fillStarted = false;
    m_walk->count = -1;
    m_walk->probeCounted = false;
    m_walk->tagAsked = false;
    if (tagView()) {
        m_fill = std::make_unique<xbase::CdxCursor>(m_walkTag->cdx());
        scopeCursor(*m_fill);
        m_viewComplete = false;
        m_pos = -1;
    } else {
        const int oldPos = m_pos;
        buildSortedView();
        const int found = m_recno ? findInView(m_recno) : -1;
        m_pos = found >= 0 ? found : std::clamp(oldPos, 0, std::max(0, int(m_view.size()) - 1));
    }
    m_viewVersion = m_store->localVersion();
    m_viewDirty = false;
}

void Dataset::buildSortedView()
{
    struct Entry {
        std::string key;
        uint32_t recno;
    };
    std::vector<Entry> entries;
    const uint32_t n = m_store->recordCount();
    std::vector<uint8_t> rec(m_store->schema().recordLength());
    for (uint32_t r = 1; r <= n; ++r) {
        m_store->readRecord(r, rec.data());
        if (rec[0] == '*' && !showDeleted())
            continue;
        std::string key = keyOf(rec.data());
        if (m_ranged && !keyPrefixBetween(key, m_rangeLowKey, m_rangeHighKey))
            continue;
        if (!acceptRecord(rec.data(), r))
            continue;
        entries.push_back({std::move(key), r});
    }
    if (m_order->kind != OrderDef::Natural) {
        if (m_order->descending)
            std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key > b.key; });
        else
            std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key < b.key; });
    }
    m_view.reserve(entries.size());
    for (const Entry &e : entries)
        m_view.push_back(e.recno);
    m_viewComplete = true;
}

void Dataset::ensureView()
{
    if (m_viewDirty || m_orderDirty || m_store->localVersion() != m_viewVersion)
        rebuildView();
}

void Dataset::scopeCursor(xbase::CdxCursor &c) const
{
    if (!m_ranged) {
        c.clearScope();
        return;
    }
    std::optional<std::string> low, high;
    if (!m_rangeLowKey.empty())
        low = m_rangeLowKey;
    if (!m_rangeHighKey.empty())
        high = m_rangeHighKey;
    // Scopes are given in the tag's own order: a descending tag starts at the high end.
    if (m_walkTag->cdx().descending())
        c.setScope(high, low);
    else
        c.setScope(low, high);
}

bool Dataset::acceptEntry(uint32_t recno)
{
    m_walk->probeRead = false;
    if (!Walk::filtering(*this) && showDeleted())
        return true;   // the tag holds the rows of its condition; nothing else refuses one
    if (const RefusedRows *refused = Walk::current(*this); refused && recno >= 1 && recno <= refused->records)
        return !refused->test(recno);
    Walk::readProbe(*this, recno, true);
    m_walk->probeRead = true;
    return acceptRecord(m_probe.data(), recno);
}

bool Dataset::ensurePrefix(size_t count)
{
    if (m_view.size() >= count || m_viewComplete)
        return m_view.size() >= count;
    const size_t threshold = Walk::passThreshold(*m_store);
    engine(*this, [&] {
        xbase::ReadScope look;
        Walk::askTag(*this);
        while (m_view.size() < count && !m_viewComplete) {
            bool ok = m_fillStarted ? m_fill->next() : m_fill->first();
            m_fillStarted = true;
            if (!ok) {
                m_viewComplete = true;
                m_fill.reset();
                m_walk->dropTail();
                if (m_walk->count < 0)
                    m_walk->count = int(m_view.size());
                return;
            }
            if (acceptEntry(m_fill->recno())) {
                m_view.push_back(m_fill->recno());
                if (Walk::joinTail(*this))
                    return;
            }
            // Past a few thousand rows read one by one, the rest goes by the refused rows.
            if (m_walk->rowsRead > threshold && !Walk::current(*this)) {
                if (!Walk::makeRefused(*this)) {
                    m_walk->rowsRead = 0;
                } else if (Walk::filtering(*this)) {
                    Walk::viewFromAccepted(*this);
                    if (m_viewComplete)
                        return;
                }
            }
        }
    });
    return m_view.size() >= count;
}

void Dataset::completeView()
{
    ensurePrefix(SIZE_MAX);
}

// Whether record `recno` belongs to the view, from the record alone.
bool Dataset::rowInView(uint32_t recno)
{
    if (recno == 0)
        return false;
    if (!tagView())
        return findInView(recno) >= 0;
    if (recno > m_store->recordCount())
        return false;
    const uint8_t *rec = Walk::readProbe(*this, recno, false);
    if (rec[0] == '*' && !showDeleted())
        return false;
    const xbase::RecordContext ctx{&m_store->schema(), rec, recno};
    if (!engine(*this, [&] { return m_walkTag->includes(ctx); }))
        return false;
    if (m_ranged && !keyPrefixBetween(tagKeyOf(rec, recno), m_rangeLowKey, m_rangeHighKey))
        return false;
    return acceptRecord(rec, recno);
}

// Moves `c` in the direction `dir` of the view until a row of the view; false at the end.
bool Dataset::walkCursor(xbase::CdxCursor &c, int dir, RowRef &row)
{
    return engine(*this, [&] {
        xbase::ReadScope look;
        while (dir > 0 ? c.next() : c.prev())
            if (acceptEntry(c.recno())) {
                row = {c.recno(), -1, c.key()};
                return true;
            }
        return false;
    });
}

bool Dataset::stepRow(RowRef &row, int dir)
{
    // Known position: along the walked rows.
    if (uint32_t at = 0; row.pos >= 0 && Walk::knownAt(*this, size_t(row.pos), at) && at == row.recno) {
        const int target = row.pos + dir;
        if (target < 0 || !Walk::rowAt(*this, size_t(target), at))
            return false;
        row = {at, target, {}};
        return true;
    }
    // Otherwise through the tag from the row's key. A row that left the view (edited out of
    // the range, deleted) is replaced by its successor: stepping forward lands on it.
    xbase::CdxCursor c(m_walkTag->cdx());
    scopeCursor(c);
    return engine(*this, [&] {
        if (row.key.empty())
            row.key = tagKeyOf(m_buf.data(), row.recno);
        if (c.gotoEntry(row.key, row.recno))
            return walkCursor(c, dir, row);
        const bool descending = m_walkTag->cdx().descending();
        bool on = false;
        if (!descending) {
            if (m_ranged && row.key.compare(0, m_rangeLowKey.size(), m_rangeLowKey) < 0)
                on = c.first();
            else
                on = c.seek(row.key);
            while (on && c.key() == row.key && c.recno() < row.recno)
                on = c.next();
        } else {
            on = c.seek(row.key);
        }
        if (on && dir > 0) {
            if (acceptEntry(c.recno())) {
                row = {c.recno(), -1, c.key()};
                return true;
            }
            return walkCursor(c, 1, row);
        }
        if (!on && dir > 0)
            return false;
        if (!on) {
            // Nothing after it: backwards from the end.
            xbase::CdxCursor e(m_walkTag->cdx());
            scopeCursor(e);
            return walkCursor(e, -1, row);
        }
        return walkCursor(c, -1, row);
    });
}

bool Dataset::lastRow(RowRef &row)
{
    if (m_viewComplete) {
        if (m_view.empty())
            return false;
        row = {m_view.back(), int(m_view.size()) - 1, {}};
        return true;
    }
    // With the count known, the last row is found where its position is known too.
    if (m_walk->count >= 0) {
        if (m_walk->count == 0)
            return false;
        uint32_t recno = 0;
        if (Walk::rowAt(*this, size_t(m_walk->count) - 1, recno)) {
            row = {recno, m_walk->count - 1, {}};
            return true;
        }
        if (m_viewComplete)
            return lastRow(row);
    }
    xbase::CdxCursor c(m_walkTag->cdx());
    scopeCursor(c);
    return walkCursor(c, -1, row);
}

int Dataset::findInView(uint32_t recno)
{
    for (size_t i = 0; i < m_view.size(); ++i)
        if (m_view[i] == recno)
            return int(i);
    xbase::ReadScope look; // the view grows a row at a time: one look for the whole search
    while (!m_viewComplete && ensurePrefix(m_view.size() + 1))
        if (m_view.back() == recno)
            return int(m_view.size()) - 1;
    return -1;
}

void Dataset::emptyBuffer()
{
    codec::blankRecord(m_store->schema(), m_buf.data());
    m_memoEdits.clear();
    m_recno = 0;
    m_curKey.clear();
    m_walk->keyPending = false;
    computeCalcFields();
}

void Dataset::readViewRecord(uint32_t recno, uint8_t *out)
{
    m_store->readRecord(recno, out);
}

void Dataset::loadRow(int pos)
{
    loadRef({m_view[size_t(pos)], pos, {}});
}

void Dataset::loadRef(const RowRef &row)
{
    m_pos = row.pos;
    m_recno = row.recno;
    // A row read a moment ago to be tested serves the move.
    Walk::readRow(*this, m_recno, std::exchange(m_walk->probedSince, UINT64_MAX));
    m_memoEdits.clear();
    if (tagView()) {
        m_curKey = row.key;
        m_walk->keyPending = row.key.empty();
    }
    computeCalcFields();
}

// After the view changed: stays on `recno` while it is in the view, else goes to the row that
// took its place (the next one in the order, or the last), or blanks the buffer when the
// view is empty.
void Dataset::landOnViewRow(uint32_t recno)
{
    Walk::settleKey(*this);
    const uint64_t mark = m_walk->probeReads;
    ensureView();
    if (!tagView()) {
        if (m_view.empty()) {
            m_pos = 0;
            emptyBuffer();
            return;
        }
        const int i = recno ? findInView(recno) : -1;
        loadRow(i >= 0 ? i : std::clamp(m_pos, 0, int(m_view.size()) - 1));
        return;
    }
    if (rowInView(recno)) {
        Walk::load(*this, {recno, -1, {}}, mark);
        return;
    }
    RowRef row{recno, -1, m_curKey};
    if (recno != 0 && !m_curKey.empty() && stepRow(row, 1)) {
        Walk::load(*this, row, mark);
        return;
    }
    if (recno == 0 || m_curKey.empty()) {
        if (ensurePrefix(1)) {
            Walk::load(*this, 0, mark);
            return;
        }
    } else if (lastRow(row)) {
        Walk::load(*this, row, mark);
        return;
    }
    m_pos = 0;
    emptyBuffer();
}

void Dataset::computeCalcFields()
{
    if (m_calcFields.empty() && !onCalcFields)
        return;
    // Lookup fields over one table look at its file once between them.
    xbase::ReadScope look;
    for (QVariant &v : m_calcValues)
        if (v.isValid())
            v.clear();
    for (Field *f : m_calcFields) {
        if (f->m_kind != FieldKind::Lookup || !f->m_lookupDataset || !f->m_lookupDataset->active())
            continue;
        auto &keys = m_walk->lookupKeys;
        if (keys.size() != m_calcFields.size())
            keys.assign(m_calcFields.size(), {});
        std::vector<Field *> &keyFields = keys[size_t(f->m_index)];
        if (keyFields.size() != size_t(f->m_keyFields.size())) {
            keyFields.clear();
            for (const QString &k : f->m_keyFields)
                keyFields.push_back(&fieldByName(k));
        }
        QVariantList values;
        values.reserve(qsizetype(keyFields.size()));
        bool anyValue = false;
        for (Field *k : keyFields) {
            QVariant v = k->value();
            anyValue = anyValue || !(v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()));
            values << std::move(v);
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
    {
        xbase::ReadScope look;
        m_store->syncWithDisk();
        const uint64_t mark = m_walk->probeReads;
        ensureView();
        m_bof = true;
        if (!ensurePrefix(1)) {
            m_eof = true;
            m_pos = 0;
            emptyBuffer();
        } else {
            m_eof = false;
            Walk::load(*this, 0, mark);
        }
    }
    afterMove(true);
}

void Dataset::last()
{
    checkActive();
    checkBrowseMode();
    if (beforeScroll)
        beforeScroll(*this);
    {
        xbase::ReadScope look;
        m_store->syncWithDisk();
        const uint64_t mark = m_walk->probeReads;
        ensureView();
        m_eof = true;
        RowRef row;
        const bool any = tagView() ? lastRow(row) : !m_view.empty();
        m_bof = !any;
        if (!any) {
            m_pos = 0;
            emptyBuffer();
        } else if (tagView()) {
            Walk::load(*this, row, mark);
        } else {
            loadRow(int(m_view.size()) - 1);
        }
    }
    afterMove(true);
}

int Dataset::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    ensureView();
    if (!ensurePrefix(1)) {
        m_bof = m_eof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    if (beforeScroll)
        beforeScroll(*this);
    const uint64_t mark = m_walk->probeReads;
    if (tagView()) {
        const int dir = distance > 0 ? 1 : -1;
        uint32_t at = 0;
        const bool inView = m_pos >= 0 && Walk::knownAt(*this, size_t(m_pos), at) && at == m_recno;
        // Along walked rows the key is not needed; a row found otherwise goes on from its key.
        if (!inView)
            Walk::settleKey(*this);
        RowRef row{m_recno, inView ? m_pos : -1, m_curKey};
        int moved = 0;
        bool stopped = false;
        while (moved != distance) {
            RowRef next = row;
            if (!stepRow(next, dir)) {
                stopped = true;
                break;
            }
            row = next;
            moved += dir;
        }
        m_eof = stopped && dir > 0;
        m_bof = stopped && dir < 0;
        if (moved == 0 && m_recno != 0 && !inView && !rowInView(m_recno)) {
            // The row left the view and nothing lies that way: the row that took its place.
            if (dir > 0 ? !lastRow(row) : !(ensurePrefix(1) && (row = {m_view[0], 0, {}}, true))) {
                m_pos = 0;
                emptyBuffer();
                afterMove(true);
                return 0;
            }
        }
        if (row.recno != m_recno || moved != 0) {
            Walk::load(*this, row, mark);
            afterMove(true);
        }
        // A detail of a moved master, or a row re-read: the figure is what the cursor moved.
        return moved;
    }
    if (m_view.empty()) {
        m_bof = m_eof = true;
        return 0;
    }
    // A row that left the view (edited out of the range, deleted by another cursor) has been
    // replaced at m_pos by its successor: stepping forward lands on that successor.
    int target = m_pos + distance;
    if (distance > 0 && m_recno != 0 && m_view[size_t(m_pos)] != m_recno)
        target -= 1;
    m_eof = target >= int(m_view.size());
    m_bof = target < 0;
    target = std::clamp(target, 0, int(m_view.size()) - 1);
    const int moved = target - m_pos;
    const bool changedRow = m_view[size_t(target)] != m_recno;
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
    checkActive();
    ensureView();
    return !ensurePrefix(1);
}

int Dataset::recordCount()
{
    checkActive();
    ensureView();
    if (tagView() && !m_viewComplete && (m_walk->count >= 0 || Walk::countByKeys(*this)))
        return m_walk->count;
    completeView();
    return int(m_view.size());
}

// A tag view's row count without walking it: the keys in the range, less the refused rows
// (deleted, or refused by a filter expression) among them. Only where the range holds many
// keys; false otherwise (the walk counts, from the refused rows when they are many). Over a
// whole tag without a condition every record has its key, and the refused rows are simply
// counted; elsewhere each refused row is looked at, so only while they are few.
bool Dataset::Walk::countByKeys(Dataset &ds)
{
    xbase::CdxCursor c(ds.m_walkTag->cdx());
    ds.scopeCursor(c);
    const uint64_t keys = engine(ds, [&] { return c.keyCount(); });
    if (keys <= passThreshold(*ds.m_store) && !current(ds))
        return false;
    if (!filtering(ds) && ds.showDeleted()) {
        ds.m_walk->count = int(keys);
        return true;
    }
    if (!makeRefused(ds))
        return false;   // a filter callback: only the walk calls it
    if (filtering(ds)) {
        viewFromAccepted(ds);
        if (ds.m_viewComplete)
            return false;
    }
    const RefusedRows *marks = current(ds);
    if (!marks)
        return false;
    if (!ds.m_ranged && !ds.m_order->forExpr.valid() && keys == marks->records && marks->refused <= keys) {
        ds.m_walk->count = int(keys - marks->refused);
        return true;
    }
    // A unique tag holds one row of each key: a refused row may have no key of its own.
    if (marks->refused > passThreshold(*ds.m_store) || ds.m_walkTag->cdx().options().unique)
        return false;
    uint64_t count = keys;
    for (size_t w = 0; w < marks->bits.size(); ++w)
        for (uint64_t bits = marks->bits[w]; bits; bits &= bits - 1) {
            const uint32_t recno = uint32_t(w * 64 + size_t(std::countr_zero(bits)) + 1);
            Walk::readProbe(ds, recno, false);
            const xbase::RecordContext ctx{&ds.m_store->schema(), ds.m_probe.data(), recno};
            if (!engine(ds, [&] { return ds.m_walkTag->includes(ctx); }))
                continue;
            if (ds.m_ranged && !keyPrefixBetween(ds.tagKeyOf(ds.m_probe.data(), recno), ds.m_rangeLowKey, ds.m_rangeHighKey))
                continue;
            --count;
        }
    ds.m_walk->count = int(count);
    return true;
}

bool Dataset::bookmarkValid(Bookmark b)
{
    if (!active() || b == 0)
        return false;
    ensureView();
    return rowInView(b);
}

void Dataset::gotoBookmark(Bookmark b)
{
    checkActive();
    checkBrowseMode();
    ensureView();
    // The row rowInView reads is the row to show, unless a handler runs in between.
    const uint64_t mark = beforeScroll ? UINT64_MAX : m_walk->probeReads;
    if (!rowInView(b))
        throw DataError(name() + QStringLiteral(": Registro no encontrado"));
    if (beforeScroll)
        beforeScroll(*this);
    if (tagView())
        Walk::load(*this, {b, -1, {}}, mark);
    else
        loadRow(findInView(b));
    m_bof = m_eof = false;
    afterMove(true);
}

void Dataset::showRowAgain()
{
    m_viewDirty = true;
    landOnViewRow(m_recno);
    if (m_recno == 0)
        m_bof = m_eof = true;
    notify(Change::DataSet);
    syncDetails();
}

void Dataset::refresh()
{
    checkActive();
    checkBrowseMode();
    xbase::ReadScope look;
    WriteScope::beforeReading(m_store);
    m_store->syncWithDisk();
    showRowAgain();
}

int Dataset::position()
{
    const int row = currentViewRow();
    if (row >= 0)
        return row + 1;
    if (!active() || tagView())
        return 0;
    return m_view.empty() ? 0 : m_pos + 1;
}

// ---------------------------------------------------------------------------------------
// Reading rows for display

int Dataset::currentViewRow()
{
    if (!active())
        return -1;
    ensureView();
    if (m_recno == 0 || !ensurePrefix(1))
        return -1;
    if (uint32_t at = 0; m_pos >= 0 && Walk::knownAt(*this, size_t(m_pos), at) && at == m_recno)
        return m_pos;
    if (tagView() && !rowInView(m_recno))
        return -1;
    if (tagView() && !m_viewComplete) {
        // A row of the view's end (after a Last): its place counted from the end, not by
        // walking the view from the top.
        RowRef last;
        if (m_walk->count < 0 && lastRow(last) && last.recno == m_recno)
            recordCount();
        if (!m_viewComplete && m_walk->count >= 0) {
            Walk::ensureTail(*this, 1);
            const auto &tail = m_walk->tail;
            if (auto it = std::find(tail.begin(), tail.end(), m_recno); it != tail.end() && !m_viewComplete)
                return m_pos = m_walk->count - 1 - int(it - tail.begin());
        }
    }
    const int i = findInView(m_recno);
    if (i >= 0 && tagView())
        m_pos = i;
    return i;
}

void Dataset::withRowAt(int viewRow, const std::function<void()> &read)
{
    checkActive();
    ensureView();
    const uint64_t mark = m_walk->probeReads;
    uint32_t recno = 0;
    if (viewRow < 0 || !Walk::rowAt(*this, size_t(viewRow), recno))
        throw DataError(name() + QStringLiteral(": Registro no encontrado"));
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
        Walk::readRow(*this, recno, mark);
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
    checkWrite(m_store->filePath());
    if (beforeInsert)
        beforeInsert(*this);
    if (beforeScroll)
        beforeScroll(*this);
    Walk::settleKey(*this);
    m_recnoBeforeInsert = m_recno;
    m_editScope = WriteScope::enlist(*this);
    // The new row's defaults (the rules' next numbers, the master's values) and its
    // calculated fields read the same files several times: one look between them.
    xbase::ReadScope look;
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
                // A link field narrower than its master's (a works code in six characters) keeps
                // the part the link compares, as the range over the detail does.
                if (d.type == xbase::FieldType::Character && v.typeId() == QMetaType::QString)
                    v = v.toString().left(d.length);
                codec::writeValue(d, m_buf.data(), v, name() + '.' + QString::fromStdString(d.name));
            }
        }
        computeCalcFields();
        if (onNewRecord)
            onNewRecord(*this);
    } catch (...) {
        if (m_state == DatasetState::Insert) {
            m_state = DatasetState::Browse;
            landOnViewRow(m_recnoBeforeInsert);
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
    // A tag view holding the current row is not empty: asking so reads that row, which the
    // edit reads anyway, rather than walking to the first row again after every write.
    ensureView();
    const bool holdsRow = tagView() && m_recno != 0 && rowInView(m_recno);
    if (!holdsRow && isEmpty()) {
        append();
        return;
    }
    if (m_readOnly)
        throw DataError(name() + QStringLiteral(": no se puede modificar un conjunto de datos de sólo lectura"));
    checkWrite(m_store->filePath());
    if (beforeEdit)
        beforeEdit(*this);
    Walk::settleKey(*this);   // the key it had when reached, before the row is read again
    try {
        lockRowForWrite(m_store, m_recno);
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
    m_editScope = WriteScope::enlist(*this);
    m_state = DatasetState::Edit;
    m_modified = false;
    computeCalcFields();
    notify(Change::State);
    if (afterEdit)
        afterEdit(*this);
}

// A post that fails under the write scope its edit began in drops the edit: the scope puts
// the operation's rows back, and a view left in edit would post the row on its next move,
// outside the operation. An edit begun before the scope (or a post outside any) stays, for
// the user to correct and post again.
void Dataset::post()
{
    checkActive();
    if (!editing())
        return;
    // A row begun where writing was allowed (a window opening on a new document) is still
    // asked when it is stored.
    checkWrite(m_store->filePath());
    const uint64_t scope = WriteScope::enlist(*this);
    // The rules hooked on the post read other tables again and again between their writes
    // (each write of this process makes the files be looked at afresh).
    xbase::ReadScope look;
    try {
        writeEdit();
    } catch (...) {
        if (scope && scope == m_editScope && editing()) {
            try {
                cancel();
            } catch (...) {
                // the scope's rollback tries again; the post's own error is the one to tell
            }
        }
        throw;
    }
}

void Dataset::writeEdit()
{
    updateRecord();
    if (!editing())
        return;
    if (beforePost)
        beforePost(*this);
    if (!editing())
        return; // BeforePost settled the row itself (cancelled or posted it)
    RefusedRows *refused = Walk::current(*this);
    const uint64_t versionBefore = m_store->localVersion();
    try {
        if (m_state == DatasetState::Insert) {
            WriteScope::beforeLocking(m_store);
            WriteScope::beforeAppend(m_store, m_buf.data());
            m_recno = m_store->appendRecord(m_buf.data(), m_memoEdits);
            WriteScope::afterAppend(m_store, m_recno);
        } else {
            WriteScope::beforeWrite(m_store, m_recno, m_memoEdits, nullptr, m_buf.data());
            m_store->writeRecord(m_recno, m_buf.data(), m_memoEdits);
            m_locked = false;
            m_store->unlockRecord(m_recno);
        }
        Walk::wrote(*this, versionBefore, refused, m_recno, m_buf.data());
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
    // The row is found again by its new key; one that left the view keeps the key it had, so
    // that the next move lands where it stood.
    if (tagView()) {
        m_pos = -1;
        ensureView();
        if (tagView() && rowInView(m_recno))
            m_curKey = tagKeyOf(m_probe.data(), m_recno);
        m_walk->keyPending = false;
    }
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
    landOnViewRow(inserting ? m_recnoBeforeInsert : m_recno);
    notify(Change::State);
    notify(Change::Record);
    if (afterCancel)
        afterCancel(*this);
}

// After a write scope put its rows back: an edit begun under it goes (its next move would
// post it outside the operation), one begun before stays the user's; a row shown in browse
// is read again, as the file holds it now (a row the scope appended is gone).
void Dataset::scopeUndone(uint64_t scope)
{
    if (!active())
        return;
    if (editing()) {
        if (m_editScope == scope)
            cancel();
        return;
    }
    showRowAgain();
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
    if (m_recno == 0 || isEmpty())
        throw DataError(name() + QStringLiteral(": no hay ningún registro que borrar"));
    checkWrite(m_store->filePath());
    WriteScope::enlist(*this);
    if (beforeDelete)
        beforeDelete(*this);
    if (beforeScroll)
        beforeScroll(*this);
    const uint32_t recno = m_recno;
    // Deleting row after row (emptying a table) must not read the whole table each time: a
    // sorted view that is current, with this write the only change since, just drops the row
    // (hidden deleted rows pass no filter; nothing else moved); a tag view only starts its
    // walk again.
    const bool viewCurrent = !tagView() && !m_viewDirty && !m_orderDirty &&
                             m_viewVersion == m_store->localVersion() && m_pos >= 0 &&
                             size_t(m_pos) < m_view.size() && m_view[size_t(m_pos)] == recno && !showDeleted();
    const uint64_t versionBefore = m_store->localVersion();
    RefusedRows *refused = Walk::current(*this);
    if (!m_locked) {
        try {
            lockRowForWrite(m_store, recno);
        } catch (const xbase::LockError &) {
            lockFailed();
        }
    }
    try {
        m_store->readRecord(recno, m_scratch.data());
        if (WriteScope::current()) {
            std::vector<uint8_t> deleted(m_scratch);
            deleted[0] = '*';
            WriteScope::beforeWrite(m_store, recno, {}, m_scratch.data(), deleted.data());
        }
        m_scratch[0] = '*';
        m_store->writeRecord(recno, m_scratch.data(), {});
        Walk::wrote(*this, versionBefore, refused, recno, m_scratch.data());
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
    const bool dropOnly = viewCurrent && m_store->localVersion() == versionBefore + 1;
    if (dropOnly) {
        m_view.erase(m_view.begin() + m_pos);
        m_viewVersion = m_store->localVersion();
        m_recno = 0;
    }
    // The row that took the deleted one's place becomes current.
    landOnViewRow(recno);
    m_bof = m_eof = m_recno == 0;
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
        landOnViewRow(m_recno);
        notify(Change::DataSet);
    }
}

void Dataset::setRange(const QVariantList &low, const QVariantList &high)
{
    if (!active()) {
        // Kept for the open: a view over a long table opens on its range, never laid out (nor
        // counted by a grid) whole first.
        m_rangeActive = true;
        m_rangeLow = low;
        m_rangeHigh = high;
        m_viewDirty = true;
        return;
    }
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
    landOnViewRow(m_recno);
    notify(Change::DataSet);
    syncDetails();
}

void Dataset::setFilter(const QString &expression)
{
    ++m_walk->filterGen;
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
    ++m_walk->filterGen;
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
    ++m_walk->filterGen;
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
    // The search grows the view a row at a time: one look at the files for all of it.
    xbase::ReadScope look;
    for (size_t i = 0; ensurePrefix(i + 1); ++i) {
        readViewRecord(m_view[i], rec.data());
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
    const std::string key = seekKey(values);
    if (tagView()) {
        xbase::CdxCursor c(m_walkTag->cdx());
        scopeCursor(c);
        RowRef row;
        const bool found = engine(*this, [&] {
            xbase::ReadScope look;
            if (!c.seek(key))
                return false;
            do {
                if (acceptEntry(c.recno())) {
                    row = {c.recno(), -1, c.key()};
                    return true;
                }
            } while (c.next() && c.key().compare(0, key.size(), key) == 0);
            return false;
        });
        if (!found)
            return false;
        if (beforeScroll)
            beforeScroll(*this);
        loadRef(row);
        m_bof = m_eof = false;
        afterMove(true);
        return true;
    }
    std::vector<uint8_t> rec(m_buf.size());
    for (size_t i = 0; i < m_view.size(); ++i) {
        readViewRecord(m_view[i], rec.data());
        const std::string k = keyOf(rec.data());
        if (k.compare(0, key.size(), key) == 0) {
            if (beforeScroll)
                beforeScroll(*this);
            loadRow(int(i));
            m_bof = m_eof = false;
            afterMove(true);
            return true;
        }
        if (!m_order->descending && k.compare(0, key.size(), key) > 0)
            break;
    }
    return false;
}

void Dataset::findNearest(const QVariantList &values)
{
    checkActive();
    checkBrowseMode();
    ensureView();
    const std::string key = seekKey(values);
    if (!ensurePrefix(1))
        return;
    if (tagView()) {
        xbase::CdxCursor c(m_walkTag->cdx());
        scopeCursor(c);
        RowRef row;
        bool found = engine(*this, [&] {
            xbase::ReadScope look;
            // Below the range: its first row.
            bool on = m_ranged && !m_walkTag->cdx().descending() &&
                              key.compare(0, m_rangeLowKey.size(), m_rangeLowKey) < 0
                          ? c.first()
                          : c.seek(key) || c.valid();
            for (; on; on = c.next())
                if (acceptEntry(c.recno())) {
                    row = {c.recno(), -1, c.key()};
                    return true;
                }
            return false;
        });
        if (beforeScroll)
            beforeScroll(*this);
        m_eof = !found;
        m_bof = false;
        if (!found)
            lastRow(row);
        loadRef(row);
        afterMove(true);
        return;
    }
    std::vector<uint8_t> rec(m_buf.size());
    auto it = std::lower_bound(m_view.begin(), m_view.end(), key, [&](uint32_t recno, const std::string &k) {
        readViewRecord(recno, rec.data());
        const std::string e = keyOf(rec.data());
        return m_order->descending ? e.compare(0, k.size(), k) > 0 : e.compare(0, k.size(), k) < 0;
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
    const auto &schema = m_store->schema();
    // The plan of this lookup for the current order: lookup fields ask for every row read.
    std::shared_ptr<const Walk::LookupPlan> plan;
    for (const auto &p : m_walk->lookupPlans)
        if (p->orderGen == m_walk->orderGen && p->keyFields == keyFields && p->resultField == resultField) {
            plan = p;
            break;
        }
    if (!plan) {
        auto made = std::make_shared<Walk::LookupPlan>();
        Walk::LookupPlan &p = *made;
        p.keyFields = keyFields;
        p.resultField = resultField;
        p.orderGen = m_walk->orderGen;
        const QStringList names = splitFields(keyFields);
        p.result = &fieldByName(resultField);
        // Keyed search when the order starts with the key fields, in whatever order they are given.
        if (m_order && m_order->kind == OrderDef::Fields && !m_order->descending &&
            names.size() <= qsizetype(m_order->fields.size())) {
            p.keyed = true;
            for (qsizetype i = 0; i < names.size() && p.keyed; ++i) {
                const QString orderField = QString::fromStdString(schema[size_t(m_order->fields[size_t(i)])].name);
                qsizetype k = 0;
                while (k < names.size() && !sameName(orderField, names[k]))
                    ++k;
                p.keyed = k < names.size();
                p.keyOrder.push_back(int(k));
            }
        }
        if (!p.keyed)
            p.keyOrder.clear();
        if (!p.keyed)
            if (std::optional<KeyTag> t = keyTagFor(*m_store, names)) {
                p.byTag = t->name;
                p.byTagFields = std::move(t->fields);
                p.byTagWidth = t->width;
                p.byTagValue = std::move(t->valueOf);
            }
        for (const QString &n : names) {
            const int i = schema.indexOf(n.toStdString());
            if (i < 0) {
                if (!p.keyed)
                    throw DataError(QStringLiteral("%1: Campo '%2' no encontrado").arg(name(), n));
                p.missing = n;
                break;
            }
            p.descs.push_back(&schema[size_t(i)]);
        }
        auto &plans = m_walk->lookupPlans;
        std::erase_if(plans, [&](const auto &q) { return q->orderGen != m_walk->orderGen; });
        if (plans.size() >= 16)
            plans.clear();
        plans.push_back(made);
        plan = std::move(made);
    }
    Field &result = *plan->result;
    std::vector<uint8_t> rec;
    auto recBuf = [&] {
        if (rec.empty())
            rec.resize(schema.recordLength());
        return rec.data();
    };
    auto resultOf = [&](uint32_t recno, const uint8_t *row) -> QVariant {
        if (result.m_kind != FieldKind::Data) {
            // A calculated result (a worker's full name) is computed on the found row without
            // moving the cursor: the row stands in the buffer while the fields are calculated,
            // then the current row's buffer and values come back.
            std::vector<uint8_t> current = m_buf;
            std::vector<QVariant> values = m_calcValues;
            QVariant v;
            try {
                if (row)
                    std::memcpy(m_buf.data(), row, m_buf.size());
                else
                    readViewRecord(recno, m_buf.data());
                computeCalcFields();
                v = m_calcValues[size_t(result.m_index)];
            } catch (...) {
                m_buf = std::move(current);
                m_calcValues = std::move(values);
                throw;
            }
            m_buf = std::move(current);
            m_calcValues = std::move(values);
            return v;
        }
        if (!row) {
            readViewRecord(recno, recBuf());
            row = recBuf();
        }
        const auto &d = schema[size_t(result.m_index)];
        if (d.isMemo()) {
            const QByteArray b = m_store->readMemo(row, result.m_index);
            return result.m_type == FieldType::Blob ? QVariant(b) : QVariant(QString::fromUtf8(b));
        }
        return codec::readValue(d, row);
    };
    if (plan->keyed && plan->keyOrder.size() == size_t(values.size())) {
        QVariantList reordered;
        bool inOrder = true;
        for (size_t i = 0; i < plan->keyOrder.size(); ++i)
            inOrder = inOrder && plan->keyOrder[i] == int(i);
        if (!inOrder)
            for (int k : plan->keyOrder)
                reordered << values[k];
        const std::string key = seekKey(inOrder ? values : reordered);
        if (tagView()) {
            xbase::CdxCursor c(m_walkTag->cdx());
            scopeCursor(c);
            const uint32_t found = engine(*this, [&]() -> uint32_t {
                xbase::ReadScope look;
                if (!c.seek(key))
                    return 0;
                do {
                    if (acceptEntry(c.recno()))
                        return c.recno();
                } while (c.next() && c.key().compare(0, key.size(), key) == 0);
                return 0;
            });
            // The row the test read is the row found: no need to read it again.
            return found ? resultOf(found, m_walk->probeRead ? m_probe.data() : nullptr) : QVariant();
        }
        auto it = std::lower_bound(m_view.begin(), m_view.end(), key, [&](uint32_t recno, const std::string &k) {
            readViewRecord(recno, recBuf());
            return keyOf(recBuf()).compare(0, k.size(), k) < 0;
        });
        if (it != m_view.end()) {
            readViewRecord(*it, recBuf());
            if (keyOf(recBuf()).compare(0, key.size(), key) == 0)
                return resultOf(*it, nullptr);
        }
        return {};
    }
    if (!plan->missing.isNull())
        throw DataError(QStringLiteral("%1: Campo '%2' no encontrado").arg(name(), plan->missing));
    if (!plan->byTag.isEmpty() && size_t(values.size()) == plan->byTagValue.size())
        if (xbase::IndexTag *tag = m_store->indexTag(plan->byTag)) {
            uint32_t found = 0;
            std::vector<uint8_t> best;
            if (lookupByTag(*tag, plan->byTagFields, plan->byTagValue, plan->byTagWidth, plan->descs, values, found, best))
                return found ? resultOf(found, best.data()) : QVariant();
        }
    const std::vector<const xbase::FieldDesc *> &ds = plan->descs;
    for (size_t i = 0; ensurePrefix(i + 1); ++i) {
        const uint32_t recno = m_view[i];
        readViewRecord(recno, recBuf());
        bool all = true;
        for (size_t k = 0; k < ds.size() && all; ++k)
            all = valuesMatch(codec::readValue(*ds[k], recBuf()), values[qsizetype(k)], {});
        if (all)
            return resultOf(recno, nullptr);
    }
    return {};
}

// The records whose key in `tag` begins with the key `values` make (`fields` are the tag's
// leading fields, `valueIndex` gives each its value): a seek, then the entries while the key
// holds. Candidates only: a key may be cut short, so the caller checks the values themselves.
// False when the values cannot be laid into a key; true and none when no row can hold them (a
// text longer than its field).
bool Dataset::tagCandidates(xbase::IndexTag &tag, const std::vector<int> &fields, const std::vector<int> &valueIndex,
                            size_t keyWidth, const QVariantList &values, std::vector<uint32_t> &candidates)
{
    candidates.clear();
    const auto &schema = m_store->schema();
    std::vector<uint8_t> &rec = m_walk->keyRecord;
    rec.resize(schema.recordLength());
    codec::blankRecord(schema, rec.data());
    try {
        for (size_t i = 0; i < fields.size(); ++i) {
            const auto &d = schema[size_t(fields[i])];
            const QVariant &v = values[valueIndex[i]];
            const QString ctx = name() + QLatin1Char('.') + QString::fromStdString(d.name);
            if (d.type == xbase::FieldType::Character) {
                QByteArray bytes = codec::encodeText(v.isNull() || !v.isValid() ? QString() : v.toString(), ctx);
                if (bytes.size() > d.length)
                    return true;   // longer than the field: no row holds it
                std::memcpy(rec.data() + d.offset, bytes.constData(), size_t(bytes.size()));
            } else {
                codec::writeValue(d, rec.data(), v, ctx);
            }
        }
    } catch (const std::exception &) {
        return false;
    }
    std::string key = engine(*this, [&] { return tag.keyOf(xbase::RecordContext{&schema, rec.data(), 0}); });
    if (key.size() > keyWidth)
        key.resize(keyWidth);
    engine(*this, [&] {
        candidates.clear();
        xbase::CdxCursor c(tag.cdx());
        c.clearScope();
        xbase::ReadScope look;
        if (!c.seek(key))
            return;
        do {
            if (c.key().compare(0, key.size(), key) != 0)
                break;
            candidates.push_back(c.recno());
        } while (c.next());
    });
    return true;
}

// The first row of the view (in its order) whose key fields hold `values`, found through
// `tag`, whose key begins with those fields, instead of walking the view: the rows with that
// key are few, and each is checked against what the view lets through (deleted rows, the
// order's condition, range and filter) and against the values themselves, as the walk would.
// False when the values cannot be laid into a key (the walk then answers).
bool Dataset::lookupByTag(xbase::IndexTag &tag, const std::vector<int> &fields, const std::vector<int> &valueIndex,
                          size_t keyWidth, const std::vector<const xbase::FieldDesc *> &descs, const QVariantList &values,
                          uint32_t &found, std::vector<uint8_t> &row)
{
    const auto &schema = m_store->schema();
    found = 0;
    std::vector<uint32_t> candidates;
    if (!tagCandidates(tag, fields, valueIndex, keyWidth, values, candidates))
        return false;
    std::vector<uint8_t> rec(schema.recordLength());
    found = 0;
    std::string bestKey;
    for (uint32_t recno : candidates) {
        m_store->readRecord(recno, rec.data());
        bool all = true;
        for (size_t k = 0; k < descs.size() && all; ++k)
            all = valuesMatch(codec::readValue(*descs[k], rec.data()), values[qsizetype(k)], {});
        if (!all)
            continue;
        const xbase::RecordContext ctx{&schema, rec.data(), recno};
        if (m_order->forExpr.valid() && !m_order->forExpr.evalBool(ctx))
            continue;
        if (!acceptRecord(rec.data(), recno))
            continue;
        std::string orderKey;
        if (tagView()) {
            if (!engine(*this, [&] { return m_walkTag->includes(ctx); }))
                continue;
            orderKey = tagKeyOf(rec.data(), recno);
        } else if (m_order->kind != OrderDef::Natural) {
            orderKey = keyOf(rec.data());
        }
        if (m_ranged && !keyPrefixBetween(orderKey, m_rangeLowKey, m_rangeHighKey))
            continue;
        // The view's first: its order's key, then (equal keys) the lower record number.
        const bool descending = tagView() ? m_walkTag->cdx().descending() : m_order->descending;
        const int cmp = found ? orderKey.compare(bestKey) : 0;
        if (!found || (descending ? cmp > 0 : cmp < 0) || (cmp == 0 && recno < found)) {
            found = recno;
            bestKey = std::move(orderKey);
            row = rec;
        }
    }
    return true;
}

bool Dataset::tableHasRow(const QString &keyFields, const QVariantList &values)
{
    checkActive();
    const Walk::RowProbe *probe = nullptr;
    for (const Walk::RowProbe &p : m_walk->rowProbes)
        if (p.keyFields == keyFields)
            probe = &p;
    if (!probe) {
        Walk::RowProbe p;
        p.keyFields = keyFields;
        const QStringList names = splitFields(keyFields);
        const auto &schema = m_store->schema();
        for (const QString &n : names) {
            const int i = schema.indexOf(n.trimmed().toStdString());
            if (i < 0)
                throw DataError(QStringLiteral("%1: Campo '%2' no encontrado").arg(name(), n));
            p.descs.push_back(&schema[size_t(i)]);
        }
        p.tag = keyTagFor(*m_store, names);
        m_walk->rowProbes.push_back(std::move(p));
        probe = &m_walk->rowProbes.back();
    }
    if (size_t(values.size()) != probe->descs.size())
        throw DataError(name() + QStringLiteral(": hay más valores que campos en la búsqueda"));
    const bool deletedToo = showDeleted();
    std::vector<uint8_t> rec(m_store->schema().recordLength());
    auto holds = [&](uint32_t recno) {
        engine(*this, [&] { m_store->readRecord(recno, rec.data()); });
        if (rec[0] == '*' && !deletedToo)
            return false;
        for (size_t k = 0; k < probe->descs.size(); ++k)
            if (!valuesMatch(codec::readValue(*probe->descs[k], rec.data()), values[qsizetype(k)], {}))
                return false;
        return true;
    };
    if (probe->tag)
        if (xbase::IndexTag *tag = m_store->indexTag(probe->tag->name)) {
            std::vector<uint32_t> candidates;
            if (tagCandidates(*tag, probe->tag->fields, probe->tag->valueOf, probe->tag->width, values, candidates))
                return std::any_of(candidates.begin(), candidates.end(), holds);
        }
    // No tag has the fields: every record is looked at.
    const uint32_t count = engine(*this, [&] { return m_store->recordCount(); });
    for (uint32_t r = 1; r <= count; ++r)
        if (holds(r))
            return true;
    return false;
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
