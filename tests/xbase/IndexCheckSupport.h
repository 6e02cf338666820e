#pragma once
// Checks every tag of an index against the table it indexes, for the index tests.

#include "xbase/Index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace xbtest {

// Every tag holds exactly the keys of the table's records (FOR conditions applied), in key
// order, equal keys in record order (reversed for a descending tag); a unique tag holds the
// first record of each key (right for tables whose keys were only ever appended).
inline void checkTags(xbase::Table &table, xbase::IndexFile &index)
{
    table.refresh();
    for (const xbase::TagDef &d : index.tagDefs()) {
        SCOPED_TRACE(d.name);
        xbase::IndexTag &tag = index.tag(d.name);
        std::vector<std::pair<std::string, uint32_t>> expected, got;
        for (uint32_t r = 1; r <= table.recordCount(); ++r) {
            xbase::RecordContext ctx{&table.schema(), table.record(r), r};
            if (tag.includes(ctx))
                expected.emplace_back(tag.keyOf(ctx), r);
        }
        std::sort(expected.begin(), expected.end());
        if (d.unique)
            expected.erase(std::unique(expected.begin(), expected.end(),
                                       [](const auto &a, const auto &b) { return a.first == b.first; }),
                           expected.end());
        if (d.descending)
            std::reverse(expected.begin(), expected.end());
        xbase::CdxCursor c = index.cursor(d.name);
        for (bool ok = c.first(); ok; ok = c.next())
            got.emplace_back(c.key(), c.recno());
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

// The same comparison as checkTags, as a yes or no (for forked children and kill loops, which
// count rather than assert). Walks are bounded: a damaged tree may lead round in a circle.
inline bool tagsAgree(xbase::Table &table, xbase::IndexFile &index)
{
    table.refresh();
    for (const xbase::TagDef &d : index.tagDefs()) {
        xbase::IndexTag &tag = index.tag(d.name);
        std::vector<std::pair<std::string, uint32_t>> expected, got;
        for (uint32_t r = 1; r <= table.recordCount(); ++r) {
            xbase::RecordContext ctx{&table.schema(), table.record(r), r};
            if (tag.includes(ctx))
                expected.emplace_back(tag.keyOf(ctx), r);
        }
        std::sort(expected.begin(), expected.end());
        if (d.unique)
            expected.erase(std::unique(expected.begin(), expected.end(),
                                       [](const auto &a, const auto &b) { return a.first == b.first; }),
                           expected.end());
        if (d.descending)
            std::reverse(expected.begin(), expected.end());
        xbase::CdxCursor c = index.cursor(d.name);
        for (bool ok = c.first(); ok && got.size() <= expected.size(); ok = c.next())
            got.emplace_back(c.key(), c.recno());
        if (got != expected)
            return false;
    }
    return true;
}

} // namespace xbtest
