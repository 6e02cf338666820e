// The reference tables written by another xBase implementation read back exactly as their
// dumps say: raw bytes, typed values, blanks as null, deleted marks, text and binary memos.

#include "DbfTestSupport.h"

#include "xbase/Table.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <cstring>

using namespace xbase;
using dbftest::Dump;

namespace {

// Opens a reference table read-only, so no test can alter files that the others also read. The
// name comes without folder or extension, as in "CODPRE"; finding the file on disk is left to
// Table::open.
std::unique_ptr<Table> openFixture(const std::string &name)
{
    OpenOptions o;
    o.readOnly = true;
    return Table::open(dbftest::fixtureDir() + "/" + name, o);
}

// from_chars reads a decimal point under whatever C locale is set. It skips no leading blanks, so
// the text has to start at a digit or a minus sign; when nothing can be parsed d stays 0.
double number(const std::string &s)
{
    double d = 0;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

// Compares one table with its dump, field descriptions first and then record by record. The fatal
// checks return from this function only, so the caller goes on with its next table.
void checkTable(const std::string &name)
{
    SCOPED_TRACE(name);
    Dump dump = dbftest::readDump(name);
    auto t = openFixture(name);
    // Has to be fatal, because the loops below index the schema, the dump's fields and the row
    // values with the same i.
    ASSERT_EQ(t->schema().size(), dump.fields.size());
    for (size_t i = 0; i < dump.fields.size(); ++i) {
        EXPECT_EQ(t->schema()[i].name, dump.fields[i].name);
        EXPECT_EQ(char(t->schema()[i].type), dump.fields[i].type);
        EXPECT_EQ(t->schema()[i].length, dump.fields[i].length);
        EXPECT_EQ(t->schema()[i].decimals, dump.fields[i].decimals);
    }
    ASSERT_EQ(t->recordCount(), dump.rows.size());
    int failures = 0;
    for (const auto &row : dump.rows) {
        const uint8_t *rec = t->record(row.recno);
        bool ok = (rec[0] == '*') == row.deleted;
        // The loop ends at the first wrong field, so a record reports at most one field.
        for (size_t i = 0; i < dump.fields.size() && ok; ++i) {
            const FieldDesc &f = t->schema()[i];
            const std::string &want = row.values[i];
            Value v = t->value(rec, int(i));
            switch (f.type) {
            case FieldType::Character: {
                std::string bytes = dbftest::fromHex(want);
                ok = std::memcmp(rec + f.offset, bytes.data(), f.length) == 0 && bytes.size() == f.length;
                // Strips trailing blanks only: "AB  " has its last non-blank at 1, so two bytes
                // are kept. For an all-blank field find_last_not_of gives npos, and npos + 1 wraps
                // to 0, which leaves an empty text.
                std::string trimmed = bytes.substr(0, bytes.find_last_not_of(' ') + 1);
                // The dump holds code page bytes, while a Value holds UTF-8, so the expected text
                // is converted before comparing.
                ok = ok && v == Value::fromString(toUtf8(trimmed));
                break;
            }
            case FieldType::Memo:
                ok = v == Value::fromString(toUtf8(dbftest::fromHex(want)));
                break;
            case FieldType::Binary:
                ok = v == Value::fromBytes(dbftest::fromHex(want));
                break;
            case FieldType::Date:
                if (want.find_first_not_of(' ') == std::string::npos) {
                    ok = v.isNull();
                } else {
                    int y, m, d;
                    v.ymd(y, m, d);
                    // The dump writes dates as eight digits: "20240131" is cut into 2024, 01 and
                    // 31.
                    ok = y == std::stoi(want.substr(0, 4)) && m == std::stoi(want.substr(4, 2)) &&
                         d == std::stoi(want.substr(6, 2));
                }
                break;
            case FieldType::Logical:
                // The condition covers both blank forms, an empty value and a single space. Of the
                // rest only "T" means true; another letter counts as false.
                ok = want.empty() || want == " " ? v.isNull() : v == Value::fromBool(want == "T");
                break;
            case FieldType::Integer:
                ok = v == Value::fromInt(std::stoll(want));
                break;
            // A blank number must read as null, not as 0. Without decimals the value must be an
            // integer one, otherwise a double.
            case FieldType::Numeric:
                if (want.find_first_not_of(' ') == std::string::npos)
                    ok = v.isNull();
                else if (f.decimals == 0)
                    ok = v == Value::fromInt(std::stoll(want));
                else
                    ok = v == Value::fromDouble(number(want));
                break;
            // A type without a case counts as a mismatch, so a fixture with a Double field, say,
            // needs a case here first.
            default:
                ok = false;
            }
            if (!ok)
                ADD_FAILURE() << "record " << row.recno << " field " << f.name << ": expected '"
                              << want << "', read " << v.debugString();
        }
        // Good records do not touch the counter because && stops early. The sixth bad record ends
        // the table.
        if (!ok && ++failures > 5)
            FAIL() << "too many differences";
    }
}

} // namespace

TEST(DbfFixture, EveryTableReadsAsItsDump)
{
    for (const char *name : {"PARTES", "CODPRE", "OBRAS", "BIG"})
        checkTable(name);
}

TEST(DbfFixture, NamesResolveWithoutCaseAndHeaderFacts)
{
    OpenOptions o;
    o.readOnly = true;
    // The path is given in mixed case and "/big" below without extension, yet name() answers in
    // capitals.
    auto t = Table::open(dbftest::fixtureDir() + "/Partes.DBF", o);
    EXPECT_EQ(t->name(), "PARTES");
    EXPECT_EQ(t->header().version, 0xF5);
    EXPECT_TRUE(t->hasMemo());
    EXPECT_EQ(t->memoBlockSize(), 64);
    EXPECT_EQ(t->recordCount(), 3000u);
    auto big = Table::open(dbftest::fixtureDir() + "/big", o);
    EXPECT_EQ(big->recordCount(), 60000u);
    EXPECT_FALSE(big->hasMemo());
}

TEST(DbfFixture, ScanBackwardsMatchesForwards)
{
    auto t = openFixture("CODPRE");
    std::vector<std::string> forward;
    // Whole raw records are kept, delete mark and padding included, since recordLength() counts
    // the mark byte too.
    for (uint32_t r = 1; r <= t->recordCount(); ++r)
        forward.emplace_back(reinterpret_cast<const char *>(t->record(r)), t->schema().recordLength());
    // r is unsigned, but the loop still ends: after record 1 it becomes 0 and the test r >= 1
    // fails before it could wrap. Records count from 1, hence forward[r - 1].
    for (uint32_t r = t->recordCount(); r >= 1; --r)
        ASSERT_EQ(std::string(reinterpret_cast<const char *>(t->record(r)), t->schema().recordLength()),
                  forward[r - 1]) << r;
    // Valid record numbers run from 1 to recordCount(); the neighbours on both sides must throw.
    EXPECT_THROW(t->record(0), Error);
    EXPECT_THROW(t->record(t->recordCount() + 1), Error);
}

TEST(DbfFixture, ReadOnlyRefusesWrites)
{
    auto t = openFixture("OBRAS");
    // Building a blank record only fills a buffer, so it works on a read-only table; the calls
    // that would reach the file, the lock among them, must throw.
    auto rec = t->blankRecord();
    EXPECT_THROW(t->append(rec.data()), Error);
    EXPECT_THROW(t->deleteRecord(1), Error);
    EXPECT_THROW(t->lockRecord(1), Error);
}

TEST(DbfFixture, ClipperTableWithDbtMemo)
{
    // The older version's tables: 0x83 with a DBT memo file of 512-byte blocks, texts closed
    // by 0x1A; read only.
    dbftest::TempDir dir;
    // The table is first made in the current format and then patched byte by byte into the older
    // one.
    Table::create(dir.file("VIEJA.dbf"), "COD,CHARACTER,4,0;NOTA,MEMO,10,0;", 0);
    {
        auto t = Table::open(dir.file("VIEJA.dbf"));
        auto rec = t->blankRecord();
        t->setValue(rec.data(), 0, Value::fromString("A1"));
        t->append(rec.data());
        t->append(rec.data());
    }
    std::string dbfBytes = dbftest::readFile(dir.file("VIEJA.dbf"));
    dbfBytes[0] = char(0x83);
    // Header length of this table: 32 bytes, 32 more for each of its two fields, and 2, which
    // makes 98.
    const size_t hl = 32 + 2 * 32 + 2;
    // Within record 1 the mark takes one byte and COD four, so the ten-digit memo pointer starts
    // at 5. It now names block 1; record 2 keeps its blank pointer.
    dbfBytes.replace(hl + 5, 10, "         1");
    dbftest::writeFile(dir.file("VIEJA.dbf"), dbfBytes);
    std::filesystem::remove(dir.file("VIEJA.fpt"));
    std::string dbt(512, '\0');
    dbt[0] = 3;
    // 617 bytes, more than one 512-byte block, so the reader has to carry on into block 2 to find
    // the end mark.
    std::string text = "Nota de la obra: " + std::string(600, 'z');
    dbt += text + "\x1A\x1A";
    dbt.resize(3 * 512, '\0');
    // The memo file's name differs in case from the table's, and must still be found.
    dbftest::writeFile(dir.file("vieja.DBT"), dbt);
    auto t = Table::open(dir.file("VIEJA.dbf"));
    EXPECT_EQ(t->value(1, "NOTA"), Value::fromString(text));
    EXPECT_EQ(t->value(2, "NOTA"), Value::fromString(""));
    auto rec = t->blankRecord();
    t->readRecord(2, rec.data());
    // The table was opened without asking for read-only, yet storing a memo text must throw.
    EXPECT_THROW(t->setValue(rec.data(), 1, Value::fromString("nuevo")), Error);
}
