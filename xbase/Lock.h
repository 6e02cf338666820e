#pragma once
// Byte-range locks in the lock-byte layout of the FoxPro family, so that other programs of that
// family on the same data folder respect our locks and we theirs:
//   header (record 0)   byte 2,147,483,646 (0x7FFFFFFE)
//   record N (1-based)  byte 2,147,483,646 - N
//   whole file          the 134,217,727 bytes below the header byte (0x77FFFFFF..0x7FFFFFFD),
//                       which hold every record's byte, and the header byte with them
//   memo allocation     byte 0 of the memo file
// Every byte lies far beyond the data. That matters on a file server: SMB byte-range locks
// are mandatory there, and a lock over bytes a reader reads makes another workstation's
// plain read fail. The other engines lock the file range alone and append under the header
// byte and then the new record's byte; so do we. Our file lock holds the header byte as well,
// because work of ours on the header alone (a row write left half-done completed, dead rows
// past the count cut off at open) must wait for a file lock too. (The memo allocation byte is
// data, the next free block; no reader of ours reads it without holding that lock.)
//
// Locks are Linux open-file-description locks (F_OFD_SETLK): they belong to the open file,
// not to the process, so closing another descriptor of the same file elsewhere in the process
// does not drop them, and two handles in one process exclude each other like two processes.
//
// The index files use the same calls on their own descriptor (the index lock is the header
// byte of the index file).

#include <cstdint>
#include <sys/types.h>
#include <string>
#include <vector>

