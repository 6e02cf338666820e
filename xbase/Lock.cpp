#include "xbase/Lock.h"

#include "xbase/DbfFormat.h"
#include "xbase/Error.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unordered_map>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

namespace xbase {

namespace {

enum class FileSystemKind { Local, Smb, Nfs, OtherNetwork };

FileSystemKind kindOfType(uint32_t type)
{
    switch (type) {
    case 0xFF534D42u: // CIFS
    case 0xFE534D42u: // SMB2/3
    case 0x0000517Bu: // SMB (old client)
        return FileSystemKind::Smb;
    case 0x00006969u: // NFS
        return FileSystemKind::Nfs;
    case 0x65735546u: // FUSE (user-space SMB clients, sshfs, GlusterFS...)
    case 0x01021997u: // 9p
    case 0x00C36400u: // Ceph
    case 0x5346414Fu: // AFS
    case 0x6B414653u: // kAFS
    case 0x73757245u: // Coda
    case 0x0000564Cu: // NCP
    case 0x7461636Fu: // OCFS2
    case 0x01161970u: // GFS2
    case 0x0BD00BD0u: // Lustre
    case 0x47504653u: // GPFS
    case 0x13661366u: // OrangeFS
        return FileSystemKind::OtherNetwork;
    default:
        return FileSystemKind::Local;
    }
}

FileSystemKind kindOf(int fd)
{
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return FileSystemKind::Local;
    return kindOfType(static_cast<uint32_t>(fs.f_type));
}

// 1 or 0 when `variable` is set in the environment ("0" says no, anything else yes), -1 when not.
int saidByEnvironment(const char *variable)
{
    const char *value = std::getenv(variable);
    if (!value || !*value)
        return -1;
    return std::strcmp(value, "0") != 0 ? 1 : 0;
}

} // namespace

static std::atomic<LockCallObserver> g_observer{nullptr};

void setLockCallObserver(LockCallObserver observer) { g_observer = observer; }

static struct flock lockRequest(short type, int64_t start, int64_t length)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    fl.l_pid = 0; // required by OFD locks
    return fl;
}

// One open-file lock call on `fd`, tried again when a signal breaks in: 0, or the errno.
static int ofdLockCall(int fd, short type, int64_t start, int64_t length)
{
    struct flock fl = lockRequest(type, start, length);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Descriptors of files under SMB locks and their shadows on a local disk (see setLock).
static std::mutex g_shadowMutex;
static std::unordered_map<int, int> g_shadows;

static int shadowOf(int fd)
{
    std::lock_guard<std::mutex> guard(g_shadowMutex);
    const auto it = g_shadows.find(fd);
    return it == g_shadows.end() ? -1 : it->second;
}

// The kernel's SMB client asks the server first and then its own table of the locks open
// files hold on this machine. When that table refuses (EAGAIN; the server's refusal is
// EACCES), the server may have granted the lock all the same, a lock nobody knows of that
// keeps every workstation out, this one too, until the file closes: it is let go at once.
// The caller never asks for bytes it holds already (see smbLocks), so the unlock takes
// nothing else.
static void dropRefusedServerLock(int fd, int64_t start, int64_t length)
{
    if (shadowOf(fd) < 0 && !smbLocks(fd))
        return;
    ofdLockCall(fd, F_UNLCK, start, length);
}

static bool setLockCall(int fd, short type, int64_t start, int64_t length)
{
    const int err = ofdLockCall(fd, type, start, length);
    if (err == 0)
        return true;
    if (type == F_UNLCK)
        return false; // see unlockRange
    if (err == EAGAIN) {
        dropRefusedServerLock(fd, start, length);
        return false;
    }
    if (err == EACCES)
        return false;
    throw Error(std::string("No se puede bloquear el fichero: ") + dbf::systemReason(err));
}

// ---- Shadows of the locks on SMB files.
//
// The kernel's SMB client opens a file that another program of the machine has open on the same
// mount by taking that program's handle: at the server both are one handle. While a lease
// allows it, the client keeps the locks of that handle to itself, and only the machine's own lock
// table settles between the two programs; a lock that table refuses stays in the client's list
// all the same, and when the lease goes the client hands the list on to the server, which refuses
// the two overlapping locks of the one handle: neither is on the server from then on, nothing
// keeps the other workstations out, and the next unlock fails. An unlock of one program also
// takes off the list the other's lock on the same bytes. So the programs of one machine settle
// first on a shadow of the file on a local disk, the same bytes locked the same way there, and
// the SMB file only ever sees locks no other program of the machine holds.

std::string machineFileNamed(const std::string &name)
{
    static const char kFolder[] = "/dev/shm/bravonetta-cerrojos";
    // Made or found once, it stays: the machine's memory folder goes only with the machine.
    static std::atomic<bool> there{false};
    if (!there.load(std::memory_order_relaxed)) {
        if (::mkdir(kFolder, 01777) == 0)
            ::chmod(kFolder, 01777); // whatever the umask: every user of the machine shares it
        struct stat folder {};
        if (::stat(kFolder, &folder) != 0 || !S_ISDIR(folder.st_mode))
            return {};
        there.store(true, std::memory_order_relaxed);
    }
    return std::string(kFolder) + '/' + name;
}

std::string machineFileFor(int fd, const char *suffix)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &st) != 0)
        return {};
    char name[96];
    std::snprintf(name, sizeof name, "%u-%u-%llu%s", st.stx_dev_major, st.stx_dev_minor,
                  static_cast<unsigned long long>(st.stx_ino), suffix);
    return machineFileNamed(name);
}

