#pragma once
// A compound index file: 512-byte pages, a tag directory and one B-tree per tag, in
// the on-disk layout other xBase tools use (header of 1024 bytes per tag, interior
// pages with full keys, leaf pages with compressed keys and bit-packed record numbers).
//
// This layer works on raw key bytes; what a key means (expression, FOR condition,
// table) is decided by Index.h. Equal keys are kept in record-number order; a
// descending tag is stored ascending and walked backwards, as the format wants.
//
// Sharing: pages are cached decoded. Every public operation first reads the change
// counter in the file header; when another process changed the file the cache is
// dropped. Changes happen between beginWrite()/endWrite(), under an exclusive
// byte-range lock on the index file, and bump the counter once at the end.
//
// Crashes: pages go out one by one, in file order, and the table they index is written
// beside them, so a writer killed half-way would leave tags that disagree with the records
// without anything to show it. A mark in the file header says "being written": it is set
// before the first byte that may disagree (the table's records included: the table opens
// the index's write section before it writes, see IndexMaintainer.h) and cleared after the
// last. A shared writer sets it only while it holds the index lock exclusively, so whoever
// finds the mark while holding that lock knows its writer died: open() reports it, and
// reads and writes of an open file raise the engine's index error ("Reindexe la tabla").
// An exclusive open sets it at its first change and clears it when its pages are written.
// The mark lives in bytes 480..483 of the header, inside the range 16..501 that the format
// leaves to the program (zero in files other engines write; they keep their own signature
// at 20..27 and never read ours), so the file stays readable by any of them.
//
// Tables changed behind the index's back: another program may open the table without its
// index (an engine that looks for the index under another name does so without a word) and
// append or change records. So the header also keeps what the index knew of its table when
// it was last written: the table's record count and last-update date (bytes 484..495, after
// a signature), together with the change counter they were written with (496..499). Another
// engine that does maintain the index moves the counter without touching those bytes, which
// then no longer count: the state is known only while the counter still matches. With the
// state goes the table file's change time as of that write (bytes 464..471): a record changed
// in place by another program on the same day leaves count and date as they were, but not
// the file's change time.

#include "xbase/KeyEncoding.h"
#include "xbase/ReadScope.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xbase {

struct FileSystemTraits;

class CdxFile;
class CdxTag;

constexpr uint32_t kCdxPageSize = 512;
constexpr uint32_t kCdxNone = 0xffffffffu;

// What an index knew of its table when it was last written (see the top of this file).
struct CdxTableState {
    uint32_t recordCount = 0;
    uint32_t lastUpdate = 0; // the table header's date as YYYYMMDD
    // The table file's change time (nanoseconds) right after that write; 0 when not known
    // (the write left the table's file to be written later, or an older file).
    uint64_t tableStamp = 0;
    bool operator==(const CdxTableState &) const = default;
};

struct CdxTagOptions {
    std::string name;        // at most 10 characters; stored upper case
    std::string keyExpr;
    std::string forExpr;     // empty: no condition
    uint16_t keyLength = 10;
    KeyType keyType = KeyType::Character;
    bool descending = false;
    bool unique = false;
};

// One decoded page. Keys are kept whole (keyLength bytes each) in `keys`.
struct CdxNode {
    uint32_t offset = 0;
    uint16_t attr = 0;            // 1 root, 2 leaf
    uint32_t left = kCdxNone;
    uint32_t right = kCdxNone;
    std::string keys;
    std::vector<uint32_t> recnos;
    std::vector<uint32_t> children; // interior pages only
    bool dirty = false;
    bool touched = false; // listed among the pages of the current write section
    // Leaf pages: bytes of stored (compressed) key text, and a bound on the record
    // numbers, kept up to date on single inserts and removals; -1 when unknown.
    int64_t keyBytes = -1;
    uint32_t maxRec = 0;
    uint16_t kl = 10;   // the owning tag's key length and fill byte
    uint8_t pad = 0x20;
    // Leaf pages: the page as last encoded, kept so that a single insert can patch it
    // instead of encoding every key again. `imageValid` is cleared by any other change of
    // the entries; header fields (type, neighbours) are written again from the node.
    std::unique_ptr<uint8_t[]> image;
    bool imageValid = false;

    bool leaf() const { return attr & 2; }
    size_t count() const { return recnos.size(); }
};

