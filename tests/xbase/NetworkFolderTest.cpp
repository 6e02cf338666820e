// A data folder on a file server (SMB, NFS): no client keeps a shared map of a file coherent
// with another client's writes, and the server sets a file's change time a while after the
// last write. BV_NETWORK_FS=1 makes the engine treat the local scratch folder as such a share.

#include "xbase/Error.h"
#include "xbase/Index.h"
#include "xbase/ReadScope.h"
#include "xbase/Repair.h"

#include "DbfTestSupport.h"
#include "IndexCheckSupport.h"
#include "support/ForeignAppend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;

namespace {

using dbftest::TempDir;

const char *kFields = "CODI,CHARACTER,8,0;NOMBRE,CHARACTER,40,0;IMPORTE,NUMERIC,12,2;NOTAS,MEMO,10,0;";

// BV_NETWORK_FS set for the scope (inherited by the children it forks).
struct NetworkMode {
    explicit NetworkMode(const char *value = "1") { ::setenv("BV_NETWORK_FS", value, 1); }
    ~NetworkMode() { ::unsetenv("BV_NETWORK_FS"); }
};

struct RepairLog {
    std::vector<RepairNotice> notices;
    RepairListener previous;
    RepairLog()
    {
        previous = setRepairListener([this](const RepairNotice &n) { notices.push_back(n); });
    }
    ~RepairLog() { setRepairListener(previous); }
};

std::vector<uint8_t> row(Table &t, const std::string &codi)
{
    std::vector<uint8_t> rec = t.blankRecord();
    t.setValue(rec.data(), "CODI", Value::fromString(codi));
    t.setValue(rec.data(), "NOMBRE", Value::fromString("Nombre de " + codi));
    t.setValue(rec.data(), "IMPORTE", Value::fromDouble(12.5));
    return rec;
}

std::string makeTable(const TempDir &dir, int rows)
{
    const std::string path = dir.file("Bancos.dbf");
    Table::create(path, kFields);
    IndexedTable t{Table::open(path, {}), nullptr};
    t.index = IndexFile::openOrCreateStructural(*t.table);
    t.index->createTag({"CODI", "CODI", "", false, false});
    t.index->createTag({"NOMBRE", "UPPER(NOMBRE)", "", false, false});
    t.table->lockFile();
    for (int i = 1; i <= rows; ++i)
        t.table->append(row(*t.table, "C" + std::to_string(10000 + i)).data());
    t.table->unlockFile();
    return path;
}

bool findsKey(IndexFile &index, const std::string &codi)
{
    CdxCursor c = index.cursor("CODI");
    return c.seek(index.tag("CODI").keyFromValues({Value::fromString(codi)}));
}

// Lines of this process's memory map that map `path`.
int mapsOf(const std::string &path)
{
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
            ++n;
    return n;
}

// Bytes this process has read through system calls so far.
uint64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    for (std::string key; io >> key;) {
        uint64_t v = 0;
        io >> v;
        if (key == "rchar:")
            return v;
    }
    return 0;
}

// The table file's change time moved by `seconds` (as a file server sets it after a write).
void moveChangeTime(const std::string &path, int seconds)
{
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Another program rewrites the first record's key in place, without the index, header
// untouched (same day, same count).
void rekeyFromOutside(const std::string &path, const std::string &codi)
{
    OpenOptions ro;
    ro.readOnly = true;
    auto t = Table::open(path, ro);
    std::vector<uint8_t> rec(t->record(1), t->record(1) + t->header().recordLength);
    t->setValue(rec.data(), "CODI", Value::fromString(codi));
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, rec.data(), rec.size(), t->header().headerLength), ssize_t(rec.size()));
    ::close(fd);
}

} // namespace

