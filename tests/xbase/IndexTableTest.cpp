// Index files bound to tables: the reference tables' tags through their expressions, and
// tables we write kept current through appends, key changes, deletes, recalls, packs,
// zaps and reindexes, compared after every step with a brute-force sort of the keys.

#include "CdxTestSupport.h"

#include "xbase/Error.h"
#include "xbase/Index.h"

#include "DbfTestSupport.h"
#include "IndexCheckSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <random>

using namespace xbase;
namespace fs = std::filesystem;

namespace {

using dbftest::TempDir;

// Returns the record numbers in the cursor's own order; a tag with no entries gives an empty
// vector, since first() then reports false. The cursor is taken by value, and a scope set on it
// before the call has to limit the walk too: the scope test below relies on that.
std::vector<uint32_t> walk(CdxCursor c)
{
    std::vector<uint32_t> r;
    for (bool ok = c.first(); ok; ok = c.next())
        r.push_back(c.recno());
    return r;
}

// Every tag of `index` against the evaluated keys of every record of `table`.
void expectTagsMatchTable(Table &table, IndexFile &index)
{
    for (const TagDef &d : index.tagDefs()) {
        SCOPED_TRACE("tag " + d.name);
        IndexTag &tag = index.tag(d.name);
        // Inclusion and keys come from the tag itself, so the check ties what the file stores to
        // what the tag's expressions give now. One entry is expected for each included record,
        // repeated keys too, so a tag that drops repeated keys would not pass here.
        std::vector<std::pair<std::string, uint32_t>> expected;
        RecordContext ctx;
        ctx.schema = &table.schema();
        for (uint32_t r = 1; r <= table.recordCount(); ++r) {
            ctx.record = table.record(r);
            ctx.recno = r;
            if (tag.includes(ctx))
                expected.emplace_back(tag.keyOf(ctx), r);
        }
        // Pairs sort by key and then by record number, and std::string compares its bytes as
        // unsigned, so letters past 0x7F come after ASCII. For a descending tag the whole list is
        // turned round, ties included: A/1, A/2, B/3 becomes B/3, A/2, A/1.
        std::sort(expected.begin(), expected.end());
        if (d.descending)
            std::reverse(expected.begin(), expected.end());
        std::vector<std::pair<std::string, uint32_t>> got;
        CdxCursor c = index.cursor(d.name);
        for (bool ok = c.first(); ok; ok = c.next())
            got.emplace_back(c.key(), c.recno());
        // A failed ASSERT leaves only this function, not the calling test, and the remaining tags
        // go unchecked. A caller that must stop has to ask HasFailure() itself.
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

class IndexFixture : public ::testing::TestWithParam<const char *> {};

TEST_P(IndexFixture, TagsKeysAndReindexMatchTheReference)
{
    const std::string name = GetParam();
    TempDir dir;
    // The copy of the index is named in lower case: it is found all the same.
    fs::path dbf = cdxtest::copyFixture(name, dir.folder());
    // After the rename the extension is in capitals, and openIndexed() must still return an index;
    // the damaged-index test below opens a copy that keeps .cdx.
    fs::rename(dir.folder() / (name + ".cdx"), dir.folder() / (name + ".CDX"));
    IndexedTable t = openIndexed(dbf.string(), {});
    ASSERT_NE(t.index, nullptr);
    std::vector<cdxtest::FixtureTag> ref = cdxtest::readTags(name);
    ASSERT_EQ(t.index->tagDefs().size(), ref.size());
    for (const auto &ft : ref) {
        SCOPED_TRACE(name + "." + ft.name);
        EXPECT_EQ(walk(t.index->cursor(ft.name)), ft.order);
    }
    // The keys on disk are the keys our expressions compute (STR, DTOS, numbers, dates).
    expectTagsMatchTable(*t.table, *t.index);

    // Seek by evaluated key finds the first record with that key, as a scan does.
    for (const auto &ft : ref) {
        IndexTag &tag = t.index->tag(ft.name);
        CdxCursor c = t.index->cursor(ft.name);
        // The record pointer and number are placeholders, filled in for each probe before the key
        // is evaluated.
        RecordContext ctx{&t.table->schema(), nullptr, 0};
        // Probes about a hundred places spread over the order instead of each one: 1000 entries
        // give a step of 10 and 100 probes. The minimum of 1 matters for orders shorter than 97
        // entries, where the division gives 0 and the loop would not advance.
        for (size_t i = 0; i < ft.order.size(); i += std::max<size_t>(1, ft.order.size() / 97)) {
            ctx.recno = ft.order[i];
            ctx.record = t.table->record(ctx.recno);
            std::string key = tag.keyOf(ctx);
            ASSERT_TRUE(c.seek(key)) << ft.name;
            // The probe may land inside a run of equal keys, while seek stops at the start of the
            // run. Stepping back finds that start: with equal keys at positions 4, 5 and 6 and a
            // probe at 6, the record expected is the one at 4.
            size_t first = i;
            while (first > 0 && tag.keyOf({&t.table->schema(), t.table->record(ft.order[first - 1]), 0}) == key)
                --first;
            EXPECT_EQ(c.recno(), ft.order[first]) << ft.name;
        }
    }

    // A reindex writes the file again from scratch with the same orders.
    t.index->reindex();
    for (const auto &ft : ref) {
        SCOPED_TRACE("reindexed " + name + "." + ft.name);
        EXPECT_EQ(walk(t.index->cursor(ft.name)), ft.order);
    }
    // And what we wrote reads back after reopening.
    t.index.reset();
    t.index = IndexFile::openStructural(*t.table);
    for (const auto &ft : ref)
        EXPECT_EQ(walk(t.index->cursor(ft.name)), ft.order);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IndexFixture, ::testing::Values("OBRAS", "CODPRE", "PARTES", "BIG"));

TEST(IndexFixtureScope, RangeOnLeadingFieldsPaddedPerField)
{
    TempDir dir;
    fs::path dbf = cdxtest::copyFixture("PARTES", dir.folder());
    IndexedTable t = openIndexed(dbf.string(), {});
    IndexTag &tag = t.index->tag("CLAVE");
    // All lines of one works and budget code, found through a scope of two padded fields.
    uint32_t probe = 1;
    Value nobra = t.table->value(probe, "NOBRA"), numpre = t.table->value(probe, "NUMPRE");
    std::string lo = tag.keyFromValues({nobra, numpre});
    // The length is fixed, so each value is filled out to its field's width. Without that, a short
    // first value would pull the second one forward and the prefix would match the wrong keys.
    EXPECT_EQ(lo.size(), 12u);
    CdxCursor c = t.index->cursor("CLAVE");
    // One partial key serves as both bounds. The upper bound must therefore take in any longer key
    // that begins with these 12 bytes, which a plain byte comparison would put above it.
    c.setScope(lo, lo);
    std::vector<uint32_t> got = walk(c);
    std::vector<uint32_t> expected;
    for (uint32_t r = 1; r <= t.table->recordCount(); ++r)
        if (t.table->value(r, "NOBRA") == nobra && t.table->value(r, "NUMPRE") == numpre)
            expected.push_back(r);
    // The walk yields key order and the scan record order, so sorting makes them comparable; this
    // checks which records are in scope, not their sequence.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    // The count has to respect the scope as well, not give the total of the tag.
    EXPECT_EQ(c.keyCount(), expected.size());
}

// ---------------------------------------------------------------------------------

const char *kFields = "NOBRA,CHARACTER,8,0;NOMBRE,CHARACTER,12,0;FECHA,DATE,8,0;IMPORTE,NUMERIC,12,2;"
                      "CANT,INTEGER,4,0;FACT,LOGICAL,1,0;";

// Fills all six fields from small sets of values, so that equal keys are common and ties have to
// be settled by record number. Bytes of the record outside these fields are left as they were.
void setRow(Table &t, uint8_t *rec, std::mt19937 &rng)
{
    static const char *words[] = {"ÁRIDOS", "ACERO", "acero", "BLOQUE", "CAL", "ZANJA", "Ñandú", ""};
    t.setValue(rec, "NOBRA", Value::fromString(std::to_string(rng() % 40) + "/2024"));
    t.setValue(rec, "NOMBRE", Value::fromString(words[rng() % 8]));
    // About one date in ten is blank. Days stop at 28 so that any month drawn makes a valid date.
    if (rng() % 10 == 0)
        t.setValue(rec, "FECHA", Value::null());
    else
        t.setValue(rec, "FECHA", Value::fromYmd(2020 + int(rng() % 5), 1 + int(rng() % 12), 1 + int(rng() % 28)));
    // Gives -1000.00 to 1000.00 in steps of a cent: a draw of 150025 becomes 50025 and then
    // 500.25. The cast to int comes before the subtraction because the generator returns unsigned
    // numbers, which would wrap instead of going negative.
    t.setValue(rec, "IMPORTE", Value::fromDouble(double(int(rng() % 200001) - 100000) / 100));
    t.setValue(rec, "CANT", Value::fromInt(int(rng() % 21) - 10));
    t.setValue(rec, "FACT", Value::fromBool(rng() % 3 == 0));
}

TEST(IndexTable, PropertyRandomChangesKeepEveryTagEqualToASortOfTheKeys)
{
    TempDir dir;
    std::string path = (dir.folder() / "Prueba.dbf").string();
    Table::create(path, kFields);
    OpenOptions ex;
    ex.exclusive = true;
    auto table = Table::open(path, ex);
    auto index = IndexFile::openOrCreateStructural(*table);
    // After the name, the key expression and the FOR condition come two flags, descending and then
    // unique. The tags exist before the first row, so the changes below reach them one at a time,
    // through calls on the table alone.
    index->createTag({"CLAVE", "NOBRA+UPPER(NOMBRE)+DTOS(FECHA)", "", false, false});
    index->createTag({"FECHA", "FECHA", "", true, false});
    index->createTag({"IMPORTE", "IMPORTE", "", false, false});
    // Here a delete or a recall must add or remove an entry although no field of the key has
    // changed.
    index->createTag({"PEND", "NOBRA+STR(CANT,4)", "!FACT .AND. !DELETED()", false, false});
    index->createTag({"IMPCANT", "STR(IMPORTE,12,2)+STR(CANT)", "", true, false});

    std::mt19937 rng(2024);
    std::vector<uint8_t> rec;
    // Two rounds of seven steps: append, update, delete or recall, append, pack, reindex, recall.
    // The first step appends, so the later draws of a record number never divide by a zero count.
    for (int step = 0; step < 14; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        int what = step % 7;
        if (what == 0 || what == 3) {
            for (int i = 0; i < 5000; ++i) {
                rec = table->blankRecord();
                setRow(*table, rec.data(), rng);
                table->append(rec.data());
            }
        } else if (what == 1) {
            for (int i = 0; i < 3000; ++i) {
                uint32_t r = 1 + rng() % table->recordCount();
                // Works on a copy, so what setRow() does not touch is carried over and the table's
                // own bytes stay unchanged until update().
                rec.assign(table->record(r), table->record(r) + table->schema().recordLength());
                setRow(*table, rec.data(), rng);
                table->update(r, rec.data());
            }
        } else if (what == 2) {
            for (int i = 0; i < 3000; ++i)
                table->setDeleted(1 + rng() % table->recordCount(), rng() % 3 != 0);
        } else if (what == 4) {
            table->pack();
        } else if (what == 5) {
            index->reindex();
        } else {
            // The pack two steps earlier has dropped the deleted records, so these recalls meet
            // live ones and must leave the tags as they are.
            for (int i = 0; i < 2000; ++i)
                table->recall(1 + rng() % table->recordCount());
        }
        expectTagsMatchTable(*table, *index);
        // Without this, the later steps would go on from an index already known to be wrong and
        // bury the first failure.
        if (HasFailure())
            return;
    }
    // Of the 20000 rows appended in four batches, more than 8000 must outlive the two packs, so
    // the checks above ran on tags of real size.
    EXPECT_GT(table->recordCount(), 8000u);
    table->zap();
    EXPECT_EQ(index->cursor("CLAVE").keyCount(), 0u);
}

// A tag built from the table (one tag, and all of a file at once) holds the keys in the order
// of their bytes, then of their records. Each case shapes how the keys differ: not at all,
// only in the last bytes of a long key, only past long stretches every key has the same,
// in a few values repeated thousands of times, bytes past 0x7F; each tag checked against a
// sort of the evaluated keys, with a FOR condition, unique and descending.
TEST(IndexTable, BuiltTagsOrderKeysByTheirBytesThenByRecord)
{
    struct Row {
        std::string text;
        double number;
        int day; // days after 1 Jan 2020; negative: blank date
    };
    std::mt19937 rng(77);
    const char *words[] = {"ÁRIDOS", "ACERO", "acero", "Ñandú", "ZANJA", "", "ÉTER", "cal"};
    struct Case {
        const char *name;
        int rows;
        std::function<Row(int)> row;
    };
    // In the second case 58 letters and 3 digits fill the 61-byte field exactly. 7919 and 900
    // share no factor, so the first 900 rows take each number from 100 to 999 once, and later rows
    // repeat them; row 1 gives 819.
    const std::vector<Case> cases = {
        {"todas iguales", 3000, [](int) { return Row{"MISMA CLAVE", 5, 3}; }},
        {"distintas sólo al final", 2500,
         [](int i) { return Row{std::string(58, 'x') + std::to_string(100 + (i * 7919) % 900), 1, 0}; }},
        {"distintas tras tramos iguales", 2600,
         [](int i) {
             // The texts differ in three places only, with 20 dashes between them: row 4 gives B,
             // b and 4. There are 3 x 5 x 7 = 105 different texts, so each comes back about 25
             // times.
             return Row{std::string(1, char('A' + i % 3)) + std::string(20, '-') + char('a' + (i / 3) % 5)
                            + std::string(20, '-') + std::to_string(i % 7),
                        double((i * 37) % 11) - 5, (i * 13) % 9};
         }},
        {"pocos valores repetidos", 5000,
         [&](int i) {
             // The pattern repeats every 40 rows, so 5000 rows hold each combination 125 times.
             // Every fourth row has a blank date.
             return Row{words[(i * 5) % 8], double((i * 31) % 5) - 2, (i % 4) == 3 ? -1 : i % 4};
         }},
        {"al azar", 4000,
         [&](int) {
             std::string t = words[rng() % 8];
             for (int n = int(rng() % 6); n > 0; --n)
                 t += char('0' + rng() % 10);
             return Row{t, double(int(rng() % 200001) - 100000) / 100, int(rng() % 3000) - 100};
         }},
        {"una fila", 1, [](int) { return Row{"SOLA", -0.5, 7}; }},
        {"ninguna fila", 0, [](int) { return Row{}; }},
    };
    // The single-row case leaves POSITIVO empty, because -0.5 fails its condition: a tag with no
    // entries over a table that has rows.
    const std::vector<TagDef> defs = {
        {"TEXTO", "TEXTO", "", false, false},
        {"NUM", "NUM", "", false, false},
        {"FECHA", "FECHA", "", false, false},
        {"MIXTA", "LEFT(TEXTO,9)+DTOS(FECHA)", "", false, false},
        {"UNICA", "TEXTO", "", false, true},
        {"BAJANDO", "NUM", "", true, false},
        {"POSITIVO", "TEXTO", "NUM > 0", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string path = (dir.folder() / "Orden.dbf").string();
        Table::create(path, "TEXTO,CHARACTER,61,0;NUM,NUMERIC,12,2;FECHA,DATE,8,0;");
        OpenOptions ex;
        ex.exclusive = true;
        auto table = Table::open(path, ex);
        for (int i = 0; i < c.rows; ++i) {
            const Row r = c.row(i);
            std::vector<uint8_t> rec = table->blankRecord();
            table->setValue(rec.data(), "TEXTO", Value::fromString(r.text));
            table->setValue(rec.data(), "NUM", Value::fromDouble(r.number));
            // Day 0 is 2458850, 1 Jan 2020, so day 31 gives 2458881, 1 Feb 2020.
            table->setValue(rec.data(), "FECHA", r.day < 0 ? Value::null() : Value::fromDate(2458850 + r.day));
            table->append(rec.data());
        }
        // The index is made after the rows are in, so each createTag() has to build its tag from
        // the whole table, not from appends as in the test above.
        auto index = IndexFile::openOrCreateStructural(*table);
        for (const TagDef &d : defs)
            index->createTag(d);
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "built one by one" : "reindexed");
            if (pass == 1)
                index->reindex();
            // expectTagsMatchTable() would not do here, since it expects an entry for each
            // included record and UNICA keeps one for each key.
            xbtest::checkTags(*table, *index);
        }
    }
}

TEST(IndexTable, TemporaryOrderIsCreatedUsedAndRemoved)
{
    TempDir dir;
    std::string path = (dir.folder() / "Temp.dbf").string();
    Table::create(path, kFields);
    auto table = Table::open(path, {});
    std::mt19937 rng(5);
    std::vector<uint8_t> rec;
    for (int i = 0; i < 300; ++i) {
        rec = table->blankRecord();
        setRow(*table, rec.data(), rng);
        table->append(rec.data());
    }
    std::string tmpPath;
    {
        auto tmp = IndexFile::createTemporary(*table, {"TMP", "NOMBRE+NOBRA", "FACT", false, false});
        tmpPath = tmp->path();
        EXPECT_EQ(fs::path(tmpPath).filename().string().substr(0, 6), "tmpidx");
        EXPECT_EQ(fs::path(tmpPath).extension(), ".cdx");
        // Same table and same tag name, yet the file must be a different one, so two temporary
        // orders can be open together.
        auto second = IndexFile::createTemporary(*table, {"TMP", "NOBRA", "", false, false});
        EXPECT_NE(second->path(), tmpPath);
        // Kept current while it is open.
        rec = table->blankRecord();
        setRow(*table, rec.data(), rng);
        // Forced to true because setRow() sets it in only about a third of the rows; otherwise the
        // FOR condition could keep the new row out and the check would not show that the tag
        // follows appends.
        table->setValue(rec.data(), "FACT", Value::fromBool(true));
        table->append(rec.data());
        expectTagsMatchTable(*table, *tmp);
        EXPECT_TRUE(fs::exists(tmpPath));
    }
    // Both index objects ended with the block above, and the file must go with them; the path was
    // copied out so it can still be tested here.
    EXPECT_FALSE(fs::exists(tmpPath));
}

TEST(IndexTable, TagsAreListedCreatedAndDroppedAndBadExpressionsLeaveNothing)
{
    TempDir dir;
    std::string path = (dir.folder() / "Lista.dbf").string();
    Table::create(path, kFields);
    auto table = Table::open(path, {});
    auto index = IndexFile::openOrCreateStructural(*table);
    index->createTag({"A", "NOBRA", "", false, false});
    index->createTag({"POR SUBCAP", "NOMBRE", "", false, false});
    index->createTag({"PROV+DESC", "NOBRA+NOMBRE", "", false, false});
    // The expression names a field the table lacks. The list compared below shows that the failed
    // tag left no entry and the three before it kept their names, blanks and plus signs included.
    EXPECT_THROW(index->createTag({"MAL", "NOEXISTE+1", "", false, false}), ExpressionError);
    std::vector<std::string> names;
    for (auto &d : index->tagDefs())
        names.push_back(d.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "POR SUBCAP", "PROV+DESC"}));
    // Tag names match without regard to case: "a" drops the tag created as "A".
    index->dropTag("a");
    EXPECT_FALSE(index->hasTag("A"));
    EXPECT_THROW(index->tag("A"), Error);
    // The structural index is found again by the table's name.
    index.reset();
    table.reset();
    IndexedTable t = openIndexed(path, {});
    ASSERT_NE(t.index, nullptr);
    EXPECT_EQ(t.index->tagDefs().size(), 2u);
}

