/*
 * Keeps one process-wide repair listener behind a mutex and passes notices to a copy of it.
 */
#include "xbase/Repair.h"

#include <cstdio>
#include <mutex>

namespace xbase {

namespace {
std::mutex g_mutex;
RepairListener g_listener;
} // namespace

RepairListener setRepairListener(RepairListener listener)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The parameter now holds the replaced listener, empty if none was set.
    std::swap(g_listener, listener);
    return listener;
}

void reportRepair(const RepairNotice &notice)
{
    RepairListener listener;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Copied so the call runs unlocked: a listener may itself call setRepairListener without
        // deadlocking on g_mutex.
        listener = g_listener;
    }
    if (listener) {
        listener(notice);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", notice.table.c_str(), notice.what.c_str());
}

} // namespace xbase
