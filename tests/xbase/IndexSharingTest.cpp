// Several processes on one indexed table at once: appends and edits from forked children,
// then no lost or doubled row and every tag equal to the table's keys; a process killed in
// the middle of its writes leaves a table that opens, and a reindex restores every tag.

#include "xbase/Error.h"
#include "xbase/Index.h"

#include "DbfTestSupport.h"
#include "IndexCheckSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

using namespace xbase;
namespace fs = std::filesystem;

namespace {

using dbftest::TempDir;

const char *kFields = "QUIEN,CHARACTER,2,0;NUM,NUMERIC,6,0;NOMBRE,CHARACTER,10,0;IMPORTE,NUMERIC,10,2;";

std::string makeTable(const fs::path &dir)
{
    std::string path = (dir / "Comun.dbf").string();
    Table::create(path, kFields);
    auto t = Table::open(path, {});
    auto idx = IndexFile::openOrCreateStructural(*t);
    idx->createTag({"QUIEN", "QUIEN+STR(NUM,6)", "", false, false});
    idx->createTag({"NOMBRE", "NOMBRE", "", false, false});
    idx->createTag({"IMPORTE", "IMPORTE", "", true, false});
    idx->createTag({"VIVOS", "NOMBRE", "!DELETED()", false, false});
    return path;
}

using xbtest::checkTags;

// A child: appends `rows` numbered rows, and edits and deletes rows of others in between.
// Exit code: 0 fine, 1 error; the count of lock conflicts is not an error.
int childWork(const std::string &path, int who, int rows)
{
    try {
        IndexedTable t = openIndexed(path, {});
        std::mt19937 rng(unsigned(who * 7919));
        std::vector<uint8_t> rec;
        CdxCursor byName = t.index->cursor("NOMBRE");
        for (int i = 0; i < rows; ++i) {
            rec = t.table->blankRecord();
            t.table->setValue(rec.data(), "QUIEN", Value::fromString(std::to_string(who)));
            t.table->setValue(rec.data(), "NUM", Value::fromInt(i));
            t.table->setValue(rec.data(), "NOMBRE", Value::fromString("N" + std::to_string(rng() % 500)));
            t.table->setValue(rec.data(), "IMPORTE", Value::fromDouble(double(rng() % 100000) / 100));
            t.table->append(rec.data());
            if (i % 3 == 0) {
                t.table->refresh();
                uint32_t r = 1 + rng() % t.table->recordCount();
                try {
                    t.table->lockRecord(r);
                    rec.assign(t.table->record(r), t.table->record(r) + t.table->schema().recordLength());
                    t.table->setValue(rec.data(), "IMPORTE", Value::fromDouble(double(rng() % 100000) / 100));
                    t.table->setValue(rec.data(), "NOMBRE", Value::fromString("E" + std::to_string(rng() % 500)));
                    t.table->update(r, rec.data());
                    if (rng() % 4 == 0)
                        t.table->setDeleted(r, rng() % 2);
                    t.table->unlockRecord(r);
                } catch (const LockError &) {
                    // another process edits that row right now: reported, and we go on
                }
            }
            // Reads through the shared index see everyone's keys.
            byName.seek("N" + std::to_string(rng() % 500));
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "child %d: %s\n", who, e.what());
        return 1;
    }
}

TEST(IndexSharing, ProcessesAppendAndEditAtOnceWithoutLosingRowsOrKeys)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    const int children = 4, rows = 400;
    std::vector<pid_t> pids;
    for (int c = 0; c < children; ++c) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            ::_exit(childWork(path, c + 1, rows));
        pids.push_back(pid);
    }
    for (pid_t pid : pids) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    IndexedTable t = openIndexed(path, {});
    ASSERT_EQ(t.table->recordCount(), uint32_t(children * rows));
    // Every numbered row of every child exactly once, found through the index.
    CdxCursor c = t.index->cursor("QUIEN");
    IndexTag &tag = t.index->tag("QUIEN");
    for (int who = 1; who <= children; ++who)
        for (int i = 0; i < rows; ++i) {
            std::string key = tag.keyFromValues({Value::fromString(std::to_string(who)), Value::fromInt(i)});
            ASSERT_TRUE(c.seek(key)) << who << " " << i;
            EXPECT_FALSE(c.next() && c.key() == key);
        }
    checkTags(*t.table, *t.index);
}

TEST(IndexSharing, AReaderSeesAnotherProcessWritesThroughItsCachedPages)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    IndexedTable reader = openIndexed(path, {});
    CdxCursor c = reader.index->cursor("NOMBRE");
    EXPECT_FALSE(c.first());
    pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(childWork(path, 9, 50));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(c.first());
    EXPECT_EQ(c.keyCount(), 50u);
    checkTags(*reader.table, *reader.index);
}

