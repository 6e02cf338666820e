// Sharing the data folder with another xBase engine: the names it looks for, and what our
// engine does with a table it changed without the index.
//
// The other engine is played here by raw bytes: a record written after the last one and the
// count and date of the header moved, the index left alone, as an engine does that opened the
// table without finding its index.

#include "xbase/Error.h"
#include "xbase/Index.h"
#include "xbase/Repair.h"

#include "CdxTestSupport.h"
#include "DbfTestSupport.h"
#include "IndexCheckSupport.h"
#include "support/ForeignAppend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
namespace fs = std::filesystem;

namespace {

using dbftest::TempDir;

const char *kFields = "CODI,CHARACTER,6,0;NOMBRE,CHARACTER,20,0;IMPORTE,NUMERIC,10,2;NOTAS,MEMO,10,0;";

// Records the repairs the engine reports while it lives.
struct RepairLog {
    std::vector<RepairNotice> notices;
    RepairListener previous;
    RepairLog()
    {
        previous = setRepairListener([this](const RepairNotice &n) { notices.push_back(n); });
    }
    ~RepairLog() { setRepairListener(previous); }
};

std::string makeTable(const TempDir &dir, const std::string &name, int rows)
{
    const std::string path = dir.file(name);
    Table::create(path, kFields);
    IndexedTable t{Table::open(path, {}), nullptr};
    t.index = IndexFile::openOrCreateStructural(*t.table);
    t.index->createTag({"CODI", "CODI", "", false, false});
    t.index->createTag({"NOMBRE", "UPPER(NOMBRE)", "", false, false});
    for (int i = 1; i <= rows; ++i) {
        std::vector<uint8_t> rec = t.table->blankRecord();
        t.table->setValue(rec.data(), "CODI", Value::fromString("C" + std::to_string(1000 + i)));
        t.table->setValue(rec.data(), "NOMBRE", Value::fromString("Nombre " + std::to_string(i)));
        t.table->setValue(rec.data(), "IMPORTE", Value::fromDouble(i * 1.5));
        t.table->append(rec.data());
    }
    return path;
}

void appendFromOutside(const std::string &path, const std::string &codi, bool keepDate = false)
{
    bvtest::appendFromOutside(path, {{"CODI", Value::fromString(codi)}, {"NOMBRE", Value::fromString("De fuera")}},
                              keepDate);
}

std::vector<uint32_t> walk(IndexFile &index, const std::string &tag)
{
    std::vector<uint32_t> out;
    CdxCursor c = index.cursor(tag);
    for (bool ok = c.first(); ok; ok = c.next())
        out.push_back(c.recno());
    return out;
}

} // namespace

// New companions take the table's name with a lower-case extension, where other engines on a
// case-sensitive file system look; companions another program named in capitals keep their
// names and are found, read and written in place.
TEST(ForeignEngine, CompanionFilesTakeLowerCaseExtensions)
{
    TempDir dir;
    const std::string path = makeTable(dir, "OBRAS.DBF", 3);
    EXPECT_TRUE(fs::exists(dir.file("OBRAS.cdx")));
    EXPECT_TRUE(fs::exists(dir.file("OBRAS.fpt")));
    EXPECT_FALSE(fs::exists(dir.file("OBRAS.CDX")));
    EXPECT_FALSE(fs::exists(dir.file("OBRAS.FPT")));
    EXPECT_EQ(Table::companionPath(path, ".cdx"), dir.file("OBRAS.cdx"));
    EXPECT_EQ(Table::companionPath(dir.file("Partes.dbf"), ".fpt"), dir.file("Partes.fpt"));

    // A data folder written before: capitals everywhere.
    fs::rename(dir.file("OBRAS.cdx"), dir.file("OBRAS.CDX"));
    fs::rename(dir.file("OBRAS.fpt"), dir.file("OBRAS.FPT"));
    {
        IndexedTable t = openIndexed(path, {});
        ASSERT_TRUE(t.index);
        EXPECT_EQ(fs::path(t.index->path()).filename(), "OBRAS.CDX");
        std::vector<uint8_t> rec = t.table->blankRecord();
        t.table->setValue(rec.data(), "CODI", Value::fromString("C0001"));
        t.table->setValue(rec.data(), "NOTAS", Value::fromString("nota larga de la obra"));
        t.table->append(rec.data());
        xbtest::checkTags(*t.table, *t.index);
    }
    EXPECT_FALSE(fs::exists(dir.file("OBRAS.cdx")));
    EXPECT_FALSE(fs::exists(dir.file("OBRAS.fpt")));
    IndexedTable t = openIndexed(path, {});
    EXPECT_EQ(t.table->value(4, "NOTAS").text(), "nota larga de la obra");
    EXPECT_EQ(walk(*t.index, "CODI").front(), 4u);
}

