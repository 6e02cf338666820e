#pragma once
// Another xBase engine at work on one of our tables without its index (it looked for the index
// under another name and went on without it): a record written after the last one, and the
// header's record count and last-update date moved, the index left as it was.

#include "xbase/Table.h"

#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace bvtest {

// Appends a blank record with `fields` set. The header's date becomes yy (years after 1900),
// mm, dd, unless `keepDate`. Returns the new record's number.
inline uint32_t appendFromOutside(const std::string &path,
                                  const std::vector<std::pair<std::string, xbase::Value>> &fields,
                                  bool keepDate = false, int yy = 199, int mm = 1, int dd = 1)
{
    std::vector<uint8_t> rec;
    uint32_t count = 0;
    uint16_t headerLength = 0, recordLength = 0;
    {
        xbase::OpenOptions ro;
        ro.readOnly = true;
        auto t = xbase::Table::open(path, ro);
        rec = t->blankRecord();
        for (const auto &[name, value] : fields)
            t->setValue(rec.data(), name, value);
        count = t->recordCount();
        headerLength = t->header().headerLength;
        recordLength = t->header().recordLength;
    }
    rec.push_back(0x1A);
    const int fd = ::open(xbase::Table::resolvePath(path).c_str(), O_RDWR);
    if (fd < 0)
        throw std::runtime_error("no se puede abrir " + path);
    uint8_t head[8];
    const bool ok = ::pwrite(fd, rec.data(), rec.size(), off_t(headerLength) + off_t(count) * recordLength)
                        == ssize_t(rec.size())
                    && ::pread(fd, head, 8, 0) == 8;
    if (ok) {
        if (!keepDate) {
            head[1] = uint8_t(yy);
            head[2] = uint8_t(mm);
            head[3] = uint8_t(dd);
        }
        ++count;
        for (int i = 0; i < 4; ++i)
            head[4 + i] = uint8_t(count >> (8 * i));
    }
    const bool written = ok && ::pwrite(fd, head, 8, 0) == 8;
    ::close(fd);
    if (!written)
        throw std::runtime_error("no se puede escribir " + path);
    return count;
}

} // namespace bvtest
