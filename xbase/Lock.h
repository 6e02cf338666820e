#pragma once
// Byte-range locks in the lock-byte layout of the FoxPro family, so that other programs of that
// family on the same data folder respect our locks and we theirs:
//   header (record 0)   byte 2,147,483,646
//   record N (1-based)  byte 2,147,483,646 - N
//   whole file          every byte from 1 to 2,147,483,646
//   memo allocation     byte 0 of the memo file
// The bytes lie far beyond the data; the locks are advisory and never stop a plain read.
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
constexpr int64_t kFileStart = 1;
constexpr int64_t kFileLength = kHeader;  // bytes 1 .. kHeader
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

} // namespace xbase
