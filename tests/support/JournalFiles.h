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

} // namespace bvtest
