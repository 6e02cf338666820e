#include "xbase/CdxFile.h"

#include "xbase/Bytes.h"
#include "xbase/DbfFormat.h"
#include "xbase/Error.h"
#include "xbase/Lock.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase {

namespace {

constexpr uint32_t kHeaderSize = 1024;
constexpr size_t kLeafSpace = kCdxPageSize - 24;     // bytes for entries and keys
constexpr size_t kInteriorSpace = kCdxPageSize - 12; // bytes for key/recno/child triples
constexpr int kMaxDepth = 48;
constexpr size_t kMaxCachedPages = 200000;
constexpr size_t kBuildWrite = 1u << 20; // a rebuilt tree goes out in writes of this size
// Bytes of held-back keys a bulk keeps in memory (all tags of a file) before it moves them to
// its spill file: a few MB, so that three tables written at once hold little, while the runs
// a long bulk leaves stay few enough to merge in one pass.
std::atomic<size_t> g_heldBackLimit{size_t(1) << 20};
size_t heldBackLimit() { return g_heldBackLimit.load(std::memory_order_relaxed); }
// The half-written mark (see CdxFile.h): four bytes of the file header's reserved range.
constexpr uint32_t kMarkAt = 480;
constexpr uint8_t kMarkWriting[4] = {'B', 'V', 'W', 'R'};
constexpr uint8_t kMarkCopying[4] = {'B', 'V', 'C', 'P'};
// The table's state (see CdxFile.h): signature, record count, date, and the change counter
// it was written with.
constexpr uint32_t kStateAt = 484;
constexpr uint8_t kStateSignature[4] = {'B', 'V', 'T', 'S'};
// ... and the table file's change time as of the same write, read only with the state.
constexpr uint32_t kStampAt = 464;
const char *const kHalfWritten = "quedó a medio escribir (un programa se cerró mientras lo actualizaba)";

using bytes::be32;
using bytes::le16;
using bytes::le32;
using bytes::put16;
using bytes::put32;
using bytes::putBe32;

int bitsFor(uint64_t v) { return int(std::bit_width(v)); }

// Bit layout of leaf entries for a page whose largest record number is maxRecno.
struct LeafLayout {
    int dupBits, trailBits, recBits, bytes;
};

LeafLayout leafLayout(size_t keyLength, uint32_t maxRecno)
{
    LeafLayout l;
    l.dupBits = l.trailBits = std::max(4, bitsFor(keyLength));
    int need = l.dupBits + l.trailBits + std::max(1, bitsFor(maxRecno));
    l.bytes = std::max(3, (need + 7) / 8);
    l.recBits = std::min(32, l.bytes * 8 - l.dupBits - l.trailBits);
    return l;
}

std::string upperAscii(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return r;
}

std::string trimName(std::string_view s)
{
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\0'))
        --e;
    return std::string(s.substr(0, e));
}

// Compares entry i of `n` with (key, recno).
int cmpEntry(const CdxNode &n, size_t i, size_t kl, std::string_view key, uint32_t recno)
{
    int c = std::memcmp(n.keys.data() + i * kl, key.data(), kl);
    if (c)
        return c;
    return n.recnos[i] < recno ? -1 : (n.recnos[i] > recno ? 1 : 0);
}

// First entry of `n` that is >= (key, recno).
size_t lowerIndex(const CdxNode &n, size_t kl, std::string_view key, uint32_t recno)
{
    size_t lo = 0, hi = n.count();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (cmpEntry(n, mid, kl, key, recno) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// A leaf key is stored without its trailing pad bytes and without the bytes it shares with
// the key before it. Counted eight bytes at a time: every change of a leaf page encodes it
// again, so this runs for every key of every page written.
[[gnu::always_inline]] inline size_t trailCount(const char *k, size_t kl, uint8_t pad)
{
    const uint64_t padWord = 0x0101010101010101ull * pad;
    size_t trail = 0;
    while (trail + 8 <= kl) {
        uint64_t w;
        std::memcpy(&w, k + kl - trail - 8, 8);
        if (uint64_t x = w ^ padWord; x != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return trail + size_t(__builtin_clzll(x) >> 3);
            else
                return trail + size_t(__builtin_ctzll(x) >> 3);
        }
        trail += 8;
    }
    while (trail < kl && uint8_t(k[kl - 1 - trail]) == pad)
        ++trail;
    return trail;
}

[[gnu::always_inline]] inline size_t sharedCount(const char *k, const char *prev, size_t lim)
{
    size_t dup = 0;
    while (dup + 8 <= lim) {
        uint64_t a, b;
        std::memcpy(&a, k + dup, 8);
        std::memcpy(&b, prev + dup, 8);
        if (uint64_t x = a ^ b; x != 0) {
            if constexpr (std::endian::native == std::endian::little)
                return dup + size_t(__builtin_ctzll(x) >> 3);
            else
                return dup + size_t(__builtin_clzll(x) >> 3);
        }
        dup += 8;
    }
    while (dup < lim && k[dup] == prev[dup])
        ++dup;
    return dup;
}

[[gnu::always_inline]] inline void compressionCounts(const char *k, const char *prev, size_t kl, uint8_t pad, size_t &trail, size_t &dup)
{
    trail = trailCount(k, kl, pad);
    dup = prev ? sharedCount(k, prev, kl - trail) : 0;
}

} // namespace

// ---------------------------------------------------------------------------------
// File, header, cache

CdxFile::CdxFile(std::string path, Mode mode, int fd, const FileSystemTraits &traits)
    : m_path(std::move(path)), m_mode(mode), m_fd(fd)
{
    m_network = traits.network;
    m_smbLocks = traits.smbLocks;
}

CdxFile::~CdxFile()
{
    if (m_mode == Mode::Exclusive && m_writeDepth == 0 && m_dir) {
        try {
            flushPages();
            if (m_markSet && !m_keepMark)
                setMark(false);
        } catch (const std::exception &e) {
            // A destructor cannot throw: say it where it can be seen; a reindex repairs the file.
            std::fprintf(stderr, "%s\n", e.what());
        }
    }
    if (m_map)
        ::munmap(const_cast<uint8_t *>(m_map), kCdxPageSize);
    if (m_wmap)
        ::munmap(m_wmap, m_wmapLen);
    if (m_spillFd >= 0)
        ::close(m_spillFd);
    if (m_fd >= 0)
        closeFile(m_fd);
}

[[noreturn]] void CdxFile::corrupt(const std::string &what, uint32_t page) const
{
    std::string msg = "El índice " + m_path + " está dañado";
    if (page != kCdxNone)
        msg += " (página " + std::to_string(page) + ")";
    msg += ": " + what + ". Reindexe la tabla.";
    throw CorruptError(msg);
}

static int openFd(const std::string &path, CdxFile::Mode mode, bool create, FileSystemTraits &traits)
{
    int flags = (mode == CdxFile::Mode::ReadOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (create)
        flags |= O_CREAT | O_TRUNC;
    int fd = openFile(path, flags, 0666, traits);
    if (fd < 0)
        throw Error("No se puede abrir el índice " + path + ": " + std::strerror(errno));
    return fd;
}

std::unique_ptr<CdxFile> CdxFile::open(const std::string &path, Mode mode, bool *halfWritten)
{
    FileSystemTraits traits;
    int fd = openFd(path, mode, false, traits);
    std::unique_ptr<CdxFile> f(new CdxFile(path, mode, fd, traits));
    f->mapHeader();
    // Under the shared lock no writer is half-way through (they hold it exclusively), so a
    // mark found now was left by one that died.
    f->m_tolerateMark = true;
    auto load = [&] {
        try {
            f->invalidate();
        } catch (const CorruptError &) {
            // A copy from the file beside was cut short: the tags are read from there.
            if (!halfWritten || !f->m_foundDirty || !f->m_foundCopying)
                throw;
            f->m_tags.clear();
        }
        if (f->m_foundDirty && !halfWritten)
            f->corrupt(kHalfWritten);
        // Nobody is rebuilding this file now (a rebuild holds the lock, or the table, to
        // itself): what a dead one left beside it goes, unless it is needed for the repair.
        if (mode != Mode::ReadOnly && !f->m_foundCopying)
            removeLeftover(path);
    };
    if (mode == Mode::Exclusive) {
        load();
    } else {
        f->lock(false);
        f->m_readLocked = true;
        try {
            load();
        } catch (...) {
            f->m_readLocked = false;
            f->unlock();
            throw;
        }
        f->m_readLocked = false;
        f->unlock();
    }
    if (halfWritten)
        *halfWritten = f->m_foundDirty;
    // Only a handle that is about to rebuild the file goes on with a mark left by another.
    f->m_tolerateMark = f->m_foundDirty;
    return f;
}

std::string CdxFile::besidePath(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? path.substr(0, dot)
                                 : path;
    return stem + ".$cdx";
}

void CdxFile::removeLeftover(const std::string &path)
{
    const std::string beside = besidePath(path);
    int fd = ::open(beside.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    // A rebuild holds this byte of the file it writes for as long as it writes it.
    if (tryLockRange(fd, lockbytes::kOpenMark, 1, true))
        ::unlink(beside.c_str());
    ::close(fd);
}

bool CdxFile::markOnDisk(bool *copying) const
{
    uint8_t b[4];
    if (m_map) {
        for (int i = 0; i < 4; ++i)
            b[i] = m_map[kMarkAt + i];
    } else if (::pread(m_fd, b, 4, kMarkAt) != 4) {
        return false;
    }
    if (copying)
        *copying = std::memcmp(b, kMarkCopying, 4) == 0;
    return std::memcmp(b, kMarkWriting, 4) == 0 || std::memcmp(b, kMarkCopying, 4) == 0;
}

void CdxFile::setMark(bool on, bool copying)
{
    static const uint8_t zero[4] = {};
    const uint8_t *bytes = !on ? zero : copying ? kMarkCopying : kMarkWriting;
    if (m_writeLocked && kMarkAt + 4 <= m_diskEnd && writeMapCovers(m_diskEnd)) {
        std::memcpy(m_wmap + kMarkAt, bytes, 4); // a store: in the shared page cache at once
    } else if (::pwrite(m_fd, bytes, 4, kMarkAt) != 4) {
        throw Error("No se puede escribir el índice " + m_path + ": " + std::strerror(errno));
    }
    m_markSet = on;
}

std::unique_ptr<CdxFile> CdxFile::create(const std::string &path, Mode mode)
{
    if (mode == Mode::ReadOnly)
        throw Error("No se puede crear el índice " + path + " en modo de sólo lectura");
    FileSystemTraits traits;
    int fd = openFd(path, mode, true, traits);
    std::unique_ptr<CdxFile> f(new CdxFile(path, mode, fd, traits));
    f->m_dir.reset(new CdxTag(f.get(), 0));
    f->m_dir->m_opt.keyLength = 10;
    f->m_dir->m_opt.keyType = KeyType::Character;
    f->m_fileEnd = kHeaderSize;
    f->m_dir->m_root = 0;
    f->writeTagHeader(*f->m_dir);
    f->mapHeader();
    f->beginWrite();
    CdxNode &root = f->newNode(3, *f->m_dir);
    f->m_dir->m_root = root.offset;
    f->m_headerDirty = true;
    f->endWrite();
    return f;
}

void CdxFile::lock(bool exclusive)
{
    if (m_mode == Mode::Exclusive)
        return;
    // Held for one change of pages at a time; wait for it a while before telling the
    // user someone else holds the index. Where locks are the server's (SMB) readers take it
    // exclusively too, one at a time: see sharedLocksAllowed.
    if (!lockRangeWait(m_fd, lockbytes::kHeader, 1, exclusive || !sharedLocksAllowed(m_smbLocks, m_mode != Mode::ReadOnly), 15000))
        throw LockError(m_path, m_path + ": Error 5035 - Registro bloqueado por otro usuario");
}

void CdxFile::unlock()
{
    if (m_mode == Mode::Exclusive)
        return;
    unlockRange(m_fd, lockbytes::kHeader, 1);
}

uint32_t CdxFile::readVersion() const
{
    if (m_map) {
        // The mapping shares the page cache with every process's writes to the file.
        uint8_t b[4] = {m_map[8], m_map[9], m_map[10], m_map[11]};
        return be32(b);
    }
    uint8_t b[4];
    if (::pread(m_fd, b, 4, 8) != 4)
        corrupt("cabecera incompleta");
    return be32(b);
}

void CdxFile::readPage(uint32_t page, uint8_t *buf) const
{
    if (page % kCdxPageSize != 0 || page < kHeaderSize || page + kCdxPageSize > m_fileEnd)
        corrupt("referencia a una página fuera del fichero", page);
    ssize_t r = ::pread(m_fd, buf, kCdxPageSize, page);
    if (r != ssize_t(kCdxPageSize))
        corrupt("página incompleta", page);
}

void CdxFile::writePage(uint32_t page, const uint8_t *buf)
{
    writeBytes(page, buf, kCdxPageSize);
}

bool CdxFile::writeMapCovers(uint64_t end)
{
    if (m_network)
        return false; // plain writes: a network client's map would keep them to itself
    if (m_wmap && end <= m_wmapLen)
        return true;
    if (m_wmap) {
        ::munmap(m_wmap, m_wmapLen);
        m_wmap = nullptr;
        m_wmapLen = 0;
    }
    // Room to grow: mapping past the end of the file is allowed (only touching it is not),
    // so the mapping is made again only when the file has grown by half.
    const size_t len = size_t((end + end / 2 + (256u << 10)) | 4095) + 1;
    void *p = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
    if (p == MAP_FAILED)
        return false; // plain writes still work
    m_wmap = static_cast<uint8_t *>(p);
    m_wmapLen = len;
    return true;
}

void CdxFile::writeBytes(uint32_t offset, const uint8_t *buf, size_t len)
{
    // Inside a write section of a shared open nobody else writes or reads pages (readers
    // take the shared lock), and nobody can shorten the file: bytes that exist already
    // are changed in place through the mapping, and other processes read them through the
    // same page cache at once. A network folder has no mapping (writeMapCovers).
    const uint64_t end = uint64_t(offset) + len;
    m_wroteInSection = true;
    ReadScope::noteWrite();
    if (m_writeLocked && len <= 8 * kCdxPageSize && end <= m_diskEnd && writeMapCovers(m_diskEnd)) {
        std::memcpy(m_wmap + offset, buf, len);
        return;
    }
    dbf::writeAt(m_fd, buf, len, offset, m_path);
    m_diskEnd = std::max(m_diskEnd, end);
}

void CdxFile::storeVersion(uint32_t version)
{
    ReadScope::noteWrite();
    if (writeMapCovers(m_diskEnd)) {
        putBe32(m_wmap + 8, version); // a store: in the shared page cache at once
        return;
    }
    uint8_t b[4];
    putBe32(b, version);
    dbf::writeAt(m_fd, b, 4, 8, m_path);
}

void CdxFile::mapHeader()
{
    if (m_network)
        return; // the counter is read from the file, under the lock where it matters
    struct stat st;
    if (::fstat(m_fd, &st) != 0 || st.st_size < off_t(kCdxPageSize))
        return;
    void *p = ::mmap(nullptr, kCdxPageSize, PROT_READ, MAP_SHARED, m_fd, 0);
    if (p != MAP_FAILED)
        m_map = static_cast<const volatile uint8_t *>(p);
}

void CdxFile::invalidate()
{
    if (m_onReload)
        m_onReload();
    ++m_tagsEpoch;
    dropCache();
    ++m_generation;
    loadHeader();
    if (m_foundDirty && !m_tolerateMark)
        corrupt(kHalfWritten);
    loadTags();
}

void CdxFile::loadHeader()
{
    const int64_t size = currentFileSize(m_fd, m_network);
    if (size < 0)
        throw Error("No se puede leer el índice " + m_path + ": " + std::strerror(errno));
    m_fileEnd = uint32_t(uint64_t(size) / kCdxPageSize * kCdxPageSize);
    m_diskEnd = uint64_t(size);
    uint8_t h[kHeaderSize];
    if (size < int64_t(kHeaderSize + kCdxPageSize) || ::pread(m_fd, h, kHeaderSize, 0) != ssize_t(kHeaderSize))
        corrupt("cabecera incompleta");
    if (!m_markSet) {
        m_foundCopying = std::memcmp(h + kMarkAt, kMarkCopying, 4) == 0;
        m_foundDirty = m_foundCopying || std::memcmp(h + kMarkAt, kMarkWriting, 4) == 0;
    }
    if (!m_dir)
        m_dir.reset(new CdxTag(this, 0));
    m_dir->m_root = le32(h);
    m_freeList = le32(h + 4);
    if (m_freeList == kCdxNone)
        m_freeList = 0;
    m_version = be32(h + 8);
    m_stateKnown = std::memcmp(h + kStateAt, kStateSignature, 4) == 0 && be32(h + kStateAt + 12) == m_version;
    m_state = m_stateKnown ? CdxTableState{le32(h + kStateAt + 4), le32(h + kStateAt + 8), bytes::le64(h + kStampAt)}
                           : CdxTableState{};
    m_dir->m_opt.keyLength = le16(h + 12);
    m_dir->m_opt.keyType = KeyType::Character;
    if (m_dir->m_opt.keyLength == 0 || m_dir->m_opt.keyLength > 240)
        corrupt("longitud de clave del directorio no válida");
    if (m_freeList % kCdxPageSize || m_freeList >= m_fileEnd)
        corrupt("lista de páginas libres no válida");
}

void CdxFile::readTagHeader(CdxTag &t)
{
    uint8_t h[kHeaderSize];
    if (t.m_header % kCdxPageSize || t.m_header < kHeaderSize || t.m_header + kHeaderSize > m_fileEnd
        || ::pread(m_fd, h, kHeaderSize, t.m_header) != ssize_t(kHeaderSize))
        corrupt("cabecera de la etiqueta " + t.m_opt.name + " fuera del fichero", t.m_header);
    t.m_root = le32(h);
    t.m_opt.keyLength = le16(h + 12);
    uint8_t opts = h[14];
    t.m_opt.unique = opts & 1;
    t.m_opt.descending = le16(h + 502) != 0;
    size_t forLen = le16(h + 506), keyLen = le16(h + 510);
    if (t.m_opt.keyLength == 0 || t.m_opt.keyLength > 240 || keyLen > 512 || keyLen + forLen > 512)
        corrupt("cabecera de la etiqueta " + t.m_opt.name + " no válida", t.m_header);
    auto text = [&](size_t pos, size_t len) {
        std::string s(reinterpret_cast<const char *>(h + 512 + pos), len);
        auto z = s.find('\0');
        if (z != std::string::npos)
            s.resize(z);
        return s;
    };
    t.m_opt.keyExpr = text(0, keyLen);
    t.m_opt.forExpr = (opts & 8) ? text(keyLen, forLen) : std::string();
}

void CdxFile::writeTagHeader(const CdxTag &t)
{
    uint8_t h[kHeaderSize] = {};
    put32(h, t.m_root);
    put16(h + 12, t.m_opt.keyLength);
    h[15] = 1;
    put16(h + 16, uint16_t(kHeaderSize));
    put16(h + 18, uint16_t(kCdxPageSize));
    if (t.m_header == 0) {
        put32(h + 4, m_freeList);
        putBe32(h + 8, m_version);
        h[14] = 0xE0;
        put16(h + 504, 1);
        put16(h + 506, 1);
        put16(h + 510, 1);
        if (m_markSet)
            std::memcpy(h + kMarkAt, kMarkWriting, 4); // stays on until the owner clears it
        if (m_stateKnown) {
            std::memcpy(h + kStateAt, kStateSignature, 4);
            put32(h + kStateAt + 4, m_state.recordCount);
            put32(h + kStateAt + 8, m_state.lastUpdate);
            putBe32(h + kStateAt + 12, m_version);
            bytes::put64(h + kStampAt, m_state.tableStamp);
        }
    } else {
        h[14] = 0x60 | (t.m_opt.unique ? 1 : 0) | (t.m_opt.forExpr.empty() ? 0 : 8);
        put16(h + 502, t.m_opt.descending ? 1 : 0);
        size_t keyLen = t.m_opt.keyExpr.size() + 1, forLen = t.m_opt.forExpr.size() + 1;
        if (keyLen + forLen > 512)
            throw Error("La expresión de la etiqueta " + t.m_opt.name + " es demasiado larga");
        std::memcpy(h + 512, t.m_opt.keyExpr.data(), keyLen - 1);
        std::memcpy(h + 512 + keyLen, t.m_opt.forExpr.data(), forLen - 1);
        put16(h + 504, uint16_t(keyLen));
        put16(h + 506, uint16_t(forLen));
        put16(h + 510, uint16_t(keyLen));
    }
    writeBytes(t.m_header, h, kHeaderSize);
}

void CdxFile::loadTags()
{
    std::vector<std::pair<std::string, uint32_t>> dir = m_dir->entries();
    std::vector<std::unique_ptr<CdxTag>> old = std::move(m_tags);
    m_tags.clear();
    for (auto &[key, header] : dir) {
        std::string name = trimName(key);
        std::unique_ptr<CdxTag> t;
        for (auto &o : old)
            if (o && o->m_opt.name == name && o->m_header == header)
                t = std::move(o);
        for (auto &o : old) // same name at a new place: another process rebuilt it
            if (!t && o && o->m_opt.name == name)
                t = std::move(o);
        if (!t)
            t.reset(new CdxTag(this, header));
        KeyType kt = t->m_opt.keyType;
        t->m_header = header;
        t->m_opt.name = name;
        t->m_dropped = false;
        readTagHeader(*t);
        t->m_opt.keyType = kt;
        m_tags.push_back(std::move(t));
    }
    std::sort(m_tags.begin(), m_tags.end(), [](auto &a, auto &b) { return a->m_header < b->m_header; });
    // Tags that disappeared stay allocated (cursors may point at them) but report dropped.
    for (auto &o : old)
        if (o) {
            o->m_dropped = true;
            m_tags.push_back(std::move(o));
        }
}

std::vector<CdxTag *> CdxFile::tags()
{
    return read([&] {
        std::vector<CdxTag *> r;
        for (auto &t : m_tags)
            if (!t->m_dropped)
                r.push_back(t.get());
        return r;
    });
}

CdxTag *CdxFile::tag(std::string_view name)
{
    std::string n = upperAscii(trimName(name));
    return read([&]() -> CdxTag * {
        for (auto &t : m_tags)
            if (!t->m_dropped && t->m_opt.name == n)
                return t.get();
        return nullptr;
    });
}

void CdxFile::dropCache()
{
    // Whatever dropped the pages may have left the counter behind: the next read asks again.
    m_checkedIn = m_refreshedIn = 0;
    m_cache.clear();
    m_packed.clear();
    m_unpacked.clear();
}

void CdxFile::packLeaves()
{
    const auto pack = [&](uint32_t page) {
        auto it = m_cache.find(page);
        if (it == m_cache.end() || !it->second->leaf())
            return;
        CdxNode &n = *it->second;
        if (n.dirty) {
            uint8_t buf[kCdxPageSize];
            if (!encodeDirty(n, buf))
                return; // left for the write to report
            m_packed[page] = {std::move(n.image), n.kl}; // encodeDirty left the page there too
        }
        m_cache.erase(it); // a page as the file has it is read again if needed
    };
    m_packFrom = std::min(m_packFrom, m_touched.size());
    for (size_t i = m_packFrom; i < m_touched.size(); ++i)
        pack(m_touched[i]);
    m_packFrom = m_touched.size();
    for (uint32_t page : m_unpacked)
        pack(page);
    m_unpacked.clear();
}

CdxNode &CdxFile::node(uint32_t page, const CdxTag &owner)
{
    if (!m_packed.empty()) {
        auto pk = m_packed.find(page);
        if (pk != m_packed.end()) {
            if (pk->second.kl != owner.keyLength())
                corrupt("página compartida por las etiquetas " + owner.name() + " y otra", page);
            auto n = std::make_unique<CdxNode>();
            decode(pk->second.bytes.get(), page, owner.keyLength(), keyPadByte(owner.m_opt.keyType), *n);
            n->image = std::move(pk->second.bytes);
            n->imageValid = true;
            n->dirty = true;
            n->touched = true; // listed in m_touched already
            m_packed.erase(pk);
            m_unpacked.push_back(page);
            CdxNode &ref = *n;
            m_cache.emplace(page, std::move(n));
            return ref;
        }
    }
    auto it = m_cache.find(page);
    if (it != m_cache.end()) {
        CdxNode &n = *it->second;
        // A page is decoded for the tag that reached it. Another tag reaching the same page
        // means two trees share it: its keys have the other tag's length and cannot be read
        // as this tag's.
        if (n.kl != owner.keyLength())
            corrupt("página compartida por las etiquetas " + owner.name() + " y otra", page);
        if (m_writeDepth > 0 && !n.touched) {
            n.touched = true;
            m_touched.push_back(page);
        }
        return n;
    }
    if (!m_allowMiss)
        throw CacheMiss{};
    uint8_t buf[kCdxPageSize];
    readPage(page, buf);
    auto n = std::make_unique<CdxNode>();
    decode(buf, page, owner.keyLength(), keyPadByte(owner.m_opt.keyType), *n);
    CdxNode &ref = *n;
    m_cache.emplace(page, std::move(n));
    if (m_writeDepth > 0) {
        ref.touched = true;
        m_touched.push_back(page);
    }
    return ref;
}

void CdxFile::decode(const uint8_t *p, uint32_t page, size_t kl, uint8_t pad, CdxNode &n) const
{
    n.offset = page;
    n.kl = kl;
    n.pad = pad;
    n.attr = le16(p);
    size_t count = le16(p + 2);
    n.left = le32(p + 4);
    n.right = le32(p + 8);
    if (n.attr > 3)
        corrupt("tipo de página desconocido", page);
    n.keys.assign(count * kl, '\0');
    n.recnos.resize(count);
    if (!n.leaf()) {
        if (count * (kl + 8) > kInteriorSpace)
            corrupt("demasiadas claves en una página interior", page);
        n.children.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t *e = p + 12 + i * (kl + 8);
            std::memcpy(n.keys.data() + i * kl, e, kl);
            n.recnos[i] = be32(e + kl);
            n.children[i] = be32(e + kl + 4);
        }
        return;
    }
    uint32_t recMask = le32(p + 14);
    int recBits = p[20], dupBits = p[21], trailBits = p[22], bytes = p[23];
    if (bytes < 1 || bytes > 8 || recBits + dupBits + trailBits > bytes * 8 || count * size_t(bytes) > kLeafSpace)
        corrupt("cabecera de página hoja no válida", page);
    uint64_t dupMask = (1ull << dupBits) - 1, trailMask = (1ull << trailBits) - 1;
    size_t keyPos = kCdxPageSize;
    const size_t entriesEnd = 24 + count * bytes;
    char *prev = nullptr;
    for (size_t i = 0; i < count; ++i) {
        uint64_t v = 0;
        const uint8_t *e = p + 24 + i * bytes;
        for (int b = bytes - 1; b >= 0; --b)
            v = (v << 8) | e[b];
        uint32_t rec = uint32_t(v & recMask);
        size_t dup = size_t((v >> recBits) & dupMask);
        size_t trail = size_t((v >> (recBits + dupBits)) & trailMask);
        if (dup + trail > kl || (i == 0 && dup > 0))
            corrupt("clave comprimida no válida", page);
        size_t stored = kl - dup - trail;
        if (keyPos < entriesEnd + stored)
            corrupt("claves fuera de la página", page);
        keyPos -= stored;
        char *k = n.keys.data() + i * kl;
        if (dup)
            std::memcpy(k, prev, dup);
        std::memcpy(k + dup, p + keyPos, stored);
        std::memset(k + dup + stored, pad, trail);
        n.recnos[i] = rec;
        prev = k;
    }
}

size_t CdxFile::leafSize(CdxNode &n) const
{
    if (n.keyBytes < 0) {
        size_t total = leafBytes(n, 0, n.count());
        uint32_t maxRec = 0;
        for (uint32_t r : n.recnos)
            maxRec = std::max(maxRec, r);
        n.maxRec = maxRec;
        n.keyBytes = int64_t(total - n.count() * size_t(leafLayout(n.kl, maxRec).bytes));
    }
    return n.count() * size_t(leafLayout(n.kl, n.maxRec).bytes) + size_t(n.keyBytes);
}

size_t CdxFile::leafBytes(const CdxNode &n, size_t begin, size_t end) const
{
    const size_t kl = n.kl;
    const uint8_t pad = n.pad;
    uint32_t maxRec = 0;
    size_t keyBytes = 0;
    const char *prev = nullptr;
    for (size_t i = begin; i < end; ++i) {
        const char *k = n.keys.data() + i * kl;
        size_t trail = 0, dup = 0;
        compressionCounts(k, prev, kl, pad, trail, dup);
        keyBytes += kl - trail - dup;
        maxRec = std::max(maxRec, n.recnos[i]);
        prev = k;
    }
    return (end - begin) * size_t(leafLayout(kl, maxRec).bytes) + keyBytes;
}

bool CdxFile::encode(const CdxNode &n, uint8_t *p) const
{
    const size_t kl = n.kl;
    const uint8_t pad = n.pad;
    std::memset(p, 0, n.leaf() ? 24 : kCdxPageSize); // a leaf's free gap is cleared below
    put16(p, n.attr);
    put16(p + 2, uint16_t(n.count()));
    put32(p + 4, n.left);
    put32(p + 8, n.right);
    if (!n.leaf()) {
        if (n.count() * (kl + 8) > kInteriorSpace)
            return false;
        for (size_t i = 0; i < n.count(); ++i) {
            uint8_t *e = p + 12 + i * (kl + 8);
            std::memcpy(e, n.keys.data() + i * kl, kl);
            putBe32(e + kl, n.recnos[i]);
            putBe32(e + kl + 4, n.children[i]);
        }
        return true;
    }
    uint32_t maxRec = 0;
    for (uint32_t r : n.recnos)
        maxRec = std::max(maxRec, r);
    LeafLayout l = leafLayout(kl, maxRec);
    size_t keyPos = kCdxPageSize;
    const char *prev = nullptr;
    for (size_t i = 0; i < n.count(); ++i) {
        const char *k = n.keys.data() + i * kl;
        size_t trail = 0, dup = 0;
        compressionCounts(k, prev, kl, pad, trail, dup);
        size_t stored = kl - trail - dup;
        if (keyPos < 24 + (i + 1) * l.bytes + stored)
            return false;
        keyPos -= stored;
        std::memcpy(p + keyPos, k + dup, stored);
        uint64_t v = uint64_t(n.recnos[i]) | (uint64_t(dup) << l.recBits) | (uint64_t(trail) << (l.recBits + l.dupBits));
        uint8_t *e = p + 24 + i * l.bytes;
        if (e + 8 <= p + keyPos) {
            // One store; the bytes past this entry belong to the next entry or the gap.
            const uint64_t le = std::endian::native == std::endian::little ? v : __builtin_bswap64(v);
            std::memcpy(e, &le, 8);
        } else {
            for (int b = 0; b < l.bytes; ++b)
                e[b] = uint8_t(v >> (8 * b));
        }
        prev = k;
    }
    const size_t entriesEnd = 24 + n.count() * l.bytes;
    std::memset(p + entriesEnd, 0, keyPos - entriesEnd);
    put16(p + 12, uint16_t(keyPos - entriesEnd));
    put32(p + 14, l.recBits >= 32 ? 0xffffffffu : ((1u << l.recBits) - 1));
    p[18] = uint8_t((1u << l.dupBits) - 1);
    p[19] = uint8_t((1u << l.trailBits) - 1);
    p[20] = uint8_t(l.recBits);
    p[21] = uint8_t(l.dupBits);
    p[22] = uint8_t(l.trailBits);
    p[23] = uint8_t(l.bytes);
    return true;
}

bool CdxFile::encodeDirty(CdxNode &n, uint8_t *buf) const
{
    if (!n.leaf())
        return encode(n, buf);
    if (!n.image)
        n.image.reset(new uint8_t[kCdxPageSize]);
    uint8_t *p = n.image.get();
    if (n.imageValid) {
        // Entries and keys were patched in place; the neighbours and the type may have
        // changed since.
        put16(p, n.attr);
        put32(p + 4, n.left);
        put32(p + 8, n.right);
    } else if (!encode(n, p)) {
        return false;
    }
    n.imageValid = true;
    std::memcpy(buf, p, kCdxPageSize);
    return true;
}

uint32_t CdxFile::allocPages(int n)
{
    if (n == 1 && !m_bulkFree.empty()) {
        uint32_t page = m_bulkFree.back();
        m_bulkFree.pop_back();
        return page;
    }
    if (n == 1 && m_freeList) {
        uint32_t page = m_freeList;
        uint8_t buf[kCdxPageSize];
        readPage(page, buf);
        uint32_t next = le32(buf);
        if (next == kCdxNone)
            next = 0;
        if (next % kCdxPageSize || next >= m_fileEnd || next == page)
            corrupt("lista de páginas libres no válida", page);
        m_freeList = next;
        m_headerDirty = true;
        return page;
    }
    uint32_t page = m_fileEnd;
    m_fileEnd += uint32_t(n) * kCdxPageSize;
    return page;
}

CdxNode &CdxFile::newNode(uint16_t attr, const CdxTag &owner)
{
    auto n = std::make_unique<CdxNode>();
    n->kl = owner.keyLength();
    n->pad = keyPadByte(owner.m_opt.keyType);
    n->offset = allocPages(1);
    n->attr = attr;
    n->dirty = true;
    n->touched = true;
    m_touched.push_back(n->offset);
    CdxNode &ref = *n;
    m_cache[ref.offset] = std::move(n);
    return ref;
}

void CdxFile::freeNode(uint32_t page)
{
    m_cache.erase(page);
    m_packed.erase(page);
    if (m_bulk) {
        // Readers may still walk the tree as it is on disk: the page is linked into the
        // free list when the bulk is written, until then only this process reuses it.
        m_bulkFree.push_back(page);
        return;
    }
    uint8_t buf[kCdxPageSize] = {};
    put32(buf, m_freeList);
    writePage(page, buf);
    m_freeList = page;
    m_headerDirty = true;
}

void CdxFile::beginWrite()
{
    if (m_writeDepth++ > 0)
        return;
    if (m_mode == Mode::ReadOnly) {
        m_writeDepth = 0;
        throw Error("El índice " + m_path + " está abierto sólo para lectura");
    }
    try {
        lock(true);
        m_writeLocked = m_mode == Mode::Shared;
        if (m_mode == Mode::Shared) {
            // We hold the index alone: a mark now is a dead writer's, whatever the counter says
            // (it may have died before its first page).
            if (!m_tolerateMark && markOnDisk()) {
                m_foundDirty = true;
                corrupt(kHalfWritten);
            }
            if (m_dir && readVersion() != m_version)
                invalidate();
            setMark(true);
        } else if (m_mode == Mode::Exclusive && !m_markSet && m_dir) {
            setMark(true); // until the pages are written at flush() or close
        }
    } catch (...) {
        m_writeDepth = 0;
        m_writeLocked = false;
        unlock();
        throw;
    }
    m_wroteInSection = false;
    m_allowMiss = true;
}

void CdxFile::endWrite()
{
    if (m_writeDepth == 0)
        return;
    if (--m_writeDepth > 0) {
        // A bulk is one long write section: each change inside it still moves cursors on.
        if (m_bulk && m_writeDepth == 1)
            ++m_generation;
        return;
    }
    ++m_generation;
    if (m_mode == Mode::Exclusive) {
        // Nobody else reads an exclusive file: its pages go to disk at flush() or close,
        // once each however often they changed.
        if (m_cache.size() > kMaxCachedPages) {
            flushPages();
            dropCache();
        }
        return;
    }
    try {
        flushPages();
        if (m_markSet && !m_keepMark)
            setMark(false);
    } catch (...) {
        m_markSet = false; // left on: the file cannot be trusted
        m_writeLocked = false;
        unlock();
        dropCache();
        m_touched.clear();
        ++m_generation;
        m_version = ~m_version; // some pages may have reached the file: reload on the next access
        throw;
    }
    m_markSet = false;
    m_writeLocked = false;
    unlock();
    if (m_cache.size() > kMaxCachedPages)
        dropCache();
}

void CdxFile::beginBulk()
{
    if (m_mode != Mode::Shared || m_bulk)
        return;
    if (m_writeDepth > 0)
        throw Error("El índice " + m_path + " está a mitad de una escritura");
    lock(false);
    try {
        if (!m_tolerateMark && markOnDisk()) {
            m_foundDirty = true;
            corrupt(kHalfWritten);
        }
        if (m_dir && readVersion() != m_version)
            invalidate();
    } catch (...) {
        unlock();
        throw;
    }
    // Where a lock cannot change type in place, the bulk holds none between its writes: the
    // table's file lock keeps other writers out of the index meanwhile, and readers need no
    // lock of ours to wait for while nothing is being written.
    if (m_smbLocks)
        unlock();
    m_bulk = true;
    m_heldBytes = 0;
    m_spillFailed = false;
    m_writeDepth = 1; // one write section for the whole bulk: operations nest inside it
    m_writeLocked = false;
    m_allowMiss = true;
}

void CdxFile::beginBulkWrite()
{
    if (!m_bulk || m_writeLocked)
        return;
    raiseBulkLock();
    m_writeLocked = true;
    setMark(true);
    // A new counter at once: readers that kept pages of the old view come to the lock, and
    // wait there until records, pages and table header are all written.
    if (kHeaderSize <= m_diskEnd)
        storeVersion(++m_version);
    // The table state is known only with the counter it was written with: it goes again.
    if (m_stateKnown)
        m_headerDirty = true;
}

void CdxFile::writeBulk()
{
    if (!m_bulk)
        return;
    for (auto &t : m_tags)
        t->applyPending();
    beginBulkWrite();
    flushPages();
    ++m_generation;
}

void CdxFile::bulkWritten()
{
    if (!m_bulk || !m_writeLocked)
        return;
    // The table header went out after the pages: records and tags agree again.
    if (m_markSet && !m_keepMark) {
        try {
            setMark(false);
        } catch (...) {
        }
    }
    m_markSet = false;
    m_writeLocked = false;
    lowerBulkLock();
    if (m_cache.size() > kMaxCachedPages)
        dropCache();
}

void CdxFile::raiseBulkLock()
{
    // Readers hold the shared lock only for a moment: wait for them as for any writer.
    if (!lockRangeWait(m_fd, lockbytes::kHeader, 1, true, 15000))
        throw LockError(m_path, m_path + ": Error 5035 - Registro bloqueado por otro usuario");
    // Without a lock between writes, the pages the bulk keeps are good only if nobody wrote
    // meanwhile (the table's file lock keeps other writers out; this is the proof).
    if (m_smbLocks && m_dir && readVersion() != m_version) {
        lowerBulkLock();
        throw LockError(m_path, m_path + ": Error 5035 - Registro bloqueado por otro usuario");
    }
}

void CdxFile::lowerBulkLock()
{
    if (m_smbLocks)
        unlock();
    else
        tryLockRange(m_fd, lockbytes::kHeader, 1, false); // back to shared: a conversion of our own lock
}

void CdxFile::endBulk()
{
    if (!m_bulk)
        return;
    bool pending = m_headerDirty || !m_bulkFree.empty() || !m_bulkRoots.empty() || !m_packed.empty();
    for (auto &t : m_tags) {
        pending = pending || t->hasPending();
        t->dropPending();
    }
    for (uint32_t page : m_touched) {
        auto it = m_cache.find(page);
        if (it != m_cache.end()) {
            pending = pending || it->second->dirty;
            it->second->touched = false;
        }
    }
    m_touched.clear();
    releaseSpill();
    m_heldBytes = 0;
    m_bulk = false;
    m_writeDepth = 0;
    m_writeLocked = false;
    m_markSet = false; // a bulk write that never finished leaves its mark on
    unlock();
    if (pending) {
        // Changes that never reached the file: forget them and read the file again.
        dropCache();
        m_bulkFree.clear();
        m_bulkRoots.clear();
        m_headerDirty = false;
        ++m_generation;
        m_version = ~m_version;
    }
}

size_t CdxFile::pendingPages() const
{
    // Held-back keys still in memory count as the leaf pages they will fill; those moved aside
    // to sorted runs hold no memory and wait for the end of the bulk, where they go into their
    // tags in one merge (a tag built afresh then goes straight to the file).
    size_t keys = 0;
    for (const auto &t : m_tags)
        keys += t->m_pending.recnos.size();
    return m_touched.size() + keys / 16;
}

void CdxFile::setTableState(const CdxTableState &state)
{
    if (m_stateKnown && m_state == state)
        return;
    m_state = state;
    m_stateKnown = true;
    m_headerDirty = true;
}

void CdxFile::setTableStamp(uint64_t stamp)
{
    // The header went out with the state at writeBulk(); only the stamp's bytes change, under
    // the exclusive lock that keeps readers out until bulkWritten().
    if (!m_bulk || !m_writeLocked || !m_stateKnown || stamp == 0 || m_state.tableStamp == stamp)
        return;
    uint8_t b[8];
    bytes::put64(b, stamp);
    writeBytes(kStampAt, b, sizeof b);
    m_state.tableStamp = stamp;
}

void CdxFile::flush()
{
    if (m_writeDepth == 0 && m_mode == Mode::Exclusive) {
        flushPages();
        if (m_markSet && !m_keepMark)
            setMark(false);
    }
}

void CdxFile::flushPages()
{
    // Pages going out one by one: should one fail, those before it are in the file and the
    // mark must stay on.
    const bool keep = m_keepMark;
    m_keepMark = true;
    std::sort(m_touched.begin(), m_touched.end());
    bool changed = m_headerDirty || !m_bulkFree.empty() || !m_bulkRoots.empty() || !m_packed.empty();
    for (uint32_t page : m_touched) {
        auto it = m_cache.find(page);
        if (it != m_cache.end() && it->second->dirty) {
            changed = true;
            break;
        }
    }
    if (changed) {
        ++m_version;
        if (m_writeLocked && kHeaderSize <= m_diskEnd) {
            // The new counter first: should this process die half-way through the pages, the
            // others see a changed file and drop what they cached instead of going on with a
            // view the disk no longer matches.
            storeVersion(m_version);
        }
    }
    // Pages go out in runs of neighbours, in place or at the end of the file (a rebuilt tag
    // is one long run; neighbouring leaves that one change split, one write): on a file share
    // every write is a request to the server.
    std::vector<uint8_t> &run = m_run;
    run.clear();
    uint32_t runStart = 0;
    auto writeRun = [&] {
        if (run.empty())
            return;
        writeBytes(runStart, run.data(), run.size());
        run.clear();
    };
    for (uint32_t page : m_touched) {
        CdxNode *n = nullptr;
        const uint8_t *packed = nullptr;
        auto it = m_cache.find(page); // freed pages are gone from the cache
        if (it != m_cache.end()) {
            n = it->second.get();
            n->touched = false;
            if (!n->dirty)
                continue;
        } else if (auto pk = m_packed.find(page); pk != m_packed.end()) {
            packed = pk->second.bytes.get();
        } else {
            continue;
        }
        if (!run.empty() && runStart + run.size() != page)
            writeRun();
        if (run.empty())
            runStart = page;
        run.resize(run.size() + kCdxPageSize);
        uint8_t *to = run.data() + run.size() - kCdxPageSize;
        if (packed)
            std::memcpy(to, packed, kCdxPageSize);
        else if (!encodeDirty(*n, to))
            corrupt("página desbordada al escribir", page);
        if (n)
            n->dirty = false;
        if (run.size() >= 256 * kCdxPageSize)
            writeRun();
    }
    writeRun();
    m_touched.clear();
    m_packed.clear();
    m_unpacked.clear();
    // What a bulk held back: pages freed (linked now that nothing on disk reaches them) and
    // roots of tags, both after the pages they lead to.
    for (uint32_t page : m_bulkFree) {
        uint8_t link[kCdxPageSize] = {};
        put32(link, m_freeList);
        writePage(page, link);
        m_freeList = page;
    }
    m_bulkFree.clear();
    for (CdxTag *t : m_bulkRoots)
        if (!t->m_dropped)
            writeTagHeader(*t);
    m_bulkRoots.clear();
    if (changed)
        writeTagHeader(*m_dir);
    m_headerDirty = false;
    if (run.capacity() > 256 * kCdxPageSize)
        std::vector<uint8_t>().swap(run);
    m_keepMark = keep;
}

void CdxFile::rereadFromFile()
{
    dropCache();
    m_touched.clear();
    m_headerDirty = false;
    ++m_generation;
    try {
        invalidate();
    } catch (const std::exception &) {
        // a damaged file shows itself again on the next access
    }
}

void CdxFile::abortWrite()
{
    // A change failed half-way: forget what is cached and let the next reader reload. The
    // half-written mark stays on when something may have reached the file, or when the change
    // was part of a table write (the table's records may already be in): only a rebuild can
    // tell then.
    if (m_wroteInSection || m_writeDepth > 1)
        m_keepMark = true;
    if (m_bulk) {
        // Nothing of the bulk is on disk yet: the file still holds the index as it was when
        // the bulk began (we hold the index lock). Start again from there; the error reaches
        // the caller, and the rows of the bulk so far need a reindex to be found by key.
        m_writeDepth = 1;
        m_bulkFree.clear();
        m_bulkRoots.clear();
        rereadFromFile();
        return;
    }
    m_writeDepth = 0;
    if (m_mode == Mode::Exclusive) {
        // Earlier changes wait in memory: write them (most failures come before anything
        // changed) and start again from the file. The error itself reaches the caller,
        // whose reindex puts right whatever the failed change left.
        try {
            flushPages();
        } catch (const std::exception &) {
            // the original error is the one to report
        }
        rereadFromFile();
        return;
    }
    if (m_markSet && !m_keepMark && m_writeLocked) {
        try {
            setMark(false);
        } catch (const std::exception &) {
            // left on: a rebuild clears it
        }
    }
    m_markSet = false;
    if (m_writeLocked && kHeaderSize <= m_diskEnd) {
        // Freed pages and tag headers may already be in the file: a new counter tells the
        // other processes to drop their cached view.
        try {
            storeVersion(readVersion() + 1);
        } catch (const std::exception &) {
            // the original error is the one to report; the mark stays on
        }
    }
    dropCache();
    m_touched.clear();
    m_headerDirty = false;
    ++m_generation;
    m_writeLocked = false;
    unlock();
    m_version = ~m_version; // forces a reload on the next access
}

} // namespace xbase

namespace xbase {

CdxFile::WriteGuard::WriteGuard(CdxFile *file) : f(file), exceptions(std::uncaught_exceptions())
{
    f->beginWrite();
}

CdxFile::WriteGuard::~WriteGuard() noexcept(false)
{
    if (std::uncaught_exceptions() > exceptions)
        f->abortWrite();
    else
        f->endWrite();
}

CdxTag &CdxFile::addTag(const CdxTagOptions &o)
{
    CdxTagOptions opt = o;
    opt.name = upperAscii(trimName(opt.name));
    if (opt.name.empty() || opt.name.size() > 10)
        throw Error("Nombre de etiqueta no válido: \"" + o.name + "\" (" + m_path + ")");
    if (opt.keyLength == 0 || opt.keyLength > 240)
        throw Error("La clave de la etiqueta " + opt.name + " mide " + std::to_string(opt.keyLength)
                    + " bytes; el máximo es 240 (" + m_path + ")");
    WriteGuard g(this);
    for (auto &t : m_tags)
        if (!t->m_dropped && t->m_opt.name == opt.name)
            dropTag(opt.name);
    // A tag rebuilt under its old name keeps its object, so cursors on it stay usable.
    std::unique_ptr<CdxTag> t;
    for (auto it = m_tags.begin(); it != m_tags.end(); ++it)
        if ((*it)->m_dropped && (*it)->m_opt.name == opt.name) {
            t = std::move(*it);
            m_tags.erase(it);
            break;
        }
    if (!t)
        t.reset(new CdxTag(this, 0));
    t->m_header = allocPages(2);
    t->m_dropped = false;
    t->m_opt = opt;
    CdxNode &root = newNode(3, *t);
    t->m_root = root.offset;
    writeTagHeader(*t);
    m_dir->insertImpl(m_dir->fit(opt.name), t->m_header);
    m_tags.push_back(std::move(t));
    ++m_tagsEpoch;
    return *m_tags.back();
}

void CdxFile::dropTag(std::string_view name)
{
    std::string n = upperAscii(trimName(name));
    WriteGuard g(this);
    for (auto &t : m_tags) {
        if (t->m_dropped || t->m_opt.name != n)
            continue;
        m_dir->removeImpl(m_dir->fit(n), t->m_header);
        t->dropPending();
        t->freeTree(t->m_root);
        freeNode(t->m_header);
        freeNode(t->m_header + kCdxPageSize);
        t->m_dropped = true;
        ++m_tagsEpoch;
        return;
    }
    throw Error("La etiqueta " + n + " no existe en " + m_path);
}

void CdxFile::reset()
{
    WriteGuard g(this);
    if (::ftruncate(m_fd, kHeaderSize) != 0)
        throw Error("No se puede escribir el índice " + m_path + ": " + std::strerror(errno));
    dropCache();
    m_fileEnd = kHeaderSize;
    m_diskEnd = kHeaderSize;
    m_freeList = 0;
    m_dir->m_opt.keyLength = 10;
    CdxNode &root = newNode(3, *m_dir);
    m_dir->m_root = root.offset;
    for (auto &t : m_tags) {
        t->dropPending();
        t->m_dropped = true;
    }
    ++m_tagsEpoch;
    m_headerDirty = true;
}

void CdxFile::refresh()
{
    // On a network folder the counter is read under the shared lock: taking it makes the
    // client drop what it cached of the file.
    if (m_network && !m_bulk)
        readLocked([] { return 0; });
    else
        read([] { return 0; });
    if (m_writeDepth == 0)
        m_refreshedIn = ReadScope::current();
}

void CdxFile::refreshOnce()
{
    const uint64_t scope = ReadScope::current();
    if (scope == 0 || m_refreshedIn != scope)
        refresh();
}

void CdxFile::replaceWith(const std::string &built)
{
    if (m_mode == Mode::ReadOnly)
        throw Error("El índice " + m_path + " está abierto sólo para lectura");
    // Nobody else has the file open: the complete new file takes the name at once. (Not from
    // another file system, nor in a folder that lets no file be made: copied in, as below.)
    bool renamed = false;
    if (m_mode == Mode::Exclusive) {
        renamed = ::rename(built.c_str(), m_path.c_str()) == 0;
        if (!renamed && errno != EXDEV && errno != EACCES && errno != EPERM)
            throw Error("No se puede sustituir el índice " + m_path + ": " + std::strerror(errno));
    }
    if (renamed) {
        FileSystemTraits traits;
        int fd = openFd(m_path, m_mode, false, traits);
        if (m_map)
            ::munmap(const_cast<uint8_t *>(m_map), kCdxPageSize);
        m_map = nullptr;
        if (m_wmap)
            ::munmap(m_wmap, m_wmapLen);
        m_wmap = nullptr;
        m_wmapLen = 0;
        closeFile(m_fd);
        m_fd = fd;
        mapHeader();
    } else {
        // Other processes read this very file (their descriptors would keep an old one after
        // a rename): the new contents are copied in under the exclusive lock, pages first and
        // the header last, with the mark saying "copying" until then.
        const bool took = !m_writeLocked;
        if (took) {
            if (m_bulk)
                raiseBulkLock();
            else if (!lockRangeWait(m_fd, lockbytes::kHeader, 1, true, 15000))
                throw LockError(m_path, m_path + ": Error 5035 - Registro bloqueado por otro usuario");
        }
        auto release = [&] {
            if (!took)
                return;
            if (m_bulk)
                lowerBulkLock();
            else
                unlock();
        };
        try {
            int in = ::open(built.c_str(), O_RDONLY | O_CLOEXEC);
            if (in < 0)
                throw Error("No se puede abrir el índice " + built + ": " + std::strerror(errno));
            std::vector<uint8_t> bytes;
            struct stat st;
            bool ok = ::fstat(in, &st) == 0 && st.st_size >= off_t(kHeaderSize + kCdxPageSize);
            if (ok) {
                bytes.resize(size_t(st.st_size));
                ok = ::pread(in, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
            }
            ::close(in);
            if (!ok)
                throw Error("El índice " + built + " está incompleto");
            const bool wasLocked = m_writeLocked;
            m_writeLocked = false; // plain writes below: the file changes length
            setMark(true, true);
            auto put = [&](const uint8_t *p, size_t n, uint64_t at) {
                if (::pwrite(m_fd, p, n, off_t(at)) != ssize_t(n))
                    throw Error("No se puede escribir el índice " + m_path + ": " + std::strerror(errno));
            };
            for (size_t at = kHeaderSize; at < bytes.size(); at += kBuildWrite)
                put(bytes.data() + at, std::min(kBuildWrite, bytes.size() - at), at);
            if (::ftruncate(m_fd, off_t(bytes.size())) != 0)
                throw Error("No se puede escribir el índice " + m_path + ": " + std::strerror(errno));
            // The counter goes on from both files' so that every reader sees a change; the
            // table state the new file was built for goes with it.
            const uint32_t counter = std::max(readVersion(), be32(bytes.data() + 8)) + 1;
            if (std::memcmp(bytes.data() + kStateAt, kStateSignature, 4) == 0
                && be32(bytes.data() + kStateAt + 12) == be32(bytes.data() + 8))
                putBe32(bytes.data() + kStateAt + 12, counter);
            putBe32(bytes.data() + 8, counter);
            put(bytes.data(), kHeaderSize, 0);
            m_markSet = false;
            m_diskEnd = bytes.size();
            m_writeLocked = wasLocked;
            ::unlink(built.c_str());
        } catch (...) {
            m_markSet = false;
            m_keepMark = true;
            release();
            throw;
        }
        release();
    }
    for (auto &t : m_tags)
        t->dropPending();
    dropCache();
    m_touched.clear();
    m_headerDirty = false;
    m_bulkFree.clear();
    m_bulkRoots.clear();
    m_markSet = false;
    m_keepMark = false;
    m_foundDirty = false;
    m_foundCopying = false;
    m_tolerateMark = false;
    invalidate();
}

// ---------------------------------------------------------------------------------
// Tag trees

void CdxTag::setKeyType(KeyType t)
{
    if (m_opt.keyType == t)
        return;
    m_opt.keyType = t;
    // Pages decoded with the other fill byte must be read again.
    if (m_file->m_writeDepth == 0) {
        m_file->dropCache();
        ++m_file->m_generation;
    }
}

std::string CdxTag::fit(std::string_view key) const
{
    std::string k(key.substr(0, keyLength()));
    k.resize(keyLength(), char(keyPadByte(m_opt.keyType)));
    return k;
}

CdxNode &CdxTag::at(uint32_t page) { return m_file->node(page, *this); }

void CdxTag::rootChanged()
{
    if (m_header == 0) {
        m_file->m_headerDirty = true;
    } else if (m_file->m_bulk) {
        // The new root is not on disk yet: its tag header goes after the pages.
        auto &roots = m_file->m_bulkRoots;
        if (std::find(roots.begin(), roots.end(), this) == roots.end())
            roots.push_back(this);
    } else
        m_file->writeTagHeader(*this);
}

void CdxTag::unlink(CdxNode &n)
{
    if (n.left != kCdxNone) {
        CdxNode &l = at(n.left);
        l.right = n.right;
        l.dirty = true;
    }
    if (n.right != kCdxNone) {
        CdxNode &r = at(n.right);
        r.left = n.left;
        r.dirty = true;
    }
}

CdxNode &CdxTag::split(CdxNode &n, bool atEnd)
{
    const size_t kl = keyLength(), cnt = n.count();
    size_t s = (atEnd && n.right == kCdxNone) ? cnt - 1 : cnt / 2;
    if (n.leaf()) {
        auto ok = [&](size_t x) {
            return x > 0 && x < cnt && m_file->leafBytes(n, 0, x) <= kLeafSpace && m_file->leafBytes(n, x, cnt) <= kLeafSpace;
        };
        if (!ok(s)) {
            bool found = false;
            for (size_t d = 0; d <= cnt / 2 && !found; ++d) {
                if (ok(cnt / 2 + d)) {
                    s = cnt / 2 + d;
                    found = true;
                } else if (d <= cnt / 2 && ok(cnt / 2 - d)) {
                    s = cnt / 2 - d;
                    found = true;
                }
            }
            if (!found)
                m_file->corrupt("no se puede dividir la página", n.offset);
        }
    }
    CdxNode &r = m_file->newNode(uint16_t(n.attr & 2), *this);
    r.keys.assign(n.keys, s * kl, std::string::npos);
    r.recnos.assign(n.recnos.begin() + s, n.recnos.end());
    n.keys.resize(s * kl);
    n.recnos.resize(s);
    if (!n.leaf()) {
        r.children.assign(n.children.begin() + s, n.children.end());
        n.children.resize(s);
    }
    r.left = n.offset;
    r.right = n.right;
    if (n.right != kCdxNone) {
        CdxNode &rr = at(n.right);
        rr.left = r.offset;
        rr.dirty = true;
    }
    n.right = r.offset;
    n.dirty = r.dirty = true;
    n.keyBytes = r.keyBytes = -1;
    n.imageValid = r.imageValid = false;
    return r;
}

namespace {

void setSeparator(CdxNode &p, size_t i, const CdxNode &child)
{
    const size_t kl = p.kl, last = child.count() - 1;
    if (p.recnos[i] != child.recnos[last] || std::memcmp(p.keys.data() + i * kl, child.keys.data() + last * kl, kl) != 0) {
        std::memcpy(p.keys.data() + i * kl, child.keys.data() + last * kl, kl);
        p.recnos[i] = child.recnos[last];
        p.dirty = true;
    }
}

void insertSeparator(CdxNode &p, size_t i, const CdxNode &child)
{
    const size_t kl = p.kl, last = child.count() - 1;
    p.keys.insert(i * kl, child.keys, last * kl, kl);
    p.recnos.insert(p.recnos.begin() + i, child.recnos[last]);
    p.children.insert(p.children.begin() + i, child.offset);
    p.dirty = true;
}

// Bytes entry i of a leaf stores when entry `prev` (or none, -1) comes before it.
size_t storedLen(const CdxNode &n, size_t i, long prev)
{
    const size_t kl = n.kl;
    size_t trail = 0, dup = 0;
    compressionCounts(n.keys.data() + i * kl, prev >= 0 ? n.keys.data() + size_t(prev) * kl : nullptr, kl,
                      n.pad, trail, dup);
    return kl - trail - dup;
}

void eraseEntry(CdxNode &p, size_t i)
{
    if (p.leaf() && p.keyBytes >= 0) {
        long prev = long(i) - 1;
        int64_t d = -int64_t(storedLen(p, i, prev));
        if (i + 1 < p.count())
            d += int64_t(storedLen(p, i + 1, prev)) - int64_t(storedLen(p, i + 1, long(i)));
        p.keyBytes += d;
    }
    p.imageValid = false;
    p.keys.erase(i * p.kl, p.kl);
    p.recnos.erase(p.recnos.begin() + i);
    if (!p.leaf())
        p.children.erase(p.children.begin() + i);
    p.dirty = true;
}

// Entry `pos` was just added to leaf `n`: brings the page image kept from its last encoding
// up to date by making room for one entry and one key text, instead of encoding every key
// again. The result is byte for byte what encoding the page would give; when it cannot be
// (the record number needs a wider entry, or the page is full) the image is dropped.
void patchLeafInsert(CdxNode &n, size_t pos)
{
    if (!n.imageValid)
        return;
    n.imageValid = false;
    uint8_t *p = n.image.get();
    const size_t kl = n.kl, c = n.count() - 1; // entries in the image
    const int recBits = p[20], dupBits = p[21], bytes = p[23];
    if (le16(p + 2) != c || pos > c)
        return;
    const uint32_t rec = n.recnos[pos];
    if (leafLayout(kl, rec).bytes > bytes)
        return;
    const uint64_t dupMask = (1ull << dupBits) - 1, trailMask = (1ull << p[22]) - 1;
    auto readEntry = [&](size_t i) {
        uint64_t v = 0;
        const uint8_t *e = p + 24 + i * bytes;
        for (int b = bytes - 1; b >= 0; --b)
            v = (v << 8) | e[b];
        return v;
    };
    auto writeEntry = [&](size_t i, uint64_t v) {
        uint8_t *e = p + 24 + i * bytes;
        for (int b = 0; b < bytes; ++b)
            e[b] = uint8_t(v >> (8 * b));
    };
    const char *k = n.keys.data() + pos * kl;
    size_t trail = 0, dup = 0;
    compressionCounts(k, pos ? k - kl : nullptr, kl, n.pad, trail, dup);
    const size_t sNew = kl - trail - dup;
    // Key texts run down from the end of the page: entries pos.. (old numbering) lie
    // between keyPos and `bound`, those before pos above it.
    size_t after = 0;
    for (size_t i = pos; i < c; ++i) {
        const uint64_t v = readEntry(i);
        after += kl - size_t((v >> recBits) & dupMask) - size_t((v >> (recBits + dupBits)) & trailMask);
    }
    const size_t keyPos = 24 + c * size_t(bytes) + le16(p + 12);
    if (keyPos + after > kCdxPageSize)
        return;
    const size_t bound = keyPos + after;
    // The entry after the new one now shares its leading bytes with the new key.
    size_t sNextOld = 0, sNextNew = 0, dNext = 0;
    const char *next = nullptr;
    uint64_t vNext = 0;
    if (pos < c) {
        vNext = readEntry(pos);
        next = k + kl;
        const size_t tNext = size_t((vNext >> (recBits + dupBits)) & trailMask);
        sNextOld = kl - size_t((vNext >> recBits) & dupMask) - tNext;
        dNext = sharedCount(next, k, kl - tNext);
        sNextNew = kl - dNext - tNext;
    }
    const size_t restLen = bound - sNextOld - keyPos;
    const size_t entriesEnd = 24 + (c + 1) * size_t(bytes);
    if (bound < entriesEnd + sNew + sNextNew + restLen)
        return; // does not fit: the page is split and encoded anew
    const size_t newKeyPos = bound - sNew - sNextNew - restLen;
    std::memmove(p + newKeyPos, p + keyPos, restLen);
    std::memcpy(p + bound - sNew, k + dup, sNew);
    if (next)
        std::memcpy(p + bound - sNew - sNextNew, next + dNext, sNextNew);
    std::memmove(p + 24 + (pos + 1) * size_t(bytes), p + 24 + pos * size_t(bytes), (c - pos) * size_t(bytes));
    writeEntry(pos, uint64_t(rec) | (uint64_t(dup) << recBits) | (uint64_t(trail) << (recBits + dupBits)));
    if (next)
        writeEntry(pos + 1, (vNext & ~(dupMask << recBits)) | (uint64_t(dNext) << recBits));
    std::memset(p + entriesEnd, 0, newKeyPos - entriesEnd);
    put16(p + 2, uint16_t(c + 1));
    put16(p + 12, uint16_t(newKeyPos - entriesEnd));
    n.imageValid = true;
}

} // namespace

void CdxTag::settle(Path &path, CdxNode *node, bool atEnd)
{
    const size_t kl = keyLength();
    auto over = [&](CdxNode &n) {
        return n.leaf() ? m_file->leafSize(n) > kLeafSpace : n.count() * (kl + 8) > kInteriorSpace;
    };
    auto under = [&](CdxNode &n) {
        return n.leaf() ? m_file->leafSize(n) < kLeafSpace / 3 : n.count() * (kl + 8) < kInteriorSpace / 3;
    };
    for (;;) {
        CdxNode &n = *node;
        if (path.empty()) {
            if (over(n)) {
                CdxNode &r = split(n, atEnd);
                n.attr &= 2;
                CdxNode &root = m_file->newNode(1, *this);
                insertSeparator(root, 0, n);
                insertSeparator(root, 1, r);
                m_root = root.offset;
                rootChanged();
            } else if (!n.leaf() && n.count() <= 1) {
                if (n.count() == 0) {
                    n.attr = 3;
                    n.dirty = true;
                } else {
                    uint32_t child = n.children[0];
                    m_file->freeNode(n.offset);
                    CdxNode &c = at(child);
                    c.attr |= 1;
                    c.dirty = true;
                    m_root = child;
                    rootChanged();
                    node = &c;
                    continue;
                }
            }
            return;
        }
        const size_t i = path.back().index;
        CdxNode &p = *path.back().node;
        path.pop_back();
        if (n.count() == 0) {
            unlink(n);
            m_file->freeNode(n.offset);
            eraseEntry(p, i);
            atEnd = false;
        } else if (over(n)) {
            CdxNode &r = split(n, atEnd);
            setSeparator(p, i, n);
            insertSeparator(p, i + 1, r);
            atEnd = atEnd && i + 2 == p.count();
        } else {
            setSeparator(p, i, n);
            if (under(n) && p.count() > 1) {
                size_t j = i + 1 < p.count() ? i : i - 1;
                CdxNode &a = at(p.children[j]);
                CdxNode &b = at(p.children[j + 1]);
                CdxNode merged;
                merged.kl = a.kl;
                merged.pad = a.pad;
                merged.attr = a.attr;
                merged.keys = a.keys + b.keys;
                merged.recnos = a.recnos;
                merged.recnos.insert(merged.recnos.end(), b.recnos.begin(), b.recnos.end());
                if (!a.leaf()) {
                    merged.children = a.children;
                    merged.children.insert(merged.children.end(), b.children.begin(), b.children.end());
                }
                bool fits = a.leaf() ? m_file->leafBytes(merged, 0, merged.count()) <= kLeafSpace
                                     : merged.count() * (kl + 8) <= kInteriorSpace;
                if (fits) {
                    b.keys = std::move(merged.keys);
                    b.recnos = std::move(merged.recnos);
                    b.children = std::move(merged.children);
                    b.dirty = true;
                    b.keyBytes = -1;
                    b.imageValid = false;
                    unlink(a);
                    m_file->freeNode(a.offset);
                    eraseEntry(p, j);
                }
            }
            atEnd = false;
        }
        node = &p;
    }
}

void CdxTag::insertImpl(std::string_view key, uint32_t recno)
{
    const size_t kl = keyLength();
    if (m_opt.unique) {
        // A unique tag keeps the first record of each key value only.
        CdxPos p = lowerBound(key, 0);
        if (p.valid() && std::memcmp(at(p.page).keys.data() + p.index * kl, key.data(), kl) == 0)
            return;
    }
    Path &path = m_path; // kept between calls: no allocation per change
    path.clear();
    CdxNode *found = descend(Toward::Key, key, recno, &path, true);
    CdxNode &leaf = *found;
    size_t pos = lowerIndex(leaf, kl, key, recno);
    if (pos < leaf.count() && cmpEntry(leaf, pos, kl, key, recno) == 0)
        return;
    leaf.keys.insert(pos * kl, key.data(), kl);
    leaf.recnos.insert(leaf.recnos.begin() + pos, recno);
    leaf.dirty = true;
    if (leaf.keyBytes >= 0) {
        long prev = long(pos) - 1;
        int64_t d = int64_t(storedLen(leaf, pos, prev));
        if (pos + 1 < leaf.count())
            d += int64_t(storedLen(leaf, pos + 1, long(pos))) - int64_t(storedLen(leaf, pos + 1, prev));
        leaf.keyBytes += d;
        leaf.maxRec = std::max(leaf.maxRec, recno);
    }
    patchLeafInsert(leaf, pos);
    settle(path, &leaf, pos + 1 == leaf.count());
}

bool CdxTag::removeImpl(std::string_view key, uint32_t recno)
{
    const size_t kl = keyLength();
    Path &path = m_path; // kept between calls: no allocation per change
    path.clear();
    CdxNode *found = descend(Toward::Key, key, recno, &path, false);
    if (!found)
        return false;
    CdxNode &leaf = *found;
    size_t pos = lowerIndex(leaf, kl, key, recno);
    if (pos == leaf.count() || cmpEntry(leaf, pos, kl, key, recno) != 0)
        return false;
    eraseEntry(leaf, pos);
    settle(path, &leaf, false);
    return true;
}

void CdxTag::insert(std::string_view key, uint32_t recno)
{
    if (m_dropped)
        throw Error("La etiqueta " + name() + " ya no existe en " + m_file->path());
    if (m_file->m_bulk) {
        if (key.size() == keyLength())
            m_pending.add(key, recno);
        else
            m_pending.add(fit(key), recno);
        ++m_file->m_generation;
        m_file->m_heldBytes += keyLength() + sizeof(uint32_t);
        if (m_file->m_heldBytes > heldBackLimit() && !m_file->m_spillFailed)
            m_file->spillHeldBack();
        return;
    }
    CdxFile::WriteGuard g(m_file);
    if (key.size() == keyLength())
        insertImpl(key, recno);
    else
        insertImpl(fit(key), recno);
}

bool CdxTag::remove(std::string_view key, uint32_t recno)
{
    if (m_dropped)
        throw Error("La etiqueta " + name() + " ya no existe en " + m_file->path());
    applyPending();
    CdxFile::WriteGuard g(m_file);
    if (key.size() == keyLength())
        return removeImpl(key, recno);
    return removeImpl(fit(key), recno);
}

void CdxTag::collectTree(uint32_t page, int depth, std::vector<uint32_t> &pages)
{
    if (depth > kMaxDepth)
        m_file->corrupt("árbol de la etiqueta " + name() + " con un ciclo", page);
    pages.push_back(page);
    std::vector<uint32_t> children = at(page).children;
    for (uint32_t c : children)
        collectTree(c, depth + 1, pages);
}

void CdxTag::freeTree(uint32_t page)
{
    // Only a sound tree gives its pages back: freeing what a damaged page points at could
    // hand out a live page twice. The pages of a damaged tree stay unused until the next
    // full rebuild of the file.
    std::vector<uint32_t> pages;
    try {
        collectTree(page, 0, pages);
    } catch (const CorruptError &) {
        return;
    }
    std::vector<uint32_t> sorted = pages;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return;
    for (uint32_t p : pages)
        m_file->freeNode(p);
}

void CdxTag::build(const std::vector<std::pair<std::string, uint32_t>> &sorted)
{
    std::string keys;
    std::vector<uint32_t> recnos;
    keys.reserve(sorted.size() * keyLength());
    for (const auto &[k, r] : sorted) {
        keys += k.size() == keyLength() ? k : fit(k);
        recnos.push_back(r);
    }
    build(keys.data(), recnos.data(), recnos.size());
}

void CdxTag::build(const char *keys, const uint32_t *recnos, size_t count, const uint32_t *order,
                   std::vector<uint8_t> *buffer)
{
    const size_t kl = keyLength();
    size_t i = 0;
    // Keys taken through `order` come from all over memory: each is asked for a few entries
    // ahead (its first and last bytes, which are read first, and its record number), so that
    // the packing does not wait on the memory for every key.
    constexpr size_t kAhead = 12;
    buildFrom<true>(
        [&](const char *&key, uint32_t &recno) {
            if (i == count)
                return false;
            if (order && i + kAhead < count) {
                const size_t f = order[i + kAhead];
                __builtin_prefetch(keys + f * kl);
                __builtin_prefetch(keys + f * kl + kl - 1);
                __builtin_prefetch(recnos + f);
            }
            const size_t e = order ? order[i] : i;
            ++i;
            key = keys + e * kl;
            recno = recnos[e];
            return true;
        },
        buffer);
}

template <bool kKeysStay, class Next> void CdxTag::buildFrom(Next next, std::vector<uint8_t> *buffer)
{
    if (m_dropped)
        throw Error("La etiqueta " + name() + " ya no existe en " + m_file->path());
    if (!m_applying)
        dropPending(); // the new tree is the whole tag
    CdxFile::WriteGuard g(m_file);
    if (m_root != kCdxNone && m_root != 0)
        freeTree(m_root);
    // The new tree is laid out page after page at the end of the file (leaves in key
    // order, then each level of separators above them) and encoded straight into one
    // buffer that goes out in large sequential writes: no page passes through the cache.
    const size_t kl = keyLength();
    const uint8_t pad = keyPadByte(m_opt.keyType);
    const uint32_t base = m_file->m_fileEnd;
    // Pages from outBase on, not yet written. Leaves go out as they fill (a large tag need not
    // be held whole); the pages above them are few and go out at the end.
    std::vector<uint8_t> own;
    std::vector<uint8_t> &out = buffer ? *buffer : own;
    out.clear();
    // Room for a full write and the pages above the leaves of all but the largest tags: the
    // buffer is not moved as it fills.
    out.reserve(kBuildWrite + 128 * kCdxPageSize);
    uint32_t outBase = base;
    auto newPage = [&]() -> uint32_t {
        out.resize(out.size() + kCdxPageSize);
        return outBase + uint32_t(out.size() - kCdxPageSize);
    };
    auto pageBytes = [&](uint32_t off) { return out.data() + (off - outBase); };
    auto writeOut = [&] {
        for (size_t at = 0; at < out.size(); at += kBuildWrite)
            m_file->writeBytes(outBase + uint32_t(at), out.data() + at, std::min(kBuildWrite, out.size() - at));
        outBase += uint32_t(out.size());
        out.clear();
    };

    // The entries of the leaf being filled, their keys kept whole (copied, unless the
    // caller's stay), and the last key of each leaf closed, for the pages above.
    struct Ent {
        uint32_t recno;
        uint16_t dup, trail;
    };
    std::vector<Ent> ents;
    ents.reserve(kLeafSpace / 3 + 1);
    std::string leafKeys;
    std::vector<const char *> leafKeyAt;
    if constexpr (kKeysStay)
        leafKeyAt.reserve(kLeafSpace / 3 + 1);
    else
        leafKeys.reserve((kLeafSpace / 3 + 1) * kl);
    const auto leafKey = [&](size_t i) -> const char * {
        if constexpr (kKeysStay)
            return leafKeyAt[i];
        else
            return leafKeys.data() + i * kl;
    };
    std::string lastKeys;
    std::vector<uint32_t> lastRecnos;
    const auto keyOf = [&](size_t e) { return lastKeys.data() + e * kl; };
    std::vector<std::pair<uint32_t, size_t>> level; // page and the entry of its last key
    size_t keyBytes = 0;
    uint32_t maxRec = 0;
    auto closeLeaf = [&](bool last) {
        const uint32_t off = newPage();
        uint8_t *p = pageBytes(off);
        put16(p, 2);
        put16(p + 2, uint16_t(ents.size()));
        put32(p + 4, off == base ? kCdxNone : off - kCdxPageSize);
        put32(p + 8, last ? kCdxNone : off + kCdxPageSize);
        const LeafLayout l = leafLayout(kl, maxRec);
        size_t keyPos = kCdxPageSize;
        for (size_t i = 0; i < ents.size(); ++i) {
            const Ent &en = ents[i];
            const size_t stored = kl - en.dup - en.trail;
            keyPos -= stored;
            std::memcpy(p + keyPos, leafKey(i) + en.dup, stored);
            const uint64_t v = uint64_t(en.recno) | (uint64_t(en.dup) << l.recBits)
                               | (uint64_t(en.trail) << (l.recBits + l.dupBits));
            uint8_t *e = p + 24 + i * l.bytes;
            // Little-endian, l.bytes of it: one 8-byte store where its spill past the entry
            // lands on entries written after it; the last ones (whose spill would land in
            // the free space) byte by byte.
            if (std::endian::native == std::endian::little && i * l.bytes + 8 <= ents.size() * l.bytes) {
                std::memcpy(e, &v, 8);
            } else {
                for (int b = 0; b < l.bytes; ++b)
                    e[b] = uint8_t(v >> (8 * b));
            }
        }
        put16(p + 12, uint16_t(keyPos - (24 + ents.size() * l.bytes)));
        put32(p + 14, l.recBits >= 32 ? 0xffffffffu : ((1u << l.recBits) - 1));
        p[18] = uint8_t((1u << l.dupBits) - 1);
        p[19] = uint8_t((1u << l.trailBits) - 1);
        p[20] = uint8_t(l.recBits);
        p[21] = uint8_t(l.dupBits);
        p[22] = uint8_t(l.trailBits);
        p[23] = uint8_t(l.bytes);
        if (!ents.empty()) {
            level.push_back({off, lastRecnos.size()});
            lastKeys.append(leafKey(ents.size() - 1), kl);
            lastRecnos.push_back(ents.back().recno);
        }
        ents.clear();
        leafKeys.clear();
        leafKeyAt.clear();
        keyBytes = 0;
        if (!last && out.size() >= kBuildWrite)
            writeOut();
        maxRec = 0;
    };
    int layoutBytes = leafLayout(kl, 0).bytes;
    const char *key = nullptr;
    uint32_t recno = 0;
    while (next(key, recno)) {
        const size_t trail = trailCount(key, kl, pad);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const size_t dup = ents.empty() ? 0 : sharedCount(key, leafKey(ents.size() - 1), kl - trail);
            const size_t stored = kl - trail - dup;
            const uint32_t mr = std::max(maxRec, recno);
            if (mr != maxRec || ents.empty())
                layoutBytes = leafLayout(kl, mr).bytes;
            const size_t total = (ents.size() + 1) * size_t(layoutBytes) + keyBytes + stored;
            if (total > kLeafSpace && !ents.empty()) {
                closeLeaf(false);
                continue;
            }
            ents.push_back({recno, uint16_t(dup), uint16_t(trail)});
            if constexpr (kKeysStay)
                leafKeyAt.push_back(key);
            else
                leafKeys.append(key, kl);
            keyBytes += stored;
            maxRec = mr;
            break;
        }
    }
    closeLeaf(true);
    uint32_t root = base;
    if (level.size() > 1) {
        const size_t per = kInteriorSpace / (kl + 8);
        while (level.size() > 1) {
            std::vector<std::pair<uint32_t, size_t>> up;
            for (size_t first = 0; first < level.size(); first += per) {
                const size_t n = std::min(per, level.size() - first);
                const uint32_t off = newPage();
                uint8_t *p = pageBytes(off);
                put16(p, 0);
                put16(p + 2, uint16_t(n));
                put32(p + 4, first == 0 ? kCdxNone : off - kCdxPageSize);
                put32(p + 8, first + n == level.size() ? kCdxNone : off + kCdxPageSize);
                for (size_t i = 0; i < n; ++i) {
                    const auto &[child, e] = level[first + i];
                    uint8_t *en = p + 12 + i * (kl + 8);
                    std::memcpy(en, keyOf(e), kl);
                    putBe32(en + kl, lastRecnos[e]);
                    putBe32(en + kl + 4, child);
                }
                up.push_back({off, level[first + n - 1].second});
            }
            level = std::move(up);
        }
        root = level[0].first;
        put16(pageBytes(root), 1);
    } else {
        put16(pageBytes(root), 3);
    }
    m_file->m_fileEnd = outBase + uint32_t(out.size());
    for (uint32_t off = base; off < m_file->m_fileEnd; off += kCdxPageSize)
        m_file->m_cache.erase(off);
    writeOut();
    m_file->m_headerDirty = true;
    m_root = root;
    rootChanged();
}

// ---------------------------------------------------------------------------------
// Keys held back by a bulk

namespace {
// Below this many held-back keys the tree is never rebuilt for them.
constexpr size_t kMinRebuild = 256;
// The tree is rebuilt when it holds at most this many entries per held-back key: reading
// and packing every entry again costs less than walking down once for each key.
constexpr size_t kRebuildRatio = 4;
// A walk of held-back keys into a tag packs the leaves it left behind after this many keys.
constexpr size_t kPackEvery = 1024;
// Held-back keys are kept in pieces of about this size (small enough to come from the heap
// rather than from a mapping of their own).
constexpr size_t kPendingPiece = 64 << 10;

// The first eight bytes of a key as a number that orders as the bytes do.
uint64_t keyPrefix(const char *key, size_t kl)
{
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i)
        v = v << 8 | (i < kl ? uint8_t(key[i]) : 0);
    return v;
}

// Sorts [a, a + n) by `less`, where `less` orders first by the member `prefix` (an unsigned
// 64-bit number) and every item has the same prefix bytes before `place` (0: the most
// significant): split in place by its first prefix byte that is not the same for every item
// into 256 buckets, each then sorted on the bytes after it; buckets of one prefix, and small
// ones, are left to `less`. A key's bytes are looked at a few times in all, where a sort by
// comparisons looks at each twenty times over and mispredicts half its branches.
template <class Ent, class Less> void radixByPrefix(Ent *a, size_t n, int place, const Less &less)
{
    constexpr size_t kRadixFrom = 64;
    if (n < kRadixFrom) {
        std::sort(a, a + n, less);
        return;
    }
    uint64_t diff = 0;
    for (size_t i = 1; i < n; ++i)
        diff |= a[i].prefix ^ a[0].prefix;
    if (diff == 0) {
        std::sort(a, a + n, less);
        return;
    }
    place = std::max(place, __builtin_clzll(diff) / 8);
    const int shift = 56 - 8 * place;
    size_t count[256] = {};
    for (size_t i = 0; i < n; ++i)
        ++count[(a[i].prefix >> shift) & 0xFF];
    size_t start[257], next[256];
    start[0] = 0;
    for (int v = 0; v < 256; ++v) {
        start[v + 1] = start[v] + count[v];
        next[v] = start[v];
    }
    for (unsigned v = 0; v < 256; ++v) {
        while (next[v] < start[v + 1]) {
            Ent item = a[next[v]];
            unsigned b = unsigned(item.prefix >> shift) & 0xFF;
            while (b != v) {
                std::swap(item, a[next[b]++]);
                b = unsigned(item.prefix >> shift) & 0xFF;
            }
            a[next[v]++] = item;
        }
    }
    if (place == 7) {
        // The whole prefix decided the buckets: what is left is the rest of the keys.
        for (int v = 0; v < 256; ++v)
            if (count[v] > 1)
                std::sort(a + start[v], a + start[v + 1], less);
        return;
    }
    for (int v = 0; v < 256; ++v)
        if (count[v] > 1)
            radixByPrefix(a + start[v], count[v], place + 1, less);
}
} // namespace

void CdxTag::PendingKeys::add(std::string_view key, uint32_t recno)
{
    if (kl == 0) {
        kl = key.size();
        while ((size_t(2) << shift) * kl <= kPendingPiece)
            ++shift;
    }
    const size_t e = recnos.size();
    const size_t mask = (size_t(1) << shift) - 1;
    if ((e & mask) == 0 && (e >> shift) == pieces.size())
        pieces.push_back(std::make_unique_for_overwrite<char[]>((mask + 1) * kl));
    std::memcpy(pieces[e >> shift].get() + (e & mask) * kl, key.data(), kl);
    recnos.push_back(recno);
}

void CdxTag::dropPending()
{
    const size_t held = m_pending.recnos.size() * (m_pending.kl + sizeof(uint32_t));
    const bool hadRuns = !m_pending.runs.empty();
    m_pending = PendingKeys();
    m_file->m_heldBytes -= std::min(m_file->m_heldBytes, held);
    if (hadRuns)
        m_file->releaseSpill();
}

size_t CdxFile::setHeldBackLimit(size_t bytes)
{
    return g_heldBackLimit.exchange(bytes, std::memory_order_relaxed);
}

int CdxFile::spillFile()
{
    if (m_spillFd >= 0)
        return m_spillFd;
    // A file of this process alone, gone when it is closed or the process dies: without a
    // name where the system allows it, otherwise named only until it is open.
    const char *env = std::getenv("TMPDIR");
    const std::string dir = env && *env ? env : "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        std::string name = dir + "/bvkeys-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(name.c_str());
    }
    m_spillFd = fd;
    m_spillEnd = 0;
    return fd;
}

void CdxFile::spillHeldBack()
{
    for (auto &t : m_tags) {
        if (!t->m_dropped && !t->spillPending()) {
            // No room for them: this bulk keeps its keys in memory, as it would without a file.
            m_spillFailed = true;
            return;
        }
    }
}

void CdxFile::releaseSpill()
{
    // The runs go with the keys they hold; the file goes once no tag has any left.
    if (m_spillFd < 0)
        return;
    for (auto &t : m_tags)
        if (!t->m_pending.runs.empty())
            return;
    ::close(m_spillFd);
    m_spillFd = -1;
    m_spillEnd = 0;
}

bool CdxTag::spillPending()
{
    PendingKeys &pend = m_pending;
    const size_t n = pend.recnos.size();
    if (n == 0)
        return true;
    const int fd = m_file->spillFile();
    if (fd < 0)
        return false;
    const std::vector<uint32_t> order = pendingOrder();
    const size_t kl = keyLength();
    const size_t entry = kl + sizeof(uint32_t);
    const size_t per = std::max<size_t>(1, kPendingPiece / entry);
    std::vector<char> buf(per * entry);
    const uint64_t at = m_file->m_spillEnd;
    uint64_t pos = at;
    for (size_t i = 0; i < n;) {
        const size_t m = std::min(per, n - i);
        char *o = buf.data();
        for (size_t j = 0; j < m; ++j, ++i, o += entry) {
            std::memcpy(o, pend.key(order[i]), kl);
            std::memcpy(o + kl, &pend.recnos[order[i]], sizeof(uint32_t));
        }
        for (size_t done = 0; done < m * entry;) {
            const ssize_t w = ::pwrite(fd, buf.data() + done, m * entry - done, off_t(pos + done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false; // what went out lies past the file's end: the next run writes over it
            done += size_t(w);
        }
        pos += m * entry;
    }
    m_file->m_spillEnd = pos;
    pend.runs.push_back({at, n});
    pend.spilled += n;
    pend.recnos.clear(); // the pieces and this list keep their room for the keys that follow
    m_file->m_heldBytes -= std::min(m_file->m_heldBytes, n * entry);
    return true;
}

// The held-back keys of a tag in tag order: the runs in the spill file and the keys still in
// memory, merged. A key handed out stays valid until the next one is asked for.
class CdxTag::PendingMerge {
public:
    explicit PendingMerge(CdxTag &t)
        : m_tag(t), m_kl(t.keyLength()), m_order(t.m_pending.recnos.empty() ? std::vector<uint32_t>() : t.pendingOrder())
    {
        const PendingKeys &pend = t.m_pending;
        // The runs are read through windows that share about as much memory as the keys held
        // back, however many runs a long bulk leaves.
        const size_t entry = m_kl + sizeof(uint32_t);
        const size_t window = std::clamp(heldBackLimit() / std::max<size_t>(1, pend.runs.size()), size_t(4) << 10, kPendingPiece);
        m_window = std::max<size_t>(1, window / entry);
        m_sources.resize(pend.runs.size() + 1);
        for (size_t r = 0; r < pend.runs.size(); ++r) {
            Source &s = m_sources[r];
            s.at = pend.runs[r].at;
            s.left = pend.runs[r].count;
            s.buf = std::make_unique_for_overwrite<char[]>(std::min(m_window, s.left) * entry);
        }
        m_sources.back().left = m_order.size();
        for (size_t i = 0; i < m_sources.size(); ++i)
            if (advance(m_sources[i]))
                m_heap.push_back(i);
        for (size_t i = m_heap.size() / 2; i-- > 0;)
            siftDown(i);
    }

    bool next(const char *&key, uint32_t &recno)
    {
        if (m_last) {
            m_last = false;
            if (!advance(m_sources[m_heap[0]])) {
                m_heap[0] = m_heap.back();
                m_heap.pop_back();
                siftDown(0);
                m_runnerUp = 0;
            } else if (m_heap.size() > 1) {
                // Keys often come in long stretches from one source (rows written in the tag's
                // order): one comparison with the runner-up, which stays put, tells it is
                // still the least.
                if (m_runnerUp == 0)
                    m_runnerUp = m_heap.size() > 2 && less(m_heap[2], m_heap[1]) ? 2 : 1;
                if (!less(m_heap[0], m_heap[m_runnerUp])) {
                    siftDown(0);
                    m_runnerUp = 0;
                }
            }
        }
        if (m_heap.empty())
            return false;
        const Source &s = m_sources[m_heap[0]];
        key = s.key;
        recno = s.recno;
        m_last = true;
        return true;
    }

private:
    struct Source {
        const char *key = nullptr;
        uint32_t recno = 0;
        uint64_t at = 0;  // runs: the next entries to read
        size_t left = 0;  // entries not handed out yet
        std::unique_ptr<char[]> buf;
        size_t inBuf = 0, pos = 0;
    };

    // Moves a source to its next entry; false when it has none.
    bool advance(Source &s)
    {
        if (s.left == 0)
            return false;
        --s.left;
        if (!s.buf) { // the keys in memory
            const uint32_t e = m_order[m_order.size() - 1 - s.left];
            s.key = m_tag.m_pending.key(e);
            s.recno = m_tag.m_pending.recnos[e];
            return true;
        }
        const size_t entry = m_kl + sizeof(uint32_t);
        if (s.pos == s.inBuf) {
            const size_t want = std::min(m_window, s.left + 1);
            for (size_t done = 0; done < want * entry;) {
                const ssize_t r = ::pread(m_tag.m_file->m_spillFd, s.buf.get() + done, want * entry - done,
                                          off_t(s.at + done));
                if (r < 0 && errno == EINTR)
                    continue;
                if (r <= 0)
                    throw Error("No se pueden leer las claves guardadas aparte del índice " + m_tag.m_file->path());
                done += size_t(r);
            }
            s.at += want * entry;
            s.inBuf = want;
            s.pos = 0;
        }
        const char *p = s.buf.get() + s.pos * entry;
        ++s.pos;
        s.key = p;
        std::memcpy(&s.recno, p + m_kl, sizeof(uint32_t));
        return true;
    }

    bool less(size_t a, size_t b) const
    {
        const Source &x = m_sources[a], &y = m_sources[b];
        const int c = std::memcmp(x.key, y.key, m_kl);
        return c != 0 ? c < 0 : x.recno < y.recno;
    }

    void siftDown(size_t i)
    {
        const size_t n = m_heap.size();
        for (;;) {
            size_t least = i;
            const size_t l = 2 * i + 1, r = l + 1;
            if (l < n && less(m_heap[l], m_heap[least]))
                least = l;
            if (r < n && less(m_heap[r], m_heap[least]))
                least = r;
            if (least == i)
                return;
            std::swap(m_heap[i], m_heap[least]);
            i = least;
        }
    }

    CdxTag &m_tag;
    size_t m_kl;
    std::vector<uint32_t> m_order; // the keys in memory, sorted
    size_t m_window = 1;           // entries a run reads at a time
    std::vector<Source> m_sources; // the runs, then the keys in memory
    std::vector<size_t> m_heap;    // sources with entries left, least first
    bool m_last = false;           // the least source's entry was handed out
    size_t m_runnerUp = 0;         // where in m_heap the second least is; 0 when not known
};

// The held-back keys in tag order (key, then record number), as positions in m_pending.
std::vector<uint32_t> CdxTag::pendingOrder() const
{
    const PendingKeys &pend = m_pending;
    const size_t kl = keyLength();
    const size_t n = pend.recnos.size();
    const uint32_t *recs = pend.recnos.data();
    // Sorted on eight bytes of each key, taken after what all of them share (the leading
    // fields of a key are often the same for a whole bulk): most keys are told apart there.
    size_t skip = kl;
    const char *first = pend.key(0);
    for (size_t i = 1; i < n && skip > 0; ++i)
        skip = sharedCount(pend.key(i), first, skip);
    const size_t restAt = std::min(kl, skip + 8);
    struct Ent {
        uint64_t prefix;
        uint32_t e;
    };
    std::vector<Ent> ents(n);
    for (size_t i = 0; i < n; ++i)
        ents[i] = {keyPrefix(pend.key(i) + skip, kl - skip), uint32_t(i)};
    const auto less = [&](const Ent &a, const Ent &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int c = restAt < kl ? std::memcmp(pend.key(a.e) + restAt, pend.key(b.e) + restAt, kl - restAt) : 0;
        return c != 0 ? c < 0 : recs[a.e] < recs[b.e];
    };
    // Rows often arrive in the tag's order already, or in a few ordered runs (one per
    // chapter, say): those are merged instead of sorted.
    std::vector<size_t> runs{0};
    for (size_t i = 1; i < n && runs.size() <= n / 32 + 1; ++i)
        if (less(ents[i], ents[i - 1]))
            runs.push_back(i);
    if (runs.size() > n / 32 + 1) {
        radixByPrefix(ents.data(), n, 0, less);
    } else {
        runs.push_back(n);
        while (runs.size() > 2) {
            std::vector<size_t> next{0};
            for (size_t r = 0; r + 2 < runs.size(); r += 2) {
                std::inplace_merge(ents.begin() + ptrdiff_t(runs[r]), ents.begin() + ptrdiff_t(runs[r + 1]),
                                   ents.begin() + ptrdiff_t(runs[r + 2]), less);
                next.push_back(runs[r + 2]);
            }
            if (runs.size() % 2 == 0) // an odd number of runs: the last waits a round
                next.push_back(n);
            runs = std::move(next);
        }
    }
    std::vector<uint32_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = ents[i].e;
    return order;
}

// The entries the tree holds, in order, into `keys` / `recnos`; false when there are more
// than `limit` or they are out of order (a damaged tree is left to the walk down).
bool CdxTag::collectEntries(size_t limit, std::string &keys, std::vector<uint32_t> &recnos)
{
    const size_t kl = keyLength();
    size_t pages = 0;
    const size_t maxPages = m_file->m_fileEnd / kCdxPageSize;
    for (CdxPos p = firstPos(); p.valid();) {
        CdxNode &node = at(p.page);
        if (++pages > maxPages || recnos.size() + node.count() > limit)
            return false;
        for (size_t i = 0; i < node.count(); ++i) {
            const char *k = node.keys.data() + i * kl;
            if (!recnos.empty()) {
                const int c = std::memcmp(keys.data() + keys.size() - kl, k, kl);
                if (c > 0 || (c == 0 && recnos.back() >= node.recnos[i]))
                    return false;
            }
            keys.append(k, kl);
            recnos.push_back(node.recnos[i]);
        }
        p = step({p.page, int(node.count()) - 1}, 1);
    }
    return true;
}

void CdxTag::applyPending()
{
    if (m_pending.size() == 0 || m_applying)
        return;
    m_applying = true;
    struct Done {
        CdxTag *t;
        ~Done()
        {
            t->m_applying = false;
            t->dropPending();
        }
    } done{this};
    if (m_dropped)
        return;
    CdxFile::WriteGuard g(m_file);
    const size_t kl = keyLength();
    const size_t n = m_pending.size();
    PendingMerge pending(*this);
    const char *key = nullptr;
    uint32_t recno = 0;

    // A unique tag keeps the first record of each key, which only the walk down decides.
    std::string have;
    std::vector<uint32_t> haveRecs;
    if (m_opt.unique || n < kMinRebuild || !collectEntries(kRebuildRatio * n, have, haveRecs)) {
        if (!have.empty()) {
            // The tree holds too many entries to build again: what was gathered of it, and
            // the leaves read for it, go before the walk.
            std::string().swap(have);
            std::vector<uint32_t>().swap(haveRecs);
            m_file->packLeaves();
        }
        // In key order the walk does not come back to the leaves it has passed: every so many
        // keys they are packed into the bytes they will be written as.
        size_t done = 0;
        while (pending.next(key, recno)) {
            insertImpl(std::string_view(key, kl), recno);
            if (++done % kPackEvery == 0)
                m_file->packLeaves();
        }
        return;
    }
    if (haveRecs.empty()) {
        buildFrom([&](const char *&k, uint32_t &r) { return pending.next(k, r); });
        return;
    }
    // Both lists merged as they come: an entry in both is kept once.
    const size_t m = haveRecs.size();
    size_t i = 0;
    bool more = pending.next(key, recno);
    bool taken = false; // the pending entry was handed out (or matched): move on first
    buildFrom([&](const char *&k, uint32_t &r) {
        if (taken) {
            more = pending.next(key, recno);
            taken = false;
        }
        if (i == m && !more)
            return false;
        int c = i == m ? 1 : !more ? -1 : std::memcmp(have.data() + i * kl, key, kl);
        if (c == 0)
            c = haveRecs[i] < recno ? -1 : haveRecs[i] > recno ? 1 : 0;
        if (c <= 0) {
            k = have.data() + i * kl;
            r = haveRecs[i];
            ++i;
            taken = c == 0;
        } else {
            k = key;
            r = recno;
            taken = true;
        }
        return true;
    });
}

// ---------------------------------------------------------------------------------
// Tree-order positions

CdxNode *CdxTag::descend(Toward to, std::string_view key, uint32_t recno, Path *path, bool clamp)
{
    const size_t kl = keyLength();
    uint32_t page = m_root;
    for (int depth = 0;; ++depth) {
        if (depth > kMaxDepth)
            m_file->corrupt("árbol de la etiqueta " + name() + " con un ciclo", page);
        CdxNode &n = at(page);
        if (n.leaf())
            return &n;
        if (n.count() == 0) {
            if (clamp)
                m_file->corrupt("página interior vacía", page);
            return nullptr;
        }
        size_t i = to == Toward::First ? 0 : to == Toward::Last ? n.count() - 1 : lowerIndex(n, kl, key, recno);
        if (i == n.count()) {
            if (!clamp)
                return nullptr;
            i = n.count() - 1;
        }
        if (path)
            path->push_back({page, i, &n});
        page = n.children[i];
    }
}

CdxPos CdxTag::lowerBound(std::string_view key, uint32_t recno)
{
    applyPending();
    CdxNode *n = descend(Toward::Key, key, recno, nullptr, false);
    if (!n)
        return {};
    size_t i = lowerIndex(*n, keyLength(), key, recno);
    if (i < n->count())
        return {n->offset, int(i)};
    return n->count() ? step({n->offset, int(n->count()) - 1}, 1) : CdxPos{};
}

CdxPos CdxTag::prefixLower(std::string_view prefix)
{
    std::string k(prefix.substr(0, keyLength()));
    k.resize(keyLength(), '\0');
    return lowerBound(k, 0);
}

CdxPos CdxTag::prefixUpper(std::string_view prefix)
{
    std::string k(prefix.substr(0, keyLength()));
    k.resize(keyLength(), '\xff');
    return lowerBound(k, 0xffffffffu);
}

CdxPos CdxTag::firstPos()
{
    applyPending();
    CdxNode *n = descend(Toward::First, {}, 0, nullptr, false);
    if (!n)
        return {};
    if (n->count() == 0)
        return n->right != kCdxNone ? step({n->offset, -1}, 1) : CdxPos{};
    return {n->offset, 0};
}

CdxPos CdxTag::lastPos()
{
    applyPending();
    CdxNode *n = descend(Toward::Last, {}, 0, nullptr, false);
    if (!n || n->count() == 0)
        return {};
    return {n->offset, int(n->count()) - 1};
}

CdxPos CdxTag::step(CdxPos p, int dir)
{
    if (!p.valid())
        return p;
    CdxNode *n = &at(p.page);
    int idx = p.index + dir;
    if (idx >= 0 && idx < int(n->count()))
        return {p.page, idx};
    // Crossing into a neighbour page. Each neighbour must point back at the page we came
    // from, so a chain bent back on itself is caught at the bend; a run of empty pages is
    // bounded by the pages of the file. (A chain turned into a consistent circle is caught
    // by the cursor, which cannot cross more pages in one direction than the file holds.)
    const size_t maxPages = m_file->pageLimit();
    for (size_t guard = 0; idx < 0 || idx >= int(n->count()); ++guard) {
        const uint32_t from = n->offset;
        uint32_t next = dir > 0 ? n->right : n->left;
        if (next == kCdxNone)
            return {};
        if (guard > maxPages)
            m_file->corrupt("cadena de páginas hoja con un ciclo en la etiqueta " + name(), p.page);
        n = &at(next);
        if (!n->leaf())
            m_file->corrupt("página hoja enlazada con una página interior", next);
        if ((dir > 0 ? n->left : n->right) != from)
            m_file->corrupt("páginas hoja vecinas que no se señalan entre sí en la etiqueta " + name(), next);
        idx = dir > 0 ? 0 : int(n->count()) - 1;
    }
    return {n->offset, idx};
}

std::vector<std::pair<std::string, uint32_t>> CdxTag::entries()
{
    return m_file->read([&] {
        const size_t kl = keyLength();
        std::vector<std::pair<std::string, uint32_t>> out;
        CdxPos p = firstPos();
        size_t pages = 0, maxPages = m_file->m_fileEnd / kCdxPageSize;
        while (p.valid()) {
            CdxNode &n = at(p.page);
            if (++pages > maxPages)
                m_file->corrupt("cadena de páginas hoja con un ciclo", p.page);
            for (size_t i = 0; i < n.count(); ++i) {
                std::string k(n.keys, i * kl, kl);
                if (!out.empty() && (out.back().first > std::string_view(k)
                                     || (out.back().first == k && out.back().second >= n.recnos[i])))
                    m_file->corrupt("claves fuera de orden en la etiqueta " + name(), p.page);
                out.emplace_back(std::move(k), n.recnos[i]);
            }
            p = step({p.page, int(n.count()) - 1}, 1);
        }
        return out;
    });
}

uint64_t CdxTag::count()
{
    return m_file->read([&] {
        uint64_t c = 0;
        CdxPos p = firstPos();
        size_t pages = 0, maxPages = m_file->m_fileEnd / kCdxPageSize;
        while (p.valid()) {
            CdxNode &n = at(p.page);
            if (++pages > maxPages)
                m_file->corrupt("cadena de páginas hoja con un ciclo", p.page);
            c += n.count();
            p = step({p.page, int(n.count()) - 1}, 1);
        }
        return c;
    });
}

} // namespace xbase
