#include "xbase/ReadScope.h"

#include <atomic>

namespace xbase {

namespace {
thread_local uint64_t t_current = 0;
std::atomic<uint64_t> g_last{0};
std::atomic<uint64_t> g_writes{0};
} // namespace

ReadScope::ReadScope() : m_outer(t_current == 0)
{
    if (m_outer)
        t_current = ++g_last;
}

ReadScope::~ReadScope()
{
    if (m_outer)
        t_current = 0;
}

uint64_t ReadScope::current()
{
    // The scope's number in the high bits, the process's writes in the low ones: a file seen
    // before a write never matches the stretch after it.
    return t_current == 0 ? 0 : (t_current << 24) | (g_writes.load(std::memory_order_relaxed) & 0xFFFFFF);
}

void ReadScope::noteWrite()
{
    g_writes.fetch_add(1, std::memory_order_relaxed);
}

} // namespace xbase
