#pragma once
// Repairs the engine makes on its own (an index rebuilt at open because a writer died half-way
// or because another program changed the table without it) are never silent: each one is
// handed, once, to the listener the program installed, which tells the user and writes it to
// the program's log. Without a listener the notice goes to the standard error stream.

#include <functional>
#include <string>

namespace xbase {

struct RepairNotice {
    std::string table; // the table's name as on disk, without folder and extension ("Obras")
    std::string what;  // what was found and done, in Spanish, without a final full stop
};

using RepairListener = std::function<void(const RepairNotice &)>;

// Installs `listener` for the whole process and returns the one it replaces.
RepairListener setRepairListener(RepairListener listener);
// Tells the installed listener. A listener that throws does not undo the repair: its error
// reaches the caller, who opened the table and sees the error as any other.
void reportRepair(const RepairNotice &notice);

} // namespace xbase
