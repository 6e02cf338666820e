// Writers killed with SIGKILL at random moments: one row at a time, in bulk under the table's
// file lock, on an exclusive open, and packs and reindexes. After every kill the table opens
// with its index; an index the writer left half-written is rebuilt by the opener (or refused
// when the opener cannot have the table to itself); otherwise every tag must equal the
// table's keys, and every record must name the memo written for it. A kill that leaves tags
// wrong without the index saying so is a silent fault: there must be none.
//
// Each loop runs a modest number of kills; BV_KILL_LOOPS=1000 runs that many of each kind
// (the figures are printed).

#include "xbase/Error.h"
#include "xbase/Index.h"
#include "xbase/Lock.h"

#include "DbfTestSupport.h"
#include "IndexCheckSupport.h"
#include "support/Unwritable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
namespace fs = std::filesystem;

namespace {

using dbftest::TempDir;

const char *kFields = "NUM,NUMERIC,7,0;NOMBRE,CHARACTER,12,0;IMPORTE,NUMERIC,10,2;NOTA,MEMO,10,0;";

std::string makeTable(const fs::path &dir)
{
    std::string path = (dir / "Obras.dbf").string();
    fs::remove(path);
    fs::remove(dir / "Obras.cdx");
    fs::remove(dir / "Obras.fpt");
    Table::create(path, kFields);
    auto t = Table::open(path, {});
    auto idx = IndexFile::openOrCreateStructural(*t);
    idx->createTag({"NUM", "NUM", "", false, false});
    idx->createTag({"NOMBRE", "NOMBRE+STR(NUM,7)", "", false, false});
    idx->createTag({"IMPORTE", "IMPORTE", "", true, false});
    idx->createTag({"VIVOS", "NOMBRE", "!DELETED()", false, false});
    return path;
}

// The memo of a record follows from its other fields, so that a record whose memo belongs to
// another version of it shows. Lengths vary so that memos take one or several blocks.
std::string memoFor(Table &t, const uint8_t *rec)
{
    std::string name = t.value(rec, 1).text();
    std::string amount = t.value(rec, 2).debugString();
    std::string unit = "nota de " + name + " por " + amount + ". ";
    size_t times = 1 + (name.size() * 7 + amount.size() * 13) % 9;
    std::string out;
    for (size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

void fill(Table &t, std::vector<uint8_t> &rec, int num, std::mt19937 &rng)
{
    t.setValue(rec.data(), 0, Value::fromInt(num));
    t.setValue(rec.data(), 1, Value::fromString("N" + std::to_string(rng() % 3000)));
    t.setValue(rec.data(), 2, Value::fromDouble(double(rng() % 10000000) / 100));
    t.setValue(rec.data(), 3, Value::fromString(memoFor(t, rec.data())));
}

// One random write: an append, an edit of keys and memo, or a delete mark / recall.
void randomWrite(Table &t, std::mt19937 &rng)
{
    const size_t rl = t.schema().recordLength();
    const unsigned op = rng() % 100;
    if (op < 45 || t.recordCount() == 0) {
        std::vector<uint8_t> rec = t.blankRecord();
        fill(t, rec, int(t.recordCount() + 1), rng);
        t.append(rec.data());
        return;
    }
    const uint32_t r = 1 + rng() % t.recordCount();
    if (op < 85) {
        std::vector<uint8_t> rec(t.record(r), t.record(r) + rl);
        fill(t, rec, int(r), rng);
        t.update(r, rec.data());
    } else {
        t.setDeleted(r, !t.isDeleted(r));
    }
}

enum class Kind { RowByRow, Bulk, Exclusive, PackAndReindex };

// Tells the parent the writer is about to write, so that kills land among the writes.
void ready(int fd)
{
    if (fd >= 0) {
        char c = 1;
        (void)!::write(fd, &c, 1);
        ::close(fd);
    }
}

[[noreturn]] void writer(const std::string &path, Kind kind, unsigned seed, int readyFd)
{
    try {
        std::mt19937 rng(seed);
        if (kind == Kind::PackAndReindex) {
            for (;;) {
                OpenOptions how;
                how.exclusive = rng() % 2 == 0;
                IndexedTable t = openIndexed(path, how);
                ready(readyFd);
                readyFd = -1;
                for (int i = 0; i < 30; ++i)
                    randomWrite(*t.table, rng);
                if (how.exclusive)
                    t.table->pack();
                else
                    t.index->reindex();
            }
        }
        OpenOptions how;
        how.exclusive = kind == Kind::Exclusive;
        IndexedTable t = openIndexed(path, how);
        ready(readyFd);
        for (int round = 0;; ++round) {
            if (kind == Kind::Bulk) {
                t.table->lockFile();
                const int ops = 1 + int(rng() % 150);
                for (int i = 0; i < ops; ++i)
                    randomWrite(*t.table, rng);
                t.table->unlockFile();
            } else {
                randomWrite(*t.table, rng);
                if (kind == Kind::Exclusive && round % 200 == 199)
                    t.index->cdx().flush();
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "writer: %s\n", e.what());
    }
    ::_exit(3);
}

size_t memoFaults(Table &t)
{
    size_t faults = 0;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        std::vector<uint8_t> rec(t.record(r), t.record(r) + t.schema().recordLength());
        if (t.value(rec.data(), 3).text() != memoFor(t, rec.data()))
            ++faults;
    }
    return faults;
}

struct Figures {
    int kills = 0;
    int clean = 0;     // tags matched the records as the writer left them
    int rebuilt = 0;   // the index said half-written and the opener rebuilt it
    int silent = 0;    // tags wrong and nothing said so
    int memo = 0;      // a record naming a memo written for another version of it
    int leftovers = 0; // "$tmp" / "$cdx" / "$row" files still there after the open
};

int killLoops(int fallback)
{
    const char *env = std::getenv("BV_KILL_LOOPS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : fallback;
}

Figures killLoop(Kind kind, int kills, unsigned seed)
{
    Figures f;
    TempDir dir;
    std::string path;
    std::mt19937 rng(seed);
    for (int k = 0; k < kills; ++k) {
        if (k % 40 == 0)
            path = makeTable(dir.folder()); // a fresh table now and then keeps the checks quick
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            ADD_FAILURE() << "pipe";
            return f;
        }
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(pipeFds[0]);
            writer(path, kind, seed * 1000003u + unsigned(k), pipeFds[1]);
        }
        ::close(pipeFds[1]);
        char c;
        (void)!::read(pipeFds[0], &c, 1); // the writer has opened the table (or died)
        ::close(pipeFds[0]);
        const int maxUs = kind == Kind::PackAndReindex ? 60000 : 20000;
        ::usleep(useconds_t(rng() % maxUs));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status)) {
            ADD_FAILURE() << "the writer stopped by itself (exit " << WEXITSTATUS(status) << ")";
            continue;
        }
        ++f.kills;
        bool halfWritten = false;
        try {
            CdxFile::open((dir.folder() / "Obras.cdx").string(), CdxFile::Mode::ReadOnly, &halfWritten);
        } catch (const CorruptError &e) {
            ADD_FAILURE() << "kill " << k << ": " << e.what();
            continue;
        }
        try {
            IndexedTable t = openIndexed(path, {});
            if (!t.index) {
                ADD_FAILURE() << "the table opened without its index";
                continue;
            }
            const bool match = xbtest::tagsAgree(*t.table, *t.index);
            if (halfWritten) {
                ++f.rebuilt;
                EXPECT_TRUE(match) << "the rebuilt index does not match the table";
            } else if (match) {
                ++f.clean;
            } else {
                ++f.silent;
            }
            if (memoFaults(*t.table) > 0)
                ++f.memo;
        } catch (const CorruptError &e) {
            ADD_FAILURE() << "kill " << k << ": " << e.what();
        }
        for (const char *leftover : {"Obras.$tmp", "Obras.$cdx", "Obras.$row"})
            if (fs::exists(dir.folder() / leftover))
                ++f.leftovers;
    }
    return f;
}

