// Writing in bulk while the table is locked whole: other handles and processes keep seeing
// the table as it was, then every row and every tag at once when the lock goes; changes and
// deletions under the lock reach the tags too; a process killed under the lock leaves a table
// that opens and reindexes.

#include "xbase/Error.h"
#include "xbase/Index.h"

#include "DbfTestSupport.h"
#include "IndexCheckSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
namespace fs = std::filesystem;

namespace {

using dbftest::TempDir;

std::string makeTable(const fs::path &dir)
{
    std::string path = (dir / "Lineas.dbf").string();
    Table::create(path, "NUM,NUMERIC,7,0;NOMBRE,CHARACTER,12,0;IMPORTE,NUMERIC,10,2;NOTA,MEMO,10,0;");
    auto t = Table::open(path, {});
    auto idx = IndexFile::openOrCreateStructural(*t);
    idx->createTag({"NUM", "NUM", "", false, false});
    idx->createTag({"NOMBRE", "NOMBRE+STR(NUM,7)", "", false, false});
    idx->createTag({"IMPORTE", "IMPORTE", "", true, false});
    idx->createTag({"VIVOS", "NOMBRE", "!DELETED()", false, false});
    return path;
}

std::vector<uint8_t> row(Table &t, int num, std::mt19937 &rng)
{
    std::vector<uint8_t> rec = t.blankRecord();
    t.setValue(rec.data(), "NUM", Value::fromInt(num));
    t.setValue(rec.data(), "NOMBRE", Value::fromString("N" + std::to_string(rng() % 5000)));
    t.setValue(rec.data(), "IMPORTE", Value::fromDouble(double(rng() % 10000000) / 100));
    return rec;
}

void appendRows(Table &t, int from, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    for (int i = 0; i < count; ++i) {
        auto rec = row(t, from + i, rng);
        t.append(rec.data());
    }
}

using xbtest::checkTags;

std::string fileBytes(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lowers the bound on held-back keys kept in memory for one test.
struct HeldBackLimit {
    explicit HeldBackLimit(size_t bytes) : previous(CdxFile::setHeldBackLimit(bytes)) {}
    ~HeldBackLimit() { CdxFile::setHeldBackLimit(previous); }
    size_t previous;
};

int exitCode(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

} // namespace

TEST(BulkWrite, RowsAppendedUnderTheFileLockAppearWholeWhenItGoes)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    IndexedTable writer = openIndexed(path, {});
    IndexedTable reader = openIndexed(path, {});
    appendRows(*writer.table, 1, 300, 1);
    CdxCursor byName = reader.index->cursor("NOMBRE");
    ASSERT_TRUE(byName.first()); // the reader caches pages of the table as it was

    writer.table->lockFile();
    EXPECT_TRUE(writer.table->bulk());
    appendRows(*writer.table, 301, 20000, 2);
    // Changes and deletions under the lock: keys move within every tag, and out of VIVOS.
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        const uint32_t r = 1 + rng() % writer.table->recordCount();
        auto rec = row(*writer.table, int(r), rng);
        writer.table->update(r, rec.data());
        if (i % 5 == 0)
            writer.table->deleteRecord(r);
    }
    // The writer reads its own rows, through the table and through its index.
    EXPECT_EQ(writer.table->recordCount(), 20300u);
    EXPECT_EQ(writer.table->value(20300, "NUM").toInt(), 20300);
    CdxCursor own = writer.index->cursor("NUM");
    EXPECT_EQ(own.keyCount(), 20300u);

    // Meanwhile another process sees the table as it was before the lock, whole, and cannot
    // write it.
    pid_t pid = ::fork();
    if (pid == 0) {
        try {
            IndexedTable other = openIndexed(path, {});
            if (other.table->recordCount() != 300 || other.index->cursor("NUM").keyCount() != 300)
                ::_exit(1);
            try {
                other.table->lockRecord(1);
                ::_exit(2);
            } catch (const LockError &) {
            }
            ::_exit(0);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(3);
        }
    }
    EXPECT_EQ(exitCode(pid), 0);
    reader.table->refresh();
    EXPECT_EQ(reader.table->recordCount(), 300u);
    EXPECT_EQ(byName.keyCount(), 300u);

    writer.table->unlockFile();
    EXPECT_FALSE(writer.table->bulk());
    // The handle that cached the old pages, and a fresh process, see every row and key.
    EXPECT_EQ(byName.keyCount(), 20300u);
    checkTags(*reader.table, *reader.index);
    pid = ::fork();
    if (pid == 0) {
        IndexedTable other = openIndexed(path, {});
        ::_exit(other.table->recordCount() == 20300 && other.index->cursor("VIVOS").keyCount() > 0 ? 0 : 1);
    }
    EXPECT_EQ(exitCode(pid), 0);
    // Ordinary shared writes go on from there.
    appendRows(*reader.table, 20301, 10, 4);
    checkTags(*writer.table, *writer.index);
}

