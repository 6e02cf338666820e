#pragma once
// One open DBF table with its memo file: records, memos, locks and the index hook.
//
// Records are numbered from 1. Raw access (record()) gives a pointer into a block buffer
// the table caches, so a scan neither copies nor allocates. In a shared open, other processes
// may write at any time: refresh() re-reads the header and drops the cache when the table
// changed (count, change counter or file size); the layers above call it before they read.
// Taking a record lock or the header lock refreshes what it guards.
//
// Writes are ordered so that a crash leaves a readable table: an appended record reaches the
// file before the header counts it; a memo block before the record pointer that names it. An
// edited memo goes into fresh blocks, the record is written pointing at them, and only then
// are the old blocks given up (kept for this handle's next memos): a crash leaves the old
// record with its old memo or the new with the new. A killed process may leave a write cut
// between two pages of the file: a rewritten row that crosses one is noted beside the table
// first and completed by the next open (writeRow). Every write that the indexes follow is
// bracketed for them (IndexMaintainer::beginUpdate/endUpdate), so that a crash between the
// record and its keys leaves an index that says it cannot be trusted.
//
// Bulk writing: while a shared open holds the file lock (lockFile), nobody else can write the
// table, so appends and changes skip the header and record locks, and everything the bulk
// does waits in memory: appended records, changed records (delete marks included; this
// handle reads them back as changed), the header and the indexes' changed pages. All of it
// is written at flush(), at unlockFile() and when the table closes, in the order records,
// index pages, header, with the indexes locked against readers from before the first record
// to after the header: until then other processes see the table as it was when the lock was
// taken, records and keys together, and then the new table whole. A crash leaves the table as
// it was (with at most records beyond its count, which nobody reads) or, half-way through
// the writing, an index marked as half-written, which the next open rebuilds or reports.

#include "xbase/Codepage.h"
#include "xbase/Error.h"
#include "xbase/Field.h"
#include "xbase/IndexMaintainer.h"
#include "xbase/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xbase {

class MemoFile;

struct OpenOptions {
    // Exclusive: no other open of the table anywhere while this one lasts; locks become
    // no-ops and the cache is never dropped. Ignored together with readOnly.
    bool exclusive = false;
    bool readOnly = false;
    // Texts of the table: ours are Windows-1252; the older version's are OEM 850, which
    // opens read only (a header code page mark 0x02 selects it too).
    Codepage codepage = Codepage::Windows1252;
};

// The 32-byte table header as it stands on disk.
struct TableHeader {
    uint8_t version = 0x03;       // 0x03, 0x30, 0xF5, 0x83 ...
    int year = 0, month = 0, day = 0;  // last update
    uint32_t recordCount = 0;
    uint16_t headerLength = 0;
    uint16_t recordLength = 0;
    uint32_t changeCounter = 0;   // bytes 16..19 (reserved for multi-user use; others leave them)
    uint8_t tableFlags = 0;       // byte 28 (0x01: structural index, 0x02: memo)
    uint8_t codepageMark = 0;     // byte 29
    // The last-update date as one number, YYYYMMDD.
    uint32_t lastUpdate() const { return uint32_t(year) * 10000u + uint32_t(month) * 100u + uint32_t(day); }
};

class Table {
public:
    ~Table();
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    // Opens `path` (".dbf" added when missing; the name resolved without regard to case).
    // Throws Error when missing, CorruptError naming the file when damaged, LockError when
    // another process holds it exclusively (or, for an exclusive open, holds it at all).
    static std::unique_ptr<Table> open(const std::string &path, const OpenOptions &options = {});