TEST(IndexTable, DamagedIndexNamesTheFileAndReindexRepairsIt)
{
    TempDir dir;
    fs::path dbf = cdxtest::copyFixture("CODPRE", dir.folder());
    // Tag definitions are taken while the index is whole, and the block closes it before its bytes
    // are overwritten.
    std::vector<TagDef> defs;
    {
        IndexedTable t = openIndexed(dbf.string(), {});
        defs = t.index->tagDefs();
    }
    // Scribble over the middle of the index.
    {
        FILE *f = std::fopen((dir.folder() / "CODPRE.cdx").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // Overwrites bytes 3072 to 7167 and leaves those before them intact, so the index can
        // still be opened below, outside any try, and the damage shows only when the tags are
        // read.
        std::fseek(f, 6 * 512, SEEK_SET);
        std::string junk(4096, '\x55');
        std::fwrite(junk.data(), 1, junk.size(), f);
        std::fclose(f);
    }
    IndexedTable t = openIndexed(dbf.string(), {});
    bool sawError = false;
    for (const TagDef &d : defs) {
        try {
            // The result is thrown away: what counts is whether reading throws. A tag clear of the
            // damaged bytes may read well, so one error among all the tags is enough.
            walk(t.index->cursor(d.name));
            t.index->cdx().tag(d.name)->entries();
        } catch (const CorruptError &e) {
            sawError = true;
            EXPECT_NE(std::string(e.what()).find("CODPRE.cdx"), std::string::npos);
        }
    }
    EXPECT_TRUE(sawError);
    // Runs on the same open index that has just reported the damage, and must bring back the
    // reference order of each tag.
    t.index->reindex();
    for (const auto &ft : cdxtest::readTags("CODPRE"))
        EXPECT_EQ(walk(t.index->cursor(ft.name)), ft.order);
}

} // namespace
