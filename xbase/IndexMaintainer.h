#pragma once
// The hook through which a table keeps its indexes up to date.
//
// A Table holds a list of maintainers (its structural index, any open separate index files) and
// calls them after each write to the table file has reached the file, while the lock that
// guarded the write (record lock for a change, header lock for an append) is still held. A
// maintainer takes its own index lock. If a maintainer throws, the table write stands (the
// record is safe on disk) and the exception reaches the caller; a reindex repairs the index.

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
};

} // namespace xbase