// Changed records wait with their keys: another process reads the records and the tags as
// they were, in agreement, memos included, until the lock goes; then both as changed.
TEST(BulkWrite, RecordsChangedUnderTheFileLockStayOutOfSightWithTheirKeys)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    IndexedTable writer = openIndexed(path, {});
    appendRows(*writer.table, 1, 400, 1);
    for (uint32_t r = 1; r <= 400; r += 7) {
        auto rec = std::vector<uint8_t>(writer.table->record(r), writer.table->record(r) + writer.table->schema().recordLength());
        writer.table->setValue(rec.data(), "NOTA", Value::fromString("antes " + std::to_string(r)));
        writer.table->update(r, rec.data());
    }

    // What another process sees: the records and the keys agree, and the record count,
    // the names and the memos are those expected.
    auto seenFromOutside = [&](bool changed) {
        pid_t pid = ::fork();
        if (pid == 0) {
            try {
                IndexedTable other = openIndexed(path, {});
                if (!xbtest::tagsAgree(*other.table, *other.index))
                    ::_exit(1);
                if (other.table->recordCount() != (changed ? 401u : 400u))
                    ::_exit(2);
                CdxCursor byName = other.index->cursor("VIVOS");
                if (byName.seek(other.index->tag("VIVOS").keyFromValues({Value::fromString("CAMBIADO")})) != changed)
                    ::_exit(3);
                for (uint32_t r = 1; r <= 400; r += 7) {
                    const std::string want = (changed ? "despues " : "antes ") + std::to_string(r);
                    if (other.table->value(r, "NOTA").text() != want)
                        ::_exit(4);
                    if (other.table->isDeleted(r) != (changed && r % 2 == 0))
                        ::_exit(5);
                }
                ::_exit(0);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                ::_exit(6);
            }
        }
        return exitCode(pid);
    };
    EXPECT_EQ(seenFromOutside(false), 0);

    writer.table->lockFile();
    std::mt19937 rng(8);
    for (uint32_t r = 1; r <= 400; r += 7) {
        auto rec = row(*writer.table, int(r), rng);
        writer.table->setValue(rec.data(), "NOMBRE", Value::fromString("CAMBIADO"));
        writer.table->setValue(rec.data(), "NOTA", Value::fromString("despues " + std::to_string(r)));
        writer.table->update(r, rec.data());
        if (r % 2 == 0)
            writer.table->deleteRecord(r);
    }
    auto extra = row(*writer.table, 401, rng);
    writer.table->append(extra.data());
    // The writer reads its own changes back.
    EXPECT_EQ(writer.table->value(8, "NOMBRE").text(), "CAMBIADO");
    EXPECT_TRUE(writer.table->isDeleted(8));
    EXPECT_EQ(writer.table->value(8, "NOTA").text(), "despues 8");
    checkTags(*writer.table, *writer.index);
    EXPECT_EQ(seenFromOutside(false), 0);

    writer.table->flush(); // written with the lock still held
    EXPECT_EQ(seenFromOutside(true), 0);
    writer.table->unlockFile();
    EXPECT_EQ(seenFromOutside(true), 0);
}

TEST(BulkWrite, FlushAndCloseWriteTheBulkWithTheLockStillHeld)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    IndexedTable reader = openIndexed(path, {});
    {
        IndexedTable writer = openIndexed(path, {});
        writer.table->lockFile();
        appendRows(*writer.table, 1, 500, 5);
        // Memo blocks are written as the values are set, before their record.
        auto rec = writer.table->blankRecord();
        writer.table->setValue(rec.data(), "NUM", Value::fromInt(501));
        writer.table->setValue(rec.data(), "NOTA", Value::fromString("Nota de la línea"));
        writer.table->append(rec.data());
        writer.table->flush();
        EXPECT_TRUE(writer.table->bulk());
        checkTags(*reader.table, *reader.index);
        EXPECT_EQ(reader.table->recordCount(), 501u);
        EXPECT_EQ(reader.table->value(501, "NOTA").text(), "Nota de la línea");
        EXPECT_THROW(reader.table->lockRecord(2), LockError);
        appendRows(*writer.table, 502, 700, 6);
        // Closed with the lock held: index first, then the table.
        writer.index.reset();
        writer.table.reset();
    }
    checkTags(*reader.table, *reader.index);
    EXPECT_EQ(reader.table->recordCount(), 1201u);
    reader.table->lockRecord(2); // the lock went with the handle
}