// The reference tables of another engine, renamed to capitals as a Windows program leaves
// them, open with their index and memos.
TEST(ForeignEngine, ReferenceTableWithUpperCaseCompanionsOpens)
{
    TempDir dir;
    cdxtest::copyFixture("PARTES", dir.folder());
    for (const char *ext : {"dbf", "cdx", "fpt"}) {
        std::string upper = ext;
        for (char &c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        fs::rename(dir.file(std::string("PARTES.") + ext), dir.file("PARTES." + upper));
    }
    RepairLog repairs;
    IndexedTable t = openIndexed(dir.file("PARTES.DBF"), {});
    ASSERT_TRUE(t.index);
    ASSERT_TRUE(t.table->hasMemo());
    xbtest::checkTags(*t.table, *t.index);
    // Its index knows nothing of our bookkeeping: nothing to repair, nothing said.
    EXPECT_TRUE(repairs.notices.empty());
}

// A table that gained rows from outside is reindexed at open, told once, and its tags find
// the new rows; a record changed on a later day is caught by the date.
TEST(ForeignEngine, TableChangedWithoutItsIndexIsReindexedAtOpen)
{
    struct Case {
        const char *what;
        bool append;     // a new row; otherwise the first row's key changed in place
        bool exclusive;
        bool laterDay;   // the change moved the header's date
    };
    for (const Case &c : {Case{"appended, shared open", true, false, true}, Case{"appended, exclusive open", true, true, true},
                          Case{"changed on a later day", false, false, true},
                          Case{"changed in place on the same day", false, false, false},
                          Case{"changed in place on the same day, exclusive open", false, true, false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = makeTable(dir, "Obras.DBF", 200);
        // The file's change time moves in steps of a clock tick: the outside write comes a
        // tick after ours, as it would from a person at another program.
        ::usleep(30000);
        if (c.append) {
            appendFromOutside(path, "A0000");
        } else {
            auto t = Table::open(path, {});
            std::vector<uint8_t> rec(t->record(1), t->record(1) + t->header().recordLength);
            t->setValue(rec.data(), "CODI", Value::fromString("Z9999"));
            const int fd = ::open(path.c_str(), O_RDWR);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, rec.data(), rec.size(), t->header().headerLength), ssize_t(rec.size()));
            if (c.laterDay) {
                const uint8_t later[3] = {199, 12, 31};
                ASSERT_EQ(::pwrite(fd, later, 3, 1), 3);
            }
            ::close(fd);
        }
        RepairLog repairs;
        OpenOptions o;
        o.exclusive = c.exclusive;
        IndexedTable t = openIndexed(path, o);
        ASSERT_EQ(repairs.notices.size(), 1u);
        EXPECT_EQ(repairs.notices[0].table, "Obras");
        EXPECT_NE(repairs.notices[0].what.find("Obras.cdx"), std::string::npos) << repairs.notices[0].what;
        EXPECT_NE(repairs.notices[0].what.find("reconstruido"), std::string::npos) << repairs.notices[0].what;
        xbtest::checkTags(*t.table, *t.index);
        const std::vector<uint32_t> byCode = walk(*t.index, "CODI");
        EXPECT_EQ(byCode.size(), t.table->recordCount());
        EXPECT_EQ(t.table->value(c.append ? byCode.front() : byCode.back(), "CODI").text(),
                  c.append ? "A0000" : "Z9999");
        // Once rebuilt, the next open has nothing to say.
        t.index.reset(); // the index goes before the table
        t.table.reset();
        RepairLog again;
        IndexedTable reopened = openIndexed(path, {});
        EXPECT_TRUE(again.notices.empty());
    }
}

// A record changed in place on the same day by another program, while we have the table open
// and write it ourselves: our write does not make the index look in step, and the next open
// rebuilds it. A file only written again the same way is kept without a word.
TEST(ForeignEngine, ARecordChangedInPlaceOnTheSameDayIsNotHiddenByOwnWrites)
{
    const auto writeFromOutside = [](const std::string &path, const std::string &codi) {
        auto t = Table::open(path, {});
        std::vector<uint8_t> rec(t->record(1), t->record(1) + t->header().recordLength);
        if (!codi.empty())
            t->setValue(rec.data(), "CODI", Value::fromString(codi));
        const int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, rec.data(), rec.size(), t->header().headerLength), ssize_t(rec.size()));
        ::close(fd);
    };
    TempDir dir;
    const std::string path = makeTable(dir, "Obras.DBF", 50);
    {
        IndexedTable t = openIndexed(path, {});
        ::usleep(30000);
        writeFromOutside(path, "Z9999");
        t.table->refresh();
        std::vector<uint8_t> rec(t.table->record(2), t.table->record(2) + t.table->header().recordLength);
        t.table->setValue(rec.data(), "NOMBRE", Value::fromString("Cambiado"));
        t.table->update(2, rec.data());
    }
    {
        RepairLog repairs;
        IndexedTable t = openIndexed(path, {});
        ASSERT_EQ(repairs.notices.size(), 1u);
        EXPECT_NE(repairs.notices[0].what.find("cambió un registro"), std::string::npos) << repairs.notices[0].what;
        xbtest::checkTags(*t.table, *t.index);
        CdxCursor c = t.index->cursor("CODI");
        EXPECT_TRUE(c.seek(t.index->tag("CODI").keyFromValues({Value::fromString("Z9999")})));
        EXPECT_EQ(c.recno(), 1u);
    }
    // The same bytes written again: the file's time moves, the index still says what the table
    // holds, and it is kept, then and at the next open.
    ::usleep(30000);
    writeFromOutside(path, "");
    for (int round = 0; round < 2; ++round) {
        RepairLog repairs;
        IndexedTable t = openIndexed(path, {});
        EXPECT_TRUE(repairs.notices.empty()) << round;
        xbtest::checkTags(*t.table, *t.index);
    }
}

