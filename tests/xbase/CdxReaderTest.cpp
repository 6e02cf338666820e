// The page engine reads compound index files written by another xBase implementation:
// every tag of every reference table walks in the reference order, both ways, and seeks
// land where a scan says they should.

#include "CdxTestSupport.h"

#include "xbase/CdxFile.h"
#include "xbase/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

using namespace xbase;
using cdxtest::FixtureTag;

namespace {

class CdxReader : public ::testing::TestWithParam<const char *> {};

TEST_P(CdxReader, EveryTagWalksInTheReferenceOrder)
{
    const std::string table = GetParam();
    auto file = CdxFile::open(cdxtest::fixtureDir() + "/" + table + ".cdx", CdxFile::Mode::ReadOnly);
    std::vector<FixtureTag> expected = cdxtest::readTags(table);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(file->tags().size(), expected.size());
    for (const FixtureTag &ft : expected) {
        SCOPED_TRACE(table + "." + ft.name);
        CdxTag *tag = file->tag(ft.name);
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->options().keyExpr, ft.key);
        EXPECT_EQ(tag->options().forExpr, ft.forExpr);
        EXPECT_EQ(tag->descending(), ft.descending);

        CdxCursor c(*tag);
        std::vector<uint32_t> forward;
        for (bool ok = c.first(); ok; ok = c.next())
            forward.push_back(c.recno());
        EXPECT_EQ(forward, ft.order);
        EXPECT_EQ(c.keyCount(), ft.count);

        std::vector<uint32_t> backward;
        for (bool ok = c.last(); ok; ok = c.prev())
            backward.push_back(c.recno());
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, ft.order);
    }
}

TEST_P(CdxReader, SeeksFindWhatAScanFinds)
{
    const std::string table = GetParam();
    auto file = CdxFile::open(cdxtest::fixtureDir() + "/" + table + ".cdx", CdxFile::Mode::ReadOnly);
    std::mt19937 rng(7);
    for (CdxTag *tag : file->tags()) {
        SCOPED_TRACE(table + "." + tag->name());
        if (cdxtest::numericKey(table, tag->options().keyExpr))
            tag->setKeyType(KeyType::Numeric);
        // Logical order: (key, recno) pairs as the cursor walks them.
        std::vector<std::pair<std::string, uint32_t>> walk;
        CdxCursor c(*tag);
        for (bool ok = c.first(); ok; ok = c.next())
            walk.emplace_back(c.key(), c.recno());
        ASSERT_FALSE(walk.empty());
        for (int i = 0; i < 200; ++i) {
            const auto &probe = walk[rng() % walk.size()];
            // Exact seek lands on the first entry of that key in logical order, seekLast on the last.
            auto firstIt = std::find_if(walk.begin(), walk.end(), [&](auto &e) { return e.first == probe.first; });
            auto lastIt = std::find_if(walk.rbegin(), walk.rend(), [&](auto &e) { return e.first == probe.first; });
            ASSERT_TRUE(c.seek(probe.first));
            EXPECT_EQ(c.recno(), firstIt->second);
            EXPECT_EQ(c.keyPosition(), uint64_t(firstIt - walk.begin()) + 1);
            ASSERT_TRUE(c.seekLast(probe.first));
            EXPECT_EQ(c.recno(), lastIt->second);
            ASSERT_TRUE(c.gotoEntry(probe.first, probe.second));
            EXPECT_EQ(c.recno(), probe.second);
        }
        // A key between two neighbours: soft seek stops on the later one in logical order.
        for (int i = 0; i < 50; ++i) {
            size_t at = rng() % walk.size();
            std::string k = walk[at].first;
            // Make a key just past k in byte order (for a descending tag: just before it).
            std::string probe = k;
            bool up = !tag->descending();
            size_t pos = probe.size();
            while (pos > 0) {
                unsigned char ch = (unsigned char)probe[pos - 1];
                if (up ? ch < 0xff : ch > 0) {
                    probe[pos - 1] = char(up ? ch + 1 : ch - 1);
                    break;
                }
                --pos;
            }
            auto it = std::find_if(walk.begin(), walk.end(), [&](auto &e) {
                return up ? e.first > probe : e.first < probe;
            });
            if (c.seek(probe)) {
                EXPECT_EQ(c.key(), probe);
                continue;
            }
            if (it == walk.end())
                EXPECT_TRUE(c.eof());
            else
                EXPECT_EQ(c.recno(), it->second);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CdxReader, ::testing::Values("OBRAS", "CODPRE", "PARTES", "BIG"));

TEST(CdxReaderScope, ScopeCountsAndPositionsFollowTheLogicalOrder)
{
    auto file = CdxFile::open(cdxtest::fixtureDir() + "/PARTES.cdx", CdxFile::Mode::ReadOnly);
    for (const char *name : {"CLAVE", "FECHADESC"}) {
        SCOPED_TRACE(name);
        CdxTag *tag = file->tag(name);
        ASSERT_NE(tag, nullptr);
        CdxCursor c(*tag);
        std::vector<std::pair<std::string, uint32_t>> walk;
        for (bool ok = c.first(); ok; ok = c.next())
            walk.emplace_back(c.key(), c.recno());
        // A scope from the key a fifth into the walk to the key at four fifths, cut to 6 bytes.
        std::string top = walk[walk.size() / 5].first.substr(0, 6);
        std::string bottom = walk[walk.size() * 4 / 5].first.substr(0, 6);
        std::vector<uint32_t> inScope;
        for (auto &[k, r] : walk) {
            bool afterTop = tag->descending() ? k.substr(0, 6) <= top : k.substr(0, 6) >= top;
            bool beforeBottom = tag->descending() ? k.substr(0, 6) >= bottom : k.substr(0, 6) <= bottom;
            if (afterTop && beforeBottom)
                inScope.push_back(r);
        }
        ASSERT_GT(inScope.size(), 10u);
        c.setScope(top, bottom);
        std::vector<uint32_t> got;
        for (bool ok = c.first(); ok; ok = c.next()) {
            got.push_back(c.recno());
            if (got.size() == 7)
                EXPECT_EQ(c.keyPosition(), 7u);
        }
        EXPECT_EQ(got, inScope);
        EXPECT_EQ(c.keyCount(), inScope.size());
        ASSERT_TRUE(c.last());
        EXPECT_EQ(c.recno(), inScope.back());
        EXPECT_EQ(c.keyPosition(), inScope.size());
        // An empty scope.
        c.setScope(bottom, top);
        EXPECT_FALSE(c.first());
        EXPECT_EQ(c.keyCount(), 0u);
    }
}

} // namespace
