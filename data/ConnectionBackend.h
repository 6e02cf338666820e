#pragma once
// What a connection needs of the storage it points at: in memory, or table files of a folder.

#include "data/Connection.h"

#include <functional>

namespace data {

class Connection::Backend {
public:
    virtual ~Backend() = default;
    virtual std::shared_ptr<Store> open(const QString &table, bool exclusive) = 0;
    virtual bool exists(const QString &table) const = 0;
    virtual QString path(const QString &table) const = 0;
    virtual void create(const QString &table, const xbase::Schema &schema, int memoBlockSize) = 0;
    virtual void remove(const QString &table) = 0;
    // `open` is the store this connection has open on the table, if any.
    virtual void createTag(const QString &table, const TagInfo &tag, std::shared_ptr<Store> open) = 0;
    virtual void dropTag(const QString &table, const QString &tag, std::shared_ptr<Store> open) = 0;
    virtual void pack(const QString &table, std::shared_ptr<Store> open) = 0;
    virtual void reindex(const QString &table, std::shared_ptr<Store> open) = 0;
    virtual void recall(const QString &table, uint32_t recno, std::shared_ptr<Store> open) = 0;
};

std::unique_ptr<Connection::Backend> makeMemoryBackend();
// The path of the file a store reads (empty for tables in memory).
QString storeFilePath(const Store &store);
// Writes what a store holding its table's lock keeps back in memory (the lock stays).
void flushStore(Store &store);
// The store's index, found left half-written by a program that died (a call raised the index
// error for it), rebuilt and told: true when it is whole again and the call may be made
// again; false when it is not such an index (or the store holds its table's lock for a bulk).
bool repairIndexLeftHalfWritten(Store &store);
// Row locks a write scope keeps until it ends (see data/RowLock.h): once kept, a row's lock
// outlives the writer's unlockRecord, and only releaseKeptLocks lets it go. keepRecordLock
// takes the lock when the store does not hold it yet (xbase::LockError when someone else
// does); releaseKeptLock lets one go (true when it was kept there), for another open of the
// same file in this process that writes the row for the same operation. Tables in memory
// keep nothing.
void keepRecordLock(Store &store, uint32_t recno);
// The whole table kept instead, to the scope's end (false when another workstation holds a
// row or the table; tables in memory keep nothing). Whether it is (or this process holds the
// table's lock for another reason), and whether the folder's journals were looked at for all
// its rows since the lock was taken (see lockRowForWrite).
bool keepTable(Store &store);
enum class KeptTable { No, NotLooked, Looked };
KeptTable keptTable(const Store &store);
void setKeptTableLooked(Store &store);
// Whether the store's table holds its writes back in memory just now (under its table lock),
// and what runs right before it writes them into the file.
bool writesHeldBack(const Store &store);
void setBeforeBulkWrite(Store &store, std::function<void()> hook);
void releaseKeptLocks(Store &store);
bool releaseKeptLock(Store &store, uint32_t recno);
std::unique_ptr<Connection::Backend> makeXbaseBackend(const QString &folder);

} // namespace data
