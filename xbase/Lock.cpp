#include "xbase/Lock.h"

#include "xbase/DbfFormat.h"
#include "xbase/Error.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace xbase {

static bool setLock(int fd, short type, int64_t start, int64_t length)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    fl.l_pid = 0;  // required by OFD locks
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw Error(std::string("No se puede bloquear el fichero: ") + dbf::systemReason(errno));
    }
}

bool tryLockRange(int fd, int64_t start, int64_t length, bool exclusive)
{
    return setLock(fd, exclusive ? F_WRLCK : F_RDLCK, start, length);
}

bool lockRangeWait(int fd, int64_t start, int64_t length, bool exclusive, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        if (tryLockRange(fd, start, length, exclusive))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(5))
            pause *= 2;
    }
}

void unlockRange(int fd, int64_t start, int64_t length)
{
    setLock(fd, F_UNLCK, start, length);
}

} // namespace xbase