// On a network folder neither the table nor its index is mapped into memory: reads and
// writes of their headers and pages are plain calls, which reach the server and come from it.
TEST(NetworkFolder, TablesAndIndexesAreNeverMapped)
{
    for (const char *mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        const bool network = std::string(mode) == "1";
        TempDir dir;
        NetworkMode forced(mode);
        const std::string path = makeTable(dir, 20);
        IndexedTable t = openIndexed(path, {});
        t.table->append(row(*t.table, "N0001").data());
        std::vector<uint8_t> rec(t.table->record(3), t.table->record(3) + t.table->header().recordLength);
        t.table->setValue(rec.data(), "CODI", Value::fromString("N0002"));
        t.table->update(3, rec.data());
        t.table->refresh();
        EXPECT_TRUE(findsKey(*t.index, "N0002"));
        const int mapped = mapsOf(path) + mapsOf(t.index->path());
        if (network) {
            EXPECT_EQ(mapped, 0) << "la tabla o su índice están proyectados en memoria en una carpeta de red";
        } else {
            EXPECT_GT(mapped, 0) << "en un disco local se esperaba la proyección (la prueba no vería nada)";
        }
        xbtest::checkTags(*t.table, *t.index);
    }
}

// Two workstations on one folder: each sees the other's new rows and keys once it looks again,
// and rows both append take distinct numbers, none lost.
TEST(NetworkFolder, TwoProcessesSeeEachOthersRowsAndKeys)
{
    TempDir dir;
    NetworkMode forced;
    const std::string path = makeTable(dir, 3);
    int toChild[2], toParent[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(toParent), 0);
    constexpr int kRounds = 10;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        int code = 0;
        try {
            IndexedTable t = openIndexed(path, {});
            char c = 0;
            for (int round = 0; round < kRounds && code == 0; ++round) {
                if (::read(toChild[0], &c, 1) != 1)
                    ::_exit(20);
                // The parent's row of this round, found by key and read.
                t.table->refresh();
                const std::string theirs = "P" + std::to_string(round);
                if (!findsKey(*t.index, theirs)) {
                    code = 10;
                    break;
                }
                CdxCursor cur = t.index->cursor("CODI");
                cur.seek(t.index->tag("CODI").keyFromValues({Value::fromString(theirs)}));
                if (t.table->value(cur.recno(), "CODI").text() != theirs) {
                    code = 11;
                    break;
                }
                t.table->append(row(*t.table, "H" + std::to_string(round)).data());
                // And a key changed in place: the parent must find it under the new key.
                std::vector<uint8_t> rec(t.table->record(1), t.table->record(1) + t.table->header().recordLength);
                t.table->setValue(rec.data(), "CODI", Value::fromString("K" + std::to_string(round)));
                t.table->update(1, rec.data());
                if (::write(toParent[1], &c, 1) != 1)
                    ::_exit(21);
            }
        } catch (const std::exception &e) {
            std::fprintf(stderr, "hijo: %s\n", e.what());
            code = 30;
        }
        ::_exit(code);
    }
    {
        IndexedTable t = openIndexed(path, {});
        char c = 1;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            t.table->append(row(*t.table, "P" + std::to_string(round)).data());
            ASSERT_EQ(::write(toChild[1], &c, 1), 1);
            ASSERT_EQ(::read(toParent[0], &c, 1), 1);
            t.table->refresh();
            EXPECT_EQ(t.table->recordCount(), uint32_t(3 + 2 * (round + 1)));
            EXPECT_TRUE(findsKey(*t.index, "H" + std::to_string(round)));
            EXPECT_TRUE(findsKey(*t.index, "K" + std::to_string(round)));
            EXPECT_EQ(t.table->value(1, "CODI").text(), "K" + std::to_string(round));
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
    IndexedTable t = openIndexed(path, {});
    ASSERT_EQ(t.table->recordCount(), uint32_t(3 + 2 * kRounds));
    std::vector<std::string> codes;
    for (uint32_t r = 1; r <= t.table->recordCount(); ++r)
        codes.push_back(t.table->value(r, "CODI").text());
    for (int round = 0; round < kRounds; ++round) {
        EXPECT_NE(std::find(codes.begin(), codes.end(), "P" + std::to_string(round)), codes.end()) << round;
        EXPECT_NE(std::find(codes.begin(), codes.end(), "H" + std::to_string(round)), codes.end()) << round;
    }
    xbtest::checkTags(*t.table, *t.index);
}

