#include "data/ConnectionBackend.h"
#include "data/HeldRow.h"
#include "data/ReadOnlyOpen.h"
#include "data/DataError.h"
#include "data/Repair.h"

#include "xbase/Index.h"
#include "xbase/ReadScope.h"
#include "xbase/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <unistd.h>

namespace data {

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }
std::string ss(const QString &s) { return s.toStdString(); }

class XbaseStore : public Store {
public:
    XbaseStore(const std::string &path, bool exclusive, bool readOnly = false)
    {
        xbase::OpenOptions o;
        o.exclusive = exclusive;
        o.readOnly = readOnly;
        m_table = xbase::Table::open(path, o);
        m_schema = m_table->schema();
        m_name = qs(m_table->name());
        m_fileName = QFileInfo(qs(m_table->path())).fileName();
        // The structural index follows every write of this handle from here on.
        m_index = xbase::IndexFile::openStructural(*m_table);
    }
    ~XbaseStore() override
    {
        m_index.reset(); // the index goes before the table
    }

    QString fileName() const override { return m_fileName; }
    QString path() const { return qs(m_table->path()); }
    QString filePath() const override { return path(); }
    void flush() { wrap([&] { m_table->flush(); }); }
    uint32_t recordCount() override { return m_table->recordCount(); }
    void readRecord(uint32_t recno, uint8_t *out) override
    {
        wrap([&] {
            // A row this handle has locked is read through the table, which read it afresh
            // when the lock was taken and writes it from there without reading it again.
            if (m_table->isRecordLocked(recno) || !readCached(recno, out))
                m_table->readRecord(recno, out);
        });
    }
    // A pass over the table reads straight from the file, bypassing the row cache it would
    // only flush; rows a bulk holds in memory come from the table.
    uint32_t readRecords(uint32_t first, uint32_t count, uint8_t *out) override
    {
        const uint32_t n = m_table->recordCount();
        const uint32_t reclen = m_table->header().recordLength;
        if (first < 1 || first > n || reclen == 0)
            return 0;
        count = std::min(count, n - first + 1);
        if (m_table->bulk())
            return Store::readRecords(first, count, out);
        const off_t offset = off_t(m_table->header().headerLength) + off_t(first - 1) * reclen;
        size_t got = 0;
        while (got < size_t(count) * reclen) {
            const ssize_t r = ::pread(m_table->fd(), out + got, size_t(count) * reclen - got, offset + off_t(got));
            if (r <= 0)
                break;
            got += size_t(r);
        }
        const uint32_t whole = uint32_t(got / reclen);
        if (whole < count) // a short file: the table says what is wrong
            Store::readRecords(first + whole, count - whole, out + size_t(whole) * reclen);
        return count;
    }
    QByteArray readMemo(const uint8_t *record, int field) override
    {
        QByteArray out;
        wrap([&] {
            const xbase::Value v = m_table->value(record, field);
            out = QByteArray(v.text().data(), qsizetype(v.text().size()));
        });
        return out;
    }
    uint32_t appendRecord(uint8_t *record, const MemoMap &memos) override
    {
        uint32_t recno = 0;
        wrap([&] {
            setMemos(record, memos);
            recno = m_table->append(record);
        });
        bump();
        return recno;
    }
    void writeRecord(uint32_t recno, uint8_t *record, const MemoMap &memos) override
    {
        wrap([&] {
            setMemos(record, memos);
            m_table->update(recno, record);
        });
        bump();
    }
    // A lock makes what it guards current: the rows read from here on come from the file.
    void lockRecord(uint32_t recno) override
    {
        m_table->lockRecord(recno);
        m_cacheVersion = 0;
    }
    void lockTable() override
    {
        m_cacheVersion = 0;
        if (m_tableLocks == 0) {
            wrap([&] { m_table->lockFile(); });
            m_tableLooked = false;
        }
        ++m_tableLocks;
    }
    void unlockTable() override
    {
        if (m_tableLocks == 0 || --m_tableLocks > 0)
            return;
        m_tableLooked = false;
        wrap([&] { m_table->unlockFile(); });
    }
    void unlockRecord(uint32_t recno) override
    {
        if (m_kept.count(recno))
            return; // the write scope that wrote it lets it go
        wrap([&] { m_table->unlockRecord(recno); });
    }
    // Each kept row is one lock of its own on the file (every lock anyone takes on the table
    // is checked against the list of them) and one more entry in the list the table looks
    // through on every read and write of a locked row. An operation that writes thousands of
    // rows of a table (a recalculation) would make both grow row by row: past kKeptRows rows
    // it holds the whole table instead, as a table lock (nobody else writes the table until it
    // ends; what it writes from then on goes out in bulk, before its journal goes). When
    // another workstation holds a row of the table just then, it goes on row by row and tries
    // again kKeptRows rows later.
    void keepRecordLock(uint32_t recno)
    {
        if (m_keptByTable || m_kept.count(recno))
            return;
        wrap([&] {
            if (!m_table->isRecordLocked(recno)) {
                m_table->lockRecord(recno);
                m_cacheVersion = 0;
            }
        });
        m_kept.insert(recno);
        if (m_kept.size() < m_nextTableTry)
            return;
        if (!keepTable())
            m_nextTableTry += kKeptRows;
    }
    // The whole table held for the write scope to its end, from now on (an operation that
    // knows it writes most of the table asks at once, see WriteScope::holdTable). False when
    // another workstation holds a row or the table: the rows go on being kept one by one.
    bool keepTable()
    {
        if (m_keptByTable)
            return true;
        try {
            lockTable();
        } catch (const xbase::LockError &) {
            return false;
        }
        m_keptByTable = true;
        m_tableLooked = false;
        // Under the table's lock a row's own lock is only a note in the table's list.
        for (uint32_t r : std::exchange(m_kept, {}))
            wrap([&] { m_table->unlockRecord(r); });
        return true;
    }
    bool keptByTable() const { return m_keptByTable; }
    bool holdsRow(uint32_t recno) const
    {
        return tableHeld() || m_table->fileLocked() || m_table->exclusive() || m_table->isRecordLocked(recno);
    }
    // The table's lock is this process's, by a scope keeping it or by a caller's lockTable:
    // no other program writes a row of it until it goes.
    bool tableHeld() const { return m_keptByTable || m_tableLocks > 0; }
    bool writesHeldBack() const { return m_table->bulk(); }
    void setBeforeBulkWrite(std::function<void()> hook) { m_table->setBeforeBulkWrite(std::move(hook)); }
    // The folder's journals were looked at for the whole table since it was kept (see
    // lockRowForWrite): its rows need no look of their own until it is let go.
    bool tableLooked() const { return tableHeld() && m_tableLooked; }
    void setTableLooked() { m_tableLooked = tableHeld(); }
    bool releaseKeptLock(uint32_t recno)
    {
        if (m_kept.erase(recno) == 0)
            return false;
        wrap([&] { m_table->unlockRecord(recno); });
        return true;
    }
    void releaseKeptLocks()
    {
        m_nextTableTry = kKeptRows;
        for (uint32_t r : std::exchange(m_kept, {})) {
            try {
                wrap([&] { m_table->unlockRecord(r); });
            } catch (...) {
                // the lock goes with the file handle anyway
            }
        }
        if (m_keptByTable) {
            m_keptByTable = false;
            unlockTable();
        }
    }
    bool syncWithDisk() override
    {
        bool changed = false;
        wrap([&] { changed = m_table->refreshOnce(); });
        if (changed)
            bump();
        return changed;
    }
    std::vector<TagInfo> tags() override
    {
        std::vector<TagInfo> out;
        if (!m_index)
            return out;
        wrap([&] {
            for (const auto &t : m_index->tagDefs())
                out.push_back({qs(t.name), qs(t.key), qs(t.forExpr), t.descending, t.unique});
        });
        return out;
    }