// A position in a tag in tree order: the leaf page and the entry in it.
struct CdxPos {
    uint32_t page = kCdxNone;
    int index = -1;
    bool valid() const { return page != kCdxNone; }
};

class CdxTag {
public:
    const std::string &name() const { return m_opt.name; }
    const CdxTagOptions &options() const { return m_opt; }
    uint16_t keyLength() const { return m_opt.keyLength; }
    bool descending() const { return m_opt.descending; }
    uint32_t headerOffset() const { return m_header; }
    CdxFile &file() const { return *m_file; }
    // The key kind decides the trailing fill byte of compressed keys; the file does not
    // record it, so the layer that knows the expression sets it after opening.
    void setKeyType(KeyType t);
    bool dropped() const { return m_dropped; }

    // Change the tree (call inside beginWrite/endWrite, or they wrap it themselves).
    // `key` is cut or padded to the key length with the tag's fill byte.
    void insert(std::string_view key, uint32_t recno);
    bool remove(std::string_view key, uint32_t recno);
    // Replace the whole tree by `sorted` (ascending key, then record number), packed
    // bottom-up into full pages.
    void build(const std::vector<std::pair<std::string, uint32_t>> &sorted);
    // The same from `count` keys of keyLength() bytes laid end to end, already sorted.
    // With `order`, entry e is key order[e] / recnos[order[e]]. `buffer`, when given, holds
    // the pages on their way out (kept by a caller that builds several tags in a row).
    void build(const char *keys, const uint32_t *recnos, size_t count, const uint32_t *order = nullptr,
               std::vector<uint8_t> *buffer = nullptr);
    void clear() { build({}); }

    // Every entry in tree order (checks the structure; used by tests and repair tools).
    std::vector<std::pair<std::string, uint32_t>> entries();
    uint64_t count();

private:
    friend class CdxFile;
    friend class CdxCursor;
    CdxTag(CdxFile *f, uint32_t header) : m_file(f), m_header(header) {}
    std::string fit(std::string_view key) const;

    // Tree-order primitives over the cached pages.
    CdxPos lowerBound(std::string_view key, uint32_t recno); // first >= (key, recno)
    CdxPos prefixLower(std::string_view prefix);              // first with key[0..n) >= prefix
    CdxPos prefixUpper(std::string_view prefix);              // first with key[0..n) > prefix
    CdxPos firstPos();
    CdxPos lastPos();
    CdxPos step(CdxPos p, int dir);
    void insertImpl(std::string_view key, uint32_t recno);
    // build() over entries handed over in order by next(key, recno), false after the last; a
    // key handed over need only stay valid until the next call, unless kKeysStay (valid until
    // the build ends: they are not copied).
    template <bool kKeysStay = false, class Next> void buildFrom(Next next, std::vector<uint8_t> *buffer = nullptr);
    bool removeImpl(std::string_view key, uint32_t recno);
    // Bulk writing: inserted keys wait in m_pending* and go into the tree together, in key
    // order (or by building the tree again when they outnumber what it holds), before
    // anything reads or changes the tag and when the bulk is written.
    void applyPending();
    std::vector<uint32_t> pendingOrder() const;
    bool collectEntries(size_t limit, std::string &keys, std::vector<uint32_t> &recnos);
    void dropPending();
    bool hasPending() const { return m_pending.size() != 0; }
    // Moves the held-back keys in memory to the file's spill file as one sorted run; false
    // (and nothing moved) when the file cannot take them.
    bool spillPending();
    // Held-back keys, in pieces of fixed size so that growing never copies what is there.
    // A long bulk would hold every key it wrote: past a bound the keys in memory are sorted
    // and moved to a temporary file as a run (see CdxFile::spillHeldBack), and the runs and
    // the keys still in memory are merged when they go into the tree.
    struct PendingKeys {
        struct Run {
            uint64_t at;  // offset in the spill file
            size_t count; // entries of keyLength() bytes and a record number
        };
        std::vector<std::unique_ptr<char[]>> pieces; // kept for the keys that follow a spill
        std::vector<uint32_t> recnos; // arrival order
        std::vector<Run> runs;
        size_t spilled = 0; // entries in runs
        size_t kl = 0, shift = 0; // 2^shift keys a piece
        size_t size() const { return recnos.size() + spilled; }
        void add(std::string_view key, uint32_t recno);
        const char *key(size_t e) const
        {
            return pieces[e >> shift].get() + (e & ((size_t(1) << shift) - 1)) * kl;
        }
    };
    void freeTree(uint32_t page);
    void collectTree(uint32_t page, int depth, std::vector<uint32_t> &pages);
    // The pages walked down to a leaf: page, entry taken and the cached node (nodes stay put
    // in memory until freed, and a change frees no page above the one it works on).
    struct Step {
        uint32_t page;
        size_t index;
        CdxNode *node;
    };
    using Path = std::vector<Step>;
    // The one walk from the root down to a leaf, shared by every search and change: at each
    // interior page it takes the child that holds (key, recno), the first or the last one,
    // and lists the pages taken in `path` when given. A key past every separator ends the
    // walk (nullptr) or, with `clamp`, goes on into the last child, where an insert
    // belongs; an empty interior page ends it too, or with `clamp` is reported as damage.
    enum class Toward { Key, First, Last };
    CdxNode *descend(Toward to, std::string_view key, uint32_t recno, Path *path, bool clamp);
    void settle(Path &path, CdxNode *leaf, bool atEnd);
    CdxNode &split(CdxNode &n, bool atEnd);
    void unlink(CdxNode &n);
    void rootChanged();
    CdxNode &at(uint32_t page);

