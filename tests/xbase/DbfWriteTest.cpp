// Tables we write: every type round-trips, an independent reader agrees, memos reuse their
// blocks, pack/zap/recall and restructures keep what they must.

#include "DbfTestSupport.h"
#include "support/SpanishNumbers.h"

#include "xbase/Expression.h"
#include "xbase/FieldList.h"
#include "xbase/Table.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>

using namespace xbase;

namespace {

// The order matters: sampleRow and nullRow list their values in it, and the tests reach NOTES as
// field 7. Mixed-case type names are deliberate input for the parser.
const char *kAllTypes =
    "NAME,CHARACTER,20,0;QTY,NUMERIC,10,0;PRICE,numeric,16,4;WHEN,Date,8,0;DONE,LOGICAL,1,0;"
    "COUNT,INTEGER,4,0;RATE,DOUBLE,8,2;NOTES,MEMO,10,0;BLOB,BINARY,10,0;PIC,IMAGE,10,0;";

// Builds the values of row i from i alone, so a test can write a row and later call this again for
// what it expects to read.
std::vector<Value> sampleRow(int i)
{
    std::string blob;
    // At least 300 bytes, and since 7 is odd the low byte of k * 7 + i runs through all 256
    // values, zero and 0x1A included. A binary memo that stopped at some byte value would show up.
    for (int k = 0; k < 300 + i * 37; ++k)
        blob += char((k * 7 + i) & 0xFF);
    // The note grows from 18 bytes in Windows-1252 at i = 0 to 468 at i = 5: several 64-byte
    // blocks for the later rows, but less than one of 512. The picture is given its length of 10
    // so that its two closing zero bytes count, and every third row has none.
    return {
        Value::fromString("Fila ñ " + std::to_string(i)),
        Value::fromInt(i * 1000 - 5000),
        Value::fromDouble(-1234.5678 + i),
        Value::fromYmd(1999 + i, 1 + i % 12, 28),
        Value::fromBool(i % 2 == 0),
        Value::fromInt(-2147483647 + i),
        Value::fromDouble(3.25 * i),
        Value::fromString(std::string(size_t(10 + i * 90), 'x') + " áé€ fin"),
        Value::fromBytes(blob),
        Value::fromBytes(i % 3 == 0 ? std::string() : std::string("\x89PNG\r\n\x1a\n\0\0", 10)),
    };
}

// What an empty record reads back as, used both for writing and for comparing. Texts and memos
// come back as empty, not null, and the binary Integer and Double fields as 0; only number, date
// and logical fields written as text can be blank and so null.
std::vector<Value> nullRow()
{
    return {Value::fromString(""), Value(), Value(), Value(), Value(), Value::fromInt(0),
            Value::fromDouble(0), Value::fromString(""), Value::fromBytes(""), Value::fromBytes("")};
}

// Starts from a blank record, so a list shorter than the schema leaves the remaining fields blank.
// Returns the number of the new record.
uint32_t appendValues(Table &t, const std::vector<Value> &values)
{
    auto rec = t.blankRecord();
    for (size_t i = 0; i < values.size(); ++i)
        t.setValue(rec.data(), int(i), values[i]);
    return t.append(rec.data());
}

// Non-fatal checks, so one run shows all the wrong fields of a record.
void expectRow(Table &t, uint32_t recno, const std::vector<Value> &values)
{
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(t.value(recno, int(i)), values[i])
            << "record " << recno << " field " << t.schema()[i].name << ": "
            << t.value(recno, int(i)).debugString() << " vs " << values[i].debugString();
}

// The script goes to the shell between single quotes and so must not contain one; Python strings
// inside it need double quotes. Error output is merged into the result, so a missing module or a
// traceback appears in the failed comparison.
std::string runPython(const std::string &script)
{
    std::string cmd = "/usr/bin/python3 -c '" + script + "' 2>&1";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return "popen failed";
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    pclose(p);
    return out;
}

// pack needs the table opened this way; with the default shared opening it throws.
OpenOptions exclusive()
{
    OpenOptions o;
    o.exclusive = true;
    return o;
}

} // namespace