    xbase::IndexTag *indexTag(const QString &name) override
    {
        xbase::IndexTag *tag = nullptr;
        if (m_index)
            wrap([&] {
                const std::string n = ss(name);
                if (m_index->hasTag(n))
                    tag = &m_index->tag(n);
            });
        return tag;
    }

    xbase::Table &table() { return *m_table; }
    xbase::IndexFile *index() { return m_index.get(); }
    xbase::IndexFile &structuralIndex()
    {
        if (!m_index)
            m_index = xbase::IndexFile::openOrCreateStructural(*m_table);
        return *m_index;
    }
    void changed() { bump(); }

private:
    // Rows reached through an index come in key order, scattered over the file: they are read
    // in chunks kept in a bounded cache (kChunkBytes each, at most kMaxChunks, the least
    // recently used going first), rather than the table's own single block of consecutive
    // records. Any change (ours, or another process's noticed by syncWithDisk, or a lock taken)
    // empties it. Bulk writing keeps rows in memory: the table serves those. A walk whose
    // misses follow one another in the file (a key order that is the order rows were added
    // in) reads the chunks after the missing one along with it, more of them the longer it
    // goes on, up to kMaxAhead.
    bool readCached(uint32_t recno, uint8_t *out)
    {
        const uint32_t reclen = m_table->header().recordLength;
        if (recno == 0 || recno > m_table->recordCount() || m_table->bulk() || reclen == 0)
            return false;
        if (m_cacheVersion != localVersion()) {
            std::fill(m_chunkSlot.begin(), m_chunkSlot.end(), kNoSlot);
            for (auto &slot : m_slots)
                slot.count = 0;
            m_cacheVersion = localVersion();
        }
        const uint32_t perChunk = std::max<uint32_t>(1, kChunkBytes / reclen);
        const uint32_t chunk = (recno - 1) / perChunk;
        const uint32_t first = chunk * perChunk + 1;
        if (chunk >= m_chunkSlot.size())
            m_chunkSlot.resize(size_t(chunk) + 1 + m_chunkSlot.size() / 4, kNoSlot);
        Slot *hit = m_chunkSlot[chunk] != kNoSlot ? &m_slots[m_chunkSlot[chunk]] : nullptr;
        if (!hit && readAhead(chunk, perChunk, reclen))
            hit = &m_slots[m_chunkSlot[chunk]];
        if (!hit || recno - first >= hit->count) {
            if (!hit)
                hit = &m_slots[slotFor(chunk)];
            const uint32_t count = std::min(perChunk, m_table->recordCount() - first + 1);
            hit->bytes.resize(size_t(perChunk) * reclen);
            hit->count = 0;
            hit->chunk = chunk;
            hit->count = uint32_t(readRows(first, size_t(count) * reclen, hit->bytes.data()) / reclen);
            if (recno - first >= hit->count)
                return false; // short file: the table says what is wrong
        }
        hit->used = ++m_useClock;
        std::memcpy(out, hit->bytes.data() + size_t(recno - first) * reclen, reclen);
        return true;
    }
    // `bytes` bytes of the table's rows from record `first` on, straight from the file; how many
    // came (fewer at the file's end).
    size_t readRows(uint32_t first, size_t bytes, uint8_t *out) const
    {
        const uint32_t reclen = m_table->header().recordLength;
        const off_t offset = off_t(m_table->header().headerLength) + off_t(first - 1) * reclen;
        size_t got = 0;
        while (got < bytes) {
            const ssize_t n = ::pread(m_table->fd(), out + got, bytes - got, offset + off_t(got));
            if (n <= 0)
                break;
            got += size_t(n);
        }
        return got;
    }
    // The slot chunk `chunk` goes into: a new one while there is room, else the least recently
    // used of a few looked at (cheap, and near enough).
    size_t slotFor(uint32_t chunk)
    {
        size_t index = 0;
        if (m_slots.size() < kMaxChunks) {
            index = m_slots.size();
            m_slots.emplace_back();
        } else {
            index = (m_evictFrom++) % m_slots.size();
            for (size_t k = 1; k < 8; ++k) {
                const size_t j = (index + k) % m_slots.size();
                if (m_slots[j].used < m_slots[index].used)
                    index = j;
            }
            m_evictFrom = index + 1;
            if (const uint32_t was = m_slots[index].chunk; was < m_chunkSlot.size() && m_chunkSlot[was] == index)
                m_chunkSlot[was] = kNoSlot;
        }
        m_chunkSlot[chunk] = uint32_t(index);
        return index;
    }
    // A miss right after a miss on the chunk before it: this chunk and those after it in one
    // read (as many as the run of such misses is long, up to kMaxAhead; the chunks of the run
    // already cached are kept as they are). False when it is no such miss, or the read came
    // short (the caller reads the chunk alone).
    bool readAhead(uint32_t chunk, uint32_t perChunk, uint32_t reclen)
    {
        const bool follows = m_lastMiss != kNoSlot && chunk == m_lastMiss + 1;
        m_lastMiss = chunk;
        m_run = follows ? std::min<uint32_t>(m_run * 2, kMaxAhead) : 1;
        if (m_run < 2)
            return false;
        const uint32_t records = m_table->recordCount();
        const uint32_t lastChunk = (records - 1) / perChunk;
        const uint32_t chunks = std::min(m_run, lastChunk - chunk + 1);
        if (chunks < 2)
            return false;
        const uint32_t first = chunk * perChunk + 1;
        const uint32_t count = std::min(chunks * perChunk, records - first + 1);
        const size_t bytes = size_t(count) * reclen;
        m_ahead.resize(bytes);
        if (readRows(first, bytes, m_ahead.data()) < bytes)
            return false;   // a short file: the chunk alone, whose read says what is wrong
        if (chunk + chunks > m_chunkSlot.size())
            m_chunkSlot.resize(size_t(chunk + chunks) + m_chunkSlot.size() / 4, kNoSlot);
        for (uint32_t k = 0; k < chunks; ++k) {
            if (k > 0 && m_chunkSlot[chunk + k] != kNoSlot)
                continue;
            const uint32_t rows = std::min(perChunk, count - k * perChunk);
            auto &slot = m_slots[slotFor(chunk + k)];
            slot.bytes.resize(size_t(perChunk) * reclen);
            std::memcpy(slot.bytes.data(), m_ahead.data() + size_t(k) * perChunk * reclen, size_t(rows) * reclen);
            slot.count = rows;
            slot.chunk = chunk + k;
            slot.used = ++m_useClock;
        }
        m_lastMiss = chunk + chunks - 1;
        return true;
    }

