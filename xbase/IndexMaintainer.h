#pragma once
// The hook through which a table keeps its indexes up to date.
//
// A Table holds a list of maintainers (its structural index, any open separate index files) and
// calls them after each write to the table file has reached the file, while the lock that
// guarded the write (record lock for a change, header lock for an append) is still held. A
// maintainer takes its own index lock. If a maintainer throws, the table write stands (the
// record is safe on disk) and the exception reaches the caller; a reindex repairs the index.
//
// Every write of the table file that a maintainer follows is bracketed by beginUpdate() and
// endUpdate(): beginUpdate comes before the first byte of the table changes (record, memo
// pointer, count), endUpdate after the maintainers were told and the table header is
// written. An index takes its lock and puts on its "being written" mark in between, so that a
// process killed anywhere inside leaves an index that says it cannot be trusted (CdxFile.h).
// `completed` is false when the table write or a maintainer failed: the mark then stays on.
// Callers take the table's header lock before beginUpdate (one lock order for everyone).
//
// Bulk writing: while the table's file lock is held on a shared open, nobody else can write
// the table, so appended records may wait in memory and maintainers keep their changes in
// memory too (they are told so by beginBulk). Changed records wait as well. The table writes
// what waits in this order: beginUpdate(), the records, then each maintainer's writeBulk(),
// then the table header with the new count, then bulkWritten() and endUpdate() (readers are
// kept out from beginUpdate to bulkWritten).

#include <cstddef>
#include <cstdint>

namespace xbase {

class Table;

class IndexMaintainer {
public:
    virtual ~IndexMaintainer() = default;

    // A record was appended as number `recno` (1-based) with these bytes
    // (table.schema().recordLength() of them, deletion mark at [0]).
    virtual void recordAppended(Table &table, uint32_t recno, const uint8_t *record) = 0;

    // Record `recno` changed from `oldRecord` to `newRecord`. A delete mark or a recall is a
    // change of byte 0 ('*' deleted, ' ' live) and comes through here too.
    virtual void recordChanged(Table &table, uint32_t recno, const uint8_t *oldRecord,
                               const uint8_t *newRecord) = 0;

    // The record numbers changed wholesale (pack) or the table was emptied (zap):
    // rebuild from the table as it now stands.
    virtual void rebuild(Table &table) = 0;

    // Around each write of the table (see above).
    virtual void beginUpdate(Table &) {}
    virtual void endUpdate(Table &, bool /*completed*/) {}

    // Bulk writing (see above). The defaults suit a maintainer that writes at once.
    virtual void beginBulk(Table &) {}
    virtual void writeBulk(Table &) {}
    virtual void bulkWritten(Table &) {}
    virtual void endBulk(Table &) {}
    // Pages (or other units) held back so far: the table writes a bulk out early when its
    // maintainers hold too much.
    virtual size_t bulkBacklog() const { return 0; }

    // The table's refresh(): look at the file for other processes' changes now.
    virtual void syncWithDisk(Table &) {}
};

} // namespace xbase