    // Creates a new empty table (and its memo file when the schema has memo fields), failing
    // when the file exists. memoBlockSize: 64 or 512; 0 takes the default (64).
    static void create(const std::string &path, const Schema &schema, uint16_t memoBlockSize = 0);
    static void create(const std::string &path, std::string_view fieldList, uint16_t memoBlockSize = 0);
    // The structure of `source` (fields, memo block size) as a new empty free table.
    static void copyStructure(const std::string &source, const std::string &target);
    // Restructure a closed table: write the new files beside it and swap them in by rename.
    // Existing values are kept; new columns are blank. Memo contents are carried over.
    static void addColumns(const std::string &path, const std::vector<FieldDesc> &fields);
    static void dropColumns(const std::string &path, const std::vector<std::string> &names);
    // The path of an existing file matching `path` without regard to case (each component
    // below the first existing folder), or `path` itself when nothing matches.
    static std::string resolvePath(const std::string &path);
    // The name a new file that goes with the table (memo, structural index) takes: the
    // table's name with `lowerExt` (".cdx") as given, lower case ("OBRAS.DBF" -> "OBRAS.cdx",
    // "Partes.dbf" -> "Partes.cdx"), which is where other xBase engines on a case-sensitive
    // file system look for it. An existing companion keeps its name: opens find it in any case
    // (resolvePath).
    static std::string companionPath(const std::string &tablePath, const std::string &lowerExt);

    const std::string &path() const { return m_path; }
    // The file name without folder and extension, as on disk ("Partes"): for messages.
    const std::string &name() const { return m_name; }
    const Schema &schema() const { return m_schema; }
    Codepage codepage() const { return m_codepage; }
    bool exclusive() const { return m_exclusive; }
    bool readOnly() const { return m_readOnly; }
    // The table lives on a network file system (see onNetworkFileSystem in Lock.h).
    bool onNetworkFolder() const { return m_network; }
    // Its locks are kept as an SMB server keeps them (see smbLocks in Lock.h).
    bool smbLocked() const { return m_smbLocks; }
    bool hasMemo() const { return m_memo != nullptr; }
    uint16_t memoBlockSize() const;

    // Record count as of the last open/refresh/write of this handle.
    uint32_t recordCount() const { return m_header.recordCount; }
    const TableHeader &header() const { return m_header; }
    // Re-reads the header from the file; drops the cached records when another process
    // changed the table. True when something changed. Cheap (one 32-byte read) otherwise.
    bool refresh();
    // As refresh(), once in a ReadScope (ReadScope.h): a table refreshed in the scope is taken
    // as it was seen then, and false is returned.
    bool refreshOnce();
    // Drops the cached records (an index noticed another process's writes); pointers
    // handed out by record() stay readable until the next call on this table.
    void forgetCachedRecords()
    {
        dropCache();
        m_recordsReloaded = true;
    }
    // Descriptor of the table file, for locks the index helper takes on the table.
    int fd() const { return m_fd; }
    // Reads the first 32 bytes of the file as they are on disk now.
    void readRawHeader(uint8_t out[32]) const;
    // The header as it is on disk now, for a caller that holds the header lock (or the file
    // lock): read without a system call where the header is mapped (under bulk writing, the
    // header from before the bulk). Exclusive opens give the header as this handle will leave
    // it (its writes are the only ones).
    TableHeader headerNow() const;

    // Raw record bytes (deletion mark at [0]); valid until the next call on this table.
    // recno outside 1..recordCount() raises Error.
    const uint8_t *record(uint32_t recno);
    void readRecord(uint32_t recno, uint8_t *buffer);
    bool isDeleted(uint32_t recno) { return record(recno)[0] == '*'; }
    // A blank record: blanks everywhere, I and B fields zero, memo pointers blank.
    std::vector<uint8_t> blankRecord() const;

    // Values. Memo fields read the memo file (text converted to UTF-8; W/P as Bytes).
    Value value(const uint8_t *record, int field);
    Value value(uint32_t recno, int field) { return value(record(recno), field); }
    Value value(uint32_t recno, const std::string &fieldName);
    // Sets a field in a record buffer. Memo fields write the memo now into blocks no record
    // points to (fresh ones, or blocks this handle gave up earlier) and store the pointer.
    void setValue(uint8_t *record, int field, const Value &value);
    void setValue(uint8_t *record, const std::string &fieldName, const Value &value);

