#pragma once
// The memo file of a table: FPT (blocks of 64 or 512 bytes, each memo a typed, sized block
// chain) or, read only, the older DBT (512-byte blocks, text closed by 0x1A).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xbase {

class MemoFile {
public:
    enum class Kind { Fpt, Dbt };
    // Memo block types of the FPT format.
    static constexpr uint32_t kPicture = 0;
    static constexpr uint32_t kText = 1;

    ~MemoFile();
    static std::unique_ptr<MemoFile> open(const std::string &path, Kind kind, bool readOnly);
    // A new empty FPT (fails when it exists unless `overwrite`). blockSize 64 or 512.
    static void create(const std::string &path, uint16_t blockSize, bool overwrite = false);

    const std::string &path() const { return m_path; }
    Kind kind() const { return m_kind; }
    uint16_t blockSize() const { return m_blockSize; }
    int fd() const { return m_fd; }

    // The memo stored at `block`. Throws CorruptError naming the file when the block lies
    // outside the file or its length runs past the end.
    std::string read(uint32_t block, uint32_t *type = nullptr) const;
    // Stores `data` and returns its block. When `oldBlock` holds a memo whose blocks can take
    // the new data, they are overwritten in place; otherwise new blocks are appended (under a
    // lock of the memo file, so that two processes never take the same blocks).
    uint32_t write(uint32_t oldBlock, std::string_view data, uint32_t type);
    // The memo at `block` is named by no record any more (its record was written pointing at
    // a new copy): its blocks are kept for this handle's next new memos that fit in them.
    // Never called before that record write, so that a crash leaves every record with the
    // memo it names.
    void release(uint32_t block);
    // Empties the file (zap).
    void clear();

    // Bulk appending, while this process holds the table's file lock (nobody else can write
    // the table, so nobody else hands out memo blocks): the allocation lock is taken at the
    // first new memo and kept, and new memos gather in memory until flushBulk(), which the
    // table calls before it writes any record that may point at them. endBulk() writes what
    // is left and lets the lock go; what it could not write is dropped with the error.
    void beginBulk();
    void flushBulk();
    void endBulk();

private:
    MemoFile() = default;
    [[noreturn]] void corrupt(const std::string &what) const;
    uint64_t fileSize() const;
    uint32_t headerBlocks() const { return (512 + m_blockSize - 1) / m_blockSize; }
    // The first block a new memo may take, read under the allocation lock.
    uint32_t nextFreeBlock(uint64_t need) const;
    uint32_t appendBuffered(const std::vector<uint8_t> &chain);
    void releaseAllocLock();

    std::string m_path;
    Kind m_kind = Kind::Fpt;
    bool m_readOnly = true;
    int m_fd = -1;
    // On a network folder: the file's size is asked of the server (currentFileSize).
    bool m_network = false;
    uint16_t m_blockSize = 64;

    bool m_bulk = false;
    bool m_allocLocked = false;      // held from the bulk's first new memo to its end
    uint32_t m_bulkStart = 0;        // block of the first buffered byte
    std::vector<uint8_t> m_bulkBuf;  // whole blocks, not yet in the file
    // Memos given up by release(): first block and length in blocks.
    std::vector<std::pair<uint32_t, uint32_t>> m_spare;
};

} // namespace xbase
