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
#include <string>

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
void unlockRange(int fd, int64_t start, int64_t length);

// Whether the file open on `fd` lives on a network file system (SMB/CIFS, NFS, FUSE, 9p,
// Ceph, AFS and the like). No client there keeps a shared map of a file coherent with another
// client's writes, and the server may move a file's change time after the last write, so the
// engine reads and writes table headers and index pages with plain calls under their locks
// and allows for that delay. BV_NETWORK_FS=1 in the environment says yes for every file (to
// try that behaviour on a local disk), BV_NETWORK_FS=0 says no.
bool onNetworkFileSystem(int fd);

} // namespace xbase
