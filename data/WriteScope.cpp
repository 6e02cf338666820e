#include "data/WriteScope.h"

#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Repair.h"

#include "xbase/Error.h"

#include <QFileInfo>
#include <exception>
#include <map>
#include <unordered_map>
#include <vector>

namespace data {

namespace {

thread_local WriteScope *t_current = nullptr;
WriteScope::WriteProbe g_probe;

QString tableOf(const Store &store)
{
    return store.fileName();
}

void probe(const Store &store, bool restoring)
{
    if (g_probe)
        g_probe(tableOf(store), restoring);
}

} // namespace

struct WriteScope::State {
    enum class Kind : uint8_t { Image, Append };
    struct Entry {
        Kind kind;
        size_t store;
        uint32_t recno;
        std::vector<uint8_t> bytes; // Image: the row as it was
        MemoMap memos;              // Image: memo texts the scope replaced
    };
    struct StoreSlot {
        std::shared_ptr<Store> store;
        std::unordered_map<uint32_t, size_t> imageOf; // recno -> entry with its before-image
    };

    std::vector<StoreSlot> stores;
    std::unordered_map<const Store *, size_t> slotOf;
    std::vector<Entry> entries;

    size_t slot(const std::shared_ptr<Store> &store)
    {
        const auto found = slotOf.find(store.get());
        if (found != slotOf.end())
            return found->second;
        stores.push_back({store, {}});
        slotOf.emplace(store.get(), stores.size() - 1);
        return stores.size() - 1;
    }

    void recordImage(const std::shared_ptr<Store> &store, uint32_t recno, const MemoMap &memoEdits)
    {
        const size_t s = slot(store);
        StoreSlot &slotRef = stores[s];
        const auto known = slotRef.imageOf.find(recno);
        if (known != slotRef.imageOf.end()) {
            // A row written again: memo texts it did not change before still sit behind the
            // before-image's pointers; keep them now, before this write gives their blocks up.
            Entry &e = entries[known->second];
            for (const auto &[field, bytes] : memoEdits)
                if (!e.memos.count(field))
                    e.memos.emplace(field, store->readMemo(e.bytes.data(), field));
            return;
        }
        Entry e{Kind::Image, s, recno, std::vector<uint8_t>(store->schema().recordLength()), {}};
        store->readRecord(recno, e.bytes.data());
        for (const auto &[field, bytes] : memoEdits)
            e.memos.emplace(field, store->readMemo(e.bytes.data(), field));
        entries.push_back(std::move(e));
        slotRef.imageOf.emplace(recno, entries.size() - 1);
    }

    void recordAppend(const std::shared_ptr<Store> &store, uint32_t recno)
    {
        entries.push_back({Kind::Append, slot(store), recno, {}, {}});
    }

    // Every entry back, newest first; the rows that could not go back, as "<table> fila <n>".
    QStringList restore(QString &firstError)
    {
        QStringList left;
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            Store &store = *stores[it->store].store;
            try {
                probe(store, true);
                if (it->kind == Kind::Image) {
                    std::vector<uint8_t> row = it->bytes;
                    store.writeRecord(it->recno, row.data(), it->memos);
                } else if (it->recno >= 1 && it->recno <= store.recordCount()) {
                    std::vector<uint8_t> row(store.schema().recordLength());
                    store.readRecord(it->recno, row.data());
                    if (row[0] != '*') {
                        row[0] = '*';
                        store.writeRecord(it->recno, row.data(), {});
                    }
                }
            } catch (const std::exception &e) {
                if (firstError.isEmpty())
                    firstError = QString::fromUtf8(e.what());
                left << QStringLiteral("%1 fila %2").arg(tableOf(store)).arg(it->recno);
            }
        }
        return left;
    }
};

WriteScope::WriteScope(const QString &operation) : m_operation(operation)
{
    if (t_current)
        return; // joins the outer scope
    m_state = std::make_unique<State>();
    t_current = this;
}

WriteScope::~WriteScope()
{
    if (m_state && !m_closed)
        rollback();
}

void WriteScope::commit()
{
    if (!m_state || m_closed)
        return;
    m_closed = true;
    t_current = nullptr;
    m_state.reset();
}

bool WriteScope::rollback()
{
    if (!m_state || m_closed)
        return true;
    m_closed = true;
    t_current = nullptr; // the restore's own writes are not recorded
    QString firstError;
    const QStringList left = m_state->restore(firstError);
    m_state.reset();
    if (left.isEmpty())
        return true;
    const QString text = partlyUndoneText(m_operation, left, firstError);
    // Told whatever happens to the log: a failing log or prompt must not hide the other.
    try {
        writeLog(text);
    } catch (...) {
    }
    try {
        prompt().error(text);
    } catch (...) {
    }
    return false;
}

WriteScope *WriteScope::current()
{
    return t_current;
}

void WriteScope::beforeWrite(const std::shared_ptr<Store> &store, uint32_t recno, const MemoMap &memoEdits)
{
    WriteScope *scope = t_current;
    if (!scope)
        return;
    scope->m_state->recordImage(store, recno, memoEdits);
    probe(*store, false);
}

void WriteScope::beforeAppend(const std::shared_ptr<Store> &store, const uint8_t *record)
{
    (void)record;
    WriteScope *scope = t_current;
    if (!scope)
        return;
    scope->m_state->slot(store);
    probe(*store, false);
}

void WriteScope::afterAppend(const std::shared_ptr<Store> &store, uint32_t recno)
{
    WriteScope *scope = t_current;
    if (!scope)
        return;
    scope->m_state->recordAppend(store, recno);
}

WriteScope::WriteProbe WriteScope::setWriteProbe(WriteProbe p)
{
    std::swap(g_probe, p);
    return p;
}

QString partlyUndoneText(const QString &operation, const QStringList &leftRows, const QString &firstError)
{
    QString text = QStringLiteral("La operación «%1» no ha terminado y se ha deshecho solo en parte. "
                                  "Quedan como los dejó la operación: %2.")
                       .arg(operation, leftRows.join(QStringLiteral(", ")));
    if (!firstError.isEmpty())
        text += QStringLiteral("\r\n") + firstError;
    return text;
}

} // namespace data