void report(const char *what, const Figures &f)
{
    std::printf("%s: %d kills, %d clean, %d half-written and rebuilt, %d silent index faults, %d memo faults, "
                "%d leftovers\n",
                what, f.kills, f.clean, f.rebuilt, f.silent, f.memo, f.leftovers);
    EXPECT_EQ(f.silent, 0) << what;
    EXPECT_EQ(f.memo, 0) << what;
    EXPECT_EQ(f.leftovers, 0) << what;
}

} // namespace

TEST(Crash, WriterKilledOneRowAtATimeNeverLeavesSilentlyWrongTags)
{
    report("one row at a time", killLoop(Kind::RowByRow, killLoops(60), 11));
}

TEST(Crash, WriterKilledUnderTheFileLockNeverLeavesSilentlyWrongTags)
{
    report("bulk under the file lock", killLoop(Kind::Bulk, killLoops(60), 23));
}

TEST(Crash, ExclusiveWriterKilledLeavesAnIndexMarkedHalfWritten)
{
    Figures f = killLoop(Kind::Exclusive, std::max(20, killLoops(20) / 5), 37);
    report("exclusive", f);
    EXPECT_GT(f.rebuilt, 0);
}

TEST(Crash, PackAndReindexKilledHalfWayLeaveATableThatOpensWhole)
{
    report("pack and reindex", killLoop(Kind::PackAndReindex, std::max(40, killLoops(40) / 5), 41));
}

