#pragma once
// The system calls a benchmark makes on the files of one folder, counted by kind: on a file
// share every one of them is a request to the server and back, so their number, times the
// share's round trip, is what an operation costs there beyond its time on a local disk.
//
// The calls are caught in the benchmark's own program (it defines the C library's names, and
// hands each call on to the library's own function), so only one benchmark program may
// include this header, once. Calls on descriptors opened under the folder, and calls that
// name a path under it, count; everything else (the window system, the benchmark's output)
// does not.

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace file_calls {

struct Counts {
    long reads = 0;   // read, pread
    long writes = 0;  // write, pwrite
    long locks = 0;   // fcntl record locks, taken or let go
    long stats = 0;   // fstat, stat, lstat, statx, access
    long opens = 0;   // open, openat (closes are not counted apart: one per open)
    long syncs = 0;   // fsync, fdatasync, ftruncate
    long total() const { return reads + writes + locks + stats + opens + syncs; }
    Counts operator-(const Counts &o) const
    {
        return {reads - o.reads, writes - o.writes, locks - o.locks, stats - o.stats, opens - o.opens, syncs - o.syncs};
    }
};

namespace detail {

inline char g_folder[4096] = {};
inline size_t g_folderLength = 0;
constexpr int kMaxFd = 1 << 16;
inline std::atomic<bool> g_watched[kMaxFd];
inline std::atomic<long> g_reads, g_writes, g_locks, g_stats, g_opens, g_syncs;

inline bool underFolder(const char *path)
{
    return g_folderLength && path && std::strncmp(path, g_folder, g_folderLength) == 0;
}
inline bool watched(int fd) { return fd >= 0 && fd < kMaxFd && g_watched[fd].load(std::memory_order_relaxed); }
inline void opened(int fd, const char *path)
{
    if (fd >= 0 && fd < kMaxFd && underFolder(path)) {
        g_watched[fd].store(true, std::memory_order_relaxed);
        ++g_opens;
    }
}
template <class F> F next(const char *name) { return reinterpret_cast<F>(dlsym(RTLD_NEXT, name)); }

} // namespace detail

// Counts the calls on files under `folder` (an absolute path) from now on.
inline void watchFolder(const std::string &folder)
{
    std::strncpy(detail::g_folder, folder.c_str(), sizeof detail::g_folder - 1);
    detail::g_folderLength = std::strlen(detail::g_folder);
}

inline Counts now()
{
    using namespace detail;
    return {g_reads.load(), g_writes.load(), g_locks.load(), g_stats.load(), g_opens.load(), g_syncs.load()};
}

} // namespace file_calls

extern "C" {

int open(const char *path, int flags, ...)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(const char *, int, ...)>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    const int fd = real(path, flags, mode);
    opened(fd, path);
    return fd;
}

int open64(const char *path, int flags, ...)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(const char *, int, ...)>("open64");
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    const int fd = real(path, flags, mode);
    opened(fd, path);
    return fd;
}

int openat(int dirfd, const char *path, int flags, ...)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(int, const char *, int, ...)>("openat");
    mode_t mode = 0;
    if (flags & (O_CREAT | __O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = mode_t(va_arg(ap, int));
        va_end(ap);
    }
    const int fd = real(dirfd, path, flags, mode);
    opened(fd, path);
    return fd;
}

int close(int fd)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(int)>("close");
    if (fd >= 0 && fd < kMaxFd)
        g_watched[fd].store(false, std::memory_order_relaxed);
    return real(fd);
}

ssize_t read(int fd, void *buf, size_t n)
{
    using namespace file_calls::detail;
    static auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    if (watched(fd))
        ++g_reads;
    return real(fd, buf, n);
}

ssize_t pread(int fd, void *buf, size_t n, off_t offset)
{
    using namespace file_calls::detail;
    static auto real = next<ssize_t (*)(int, void *, size_t, off_t)>("pread");
    if (watched(fd))
        ++g_reads;
    return real(fd, buf, n, offset);
}

ssize_t write(int fd, const void *buf, size_t n)
{
    using namespace file_calls::detail;
    static auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    if (watched(fd))
        ++g_writes;
    return real(fd, buf, n);
}

ssize_t pwrite(int fd, const void *buf, size_t n, off_t offset)
{
    using namespace file_calls::detail;
    static auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (watched(fd))
        ++g_writes;
    return real(fd, buf, n, offset);
}

int fcntl(int fd, int cmd, ...)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(int, int, ...)>("fcntl");
    va_list ap;
    va_start(ap, cmd);
    void *arg = va_arg(ap, void *);
    va_end(ap);
    if (watched(fd) && (cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_SETLK || cmd == F_SETLKW))
        ++g_locks;
    return real(fd, cmd, arg);
}

int fstat(int fd, struct stat *st)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(int, struct stat *)>("fstat");
    if (watched(fd))
        ++g_stats;
    return real(fd, st);
}

int stat(const char *path, struct stat *st)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(const char *, struct stat *)>("stat");
    if (underFolder(path))
        ++g_stats;
    return real(path, st);
}

int lstat(const char *path, struct stat *st)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(const char *, struct stat *)>("lstat");
    if (underFolder(path))
        ++g_stats;
    return real(path, st);
}

int statx(int dirfd, const char *path, int flags, unsigned mask, struct statx *st)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(int, const char *, int, unsigned, struct statx *)>("statx");
    if (underFolder(path) || (path && !*path && watched(dirfd)))
        ++g_stats;
    return real(dirfd, path, flags, mask, st);
}

int access(const char *path, int mode)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(const char *, int)>("access");
    if (underFolder(path))
        ++g_stats;
    return real(path, mode);
}

int fsync(int fd)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(int)>("fsync");
    if (watched(fd))
        ++g_syncs;
    return real(fd);
}

int fdatasync(int fd)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(int)>("fdatasync");
    if (watched(fd))
        ++g_syncs;
    return real(fd);
}

int ftruncate(int fd, off_t length)
{
    using namespace file_calls::detail;
    static auto real = next<int (*)(int, off_t)>("ftruncate");
    if (watched(fd))
        ++g_syncs;
    return real(fd, length);
}

} // extern "C"
