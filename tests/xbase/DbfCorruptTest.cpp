// Damaged files raise CorruptError naming the file, never crash; the inputs the fuzzer
// found are kept under corpus/ and read here on every run.

#include "DbfTestSupport.h"
#include "SourceDir.h"

#include "xbase/Table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace xbase;

namespace {

// Stores v at offset `at`, lowest byte first, whatever the byte order of the machine: 3001
// (0x0BB9) becomes B9 0B 00 00. The four bytes must already exist in s, since nothing here grows
// it.
void putLe32(std::string &s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + size_t(i)] = char(v >> (8 * i));
}

// Opens the table and reads every record and value, as the fuzz harness does.
void readAll(const std::string &path)
{
    OpenOptions o;
    o.readOnly = true;
    auto t = Table::open(path, o);
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
        const uint8_t *rec = t->record(r);
        for (size_t f = 0; f < t->schema().size(); ++f)
            t->value(rec, int(f));
    }
}

} // namespace

TEST(DbfCorrupt, DamagedFilesNameTheFile)
{
    dbftest::TempDir dir;
    const std::string good = dbftest::readFile(dbftest::fixtureDir() + "/PARTES.dbf");
    const std::string fpt = dbftest::readFile(dbftest::fixtureDir() + "/PARTES.fpt");
    // Header and record length of the fixture, written out by hand. The offsets below rest on
    // them, so another PARTES.dbf needs them worked out again.
    const uint32_t hl = 386, rl = 113;
    struct Case {
        const char *what;
        std::function<void(std::string &dbf, std::string &memo)> damage;
    };
    // Field descriptors are 32 bytes each after a 32-byte header, with the type at byte 11 and the
    // length at byte 16, so 32 * 5 + 16 is the fifth field's length. hl + rl + 93 = 592 is the
    // ten-character memo pointer in record 2. With 64-byte memo blocks, pointer 3 gives byte 192,
    // inside the 512-byte FPT header, and 16 * 64 + 4 is the high byte of a big-endian memo
    // length.
    const Case cases[] = {
        {"truncated header", [](std::string &d, std::string &) { d.resize(20); }},
        {"truncated descriptors", [](std::string &d, std::string &) { d.resize(200); }},
        {"count past the end", [](std::string &d, std::string &) { putLe32(d, 4, 3001); }},
        {"file cut in the records", [=](std::string &d, std::string &) { d.resize(hl + 100 * rl); }},
        {"unknown version", [](std::string &d, std::string &) { d[0] = char(0x42); }},
        {"header length too small", [](std::string &d, std::string &) { d[8] = 10; d[9] = 0; }},
        {"record length mismatch", [](std::string &d, std::string &) { d[10] = char(rl + 1); }},
        {"field type unknown", [](std::string &d, std::string &) { d[32 + 11] = 'X'; }},
        {"field without name", [](std::string &d, std::string &) { std::memset(&d[64], 0, 11); }},
        {"numeric length 0", [](std::string &d, std::string &) { d[32 * 5 + 16] = 0; }},
        {"date length 9", [](std::string &d, std::string &) { d[32 * 4 + 16] = 9; }},
        {"memo pointer past the FPT",
         [=](std::string &d, std::string &) { std::memcpy(&d[hl + rl + 93], "   9999999", 10); }},
        {"memo pointer not a number",
         [=](std::string &d, std::string &) { std::memcpy(&d[hl + rl + 93], "   12x4567", 10); }},
        {"memo pointer into the FPT header",
         [=](std::string &d, std::string &) { std::memcpy(&d[hl + rl + 93], "         3", 10); }},
        {"memo length past the FPT",
         [](std::string &, std::string &m) { m[16 * 64 + 4] = char(0x7F); }},
        {"memo file cut", [](std::string &, std::string &m) { m.resize(20 * 64); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages fresh copies, so faults do not add up from one case to the next.
        std::string d = good, m = fpt;
        c.damage(d, m);
        std::filesystem::remove(dir.file("PARTES.dbf"));
        dbftest::writeFile(dir.file("PARTES.dbf"), d);
        dbftest::writeFile(dir.file("PARTES.fpt"), m);
        try {
            readAll(dir.file("PARTES.dbf"));
            ADD_FAILURE() << "no error";
        } catch (const CorruptError &e) {
            // The name stops at the dot because the damage may be in the .dbf or in the .fpt, and
            // either may be the file named.
            EXPECT_NE(std::string(e.what()).find("PARTES."), std::string::npos) << e.what();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "not a CorruptError: " << e.what();
        }
    }
}

TEST(DbfCorrupt, MissingMemoFile)
{
    dbftest::TempDir dir;
    // Only the .dbf is copied. The open itself has to fail, before any memo is read.
    dir.copyFixture("PARTES.dbf");
    OpenOptions o;
    o.readOnly = true;
    EXPECT_THROW(Table::open(dir.file("PARTES.dbf"), o), CorruptError);
    EXPECT_THROW(Table::open(dir.file("NOEXISTE.dbf"), o), Error);
}

TEST(DbfCorrupt, FuzzFindingsStayFixed)
{
    const std::string corpus = std::string(BV_SOURCE_DIR) + "/tests/xbase/corpus";
    dbftest::TempDir dir;
    int seen = 0;
    for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() != ".dbf")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++seen;
        // Both go before the copy: copy_file throws if its target exists, and a memo left from the
        // previous entry would pair with a table that has none.
        std::filesystem::remove(dir.file("T.dbf"));
        std::filesystem::remove(dir.file("T.fpt"));
        std::filesystem::copy_file(entry.path(), dir.file("T.dbf"));
        auto memo = entry.path();
        memo.replace_extension(".fpt");
        if (std::filesystem::exists(memo))
            std::filesystem::copy_file(memo, dir.file("T.fpt"));
        try {
            // Reading through without an error passes too. Anything other than Error leaves the
            // loop and fails the test.
            readAll(dir.file("T.dbf"));
        } catch (const Error &) {
            // A clear refusal is the expected outcome; a crash or a foreign exception is not.
        }
    }
    // Without this, a corpus folder holding no .dbf would pass having read nothing.
    EXPECT_GT(seen, 0);
}

TEST(DbfCorrupt, TwentyDigitNumbersReadWithoutOverflow)
{
    OpenOptions o;
    o.readOnly = true;
    auto t = Table::open(std::string(BV_SOURCE_DIR) + "/tests/xbase/corpus/n20digits.dbf", o);
    // Above the int64 limit of about 9.22e18, so the value can only come back as a double.
    EXPECT_EQ(t->value(1, 0), Value::fromDouble(1e20));
    // Doubles of this size are 2 apart, so both sides round to -1e16 and compare equal.
    EXPECT_EQ(t->value(1, 1), Value::fromDouble(-9999999999999999.99));
    EXPECT_EQ(t->value(2, 0), Value::fromDouble(-9999999999999999999.0));  // past int64: a double
    EXPECT_EQ(t->value(2, 1), Value::fromDouble(12345678901.5));
}