TEST(DbfWrite, EveryTypeRoundTripsWithBothBlockSizes)
{
    // A block size of 0 asks for the default, which is 64.
    for (uint16_t bs : {uint16_t(64), uint16_t(512), uint16_t(0)}) {
        SCOPED_TRACE(bs);
        dbftest::TempDir dir;
        Table::create(dir.file("Tipos.dbf"), kAllTypes, bs);
        EXPECT_TRUE(std::filesystem::exists(dir.file("Tipos.fpt")));
        {
            // The inner scope closes the table before it is opened again, so the values checked
            // below come from the files and not from the state of the Table that wrote them.
            auto t = Table::open(dir.file("tipos"));
            EXPECT_EQ(t->header().version, 0xF5);
            EXPECT_EQ(t->memoBlockSize(), bs ? bs : 64);
            for (int i = 0; i < 6; ++i)
                appendValues(*t, sampleRow(i));
            appendValues(*t, nullRow());
        }
        auto t = Table::open(dir.file("TIPOS.DBF"));
        ASSERT_EQ(t->recordCount(), 7u);
        for (int i = 0; i < 6; ++i)
            expectRow(*t, uint32_t(i + 1), sampleRow(i));
        expectRow(*t, 7, nullRow());
        // Memo pointers are ten digits, right-aligned, blank when empty (as other tools write).
        const uint8_t *rec = t->record(7);
        const FieldDesc &notes = t->schema()[7];
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(rec + notes.offset), 10), std::string(10, ' '));
        rec = t->record(1);
        std::string ptr(reinterpret_cast<const char *>(rec + notes.offset), 10);
        // Only blanks may stand before the number: the first non-blank character must also be the
        // first digit.
        EXPECT_EQ(ptr.find_first_not_of(' '), ptr.find_first_of("0123456789"));
    }
}

TEST(DbfWrite, IndependentReaderAgrees)
{
    dbftest::TempDir dir;
    Table::create(dir.file("Indep.dbf"),
                  "NAME,CHARACTER,20,0;QTY,NUMERIC,10,0;PRICE,NUMERIC,16,4;WHEN,DATE,8,0;"
                  "DONE,LOGICAL,1,0;COUNT,INTEGER,4,0;RATE,DOUBLE,8,2;NOTES,MEMO,10,0;",
                  512);
    {
        auto t = Table::open(dir.file("Indep.dbf"));
        for (int i = 0; i < 4; ++i) {
            auto v = sampleRow(i);
            // This table has just the first eight fields, so the binary memo and the picture are
            // left out.
            v.resize(8);
            appendValues(*t, v);
        }
        auto v = nullRow();
        v.resize(8);
        appendValues(*t, v);
        // Record 2 holds sampleRow(1), which is why "Fila ñ 1" is absent from the expected rows
        // and one deleted record is counted.
        t->deleteRecord(2);
    }
    // dbfread reads B as a double only in 0x30 tables; the parser below reads it as the
    // 8-byte double every FoxPro-family writer stores.
    std::string script =
        "import dbfread, struct\n"
        "class P(dbfread.FieldParser):\n"
        "    def parseB(self, field, data): return struct.unpack(\"<d\", data)[0]\n"
        "t = dbfread.DBF(\"" + dir.file("Indep.dbf") + "\", parserclass=P, load=True)\n"
        "print(t.encoding)\n"
        "for r in t.records: print(\"|\".join(repr(v) for v in r.values()))\n"
        "print(\"deleted\", len(t.deleted))\n";
    std::string out = runPython(script);
    // The rows for i = 0, 2 and 3, then the empty one. For i = 2, for example, QTY is 2 * 1000 -
    // 5000 = -3000, WHEN is 28 March 2001 and RATE is 3.25 * 2 = 6.5. The reader shows the blank
    // memo pointer as None.
    std::string want =
        "cp1252\n"
        "'Fila ñ 0'|-5000|-1234.5678|datetime.date(1999, 1, 28)|True|-2147483647|0.0|'" +
        std::string(10, 'x') + " áé€ fin'\n"
        "'Fila ñ 2'|-3000|-1232.5678|datetime.date(2001, 3, 28)|True|-2147483645|6.5|'" +
        std::string(190, 'x') + " áé€ fin'\n"
        "'Fila ñ 3'|-2000|-1231.5678|datetime.date(2002, 4, 28)|False|-2147483644|9.75|'" +
        std::string(280, 'x') + " áé€ fin'\n"
        "''|None|None|None|None|0|0.0|None\n"
        "deleted 1\n";
    EXPECT_EQ(out, want);
}

