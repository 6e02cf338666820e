#include "xbase/Memo.h"

#include "xbase/Bytes.h"
#include "xbase/DbfFormat.h"
#include "xbase/Error.h"
#include "xbase/Lock.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace xbase {

namespace {

using bytes::be32;
using bytes::putBe32;

std::string baseName(const std::string &path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Memo allocation is rare next to reads and must not collide between processes; its lock
// waits a little instead of failing at once.
constexpr int kAllocWaitMs = 5000;

// The allocation lock is the first byte of the memo file, where the other programs of the
// FoxPro family take it. Earlier versions of this program took the header lock byte of the
// table layout instead; that byte is taken as well, so that they too keep out while old and
// new versions share a data folder. Always in this order, so two new ones never deadlock.
bool lockAlloc(int fd)
{
    if (!lockRangeWait(fd, lockbytes::kMemoAlloc, 1, true, kAllocWaitMs))
        return false;
    if (!lockRangeWait(fd, lockbytes::kHeader, 1, true, kAllocWaitMs)) {
        unlockRange(fd, lockbytes::kMemoAlloc, 1);
        return false;
    }
    return true;
}

void unlockAlloc(int fd)
{
    unlockRange(fd, lockbytes::kHeader, 1);
    unlockRange(fd, lockbytes::kMemoAlloc, 1);
}

// Bulk appending writes its memos out in pieces of about this size, from one buffer reused
// from one write to the next.
constexpr size_t kBulkFlushBytes = 64 << 10;

} // namespace

MemoFile::~MemoFile()
{
    if (m_fd >= 0)
        closeFile(m_fd);
}

void MemoFile::corrupt(const std::string &what) const
{
    throw CorruptError("Fichero de memos dañado " + baseName(m_path) + ": " + what);
}

uint64_t MemoFile::fileSize() const
{
    const int64_t size = currentFileSize(m_fd, m_network);
    if (size < 0)
        throw Error("No se puede consultar " + baseName(m_path) + ": " + dbf::systemReason(errno));
    return uint64_t(size);
}

std::unique_ptr<MemoFile> MemoFile::open(const std::string &path, Kind kind, bool readOnly)
{
    std::unique_ptr<MemoFile> m(new MemoFile);
    m->m_path = path;
    m->m_kind = kind;
    m->m_readOnly = readOnly || kind == Kind::Dbt;
    FileSystemTraits traits;
    m->m_fd = openFile(path, (m->m_readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC, 0, traits);
    if (m->m_fd < 0)
        throw Error("No se puede abrir el fichero de memos " + baseName(path) + ": " +
                    dbf::systemReason(errno));
    m->m_network = traits.network;
    // Bytes 4..7 only (the block size): the first four, the next free block, are the
    // allocation lock's byte, which a file server's mandatory locks keep from any reader
    // while another workstation allocates.
    uint8_t head[4];
    size_t got;
    got = dbf::readAt(m->m_fd, head, 4, 4, m->m_path);
    if (got < 4)
        m->corrupt("cabecera incompleta");
    if (kind == Kind::Dbt) {
        m->m_blockSize = 512;
    } else {
        uint16_t bs = uint16_t(head[2] << 8 | head[3]);
        if (bs == 0)
            m->corrupt("tamaño de bloque 0");
        m->m_blockSize = bs;
    }
    return m;
}

void MemoFile::create(const std::string &path, uint16_t blockSize, bool overwrite)
{
    if (blockSize == 0)
        blockSize = 64;
    if (blockSize < 32)
        throw Error("Tamaño de bloque de memo no válido: " + std::to_string(blockSize));
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (overwrite ? O_TRUNC : O_EXCL), 0666);
    if (fd < 0)
        throw Error("No se puede crear el fichero de memos " + baseName(path) + ": " +
                    dbf::systemReason(errno));
    std::vector<uint8_t> head(512, 0);
    uint32_t first = (512 + blockSize - 1) / blockSize;
    putBe32(head.data(), first);
    head[6] = uint8_t(blockSize >> 8);
    head[7] = uint8_t(blockSize);
    head.resize(size_t(first) * blockSize, 0);
    try {
        dbf::writeAt(fd, head.data(), head.size(), 0, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

std::string MemoFile::read(uint32_t block, uint32_t *type) const
{
    if (block == 0)
        return {};
    if (block < headerBlocks())
        corrupt("el bloque " + std::to_string(block) + " está dentro de la cabecera");
    if (!m_bulkBuf.empty() && block >= m_bulkStart) {
        // A memo of this bulk, still in memory.
        const uint64_t at = uint64_t(block - m_bulkStart) * m_blockSize;
        if (at + 8 > m_bulkBuf.size())
            corrupt("el bloque " + std::to_string(block) + " está más allá del final del fichero");
        const uint32_t length = be32(m_bulkBuf.data() + at + 4);
        if (at + 8 + length > m_bulkBuf.size())
            corrupt("el memo del bloque " + std::to_string(block) + " pasa del final del fichero");
        if (type)
            *type = be32(m_bulkBuf.data() + at);
        return std::string(reinterpret_cast<const char *>(m_bulkBuf.data() + at + 8), length);
    }
    uint64_t offset = uint64_t(block) * m_blockSize;
    uint64_t size = fileSize();
    if (offset >= size)
        corrupt("el bloque " + std::to_string(block) + " está más allá del final del fichero");
    if (m_kind == Kind::Dbt) {
        // Text up to the first 0x1A.
        std::string out;
        std::vector<char> buf(m_blockSize);
        while (offset < size) {
            size_t got;
            got = dbf::readAt(m_fd, buf.data(), buf.size(), offset, m_path);
            for (size_t i = 0; i < got; ++i)
                if (buf[i] == 0x1A) {
                    out.append(buf.data(), i);
                    if (type)
                        *type = kText;
                    return out;
                }
            out.append(buf.data(), got);
            offset += got;
            if (got == 0)
                break;
        }
        if (type)
            *type = kText;
        return out;
    }
    uint8_t head[8];
    size_t got;
    got = dbf::readAt(m_fd, head, 8, offset, m_path);
    if (got < 8)
        corrupt("el bloque " + std::to_string(block) + " está más allá del final del fichero");
    uint32_t length = be32(head + 4);
    if (offset + 8 + length > size)
        corrupt("el memo del bloque " + std::to_string(block) + " (" + std::to_string(length) +
                " bytes) pasa del final del fichero");
    if (type)
        *type = be32(head);
    std::string out(length, '\0');
    got = dbf::readAt(m_fd, out.data(), length, offset + 8, m_path);
    if (got < length)
        corrupt("el memo del bloque " + std::to_string(block) + " pasa del final del fichero");
    return out;
}

uint32_t MemoFile::nextFreeBlock(uint64_t need) const
{
    uint8_t head[8];
    size_t got;
    got = dbf::readAt(m_fd, head, 8, 0, m_path);
    if (got < 8)
        corrupt("cabecera incompleta");
    uint32_t next = be32(head);
    // Never below the end of what the file already holds (a crashed writer may have left
    // blocks past the recorded next-free block).
    uint64_t size = fileSize();
    uint64_t endBlock = (size + m_blockSize - 1) / m_blockSize;
    if (next < endBlock)
        next = uint32_t(endBlock);
    if (next < headerBlocks())
        next = headerBlocks();
    if (uint64_t(next) + need > 0xFFFFFFFFull)
        throw Error("El fichero de memos " + baseName(m_path) + " está lleno");
    return next;
}

uint32_t MemoFile::write(uint32_t oldBlock, std::string_view data, uint32_t type)
{
    if (m_readOnly)
        throw Error("El fichero de memos " + baseName(m_path) + " es de solo lectura");
    if (data.size() > 0x7FFFFFF0u)
        throw Error("Memo demasiado grande para " + baseName(m_path));
    const uint64_t need = (8 + uint64_t(data.size()) + m_blockSize - 1) / m_blockSize;

    std::vector<uint8_t> buf(size_t(need) * m_blockSize, 0);
    putBe32(buf.data(), type);
    putBe32(buf.data() + 4, uint32_t(data.size()));
    std::memcpy(buf.data() + 8, data.data(), data.size());

    if (oldBlock >= headerBlocks()) {
        if (!m_bulkBuf.empty() && oldBlock >= m_bulkStart) {
            const uint64_t at = uint64_t(oldBlock - m_bulkStart) * m_blockSize;
            if (at + 8 <= m_bulkBuf.size()) {
                const uint64_t had = (8 + uint64_t(be32(m_bulkBuf.data() + at + 4)) + m_blockSize - 1) / m_blockSize;
                if (need <= had && at + had * m_blockSize <= m_bulkBuf.size()) {
                    std::memcpy(m_bulkBuf.data() + at, buf.data(), 8 + data.size());
                    return oldBlock;
                }
            }
        } else {
            uint8_t head[8];
            size_t got;
            uint64_t offset = uint64_t(oldBlock) * m_blockSize;
            got = dbf::readAt(m_fd, head, 8, offset, m_path);
            if (got == 8) {
                uint64_t had = (8 + uint64_t(be32(head + 4)) + m_blockSize - 1) / m_blockSize;
                if (need <= had && offset + had * m_blockSize <= fileSize()) {
                    // Only the bytes the new memo uses; the rest of the old chain stays as it was.
                    dbf::writeAt(m_fd, buf.data(), 8 + data.size(), offset, m_path);
                    return oldBlock;
                }
            }
        }
    }

    if (oldBlock == 0 && !m_spare.empty()) {
        // Blocks this handle gave up: no record in the file names them.
        for (size_t i = 0; i < m_spare.size(); ++i) {
            if (m_spare[i].second < need)
                continue;
            const uint32_t block = m_spare[i].first;
            m_spare.erase(m_spare.begin() + long(i));
            dbf::writeAt(m_fd, buf.data(), 8 + data.size(), uint64_t(block) * m_blockSize, m_path);
            return block;
        }
    }

    if (m_bulk)
        return appendBuffered(buf);

    if (!lockAlloc(m_fd))
        throw LockError(baseName(m_path), baseName(m_path) +
                        ": Error 5035 - Registro bloqueado por otro usuario");
    try {
        const uint32_t next = nextFreeBlock(need);
        // The block first, then the header that hands it out.
        dbf::writeAt(m_fd, buf.data(), buf.size(), uint64_t(next) * m_blockSize, m_path);
        uint8_t nextFree[4];
        putBe32(nextFree, uint32_t(next + need));
        dbf::writeAt(m_fd, nextFree, 4, 0, m_path);
        unlockAlloc(m_fd);
        return next;
    } catch (...) {
        unlockAlloc(m_fd);
        throw;
    }
}

void MemoFile::beginBulk()
{
    if (!m_readOnly && m_kind == Kind::Fpt)
        m_bulk = true;
}

uint32_t MemoFile::appendBuffered(const std::vector<uint8_t> &chain)
{
    if (!m_allocLocked) {
        if (!lockAlloc(m_fd))
            throw LockError(baseName(m_path), baseName(m_path) +
                            ": Error 5035 - Registro bloqueado por otro usuario");
        m_allocLocked = true;
        try {
            m_bulkStart = nextFreeBlock(0);
        } catch (...) {
            releaseAllocLock();
            throw;
        }
        m_bulkBuf.clear();
        m_bulkBuf.reserve(kBulkFlushBytes + 4096);
    }
    const uint64_t block = uint64_t(m_bulkStart) + m_bulkBuf.size() / m_blockSize;
    if (block + chain.size() / m_blockSize > 0xFFFFFFFFull)
        throw Error("El fichero de memos " + baseName(m_path) + " está lleno");
    m_bulkBuf.insert(m_bulkBuf.end(), chain.begin(), chain.end());
    if (m_bulkBuf.size() >= kBulkFlushBytes)
        flushBulk();
    return uint32_t(block);
}

void MemoFile::flushBulk()
{
    if (m_bulkBuf.empty())
        return;
    // The blocks first, then the header that hands them out.
    dbf::writeAt(m_fd, m_bulkBuf.data(), m_bulkBuf.size(), uint64_t(m_bulkStart) * m_blockSize, m_path);
    const uint32_t next = m_bulkStart + uint32_t(m_bulkBuf.size() / m_blockSize);
    uint8_t nextFree[4];
    putBe32(nextFree, next);
    dbf::writeAt(m_fd, nextFree, 4, 0, m_path);
    m_bulkStart = next;
    m_bulkBuf.clear();
}

void MemoFile::endBulk()
{
    std::exception_ptr error;
    try {
        flushBulk();
    } catch (...) {
        error = std::current_exception();
    }
    m_bulkBuf.clear();
    m_bulkBuf.shrink_to_fit();
    m_bulk = false;
    releaseAllocLock();
    if (error)
        std::rethrow_exception(error);
}

void MemoFile::releaseAllocLock()
{
    if (m_allocLocked)
        unlockAlloc(m_fd);
    m_allocLocked = false;
}

void MemoFile::release(uint32_t block)
{
    if (m_readOnly || m_kind != Kind::Fpt || block < headerBlocks())
        return;
    if (!m_bulkBuf.empty() && block >= m_bulkStart)
        return; // not in the file yet (and never named by a record there)
    uint8_t head[8];
    size_t got;
    got = dbf::readAt(m_fd, head, 8, uint64_t(block) * m_blockSize, m_path);
    if (got < 8)
        return;
    const uint64_t blocks = (8 + uint64_t(be32(head + 4)) + m_blockSize - 1) / m_blockSize;
    if (uint64_t(block) * m_blockSize + blocks * m_blockSize > fileSize())
        return;
    // A handful is enough for the edits of a session; beyond that the blocks stay unused, as
    // a memo file's freed blocks do until the table is rebuilt.
    constexpr size_t kMaxSpare = 256;
    if (m_spare.size() < kMaxSpare)
        m_spare.emplace_back(block, uint32_t(blocks));
}

void MemoFile::clear()
{
    if (m_readOnly)
        throw Error("El fichero de memos " + baseName(m_path) + " es de solo lectura");
    flushBulk();
    uint8_t nextFree[4];
    putBe32(nextFree, headerBlocks());
    dbf::writeAt(m_fd, nextFree, 4, 0, m_path);
    if (::ftruncate(m_fd, off_t(uint64_t(headerBlocks()) * m_blockSize)) != 0)
        throw Error("Error al vaciar " + baseName(m_path) + ": " + dbf::systemReason(errno));
    if (m_allocLocked)
        m_bulkStart = headerBlocks();
    m_spare.clear();
}

} // namespace xbase
