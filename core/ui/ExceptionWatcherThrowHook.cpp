// Records the stack at the moment an exception is thrown.
//
// By the time an exception reaches the event loop its stack has been unwound; the
// only place that still sees where it came from is the runtime's throw routine. This
// file defines that routine for the program: it stores the return addresses of the
// throwing thread (only while the watcher is on, a few microseconds per throw) and
// passes on to the runtime's own routine.
//
#include <atomic>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <typeinfo>

namespace core::detail {

namespace {
constexpr int kMaxFrames = 64;
std::atomic<bool> g_capture{false};
thread_local void *t_frames[kMaxFrames];
thread_local int t_count = 0;
} // namespace

void enableThrowCapture()
{
    // The first backtrace() loads the unwinder; do it now rather than in a handler.
    void *warm[2];
    backtrace(warm, 2);
    g_capture.store(true, std::memory_order_relaxed);
}

void disableThrowCapture()
{
    g_capture.store(false, std::memory_order_relaxed);
}

// Copies the stack recorded at the thread's last throw; 0 when none was recorded.
int lastThrowTrace(void **out, int max)
{
    const int n = t_count < max ? t_count : max;
    for (int i = 0; i < n; ++i)
        out[i] = t_frames[i];
    return n;
}

// Thrown and caught inside the storage engine as a signal (an index page not in its cache yet,
// read again under the lock), never an error: a start throws hundreds, and their stacks would
// cost more than the rest of the throw.
bool engineSignal(const std::type_info *type)
{
    return type && std::strcmp(type->name(), "N5xbase7CdxFile9CacheMissE") == 0;
}

__attribute__((noinline)) void recordThrow(const std::type_info *type)
{
    if (!g_capture.load(std::memory_order_relaxed) || engineSignal(type))
        return;
    void *frames[kMaxFrames + 2];
    const int n = backtrace(frames, kMaxFrames + 2);
    // Drop this routine and the throw routine: the first frame kept is the thrower.
    const int skip = n > 2 ? 2 : n;
    t_count = n - skip;
    for (int i = 0; i < t_count; ++i)
        t_frames[i] = frames[i + skip];
}

} // namespace core::detail

namespace __cxxabiv1 {
extern "C" {
using ThrowFn = void (*)(void *, std::type_info *, void(_GLIBCXX_CDTOR_CALLABI *)(void *));

void __cxa_throw(void *object, std::type_info *type, void(_GLIBCXX_CDTOR_CALLABI *destructor)(void *))
{
    static const ThrowFn runtimeThrow = reinterpret_cast<ThrowFn>(dlsym(RTLD_NEXT, "__cxa_throw"));
    core::detail::recordThrow(type);
    runtimeThrow(object, type, destructor);
    __builtin_unreachable();
}
}
} // namespace __cxxabiv1