TEST(DbfWrite, TextsAreWindows1252AndForeignCharactersAreRefused)
{
    dbftest::TempDir dir;
    Table::create(dir.file("Textos.dbf"), "TXT,CHARACTER,12,0;NOTA,MEMO,10,0;", 64);
    auto t = Table::open(dir.file("Textos.dbf"));
    auto rec = t->blankRecord();
    // These eight characters take 14 bytes in UTF-8 but eight in Windows-1252, so they fit the
    // 12-byte field. The length is checked after conversion, and four blanks fill the rest.
    t->setValue(rec.data(), 0, Value::fromString("Año €Šœÿ"));
    uint32_t r = t->append(rec.data());
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(t->record(r) + 1), 12),
              std::string("A\xF1o \x80\x8A\x9C\xFF    "));
    EXPECT_EQ(t->value(r, 0), Value::fromString("Año €Šœÿ"));
    for (const char *bad : {"日本", "Ω", "emoji 😀"}) {
        // Caught by hand, not with EXPECT_THROW, because the message matters too: it has to name
        // the table and the field.
        try {
            t->setValue(rec.data(), 0, Value::fromString(bad));
            ADD_FAILURE() << "accepted " << bad;
        } catch (const Error &e) {
            EXPECT_NE(std::string(e.what()).find("no se puede guardar en Textos.TXT"), std::string::npos)
                << e.what();
        }
        EXPECT_THROW(t->setValue(rec.data(), 1, Value::fromString(bad)), Error);
    }
    // A lead byte without its second byte is refused like a foreign character, not stored as it
    // is.
    EXPECT_THROW(t->setValue(rec.data(), 0, Value::fromString("\xC3")), Error);  // broken UTF-8
    // Texts longer than the field are cut at the field length.
    t->setValue(rec.data(), 0, Value::fromString("abcdefghijklmnop"));
    // readField works on the buffer alone, so the cut can be checked without appending the record.
    EXPECT_EQ(readField(t->schema()[0], rec.data()), Value::fromString("abcdefghijkl"));
}

TEST(DbfWrite, CodepageTables)
{
    EXPECT_EQ(cp1252Upper(uint8_t('a')), 'A');
    EXPECT_EQ(cp1252Upper(0xE1), 0xC1);  // á
    EXPECT_EQ(cp1252Upper(0xF1), 0xD1);  // ñ
    EXPECT_EQ(cp1252Upper(0x9A), 0x8A);  // š
    // The distance between the cases is not constant: 0x20 for á, 0x10 for š and 0x60 for ÿ, so no
    // single offset can serve.
    EXPECT_EQ(cp1252Upper(0xFF), 0x9F);  // ÿ
    EXPECT_EQ(cp1252Upper(0xF7), 0xF7);  // ÷ stays
    EXPECT_EQ(cp1252Upper(0xDF), 0xDF);  // ß stays
    EXPECT_EQ(cp1252Lower(0xC9), 0xE9);  // É
    EXPECT_EQ(cp1252Lower(0xD7), 0xD7);  // × stays
    // Whatever cp1252Upper changes must come back through cp1252Lower, so two small letters can
    // never share one capital. Bytes that stay the same are skipped.
    for (int c = 0; c < 256; ++c) {
        if (cp1252Upper(uint8_t(c)) != c) {
            EXPECT_EQ(cp1252Lower(cp1252Upper(uint8_t(c))), c) << c;
        }
    }
    std::string all;
    // Byte 0 is left out. The other 255 must survive the trip to UTF-8 and back, including the
    // five that Windows-1252 leaves unassigned.
    for (int c = 1; c < 256; ++c)
        all += char(c);
    EXPECT_EQ(utf8ToCp1252(toUtf8(all)), all);
    EXPECT_EQ(toUtf8("\xA4\xA5\x80\xB5", Codepage::Oem850), "ñÑÇÁ");
}