// Keys of rows appended under the file lock wait and go into the trees together: a cursor that
// reads half-way through sees every row so far and keeps its place, a unique tag still keeps
// the first record of each key, and a few rows added to a large table land where they belong.
TEST(BulkWrite, KeysHeldBackUnderTheFileLockAreThereForEveryReader)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    {
        auto t = Table::open(path, {});
        auto idx = IndexFile::openStructural(*t);
        idx->createTag({"UNICO", "NOMBRE", "", false, true});
    }
    IndexedTable writer = openIndexed(path, {});
    appendRows(*writer.table, 1, 3000, 11);
    writer.table->lockFile();
    CdxCursor byNum = writer.index->cursor("NUM");
    ASSERT_TRUE(byNum.first());
    appendRows(*writer.table, 3001, 500, 12);
    // The cursor was on NUM 1 before the rows came; it goes on from there.
    for (int n = 2; n <= 3500; ++n) {
        ASSERT_TRUE(byNum.next()) << n;
        ASSERT_EQ(byNum.recno(), uint32_t(n));
    }
    appendRows(*writer.table, 3501, 3000, 13);
    EXPECT_TRUE(byNum.seek(encodeNumberKey(6000)));
    EXPECT_EQ(byNum.recno(), 6000u);
    // Ten runs in order, the runs themselves backwards.
    for (int b = 0; b < 10; ++b)
        appendRows(*writer.table, 20000 - 300 * b, 300, unsigned(20 + b));
    writer.table->unlockFile();
    IndexedTable reader = openIndexed(path, {});
    checkTags(*reader.table, *reader.index);
    // Few rows into a large tag go down the tree one by one.
    writer.table->lockFile();
    appendRows(*writer.table, 6501, 20, 14);
    writer.table->unlockFile();
    checkTags(*reader.table, *reader.index);
    EXPECT_EQ(reader.index->cursor("NUM").keyCount(), 9520u);
}

// Memos written under the file lock wait in memory with their records: the writer reads them
// back (and changes them) before they reach the file, other handles see every one once the lock
// goes, and memos written afterwards by another handle take blocks of their own.
TEST(BulkWrite, MemosUnderTheFileLockReachTheFileBeforeTheirRecords)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    const auto nota = [](int n) { return "Nota " + std::to_string(n) + " " + std::string(size_t(n % 700), 'x'); };
    IndexedTable reader = openIndexed(path, {});
    {
        IndexedTable writer = openIndexed(path, {});
        writer.table->lockFile();
        // Enough text to go past the memo file's bulk buffer more than once.
        const int rows = 6000;
        for (int n = 1; n <= rows; ++n) {
            auto rec = writer.table->blankRecord();
            writer.table->setValue(rec.data(), "NUM", Value::fromInt(n));
            writer.table->setValue(rec.data(), "NOTA", Value::fromString(nota(n)));
            writer.table->append(rec.data());
        }
        EXPECT_EQ(writer.table->value(rows, "NOTA").text(), nota(rows)); // still in memory
        EXPECT_EQ(writer.table->value(1, "NOTA").text(), nota(1));       // already in the file
        // A shorter text for the last record goes into its own blocks; a longer one moves.
        for (int n : {rows, rows - 1}) {
            std::vector<uint8_t> rec(writer.table->record(uint32_t(n)),
                                     writer.table->record(uint32_t(n)) + writer.table->header().recordLength);
            const std::string text = n == rows ? "corta" : nota(n) + std::string(300, 'y');
            writer.table->setValue(rec.data(), "NOTA", Value::fromString(text));
            writer.table->update(uint32_t(n), rec.data());
            EXPECT_EQ(writer.table->value(uint32_t(n), "NOTA").text(), text);
        }
        EXPECT_EQ(reader.table->recordCount(), 0u);
        writer.table->unlockFile();
    }
    reader.table->refresh();
    ASSERT_EQ(reader.table->recordCount(), 6000u);
    {
        // Another handle appends outside any bulk: its memo must not land on the bulk's blocks.
        IndexedTable other = openIndexed(path, {});
        auto rec = other.table->blankRecord();
        other.table->setValue(rec.data(), "NUM", Value::fromInt(6001));
        other.table->setValue(rec.data(), "NOTA", Value::fromString("después"));
        other.table->append(rec.data());
    }
    reader.table->refresh();
    for (int n = 1; n <= 5998; ++n)
        ASSERT_EQ(reader.table->value(uint32_t(n), "NOTA").text(), nota(n)) << n;
    EXPECT_EQ(reader.table->value(5999, "NOTA").text(), nota(5999) + std::string(300, 'y'));
    EXPECT_EQ(reader.table->value(6000, "NOTA").text(), "corta");
    EXPECT_EQ(reader.table->value(6001, "NOTA").text(), "después");
    checkTags(*reader.table, *reader.index);
}

