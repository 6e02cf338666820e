#pragma once
// Index files bound to a table: each tag's key and FOR condition compiled against the
// table's schema, the file kept current through the table's IndexMaintainer hook.
//
// The entry the dataset layer uses:
//
//     xbase::IndexedTable t = xbase::openIndexed("/datos/General_Fox/Partes.dbf", {});
//     xbase::CdxCursor c = t.index->cursor("CLAVE");       // t.index is null without a CDX
//     c.setScope(t.index->tag("CLAVE").keyOf({Value::fromString("029/2024")}), ...);
//     for (bool ok = c.first(); ok; ok = c.next()) use(t.table->record(c.recno()));
//
// openIndexed opens the table and its structural index (same base name, ".cdx", found
// without regard to case) with the same sharing; from then on every append, change,
// delete mark and recall of t.table updates every tag, pack and zap rebuild them.
// Cursors see other processes' changes by themselves (see CdxFile.h).
//
// The index keeps the table's record count and date as of its last write (CdxFile.h). A
// structural index found behind its table at open (another program appended or changed
// records without it) is rebuilt when this process can have the table to itself for the
// while, and refused with "Reindexe la tabla" otherwise: it is never walked as it is. A write
// that finds the table changed that way leaves the old state in the index, so that the next
// open still sees it. Repairs made at open are told (Repair.h).
//
// A record changed in place on the same day leaves the table's count and date as they were;
// the index also keeps the table file's change time as of its last write (CdxFile.h). When
// the file's time differs at open, the index is compared with the table: kept (with the new
// time) when it agrees, rebuilt or refused as above when it does not. A write that finds the
// time changed leaves the old state too. A bulk write (under the table's file lock) keeps the
// time as the bulk leaves the file. On a network folder a time a few seconds after the kept
// one counts as unchanged: file servers set a file's time a while after its last write.

#include "xbase/CdxFile.h"
#include "xbase/Expression.h"
#include "xbase/IndexMaintainer.h"
#include "xbase/Table.h"
#include "xbase/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace xbase {

struct TagDef {
    std::string name;       // at most 10 characters
    std::string key;        // key expression
    std::string forExpr;    // FOR condition, empty for none
    bool descending = false;
    bool unique = false;
};

// One tag with its compiled expressions.
class IndexTag {
public:
    const std::string &name() const { return m_cdx->name(); }
    TagDef def() const;
    CdxTag &cdx() const { return *m_cdx; }
    const Expression &keyExpression() const { return m_key; }
    KeyType keyType() const { return m_type; }
    uint16_t keyLength() const { return m_cdx->keyLength(); }

    // The full key of a record, and whether the record belongs to the tag (FOR condition).
    void keyOf(const RecordContext &ctx, char *out) const;
    std::string keyOf(const RecordContext &ctx) const;
    bool includes(const RecordContext &ctx) const;

    // A (partial) key from values of the fields the key reads, in their order in the
    // expression: character fields padded to their width (Windows-1252; upper case when
    // the key is UPPER(...)), dates as DTOS, numbers as STR of their field's width.
    // A key on one numeric or date value gives its 8-byte form. With padLast false the
    // last character value is left as typed (a "begins with" seek).
    std::string keyFromValues(const std::vector<Value> &values, bool padLast = true) const;

private:
    friend class IndexFile;
    CdxTag *m_cdx = nullptr;
    const Schema *m_schema = nullptr;
    Expression m_key;
    Expression m_for;
    KeyType m_type = KeyType::Character;
};

class IndexFile : public IndexMaintainer {
public:
    ~IndexFile() override;

    // The structural index of `table`, or null when the table has none. A table whose header
    // says it has one while the file is missing is refused (CorruptError naming both files):
    // used without its index, its tags would silently miss every row written meanwhile. An
    // index behind its table is rebuilt or refused (see the top of this file).
    static std::unique_ptr<IndexFile> openStructural(Table &table);
    // The structural index, created empty when missing (sets the table's flag).
    static std::unique_ptr<IndexFile> openOrCreateStructural(Table &table);
    // A separate index file (any name), opened or created.
    static std::unique_ptr<IndexFile> open(Table &table, const std::string &cdxPath);
    static std::unique_ptr<IndexFile> create(Table &table, const std::string &cdxPath);
    // A temporary order: "tmpidx###.cdx" in the table's folder, with one tag built from
    // the table; the file is removed when this object goes.
    static std::unique_ptr<IndexFile> createTemporary(Table &table, const TagDef &def);

    const std::string &path() const { return m_cdx->path(); }
    CdxFile &cdx() { return *m_cdx; }
    Table &table() { return *m_table; }

    std::vector<TagDef> tagDefs();
    bool hasTag(const std::string &name);
    IndexTag &tag(const std::string &name); // Error when missing
    CdxCursor cursor(const std::string &tagName) { return CdxCursor(tag(tagName).cdx()); }