// A bulk write of ours (under the table's file lock: a new work report, invoicing) keeps the
// table file's change time as the bulk leaves it, as a plain write does: another program's
// same-day key change in place afterwards is caught at the next open, and a table nobody else
// wrote opens without a word.
TEST(ForeignEngine, AChangeInPlaceAfterABulkWriteIsCaught)
{
    struct Case {
        const char *what;
        bool appends;   // the bulk appends rows; otherwise it rewrites one in place
        bool unlocks;   // the lock is let go; otherwise the table closes under it
        bool foreign;   // another program changes the first row's key afterwards
    };
    for (const Case &c : {Case{"rows appended, lock let go", true, true, true},
                          Case{"a row rewritten, lock let go", false, true, true},
                          Case{"rows appended, closed under the lock", true, false, true},
                          Case{"rows appended, nobody else wrote", true, true, false}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = makeTable(dir, "Partes.dbf", 30);
        {
            IndexedTable t = openIndexed(path, {});
            t.table->lockFile();
            if (c.appends) {
                for (int i = 0; i < 5; ++i) {
                    std::vector<uint8_t> rec = t.table->blankRecord();
                    t.table->setValue(rec.data(), "CODI", Value::fromString("B" + std::to_string(i)));
                    t.table->append(rec.data());
                }
            } else {
                std::vector<uint8_t> rec(t.table->record(4), t.table->record(4) + t.table->header().recordLength);
                t.table->setValue(rec.data(), "NOMBRE", Value::fromString("Facturado"));
                t.table->update(4, rec.data());
            }
            if (c.unlocks)
                t.table->unlockFile();
        }
        if (c.foreign) {
            ::usleep(30000); // the other program comes a clock tick later
            auto t = Table::open(path, {});
            std::vector<uint8_t> rec(t->record(1), t->record(1) + t->header().recordLength);
            t->setValue(rec.data(), "CODI", Value::fromString("Z9999"));
            const int fd = ::open(path.c_str(), O_RDWR);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, rec.data(), rec.size(), t->header().headerLength), ssize_t(rec.size()));
            ::close(fd);
        }
        RepairLog repairs;
        IndexedTable t = openIndexed(path, {});
        if (c.foreign) {
            ASSERT_EQ(repairs.notices.size(), 1u);
            EXPECT_NE(repairs.notices[0].what.find("cambió un registro"), std::string::npos) << repairs.notices[0].what;
            CdxCursor cur = t.index->cursor("CODI");
            EXPECT_TRUE(cur.seek(t.index->tag("CODI").keyFromValues({Value::fromString("Z9999")})));
            EXPECT_EQ(cur.recno(), 1u);
        } else {
            EXPECT_TRUE(repairs.notices.empty());
        }
        xbtest::checkTags(*t.table, *t.index);
    }
}

