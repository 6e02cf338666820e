#pragma once
// The bytes of a DBF header: the 32-byte table header and the field descriptors.

#include "xbase/Field.h"
#include "xbase/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xbase::dbf {

constexpr uint8_t kPlain = 0x03;       // no memo
constexpr uint8_t kVisual = 0x30;      // FoxPro family, 263-byte backlink after the descriptors
constexpr uint8_t kFoxMemo = 0xF5;     // FoxPro with FPT memo
constexpr uint8_t kDbtMemo = 0x83;     // dBase III with DBT memo
constexpr uint8_t kCodepage1252 = 0x03;
constexpr uint8_t kCodepage850 = 0x02;

bool knownVersion(uint8_t version);

// Decodes the 32-byte table header (no checks beyond the bytes).
void decodeHeader(const uint8_t *p, TableHeader &h);
// Writes the fields of `h` into the 32 bytes at `p`, leaving the bytes it does not model.
void encodeHeader(const TableHeader &h, uint8_t *p);
// Today's date into h.year/month/day.
void stampToday(TableHeader &h);

// Parses and checks a whole header (`size` bytes, at least h.headerLength) of a file of
// `fileSize` bytes. Throws CorruptError naming `fileName`.
Schema parseFields(const uint8_t *p, size_t size, const TableHeader &h, uint64_t fileSize,
                   const std::string &fileName);
// Checks the 32-byte header against the file size. Throws CorruptError naming `fileName`.
void checkHeader(const TableHeader &h, uint64_t fileSize, const std::string &fileName);

// A complete header for a new table (descriptors, terminator, pad byte).
std::vector<uint8_t> buildHeader(const Schema &schema, uint8_t version, uint8_t codepageMark,
                                 uint8_t tableFlags);

[[noreturn]] void corrupt(const std::string &fileName, const std::string &what);

// Whole reads and writes, for tables, memos and indexes alike: interrupted and short
// transfers are continued; short reads (end of file) report how much arrived.
size_t readAt(int fd, void *buf, size_t n, uint64_t offset, const std::string &fileName);
void writeAt(int fd, const void *buf, size_t n, uint64_t offset, const std::string &fileName);

std::string baseName(const std::string &path);

// The system's reason for a failed call, in Spanish for the common cases.
std::string systemReason(int err);

} // namespace xbase::dbf