    CdxFile *m_file;
    uint32_t m_header;
    uint32_t m_root = kCdxNone;
    CdxTagOptions m_opt;
    bool m_dropped = false;
    Path m_path;
    PendingKeys m_pending;
    bool m_applying = false;
    class PendingMerge;
};

class CdxFile {
public:
    enum class Mode { ReadOnly, Shared, Exclusive };

    // Opens an existing file; a damaged header or directory raises CorruptError naming it,
    // and so does a file a writer left half-written (see above) unless `halfWritten` is
    // given: then such a file opens (its tags as far as they read, possibly none) and
    // *halfWritten tells, for a caller that rebuilds it.
    static std::unique_ptr<CdxFile> open(const std::string &path, Mode mode, bool *halfWritten = nullptr);
    // Creates (or truncates to) an empty compound index with no tags.
    static std::unique_ptr<CdxFile> create(const std::string &path, Mode mode);
    ~CdxFile();
    CdxFile(const CdxFile &) = delete;
    CdxFile &operator=(const CdxFile &) = delete;

    const std::string &path() const { return m_path; }
    Mode mode() const { return m_mode; }
    int fd() const { return m_fd; }

    // Tags in creation order. Pointers stay valid while the file is open (a tag another
    // process dropped reports dropped()).
    std::vector<CdxTag *> tags();
    CdxTag *tag(std::string_view name); // any case; nullptr when missing
    // Adds an empty tag (an existing tag of the same name is replaced).
    CdxTag &addTag(const CdxTagOptions &opt);
    void dropTag(std::string_view name);

    // A write section: exclusive index lock, fresh view of the file; endWrite writes the
    // changed pages and the header and bumps the change counter. Nestable.
    void beginWrite();
    void endWrite();
    // Checks the change counter now (a no-op inside a write section).
    void refresh();
    // As refresh(), once in a ReadScope: a file refreshed in the scope is taken as it was seen.
    void refreshOnce();
    // Takes the complete index file `built` (written beside this one, closed) as this file's
    // contents and removes it. Exclusive opens swap it in by rename; shared opens, whose file
    // other processes hold open, copy it over this one under the exclusive index lock, with
    // the half-written mark (as "copying") on until the new header goes in last. Cached pages
    // are dropped; tags keep their objects by name.
    void replaceWith(const std::string &built);
    // The file a rebuild writes beside `path` before it replaces it ("Partes.$cdx").
    static std::string besidePath(const std::string &path);
    // Removes a leftover file beside `path` from a rebuild that died, when no process holds it.
    static void removeLeftover(const std::string &path);
    // The half-written mark of the file, when it says a copy from the file beside was under
    // way (the file beside then holds the complete index).
    bool copyWasUnderWay() const { return m_foundCopying; }
    // The mark on disk, not this handle's own: with the table held (no writer of the table is
    // half-way then), a writer that died left the file half-written and it wants a rebuild.
    bool leftHalfWritten() const { return !m_markSet && markOnDisk(); }
    // About to rebuild such a file: it is read and written on with the dead writer's mark
    // (replaceWith ends that), or no longer (`on` false: the rebuild did not happen).
    void tolerateLeftMark(bool on) { m_tolerateMark = on; }
    // A change of the table failed after the index's write section began: the mark stays
    // on (the file cannot be trusted until rebuilt).
    void keepHalfWrittenMark() { m_keepMark = true; }
    // Exclusive opens keep changed pages in memory until here (or until closed).
    void flush();