    // Adds a tag and builds it from the table (a tag of the same name is replaced).
    IndexTag &createTag(const TagDef &def);
    void dropTag(const std::string &name);
    // Rebuilds every tag from the table: the file is written again from scratch, so it
    // also repairs damaged pages (the tag definitions must still be readable). The new file
    // is written beside the old ("Partes.$cdx") and takes its place only when complete
    // (CdxFile::replaceWith), so a crash half-way leaves the old file or the new one.
    void reindex();
    // As reindex, from the given definitions (when the file itself cannot be read).
    void rebuild(const std::vector<TagDef> &defs);

    // An open index that a writer of another program left half-written when it died (a read
    // or write of this handle raised an index error, and the file's mark is on): rebuilt now,
    // when this process can have the table to itself for the while, and told (Repair.h); the
    // index error otherwise. True when the index is whole again (rebuilt here, or by another
    // workstation meanwhile): the failed call may be made again. False when the mark is off.
    bool repairLeftHalfWritten();

    // IndexMaintainer
    void recordAppended(Table &table, uint32_t recno, const uint8_t *record) override;
    void recordChanged(Table &table, uint32_t recno, const uint8_t *oldRecord, const uint8_t *newRecord) override;
    void rebuild(Table &table) override;
    void beginUpdate(Table &table) override;
    void endUpdate(Table &table, bool completed) override;
    void beginBulk(Table &table) override;
    void writeBulk(Table &table) override;
    void bulkWritten(Table &table) override;
    void endBulk(Table &table) override;
    size_t bulkBacklog() const override;
    void syncWithDisk(Table &table) override;

private:
    // Where a rebuild writes the new file, and a message of that file naming the index instead.
    std::string rebuildPath() const;
    std::string namingTheIndex(std::string message, const std::string &built) const;
    IndexFile(Table &table, std::unique_ptr<CdxFile> cdx, bool halfWritten = false);
    // A file found half-written at open: rebuilt when this process can have the table to
    // itself, otherwise the index error naming the file.
    void repairHalfWritten();
    // The same for a file open already; `stillNeeded` looks again with the table held.
    bool rebuildHalfWritten(const std::function<bool()> &stillNeeded);
    // A structural index behind its table at open: rebuilt or refused as above.
    void repairIfBehind();
    // Rebuilds from `defs` with the table to itself (its file lock on a shared open), or
    // raises `refusal` when it cannot have it. On a shared open, `stillNeeded` (when given)
    // looks again once the table is held. True when rebuilt.
    bool rebuildAlone(const std::vector<TagDef> &defs, const std::string &refusal,
                      const std::function<bool()> &stillNeeded = {});
    // Whether the table as it stands now is the one the index last knew (or nothing is known).
    bool inStepWith(const TableHeader &table) const;
    // The table's state into the index, for the write section under way; `stamp` is the
    // table file's change time after it (0: not known).
    void noteTableState(const TableHeader &table, uint64_t stamp);
    // The table file's change time to keep after a write of ours, 0 when the file is still
    // to be written (exclusive opens and bulks write the header later).
    uint64_t stampAfterWrite() const;
    // The table's file was written since the index's last write (its change time differs
    // from the one kept): by another program, or by a write of ours that kept none.
    bool tableChangedInPlace() const;
    // Whether every tag holds exactly the keys of the table's records (reads them all).
    bool agreesWithTable();
    // At open, a table file changed with count and date as the index knew them: the index
    // is compared with the table; one that disagrees is rebuilt or refused as one behind.
    void checkChangedInPlace();
    static CdxFile::Mode modeFor(const Table &table);
    void syncTags();
    IndexTag makeTag(CdxTag *t);
    void buildTags(const std::vector<IndexTag *> &tags, CdxFile &file);

    Table *m_table;
    std::unique_ptr<CdxFile> m_cdx;
    std::vector<std::unique_ptr<IndexTag>> m_tags;
    bool m_temporary = false;
    uint64_t m_tagsEpoch = 0;
    // The current write of the table started from the table the index knew.
    bool m_writeInStep = true;
    // This write found the table's change time moved since the index noted it, on a network
    // folder, where that time comes now from the server and now from a workstation's own clock
    // and cannot tell a foreign change in place from our own writes: the index takes the
    // table's count and date, and keeps the change time it had, so that the next open looks
    // at the records themselves.
    bool m_keepStamp = false;
    // The change time the index keeps now (0 when none).
    uint64_t keptStamp() const;
    // The table had been changed in place when the current bulk began.
    bool m_bulkChangedInPlace = false;
    // Between beginUpdate and endUpdate: a write of the table is under way.
    bool m_updating = false;
};

// A table with its structural index. The index goes before the table.
struct IndexedTable {
    std::unique_ptr<Table> table;
    std::unique_ptr<IndexFile> index; // null when the table has no structural index
};
IndexedTable openIndexed(const std::string &path, const OpenOptions &options = {});

} // namespace xbase
