#pragma once
// The storage a dataset works over: one open table file (or an in-memory table) shared by
// every cursor of a connection that opens it. Cursors read and write raw records in the DBF
// layout (deletion mark at byte 0), so that key and filter expressions evaluate the same way
// whichever storage holds the rows; memo and binary values travel separately.
//
// Two implementations: MemoryStore (in-memory tables, MemTable) and the store over the xbase
// engine (table files of a data folder).

#include "xbase/Field.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace xbase {
class IndexTag;
} // namespace xbase

namespace data {

struct TagInfo {
    QString name;
    QString expression;
    QString forExpression;
    bool descending = false;
    bool unique = false;
};

// New contents of memo fields (schema index -> bytes: UTF-8 text for M, raw for W and P).
using MemoMap = std::map<int, QByteArray>;

class Store {
public:
    virtual ~Store() = default;

    const xbase::Schema &schema() const { return m_schema; }
    // File name as opened ("Partes.dbf"), or the in-memory table's name.
    virtual QString fileName() const = 0;
    // The table file's path; empty for an in-memory table.
    virtual QString filePath() const { return {}; }

    // Records in the table, deleted ones included.
    virtual uint32_t recordCount() = 0;
    // Copies record `recno` (1-based) into `out` (schema().recordLength() bytes).
    virtual void readRecord(uint32_t recno, uint8_t *out) = 0;
    // The memo value of field `field` that `record` points to (empty when none): UTF-8 text for
    // M fields, raw bytes for W and P.
    virtual QByteArray readMemo(const uint8_t *record, int field) = 0;
    // Appends a record (taking the header lock as needed) and returns its number. The memo
    // pointers of `record` are filled from `memos` by the store.
    virtual uint32_t appendRecord(uint8_t *record, const MemoMap &memos) = 0;
    // Rewrites record `recno`; memo fields absent from `memos` keep their pointers.
    virtual void writeRecord(uint32_t recno, uint8_t *record, const MemoMap &memos) = 0;

    // Record locks. lockRecord throws xbase::LockError when someone else holds the record.
    virtual void lockRecord(uint32_t recno) = 0;
    virtual void unlockRecord(uint32_t recno) = 0;
    // The whole table (nesting; the cursors of a store share it). While held, nobody else
    // writes the table and this process's appends and changes are written in bulk, all of
    // them by the last unlockTable. lockTable throws xbase::LockError when someone else holds
    // a record or the table; unlockTable throws when the bulk cannot be written.
    virtual void lockTable() {}
    virtual void unlockTable() {}

    // Counter that moves whenever this process changes the table (cheap; checked on every move).
    uint64_t localVersion() const { return m_version; }
    // Takes notice of other processes' writes (record count, index version); returns true when
    // something changed since the last call. Moves localVersion() when it does.
    virtual bool syncWithDisk() { return false; }

    // Records [first, first + count) in record order into `out` (`count` record lengths);
    // returns how many there were. For passes over the whole table in file order.
    virtual uint32_t readRecords(uint32_t first, uint32_t count, uint8_t *out);

    // What a pass over the whole table found, shared by the cursors of this store (which
    // make it and tell whether it is still current against localVersion()).
    struct Note {
        virtual ~Note() = default;
        uint64_t version = 0;
    };
    std::shared_ptr<Note> &note() { return m_note; }

    virtual std::vector<TagInfo> tags() = 0;
    // The tag `name` of the table's index, for cursors that walk it; null when the store keeps
    // no index (in-memory tables) or has no such tag. Valid until the store's version moves.
    virtual xbase::IndexTag *indexTag(const QString &name) { (void)name; return nullptr; }

protected:
    void bump() { ++m_version; }
    xbase::Schema m_schema;

private:
    uint64_t m_version = 1;
    std::shared_ptr<Note> m_note;
};

// Rows in memory, in the DBF record layout.
class MemoryStore : public Store {
public:
    MemoryStore(QString name, xbase::Schema schema, std::vector<TagInfo> tags = {});

    QString fileName() const override { return m_name; }
    uint32_t recordCount() override { return static_cast<uint32_t>(m_count); }
    void readRecord(uint32_t recno, uint8_t *out) override;
    QByteArray readMemo(const uint8_t *record, int field) override;
    uint32_t appendRecord(uint8_t *record, const MemoMap &memos) override;
    void writeRecord(uint32_t recno, uint8_t *record, const MemoMap &memos) override;
    void lockRecord(uint32_t) override {}
    void unlockRecord(uint32_t) override {}
    std::vector<TagInfo> tags() override { return m_tags; }

    void setTags(std::vector<TagInfo> tags) { m_tags = std::move(tags); bump(); }
    void clear();
    // Removes deleted records, renumbering the rest.
    void pack();
    // Recalls (undeletes) record `recno`.
    void recall(uint32_t recno);

private:
    void storeMemos(uint8_t *record, const MemoMap &memos);

    QString m_name;
    std::vector<uint8_t> m_data;
    size_t m_count = 0;
    std::vector<QByteArray> m_memos;
    std::vector<TagInfo> m_tags;
};

} // namespace data