TEST(DbfWrite, NumbersThatDoNotFitAreRefused)
{
    dbftest::TempDir dir;
    // The width counts the sign and the point: A holds from -9.99 to 99.99 and B from -99 to 999.
    Table::create(dir.file("N.dbf"), "A,NUMERIC,5,2;B,NUMERIC,3,0;C,INTEGER,4,0;", 0);
    auto t = Table::open(dir.file("N.dbf"));
    auto rec = t->blankRecord();
    // Rounding comes before the check of the width: 99.994 becomes 99.99, which takes exactly the
    // five characters.
    t->setValue(rec.data(), 0, Value::fromDouble(99.994));
    EXPECT_EQ(readField(t->schema()[0], rec.data()), Value::fromDouble(99.99));
    t->setValue(rec.data(), 0, Value::fromDouble(-0.001));
    // A negative value that rounds to zero loses its sign, so no "-0.00" gets into the file.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(rec.data() + 1), 5), " 0.00");
    // 100.00 needs six characters in a field of five, -100 four in a field of three, and 2 to the
    // 40th is beyond 32 bits. Unlike texts, numbers are refused and not cut, since fewer digits
    // would be another number.
    EXPECT_THROW(t->setValue(rec.data(), 0, Value::fromDouble(100.0)), Error);
    EXPECT_THROW(t->setValue(rec.data(), 1, Value::fromInt(-100)), Error);
    EXPECT_THROW(t->setValue(rec.data(), 2, Value::fromInt(1LL << 40)), Error);
    // The kind of value must match the field: a text is refused even when it reads as a number.
    EXPECT_THROW(t->setValue(rec.data(), 1, Value::fromString("12")), Error);
}

// On a Spanish system the C library writes "1,50": a table must still get "1.50", which is
// what the file format and every other program read, and keys and expressions likewise.
TEST(DbfWrite, NumbersKeepTheirPointUnderASpanishSystemLocale)
{
    bvtest::SpanishNumbers spanish;
    // When the Spanish setting is not active the test is skipped, not passed: where the C library
    // writes a point anyway, the checks below would prove nothing.
    if (!spanish.active())
        GTEST_SKIP() << spanish.missing();
    dbftest::TempDir dir;
    Table::create(dir.file("N.dbf"), "A,NUMERIC,10,2;B,NUMERIC,20,3;", 0);
    auto t = Table::open(dir.file("N.dbf"));
    auto rec = t->blankRecord();
    t->setValue(rec.data(), 0, Value::fromDouble(1234.5));
    t->setValue(rec.data(), 1, Value::fromDouble(-0.0001));
    // A fills bytes 1 to 10 of the record, after the delete mark, and B bytes 11 to 30.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(rec.data() + 1), 10), "   1234.50");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(rec.data() + 11), 20), std::string(15, ' ') + "0.000");
    EXPECT_EQ(readField(t->schema()[0], rec.data()), Value::fromDouble(1234.5));
    EXPECT_EQ(Value::fromDouble(2.5).debugString(), "2.5");

    char buf[64];
    // The return value is the number of characters, here the full width of 8, and exactly that
    // many are read from the buffer.
    ASSERT_EQ(formatFixed(3.14159, 2, 8, buf, sizeof buf), 8);
    EXPECT_EQ(std::string(buf, 8), "    3.14");
    // A number longer than fifteen digits in an expression goes the long way.
    RecordContext ctx{&t->schema(), rec.data(), 1};
    // At this size neighbouring doubles lie 0.25 apart, so .75 is held exactly and the comparison
    // can be strict. A conversion that expected a comma would stop at the point and lose the
    // fraction.
    EXPECT_EQ(Expression::compile("1234567890123456.75", t->schema()).evalNumber(ctx), 1234567890123456.75);
}