    void setMemos(uint8_t *record, const MemoMap &memos)
    {
        for (const auto &[field, bytes] : memos) {
            std::string b(bytes.constData(), size_t(bytes.size()));
            const bool binary = m_schema[size_t(field)].type != xbase::FieldType::Memo;
            m_table->setValue(record, field, bytes.isEmpty() ? xbase::Value::null()
                                             : binary        ? xbase::Value::fromBytes(std::move(b))
                                                             : xbase::Value::fromString(std::move(b)));
        }
    }
    template <class F> void wrap(F &&f)
    {
        try {
            f();
        } catch (const xbase::LockError &) {
            throw;
        } catch (const xbase::CorruptError &e) {
            // An index another program left half-written when it was killed is rebuilt at
            // the first meeting, and told; the call (which wrote nothing: the index's write
            // section opens before the table is written) is made again on the whole index.
            if (!repairIndexLeftHalfWritten())
                throw DataError(QString::fromUtf8(e.what()));
            try {
                f();
            } catch (const xbase::LockError &) {
                throw;
            } catch (const xbase::Error &again) {
                throw DataError(QString::fromUtf8(again.what()));
            }
        } catch (const xbase::Error &e) {
            throw DataError(QString::fromUtf8(e.what()));
        }
    }

public:
    bool repairIndexLeftHalfWritten()
    {
        if (!m_index || m_tableLocks > 0 || m_keptByTable)
            return false; // a bulk of ours may be half-way: not rebuilt under it
        try {
            if (!m_index->repairLeftHalfWritten())
                return false;
        } catch (const xbase::Error &e) {
            throw DataError(QString::fromUtf8(e.what()));
        }
        bump();
        return true;
    }

private:

