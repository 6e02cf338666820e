#pragma once
// Row locks for writes, and the rows a write scope keeps locked.
//
// Every row a WriteScope writes (or appends) in a table file stays locked until the scope
// commits or is put back: another workstation's write of that row waits for it, and so never
// starts from a half-done value that a kill would then leave without the rest of the
// operation. A program killed loses its locks with its files, and the next write of the row
// puts its operation back first. Past a thousand rows of one table the scope holds the whole
// table instead (one lock, not thousands; see XbaseStore).

#include "data/Store.h"

#include <memory>

namespace data {

// The lock wait of a row another workstation holds, in milliseconds.
constexpr int kRowLockWaitMs = 3000;

// Takes the lock of row `recno` of `store` for a write (an edit, a delete, RowAccess's write),
// and then looks at the folder's journals as WriteScope::beforeLocking does. A row another
// workstation holds (being edited, or written by its running operation, which keeps it to the
// end) is waited for up to the lock wait, and past it xbase::LockError is raised, which the
// callers tell as "<table>: Error 5035 - Registro bloqueado por otro usuario": two operations
// that wait for each other's rows end that way instead of hanging, and the one refused is put
// back. A row that comes free because its holder was killed is taken only once that holder's
// operation is put back, so the write starts from the whole state, however late in the wait
// it came free: the wait's limit is only for a row someone holds. A row whose dying holder
// does not let its operation go within a moment more is refused with the lock error too.
void lockRowForWrite(const std::shared_ptr<Store> &store, uint32_t recno);

// Tests: the lock wait (returns the one before).
int setRowLockWait(int ms);

} // namespace data
