// Writing compound index files: random inserts and removals against a sorted model,
// across many page splits and merges; bulk builds; tags added and dropped; free pages
// reused; damaged pages reported with the file name.

#include "xbase/CdxFile.h"
#include "xbase/Error.h"

#include "DbfTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>

using namespace xbase;
namespace fs = std::filesystem;

namespace {

using Entry = std::pair<std::string, uint32_t>;

using dbftest::TempDir;

std::vector<Entry> walk(CdxTag &tag, bool backwards = false)
{
    std::vector<Entry> out;
    CdxCursor c(tag);
    for (bool ok = backwards ? c.last() : c.first(); ok; ok = backwards ? c.prev() : c.next())
        out.emplace_back(c.key(), c.recno());
    return out;
}

std::vector<Entry> logical(const std::set<Entry> &model, bool descending)
{
    std::vector<Entry> v(model.begin(), model.end());
    if (descending)
        std::reverse(v.begin(), v.end());
    return v;
}

// Keys drawn from a small alphabet so that equal keys (kept in record order) are common.
std::string randomKey(std::mt19937 &rng, size_t len)
{
    static const char letters[] = "ABCDE \xC1\xD1";
    std::string k;
    size_t n = 1 + rng() % len;
    for (size_t i = 0; i < n; ++i)
        k += letters[rng() % (sizeof letters - 1)];
    k.resize(len, ' ');
    return k;
}

TEST(CdxWriter, RandomChangesMatchASortedModelAcrossSplitsAndMerges)
{
    TempDir dir;
    std::string path = (dir.folder() / "t.cdx").string();
    std::mt19937 rng(12345);
    {
        auto f = CdxFile::create(path, CdxFile::Mode::Shared);
        CdxTagOptions a;
        a.name = "chars";
        a.keyExpr = "NOMBRE";
        a.keyLength = 6;
        f->addTag(a);
        CdxTagOptions n;
        n.name = "NUM";
        n.keyExpr = "IMPORTE";
        n.keyLength = 8;
        n.keyType = KeyType::Numeric;
        n.descending = true;
        f->addTag(n);

        std::set<Entry> chars, nums;
        uint32_t nextRec = 1;
        std::vector<std::pair<Entry, Entry>> live; // per record: its two entries
        for (int round = 0; round < 4; ++round) {
            // Grow to tens of thousands of keys, then shrink to a few hundred: the tree goes
            // up and down several levels.
            int target = round % 2 == 0 ? 20000 : 300;
            while (int(live.size()) != target) {
                bool grow = int(live.size()) < target ? rng() % 4 != 0 : rng() % 4 == 0;
                f->beginWrite();
                if (grow || live.empty()) {
                    Entry ce{randomKey(rng, 6), nextRec};
                    Entry ne{encodeNumberKey(double(int(rng() % 2001) - 1000) / 4), nextRec};
                    ++nextRec;
                    f->tag("CHARS")->insert(ce.first, ce.second);
                    f->tag("num")->insert(ne.first, ne.second);
                    chars.insert(ce);
                    nums.insert(ne);
                    live.push_back({ce, ne});
                } else {
                    size_t i = rng() % live.size();
                    ASSERT_TRUE(f->tag("CHARS")->remove(live[i].first.first, live[i].first.second));
                    ASSERT_TRUE(f->tag("NUM")->remove(live[i].second.first, live[i].second.second));
                    chars.erase(live[i].first);
                    nums.erase(live[i].second);
                    live[i] = live.back();
                    live.pop_back();
                }
                f->endWrite();
            }
            SCOPED_TRACE("round " + std::to_string(round));
            EXPECT_EQ(f->tag("CHARS")->entries(), std::vector<Entry>(chars.begin(), chars.end()));
            EXPECT_EQ(walk(*f->tag("CHARS")), logical(chars, false));
            EXPECT_EQ(walk(*f->tag("NUM")), logical(nums, true));
            EXPECT_EQ(walk(*f->tag("NUM"), true), logical(nums, false));
            // A key that is not there is not removed.
            EXPECT_FALSE(f->tag("CHARS")->remove("zzzzzz", 1));
        }
        // Equal keys stay in record order and seek lands on the first of them.
        CdxCursor c(*f->tag("CHARS"));
        const Entry &some = *std::next(chars.begin(), chars.size() / 2);
        ASSERT_TRUE(c.seek(some.first));
        EXPECT_EQ(c.recno(), chars.lower_bound({some.first, 0})->second);

        // The file reopens with the same contents (what was written is what is read).
        std::vector<Entry> before = f->tag("CHARS")->entries();
        f.reset();
        auto g = CdxFile::open(path, CdxFile::Mode::Shared);
        ASSERT_EQ(g->tags().size(), 2u);
        EXPECT_EQ(g->tag("CHARS")->entries(), before);
        g->tag("NUM")->setKeyType(KeyType::Numeric);
        EXPECT_EQ(walk(*g->tag("NUM")), logical(nums, true));
        EXPECT_TRUE(g->tag("NUM")->descending());
    }
}

// Single inserts change the leaf page kept from its last writing in place; the file must hold
// the same bytes as when every changed page is encoded from scratch (a fresh open has nothing
// kept). Inserts land at the front, middle and end of pages, equal keys and shared prefixes
// are common, removals and splits come between, and record numbers grow past 65535, where
// the entries of a page need a wider layout.
TEST(CdxWriter, LeafPagesChangedInPlaceMatchFullyEncodedPages)
{
    TempDir dir;
    const std::string kept = (dir.folder() / "kept.cdx").string(), fresh = (dir.folder() / "fresh.cdx").string(),
                      excl = (dir.folder() / "excl.cdx").string();
    auto addTags = [](CdxFile &f) {
        CdxTagOptions a;
        a.name = "NOMBRE";
        a.keyExpr = "NOMBRE";
        a.keyLength = 6;
        f.addTag(a);
        CdxTagOptions n;
        n.name = "IMPORTE";
        n.keyExpr = "IMPORTE";
        n.keyLength = 8;
        n.keyType = KeyType::Numeric;
        f.addTag(n);
    };
    addTags(*CdxFile::create(fresh, CdxFile::Mode::Shared));
    auto k = CdxFile::create(kept, CdxFile::Mode::Shared);
    addTags(*k);
    auto x = CdxFile::create(excl, CdxFile::Mode::Exclusive);
    addTags(*x);

    auto bytes = [](const std::string &p) {
        std::ifstream in(p, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (s.size() >= 12)
            s.replace(8, 4, 4, '\0'); // the change counter counts writes, not contents
        return s;
    };
    // Compared as the changes go: a page encoded anew later hides an earlier wrong change.
    auto same = [&] {
        x->flush();
        const std::string want = bytes(fresh);
        return bytes(kept) == want && bytes(excl) == want;
    };

    std::mt19937 rng(777);
    std::vector<std::pair<Entry, Entry>> live;
    uint32_t nextRec = 64000;
    for (int op = 0; op < 3000; ++op) {
        auto f = CdxFile::open(fresh, CdxFile::Mode::Shared);
        f->tag("IMPORTE")->setKeyType(KeyType::Numeric);
        if (live.empty() || rng() % 5 != 0) {
            // Mostly ascending names (appends), some anywhere.
            std::string name = rng() % 3 ? "P" + std::to_string(10000 + op).substr(0, 5) : randomKey(rng, 6);
            Entry ce{name, nextRec}, ne{encodeNumberKey(double(rng() % 300)), nextRec};
            ++nextRec;
            for (CdxFile *g : {f.get(), k.get(), x.get()}) {
                g->tag("NOMBRE")->insert(ce.first, ce.second);
                g->tag("IMPORTE")->insert(ne.first, ne.second);
            }
            live.push_back({ce, ne});
        } else {
            size_t i = rng() % live.size();
            for (CdxFile *g : {f.get(), k.get(), x.get()}) {
                ASSERT_TRUE(g->tag("NOMBRE")->remove(live[i].first.first, live[i].first.second));
                ASSERT_TRUE(g->tag("IMPORTE")->remove(live[i].second.first, live[i].second.second));
            }
            live[i] = live.back();
            live.pop_back();
        }
        if (op % 50 == 49)
            ASSERT_TRUE(same()) << "after change " << op;
    }
    k.reset();
    x.reset();
    const std::string want = bytes(fresh);
    ASSERT_GT(want.size(), 20u * kCdxPageSize);
    EXPECT_TRUE(bytes(kept) == want);
    EXPECT_TRUE(bytes(excl) == want);
}

TEST(CdxWriter, BulkBuildThenChangesAndFreePagesAreReused)
{
    TempDir dir;
    std::string path = (dir.folder() / "b.cdx").string();
    auto f = CdxFile::create(path, CdxFile::Mode::Exclusive);
    CdxTagOptions o;
    o.name = "K";
    o.keyExpr = "K";
    o.keyLength = 20;
    o.forExpr = "!DELETED()";
    CdxTag &t = f->addTag(o);
    std::mt19937 rng(99);
    std::set<Entry> model;
    for (uint32_t r = 1; r <= 50000; ++r)
        model.insert({randomKey(rng, 20), r});
    t.build(std::vector<Entry>(model.begin(), model.end()));
    EXPECT_EQ(t.count(), model.size());
    EXPECT_EQ(t.entries(), std::vector<Entry>(model.begin(), model.end()));
    std::vector<Entry> live(model.begin(), model.end());
    for (int i = 0; i < 5000; ++i) {
        size_t at = rng() % live.size();
        ASSERT_TRUE(t.remove(live[at].first, live[at].second));
        model.erase(live[at]);
        live[at] = live.back();
        live.pop_back();
        Entry e{randomKey(rng, 20), 50001u + i};
        t.insert(e.first, e.second);
        model.insert(e);
    }
    EXPECT_EQ(t.entries(), std::vector<Entry>(model.begin(), model.end()));

    // Emptying and refilling reuses the freed pages instead of growing the file.
    for (const Entry &e : model)
        ASSERT_TRUE(t.remove(e.first, e.second));
    EXPECT_EQ(t.count(), 0u);
    auto size = fs::file_size(path);
    for (const Entry &e : model)
        t.insert(e.first, e.second);
    EXPECT_LE(fs::file_size(path), size);
    EXPECT_EQ(t.entries(), std::vector<Entry>(model.begin(), model.end()));

    // A dropped tag is gone from the directory; the others survive a reopen.
    CdxTagOptions o2 = o;
    o2.name = "OTRA";
    o2.forExpr.clear();
    f->addTag(o2).insert("X", 1);
    f->dropTag("K");
    EXPECT_TRUE(t.dropped());
    EXPECT_THROW(t.insert("A", 1), Error);
    f.reset();
    auto g = CdxFile::open(path, CdxFile::Mode::ReadOnly);
    ASSERT_EQ(g->tags().size(), 1u);
    EXPECT_EQ(g->tags()[0]->name(), "OTRA");
    EXPECT_EQ(g->tags()[0]->entries().size(), 1u);
    EXPECT_THROW(g->tags()[0]->insert("B", 2), Error);
}

TEST(CdxWriter, UniqueTagKeepsTheFirstRecordOfEachKey)
{
    TempDir dir;
    auto f = CdxFile::create((dir.folder() / "u.cdx").string(), CdxFile::Mode::Exclusive);
    CdxTagOptions o;
    o.name = "U";
    o.keyExpr = "CODIGO";
    o.keyLength = 4;
    o.unique = true;
    CdxTag &t = f->addTag(o);
    t.insert("AAAA", 3);
    t.insert("AAAA", 1);
    t.insert("BBBB", 2);
    EXPECT_EQ(t.entries(), (std::vector<Entry>{{"AAAA", 3}, {"BBBB", 2}}));
}

TEST(CdxWriter, DamagedPagesRaiseCorruptErrorNamingTheFile)
{
    TempDir dir;
    std::string path = (dir.folder() / "Roto.cdx").string();
    {
        auto f = CdxFile::create(path, CdxFile::Mode::Exclusive);
        CdxTagOptions o;
        o.name = "K";
        o.keyExpr = "K";
        o.keyLength = 10;
        CdxTag &t = f->addTag(o);
        std::vector<Entry> v;
        for (uint32_t r = 1; r <= 3000; ++r)
            v.push_back({encodeCharKey(std::to_string(100000 + r), 10), r});
        t.build(v);
    }
    auto damage = [&](uint32_t offset, const std::string &bytes) {
        std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
        io.seekp(offset);
        io.write(bytes.data(), std::streamsize(bytes.size()));
    };
    // Every leaf page of the tag: garbage in its entry area.
    size_t pages = fs::file_size(path) / 512;
    for (size_t p = 6; p < pages; p += 3)
        damage(uint32_t(p * 512 + 23), std::string(40, '\x7f'));
    auto f = CdxFile::open(path, CdxFile::Mode::Shared);
    try {
        f->tag("K")->entries();
        FAIL() << "no error for a damaged page";
    } catch (const CorruptError &e) {
        EXPECT_NE(std::string(e.what()).find("Roto.cdx"), std::string::npos) << e.what();
    }
    try {
        f->tag("K")->entries();
        FAIL() << "no error for a damaged page";
    } catch (const CorruptError &e) {
        EXPECT_NE(std::string(e.what()).find("Roto.cdx"), std::string::npos) << e.what();
    }
    // A rebuild of the tag puts it right.
    std::vector<Entry> v;
    for (uint32_t r = 1; r <= 10; ++r)
        v.push_back({encodeCharKey(std::to_string(r), 10), r});
    std::sort(v.begin(), v.end());
    f->tag("K")->build(v);
    EXPECT_EQ(f->tag("K")->entries(), v);

    // A header pointing outside the file.
    f.reset();
    damage(0, std::string("\x00\x00\x10\x7f", 4));
    EXPECT_THROW(CdxFile::open(path, CdxFile::Mode::Shared), CorruptError);
}

} // namespace
