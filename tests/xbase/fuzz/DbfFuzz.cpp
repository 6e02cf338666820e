// libFuzzer harness over opening and reading a table with its memo file.
// Not part of the normal build: tests/xbase/fuzz/build.sh makes it with clang.
//
// Input: 4 bytes little-endian = length of the table file, then the table file, then the
// memo file. Inputs that crash are kept under tests/xbase/corpus/ as NAME.dbf / NAME.fpt
// and read by the normal test suite.

#include "xbase/Table.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

static std::string g_dir;

static void writeFile(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (g_dir.empty()) {
        char tmpl[] = "/tmp/bv_dbf_fuzz_XXXXXX";
        g_dir = mkdtemp(tmpl);
    }
    if (size < 4)
        return 0;
    uint32_t dbfSize = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                       uint32_t(data[3]) << 24;
    data += 4;
    size -= 4;
    if (dbfSize > size)
        dbfSize = uint32_t(size);
    writeFile(g_dir + "/T.dbf", data, dbfSize);
    writeFile(g_dir + "/T.fpt", data + dbfSize, size - dbfSize);
    writeFile(g_dir + "/T.dbt", data + dbfSize, size - dbfSize);  // for 0x83 tables
    try {
        xbase::OpenOptions o;
        o.readOnly = true;
        auto t = xbase::Table::open(g_dir + "/T.dbf", o);
        uint32_t n = t->recordCount();
        if (n > 5000)
            n = 5000;
        for (uint32_t r = 1; r <= n; ++r) {
            const uint8_t *rec = t->record(r);
            for (size_t f = 0; f < t->schema().size(); ++f)
                t->value(rec, int(f));
        }
        t->refresh();
    } catch (const xbase::Error &) {
    }
    return 0;
}
