#pragma once
// What the index-file fuzzer does with each input, shared with the test that replays the
// kept corpus: open the compound index, walk every tag both ways under each fill byte,
// seek, count, and then change a copy of it. A damaged file may only raise xbase::Error.

#include "xbase/CdxFile.h"
#include "xbase/Error.h"

#include <cstdint>
#include <string>

namespace cdxfuzz {

inline void walkTag(xbase::CdxTag &t)
{
    // A sound tag holds at most a few entries per byte of the file: more steps than that
    // mean the walk went round in a circle, which the engine must have refused by then.
    constexpr int kMaxSteps = 200000;
    xbase::CdxCursor c(t);
    int steps = 0;
    for (bool ok = c.first(); ok && steps < kMaxSteps; ok = c.next())
        ++steps;
    steps = 0;
    for (bool ok = c.last(); ok && steps < kMaxSteps; ok = c.prev())
        ++steps;
    c.seek("A");
    c.seekLast("M");
    c.keyCount();
    c.setScope(std::string("0"), std::string("Z"));
    c.first();
    c.keyPosition();
    c.keyCount();
    t.count();
    t.entries();
}

// Reads every tag of the index at `path`; with `write`, also inserts and removes keys.
inline void exercise(const std::string &path, bool write)
{
    using xbase::CdxFile;
    {
        auto f = CdxFile::open(path, CdxFile::Mode::ReadOnly);
        for (xbase::CdxTag *t : f->tags()) {
            try {
                walkTag(*t);
            } catch (const xbase::Error &) {
            }
            // The same pages read again with the other fill byte.
            t->setKeyType(t->options().keyType == xbase::KeyType::Character ? xbase::KeyType::Numeric
                                                                             : xbase::KeyType::Character);
            try {
                walkTag(*t);
            } catch (const xbase::Error &) {
            }
        }
    }
    if (!write)
        return;
    auto f = CdxFile::open(path, CdxFile::Mode::Exclusive);
    for (xbase::CdxTag *t : f->tags()) {
        try {
            std::string key(t->keyLength(), 'K');
            for (uint32_t r = 1; r <= 40; ++r) {
                key[0] = char('A' + r % 26);
                t->insert(key, r);
            }
            for (uint32_t r = 1; r <= 40; r += 3) {
                key[0] = char('A' + r % 26);
                t->remove(key, r);
            }
            walkTag(*t);
        } catch (const xbase::Error &) {
        }
    }
    f->flush();
}

} // namespace cdxfuzz
