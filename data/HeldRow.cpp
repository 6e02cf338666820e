/*
 * Keeps one row locked for as long as an object lives. The constructor takes the lock only when
 * the process does not hold it yet and notes that in m_taken; release(), which the destructor and
 * the move assignment run, unlocks only what was noted there.
 */
#include "data/HeldRow.h"

#include "data/DataError.h"
#include "data/RowLock.h"
#include "xbase/Error.h"

#include <utility>

namespace data {

HeldRow::HeldRow(std::shared_ptr<Store> store, uint32_t recno, const QString &name)
{
    // Leaves an object that holds nothing: held() is false and release() does nothing.
    if (!store || recno == 0)
        return;
    if (!holdsRowLock(*store, recno)) {
        try {
            lockRowForWrite(store, recno);
        } catch (const xbase::LockError &) {
            throw LockConflictError(name);
        } catch (const xbase::Error &e) {
            throw DataError(QString::fromUtf8(e.what()));
        }
        m_taken = true;
    }
    m_store = std::move(store);
    m_recno = recno;
}

HeldRow::~HeldRow()
{
    try {
        release();
    } catch (...) {
        // the lock goes with the file handle anyway
    }
}

HeldRow::HeldRow(HeldRow &&other) noexcept
    : m_store(std::move(other.m_store)), m_recno(other.m_recno), m_taken(std::exchange(other.m_taken, false))
{
}

HeldRow &HeldRow::operator=(HeldRow &&other) noexcept
{
    if (this != &other) {
        try {
            release();
        } catch (...) {
        }
        m_store = std::move(other.m_store);
        m_recno = other.m_recno;
        m_taken = std::exchange(other.m_taken, false);
    }
    return *this;
}

void HeldRow::release()
{
    // Emptied before the unlock, so a second call does nothing, even if unlockRecord() threw in
    // the first.
    std::shared_ptr<Store> store = std::move(m_store);
    m_store.reset();
    if (store && std::exchange(m_taken, false))
        store->unlockRecord(m_recno);
}

} // namespace data