TEST(BulkWrite, ExclusiveOpensAndNestedLocksKeepTheirBehaviour)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    {
        OpenOptions ex;
        ex.exclusive = true;
        IndexedTable t = openIndexed(path, ex);
        t.table->lockFile();
        EXPECT_FALSE(t.table->bulk()); // exclusive writes are deferred their own way
        appendRows(*t.table, 1, 100, 7);
        t.table->unlockFile();
    }
    IndexedTable t = openIndexed(path, {});
    t.table->lockHeader();
    t.table->lockFile();
    appendRows(*t.table, 101, 100, 8);
    t.table->unlockFile();
    EXPECT_TRUE(t.table->headerLocked());
    t.table->unlockHeader();
    IndexedTable other = openIndexed(path, {});
    EXPECT_EQ(other.table->recordCount(), 200u);
    checkTags(*other.table, *other.index);
}

TEST(BulkWrite, ProcessKilledUnderTheFileLockLeavesATableThatOpensAndReindexes)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    {
        IndexedTable t = openIndexed(path, {});
        appendRows(*t.table, 1, 200, 9);
    }
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE(attempt);
        pid_t pid = ::fork();
        if (pid == 0) {
            // Bulk after bulk, so that the kill falls at any point: appending, or writing.
            IndexedTable t = openIndexed(path, {});
            for (int round = 0;; ++round) {
                t.table->lockFile();
                appendRows(*t.table, 1000000 + round * 3000, 3000, unsigned(round));
                t.table->unlockFile();
            }
        }
        ::usleep(attempt == 0 ? 50000 : 150000 + 90000 * attempt);
        ::kill(pid, SIGKILL);
        EXPECT_EQ(exitCode(pid), 100);
        IndexedTable t = openIndexed(path, {});
        ASSERT_NE(t.index, nullptr);
        ASSERT_GE(t.table->recordCount(), 200u);
        // Every counted record is whole.
        for (uint32_t r = 1; r <= t.table->recordCount(); ++r)
            ASSERT_FALSE(t.table->value(r, "NUM").isNull()) << r;
        t.index->reindex();
        checkTags(*t.table, *t.index);
        // And the table takes bulk writing again.
        t.table->lockFile();
        appendRows(*t.table, 5000000, 100, 10);
        t.table->unlockFile();
        checkTags(*t.table, *t.index);
    }
}

// A long bulk moves its held-back keys to a temporary file in sorted runs. The index it leaves
// must be the one a bulk that kept every key in memory leaves, byte for byte, whichever way the
// keys go into a tag: a tree built anew from nothing, a tree merged with the keys it had, keys
// walked down one by one (a few into a large tag, and always for a unique tag); with many equal
// keys, rows arriving out of order and keys asked for half-way through the bulk.
TEST(BulkWrite, KeysMovedToATemporaryFileLeaveTheIndexAKeptBulkLeaves)
{
    const auto fill = [](const std::string &path) {
        {
            auto t = Table::open(path, {});
            IndexFile::openStructural(*t)->createTag({"UNICO", "NOMBRE", "", false, true});
        }
        IndexedTable w = openIndexed(path, {});
        w.table->lockFile();
        appendRows(*w.table, 1, 4000, 51);
        CdxCursor byName = w.index->cursor("NOMBRE");
        EXPECT_TRUE(byName.first()); // every tag built from nothing, halfway
        for (int b = 0; b < 6; ++b)  // runs in order, the runs themselves backwards
            appendRows(*w.table, 30000 - 1000 * b, 1000, unsigned(52 + b));
        w.table->unlockFile(); // merged with what the tags hold
        w.table->lockFile();
        appendRows(*w.table, 40001, 300, 60); // walked down into large tags
        w.table->unlockFile();
        checkTags(*w.table, *w.index);
    };
    TempDir kept, moved;
    const std::string keptPath = makeTable(kept.folder());
    const std::string movedPath = makeTable(moved.folder());
    fill(keptPath);
    {
        HeldBackLimit limit(2000); // a run every few dozen rows
        fill(movedPath);
    }
    // The same index bytes, but for the change time each kept of its own table's file.
    const auto index = [](const std::string &table) {
        std::string b = fileBytes(fs::path(table).replace_extension(".cdx"));
        if (b.size() >= 472)
            std::fill(b.begin() + 464, b.begin() + 472, '\0');
        return b;
    };
    EXPECT_TRUE(index(keptPath) == index(movedPath));
    EXPECT_TRUE(fileBytes(keptPath) == fileBytes(movedPath));
}