TEST(DbfWrite, MemoEditsTakeFreshBlocksAndReuseTheOnesGivenUp)
{
    for (uint16_t bs : {uint16_t(64), uint16_t(512)}) {
        SCOPED_TRACE(bs);
        dbftest::TempDir dir;
        Table::create(dir.file("M.dbf"), "ID,INTEGER,4,0;NOTA,MEMO,10,0;FOTO,BINARY,10,0;", bs);
        auto t = Table::open(dir.file("M.dbf"));
        auto rec = t->blankRecord();
        t->setValue(rec.data(), 1, Value::fromString(std::string(1000, 'a')));
        uint32_t r1 = t->append(rec.data());
        // The same buffer serves for both records. Setting the memo again gives the second one
        // blocks of its own; otherwise both would name the same text.
        t->setValue(rec.data(), 1, Value::fromString("otro"));
        uint32_t r2 = t->append(rec.data());
        const auto fpt = dir.file("M.fpt");
        auto grown = std::filesystem::file_size(fpt);
        const uint32_t block1 = t->memoBlock(t->record(r1), 1);

        // An edit never writes over the blocks its record still names: a crash before the
        // record is written must leave the old value readable.
        t->readRecord(r1, rec.data());
        t->setValue(rec.data(), 1, Value::fromString(std::string(500, 'b')));
        // setValue stores the text at once and changes the pointer in the buffer only. The record
        // in the table goes on naming block1 until update writes the buffer.
        EXPECT_NE(t->memoBlock(rec.data(), 1), block1);
        EXPECT_EQ(t->value(r1, 1), Value::fromString(std::string(1000, 'a')));
        t->update(r1, rec.data());
        const uint32_t block2 = t->memoBlock(t->record(r1), 1);
        EXPECT_NE(block2, block1);
        EXPECT_EQ(t->value(r1, 1), Value::fromString(std::string(500, 'b')));
        // Once the record names the new blocks the old ones are free for the next edit, so
        // editing back and forth does not grow the file.
        grown = std::filesystem::file_size(fpt);
        // Each round can use the blocks given up by the round before, while those of the current
        // text stay untouched. The last round, i = 3, leaves 403 letters 'g' in record r1, which
        // the checks further down count on.
        for (int i = 0; i < 4; ++i) {
            t->readRecord(r1, rec.data());
            t->setValue(rec.data(), 1, Value::fromString(std::string(400 + i, char('d' + i))));
            t->update(r1, rec.data());
            EXPECT_EQ(t->value(r1, 1), Value::fromString(std::string(400 + i, char('d' + i))));
        }
        EXPECT_EQ(std::filesystem::file_size(fpt), grown);
        const uint32_t block3 = t->memoBlock(t->record(r1), 1);
        // The text has ended up in one of the two places it had before, not in a third.
        EXPECT_TRUE(block3 == block1 || block3 == block2);

        // An edit that is never written leaves the stored memo alone.
        t->readRecord(r1, rec.data());
        // The buffer is dropped without update, so the record keeps its old pointer and its old
        // text.
        t->setValue(rec.data(), 1, Value::fromString("descartado"));
        EXPECT_EQ(t->value(r1, 1), Value::fromString(std::string(403, 'g')));

        // Longer: new blocks at the end.
        t->readRecord(r2, rec.data());
        t->setValue(rec.data(), 1, Value::fromString(std::string(3000, 'c')));
        // All bytes are zero, so the length read back cannot come from looking for an end mark.
        t->setValue(rec.data(), 2, Value::fromBytes(std::string(700, '\0')));
        t->update(r2, rec.data());
        EXPECT_GT(std::filesystem::file_size(fpt), grown);
        EXPECT_EQ(t->value(r2, 1), Value::fromString(std::string(3000, 'c')));
        EXPECT_EQ(t->value(r2, 2), Value::fromBytes(std::string(700, '\0')));
        // The new blocks for r2 must not run over those of r1.
        EXPECT_EQ(t->value(r1, 1), Value::fromString(std::string(403, 'g')));
        // Emptied memo: blank pointer.
        t->readRecord(r2, rec.data());
        t->setValue(rec.data(), 1, Value());
        t->update(r2, rec.data());
        // memoBlock gives 0 for a blank pointer, and the value is then an empty text even though
        // null was stored.
        EXPECT_EQ(t->memoBlock(t->record(r2), 1), 0u);
        EXPECT_EQ(t->value(r2, 1), Value::fromString(""));
    }
}

TEST(DbfWrite, DeleteRecallPackZap)
{
    dbftest::TempDir dir;
    Table::create(dir.file("P.dbf"), "ID,NUMERIC,5,0;NOTA,MEMO,10,0;", 64);
    {
        auto t = Table::open(dir.file("P.dbf"));
        for (int i = 1; i <= 10; ++i) {
            auto rec = t->blankRecord();
            t->setValue(rec.data(), 0, Value::fromInt(i));
            t->setValue(rec.data(), 1, Value::fromString("nota " + std::to_string(i)));
            t->append(rec.data());
        }
        for (uint32_t r : {2u, 3u, 7u, 10u})
            t->deleteRecord(r);
        // Takes back one of the four marks, so 2, 7 and 10 are the records pack must drop.
        t->recall(3);
        EXPECT_TRUE(t->isDeleted(2));
        EXPECT_FALSE(t->isDeleted(3));
        EXPECT_THROW(t->pack(), Error);  // shared
    }
    auto t = Table::open(dir.file("P.dbf"), exclusive());
    t->pack();
    ASSERT_EQ(t->recordCount(), 7u);
    std::vector<int64_t> ids;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
        ids.push_back(t->value(r, 0).toInt());
        // The note is compared with the ID in the same record, because the record numbers shift in
        // packing: ID 4 becomes record 3. Memos must move along with their records.
        EXPECT_EQ(t->value(r, 1), Value::fromString("nota " + std::to_string(ids.back())));
        EXPECT_FALSE(t->isDeleted(r));
    }
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 3, 4, 5, 6, 8, 9}));
    // A record takes 1 + 5 + 10 = 16 bytes, so the file is the header, 7 * 16 = 112 bytes and one
    // closing byte. Anything longer would mean that the dropped records still take up room.
    EXPECT_EQ(std::filesystem::file_size(dir.file("P.dbf")),
              t->header().headerLength + 7u * t->schema().recordLength() + 1);
    t->zap();
    EXPECT_EQ(t->recordCount(), 0u);
    auto rec = t->blankRecord();
    t->setValue(rec.data(), 0, Value::fromInt(42));
    t->setValue(rec.data(), 1, Value::fromString("tras zap"));
    // After zap the numbering starts again at 1, and memos can be stored as before.
    EXPECT_EQ(t->append(rec.data()), 1u);
    // The exclusive opening has to end before the table can be opened a second time.
    t.reset();
    auto again = Table::open(dir.file("P.dbf"));
    EXPECT_EQ(again->recordCount(), 1u);
    EXPECT_EQ(again->value(1, "NOTA"), Value::fromString("tras zap"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("P.$tmp")));
}

