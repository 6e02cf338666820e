// A damaged compound index never crashes or hangs: every kind of damage raises the
// engine's CorruptError naming the file and asking for a reindex. The inputs the index
// fuzzer found (tests/xbase/fuzz) are kept under corpus/ and replayed here on every run.

#include "DbfTestSupport.h"
#include "SourceDir.h"
#include "fuzz/CdxWalk.h"

#include "xbase/CdxFile.h"
#include "xbase/Error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace xbase;

namespace {

// Reads from the highest byte down, so bytes 00 04 00 00 give 1024. The uint8_t cast matters where
// char is signed: a byte of 0x80 or more would otherwise sign-extend and overwrite the bytes
// already gathered.
uint32_t le32(const std::string &s, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}

uint32_t be32(const std::string &s, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | uint8_t(s[at + size_t(i)]);
    return v;
}

// Overwrites four bytes in place and never lengthens the string, so `at + 3` must already lie
// inside it.
void putLe32(std::string &s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char(v >> (8 * i));
}

void putBe32(std::string &s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// Two tags of different key lengths, each several leaf pages under an interior root.
struct Sample {
    std::string bytes;
    // File offsets, not page numbers. The first four bytes at headerB hold that tag's root offset,
    // which lets a case redirect the tree by patching them.
    uint32_t rootA = 0, rootB = 0, headerB = 0;
    std::vector<uint32_t> leavesA; // in key order
};

// Builds the file, then reads the layout back from its raw bytes, so the cases patch real offsets
// instead of assumed ones.
Sample makeSample(const std::string &path)
{
    {
        auto f = CdxFile::create(path, CdxFile::Mode::Exclusive);
        CdxTagOptions a{"CODIGO", "CODIGO", "", 10};
        CdxTagOptions b{"NOMBRE", "NOMBRE", "", 40};
        CdxTag &ta = f->addTag(a);
        CdxTag &tb = f->addTag(b);
        f->beginWrite();
        for (uint32_t r = 1; r <= 600; ++r) {
            // 7 and 600 share no factor, so r * 7 % 600 takes each value from 0 to 599 once:
            // unique keys, inserted out of order. The other tag repeats each of its 97 keys six or
            // seven times.
            ta.insert("C" + std::to_string(100000 + r * 7 % 600), r);
            tb.insert("NOMBRE DE LA PARTIDA " + std::to_string(r % 97), r);
        }
        f->endWrite();
        f->flush();
    }
    Sample s;
    s.bytes = dbftest::readFile(path);
    auto f = CdxFile::open(path, CdxFile::Mode::ReadOnly);
    s.rootA = le32(s.bytes, f->tag("CODIGO")->headerOffset());
    s.headerB = f->tag("NOMBRE")->headerOffset();
    s.rootB = le32(s.bytes, s.headerB);
    // Down the first children to the leftmost leaf, then along the right neighbours.
    uint32_t page = s.rootA;
    // Bit 2 of a page's first byte marks a leaf. In an interior page the first entry follows 12
    // header bytes: a 10-byte key, a 4-byte record number, then the child offset, high byte first.
    // For a page at 4096 that offset is at 4122. The 10 is CODIGO's key length and must change
    // with it.
    while (!(uint8_t(s.bytes[page]) & 2))
        page = be32(s.bytes, page + 12 + 10 + 4);
    for (; page != 0xffffffffu; page = le32(s.bytes, page + 8))
        s.leavesA.push_back(page);
    return s;
}

// Opening is inside the try because damage may be noticed there or only during `use`. Finishing
// without an exception is a failure, and any type other than CorruptError escapes and fails the
// test.
void expectIndexError(const std::string &path, const std::function<void(CdxFile &)> &use)
{
    try {
        auto f = CdxFile::open(path, CdxFile::Mode::ReadOnly);
        use(*f);
        ADD_FAILURE() << "damage not reported";
    } catch (const CorruptError &e) {
        const std::string msg = e.what();
        EXPECT_NE(msg.find(path), std::string::npos) << msg;
        EXPECT_NE(msg.find("Reindexe la tabla"), std::string::npos) << msg;
    }
}

// Damage to NOMBRE's root needs this walk, since the cursors in the test below follow CODIGO only.
void walkAll(CdxFile &f)
{
    for (CdxTag *t : f.tags())
        cdxfuzz::walkTag(*t);
}

} // namespace

TEST(CdxCorrupt, DamageGivesTheIndexErrorNamingTheFile)
{
    dbftest::TempDir dir;
    const std::string path = dir.file("OBRAS.cdx");
    const Sample good = makeSample(path);
    // With four leaves mid is the third, so it differs from first and last and has a right
    // neighbour to lose.
    ASSERT_GE(good.leavesA.size(), 4u);
    ASSERT_FALSE(uint8_t(good.bytes[good.rootA]) & 2) << "the sample needs an interior root";
    const uint32_t first = good.leavesA.front(), last = good.leavesA.back();
    const uint32_t mid = good.leavesA[good.leavesA.size() / 2];

    struct Case {
        const char *what;
        std::function<void(std::string &)> damage;
        std::function<void(CdxFile &)> use;
    };
    auto forward = [](CdxFile &f) {
        CdxCursor c(*f.tag("CODIGO"));
        for (bool ok = c.first(); ok; ok = c.next()) {
        }
    };
    auto backward = [](CdxFile &f) {
        CdxCursor c(*f.tag("CODIGO"));
        for (bool ok = c.last(); ok; ok = c.prev()) {
        }
    };
    // The last entry has the highest position, so a count made along the leaves has to cross the
    // damaged middle link.
    auto position = [](CdxFile &f) {
        CdxCursor c(*f.tag("CODIGO"));
        c.last();
        c.keyPosition();
    };
    // Offsets within a page: 2 holds the key count, 4 the left neighbour, 8 the right one, low
    // byte first. A count of 127 in the root would need 127 * 18 = 2286 bytes of entries, far
    // beyond a 512-byte page.
    const Case cases[] = {
        // The short-key tag's pages cached first, then reached from the long-key tag.
        {"two tags share their tree", [&](std::string &b) { putLe32(b, good.headerB, good.rootA); }, walkAll},
        {"last leaf leads back to the first", [&](std::string &b) { putLe32(b, last + 8, first); }, forward},
        {"first leaf leads back to the last", [&](std::string &b) { putLe32(b, first + 4, last); }, backward},
        {"a leaf is its own neighbour", [&](std::string &b) { putLe32(b, mid + 8, mid); }, forward},
        {"leaf chain loops under a key count", [&](std::string &b) { putLe32(b, mid + 8, first); }, position},
        {"two leaves linked in a consistent circle",
         [&](std::string &b) {
             // Both directions agree here, so comparing a leaf's back link with the page just left
             // cannot reveal the loop.
             putLe32(b, good.leavesA[1] + 8, good.leavesA[0]);
             putLe32(b, good.leavesA[0] + 4, good.leavesA[1]);
         },
         forward},
        {"leaf leads to an interior page", [&](std::string &b) { putLe32(b, mid + 8, good.rootA); }, forward},
        {"child outside the file", [&](std::string &b) { putBe32(b, good.rootA + 12 + 10 + 4, 0x7fffff00u); }, forward},
        {"child not on a page boundary", [&](std::string &b) { putBe32(b, good.rootA + 12 + 10 + 4, first + 3); }, forward},
        {"root outside the file", [&](std::string &b) { putLe32(b, good.headerB, 0x10000000u); }, walkAll},
        {"interior page with too many keys", [&](std::string &b) { b[good.rootA + 2] = char(0x7f); }, forward},
        {"leaf with too many entries", [&](std::string &b) { b[mid + 2] = char(0xff); b[mid + 3] = char(0x7f); }, forward},
        {"leaf entries wider than the page", [&](std::string &b) { b[mid + 23] = char(9); }, forward},
        {"keys out of order across leaves", [&](std::string &b) { putLe32(b, good.leavesA[2] + 8, good.leavesA[1]); }, forward},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the sound bytes, so damage never adds up and an error belongs to
        // the case named in the trace.
        std::string bytes = good.bytes;
        c.damage(bytes);
        dbftest::writeFile(path, bytes);
        expectIndexError(path, c.use);
    }
}

TEST(CdxCorrupt, FuzzFindingsStayFixed)
{
    const std::string corpus = std::string(BV_SOURCE_DIR) + "/tests/xbase/corpus";
    dbftest::TempDir dir;
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".cdx")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++seen;
        const std::string path = dir.file("T.cdx");
        // Works on a copy so the corpus stays unchanged. Every input reuses the name T.cdx, hence
        // the overwrite, and only the trace tells which one failed.
        std::filesystem::copy_file(entry.path(), path, std::filesystem::copy_options::overwrite_existing);
        try {
            cdxfuzz::exercise(path, true);
        } catch (const Error &) {
            // A clear refusal is the expected outcome; a crash, a hang or a foreign
            // exception is not.
        }
    }
    // Without this an empty corpus folder would pass with nothing replayed.
    EXPECT_GT(seen, 0);
}