// Keys moved to the temporary file belong to their bulk: one left without being written takes
// them with it, and the next bulk applies its own keys only. Without a temporary folder to write
// to, a bulk keeps its keys in memory and loses none.
TEST(BulkWrite, KeysMovedToATemporaryFileGoWithTheirBulkAndStayInMemoryWithoutOne)
{
    TempDir dir;
    HeldBackLimit limit(500);
    const std::string path = (dir.folder() / "k.cdx").string();
    auto f = CdxFile::create(path, CdxFile::Mode::Shared);
    CdxTagOptions o;
    o.name = "K";
    o.keyExpr = "K";
    o.keyLength = 12;
    CdxTag &t = f->addTag(o);
    std::set<std::pair<std::string, uint32_t>> model;
    const auto key = [](uint32_t r) {
        std::string k = "C" + std::to_string(r * 7919 % 211); // equal keys on many records
        k.resize(12, ' ');
        return k;
    };
    const auto bulk = [&](uint32_t from, uint32_t to, bool write) {
        f->beginBulk();
        for (uint32_t r = from; r <= to; ++r)
            t.insert(key(r), r);
        if (write) {
            f->writeBulk();
            f->bulkWritten();
            for (uint32_t r = from; r <= to; ++r)
                model.insert({key(r), r});
        }
        f->endBulk();
    };
    for (uint32_t r = 1; r <= 100; ++r) {
        t.insert(key(r), r);
        model.insert({key(r), r});
    }
    bulk(101, 3000, false);
    EXPECT_TRUE(t.entries() == std::vector(model.begin(), model.end()));
    bulk(3001, 6000, true);
    EXPECT_TRUE(t.entries() == std::vector(model.begin(), model.end()));

    const char *was = std::getenv("TMPDIR");
    const std::string previous = was ? was : "";
    ::setenv("TMPDIR", (dir.folder() / "no-existe").c_str(), 1);
    bulk(6001, 9000, true);
    if (was)
        ::setenv("TMPDIR", previous.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_TRUE(t.entries() == std::vector(model.begin(), model.end()));
}

// Keys held back for a large tag go down the tree one by one, and the leaves a walk leaves
// behind are kept packed as the bytes they will be written as. Whatever comes back to them
// (a cursor, a later walk that splits them or their neighbours, other held-back keys moved to
// the temporary file) finds them whole, and every one of them reaches the file.
TEST(BulkWrite, LeavesPackedDuringALongWalkAreReadChangedAndWrittenWhole)
{
    TempDir dir;
    HeldBackLimit limit(20000);
    const std::string path = (dir.folder() / "w.cdx").string();
    auto f = CdxFile::create(path, CdxFile::Mode::Shared);
    CdxTagOptions o;
    o.name = "K";
    o.keyExpr = "K";
    o.keyLength = 16;
    CdxTag &t = f->addTag(o);
    std::mt19937 rng(71);
    std::set<std::pair<std::string, uint32_t>> model;
    const auto key = [&] {
        std::string k = "K" + std::to_string(rng() % 30000);
        k.resize(16, ' ');
        return k;
    };
    uint32_t recno = 0;
    std::vector<std::pair<std::string, uint32_t>> first;
    for (int i = 0; i < 60000; ++i)
        first.emplace_back(key(), ++recno);
    std::sort(first.begin(), first.end());
    t.build(first);
    model.insert(first.begin(), first.end());

    f->beginBulk();
    const auto insert = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const std::string k = key();
            t.insert(k, ++recno);
            model.insert({k, recno});
        }
    };
    insert(5000);
    CdxCursor c(t);
    ASSERT_TRUE(c.first()); // the walk, halfway through the bulk
    EXPECT_EQ(c.keyCount(), model.size());
    insert(5000); // into packed leaves and their neighbours
    EXPECT_TRUE(t.entries() == std::vector(model.begin(), model.end()));
    insert(5000);
    f->writeBulk();
    f->bulkWritten();
    f->endBulk();
    auto other = CdxFile::open(path, CdxFile::Mode::ReadOnly);
    EXPECT_TRUE(other->tag("K")->entries() == std::vector(model.begin(), model.end()));
}
