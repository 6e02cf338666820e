/*
 * Supplies the table tests with files to work on and with the values to expect. TempDir owns the
 * folder where a test creates or patches tables, and deletes it at the end of its scope, so a
 * Table opened inside is best declared after it. readDump splits the text dump of a reference
 * table into a Dump, whose row values stand in the same order as its fields and stay text until
 * the test converts them. readFile and writeFile move whole files as raw bytes, for tests that
 * patch a table by hand.
 */
#pragma once
// Helpers of the table-file tests: a scratch folder, the reference row dumps, hex.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "xbase/Value.h"

#include <ostream>

namespace xbase {
// Readable values in test failures.
inline void PrintTo(const Value &v, std::ostream *os)
{
    *os << v.debugString();
}
} // namespace xbase

namespace dbftest {

inline std::string fixtureDir() { return std::string(BV_FIXTURES_DIR) + "/xbase"; }

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "bv_dbf_XXXXXX").string();
        // mkdtemp replaces the six X's in place, so tmpl holds the real path afterwards.
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("mkdtemp");
        m_path = tmpl;
    }
    ~TempDir()
    {
        // With an error code remove_all reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string &path() const { return m_path; }
    std::filesystem::path folder() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }
    // A writable copy of a fixture file.
    std::string copyFixture(const std::string &name) const
    {
        std::filesystem::copy_file(fixtureDir() + "/" + name, file(name));
        // copy_file carries the permissions over, so the copy of a write-protected fixture could
        // not be opened for writing.
        std::filesystem::permissions(file(name), std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        return file(name);
    }

private:
    std::string m_path;
};

// Two digits make one byte, "4142" giving "AB". A last odd digit is dropped, and a pair that does
// not start with a hex digit makes stoi throw.
inline std::string fromHex(const std::string &hex)
{
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// A file that cannot be opened gives an empty string, not an error.
inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct DumpField {
    std::string name;
    char type = 'C';
    int length = 0, decimals = 0;
};

struct DumpRow {
    uint32_t recno = 0;
    bool deleted = false;
    std::vector<std::string> values;
};

struct Dump {
    std::vector<DumpField> fields;
    std::vector<DumpRow> rows;
};

// Empty parts are kept, so "a||b" gives three parts and an empty line gives one. Row values
// therefore keep their place under the right field.
inline std::vector<std::string> split(const std::string &line, char sep)
{
    std::vector<std::string> parts;
    size_t p = 0;
    for (;;) {
        size_t q = line.find(sep, p);
        parts.push_back(line.substr(p, q == std::string::npos ? q : q - p));
        if (q == std::string::npos)
            return parts;
        p = q + 1;
    }
}

// NAME.rows.txt: "# recno|deleted|FIELD:TYPE:LEN:DEC|..." then "recno|*|v|v|...".
inline Dump readDump(const std::string &table)
{
    std::ifstream in(fixtureDir() + "/" + table + ".rows.txt");
    Dump d;
    std::string line;
    std::getline(in, line);
    auto head = split(line, '|');
    // The first two heading parts name the record number and the delete mark; fields start at the
    // third.
    for (size_t i = 2; i < head.size(); ++i) {
        auto p = split(head[i], ':');
        d.fields.push_back({p[0], p[1][0], std::stoi(p[2]), std::stoi(p[3])});
    }
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        auto p = split(line, '|');
        DumpRow r;
        r.recno = uint32_t(std::stoul(p[0]));
        r.deleted = p[1] == "*";
        r.values.assign(p.begin() + 2, p.end());
        d.rows.push_back(std::move(r));
    }
    return d;
}

} // namespace dbftest