    // The table's state as this index knew it when last written by one of ours, and nothing
    // else wrote the file since; none for files other engines wrote or changed.
    std::optional<CdxTableState> tableState() const { return m_stateKnown ? std::optional(m_state) : std::nullopt; }
    // The table's state the file is now in step with: written with the header at the end of
    // the current write section (or at flush() for exclusive opens).
    void setTableState(const CdxTableState &state);
    // A bulk's write, after writeBulk() and before bulkWritten(): the table file's change
    // time as the bulk left it goes into the state just written (0: left as it is).
    void setTableStamp(uint64_t stamp);

    // Bulk writing, while the owner holds the file lock of the table (shared opens only; a
    // no-op otherwise). Nobody else can change the table then, so changed pages, freed pages
    // and tag roots stay in memory between operations and reach the file only at
    // writeBulk(). Other processes go on reading the file as it was until then: a shared
    // index lock is held throughout (it keeps out writers that do not go through the table,
    // such as a tag created elsewhere, and lets readers in).
    void beginBulk();
    // Writes what is pending: the index lock is taken exclusively, the counter moves first,
    // then pages and headers. The lock stays exclusive until bulkWritten(), so that the owner
    // can write the table header before readers look at the new pages.
    void writeBulk();
    void bulkWritten();
    // The start of writeBulk() taken early: the exclusive index lock and the half-written
    // mark, for an owner about to write records that the new pages index.
    void beginBulkWrite();
    // Leaves bulk writing; anything not written by writeBulk() is dropped (the file is
    // reloaded on the next access).
    void endBulk();
    bool bulk() const { return m_bulk; }
    // Pages changed or reached since the last write (a bound on the memory a bulk holds).
    size_t pendingPages() const;
    // Bytes of held-back keys a bulk keeps in memory, all tags of a file together, before it
    // moves them to a temporary file (in TMPDIR, without a name). Tests lower it; returns the
    // bound it replaces.
    static size_t setHeldBackLimit(size_t bytes);
    uint32_t changeCounter() const { return m_version; }
    // Pages the file holds: a bound on any walk along sibling pages.
    size_t pageLimit() const { return m_fileEnd / kCdxPageSize + 1; }
    // Bumped whenever the cached view changes (own writes or others'); cursors compare it.
    uint64_t generation() const { return m_generation; }
    // Bumped whenever the list of tags may have changed.
    uint64_t tagsEpoch() const { return m_tagsEpoch; }

    // Called whenever the cached view is dropped because the file may have changed under
    // it (another process wrote): whoever caches what the index points at drops it too.
    void setReloadListener(std::function<void()> f) { m_onReload = std::move(f); }

    // Runs `f` with a consistent view: cached pages when nothing changed, otherwise under
    // the shared index lock. Internal to the engine; public for cursors.
    template <class F> auto read(F &&f) -> decltype(f());

    // Runs `f` under the shared index lock, with the file's header read afresh: no writer of
    // ours is half-way through a change of the index and its table meanwhile.
    template <class F> auto readLocked(F &&f) -> decltype(f());

