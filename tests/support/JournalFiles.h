// Telling a write journal's file ("escritura-<16 hex digits>.pending" beside the tables) from
// every other file, the files a machine keeps of its own named after a journal included.
#pragma once

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace bvtest {

inline bool isJournalPath(const char *path)
{
    if (!path || !std::strstr(path, "escritura-"))
        return false;
    const size_t n = std::strlen(path);
    return n > 8 && std::strcmp(path + n - 8, ".pending") == 0;
}

// Whether descriptor `fd` of this process is open on a journal.
inline bool isJournalFd(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return false;
    target[n] = 0;
    return isJournalPath(target);
}

// Stands in for a file server that keeps a program's journal handles, and their locks, after
// the program is gone (its close never reached the server): a child of this process keeps the
// journals' open files alone until a byte comes on `release` (or half a minute), and first says
// so with a byte on `said` when one is given. Returns in this process at once.
inline void keepJournalsInAChild(int release, int said = -1)
{
    std::fflush(nullptr);
    if (::fork() != 0)
        return;
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != release && fd != said && !isJournalFd(fd))
            ::close(fd);
    ::alarm(30);
    char byte = 1;
    if (said >= 0)
        (void)!::write(said, &byte, 1);
    (void)!::read(release, &byte, 1);
    ::_exit(0);
}

} // namespace bvtest