namespace {

// The shadow of the file open on `fd`, one per file of the machine (its device and inode), in a
// folder of the machine's memory every user can write. Without one the file locks as before.
void attachShadow(int fd)
{
    const std::string path = machineFileFor(fd, "");
    if (path.empty())
        return;
    const int shadow = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (shadow < 0)
        return;
    ::fchmod(shadow, 0666); // refused where another user made it: it is theirs, and open to all
    std::lock_guard<std::mutex> guard(g_shadowMutex);
    const auto [it, added] = g_shadows.emplace(fd, shadow);
    if (!added) {
        ::close(it->second); // a descriptor closed without closeFile: its shadow is stale
        it->second = shadow;
    }
}

// A lock call on a shadow: false when another program of the machine holds the bytes.
bool setShadowLock(int shadow, short type, int64_t start, int64_t length)
{
    const int err = ofdLockCall(shadow, type, start, length);
    return err == 0 || type == F_UNLCK || (err != EAGAIN && err != EACCES); // a shadow that fails settles nothing
}

} // namespace

void closeFile(int fd)
{
    if (fd < 0)
        return;
    int shadow = -1;
    {
        std::lock_guard<std::mutex> guard(g_shadowMutex);
        const auto it = g_shadows.find(fd);
        if (it != g_shadows.end()) {
            shadow = it->second;
            g_shadows.erase(it);
        }
    }
    ::close(fd); // the server's locks first, then the machine's
    if (shadow >= 0)
        ::close(shadow);
}

