#pragma once
// Rows of a table read and written around the datasets, for the bulk paths (recalculation,
// posting's look at the stored row, imports) that would pay too much for a cursor: field
// access by index on raw records, with one lock discipline.
//
//     data::RowAccess presup(connection.openStore("CODPRE.DBF"), "Presup");
//     const int cant = presup.index("CANT");
//     for (uint32_t r = 1; r <= presup.count(); ++r)
//         if (presup.read(r))
//             presup.write(r, {{cant, presup.number(cant) * 2}});
//
// Lock discipline: a write takes the record's lock, reads the record again under it (another
// program may have changed it), changes only the fields given and writes it back through the
// store, which keeps the table's indexes up to date; the lock goes whatever happens. A record
// another user holds raises LockConflictError ("<name>: Error 5035 - Registro bloqueado por
// otro usuario"); an engine fault raises DataError with the engine's message.

#include "data/Store.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace data {

class Dataset;

class RowAccess {
public:
    // `name` names the table in messages (the dataset's name, as the user knows it).
    RowAccess(std::shared_ptr<Store> store, QString name);
    // The store of an open dataset (the stored rows, not the row being edited).
    explicit RowAccess(const Dataset &ds);

    // Records in the table (deleted ones included), after taking note of other programs' writes.
    uint32_t count();
    // Reads record `r` (1-based); false when it is deleted.
    bool read(uint32_t r);
    // A field's index; a missing field raises DataError naming the table and the field.
    int index(const char *name) const;
    // Values of the record read last.
    QVariant value(int field) const;
    QString text(int field) const { return value(field).toString(); }
    double number(int field) const { return value(field).toDouble(); }
    // The text of a memo field of the record read last (empty when it has none).
    QString memo(int field) const;
    // Rewrites the given fields of record `r` under its lock (see the discipline above).
    // A record the values leave as it is is not written.
    void write(uint32_t r, const std::vector<std::pair<int, QVariant>> &values);
    // For an operation that writes most rows of the table under a write scope: the whole
    // table is held to the scope's end (WriteScope::holdTable); false when it cannot be and
    // the rows are locked one by one.
    bool holdTable();

private:
    // "<table>.<field>" of each field written, for messages: made once, not on every write.
    const QString &context(int field);

    std::shared_ptr<Store> m_store;
    QString m_name;
    std::vector<uint8_t> m_rec;
    const uint8_t *m_row = nullptr; // the record read last: in m_rec, or in the block
    // Rows read ahead by a pass in file order, as of the store's version m_blockVersion.
    static constexpr size_t kBlockBytes = 64 * 1024;
    std::vector<uint8_t> m_block;
    uint32_t m_blockFirst = 0, m_blockCount = 0, m_lastRead = 0;
    uint64_t m_blockVersion = 0;
    bool m_rowByRow = false;   // a block could not be read: no more blocks for this pass
    std::vector<uint8_t> m_was, m_new; // a write's record as read under its lock, and as it goes
    std::vector<QString> m_contexts;
};

} // namespace data