    // Appends a record (under the header lock and the new record's lock, taken here if not
    // held) and returns its number.
    uint32_t append(const uint8_t *record);
    // Rewrites record `recno` (under its record lock, taken here if not held).
    void update(uint32_t recno, const uint8_t *record);
    void deleteRecord(uint32_t recno) { setDeleted(recno, true); }
    void recall(uint32_t recno) { setDeleted(recno, false); }
    void setDeleted(uint32_t recno, bool deleted);
    // Exclusive opens only: drop deleted records / all records, then rebuild the indexes.
    // Pack writes the kept records to a new file beside the table ("Partes.$tmp") and swaps
    // it in by rename, so a crash leaves either the old or the new table (and an index marked
    // half-written until it is rebuilt); the memo file is kept as it is. A leftover "$tmp" of
    // a pack that died is removed by the next pack or writable open, when no process holds it.
    void pack();
    void zap();

    // Locks. Non-blocking: a conflict raises LockError carrying the table name.
    // Re-locking what this handle already holds is harmless.
    void lockRecord(uint32_t recno);
    void unlockRecord(uint32_t recno);
    bool isRecordLocked(uint32_t recno) const;
    void lockHeader();
    void unlockHeader();
    bool headerLocked() const { return m_headerLocks > 0; }
    // The file lock; on a shared open it starts bulk writing (see above). unlockFile writes
    // what the bulk holds before it lets go; if that fails the lock is released all the same
    // and the error reaches the caller.
    void lockFile();
    void unlockFile();
    // The whole file for a moment (an index made to agree with the table, or rebuilt): false
    // when another open holds part of it. Over a file lock of this handle's own, nothing is
    // taken and nothing let go.
    bool tryHoldWholeFile(bool &took);
    void releaseWholeFile(bool took);
    bool fileLocked() const { return m_fileLocked; }
    void unlockAll();
    // Writes what bulk writing holds in memory (records, index pages, header); the file lock
    // stays. A no-op outside bulk writing.
    void flush();
    bool bulk() const { return m_bulk; }
    // Under bulk writing: the header in the file does not yet show what the bulk did.
    bool headerPending() const { return m_headerPending; }
    // Called right before the bulk writes rows it holds into the file (what protects them,
    // kept elsewhere, must reach its own file first); it may throw to stop the write.
    void setBeforeBulkWrite(std::function<void()> hook) { m_beforeBulkWrite = std::move(hook); }

    // The index hook (not owned).
    void addIndexMaintainer(IndexMaintainer *maintainer);
    void removeIndexMaintainer(IndexMaintainer *maintainer);

    // Memo access by field and record, for callers that hold raw records.
    uint32_t memoBlock(const uint8_t *record, int field) const;

    // Byte 28 bit 0x01: the table has a structural index (set by the index layer).
    void setStructuralIndexFlag(bool on);

private:
    Table() = default;
    friend struct TableAccess;