static bool setLock(int fd, short type, int64_t start, int64_t length)
{
    const int shadow = shadowOf(fd);
    bool granted;
    if (shadow < 0) {
        granted = setLockCall(fd, type, start, length);
    } else if (type == F_UNLCK) {
        granted = setLockCall(fd, type, start, length);
        setShadowLock(shadow, F_UNLCK, start, length);
    } else if (!setShadowLock(shadow, type, start, length)) {
        granted = false;
    } else {
        try {
            granted = setLockCall(fd, type, start, length);
        } catch (...) {
            setShadowLock(shadow, F_UNLCK, start, length);
            throw;
        }
        if (!granted)
            setShadowLock(shadow, F_UNLCK, start, length); // only what was just taken: see smbLocks
    }
    if (LockCallObserver observer = g_observer.load(std::memory_order_relaxed))
        observer(fd, type, start, length, granted);
    return granted;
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

bool smbLocks(int fd) { return fileSystemTraits(fd).smbLocks; }

bool tryLockRangeAround(int fd, int64_t start, int64_t length, std::vector<int64_t> held, bool smb)
{
    if (!smb || held.empty())
        return tryLockRange(fd, start, length, true);
    std::sort(held.begin(), held.end());
    held.erase(std::unique(held.begin(), held.end()), held.end());
    std::vector<std::pair<int64_t, int64_t>> taken;
    auto take = [&](int64_t from, int64_t to) {
        if (to <= from)
            return true;
        if (!tryLockRange(fd, from, to - from, true))
            return false;
        taken.emplace_back(from, to - from);
        return true;
    };
    const int64_t end = start + length;
    int64_t from = start;
    bool ok = true;
    try {
        for (int64_t b : held) {
            if (b < start || b >= end)
                continue;
            if (!(ok = take(from, b)))
                break;
            from = b + 1;
        }
        if (ok)
            ok = take(from, end);
    } catch (...) {
        for (const auto &[s, l] : taken)
            unlockRange(fd, s, l);
        throw;
    }
    if (!ok) {
        for (const auto &[s, l] : taken)
            unlockRange(fd, s, l);
    }
    return ok;
}

bool onNetworkFileSystem(int fd) { return fileSystemTraits(fd).network; }

static FileSystemTraits traitsOf(FileSystemKind kind)
{
    FileSystemTraits t;
    t.network = kind != FileSystemKind::Local;
    t.smbLocks = kind == FileSystemKind::Smb;
    t.directByFlag = kind == FileSystemKind::Nfs;
    t.directByReopen = kind == FileSystemKind::Smb;
    if (const int said = saidByEnvironment("BV_NETWORK_FS"); said >= 0)
        t.network = said;
    if (const int said = saidByEnvironment("BV_SMB_LOCKS"); said >= 0)
        t.smbLocks = said;
    if (const int said = saidByEnvironment("BV_DIRECT_IO"); said >= 0) {
        t.directByFlag = said;
        t.directByReopen = false;
    }
    return t;
}

FileSystemTraits fileSystemTraits(int fd) { return traitsOf(kindOf(fd)); }

// The file open on `fd` (at `path`, opened with `flags`) made to read and write straight to the
// server where `traits` say so: the descriptor to use, `fd` itself or a new one in its place.
static int readThroughServer(int fd, const std::string &path, int flags, const FileSystemTraits &traits)
{
    if (traits.directByFlag) {
        const int now = ::fcntl(fd, F_GETFL);
        if (now >= 0 && !(now & O_DIRECT))
            ::fcntl(fd, F_SETFL, now | O_DIRECT); // where it cannot be had, cached reads as before
    } else if (traits.directByReopen) {
        const int direct = ::open(path.c_str(), (flags & ~(O_CREAT | O_EXCL | O_TRUNC)) | O_DIRECT | O_CLOEXEC);
        if (direct >= 0) {
            ::close(fd);
            return direct;
        }
    }
    return fd;
}

int openFile(const std::string &path, int flags, mode_t mode, FileSystemTraits &traits)
{
    struct statfs fs {};
    bool known = ::statfs(path.c_str(), &fs) == 0;
    if (!known && (flags & O_CREAT)) {
        const size_t slash = path.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        known = ::statfs(folder.c_str(), &fs) == 0;
    }
    int fd = -1;
    if (!known) {
        // Not there, or not to be looked at: the open says which, with its own errno.
        fd = ::open(path.c_str(), flags, mode);
        if (fd < 0)
            return fd;
        traits = fileSystemTraits(fd);
        fd = readThroughServer(fd, path, flags, traits);
    } else {
        traits = traitsOf(kindOfType(static_cast<uint32_t>(fs.f_type)));
        if (traits.directByFlag || traits.directByReopen) {
            fd = ::open(path.c_str(), flags | O_DIRECT, mode);
            if (fd < 0 && errno != EINVAL)
                return fd;
            // EINVAL: a file system that does not take it; reads through its cache, as before.
        }
        if (fd < 0)
            fd = ::open(path.c_str(), flags, mode);
    }
    if (fd >= 0 && traits.smbLocks)
        attachShadow(fd);
    return fd;
}

// The file's size and times as the server has them now where `network` (the client's copy of
// them asked for afresh), else as the system has them.
static bool statNow(int fd, bool network, unsigned mask, struct statx &st)
{
    return ::statx(fd, "", AT_EMPTY_PATH | (network ? AT_STATX_FORCE_SYNC : 0), mask, &st) == 0;
}

int64_t currentFileSize(int fd, bool network)
{
    struct statx st {};
    if (!statNow(fd, network, STATX_SIZE, st))
        return -1;
    return int64_t(st.stx_size);
}

uint64_t fileChangeStamp(int fd, bool network)
{
    if (fd < 0)
        return 0;
    struct statx st {};
    if (!statNow(fd, network, STATX_MTIME, st))
        return 0;
    const uint64_t stamp = uint64_t(st.stx_mtime.tv_sec) * 1000000000u + uint64_t(st.stx_mtime.tv_nsec);
    return stamp ? stamp : 1;
}

} // namespace xbase