    std::unique_ptr<xbase::Table> m_table;
    std::unique_ptr<xbase::IndexFile> m_index;
    QString m_name, m_fileName;
    int m_tableLocks = 0;

    // Rows a write scope keeps locked (see keepRecordLock), or the table held for it.
    static constexpr size_t kKeptRows = 1000;
    std::unordered_set<uint32_t> m_kept;
    bool m_keptByTable = false;
    bool m_tableLooked = false;
    size_t m_nextTableTry = kKeptRows;

    static constexpr uint32_t kChunkBytes = 8192;
    static constexpr size_t kMaxChunks = 1024;   // 8 MB at most per open table
    struct Slot {
        uint32_t chunk = 0;
        uint32_t count = 0;
        uint64_t used = 0;
        std::vector<uint8_t> bytes;
    };
    std::vector<Slot> m_slots;
    // Slot of each chunk of the file (kNoSlot: not cached): a few bytes per 8 KB of table.
    static constexpr uint32_t kNoSlot = UINT32_MAX;
    std::vector<uint32_t> m_chunkSlot;
    size_t m_evictFrom = 0;
    uint64_t m_useClock = 0;
    uint64_t m_cacheVersion = 0;
    // The last chunk read on a miss, and how many chunks the next read takes when the next
    // miss is the chunk after it.
    static constexpr uint32_t kMaxAhead = 16;
    uint32_t m_lastMiss = kNoSlot;
    uint32_t m_run = 1;
    std::vector<uint8_t> m_ahead;
};