// Where it cannot be rebuilt now, the stale index is refused with the engine's index error,
// never walked as it is.
TEST(ForeignEngine, StaleIndexThatCannotBeRebuiltNowIsRefused)
{
    TempDir dir;
    const std::string path = makeTable(dir, "Obras.DBF", 20);
    appendFromOutside(path, "A0000");
    auto expectRefused = [&](const OpenOptions &o) {
        RepairLog repairs;
        try {
            openIndexed(path, o);
            ADD_FAILURE() << "abrió un índice atrasado";
        } catch (const CorruptError &e) {
            EXPECT_NE(std::string(e.what()).find("Reindexe la tabla"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("Obras.cdx"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(repairs.notices.empty());
    };
    OpenOptions readOnly;
    readOnly.readOnly = true;
    expectRefused(readOnly);
    {
        // Another user is editing a row: the table cannot be had alone.
        auto editing = Table::open(path, {});
        editing->lockRecord(3);
        expectRefused({});
    }
    RepairLog repairs;
    IndexedTable t = openIndexed(path, {});
    EXPECT_EQ(repairs.notices.size(), 1u);
    xbtest::checkTags(*t.table, *t.index);
}

// Rows the other engine appends while we have the table open: our next writes do not make
// the index look in step, so the next open still rebuilds it.
TEST(ForeignEngine, OwnWritesDoNotHideAChangeFromOutside)
{
    TempDir dir;
    const std::string path = makeTable(dir, "Obras.DBF", 10);
    {
        IndexedTable t = openIndexed(path, {});
        appendFromOutside(path, "A0000", true);
        t.table->refresh();
        std::vector<uint8_t> rec = t.table->blankRecord();
        t.table->setValue(rec.data(), "CODI", Value::fromString("C9999"));
        t.table->append(rec.data());
        rec.assign(t.table->record(2), t.table->record(2) + t.table->header().recordLength);
        t.table->setValue(rec.data(), "NOMBRE", Value::fromString("Cambiado"));
        t.table->update(2, rec.data());
    }
    RepairLog repairs;
    IndexedTable t = openIndexed(path, {});
    EXPECT_EQ(repairs.notices.size(), 1u);
    xbtest::checkTags(*t.table, *t.index);
    EXPECT_EQ(walk(*t.index, "CODI").size(), 12u);
}

// Our own processes appending, editing and opening the table at once never take each other's
// writes for a change from outside.
TEST(ForeignEngine, ConcurrentOwnWritersNeverLookLikeOutsiders)
{
    TempDir dir;
    const std::string path = makeTable(dir, "Comun.dbf", 5);
    constexpr int kChildren = 4;
    std::vector<pid_t> children;
    for (int p = 0; p < kChildren; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int code = 0;
            try {
                setRepairListener([](const RepairNotice &) { ::_exit(3); });
                for (int i = 0; i < 60; ++i) {
                    IndexedTable t = openIndexed(path, {});
                    std::vector<uint8_t> rec = t.table->blankRecord();
                    t.table->setValue(rec.data(), "CODI", Value::fromString(std::to_string(p) + "-" + std::to_string(i)));
                    t.table->append(rec.data());
                    if (i % 3 == 0) {
                        // The file lock does not wait: another child may hold a row a moment.
                        for (int tries = 0;; ++tries) {
                            try {
                                t.table->lockFile();
                                break;
                            } catch (const LockError &) {
                                if (tries == 2000)
                                    throw;
                                ::usleep(1000);
                            }
                        }
                        for (int k = 0; k < 5; ++k) {
                            rec = t.table->blankRecord();
                            t.table->setValue(rec.data(), "CODI", Value::fromString("B" + std::to_string(p)));
                            t.table->append(rec.data());
                        }
                        t.table->unlockFile();
                    }
                }
            } catch (const std::exception &e) {
                std::fprintf(stderr, "proceso %d: %s\n", p, e.what());
                code = 1;
            }
            ::_exit(code);
        }
        children.push_back(pid);
    }
    int repaired = 0, failed = 0;
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        repaired += code == 3;
        failed += code != 0 && code != 3;
    }
    EXPECT_EQ(repaired, 0) << "un proceso tomó las escrituras de otro por cambios de fuera";
    EXPECT_EQ(failed, 0);
    RepairLog repairs;
    IndexedTable t = openIndexed(path, {});
    EXPECT_TRUE(repairs.notices.empty());
    EXPECT_EQ(t.table->recordCount(), 5u + kChildren * (60 + 20 * 5));
    xbtest::checkTags(*t.table, *t.index);
}