    CdxNode &node(uint32_t page, const CdxTag &owner); // decoded, cached
    // Drops every tag and page, keeping the change counter running (a rebuild of the
    // whole file in place, so that other processes notice it).
    void reset();
    [[noreturn]] void corrupt(const std::string &what, uint32_t page = kCdxNone) const;

private:
    friend class CdxTag;
    struct CacheMiss {};
public:
    // beginWrite/endWrite for one scope; a failure in between drops the cached view.
    struct WriteGuard {
        explicit WriteGuard(CdxFile *f);
        ~WriteGuard() noexcept(false);
        CdxFile *f;
        int exceptions;
    };

private:
    CdxFile(std::string path, Mode mode, int fd, const FileSystemTraits &traits);
    void loadHeader();
    void loadTags();
    void invalidate();
    void mapHeader();
    uint32_t readVersion() const;
    // The first page, mapped: the change counter without a system call. Not on a network
    // folder (m_network), whose clients keep no map coherent with another client's writes:
    // there every read and write of the file is a plain call.
    const volatile uint8_t *m_map = nullptr;
    bool m_network = false;
    // Locks kept as SMB keeps them (smbLocks in Lock.h): a lock never changes type in place,
    // so a bulk holds no lock between its writes, only the exclusive one while it writes.
    bool m_smbLocks = false;
    // From the bulk's lock between writes (shared, or none) to the exclusive one that writes,
    // and back.
    void raiseBulkLock();
    void lowerBulkLock();
    // The change counter into the file header (through the write map where there is one).
    void storeVersion(uint32_t version);
    void readPage(uint32_t page, uint8_t *buf) const;
    void writePage(uint32_t page, const uint8_t *buf);
    void writeBytes(uint32_t offset, const uint8_t *buf, size_t len);
    bool writeMapCovers(uint64_t end);
    CdxNode &newNode(uint16_t attr, const CdxTag &owner);
    void abortWrite();
    // Drops every cached page and reads the directory again from the file.
    void rereadFromFile();
    void flushPages();
    void freeNode(uint32_t page);
    uint32_t allocPages(int n);
    void decode(const uint8_t *buf, uint32_t page, size_t keyLength, uint8_t pad, CdxNode &n) const;
    bool encode(const CdxNode &n, uint8_t *buf) const;
    // Encodes a changed page into buf, from its kept image when a patch kept it current.
    bool encodeDirty(CdxNode &n, uint8_t *buf) const;
    size_t leafBytes(const CdxNode &n, size_t begin, size_t end) const;
    size_t leafSize(CdxNode &n) const;
    void writeTagHeader(const CdxTag &t);
    void readTagHeader(CdxTag &t);
    void lock(bool exclusive);
    void unlock();
    bool markOnDisk(bool *copying = nullptr) const;
    void setMark(bool on, bool copying = false);
    CdxTag *directory() { return m_dir.get(); }

    std::function<void()> m_onReload;
    std::string m_path;
    Mode m_mode;
    int m_fd = -1;
    uint32_t m_version = 0;
    uint64_t m_generation = 1;
    uint64_t m_tagsEpoch = 1;
    uint32_t m_freeList = 0;
    uint32_t m_fileEnd = 0;
    int m_writeDepth = 0;
    bool m_readLocked = false;
    bool m_allowMiss = true;
    // The ReadScopes in which the counter was last read (by any read; by refresh()): reads in
    // the same scope go by it (see ReadScope.h). 0 when nothing holds.
    uint64_t m_checkedIn = 0;
    uint64_t m_refreshedIn = 0;
    bool m_headerDirty = false;
    bool m_bulk = false;
    std::vector<uint32_t> m_bulkFree;       // pages freed during a bulk, not yet linked on disk
    std::vector<CdxTag *> m_bulkRoots;      // tags whose root moved during a bulk
    // Held-back keys of a bulk: bytes in memory (all tags) and the file their runs go to,
    // made at the first spill and closed when no tag has runs left.
    size_t m_heldBytes = 0;
    int m_spillFd = -1;
    uint64_t m_spillEnd = 0;
    bool m_spillFailed = false; // this bulk keeps its keys in memory
    void spillHeldBack();
    int spillFile();
    void releaseSpill();
    std::unique_ptr<CdxTag> m_dir;
    std::vector<std::unique_ptr<CdxTag>> m_tags; // creation order (header offset)
    std::unordered_map<uint32_t, std::unique_ptr<CdxNode>> m_cache;
    std::vector<uint32_t> m_touched; // pages reached inside the current write section
    // Bulk writing: changed leaf pages a walk of held-back keys left behind, kept as the 512
    // bytes they will be written as instead of decoded (a quarter of the memory); decoded
    // again if reached. Listed in m_touched like the others.
    struct PackedPage {
        std::unique_ptr<uint8_t[]> bytes;
        uint16_t kl; // the owning tag's key length, as CdxNode::kl
    };
    std::unordered_map<uint32_t, PackedPage> m_packed;
    std::vector<uint32_t> m_unpacked; // pages decoded from m_packed since the last packing
    size_t m_packFrom = 0;            // m_touched from here on not yet looked at for packing
    void packLeaves();
    void dropCache();
    // Shared opens: the file mapped for writing, so that a change of a few pages scattered
    // over the file costs copies, not one system call each. Only bytes below m_diskEnd
    // (the file's length as last seen under the lock or extended by us) are ever touched.
    bool m_writeLocked = false; // shared open inside a write section, index lock held
    uint8_t *m_wmap = nullptr;
    size_t m_wmapLen = 0;
    uint64_t m_diskEnd = 0;
    std::vector<uint8_t> m_run; // pages beyond the end of the file, written in one call
    // The half-written mark (see the top of this file): set by this handle and not yet
    // cleared; kept on after a failure; found on (by another, dead writer) when last read.
    bool m_markSet = false;
    bool m_keepMark = false;
    bool m_tolerateMark = false;   // opening, or opened to be rebuilt
    bool m_wroteInSection = false; // bytes reached the file in the current write section
    bool m_foundDirty = false;
    bool m_foundCopying = false;
    CdxTableState m_state;
    bool m_stateKnown = false;
};