class XbaseBackend : public Connection::Backend {
public:
    explicit XbaseBackend(QString folder) : m_folder(std::move(folder)) {}

    template <class F> auto guard(F &&f)
    {
        try {
            return f();
        } catch (const xbase::LockError &e) {
            throw DataError(QStringLiteral("%1: Error 5035 - Registro bloqueado por otro usuario").arg(qs(e.table())));
        } catch (const xbase::Error &e) {
            throw DataError(QString::fromUtf8(e.what()));
        }
    }
    template <class F> void withStore(const QString &table, std::shared_ptr<Store> open, bool exclusive, F &&f)
    {
        guard([&] {
            std::shared_ptr<Store> s = open ? open : this->open(table, exclusive);
            f(static_cast<XbaseStore &>(*s));
            return 0;
        });
    }


    std::shared_ptr<Store> open(const QString &table, bool exclusive) override
    {
        const QString p = path(table);
        if (p.isEmpty())
            throw DataError(QStringLiteral("No existe la tabla %1 en %2").arg(table, m_folder));
        return guard([&] { return std::make_shared<XbaseStore>(ss(p), exclusive, ReadOnlyOpen::active()); });
    }
    bool exists(const QString &table) const override { return !path(table).isEmpty(); }
    QString path(const QString &table) const override
    {
        QString name = table.trimmed();
        if (!name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            name += QLatin1String(".dbf");
        return findFile(name);
    }
    void create(const QString &table, const xbase::Schema &schema, int memoBlockSize) override
    {
        if (exists(table))
            throw DataError(QStringLiteral("La tabla %1 ya existe").arg(table));
        QString name = table.trimmed();
        if (!name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            name += QLatin1String(".dbf");
        guard([&] {
            xbase::Table::create(ss(QDir(m_folder).filePath(name)), schema, uint16_t(memoBlockSize));
            return 0;
        });
    }
    void remove(const QString &table) override
    {
        const QString p = path(table);
        if (p.isEmpty())
            throw DataError(QStringLiteral("No existe la tabla %1").arg(table));
        const QFileInfo fi(p);
        for (const char *ext : {".cdx", ".fpt", ".dbt"}) {
            const QString side = findFile(fi.completeBaseName() + QLatin1String(ext));
            if (!side.isEmpty() && !QFile::remove(side))
                throw DataError(QStringLiteral("No se puede borrar %1").arg(side));
        }
        if (!QFile::remove(p))
            throw DataError(QStringLiteral("No se puede borrar %1").arg(p));
    }
    void createTag(const QString &table, const TagInfo &tag, std::shared_ptr<Store> open) override
    {
        withStore(table, open, false, [&](XbaseStore &s) {
            xbase::TagDef def;
            def.name = ss(tag.name);
            def.key = ss(tag.expression);
            def.forExpr = ss(tag.forExpression.trimmed());
            def.descending = tag.descending;
            def.unique = tag.unique;
            s.structuralIndex().createTag(def);
            s.changed();
        });
    }
    void dropTag(const QString &table, const QString &tag, std::shared_ptr<Store> open) override
    {
        withStore(table, open, false, [&](XbaseStore &s) {
            if (!s.index() || !s.index()->hasTag(ss(tag)))
                throw DataError(QStringLiteral("%1: el índice '%2' no existe").arg(table, tag));
            s.index()->dropTag(ss(tag));
            s.changed();
        });
    }
    void pack(const QString &table, std::shared_ptr<Store> open) override
    {
        if (open)
            throw DataError(QStringLiteral("La tabla %1 está en uso").arg(table));
        withStore(table, nullptr, true, [&](XbaseStore &s) { s.table().pack(); });
    }
    void reindex(const QString &table, std::shared_ptr<Store> open) override
    {
        withStore(table, open, false, [&](XbaseStore &s) {
            if (s.index())
                s.index()->reindex();
            s.changed();
        });
    }
    void recall(const QString &table, uint32_t recno, std::shared_ptr<Store> open) override
    {
        withStore(table, open, false, [&](XbaseStore &s) {
            s.table().recall(recno);
            s.changed();
        });
    }

private:
    // The file of the folder named `name` without regard to case (empty when none). The
    // folder's listing is read once and its names kept: a module opening a hundred tables
    // named in another case than their files read it a hundred times. A name kept that is no
    // longer there sends to the folder again.
    QString findFile(const QString &name) const
    {
        // Within one look at the folder's files (xbase::ReadScope) a name found is taken as
        // found: a module's hundred opens ask the file server once a name, not twice an open.
        const uint64_t scope = xbase::ReadScope::current();
        const QString key = name.toLower();
        if (scope == 0 || scope != m_foundIn) {
            m_found.clear();
            m_foundIn = scope;
        } else if (const auto it = m_found.constFind(key); it != m_found.constEnd()) {
            return *it;
        }
        QString found = lookFor(name, key);
        if (scope != 0 && !found.isEmpty())
            m_found.insert(key, found);
        return found;
    }
    QString lookFor(const QString &name, const QString &key) const
    {
        const QDir dir(m_folder);
        if (QFile::exists(dir.filePath(name)))
            return dir.filePath(name);
        if (const auto it = m_listed.constFind(key); it != m_listed.constEnd() && QFile::exists(dir.filePath(*it)))
            return dir.filePath(*it);
        m_listed.clear();
        for (const QString &entry : dir.entryList(QDir::Files)) {
            const QString lower = entry.toLower();
            if (!m_listed.contains(lower))
                m_listed.insert(lower, entry);   // the first of the listing, as before
        }
        if (const auto it = m_listed.constFind(key); it != m_listed.constEnd())
            return dir.filePath(*it);
        return {};
    }

    QString m_folder;
    mutable QHash<QString, QString> m_listed;   // lower-case name -> the file's own name
    mutable QHash<QString, QString> m_found;    // lower-case name -> its path, found in ...
    mutable uint64_t m_foundIn = 0;             // ... this ReadScope
};

} // namespace

std::unique_ptr<Connection::Backend> makeXbaseBackend(const QString &folder)
{
    if (!QFileInfo(folder).isDir())
        throw DataError(QStringLiteral("No se encuentra la ubicación de la base de datos ") + folder);
    listenToEngineRepairs();
    return std::make_unique<XbaseBackend>(folder);
}

void flushStore(Store &store)
{
    if (auto *x = dynamic_cast<XbaseStore *>(&store))
        x->flush();
}

bool repairIndexLeftHalfWritten(Store &store)
{
    auto *x = dynamic_cast<XbaseStore *>(&store);
    return x && x->repairIndexLeftHalfWritten();
}

void keepRecordLock(Store &store, uint32_t recno)
{
    if (auto *x = dynamic_cast<XbaseStore *>(&store))
        x->keepRecordLock(recno);
}

void releaseKeptLocks(Store &store)
{
    if (auto *x = dynamic_cast<XbaseStore *>(&store))
        x->releaseKeptLocks();
}

bool keepTable(Store &store)
{
    auto *x = dynamic_cast<XbaseStore *>(&store);
    return x && x->keepTable();
}

KeptTable keptTable(const Store &store)
{
    const auto *x = dynamic_cast<const XbaseStore *>(&store);
    if (!x || !x->tableHeld())
        return KeptTable::No;
    return x->tableLooked() ? KeptTable::Looked : KeptTable::NotLooked;
}

void setKeptTableLooked(Store &store)
{
    if (auto *x = dynamic_cast<XbaseStore *>(&store))
        x->setTableLooked();
}

bool writesHeldBack(const Store &store)
{
    const auto *x = dynamic_cast<const XbaseStore *>(&store);
    return x && x->writesHeldBack();
}

void setBeforeBulkWrite(Store &store, std::function<void()> hook)
{
    if (auto *x = dynamic_cast<XbaseStore *>(&store))
        x->setBeforeBulkWrite(std::move(hook));
}

bool releaseKeptLock(Store &store, uint32_t recno)
{
    auto *x = dynamic_cast<XbaseStore *>(&store);
    return x && x->releaseKeptLock(recno);
}

bool holdsRowLock(Store &store, uint32_t recno)
{
    const auto *x = dynamic_cast<const XbaseStore *>(&store);
    return !x || x->holdsRow(recno);
}

QString storeFilePath(const Store &store)
{
    const auto *x = dynamic_cast<const XbaseStore *>(&store);
    return x ? x->path() : QString();
}

} // namespace data
