#pragma once
// A row held under its lock while a rule acts on what it read there.
//
// A rule that reads a mark on one row (a report's "invoiced") and then writes other rows that
// the mark forbids must keep that row's lock from the read to the end of its writes: an
// operation that sets the mark takes the same lock (or the table's) first, so the two come
// one after the other, never through each other.
//
//     data::HeldRow cabecera(store, recno, QStringLiteral("Partes"));   // waits as a write does
//     ... read the row (it is read from the file now), write the lines ...
//     // the lock goes with `cabecera`
//
// A lock this process already holds on the row (an edit of it, the table's lock, a running
// operation keeping it) is used as it is and left as it was.

#include "data/Store.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace data {

class HeldRow {
public:
    HeldRow() = default;
    // LockConflictError ("<name>: Error 5035 - Registro bloqueado por otro usuario") when another
    // workstation keeps the row past the lock wait.
    HeldRow(std::shared_ptr<Store> store, uint32_t recno, const QString &name);
    ~HeldRow();
    HeldRow(HeldRow &&other) noexcept;
    HeldRow &operator=(HeldRow &&other) noexcept;
    HeldRow(const HeldRow &) = delete;
    HeldRow &operator=(const HeldRow &) = delete;

    bool held() const { return m_store != nullptr; }
    const std::shared_ptr<Store> &store() const { return m_store; }
    uint32_t recno() const { return m_recno; }
    // Lets the lock go (when it was taken here).
    void release();

private:
    std::shared_ptr<Store> m_store;
    uint32_t m_recno = 0;
    bool m_taken = false;
};

// Whether this process holds the lock of row `recno` of `store` (its own, the table's, or one
// an operation keeps). Tables in memory need none: true.
bool holdsRowLock(Store &store, uint32_t recno);

} // namespace data