    void loadHeader(bool initial, bool headerLocked = false);
    void readHeaderBytes(uint8_t raw[32], bool headerLocked) const;
    void writeHeader();
    void bumpChangeCounter();
    void markDirty();
    void requireWritable() const;
    void dropCache();
    void loadBlock(uint32_t recno);
    void writeRecordBytes(uint32_t recno, const uint8_t *record);
    // Rewrites a row in place. A row that crosses a page of the file is first noted beside the
    // table ("Partes.$row", its old and new bytes): a process killed in the middle of such a
    // write leaves the row half old, half new, and the next open completes it from the note.
    void writeRow(uint32_t recno, const uint8_t *record);
    // Rewrites `count` neighbouring rows from `first` in one write, noted the same way when they
    // cross a page. `note` holds the new rows after room for the note's head and the old rows
    // (see writeHeldBackEdits); the rest is filled here.
    void writeRows(uint32_t first, uint32_t count, std::vector<uint8_t> &note);
    void completeDeadRowWrite();
    void completeDeadRowWrite(const std::string &notePath, bool machine);
    static void dropRowNote(int fd, const std::string &notePath);
    void updateLocked(uint32_t recno, const uint8_t *record);
    bool ensureRecordLock(uint32_t recno);
    bool ensureHeaderLock();
    struct UpdateScope;
    void currentRecord(uint32_t recno, uint8_t *out);
    uint8_t *heldBack(uint32_t recno);
    void holdBack(uint32_t recno, const uint8_t *record);
    void writeHeldBackEdits();
    void releaseOldMemos(const uint8_t *oldRecord, const uint8_t *newRecord);
    void rewriteInto(const Schema &newSchema, uint8_t version, bool dropDeleted,
                     const std::vector<int> &sourceOfField);
    void checkField(int field) const;
    void writePendingRecords();
    void beginBulk();
    void finishBulk();
    std::string fieldContext(int field) const;
    [[noreturn]] void throwLock() const;

    std::string m_path;
    std::string m_name;
    Schema m_schema;
    Codepage m_codepage = Codepage::Windows1252;
    bool m_exclusive = false;
    bool m_readOnly = false;
    int m_fd = -1;
    TableHeader m_header;
    uint8_t m_raw[32] = {};     // the header bytes as last read or written
    // Shared writable opens on a local disk: the header mapped, read and written under the
    // header lock without a system call. Never on a network folder, whose clients keep no
    // map coherent with another client's writes.
    uint8_t *m_headerMap = nullptr;
    bool m_network = false;
    // Locks kept as SMB keeps them (smbLocks in Lock.h): the file lock goes around the header
    // and record locks this handle holds instead of over them.
    bool m_smbLocks = false;
    bool lockWholeRange();
    void unlockWholeRange();
    uint64_t m_refreshedIn = 0; // the ReadScope of the last refresh()
    // Exclusive writes: the header in memory (count and date) is ahead of the file's date,
    // written when the table closes.
    bool m_dirty = false;
    uint64_t m_fileSize = 0;
    uint32_t m_blockRecords = 1;
    std::unique_ptr<MemoFile> m_memo;

    // Record cache: records [m_cacheFirst, m_cacheFirst + m_cacheCount) of the file.
    std::vector<uint8_t> m_cache;
    uint32_t m_cacheFirst = 0;
    uint32_t m_cacheCount = 0;
    bool m_recordsReloaded = false; // set when an index dropped the cache
    std::vector<uint8_t> m_scratch;

    int m_headerLocks = 0;
    bool m_fileLocked = false;
    // Bulk writing: records appended but not yet written, from number m_pendingFirst on, and
    // a header that does not yet show what the bulk did.
    bool m_bulk = false;
    bool m_headerPending = false;
    std::vector<uint8_t> m_pending;
    uint32_t m_pendingFirst = 0;
    // ... and records changed under the bulk (slot by record number), with the memo blocks
    // their old versions pointed at, given up once the new versions are written.
    // The changed records sit in chunks of a fixed size, so that a bulk that grows never
    // copies what it holds (nor asks the system for twice the memory); they are kept for the
    // next bulk.
    std::vector<std::unique_ptr<uint8_t[]>> m_editChunks;
    uint32_t m_editRows = 0;
    uint8_t *editRow(uint32_t slot);
    std::unordered_map<uint32_t, uint32_t> m_editSlots;
    std::vector<uint32_t> m_memosToRelease;
    std::vector<uint8_t> m_oldRecord; // updateLocked's copy of the row it replaces
    std::function<void()> m_beforeBulkWrite;
    std::vector<uint32_t> m_recordLocks;
    std::vector<IndexMaintainer *> m_maintainers;
};

} // namespace xbase