// The server sets the table's change time a couple of seconds after the program's last write:
// the next open, read-only or not, neither reads the table whole again nor rebuilds or refuses
// the index. A change another program makes later, in place or by appending, is still caught.
TEST(NetworkFolder, AServersLateChangeTimeIsNotTakenForAnotherProgram)
{
    struct Case {
        const char *what;
        int seconds;      // the file's time moved this much after our write
        bool rekeyed;     // another program changed the first record's key in place
        bool appended;    // another program appended a row
    };
    for (const Case &c : {Case{"the server's delayed time", 2, false, false},
                          Case{"a change in place a minute later", 60, true, false},
                          Case{"a row appended from outside", 2, false, true}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        NetworkMode forced;
        const std::string path = makeTable(dir, 4000);
        {
            // A plain write of ours last: its time is what the index keeps.
            IndexedTable t = openIndexed(path, {});
            std::vector<uint8_t> rec(t.table->record(7), t.table->record(7) + t.table->header().recordLength);
            t.table->setValue(rec.data(), "NOMBRE", Value::fromString("Cambiado"));
            t.table->update(7, rec.data());
        }
        if (c.rekeyed)
            rekeyFromOutside(path, "Z9999");
        if (c.appended)
            bvtest::appendFromOutside(path, {{"CODI", Value::fromString("A0000")}}, true);
        moveChangeTime(path, c.seconds);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        const uint64_t tableBytes = uint64_t(st.st_size);
        const bool foreign = c.rekeyed || c.appended;

        OpenOptions ro;
        ro.readOnly = true;
        RepairLog repairs;
        const uint64_t before = bytesRead();
        if (foreign) {
            EXPECT_THROW(openIndexed(path, ro), CorruptError);
        } else {
            IndexedTable t = openIndexed(path, ro);
            EXPECT_LT(bytesRead() - before, tableBytes / 4) << "la apertura leyó la tabla entera";
            EXPECT_TRUE(findsKey(*t.index, "C10007"));
        }
        IndexedTable t = openIndexed(path, {});
        EXPECT_EQ(repairs.notices.size(), foreign ? 1u : 0u);
        if (!repairs.notices.empty()) {
            EXPECT_NE(repairs.notices[0].what.find("reconstruido"), std::string::npos) << repairs.notices[0].what;
        }
        if (c.rekeyed) {
            EXPECT_TRUE(findsKey(*t.index, "Z9999"));
        }
        if (c.appended) {
            EXPECT_TRUE(findsKey(*t.index, "A0000"));
        }
        xbtest::checkTags(*t.table, *t.index);
    }
}

namespace {

// Another workstation appends rows with codes `codes` to the table at `path` (a process of
// its own: this process's own writes end what a ReadScope saw).
void appendFromAnotherProcess(const std::string &path, std::initializer_list<const char *> codes)
{
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        try {
            IndexedTable t = openIndexed(path, {});
            for (const char *codi : codes)
                t.table->append(row(*t.table, codi).data());
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace

// Reads inside a ReadScope go by the first look each file got in it; a page that was not
// cached then still comes from the file as it is now, and a row another workstation appended,
// reached through such a page, is read. A write of this process, or the scope's end, makes the
// next read look again.
TEST(NetworkFolder, AReadScopeTakesTheFilesAsFirstSeenAndLooksAgainAfter)
{
    for (const char *mode : {"0", "1"}) {
        SCOPED_TRACE(mode);
        TempDir dir;
        NetworkMode forced(mode);
        const std::string path = makeTable(dir, 3000);
        IndexedTable mine = openIndexed(path, {});
        {
            ReadScope look;
            ASSERT_FALSE(mine.table->refreshOnce());
            EXPECT_TRUE(findsKey(*mine.index, "C10001"));   // the first leaf, now cached
            // A row whose key falls on a leaf this handle has not read, and one whose key
            // sorts first.
            appendFromAnotherProcess(path, {"C12500B", "A0001"});
            EXPECT_FALSE(mine.table->refreshOnce()) << "un segundo vistazo en el mismo tramo";
            EXPECT_EQ(mine.table->recordCount(), 3000u);
            CdxCursor c = mine.index->cursor("CODI");
            ASSERT_TRUE(c.seek(mine.index->tag("CODI").keyFromValues({Value::fromString("C12500B")})));
            EXPECT_EQ(c.recno(), 3001u);
            EXPECT_EQ(mine.table->value(c.recno(), "CODI").text(), "C12500B");
            // Another row on the first leaf, read in this scope already.
            appendFromAnotherProcess(path, {"A0002"});
            findsKey(*mine.index, "A0002");
            // A write of this process: the files are looked at again, in the scope too.
            mine.table->append(row(*mine.table, "M0001").data());
            appendFromAnotherProcess(path, {"A0003"});
            EXPECT_TRUE(mine.table->refreshOnce());
            EXPECT_EQ(mine.table->recordCount(), 3005u);
        }
        mine.table->refreshOnce();
        EXPECT_EQ(mine.table->recordCount(), 3005u);
        for (const char *codi : {"A0001", "A0002", "A0003", "C12500B", "C10001", "M0001"})
            EXPECT_TRUE(findsKey(*mine.index, codi)) << codi;
        xbtest::checkTags(*mine.table, *mine.index);
    }
}

// A workstation's write that finds the table's time far from the one the index keeps (the
// server's clock and a workstation's own differ, either way): the index takes the table's new
// count and keeps the old time, so that the next open looks at the records themselves and,
// nobody else having touched them, finds the index in step without a rebuild. (A record
// changed from outside is caught by that look: see the test above.)
TEST(NetworkFolder, AWriteAfterAStrangeChangeTimeKeepsTheIndexInStep)
{
    for (const int seconds : {60, -60}) {
        SCOPED_TRACE(seconds);
        TempDir dir;
        NetworkMode forced;
        const std::string path = makeTable(dir, 400);
        {
            IndexedTable t = openIndexed(path, {});
            t.table->append(row(*t.table, "N0001").data());
        }
        {
            // Another workstation, open all along, appends a row while the time is off.
            IndexedTable t = openIndexed(path, {});
            moveChangeTime(path, seconds);
            t.table->append(row(*t.table, "N0002").data());
        }
        RepairLog repairs;
        IndexedTable t = openIndexed(path, {});
        for (const RepairNotice &n : repairs.notices)
            ADD_FAILURE() << n.what;
        EXPECT_TRUE(findsKey(*t.index, "N0001"));
        EXPECT_TRUE(findsKey(*t.index, "N0002"));
        xbtest::checkTags(*t.table, *t.index);
    }
}

// On an SMB share the server moves the table's write time when any workstation closes it,
// however long after its last write: an open then neither reads the whole table to compare it
// with its index nor rebuilds anything, and a read-only open is not refused.
TEST(NetworkFolder, OnAnSmbShareTheWriteTimeSaysNothing)
{
    TempDir dir;
    NetworkMode forced;
    const std::string path = makeTable(dir, 4000); // its index keeps a time from elsewhere
    ::setenv("BV_SMB_LOCKS", "1", 1);
    moveChangeTime(path, 600);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    RepairLog repairs;
    OpenOptions ro;
    ro.readOnly = true;
    const uint64_t before = bytesRead();
    {
        IndexedTable t = openIndexed(path, ro);
        EXPECT_TRUE(findsKey(*t.index, "C10007"));
    }
    EXPECT_LT(bytesRead() - before, uint64_t(st.st_size) / 4) << "la apertura leyó la tabla entera";
    {
        IndexedTable t = openIndexed(path, {});
        t.table->append(row(*t.table, "N0001").data());
    }
    moveChangeTime(path, 600);
    IndexedTable t = openIndexed(path, {});
    EXPECT_TRUE(findsKey(*t.index, "N0001"));
    ::unsetenv("BV_SMB_LOCKS");
    for (const RepairNotice &n : repairs.notices)
        ADD_FAILURE() << n.what;
    xbtest::checkTags(*t.table, *t.index);
}