TEST(DbfWrite, AddAndDropColumnsKeepValues)
{
    dbftest::TempDir dir;
    Table::create(dir.file("DETOFERTA.dbf"), "CODIGO,CHARACTER,10,0;CANT,NUMERIC,12,3;", 0);
    {
        auto t = Table::open(dir.file("DETOFERTA.dbf"));
        // Record n holds the values of i = n - 1, so record 10 has "C9" and 9 * 1.5 = 13.5.
        for (int i = 0; i < 50; ++i) {
            auto rec = t->blankRecord();
            t->setValue(rec.data(), 0, Value::fromString("C" + std::to_string(i)));
            t->setValue(rec.data(), 1, Value::fromDouble(i * 1.5));
            t->append(rec.data());
        }
        t->deleteRecord(5);
    }
    FieldDesc pr{"pr_1", FieldType::Double, 8, 2};
    FieldDesc nota{"NOTA", FieldType::Memo, 10, 0};
    // The scope above has closed the table before its structure is changed. The name in another
    // case must lead to the same file.
    Table::addColumns(dir.file("detoferta.dbf"), {pr, nota});
    {
        auto t = Table::open(dir.file("DETOFERTA.dbf"));
        ASSERT_EQ(t->schema().size(), 4u);
        // The field was given as "pr_1"; names are stored in capitals.
        EXPECT_EQ(t->schema()[2].name, "PR_1");
        // The table began without memo fields, and adding one changes its version byte.
        EXPECT_EQ(t->header().version, 0xF5);
        ASSERT_EQ(t->recordCount(), 50u);
        // The change of structure must keep deleted records, with their marks and numbers, unlike
        // pack.
        EXPECT_TRUE(t->isDeleted(5));
        EXPECT_EQ(t->value(10, 0), Value::fromString("C9"));
        EXPECT_EQ(t->value(10, 1), Value::fromDouble(13.5));
        // In existing records an added Double reads as 0, not null, and an added memo as empty.
        EXPECT_EQ(t->value(10, 2), Value::fromDouble(0));
        EXPECT_EQ(t->value(10, 3), Value::fromString(""));
        auto rec = t->blankRecord();
        t->readRecord(10, rec.data());
        t->setValue(rec.data(), 2, Value::fromDouble(7.25));
        t->setValue(rec.data(), 3, Value::fromString("memo nuevo"));
        t->update(10, rec.data());
    }
    EXPECT_THROW(Table::addColumns(dir.file("DETOFERTA.dbf"), {pr}), Error);  // exists
    Table::dropColumns(dir.file("DETOFERTA.dbf"), {"CANT"});
    {
        auto t = Table::open(dir.file("DETOFERTA.dbf"));
        ASSERT_EQ(t->schema().size(), 3u);
        // Fields are fetched by name here because dropping CANT moved them: PR_1 was field 2 and
        // is now 1.
        EXPECT_EQ(t->value(10, "PR_1"), Value::fromDouble(7.25));
        EXPECT_EQ(t->value(10, "NOTA"), Value::fromString("memo nuevo"));
    }
    // With the last memo field gone, the version byte goes back to that of a plain table and the
    // memo file is removed.
    Table::dropColumns(dir.file("DETOFERTA.dbf"), {"nota", "PR_1"});
    auto t = Table::open(dir.file("DETOFERTA.dbf"));
    EXPECT_EQ(t->header().version, 0x03);
    EXPECT_FALSE(std::filesystem::exists(dir.file("DETOFERTA.fpt")));
    EXPECT_EQ(t->value(50, 0), Value::fromString("C49"));
    // CODIGO is by now the only column, and NOEXISTE names none. Both calls must throw; they are
    // made while t still has the table open.
    EXPECT_THROW(Table::dropColumns(dir.file("DETOFERTA.dbf"), {"CODIGO"}), Error);
    EXPECT_THROW(Table::dropColumns(dir.file("DETOFERTA.dbf"), {"NOEXISTE"}), Error);
}

