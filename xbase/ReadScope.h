#pragma once
// One look at the files for a stretch of reads. Before it reads, a handle asks the file
// whether another process changed it (the index's change counter, the table's header; on a
// network folder under the header's lock, so that the client drops what it cached). On a
// file share each ask is a request to the server and back, and a walk over a thousand keys,
// or the opening of every table of a data module, would ask a thousand times for what one
// ask tells.
//
// While a ReadScope lives on a thread, the reads made there go by the first ask each file got
// in it: each file is seen as it was at that moment, or later (a page that is not cached
// still comes from the file under the lock, with the counter read afresh). What writes never
// goes by it: a write section, an append, a lock of the table or of a record reads what it
// needs again under its own lock. Scopes nest; the outermost one ends the stretch. Reads that
// must see the file as it is now (checks and repairs) look again whatever the scope. And a
// write of this process to any file ends what every scope saw: another handle of the same
// file (another connection's cursor) would otherwise go on without this process's own change.

#include <cstdint>

namespace xbase {

class ReadScope {
public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

    // The stretch this thread is in (0 outside any): a file asked in it need not be asked
    // again. It changes with every write of this process.
    static uint64_t current();
    // This process wrote to a file: what the scopes saw so far is looked at again.
    static void noteWrite();

private:
    bool m_outer;
};

} // namespace xbase