TEST(IndexSharing, AnIndexGrowingFarPastItsFirstSizeStaysWholeForAnotherHandle)
{
    // Shared writers change index pages in place through a mapping of the file and extend
    // it with plain writes; the mapping is made again as the file grows. Another handle,
    // reading with its own cache, must find every key after each stage of growth.
    TempDir dir;
    std::string path = makeTable(dir.folder());
    IndexedTable writer = openIndexed(path, {});
    IndexedTable reader = openIndexed(path, {});
    CdxCursor byName = reader.index->cursor("NOMBRE");
    std::mt19937 rng(5);
    std::vector<uint8_t> rec;
    const uint64_t startSize = fs::file_size(dir.folder() / "Comun.cdx");
    for (int stage = 0; stage < 6; ++stage) {
        for (int i = 0; i < 4000; ++i) {
            rec = writer.table->blankRecord();
            writer.table->setValue(rec.data(), "QUIEN", Value::fromString("W"));
            writer.table->setValue(rec.data(), "NUM", Value::fromInt(stage * 4000 + i));
            writer.table->setValue(rec.data(), "NOMBRE", Value::fromString("N" + std::to_string(rng() % 100000)));
            writer.table->setValue(rec.data(), "IMPORTE", Value::fromDouble(double(rng() % 1000000) / 100));
            writer.table->append(rec.data());
        }
        ASSERT_TRUE(byName.first());
        EXPECT_EQ(byName.keyCount(), uint64_t((stage + 1) * 4000));
        checkTags(*reader.table, *reader.index);
    }
    EXPECT_GT(fs::file_size(dir.folder() / "Comun.cdx"), startSize + (600u << 10)); // past the first mapping more than once
}

// The rows the table's header counts, read straight from the file.
uint32_t countedRows(const std::string &path)
{
    uint8_t count[4] = {};
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
        (void)!::pread(fd, count, 4, 4);
        ::close(fd);
    }
    return uint32_t(count[0]) | uint32_t(count[1]) << 8 | uint32_t(count[2]) << 16 | uint32_t(count[3]) << 24;
}

TEST(IndexSharing, ProcessKilledMidWriteLeavesATableThatOpensAndReindexRestores)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    for (int attempt = 0; attempt < 3; ++attempt) {
        pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(childWork(path, 5 + attempt, 1000000));
        // On a loaded machine the child may take long to start: the kill must land among its
        // writes, so its first row is awaited before the time it is given to write.
        const uint32_t before = countedRows(path);
        for (int waited = 0; countedRows(path) == before && waited < 30000; ++waited)
            ::usleep(1000);
        ::usleep(100000 + 70000 * attempt);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        IndexedTable t = openIndexed(path, {});
        ASSERT_NE(t.index, nullptr);
        EXPECT_GT(t.table->recordCount(), 0u);
        t.index->reindex();
        checkTags(*t.table, *t.index);
    }
}

} // namespace

// Another program rewrites a record and moves its key in the index without touching the
// table header (the other programs of the family keep no change counter there). After
// refresh() the record is read again: the cached bytes must not disagree with the tag.
TEST(IndexSharing, RefreshReadsAgainARecordWhoseKeyAnotherProgramMoved)
{
    TempDir dir;
    const std::string path = makeTable(dir.folder());
    IndexedTable t = openIndexed(path, {});
    auto rec = t.table->blankRecord();
    for (const char *name : {"ANA", "BEA", "CARLOS"}) {
        t.table->setValue(rec.data(), "NOMBRE", Value::fromString(name));
        t.table->append(rec.data());
    }
    EXPECT_EQ(t.table->value(1, "NOMBRE").text(), "ANA"); // cached now

    // The other program: raw record bytes, header left as it was, then the index.
    const TableHeader h = t.table->header();
    std::vector<uint8_t> changed(t.table->record(1), t.table->record(1) + h.recordLength);
    auto other = Table::open(path, {});
    other->setValue(changed.data(), "NOMBRE", Value::fromString("ZOE"));
    {
        int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, changed.data(), h.recordLength, off_t(h.headerLength)), ssize_t(h.recordLength));
        ::close(fd);
        auto cdx = CdxFile::open(Table::companionPath(path, ".cdx"), CdxFile::Mode::Shared);
        CdxTag &byName = *cdx->tag("NOMBRE");
        std::string oldKey = "ANA", newKey = "ZOE";
        oldKey.resize(10, ' ');
        newKey.resize(10, ' ');
        CdxFile::WriteGuard g(cdx.get());
        ASSERT_TRUE(byName.remove(oldKey, 1));
        byName.insert(newKey, 1);
    }

    EXPECT_TRUE(t.table->refresh());
    CdxCursor c = t.index->cursor("NOMBRE");
    ASSERT_TRUE(c.last());
    EXPECT_EQ(c.recno(), 1u);
    EXPECT_EQ(t.table->value(c.recno(), "NOMBRE").text(), "ZOE");
}

// The structural index takes the table's base name with a lower-case extension, where a
// program on a case-sensitive file system looks for it, and is found in any case on open.
TEST(IndexSharing, StructuralIndexTakesTheTableNameWithLowerCaseExtension)
{
    TempDir dir;
    struct Case {
        const char *table, *created;
    };
    for (const Case &c : {Case{"OBRAS.DBF", "OBRAS.cdx"}, Case{"Partes.dbf", "Partes.cdx"}}) {
        SCOPED_TRACE(c.table);
        const std::string path = dir.file(c.table);
        Table::create(path, kFields);
        {
            auto t = Table::open(path, {});
            auto idx = IndexFile::openOrCreateStructural(*t);
            idx->createTag({"NOMBRE", "NOMBRE", "", false, false});
        }
        EXPECT_TRUE(fs::exists(dir.file(c.created)));
        EXPECT_EQ(Table::companionPath(path, ".cdx"), dir.file(c.created));
    }
    // An index named in the other case by another program opens all the same.
    fs::rename(dir.file("OBRAS.cdx"), dir.file("obras.CDX"));
    IndexedTable t = openIndexed(dir.file("OBRAS.DBF"), {});
    ASSERT_TRUE(t.index);
    EXPECT_TRUE(t.index->hasTag("NOMBRE"));
}
