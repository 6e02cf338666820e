// libFuzzer harness over opening, walking and changing a compound index file.
// Not part of the normal build: tests/xbase/fuzz/build.sh makes it with clang.
//
// Input: the index file as it stands. Inputs that crash or hang are kept under
// tests/xbase/corpus/ as NAME.cdx and replayed by the normal test suite (CdxCorruptTest).

#include "CdxWalk.h"

#include "xbase/Error.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static std::string g_dir;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (g_dir.empty()) {
        char tmpl[] = "/tmp/bv_cdx_fuzz_XXXXXX";
        g_dir = mkdtemp(tmpl);
    }
    const std::string path = g_dir + "/T.cdx";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    if (size)
        std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        cdxfuzz::exercise(path, true);
    } catch (const xbase::Error &) {
    }
    return 0;
}