TEST(DbfWrite, CopyStructureMakesAnEmptyFreeTable)
{
    dbftest::TempDir dir;
    Table::copyStructure(dbftest::fixtureDir() + "/PARTES.dbf", dir.file("Copia.dbf"));
    auto t = Table::open(dir.file("Copia.dbf"));
    EXPECT_EQ(t->recordCount(), 0u);
    // The lowest bit of the table flags must be clear in the copy.
    EXPECT_EQ(t->header().tableFlags & 1, 0);
    EXPECT_EQ(t->memoBlockSize(), 64);
    EXPECT_EQ(formatFieldList(t->schema()),
              "NOBRA,CHARACTER,8,0;NUMPRE,CHARACTER,4,0;TIPO,CHARACTER,1,0;DATA,DATE,8,0;"
              "NUMPART,NUMERIC,10,0;IMPORTE,NUMERIC,16,4;FACT,LOGICAL,1,0;CANT,INTEGER,4,0;"
              "DESCRIP,CHARACTER,40,0;NOTAS,MEMO,10,0;FOTO,BINARY,10,0;");
    // An existing target is never overwritten, and a name that differs only in case counts as the
    // same table.
    EXPECT_THROW(Table::copyStructure(dbftest::fixtureDir() + "/PARTES.dbf", dir.file("copia.DBF")), Error);
}

TEST(DbfWrite, FieldListText)
{
    // Blanks around the parts are dropped and names go to capitals. Dates and memos have fixed
    // lengths, so the 0 and the 4 given here turn into 8 and 10.
    Schema s = parseFieldList("categ,character,3,0; Descrip , Character ,50,0;F,date,0,0;M,memo,4,0;");
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0].name, "CATEG");
    EXPECT_EQ(s[1].length, 50);
    EXPECT_EQ(s[2].length, 8);
    EXPECT_EQ(s[3].length, 10);
    // The extra 1 is the delete mark before the first field, which makes 72 bytes in all.
    EXPECT_EQ(s.recordLength(), 1u + 3 + 50 + 8 + 10);
    // In order: an unknown type, a length of 0, one above 255, three decimals without room for a
    // digit and the point, the same name twice in different case, a name that is too long, a name
    // starting with a digit, a length that is no number, an empty list and a field with its parts
    // missing.
    for (const char *bad : {"A,TEXT,10,0;", "A,CHARACTER,0,0;", "A,CHARACTER,256,0;",
                            "A,NUMERIC,4,3;", "A,CHARACTER,5,0;a,DATE,8,0;", "DEMASIADOLARGO,LOGICAL,1,0;",
                            "1A,LOGICAL,1,0;", "A,NUMERIC,x,0;", "", "A;"})
        EXPECT_THROW(parseFieldList(bad), Error) << bad;
}

TEST(DbfWrite, RecordPastTheCountIsIgnoredAndOverwritten)
{
    // A crash between writing an appended record and counting it leaves bytes past the
    // count: the table still opens with the old count and the next append takes the place.
    dbftest::TempDir dir;
    Table::create(dir.file("C.dbf"), "A,CHARACTER,4,0;", 0);
    {
        auto t = Table::open(dir.file("C.dbf"));
        auto rec = t->blankRecord();
        t->setValue(rec.data(), 0, Value::fromString("uno"));
        t->append(rec.data());
    }
    std::string bytes = dbftest::readFile(dir.file("C.dbf"));
    // Takes off the closing 0x1A, then adds a whole record, the blank mark and four letters, with
    // a new closing byte. The count in the header still says 1.
    bytes.pop_back();
    bytes += " xxxx\x1A";
    dbftest::writeFile(dir.file("C.dbf"), bytes);
    auto t = Table::open(dir.file("C.dbf"));
    EXPECT_EQ(t->recordCount(), 1u);
    auto rec = t->blankRecord();
    t->setValue(rec.data(), 0, Value::fromString("dos"));
    // The new record gets number 2, so it lands on the stray bytes and not after them.
    EXPECT_EQ(t->append(rec.data()), 2u);
    EXPECT_EQ(t->value(2, 0), Value::fromString("dos"));
}