namespace xbase {

namespace lockbytes {
constexpr int64_t kHeader = 2147483646;
inline int64_t record(uint32_t recno) { return kHeader - int64_t(recno); }
// The other engines' file lock, and ours: their range and the header byte after it.
constexpr int64_t kFamilyFileLength = 134217727; // 0x07FFFFFF
constexpr int64_t kFileStart = kHeader - kFamilyFileLength;
constexpr int64_t kFileLength = kFamilyFileLength + 1; // kFileStart .. kHeader
// Held shared by every open of a table and exclusively by an exclusive open; outside the
// file-lock range so that a file lock does not conflict with ordinary opens.
constexpr int64_t kOpenMark = kHeader + 1;
// Memo files: the lock that hands out blocks is their first byte.
constexpr int64_t kMemoAlloc = 0;
} // namespace lockbytes

// Tries to lock [start, start + length) on `fd` without waiting. Returns false on a conflict
// with another open file; throws Error on any other failure.
bool tryLockRange(int fd, int64_t start, int64_t length, bool exclusive);
// As tryLockRange, retrying for up to `timeoutMs` milliseconds (short internal locks only).
bool lockRangeWait(int fd, int64_t start, int64_t length, bool exclusive, int timeoutMs);
// Lets go of [start, start + length). Never fails to the caller: a lock the system cannot let
// go goes with the handle when it closes, and the kernel's SMB client fails with EIO an unlock
// of a lock it kept for itself and never passed on to the server (the server holds nothing
// then). Unlocks run where a failure must not stop the rest: after a read, on the way out of
// an error, in destructors (where a throw ended the program).
void unlockRange(int fd, int64_t start, int64_t length);

// Sees every lock call as made and whether it was granted (type F_RDLCK, F_WRLCK or F_UNLCK),
// for the checks of how the engine's calls suit each kind of server; none by default.
using LockCallObserver = void (*)(int fd, short type, int64_t start, int64_t length, bool granted);
void setLockCallObserver(LockCallObserver observer);

// Whether a file server keeps the locks taken on `fd` as SMB does (the kernel's SMB/CIFS
// client passes each lock to the server as it stands). There a handle's locks neither merge,
// split nor change type: an exclusive lock may not overlap any lock the same handle holds (the
// server refuses it however long one waits), a lock changes type only by being let go and
// taken again, and an unlock lets go only the locks that lie wholly inside its range. On a
// local disk and NFS locks are POSIX: a lock over bytes the handle holds replaces them. The
// engine keeps its calls to what both allow. BV_SMB_LOCKS=1 in the environment says yes for
// every file (to run that way on a local disk), BV_SMB_LOCKS=0 says no.
bool smbLocks(int fd);
// An exclusive lock on [start, start + length) for a handle that already holds some single
// bytes of it exclusively (`held`): with SMB locks the bytes between them are locked piece by
// piece, all or none. An unlock of the whole range lets all of it go, the held bytes too.
bool tryLockRangeAround(int fd, int64_t start, int64_t length, std::vector<int64_t> held, bool smb);
// Whether readers may hold a byte shared among themselves, given `smb` (smbLocks) and whether
// the handle is open for writing. Not where the server keeps the locks: a Samba server that
// also sets its locks on its own disk (POSIX locking, the default) sets them there through one
// process per workstation, one descriptor per handle, and when one handle lets go of bytes
// another handle of the same workstation holds too, it leaves its own lock on its disk
// standing; every exclusive lock on those bytes, from any workstation, is then refused until
// that handle locks and lets go of them again alone. Two programs on one workstation reading
// one index at once were enough: the writer holding the table waited in vain, and the handle
// that could clear it waited for the table. There readers take the byte exclusively, for the
// moment a read lasts (no lock of another handle of the workstation ever overlaps theirs). A
// handle open for reading only cannot lock exclusively (the system refuses it) and keeps to
// shared locks. The open mark stays shared: it goes only with its open.
inline bool sharedLocksAllowed(bool smb, bool writable) { return !smb || !writable; }

// Whether the file open on `fd` lives on a network file system (SMB/CIFS, NFS, FUSE, 9p,
// Ceph, AFS and the like). No client there keeps a shared map of a file coherent with another
// client's writes, and the server may move a file's change time after the last write, so the
// engine reads and writes table headers and index pages with plain calls under their locks
// and allows for that delay. BV_NETWORK_FS=1 in the environment says yes for every file (to
// try that behaviour on a local disk), BV_NETWORK_FS=0 says no.
bool onNetworkFileSystem(int fd);
// What the file system under an open file means to the engine, looked up once per open (on a
// share each look is a round trip to the server).
struct FileSystemTraits {
    bool network = false;  // onNetworkFileSystem
    bool smbLocks = false; // smbLocks
    // A network client keeps the pages of a file it has read: an NFS client takes them again
    // only when its lock on that same file is new, an SMB client (cache=strict) as long as the
    // server has not yet told it, some moments after another workstation's write, that its
    // lease is broken. A table read under the lock of its index (or while another workstation
    // holds the table) could then be the table as it was before, and a record read, changed
    // and written back would undo another workstation's change. On those two the file reads
    // and writes straight to the server (O_DIRECT, which both take at any offset and length):
    // both are opened so (openFile); on a file open already, NFS takes the flag on the open
    // file, the SMB client only when the file is opened again. BV_DIRECT_IO=1 or 0 in the
    // environment says whether to for every file.
    bool directByFlag = false;
    bool directByReopen = false;
};
FileSystemTraits fileSystemTraits(int fd);
// Opens `path` with `flags` (and `mode` where it makes the file) as the file system under it
// asks, `traits` saying what that is: on a share whose client keeps the pages of a file, for
// reads and writes straight to the server from the first call (on SMB an open made again in
// place of the first cost a round trip more per file, and a second handle on the server that
// the client closed later). The file system is asked of the path (of its folder for a file
// about to be made), before the open. Returns the descriptor, or -1 with errno as the open
// left it.
// Where the file takes SMB locks, its locks are settled first among the programs of the machine
// on a shadow of it on a local disk (see Lock.cpp): such a descriptor is closed with closeFile.
int openFile(const std::string &path, int flags, mode_t mode, FileSystemTraits &traits);
// The path of a file of the machine's own about the file open on `fd` (named after its device
// and inode, with `suffix`), in a folder of the machine's memory every user of it may write:
// where the programs of one machine keep what concerns that file among themselves (the lock
// shadows below). Empty when the machine has no such folder.
std::string machineFileFor(int fd, const char *suffix);
// The same folder's file `name` (a name of a single file, unique to what it concerns).
std::string machineFileNamed(const std::string &name);
// Closes a descriptor openFile gave, and its shadow.
void closeFile(int fd);
// The file's change time as the server has it now, in nanoseconds (0 when it cannot be
// read): on a network folder the client's copy of the file's times is asked for afresh.
uint64_t fileChangeStamp(int fd, bool network);
// The file's size as the server has it now (on a network folder the client's copy of it is
// asked for afresh: another workstation may have made the file longer a moment ago); -1 when
// it cannot be read, errno telling why.
int64_t currentFileSize(int fd, bool network);

} // namespace xbase