template <class F> auto CdxFile::read(F &&f) -> decltype(f())
{
    if (m_writeDepth > 0 || m_readLocked || m_mode == Mode::Exclusive)
        return f();
    const uint64_t scope = ReadScope::current();
    if ((scope != 0 && m_checkedIn == scope) || readVersion() == m_version) {
        m_checkedIn = scope;
        m_allowMiss = false;
        try {
            auto r = f();
            m_allowMiss = true;
            return r;
        } catch (CacheMiss &) {
            m_allowMiss = true;
        } catch (...) {
            m_allowMiss = true;
            throw;
        }
    }
    // Something must come from disk: read it under the shared lock so that no writer
    // is half-way through, and start again from a fresh view when the file changed.
    lock(false);
    m_readLocked = true;
    struct Release {
        CdxFile *f;
        ~Release()
        {
            f->m_readLocked = false;
            f->unlock();
        }
    } release{this};
    if (readVersion() != m_version)
        invalidate();
    m_checkedIn = ReadScope::current();
    return f();
}

template <class F> auto CdxFile::readLocked(F &&f) -> decltype(f())
{
    if (m_writeDepth > 0 || m_readLocked || m_mode == Mode::Exclusive)
        return f();
    lock(false);
    m_readLocked = true;
    struct Release {
        CdxFile *f;
        ~Release()
        {
            f->m_readLocked = false;
            f->unlock();
        }
    } release{this};
    if (readVersion() != m_version)
        invalidate();
    m_checkedIn = ReadScope::current();
    return f();
}

// Navigation over one tag in its logical order (descending tags backwards), with an
// optional scope: top and bottom partial keys (compared on their own length), both
// given in the tag's logical order.
class CdxCursor {
public:
    explicit CdxCursor(CdxTag &tag) : m_tag(&tag) {}
    CdxTag &tag() const { return *m_tag; }

    bool first();
    bool last();
    bool next();
    bool prev();
    // Exact seek of a (partial) key: true and positioned on the first matching entry in
    // logical order when found; otherwise positioned where it would be (soft seek: the
    // next entry in logical order, or eof) and false.
    bool seek(std::string_view key);
    // Positioned on the last matching entry in logical order.
    bool seekLast(std::string_view key);
    // Positioned exactly on (key, recno) when the entry exists.
    bool gotoEntry(std::string_view key, uint32_t recno);

    bool valid() const { return m_pos.valid(); }
    bool eof() const { return !m_pos.valid(); }
    uint32_t recno() const { return m_recno; }
    const std::string &key() const { return m_key; }

    void setScope(std::optional<std::string> top, std::optional<std::string> bottom);
    void clearScope() { setScope(std::nullopt, std::nullopt); }
    // Entries within the scope, and the 1-based position of the current one (0 at eof).
    uint64_t keyCount();
    uint64_t keyPosition();

private:
    bool moveFrom(int dir);
    bool load(CdxPos p);
    void revalidate();
    bool inScope(const std::string &key) const;
    CdxPos treeStart(); // first entry of the scope in tree order
    CdxPos treeEnd();   // last entry of the scope in tree order
    uint64_t countBetween(CdxPos a, CdxPos b);
    std::string lo() const; // scope bounds in tree order
    std::string hi() const;

    CdxTag *m_tag;
    CdxPos m_pos;
    uint64_t m_gen = 0;
    std::string m_key;
    uint32_t m_recno = 0;
    std::optional<std::string> m_top, m_bottom;
    int m_crossDir = 0;        // leaf pages crossed in one direction since the last positioning
    size_t m_crossings = 0;
};

} // namespace xbase