namespace {

// Writes each call down as one line of text, so the order of the calls can be compared as well. A
// change shows the delete mark before both the old and the new value, which makes deleting and
// recalling visible as changes.
struct RecordingMaintainer : IndexMaintainer {
    std::vector<std::string> calls;
    void recordAppended(Table &t, uint32_t recno, const uint8_t *rec) override
    {
        calls.push_back("append " + std::to_string(recno) + " " + t.value(rec, 0).debugString());
    }
    void recordChanged(Table &t, uint32_t recno, const uint8_t *oldRec, const uint8_t *newRec) override
    {
        calls.push_back("change " + std::to_string(recno) + " " + char(oldRec[0]) +
                        t.value(oldRec, 0).debugString() + "->" + char(newRec[0]) +
                        t.value(newRec, 0).debugString());
    }
    void rebuild(Table &t) override { calls.push_back("rebuild " + std::to_string(t.recordCount())); }
};

} // namespace

TEST(DbfWrite, IndexMaintainersSeeEveryWrite)
{
    dbftest::TempDir dir;
    Table::create(dir.file("I.dbf"), "K,CHARACTER,3,0;", 0);
    OpenOptions ex;
    ex.exclusive = true;
    auto t = Table::open(dir.file("I.dbf"), ex);
    RecordingMaintainer m;
    // The table keeps a plain pointer to m, which is destroyed before t, so it has to be taken off
    // again before the test ends.
    t->addIndexMaintainer(&m);
    auto rec = t->blankRecord();
    for (const char *k : {"a", "b", "c"}) {
        t->setValue(rec.data(), 0, Value::fromString(k));
        t->append(rec.data());
    }
    t->setValue(rec.data(), 0, Value::fromString("z"));
    t->update(2, rec.data());
    t->deleteRecord(1);
    t->deleteRecord(1);  // already deleted: no change to report
    t->recall(1);
    t->deleteRecord(3);
    // Record 3 is the only one still marked, so pack leaves two records and reports one rebuild,
    // not a change for each record. zap then reports a rebuild with 0.
    t->pack();
    t->zap();
    t->removeIndexMaintainer(&m);
    // After the removal nothing may be reported, so this append is absent from the expected calls.
    t->append(rec.data());
    // In "change 1  a->*a" the second blank before the a is the old delete mark, blank for a live
    // record, and the star is the new one.
    EXPECT_EQ(m.calls, (std::vector<std::string>{"append 1 a", "append 2 b", "append 3 c",
                                                 "change 2  b-> z", "change 1  a->*a",
                                                 "change 1 *a-> a", "change 3  c->*c",
                                                 "rebuild 2", "rebuild 0"}));
}

TEST(DbfWrite, Oem850TablesAreReadOnly)
{
    dbftest::TempDir dir;
    Table::create(dir.file("Viejo.dbf"), "TXT,CHARACTER,4,0;", 0);
    {
        auto t = Table::open(dir.file("Viejo.dbf"));
        auto rec = t->blankRecord();
        t->append(rec.data());
    }
    std::string bytes = dbftest::readFile(dir.file("Viejo.dbf"));
    bytes[29] = 0x02;  // code page mark: OEM 850
    // Counting back from the end, the last byte is the closing one and the four before it are the
    // text of the only record. Its delete mark stays as it was.
    size_t at = bytes.size() - 1 - 4;
    bytes.replace(at, 4, "\xA4\x80\xB5\x20");
    dbftest::writeFile(dir.file("Viejo.dbf"), bytes);
    auto t = Table::open(dir.file("Viejo.dbf"));
    EXPECT_EQ(t->codepage(), Codepage::Oem850);
    // Nobody asked for read-only here: the code page mark alone decides it, and append must throw.
    EXPECT_TRUE(t->readOnly());
    // The text is converted from the table's own code page, and its closing blank is dropped.
    EXPECT_EQ(t->value(1, 0), Value::fromString("ñÇÁ"));
    auto rec = t->blankRecord();
    EXPECT_THROW(t->append(rec.data()), Error);
}
