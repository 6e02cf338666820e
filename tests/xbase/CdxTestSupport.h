#pragma once
// Reading the reference dumps of the fixture tables (NAME.tags.txt) for the index tests.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cdxtest {

struct FixtureTag {
    std::string name, key, forExpr;
    bool descending = false;
    size_t count = 0;
    std::vector<uint32_t> order;
};

inline std::string fixtureDir() { return std::string(BV_FIXTURES_DIR) + "/xbase"; }

inline std::vector<FixtureTag> readTags(const std::string &table)
{
    std::ifstream in(fixtureDir() + "/" + table + ".tags.txt");
    std::vector<FixtureTag> tags;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("tag ", 0) == 0) {
            FixtureTag t;
            // tag NAME key EXPR [for COND] [descending] count N  (names and expressions hold no blanks)
            std::istringstream ss(line);
            std::string w;
            ss >> w >> t.name >> w >> t.key;
            while (ss >> w) {
                if (w == "for")
                    ss >> t.forExpr;
                else if (w == "descending")
                    t.descending = true;
                else if (w == "count")
                    ss >> t.count;
            }
            tags.push_back(t);
        } else if (!tags.empty()) {
            std::istringstream ss(line);
            uint32_t r;
            while (ss >> r)
                tags.back().order.push_back(r);
        }
    }
    return tags;
}

// The key kind of a tag of a reference table, told from its rows dump: a bare numeric,
// integer or date field gives the 8-byte numeric form; everything else is character.
inline bool numericKey(const std::string &table, const std::string &keyExpr)
{
    std::ifstream in(fixtureDir() + "/" + table + ".rows.txt");
    std::string header;
    std::getline(in, header);
    std::istringstream ss(header);
    std::string item;
    while (std::getline(ss, item, '|')) {
        auto c1 = item.find(':');
        if (c1 == std::string::npos || item.substr(0, c1) != keyExpr)
            continue;
        char t = item.at(c1 + 1);
        return t == 'N' || t == 'I' || t == 'D' || t == 'B' || t == 'F';
    }
    return false;
}

// A private copy of the fixture files of `table` (the originals are read-only).
inline std::filesystem::path copyFixture(const std::string &table, const std::filesystem::path &dir)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    for (const char *ext : {".dbf", ".cdx", ".fpt"}) {
        fs::path src = fs::path(fixtureDir()) / (table + ext);
        if (fs::exists(src)) {
            fs::copy_file(src, dir / (table + ext), fs::copy_options::overwrite_existing);
            fs::permissions(dir / (table + ext), fs::perms::owner_read | fs::perms::owner_write);
        }
    }
    return dir / (table + ".dbf");
}

} // namespace cdxtest