// The three outcomes of an index left half-written: rebuilt by an opener that can have the
// table to itself, refused (the engine's index error naming the file) otherwise.
TEST(Crash, HalfWrittenIndexIsRebuiltOrRefusedNamingTheFile)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    const std::string cdx = (dir.folder() / "Obras.cdx").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        // An exclusive open keeps its index pages in memory until it closes: killed first.
        OpenOptions ex;
        ex.exclusive = true;
        IndexedTable t = openIndexed(path, ex);
        std::mt19937 rng(5);
        for (int i = 0; i < 50; ++i)
            randomWrite(*t.table, rng);
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    bool halfWritten = false;
    CdxFile::open(cdx, CdxFile::Mode::ReadOnly, &halfWritten);
    EXPECT_TRUE(halfWritten);
    EXPECT_THROW(CdxFile::open(cdx, CdxFile::Mode::Shared), CorruptError);

    OpenOptions ro;
    ro.readOnly = true;
    try {
        openIndexed(path, ro);
        ADD_FAILURE() << "a read-only open used a half-written index";
    } catch (const CorruptError &e) {
        EXPECT_NE(std::string(e.what()).find("Obras.cdx"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Reindexe la tabla"), std::string::npos) << e.what();
    }

    {
        // Another process has the table locked whole: this opener cannot rebuild.
        auto holder = Table::open(path, {});
        holder->lockFile();
        try {
            openIndexed(path, {});
            ADD_FAILURE() << "a shared open used a half-written index";
        } catch (const CorruptError &e) {
            EXPECT_NE(std::string(e.what()).find("Obras.cdx"), std::string::npos) << e.what();
        }
        holder->unlockFile();
    }

    IndexedTable t = openIndexed(path, {});
    ASSERT_NE(t.index, nullptr);
    EXPECT_GT(t.table->recordCount(), 0u);
    xbtest::checkTags(*t.table, *t.index);
    CdxFile::open(cdx, CdxFile::Mode::ReadOnly, &halfWritten);
    EXPECT_FALSE(halfWritten);
    // Writes go on as usual on the rebuilt file.
    std::mt19937 rng(9);
    for (int i = 0; i < 20; ++i)
        randomWrite(*t.table, rng);
    xbtest::checkTags(*t.table, *t.index);
}

// A folder that lets its tables and indexes be written but no file be made (a common set-up of
// a shared folder): every row is written, those across a page of the file too, and leaves the
// index trusted; an index a killed writer left half-written is rebuilt all the same (the new
// file made outside the folder and copied in), by a shared open and by an exclusive reindex.
TEST(Crash, AFolderThatRefusesNewFilesKeepsItsTablesWritable)
{
    TempDir dir;
    const std::string path = makeTable(dir.folder());
    const std::string cdx = (dir.folder() / "Obras.cdx").string();
    {
        IndexedTable t = openIndexed(path, {});
        std::mt19937 rng(3);
        for (int i = 1; i <= 300; ++i) {
            std::vector<uint8_t> rec = t.table->blankRecord();
            fill(*t.table, rec, i, rng);
            t.table->append(rec.data());
        }
    }
    bvtest::Unwritable folder(QString::fromStdString(dir.folder().string()));
    if (!folder.holds())
        GTEST_SKIP() << "the folder cannot be made to refuse new files here";
    {
        IndexedTable t = openIndexed(path, {});
        std::mt19937 rng(4);
        const size_t rl = t.table->schema().recordLength();
        for (uint32_t r = 1; r <= t.table->recordCount(); ++r) {
            std::vector<uint8_t> rec(t.table->record(r), t.table->record(r) + rl);
            fill(*t.table, rec, int(r), rng);
            ASSERT_NO_THROW(t.table->update(r, rec.data())) << "row " << r;
        }
        xbtest::checkTags(*t.table, *t.index);
    }
    bool halfWritten = true;
    CdxFile::open(cdx, CdxFile::Mode::ReadOnly, &halfWritten);
    EXPECT_FALSE(halfWritten);

    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        OpenOptions ex;
        ex.exclusive = true;
        IndexedTable t = openIndexed(path, ex);
        std::mt19937 rng(5);
        for (int i = 0; i < 50; ++i)
            randomWrite(*t.table, rng);
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    CdxFile::open(cdx, CdxFile::Mode::ReadOnly, &halfWritten);
    ASSERT_TRUE(halfWritten);
    {
        IndexedTable t = openIndexed(path, {});
        xbtest::checkTags(*t.table, *t.index);
        std::mt19937 rng(9);
        for (int i = 0; i < 20; ++i)
            randomWrite(*t.table, rng);
        xbtest::checkTags(*t.table, *t.index);
    }
    {
        OpenOptions ex;
        ex.exclusive = true;
        IndexedTable t = openIndexed(path, ex);
        t.index->reindex();
        xbtest::checkTags(*t.table, *t.index);
    }
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(dir.folder()))
        files.push_back(e.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Obras.cdx", "Obras.dbf", "Obras.fpt"}));
}

TEST(Crash, TableThatSaysItHasAnIndexIsRefusedWithoutIt)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    fs::remove(dir.folder() / "Obras.cdx");
    try {
        openIndexed(path, {});
        ADD_FAILURE() << "the table opened without its index";
    } catch (const CorruptError &e) {
        EXPECT_NE(std::string(e.what()).find("Obras.cdx"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Obras.dbf"), std::string::npos) << e.what();
    }
    // A rebuild that creates the index again is what repairs it.
    auto t = Table::open(path, {});
    auto idx = IndexFile::openOrCreateStructural(*t);
    idx->createTag({"NUM", "NUM", "", false, false});
    idx.reset();
    t.reset();
    EXPECT_NE(openIndexed(path, {}).index, nullptr);
}

TEST(Crash, LeftoversOfADeadPackOrReindexGoAtTheNextOpenUnlessHeld)
{
    TempDir dir;
    std::string path = makeTable(dir.folder());
    const fs::path tmp = dir.folder() / "Obras.$tmp", beside = dir.folder() / "Obras.$cdx";
    std::ofstream(tmp) << "resto";
    std::ofstream(beside) << "resto";
    {
        // Held by a process that is writing them: they stay.
        int a = ::open(tmp.c_str(), O_RDWR), b = ::open(beside.c_str(), O_RDWR);
        ASSERT_TRUE(tryLockRange(a, lockbytes::kOpenMark, 1, true));
        ASSERT_TRUE(tryLockRange(b, lockbytes::kOpenMark, 1, true));
        openIndexed(path, {});
        EXPECT_TRUE(fs::exists(tmp));
        EXPECT_TRUE(fs::exists(beside));
        ::close(a);
        ::close(b);
    }
    IndexedTable t = openIndexed(path, {});
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_FALSE(fs::exists(beside));
}

namespace {

// A table whose row `straddling` crosses a page of the file, the row as appended and two
// versions of it that differ in every field.
struct PageRow {
    std::string path;
    uint32_t straddling = 0;
    uint64_t at = 0; // where that row starts in the file
    std::vector<uint8_t> initial, versions[2];
};

PageRow makePageRowTable(const fs::path &dir)
{
    PageRow p;
    p.path = (dir / "Partes.dbf").string();
    Table::create(p.path, "NOMBRE,CHARACTER,30,0;IMPORTE,NUMERIC,10,2;");
    auto t = Table::open(p.path, {});
    const TableHeader &h = t->header();
    for (uint32_t r = 1; !p.straddling; ++r) {
        const uint64_t at = h.headerLength + uint64_t(r - 1) * h.recordLength;
        if (at / 4096 != (at + h.recordLength - 1) / 4096) {
            p.straddling = r;
            p.at = at;
        }
    }
    p.initial = t->blankRecord();
    t->setValue(p.initial.data(), 0, Value::fromString("INICIAL"));
    for (uint32_t r = 0; r < p.straddling + 3; ++r)
        t->append(p.initial.data());
    for (int v = 0; v < 2; ++v) {
        p.versions[v] = t->blankRecord();
        t->setValue(p.versions[v].data(), 0, Value::fromString(std::string(30, v ? 'B' : 'A')));
        t->setValue(p.versions[v].data(), 1, Value::fromDouble(v ? 2222222.22 : 1111111.11));
    }
    return p;
}

// A child rewriting the row with its two versions in turn until it is killed at a random moment.
void killRowWriter(const PageRow &p, std::mt19937 &rng)
{
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        try {
            auto t = Table::open(p.path, {});
            ready(pipeFds[1]);
            for (unsigned i = 0;; ++i)
                t->update(p.straddling, p.versions[i % 2].data());
        } catch (const std::exception &e) {
            std::fprintf(stderr, "writer: %s\n", e.what());
        }
        ::_exit(3);
    }
    ::close(pipeFds[1]);
    char c;
    (void)!::read(pipeFds[0], &c, 1);
    ::close(pipeFds[0]);
    ::usleep(useconds_t(rng() % 3000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
}

} // namespace

// The kernel gives up a write between two pages of the file when the process is killed, so
// a row that crosses a page can be left half old, half new. The next open completes it. So it
// does in a folder that lets its tables be written but no file be made (the note then goes to
// the machine's own folder, and is gone or empty once the row is whole).
TEST(Crash, RowAcrossAPageKilledMidWriteIsWholeAtTheNextOpen)
{
    for (const bool refusesNewFiles : {false, true}) {
        SCOPED_TRACE(refusesNewFiles ? "folder that refuses new files" : "ordinary folder");
        TempDir dir;
        const PageRow p = makePageRowTable(dir.folder());
        std::string machineNote;
        {
            auto t = Table::open(p.path, {});
            const int fd = ::open(p.path.c_str(), O_RDONLY | O_CLOEXEC);
            machineNote = machineFileFor(fd, ".fila");
            ::close(fd);
        }
        bvtest::Unwritable folder(QString::fromStdString(dir.folder().string()));
        if (refusesNewFiles && !folder.holds())
            GTEST_SKIP() << "the folder cannot be made to refuse new files here";
        if (!refusesNewFiles)
            folder.release();
        std::mt19937 rng(53);
        int mixed = 0;
        const int kills = std::max(40, killLoops(40) / 5);
        for (int k = 0; k < kills; ++k) {
            killRowWriter(p, rng);
            auto t = Table::open(p.path, {});
            const uint8_t *row = t->record(p.straddling);
            bool whole = false;
            for (const auto *version : {&p.initial, &p.versions[0], &p.versions[1]})
                whole = whole || std::equal(version->begin(), version->end(), row);
            if (!whole)
                ++mixed;
            EXPECT_FALSE(fs::exists(dir.folder() / "Partes.$row")) << "kill " << k;
            std::error_code ec;
            EXPECT_TRUE(!fs::exists(machineNote) || fs::file_size(machineNote, ec) == 0) << "kill " << k;
        }
        std::printf("row across a page%s: %d kills, %d rows half old, half new\n",
                    refusesNewFiles ? " (folder refusing new files)" : "", kills, mixed);
        EXPECT_EQ(mixed, 0);
    }
}

// The note a dead bulk writer left of a run of neighbouring rows (its old and new bytes, as a
// write of many pages notes them), with the run half written: the next open completes every
// row of it that is old, new or torn, and leaves the row another program wrote since.
TEST(Crash, DeadRunWriteIsCompletedRowByRowAtTheNextOpen)
{
    TempDir dir;
    const std::string path = (dir.folder() / "Partes.dbf").string();
    Table::create(path, "NOMBRE,CHARACTER,60,0;IMPORTE,NUMERIC,12,2;");
    const uint32_t first = 5, count = 26, other = 25, torn = 20;
    std::vector<uint8_t> fresh;
    uint64_t at = 0;
    size_t reclen = 0;
    {
        auto t = Table::open(path, {});
        std::vector<uint8_t> rec = t->blankRecord();
        for (int i = 1; i <= 40; ++i) {
            t->setValue(rec.data(), 0, Value::fromString("FILA " + std::to_string(i)));
            t->append(rec.data());
        }
        fresh = t->blankRecord();
        t->setValue(fresh.data(), 0, Value::fromString("NUEVA"));
        t->setValue(fresh.data(), 1, Value::fromDouble(12.5));
        reclen = t->header().recordLength;
        at = t->header().headerLength + uint64_t(first - 1) * reclen;
    }
    const size_t length = count * reclen;
    std::vector<uint8_t> oldRows(length), newRows;
    int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pread(fd, oldRows.data(), length, off_t(at)), ssize_t(length));
    for (uint32_t k = 0; k < count; ++k)
        newRows.insert(newRows.end(), fresh.begin(), fresh.end());
    // The note: "BVRN", where the run starts, its length, old rows, new rows, FNV-1a checksum.
    std::vector<uint8_t> note = {'B', 'V', 'R', 'N'};
    for (int b = 0; b < 8; ++b)
        note.push_back(uint8_t(at >> (8 * b)));
    for (int b = 0; b < 4; ++b)
        note.push_back(uint8_t(length >> (8 * b)));
    note.insert(note.end(), oldRows.begin(), oldRows.end());
    note.insert(note.end(), newRows.begin(), newRows.end());
    uint32_t h = 2166136261u;
    for (uint8_t byte : note)
        h = (h ^ byte) * 16777619u;
    for (int b = 0; b < 4; ++b)
        note.push_back(uint8_t(h >> (8 * b)));
    {
        std::ofstream f(dir.folder() / "Partes.$row", std::ios::binary);
        f.write(reinterpret_cast<const char *>(note.data()), std::streamsize(note.size()));
    }
    // The dead write got up to the middle of row `torn`; another program wrote row `other` since.
    const size_t cut = size_t(torn - first) * reclen + reclen / 2;
    ASSERT_EQ(::pwrite(fd, newRows.data(), cut, off_t(at)), ssize_t(cut));
    std::vector<uint8_t> peer = fresh;
    std::memcpy(peer.data() + 1, "OTRO PROGRAMA", 13);
    ASSERT_EQ(::pwrite(fd, peer.data(), reclen, off_t(at + uint64_t(other - first) * reclen)), ssize_t(reclen));
    ::close(fd);

    auto t = Table::open(path, {});
    for (uint32_t r = first; r < first + count; ++r) {
        const std::vector<uint8_t> &want = r == other ? peer : fresh;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), t->record(r))) << "row " << r;
    }
    EXPECT_EQ(t->value(first - 1, 0).text().substr(0, 6), "FILA 4");
    EXPECT_EQ(t->value(first + count, 0).text().substr(0, 7), "FILA 31");
    EXPECT_FALSE(fs::exists(dir.folder() / "Partes.$row"));
}

