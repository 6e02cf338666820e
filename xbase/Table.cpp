#include "xbase/Table.h"

#include "xbase/Bytes.h"
#include "xbase/DbfFormat.h"
#include "xbase/FieldList.h"
#include "xbase/Lock.h"
#include "xbase/Memo.h"
#include "xbase/ReadScope.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <chrono>
#include <thread>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace xbase {

namespace {

// Implicit header locks (append, change counter) wait this long for another process's
// short header work before giving up with a lock error.
constexpr int kHeaderWaitMs = 3000;
constexpr size_t kCacheBytes = 64 * 1024;
constexpr size_t kPageBytes = 4 * 1024;
// Bulk writing: appended records go out in writes of about this size (one buffer, reused from
// one write to the next), and the whole bulk is written early when the indexes hold this many
// pages back.
constexpr size_t kPendingBytes = 64 * 1024;
constexpr size_t kBulkBacklogPages = 50000;

// The kernel copies a write into the file a page at a time and gives up between two pages
// when the process is being killed, so that only a write within one page is whole or absent.
constexpr uint64_t kFilePage = 4096;
// A row note: magic, offset and length of the row (or of a run of neighbouring rows written
// in one go), its old bytes, its new bytes, checksum.
constexpr char kRowNoteMagic[4] = {'B', 'V', 'R', 'N'};
constexpr size_t kRowNoteHead = 16;
// The name a table's row note takes in the machine's memory folder (see writeRows).
constexpr char kMachineRowNote[] = ".fila";
// Changed rows a bulk holds are kept in chunks of this size.
constexpr size_t kEditChunkBytes = size_t(256) << 10;
// Neighbouring rows a bulk writes back go out together, up to this many bytes a write.
constexpr size_t kRunBytes = size_t(256) << 10;

uint32_t noteChecksum(const uint8_t *p, size_t n)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

bool sameNoCase(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string extensionOf(const std::string &path)
{
    std::string base = dbf::baseName(path);
    auto dot = base.find_last_of('.');
    return dot == std::string::npos ? std::string() : base.substr(dot);
}

std::string withoutExtension(const std::string &path)
{
    std::string ext = extensionOf(path);
    return path.substr(0, path.size() - ext.size());
}

std::string memoPathFor(const std::string &dbfPath, bool dbt)
{
    return Table::companionPath(dbfPath, dbt ? ".dbt" : ".fpt");
}

std::string withDbfExtension(const std::string &path)
{
    return extensionOf(path).empty() ? path + ".dbf" : path;
}

void syncFile(int fd, const std::string &path)
{
    if (::fsync(fd) != 0)
        throw Error("Error al guardar " + dbf::baseName(path) + ": " + dbf::systemReason(errno));
}

void syncFolderOf(const std::string &path)
{
    std::string dir = fs::path(path).parent_path().string();
    if (dir.empty())
        dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void writeMemoPointer(const FieldDesc &f, uint8_t *record, uint32_t block)
{
    uint8_t *p = record + f.offset;
    if (f.length == 4) {
        bytes::put32(p, block);
        return;
    }
    std::memset(p, ' ', f.length);
    if (block == 0)
        return;
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%u", block);
    std::memcpy(p + f.length - n, digits, size_t(n));
}

} // namespace

std::string Table::companionPath(const std::string &tablePath, const std::string &lowerExt)
{
    return withoutExtension(tablePath) + lowerExt;
}
// The maintainers' write sections around one write of the table (IndexMaintainer.h). If the
// write does not finish, their half-written marks stay on.
struct Table::UpdateScope {
    explicit UpdateScope(Table &table) : t(table)
    {
        try {
            for (; begun < t.m_maintainers.size(); ++begun)
                t.m_maintainers[begun]->beginUpdate(t);
        } catch (...) {
            end(false);
            throw;
        }
    }
    ~UpdateScope()
    {
        if (!done)
            end(false);
    }
    UpdateScope(const UpdateScope &) = delete;
    UpdateScope &operator=(const UpdateScope &) = delete;
    void finish(bool completed = true)
    {
        std::exception_ptr error = end(completed);
        if (error)
            std::rethrow_exception(error);
    }

private:
    std::exception_ptr end(bool completed)
    {
        done = true;
        std::exception_ptr error;
        while (begun > 0) {
            try {
                t.m_maintainers[--begun]->endUpdate(t, completed);
            } catch (...) {
                if (!error)
                    error = std::current_exception();
            }
        }
        return error;
    }
    Table &t;
    size_t begun = 0;
    bool done = false;
};

std::string Table::resolvePath(const std::string &path)
{
    std::error_code ec;
    if (path.empty() || fs::exists(path, ec))
        return path;
    fs::path p(path);
    fs::path current = p.root_path();
    for (const auto &part : p.relative_path()) {
        fs::path next = current.empty() ? part : current / part;
        if (!fs::exists(next, ec)) {
            const std::string want = part.string();
            const fs::path dir = current.empty() ? fs::path(".") : current;
            bool found = false;
            for (const auto &entry : fs::directory_iterator(dir, ec)) {
                std::string name = entry.path().filename().string();
                if (sameNoCase(name, want)) {
                    next = current.empty() ? fs::path(name) : current / name;
                    found = true;
                    break;
                }
            }
            if (!found)
                return path;
        }
        current = next;
    }
    return current.string();
}

Table::~Table()
{
    if (m_bulk) {
        try {
            flush();
        } catch (const std::exception &e) {
            // A destructor cannot throw: say it where it can be seen.
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    try {
        if (m_dirty && m_fd >= 0 && !m_readOnly) {
            // The date was stamped in memory at the first write (the index took it from there).
            dbf::encodeHeader(m_header, m_raw);
            dbf::writeAt(m_fd, m_raw, 32, 0, m_path);
        }
    } catch (...) {
        // A destructor cannot report; the records themselves are already on disk.
    }
    m_memo.reset();
    if (m_headerMap)
        ::munmap(m_headerMap, 32);
    if (m_fd >= 0)
        closeFile(m_fd);
}

std::unique_ptr<Table> Table::open(const std::string &pathIn, const OpenOptions &options)
{
    std::unique_ptr<Table> t(new Table);
    t->m_path = resolvePath(withDbfExtension(pathIn));
    std::string base = dbf::baseName(t->m_path);
    t->m_name = withoutExtension(base);
    t->m_codepage = options.codepage;
    t->m_readOnly = options.readOnly;
    t->m_exclusive = options.exclusive && !options.readOnly;
    FileSystemTraits traits;
    t->m_fd = openFile(t->m_path, (t->m_readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0, traits);
    if (t->m_fd < 0) {
        int err = errno;
        if (err == ENOENT)
            throw Error("No existe la tabla " + base);
        throw Error("No se puede abrir la tabla " + base + ": " + dbf::systemReason(err));
    }
    t->m_network = traits.network;
    t->m_smbLocks = traits.smbLocks;
    if (!tryLockRange(t->m_fd, lockbytes::kOpenMark, 1, t->m_exclusive))
        throw LockError(t->m_name, t->m_name + (t->m_exclusive
                                                     ? ": la tabla está en uso por otro usuario"
                                                     : ": la tabla está abierta en exclusiva por otro usuario"));
    if (!t->m_readOnly) {
        // A pack that died leaves its new table beside this one. Holding the table now, we know
        // no pack of it is running (a pack holds the table exclusively); the leftover's own
        // lock, which its writer held, confirms it before it goes.
        std::string tmp = withoutExtension(t->m_path) + ".$tmp";
        int fd = ::open(tmp.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            if (tryLockRange(fd, lockbytes::kOpenMark, 1, true))
                ::unlink(tmp.c_str());
            ::close(fd);
        }
    }
    t->loadHeader(true);
    if (!t->m_readOnly && t->m_header.codepageMark != dbf::kCodepage850) {
        t->completeDeadRowWrite();
        // Records a dead bulk or append wrote past the header's count: nobody counts them, but
        // a program that counts records by the file's size would read them as live rows (and
        // after its next append we would too). Under the header lock no append is under way,
        // so whatever lies past the count is dead and the file is cut back to it.
        const uint64_t rows = t->m_header.headerLength + uint64_t(t->m_header.recordCount) * t->m_header.recordLength;
        if (t->m_fileSize > rows + 1) {
            const bool lockHeader = !t->m_exclusive;
            if (!lockHeader || tryLockRange(t->m_fd, lockbytes::kHeader, 1, true)) {
                try {
                    uint8_t raw[32];
                    t->readHeaderBytes(raw, true);
                    TableHeader h;
                    dbf::decodeHeader(raw, h);
                    const uint64_t live = h.headerLength + uint64_t(h.recordCount) * h.recordLength;
                    const int64_t size = currentFileSize(t->m_fd, t->m_network);
                    if (h.headerLength == t->m_header.headerLength && h.recordLength == t->m_header.recordLength &&
                        size >= 0 && uint64_t(size) > live + 1) {
                        const uint8_t eof = 0x1A;
                        if (::ftruncate(t->m_fd, off_t(live)) != 0)
                            throw Error("No se puede recortar " + base + ": " + dbf::systemReason(errno));
                        dbf::writeAt(t->m_fd, &eof, 1, live, t->m_path);
                        t->m_fileSize = live + 1;
                    }
                } catch (...) {
                    if (lockHeader)
                        unlockRange(t->m_fd, lockbytes::kHeader, 1);
                    throw;
                }
                if (lockHeader)
                    unlockRange(t->m_fd, lockbytes::kHeader, 1);
            }
        }
    }
    if (t->m_header.codepageMark == dbf::kCodepage850)
        t->m_codepage = Codepage::Oem850;
    // OEM 850 tables come from the older version: we read them, we never write them.
    if (t->m_codepage == Codepage::Oem850)
        t->m_readOnly = true;
    if (t->m_schema.hasMemo()) {
        bool dbt = t->m_header.version == dbf::kDbtMemo;
        std::string memoPath = resolvePath(memoPathFor(t->m_path, dbt));
        if (!fs::exists(memoPath))
            throw CorruptError("Tabla dañada " + base + ": falta el fichero de memos " +
                               dbf::baseName(memoPath));
        t->m_memo = MemoFile::open(memoPath, dbt ? MemoFile::Kind::Dbt : MemoFile::Kind::Fpt,
                                   t->m_readOnly);
    }
    t->m_blockRecords = std::max<uint32_t>(1, uint32_t(kCacheBytes / t->m_header.recordLength));
    // A network client's map of the file would show its own view, not the other clients'
    // writes (nor hand them ours): there the header goes through plain reads and writes.
    if (!t->m_readOnly && !t->m_exclusive && !t->m_network) {
        void *p = ::mmap(nullptr, 32, PROT_READ | PROT_WRITE, MAP_SHARED, t->m_fd, 0);
        if (p != MAP_FAILED)
            t->m_headerMap = static_cast<uint8_t *>(p); // else plain reads and writes
    }
    return t;
}

void Table::readHeaderBytes(uint8_t raw[32], bool headerLocked) const
{
    if (headerLocked && m_headerMap) {
        std::memcpy(raw, m_headerMap, 32);
        return;
    }
    if (dbf::readAt(m_fd, raw, 32, 0, m_path) < 32)
        dbf::corrupt(m_path, "cabecera incompleta");
}

void Table::loadHeader(bool initial, bool headerLocked)
{
    // Under bulk writing this handle's header is the true one (nobody else writes the table)
    // and the file's is behind until the bulk is written.
    if (m_bulk && !initial)
        return;
    uint8_t raw[32];
    readHeaderBytes(raw, headerLocked && !initial);
    TableHeader h;
    dbf::decodeHeader(raw, h);
    if (initial) {
        // The size as the server has it now: on a share the client's copy of it may be older
        // than the header just read, and another workstation's new rows would look past the end.
        for (int attempt = 0;; ++attempt) {
            const int64_t size = currentFileSize(m_fd, m_network);
            if (size < 0)
                throw Error("No se puede consultar " + dbf::baseName(m_path) + ": " + dbf::systemReason(errno));
            m_fileSize = uint64_t(size);
            const uint64_t need = uint64_t(h.headerLength) + uint64_t(h.recordCount) * h.recordLength;
            if (!m_network || need <= m_fileSize || attempt == 3)
                break;
            // A client that answers from its copy all the same is asked again a moment later
            // (a row reaches the server before the header that counts it).
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        dbf::checkHeader(h, m_fileSize, m_path);
        std::vector<uint8_t> full(h.headerLength);
        if (dbf::readAt(m_fd, full.data(), full.size(), 0, m_path) < full.size())
            dbf::corrupt(m_path, "cabecera incompleta");
        m_schema = dbf::parseFields(full.data(), full.size(), h, m_fileSize, m_path);
    } else if (h.headerLength != m_header.headerLength || h.recordLength != m_header.recordLength ||
               h.version != m_header.version) {
        dbf::corrupt(m_path, "la estructura de la tabla ha cambiado mientras estaba abierta");
    }
    if (!initial && std::memcmp(raw, m_raw, 32) != 0)
        dropCache();
    m_header = h;
    std::memcpy(m_raw, raw, 32);
}

bool Table::refreshOnce()
{
    const uint64_t scope = ReadScope::current();
    if (scope != 0 && m_refreshedIn == scope)
        return false;
    return refresh();
}

bool Table::refresh()
{
    if (m_exclusive || m_bulk)
        return false;
    uint8_t raw[32];
    // On a network folder the header is read under a shared lock of its byte: taking a lock
    // makes the client drop what it cached of the file, and the header comes whole (writers
    // hold that byte while they write it). A lock held just now (another workstation's append,
    // or its file lock for a while) is not waited for: the header read then is the table as it
    // was before that write. (Where locks are the server's, SMB, one reader at a time: see
    // sharedLocksAllowed.)
    const bool share = m_network && m_headerLocks == 0 && !m_fileLocked &&
                       tryLockRange(m_fd, lockbytes::kHeader, 1, !sharedLocksAllowed(m_smbLocks, !m_readOnly));
    try {
        if (dbf::readAt(m_fd, raw, 32, 0, m_path) < 32)
            dbf::corrupt(m_path, "cabecera incompleta");
    } catch (...) {
        if (share)
            unlockRange(m_fd, lockbytes::kHeader, 1);
        throw;
    }
    if (share)
        unlockRange(m_fd, lockbytes::kHeader, 1);
    m_refreshedIn = ReadScope::current();
    // Another program may rewrite a record without touching the header; its index change
    // counter moves with the key, and the index then drops the cached records.
    m_recordsReloaded = false;
    for (auto *m : m_maintainers)
        m->syncWithDisk(*this);
    if (std::memcmp(raw, m_raw, 32) == 0)
        return m_recordsReloaded;
    loadHeader(false);
    dropCache();
    return true;
}

void Table::readRawHeader(uint8_t out[32]) const
{
    if (dbf::readAt(m_fd, out, 32, 0, m_path) < 32)
        dbf::corrupt(m_path, "cabecera incompleta");
}

TableHeader Table::headerNow() const
{
    if (m_exclusive)
        return m_header;
    uint8_t raw[32];
    readHeaderBytes(raw, true);
    TableHeader h;
    dbf::decodeHeader(raw, h);
    return h;
}

void Table::markDirty()
{
    if (!m_dirty)
        dbf::stampToday(m_header);
    m_dirty = true;
}

uint16_t Table::memoBlockSize() const
{
    return m_memo ? m_memo->blockSize() : 0;
}

void Table::writeHeader()
{
    ReadScope::noteWrite();
    dbf::encodeHeader(m_header, m_raw);
    // Shared writes hold the header lock here.
    if (m_headerMap && !m_exclusive)
        std::memcpy(m_headerMap, m_raw, 32);
    else
        dbf::writeAt(m_fd, m_raw, 32, 0, m_path);
}

void Table::requireWritable() const
{
    if (m_readOnly)
        throw Error("La tabla " + m_name + " está abierta solo para lectura");
}

void Table::dropCache()
{
    m_cacheCount = 0;
    m_cacheFirst = 0;
}

void Table::loadBlock(uint32_t recno)
{
    const uint32_t reclen = m_header.recordLength;
    uint32_t first = recno;
    uint32_t want = m_blockRecords;
    if (m_cacheCount > 0 && recno + 1 == m_cacheFirst) {
        // Walking backwards: keep the block that ends at recno.
        first = recno >= m_blockRecords ? recno - m_blockRecords + 1 : 1;
    } else if (m_cacheCount > 0 && recno != m_cacheFirst + m_cacheCount) {
        // A jump (a walk in key order): the page the record is on, not a whole block; a walk
        // that goes on from there reads whole blocks again.
        want = std::min(m_blockRecords, std::max<uint32_t>(1, uint32_t(kPageBytes / reclen)));
    }
    uint32_t count = std::min(want, m_header.recordCount - first + 1);
    if (!m_pending.empty() && first + count > m_pendingFirst)
        writePendingRecords();
    m_cache.resize(size_t(m_blockRecords) * reclen);
    uint64_t offset = m_header.headerLength + uint64_t(first - 1) * reclen;
    size_t got = dbf::readAt(m_fd, m_cache.data(), size_t(count) * reclen, offset, m_path);
    uint32_t whole = uint32_t(got / reclen);
    if (first + whole <= recno) {
        dropCache();
        dbf::corrupt(m_path, "el registro " + std::to_string(recno) + " está más allá del final del fichero");
    }
    m_cacheFirst = first;
    m_cacheCount = whole;
    if (!m_editSlots.empty()) {
        // This handle reads its own held-back changes.
        auto overlay = [&](uint32_t r, uint32_t slot) {
            if (r >= first && r < first + whole)
                std::memcpy(m_cache.data() + size_t(r - first) * reclen, editRow(slot), reclen);
        };
        if (m_editSlots.size() < whole) {
            for (const auto &[r, slot] : m_editSlots)
                overlay(r, slot);
        } else {
            for (uint32_t r = first; r < first + whole; ++r)
                if (auto it = m_editSlots.find(r); it != m_editSlots.end())
                    overlay(r, it->second);
        }
    }
}

const uint8_t *Table::record(uint32_t recno)
{
    uint32_t idx = recno - m_cacheFirst;
    if (idx < m_cacheCount)
        return m_cache.data() + size_t(idx) * m_header.recordLength;
    if (recno == 0 || recno > m_header.recordCount) {
        // Another process may have appended since we last looked.
        if (recno != 0 && !m_exclusive)
            refresh();
        if (recno == 0 || recno > m_header.recordCount)
            throw Error("El registro " + std::to_string(recno) + " no existe en la tabla " + m_name +
                        " (" + std::to_string(m_header.recordCount) + " registros)");
    }
    loadBlock(recno);
    return m_cache.data() + size_t(recno - m_cacheFirst) * m_header.recordLength;
}

void Table::readRecord(uint32_t recno, uint8_t *buffer)
{
    std::memcpy(buffer, record(recno), m_header.recordLength);
}

std::vector<uint8_t> Table::blankRecord() const
{
    std::vector<uint8_t> rec(m_schema.recordLength(), ' ');
    for (const auto &f : m_schema.fields())
        if (f.type == FieldType::Integer || f.type == FieldType::Double ||
            (f.isMemo() && f.length == 4))
            std::memset(rec.data() + f.offset, 0, f.length);
    return rec;
}

void Table::checkField(int field) const
{
    if (field < 0 || size_t(field) >= m_schema.size())
        throw Error("Campo " + std::to_string(field) + " fuera de la tabla " + m_name);
}

std::string Table::fieldContext(int field) const
{
    return m_name + "." + m_schema[size_t(field)].name;
}

uint32_t Table::memoBlock(const uint8_t *record, int field) const
{
    checkField(field);
    const FieldDesc &f = m_schema[size_t(field)];
    if (!f.isMemo())
        return 0;
    const uint8_t *p = record + f.offset;
    if (f.length == 4)
        return bytes::le32(p);
    uint64_t v = 0;
    size_t i = 0;
    while (i < f.length && (p[i] == ' ' || p[i] == 0))
        ++i;
    while (i < f.length && p[i] >= '0' && p[i] <= '9')
        v = v * 10 + (p[i++] - '0');
    while (i < f.length && (p[i] == ' ' || p[i] == 0))
        ++i;
    if (i != f.length || v > 0xFFFFFFFFull)
        dbf::corrupt(m_path, "puntero de memo no válido en el campo " + f.name);
    return uint32_t(v);
}

Value Table::value(const uint8_t *record, int field)
{
    checkField(field);
    const FieldDesc &f = m_schema[size_t(field)];
    if (!f.isMemo())
        return readField(f, record, m_codepage);
    uint32_t block = memoBlock(record, field);
    bool text = f.type == FieldType::Memo;
    if (block == 0)
        return text ? Value::fromString({}) : Value::fromBytes({});
    if (!m_memo)
        dbf::corrupt(m_path, "falta el fichero de memos");
    std::string data = m_memo->read(block);
    return text ? Value::fromString(toUtf8(data, m_codepage)) : Value::fromBytes(std::move(data));
}

Value Table::value(uint32_t recno, const std::string &fieldName)
{
    int i = m_schema.indexOf(fieldName);
    if (i < 0)
        throw Error("No existe el campo " + fieldName + " en la tabla " + m_name);
    return value(record(recno), i);
}

void Table::setValue(uint8_t *record, int field, const Value &v)
{
    checkField(field);
    const FieldDesc &f = m_schema[size_t(field)];
    if (!f.isMemo()) {
        writeField(f, record, v, fieldContext(field));
        return;
    }
    requireWritable();
    std::string data;
    if (v.type() == Value::Type::String)
        data = f.type == FieldType::Memo ? utf8ToCp1252(v.text(), fieldContext(field)) : v.text();
    else if (v.type() == Value::Type::Bytes)
        data = v.text();
    else if (!v.isNull())
        throw Error("Valor de tipo incorrecto para el campo " + fieldContext(field) + ": " +
                    v.debugString());
    if (data.empty()) {
        writeMemoPointer(f, record, 0);
        return;
    }
    if (!m_memo)
        dbf::corrupt(m_path, "falta el fichero de memos");
    // Never the record's own blocks: the stored value must survive until the record is
    // written (an edit may still be cancelled, a crash may come first). The old blocks are
    // given up once the record that no longer names them is in the file.
    uint32_t block = m_memo->write(0, data, f.type == FieldType::Image ? MemoFile::kPicture
                                                                     : MemoFile::kText);
    writeMemoPointer(f, record, block);
}

void Table::setValue(uint8_t *record, const std::string &fieldName, const Value &v)
{
    int i = m_schema.indexOf(fieldName);
    if (i < 0)
        throw Error("No existe el campo " + fieldName + " en la tabla " + m_name);
    setValue(record, i, v);
}

void Table::releaseOldMemos(const uint8_t *oldRecord, const uint8_t *newRecord)
{
    // Called once the new record is in the file: nothing on disk names the old blocks now.
    if (!m_memo || m_memo->kind() != MemoFile::Kind::Fpt)
        return;
    for (size_t i = 0; i < m_schema.size(); ++i) {
        if (!m_schema[i].isMemo())
            continue;
        uint32_t oldBlock = memoBlock(oldRecord, int(i));
        if (oldBlock && oldBlock != memoBlock(newRecord, int(i))) {
            if (m_bulk)
                m_memosToRelease.push_back(oldBlock); // the new record is held back until flush()
            else
                m_memo->release(oldBlock);
        }
    }
}

uint8_t *Table::heldBack(uint32_t recno)
{
    const uint32_t reclen = m_header.recordLength;
    if (!m_pending.empty() && recno >= m_pendingFirst &&
        size_t(recno - m_pendingFirst) * reclen < m_pending.size())
        return m_pending.data() + size_t(recno - m_pendingFirst) * reclen;
    if (auto it = m_editSlots.find(recno); it != m_editSlots.end())
        return editRow(it->second);
    return nullptr;
}

uint8_t *Table::editRow(uint32_t slot)
{
    const uint32_t reclen = m_header.recordLength;
    const uint32_t perChunk = std::max<uint32_t>(1, uint32_t(kEditChunkBytes / reclen));
    const size_t chunk = slot / perChunk;
    while (m_editChunks.size() <= chunk)
        m_editChunks.emplace_back(new uint8_t[size_t(perChunk) * reclen]);
    return m_editChunks[chunk].get() + size_t(slot % perChunk) * reclen;
}

void Table::holdBack(uint32_t recno, const uint8_t *rec)
{
    const uint32_t reclen = m_header.recordLength;
    uint8_t *at = heldBack(recno);
    if (!at) {
        const uint32_t slot = m_editRows++;
        m_editSlots.emplace(recno, slot);
        at = editRow(slot);
    }
    std::memcpy(at, rec, reclen);
    uint32_t idx = recno - m_cacheFirst;
    if (idx < m_cacheCount)
        std::memcpy(m_cache.data() + size_t(idx) * reclen, rec, reclen);
}

void Table::currentRecord(uint32_t recno, uint8_t *out)
{
    const uint32_t reclen = m_header.recordLength;
    if (const uint8_t *held = heldBack(recno)) {
        std::memcpy(out, held, reclen);
        return;
    }
    // A row nobody else can change just now (ours alone, locked by this handle, or under the
    // file lock) is current in the cache: read again when its lock was taken, changed there
    // by our own writes since.
    if (m_exclusive || m_fileLocked || isRecordLocked(recno)) {
        const uint32_t idx = recno - m_cacheFirst;
        if (idx < m_cacheCount) {
            std::memcpy(out, m_cache.data() + size_t(idx) * reclen, reclen);
            return;
        }
    }
    if (dbf::readAt(m_fd, out, reclen, m_header.headerLength + uint64_t(recno - 1) * reclen, m_path) < reclen)
        dbf::corrupt(m_path, "el registro " + std::to_string(recno) + " está más allá del final del fichero");
}

void Table::writeHeldBackEdits()
{
    if (m_editSlots.empty())
        return;
    if (m_beforeBulkWrite)
        m_beforeBulkWrite();
    const uint32_t reclen = m_header.recordLength;
    if (m_memo)
        m_memo->flushBulk(); // memos before the records that point at them
    std::vector<std::pair<uint32_t, uint32_t>> order(m_editSlots.begin(), m_editSlots.end());
    std::sort(order.begin(), order.end());
    // Rows next to each other in the file go out in one write (a recalculation changes most
    // rows of a table): one note and one write a run instead of one a row.
    const size_t perRun = std::max<size_t>(1, kRunBytes / reclen);
    std::vector<uint8_t> note;
    for (size_t i = 0; i < order.size();) {
        size_t n = 1;
        while (i + n < order.size() && n < perRun && order[i + n].first == order[i].first + n)
            ++n;
        if (n == 1) {
            writeRow(order[i].first, editRow(order[i].second));
        } else {
            note.resize(kRowNoteHead + 2 * n * reclen + 4);
            uint8_t *rows = note.data() + kRowNoteHead + n * reclen;
            for (size_t k = 0; k < n; ++k)
                std::memcpy(rows + k * reclen, editRow(order[i + k].second), reclen);
            writeRows(order[i].first, uint32_t(n), note);
        }
        i += n;
    }
    m_editSlots.clear();
    m_editRows = 0;
}

void Table::throwLock() const
{
    throw LockError(m_name, m_name + ": Error 5035 - Registro bloqueado por otro usuario");
}

bool Table::ensureHeaderLock()
{
    if (m_exclusive || m_headerLocks > 0 || m_fileLocked)
        return false;
    if (!lockRangeWait(m_fd, lockbytes::kHeader, 1, true, kHeaderWaitMs))
        throwLock();
    return true;
}

bool Table::ensureRecordLock(uint32_t recno)
{
    if (m_exclusive || m_fileLocked || isRecordLocked(recno))
        return false;
    if (!tryLockRange(m_fd, lockbytes::record(recno), 1, true))
        throwLock();
    return true;
}

void Table::bumpChangeCounter()
{
    if (m_bulk) {
        m_headerPending = true;
        return;
    }
    if (m_exclusive) {
        markDirty();
        return;
    }
    bool took = ensureHeaderLock();
    try {
        uint8_t raw[32];
        readHeaderBytes(raw, true);
        bool othersWrote = std::memcmp(raw, m_raw, 32) != 0;
        TableHeader h;
        dbf::decodeHeader(raw, h);
        h.changeCounter += 1;
        dbf::stampToday(h);
        m_header = h;
        writeHeader();
        if (othersWrote)
            dropCache();
    } catch (...) {
        if (took)
            unlockRange(m_fd, lockbytes::kHeader, 1);
        throw;
    }
    if (took)
        unlockRange(m_fd, lockbytes::kHeader, 1);
}

void Table::writeRecordBytes(uint32_t recno, const uint8_t *rec)
{
    const uint32_t reclen = m_header.recordLength;
    if (m_memo)
        m_memo->flushBulk(); // memos before the records that point at them
    writeRow(recno, rec);
    uint32_t idx = recno - m_cacheFirst;
    if (idx < m_cacheCount)
        std::memcpy(m_cache.data() + size_t(idx) * reclen, rec, reclen);
}

void Table::writeRow(uint32_t recno, const uint8_t *rec)
{
    const uint32_t reclen = m_header.recordLength;
    const uint64_t at = m_header.headerLength + uint64_t(recno - 1) * reclen;
    if (at / kFilePage == (at + reclen - 1) / kFilePage) {
        dbf::writeAt(m_fd, rec, reclen, at, m_path);
        return;
    }
    std::vector<uint8_t> note(kRowNoteHead + 2 * size_t(reclen) + 4);
    std::memcpy(note.data() + kRowNoteHead + reclen, rec, reclen);
    writeRows(recno, 1, note);
}

void Table::writeRows(uint32_t first, uint32_t count, std::vector<uint8_t> &note)
{
    // Called under the header lock, the file lock or an exclusive open: one write at a time.
    const uint32_t reclen = m_header.recordLength;
    const size_t length = size_t(count) * reclen;
    const uint64_t at = m_header.headerLength + uint64_t(first - 1) * reclen;
    uint8_t *oldRows = note.data() + kRowNoteHead, *newRows = oldRows + length;
    if (at / kFilePage == (at + length - 1) / kFilePage) {
        dbf::writeAt(m_fd, newRows, length, at, m_path);
        return;
    }
    std::memcpy(note.data(), kRowNoteMagic, 4);
    bytes::put64(note.data() + 4, at);
    bytes::put32(note.data() + 12, uint32_t(length));
    size_t got = 0;
    try {
        got = dbf::readAt(m_fd, oldRows, length, at, m_path);
    } catch (const Error &e) {
        throw NothingWrittenError(e.what());
    }
    if (got < length) {
        // Not all in the file yet. A row alone has no old row to spoil; a run goes row by row.
        if (count == 1) {
            dbf::writeAt(m_fd, newRows, length, at, m_path);
        } else {
            for (uint32_t k = 0; k < count; ++k)
                writeRow(first + k, newRows + size_t(k) * reclen);
        }
        return;
    }
    bytes::put32(note.data() + note.size() - 4, noteChecksum(note.data(), note.size() - 4));
    // Nothing of the table has changed yet: a note that cannot be had refuses the write whole.
    std::string notePath = withoutExtension(m_path) + ".$row";
    int fd = ::open(notePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // A folder that lets its tables be written but no file be made (a common set-up of a
        // shared folder): the note goes to the machine's memory folder, named after the
        // table's file, where this machine's next open of the table finds it. A kill tears a
        // write in the machine's own cache; on a share read and written straight to the
        // server (SMB, NFS) a row goes in one request, which the server makes whole or not.
        const int refused = errno;
        notePath = machineFileFor(m_fd, kMachineRowNote);
        fd = notePath.empty() ? -1 : ::open(notePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            const std::string folder = fs::path(m_path).parent_path().string();
            throw NothingWrittenError("No se puede escribir el registro " + std::to_string(first) + " de la tabla " +
                                      m_name + ": la carpeta " + folder + " no deja crear archivos (" +
                                      dbf::systemReason(refused) +
                                      ") y el registro necesita una nota a su lado mientras se escribe. "
                                      "Dé permiso para crear archivos en esa carpeta a quien escribe en sus "
                                      "tablas. No se ha cambiado nada.");
        }
        (void)::fchmod(fd, 0666); // any user of the machine may complete it
    } else if (fd < 0) {
        throw NothingWrittenError("No se puede escribir el registro " + std::to_string(first) + " de la tabla " +
                                  m_name + ": " + dbf::systemReason(errno) + ". No se ha cambiado nada.");
    }
    // The note's errors name the table, the file the user knows.
    try {
        dbf::writeAt(fd, note.data(), note.size(), 0, m_path);
    } catch (const Error &e) {
        dropRowNote(fd, notePath);
        throw NothingWrittenError(e.what());
    }
    try {
        dbf::writeAt(m_fd, newRows, length, at, m_path);
    } catch (...) {
        dropRowNote(fd, notePath);
        throw;
    }
    dropRowNote(fd, notePath);
}

void Table::dropRowNote(int fd, const std::string &notePath)
{
    // Emptied first: a note another user made in the machine's folder may not be removed by
    // this one (its sticky bit), and an empty note is no note.
    (void)::ftruncate(fd, 0);
    ::unlink(notePath.c_str());
    ::close(fd);
}

void Table::completeDeadRowWrite()
{
    // The note beside the table, and where the folder let none be made, the machine's own.
    completeDeadRowWrite(withoutExtension(m_path) + ".$row", false);
    const std::string machineNote = machineFileFor(m_fd, kMachineRowNote);
    if (!machineNote.empty())
        completeDeadRowWrite(machineNote, true);
}

void Table::completeDeadRowWrite(const std::string &notePath, bool machine)
{
    int fd = ::open(notePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat noteStat {};
    if (machine && ::fstat(fd, &noteStat) == 0 && noteStat.st_size == 0) {
        ::close(fd); // emptied by its writer: no note, kept for the next (it may be another user's)
        return;
    }
    // Row writers hold the header lock (or the whole file, or the table to themselves) while
    // a note exists: when we get it, whoever wrote the note is gone.
    const bool lockHeader = !m_exclusive;
    if (lockHeader && !tryLockRange(m_fd, lockbytes::kHeader, 1, true)) {
        ::close(fd);
        return;
    }
    try {
        const uint32_t reclen = m_header.recordLength;
        uint8_t head[kRowNoteHead] = {};
        const size_t gotHead = dbf::readAt(fd, head, kRowNoteHead, 0, m_path);
        const uint64_t at = bytes::le64(head + 4);
        const size_t length = bytes::le32(head + 12);
        const uint64_t rows = m_header.headerLength + uint64_t(m_header.recordCount) * reclen;
        // A note cut short or from another layout was never followed by its row write.
        std::vector<uint8_t> note;
        bool whole = gotHead == kRowNoteHead && std::memcmp(head, kRowNoteMagic, 4) == 0 && reclen > 0 &&
                     length > 0 && length % reclen == 0 && length <= kRunBytes + reclen &&
                     at >= m_header.headerLength && (at - m_header.headerLength) % reclen == 0 &&
                     at + length <= rows;
        if (whole) {
            note.resize(kRowNoteHead + 2 * length + 4);
            whole = dbf::readAt(fd, note.data(), note.size(), 0, m_path) == note.size() &&
                    bytes::le32(note.data() + note.size() - 4) == noteChecksum(note.data(), note.size() - 4);
        }
        if (whole) {
            const uint8_t *oldRows = note.data() + kRowNoteHead, *newRows = oldRows + length;
            std::vector<uint8_t> now(length);
            const size_t got = dbf::readAt(m_fd, now.data(), length, at, m_path);
            // Row by row: every byte old or new is the row as the dead write left it. Anything
            // else means the row was written since by a program that does not know the note:
            // it stays.
            for (size_t r = 0; r + reclen <= got; r += reclen) {
                bool ours = true;
                for (size_t i = r; ours && i < r + reclen; ++i)
                    ours = now[i] == oldRows[i] || now[i] == newRows[i];
                if (ours && std::memcmp(now.data() + r, newRows + r, reclen) != 0)
                    dbf::writeAt(m_fd, newRows + r, reclen, at + r, m_path);
            }
        }
        if (::unlink(notePath.c_str()) != 0 && errno != ENOENT)
            (void)::truncate(notePath.c_str(), 0); // another user's, in the machine's folder
    } catch (...) {
        ::close(fd);
        if (lockHeader)
            unlockRange(m_fd, lockbytes::kHeader, 1);
        throw;
    }
    ::close(fd);
    if (lockHeader)
        unlockRange(m_fd, lockbytes::kHeader, 1);
}

void Table::writePendingRecords()
{
    if (m_pending.empty())
        return;
    if (m_beforeBulkWrite)
        m_beforeBulkWrite();
    const uint32_t reclen = m_header.recordLength;
    if (m_memo)
        m_memo->flushBulk(); // memos before the records that point at them
    m_pending.push_back(0x1A);
    try {
        dbf::writeAt(m_fd, m_pending.data(), m_pending.size(),
                      m_header.headerLength + uint64_t(m_pendingFirst - 1) * reclen, m_path);
    } catch (...) {
        m_pending.pop_back();
        throw;
    }
    m_pending.clear();
    m_pendingFirst = 0;
}

uint32_t Table::append(const uint8_t *rec)
{
    requireWritable();
    const uint32_t reclen = m_header.recordLength;
    if (m_bulk) {
        // Nobody else can append: the number is ours without asking the file, the record
        // waits with its neighbours and the header is written once for all of them.
        const uint32_t recno = m_header.recordCount + 1;
        if (recno == 0)
            throw Error("La tabla " + m_name + " está llena");
        if (m_pending.empty()) {
            m_pendingFirst = recno;
            m_pending.reserve(kPendingBytes + reclen + 1); // one allocation for the whole bulk
        }
        m_pending.insert(m_pending.end(), rec, rec + reclen);
        m_header.recordCount = recno;
        m_headerPending = true;
        if (m_pending.size() >= kPendingBytes)
            writePendingRecords();
        for (auto *m : m_maintainers)
            m->recordAppended(*this, recno, rec);
        size_t backlog = 0;
        for (auto *m : m_maintainers)
            backlog += m->bulkBacklog();
        if (backlog > kBulkBacklogPages)
            flush();
        return recno;
    }
    bool took = ensureHeaderLock();
    uint32_t recno = 0;
    bool tookRecord = false;
    try {
        if (!m_exclusive)
            loadHeader(false, true);
        recno = m_header.recordCount + 1;
        if (recno == 0)
            throw Error("La tabla " + m_name + " está llena");
        // The new record's byte too, as the other engines of the family take it: their file
        // lock, which leaves the header byte free, keeps our appends out that way.
        tookRecord = ensureRecordLock(recno);
        UpdateScope scope(*this);
        // The record (with the end-of-file mark) reaches the file before the header counts it.
        m_scratch.resize(reclen + 1);
        std::memcpy(m_scratch.data(), rec, reclen);
        m_scratch[reclen] = 0x1A;
        dbf::writeAt(m_fd, m_scratch.data(), reclen + 1,
                     m_header.headerLength + uint64_t(recno - 1) * reclen, m_path);
        m_header.recordCount = recno;
        if (!m_exclusive) {
            m_header.changeCounter += 1;
            dbf::stampToday(m_header);
            writeHeader();
        } else {
            // Only the count: the date goes to the file once, when the table closes.
            markDirty();
            dbf::encodeHeader(m_header, m_raw);
            dbf::writeAt(m_fd, m_raw + 4, 4, 4, m_path);
        }
        for (auto *m : m_maintainers)
            m->recordAppended(*this, recno, rec);
        scope.finish();
    } catch (...) {
        if (tookRecord)
            unlockRange(m_fd, lockbytes::record(recno), 1);
        if (took)
            unlockRange(m_fd, lockbytes::kHeader, 1);
        throw;
    }
    if (tookRecord && took && m_recordLocks.empty()) {
        // Both at once: this handle holds no byte between them.
        unlockRange(m_fd, lockbytes::record(recno), int64_t(recno) + 1);
    } else {
        if (tookRecord)
            unlockRange(m_fd, lockbytes::record(recno), 1);
        if (took)
            unlockRange(m_fd, lockbytes::kHeader, 1);
    }
    return recno;
}

void Table::updateLocked(uint32_t recno, const uint8_t *rec)
{
    const uint32_t reclen = m_header.recordLength;
    // The row as it stands, in a buffer kept for the next update (a bulk updates row after row).
    std::vector<uint8_t> oldRec = std::move(m_oldRecord);
    oldRec.resize(reclen);
    struct GiveBack {
        std::vector<uint8_t> &from, &to;
        ~GiveBack() { to = std::move(from); }
    } giveBack{oldRec, m_oldRecord};
    currentRecord(recno, oldRec.data());
    if (m_bulk) {
        // Held back with the rest of the bulk, its keys too (see Table.h).
        holdBack(recno, rec);
        m_headerPending = true;
        for (auto *m : m_maintainers)
            m->recordChanged(*this, recno, oldRec.data(), rec);
        releaseOldMemos(oldRec.data(), rec);
        return;
    }
    // The header lock before the indexes' (appends take them in that order too); the change
    // counter is bumped under it.
    bool took = ensureHeaderLock();
    ++m_headerLocks;
    try {
        UpdateScope scope(*this);
        try {
            writeRecordBytes(recno, rec);
        } catch (const NothingWrittenError &) {
            scope.finish(); // the table as it was: its indexes stay as trusted as they were
            throw;
        }
        bumpChangeCounter();
        for (auto *m : m_maintainers)
            m->recordChanged(*this, recno, oldRec.data(), rec);
        scope.finish();
    } catch (...) {
        --m_headerLocks;
        if (took)
            unlockRange(m_fd, lockbytes::kHeader, 1);
        throw;
    }
    --m_headerLocks;
    if (took)
        unlockRange(m_fd, lockbytes::kHeader, 1);
    releaseOldMemos(oldRec.data(), rec);
}

void Table::update(uint32_t recno, const uint8_t *rec)
{
    requireWritable();
    if ((recno == 0 || recno > m_header.recordCount) && !m_exclusive)
        refresh();
    if (recno == 0 || recno > m_header.recordCount)
        throw Error("El registro " + std::to_string(recno) + " no existe en la tabla " + m_name);
    bool took = ensureRecordLock(recno);
    try {
        updateLocked(recno, rec);
    } catch (...) {
        if (took)
            unlockRange(m_fd, lockbytes::record(recno), 1);
        throw;
    }
    if (took)
        unlockRange(m_fd, lockbytes::record(recno), 1);
}

void Table::setDeleted(uint32_t recno, bool deleted)
{
    requireWritable();
    if ((recno == 0 || recno > m_header.recordCount) && !m_exclusive)
        refresh();
    if (recno == 0 || recno > m_header.recordCount)
        throw Error("El registro " + std::to_string(recno) + " no existe en la tabla " + m_name);
    bool took = ensureRecordLock(recno);
    try {
        const uint32_t reclen = m_header.recordLength;
        std::vector<uint8_t> rec(reclen);
        currentRecord(recno, rec.data());
        uint8_t mark = deleted ? '*' : ' ';
        if (rec[0] != mark) {
            rec[0] = mark;
            updateLocked(recno, rec.data());
        }
    } catch (...) {
        if (took)
            unlockRange(m_fd, lockbytes::record(recno), 1);
        throw;
    }
    if (took)
        unlockRange(m_fd, lockbytes::record(recno), 1);
}

void Table::rewriteInto(const Schema &newSchema, uint8_t version, bool dropDeleted,
                        const std::vector<int> &sourceOfField)
{
    // Build the new table beside the old one, complete and synced, then swap by rename:
    // a crash at any point leaves one whole table under the name.
    std::string tmp = withoutExtension(m_path) + ".$tmp";
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw Error("No se puede reescribir la tabla " + m_name + ": no se puede crear su copia nueva en la carpeta (" +
                    dbf::systemReason(errno) + ")");
    try {
        // Whoever opens the name after the swap must find the table held exclusively.
        if (!tryLockRange(fd, lockbytes::kOpenMark, 1, true))
            throwLock();
        std::vector<uint8_t> head;
        const bool sameShape = &newSchema == &m_schema;
        if (sameShape) {
            head.resize(m_header.headerLength);
            if (dbf::readAt(m_fd, head.data(), head.size(), 0, m_path) < head.size())
                dbf::corrupt(m_path, "cabecera incompleta");
        } else {
            head = dbf::buildHeader(newSchema, version,
                                    m_header.codepageMark ? m_header.codepageMark : dbf::kCodepage1252,
                                    uint8_t(m_header.tableFlags & 0x01));
        }
        TableHeader h;
        dbf::decodeHeader(head.data(), h);
        h.version = version;
        dbf::writeAt(fd, head.data(), head.size(), 0, m_path);

        const uint32_t newLen = newSchema.recordLength();
        const uint32_t chunkRecords = std::max<uint32_t>(1, uint32_t(kCacheBytes / newLen));
        std::vector<uint8_t> out;
        out.reserve(size_t(chunkRecords) * newLen + 1);
        uint64_t offset = head.size();
        uint32_t kept = 0;
        std::vector<uint8_t> blank;
        if (!sameShape) {
            blank.assign(newLen, ' ');
            for (const auto &f : newSchema.fields())
                if (f.type == FieldType::Integer || f.type == FieldType::Double)
                    std::memset(blank.data() + f.offset, 0, f.length);
        }
        for (uint32_t r = 1; r <= m_header.recordCount; ++r) {
            const uint8_t *rec = record(r);
            if (dropDeleted && rec[0] == '*')
                continue;
            size_t at = out.size();
            if (sameShape) {
                out.insert(out.end(), rec, rec + newLen);
            } else {
                out.insert(out.end(), blank.begin(), blank.end());
                out[at] = rec[0];
                for (size_t i = 0; i < newSchema.size(); ++i) {
                    int src = sourceOfField[i];
                    if (src < 0)
                        continue;
                    const FieldDesc &from = m_schema[size_t(src)];
                    const FieldDesc &to = newSchema[i];
                    if (from.isMemo() && from.length != to.length)
                        writeMemoPointer(to, out.data() + at, memoBlock(rec, src));
                    else
                        std::memcpy(out.data() + at + to.offset, rec + from.offset, to.length);
                }
            }
            ++kept;
            if (out.size() >= size_t(chunkRecords) * newLen) {
                dbf::writeAt(fd, out.data(), out.size(), offset, m_path);
                offset += out.size();
                out.clear();
            }
        }
        out.push_back(0x1A);
        dbf::writeAt(fd, out.data(), out.size(), offset, m_path);
        h.recordCount = kept;
        dbf::stampToday(h);
        uint8_t raw[32];
        std::memcpy(raw, head.data(), 32);
        dbf::encodeHeader(h, raw);
        dbf::writeAt(fd, raw, 32, 0, m_path);
        syncFile(fd, m_path);
        if (::rename(tmp.c_str(), m_path.c_str()) != 0)
            throw Error("No se puede sustituir la tabla " + m_name + ": " + dbf::systemReason(errno));
        syncFolderOf(m_path);
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    closeFile(m_fd);
    m_fd = fd;
    dropCache();
    m_dirty = false;
    loadHeader(true);
    m_blockRecords = std::max<uint32_t>(1, uint32_t(kCacheBytes / m_header.recordLength));
}

void Table::pack()
{
    requireWritable();
    if (!m_exclusive)
        throw Error("Para empaquetar la tabla " + m_name + " hay que abrirla en exclusiva");
    UpdateScope scope(*this); // the indexes say "half-written" until rebuilt for the new numbers
    rewriteInto(m_schema, m_header.version, true, {});
    for (auto *m : m_maintainers)
        m->rebuild(*this);
    scope.finish();
}

void Table::zap()
{
    requireWritable();
    if (!m_exclusive)
        throw Error("Para vaciar la tabla " + m_name + " hay que abrirla en exclusiva");
    UpdateScope scope(*this);
    // The count first: from then on the table reads as empty whatever else happens.
    m_header.recordCount = 0;
    dbf::stampToday(m_header);
    writeHeader();
    uint8_t eof = 0x1A;
    if (::ftruncate(m_fd, off_t(m_header.headerLength)) != 0)
        throw Error("Error al vaciar la tabla " + m_name + ": " + dbf::systemReason(errno));
    dbf::writeAt(m_fd, &eof, 1, m_header.headerLength, m_path);
    if (m_memo)
        m_memo->clear();
    dropCache();
    m_dirty = false;
    for (auto *m : m_maintainers)
        m->rebuild(*this);
    scope.finish();
}

void Table::lockRecord(uint32_t recno)
{
    requireWritable();
    if (recno == 0)
        throw Error("Número de registro 0 no válido en la tabla " + m_name);
    if (isRecordLocked(recno))
        return;
    if (!m_exclusive && !m_fileLocked && !tryLockRange(m_fd, lockbytes::record(recno), 1, true))
        throwLock();
    m_recordLocks.push_back(recno);
    // The edit must start from what is on disk now: a cached copy of the row is read again
    // (one row, not the block: a pass that edits row after row reads each of them once).
    const uint32_t idx = recno - m_cacheFirst;
    if (idx < m_cacheCount && !m_exclusive && !m_bulk) {
        const uint32_t reclen = m_header.recordLength;
        uint8_t *cached = m_cache.data() + size_t(idx) * reclen;
        size_t got = 0;
        try {
            got = dbf::readAt(m_fd, cached, reclen, m_header.headerLength + uint64_t(recno - 1) * reclen, m_path);
        } catch (...) {
            dropCache();
            unlockRecord(recno);
            throw;
        }
        if (got < reclen)
            dropCache();
    }
}

void Table::unlockRecord(uint32_t recno)
{
    auto it = std::find(m_recordLocks.begin(), m_recordLocks.end(), recno);
    if (it == m_recordLocks.end())
        return;
    m_recordLocks.erase(it);
    if (!m_exclusive && !m_fileLocked)
        unlockRange(m_fd, lockbytes::record(recno), 1);
}

bool Table::isRecordLocked(uint32_t recno) const
{
    return std::find(m_recordLocks.begin(), m_recordLocks.end(), recno) != m_recordLocks.end();
}

void Table::lockHeader()
{
    requireWritable();
    if (m_headerLocks == 0 && !m_exclusive && !m_fileLocked &&
        !tryLockRange(m_fd, lockbytes::kHeader, 1, true))
        throwLock();
    ++m_headerLocks;
    if (!m_exclusive)
        loadHeader(false, true);
}

void Table::unlockHeader()
{
    if (m_headerLocks == 0)
        return;
    if (--m_headerLocks == 0 && !m_exclusive && !m_fileLocked)
        unlockRange(m_fd, lockbytes::kHeader, 1);
}

void Table::lockFile()
{
    requireWritable();
    if (m_fileLocked)
        return;
    if (!m_exclusive && !lockWholeRange())
        throwLock();
    m_fileLocked = true;
    if (!m_exclusive) {
        try {
            loadHeader(false, true);
            dropCache();
            beginBulk();
        } catch (...) {
            m_fileLocked = false;
            unlockWholeRange();
            throw;
        }
    }
}

bool Table::lockWholeRange()
{
    std::vector<int64_t> held;
    if (m_headerLocks > 0)
        held.push_back(lockbytes::kHeader);
    for (uint32_t r : m_recordLocks)
        held.push_back(lockbytes::record(r));
    return tryLockRangeAround(m_fd, lockbytes::kFileStart, lockbytes::kFileLength, std::move(held), m_smbLocks);
}

void Table::unlockWholeRange()
{
    unlockRange(m_fd, lockbytes::kFileStart, lockbytes::kFileLength);
    // The file lock covered the header and record locks this handle still holds, and the
    // unlock let them go too: take them again (nobody else can hold them, they were ours all
    // along).
    if (m_headerLocks > 0)
        tryLockRange(m_fd, lockbytes::kHeader, 1, true);
    for (uint32_t r : m_recordLocks)
        tryLockRange(m_fd, lockbytes::record(r), 1, true);
}

bool Table::tryHoldWholeFile(bool &took)
{
    took = false;
    if (m_exclusive || m_fileLocked)
        return true;
    if (!lockWholeRange())
        return false;
    took = true;
    return true;
}

void Table::releaseWholeFile(bool took)
{
    if (took)
        unlockWholeRange();
}

void Table::beginBulk()
{
    size_t begun = 0;
    try {
        for (; begun < m_maintainers.size(); ++begun)
            m_maintainers[begun]->beginBulk(*this);
    } catch (...) {
        for (size_t i = 0; i < begun; ++i)
            m_maintainers[i]->endBulk(*this);
        throw;
    }
    if (m_memo)
        m_memo->beginBulk();
    m_bulk = true;
    m_headerPending = false;
}

void Table::flush()
{
    if (!m_bulk)
        return;
    // The indexes lock readers out and put on their half-written marks before the first
    // record goes out, and take them off after the header: readers see the table before the
    // bulk or after it, never records and keys that disagree.
    std::optional<UpdateScope> scope;
    if (m_headerPending || !m_pending.empty() || !m_editSlots.empty())
        scope.emplace(*this);
    writePendingRecords();
    writeHeldBackEdits();
    // The header the bulk leaves, before the indexes are written: they keep the table's count
    // and date with their pages.
    if (m_headerPending) {
        m_header.changeCounter += 1;
        dbf::stampToday(m_header);
    }
    // The indexes, then the header that counts the new records (readers that see the new
    // index pages find the records counted). An index that fails to write does not stop the
    // header: the records are on disk and must be counted; the error says to reindex.
    std::exception_ptr indexError;
    size_t written = 0;
    for (; written < m_maintainers.size(); ++written) {
        try {
            m_maintainers[written]->writeBulk(*this);
        } catch (...) {
            if (!indexError)
                indexError = std::current_exception();
        }
    }
    std::exception_ptr headerError;
    if (m_headerPending) {
        try {
            writeHeader();
            m_headerPending = false;
        } catch (...) {
            headerError = std::current_exception();
        }
    }
    for (auto *m : m_maintainers)
        m->bulkWritten(*this);
    if (scope)
        scope->finish(!indexError && !headerError);
    if (m_memo && !headerError) {
        for (uint32_t block : m_memosToRelease)
            m_memo->release(block);
    }
    m_memosToRelease.clear();
    if (headerError)
        std::rethrow_exception(headerError);
    if (indexError)
        std::rethrow_exception(indexError);
}

void Table::finishBulk()
{
    if (!m_bulk)
        return;
    std::exception_ptr error;
    try {
        flush();
    } catch (...) {
        error = std::current_exception();
    }
    if (m_memo) {
        try {
            m_memo->endBulk();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    for (auto *m : m_maintainers)
        m->endBulk(*this);
    m_bulk = false;
    if (!m_pending.empty() || m_headerPending || !m_editSlots.empty()) {
        // Records that could not be written are lost with the lock: the header on disk
        // never counted them. Start again from the file.
        m_editSlots.clear();
        m_editRows = 0;
        m_memosToRelease.clear();
        m_pending.clear();
        m_pendingFirst = 0;
        m_headerPending = false;
        dropCache();
        std::memset(m_raw, 0, sizeof m_raw);
    }
    if (error)
        std::rethrow_exception(error);
}

void Table::unlockFile()
{
    if (!m_fileLocked)
        return;
    if (m_exclusive) {
        m_fileLocked = false;
        return;
    }
    std::exception_ptr error;
    try {
        finishBulk();
    } catch (...) {
        error = std::current_exception();
    }
    m_fileLocked = false;
    unlockWholeRange();
    if (error)
        std::rethrow_exception(error);
}

void Table::unlockAll()
{
    std::exception_ptr error;
    try {
        finishBulk();
    } catch (...) {
        error = std::current_exception();
    }
    if (!m_exclusive && m_fd >= 0)
        unlockRange(m_fd, lockbytes::kFileStart, lockbytes::kFileLength);
    m_recordLocks.clear();
    m_headerLocks = 0;
    m_fileLocked = false;
    if (error)
        std::rethrow_exception(error);
}

void Table::addIndexMaintainer(IndexMaintainer *maintainer)
{
    if (maintainer && std::find(m_maintainers.begin(), m_maintainers.end(), maintainer) == m_maintainers.end()) {
        if (m_bulk)
            maintainer->beginBulk(*this);
        m_maintainers.push_back(maintainer);
    }
}

void Table::removeIndexMaintainer(IndexMaintainer *maintainer)
{
    m_maintainers.erase(std::remove(m_maintainers.begin(), m_maintainers.end(), maintainer),
                        m_maintainers.end());
}

void Table::setStructuralIndexFlag(bool on)
{
    requireWritable();
    flush(); // the header below must not count records a bulk has not written
    bool took = ensureHeaderLock();
    try {
        if (!m_exclusive)
            loadHeader(false, true);
        uint8_t flags = on ? uint8_t(m_header.tableFlags | 0x01) : uint8_t(m_header.tableFlags & ~0x01);
        if (flags != m_header.tableFlags) {
            m_header.tableFlags = flags;
            writeHeader();
        }
    } catch (...) {
        if (took)
            unlockRange(m_fd, lockbytes::kHeader, 1);
        throw;
    }
    if (took)
        unlockRange(m_fd, lockbytes::kHeader, 1);
}

// ---- creating and restructuring ------------------------------------------------------

static void createFile(const std::string &pathIn, const Schema &schema, uint16_t memoBlockSize,
                       uint8_t tableFlags)
{
    if (memoBlockSize != 0 && memoBlockSize != 64 && memoBlockSize != 512)
        throw Error("Tamaño de bloque de memo no válido: " + std::to_string(memoBlockSize) +
                    " (debe ser 64 o 512)");
    std::string path = Table::resolvePath(withDbfExtension(pathIn));
    std::string base = dbf::baseName(path);
    if (schema.size() == 0)
        throw Error("La tabla " + base + " no tiene campos");
    if (schema.recordLength() > 65500)
        throw Error("Registro demasiado largo para la tabla " + base);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        int err = errno;
        if (err == EEXIST)
            throw Error("La tabla " + base + " ya existe");
        throw Error("No se puede crear la tabla " + base + ": " + dbf::systemReason(err));
    }
    try {
        bool memo = schema.hasMemo();
        if (memo)
            MemoFile::create(memoPathFor(path, false), memoBlockSize ? memoBlockSize : 64, true);
        auto head = dbf::buildHeader(schema, memo ? dbf::kFoxMemo : dbf::kPlain, dbf::kCodepage1252,
                                     tableFlags);
        head.push_back(0x1A);
        dbf::writeAt(fd, head.data(), head.size(), 0, path);
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    ::close(fd);
}

void Table::create(const std::string &path, const Schema &schema, uint16_t memoBlockSize)
{
    std::vector<FieldDesc> fields;
    for (const auto &f : schema.fields()) {
        fields.push_back(normalizedField(f));
        for (size_t j = 0; j + 1 < fields.size(); ++j)
            if (fields[j].name == fields.back().name)
                throw Error("El campo " + fields.back().name + " está repetido");
    }
    createFile(path, Schema(std::move(fields)), memoBlockSize, 0);
}

void Table::create(const std::string &path, std::string_view fieldList, uint16_t memoBlockSize)
{
    createFile(path, parseFieldList(fieldList), memoBlockSize, 0);
}

void Table::copyStructure(const std::string &source, const std::string &target)
{
    OpenOptions ro;
    ro.readOnly = true;
    auto src = Table::open(source, ro);
    std::vector<FieldDesc> fields(src->schema().fields());
    // A free table of ours: 10-byte memo pointers whatever the source used.
    for (auto &f : fields)
        if (f.isMemo())
            f.length = 10;
    createFile(target, Schema(std::move(fields)), src->memoBlockSize(), 0);
}

void Table::addColumns(const std::string &path, const std::vector<FieldDesc> &fields)
{
    OpenOptions ex;
    ex.exclusive = true;
    auto t = Table::open(path, ex);
    std::vector<FieldDesc> next(t->schema().fields());
    std::vector<int> source;
    for (size_t i = 0; i < next.size(); ++i)
        source.push_back(int(i));
    for (const auto &f : fields) {
        FieldDesc n = normalizedField(f);
        for (const auto &e : next)
            if (e.name == n.name)
                throw Error("El campo " + n.name + " ya existe en la tabla " + t->name());
        n.flags = 0;
        next.push_back(n);
        source.push_back(-1);
    }
    Schema schema(std::move(next));
    bool memo = schema.hasMemo();
    if (memo && !t->hasMemo()) {
        // Nothing refers to a memo file yet, so it can be made before the swap.
        MemoFile::create(memoPathFor(t->path(), false), 64, true);
    }
    uint8_t version = memo ? dbf::kFoxMemo : (t->header().version == dbf::kVisual ? dbf::kVisual : dbf::kPlain);
    t->rewriteInto(schema, version, false, source);
}

void Table::dropColumns(const std::string &path, const std::vector<std::string> &names)
{
    OpenOptions ex;
    ex.exclusive = true;
    auto t = Table::open(path, ex);
    for (const auto &n : names)
        if (t->schema().indexOf(n) < 0)
            throw Error("No existe el campo " + n + " en la tabla " + t->name());
    std::vector<FieldDesc> next;
    std::vector<int> source;
    for (size_t i = 0; i < t->schema().size(); ++i) {
        const FieldDesc &f = t->schema()[i];
        bool drop = false;
        for (const auto &n : names)
            if (sameNoCase(n, f.name))
                drop = true;
        if (!drop) {
            next.push_back(f);
            source.push_back(int(i));
        }
    }
    if (next.empty())
        throw Error("No se pueden quitar todos los campos de la tabla " + t->name());
    Schema schema(std::move(next));
    bool memo = schema.hasMemo();
    uint8_t version = t->header().version;
    if (!memo && (version == dbf::kFoxMemo || version == dbf::kDbtMemo))
        version = dbf::kPlain;
    std::string memoPath = t->hasMemo() ? t->m_memo->path() : std::string();
    t->rewriteInto(schema, version, false, source);
    if (!memo && !memoPath.empty()) {
        t->m_memo.reset();
        ::unlink(memoPath.c_str());
    }
}

} // namespace xbase