// What a dead writer noted about a row is not applied over a row that another program, which
// knows nothing of the note, wrote since.
TEST(Crash, DeadRowWriteIsNotCompletedOverARowAnotherProgramWroteSince)
{
    TempDir dir;
    const PageRow p = makePageRowTable(dir.folder());
    const fs::path note = dir.folder() / "Partes.$row";
    std::mt19937 rng(59);
    auto noted = [&] { return fs::exists(note) && fs::file_size(note) > 2 * p.versions[0].size(); };
    for (int k = 0; k < 400 && !noted(); ++k)
        killRowWriter(p, rng);
    if (!noted())
        GTEST_SKIP() << "no kill landed between the note and the row";

    std::vector<uint8_t> peer = p.versions[0];
    std::memcpy(peer.data() + 1, "OTRO PROGRAMA", 13);
    int fd = ::open(p.path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, peer.data(), peer.size(), off_t(p.at)), ssize_t(peer.size()));
    ::close(fd);
    auto t = Table::open(p.path, {});
    EXPECT_EQ(t->value(p.straddling, 0).text().substr(0, 13), "OTRO PROGRAMA");
    EXPECT_FALSE(fs::exists(note));
}

// A bulk killed before its header counted the records it had written leaves them past the
// count. The next writable open cuts the file back to the count (under the header lock:
// never while someone holds it, never on a read-only open), so that a program counting
// records by the file's size does not read them as rows.
TEST(Crash, RecordsPastTheCountAreCutAtTheNextWritableOpen)
{
    TempDir dir;
    const std::string path = (dir.folder() / "Partes.dbf").string();
    Table::create(path, "NUM,NUMERIC,7,0;NOMBRE,CHARACTER,12,0;");
    uint64_t live = 0;
    size_t reclen = 0;
    {
        auto t = Table::open(path, {});
        std::vector<uint8_t> rec = t->blankRecord();
        for (int i = 1; i <= 3; ++i) {
            t->setValue(rec.data(), 0, Value::fromInt(i));
            t->append(rec.data());
        }
        reclen = t->header().recordLength;
        live = t->header().headerLength + 3 * reclen;
    }
    auto addDeadRows = [&] {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(std::streamoff(live));
        const std::string dead(2 * reclen, 'X');
        f.write(dead.data(), std::streamsize(dead.size()));
        f.put(char(0x1A));
    };
    addDeadRows();
    const uint64_t withDead = fs::file_size(path);
    ASSERT_EQ(withDead, live + 2 * reclen + 1);
    {
        OpenOptions ro;
        ro.readOnly = true;
        auto t = Table::open(path, ro);
        EXPECT_EQ(t->recordCount(), 3u);
    }
    EXPECT_EQ(fs::file_size(path), withDead);
    {
        // Another program in the middle of an append (the header lock held) keeps them.
        auto holder = Table::open(path, {}); // a writable open: it cuts them itself
        EXPECT_EQ(fs::file_size(path), live + 1);
        holder->lockHeader();
        addDeadRows();
        auto t = Table::open(path, {});
        EXPECT_EQ(fs::file_size(path), withDead);
        holder->unlockHeader();
    }
    {
        auto t = Table::open(path, {});
        EXPECT_EQ(fs::file_size(path), live + 1);
        EXPECT_EQ(t->recordCount(), 3u);
        std::vector<uint8_t> rec = t->blankRecord();
        t->setValue(rec.data(), 0, Value::fromInt(4));
        EXPECT_EQ(t->append(rec.data()), 4u);
        EXPECT_EQ(t->value(t->record(4), 0).toInt(), 4);
    }
    EXPECT_EQ(fs::file_size(path), live + reclen + 1);
}
