// Sharing between processes: record and header locks in the lock-byte layout, exclusive
// opens, appends from several processes without lost rows or duplicate numbers, and a
// process seeing another's writes.

#include "DbfTestSupport.h"

#include "xbase/Error.h"
#include "xbase/Lock.h"
#include "xbase/Table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <csignal>
#include <set>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;

namespace {

// Runs `body` in a child process; returns its exit code (body's return value, 99 when it
// threw something unexpected).
template <typename F>
pid_t spawn(F body)
{
    pid_t pid = fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        _exit(code);
    }
    return pid;
}

int waitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// A pipe used as a one-shot signal between parent and child.
struct Signal {
    int fds[2];
    Signal() { EXPECT_EQ(pipe(fds), 0); }
    ~Signal() { close(fds[0]); close(fds[1]); }
    void raise() { char c = 1; EXPECT_EQ(write(fds[1], &c, 1), 1); }
    void wait() { char c; (void)!read(fds[0], &c, 1); }
};

std::string makeTable(const dbftest::TempDir &dir)
{
    std::string path = dir.file("Contador.dbf");
    Table::create(path, "NUM,NUMERIC,8,0;QUIEN,NUMERIC,8,0;NOTA,MEMO,10,0;", 64);
    auto t = Table::open(path);
    auto rec = t->blankRecord();
    t->setValue(rec.data(), 0, Value::fromInt(1));
    t->append(rec.data());
    return path;
}

} // namespace

TEST(Lock, LockBytesFollowTheFoxProLayout)
{
    EXPECT_EQ(lockbytes::kHeader, 2147483646);
    EXPECT_EQ(lockbytes::record(1), 2147483645);
    EXPECT_EQ(lockbytes::record(1000), 2147483645 - 999);
}

namespace {

// The lock another open file holds that a write lock on [start, start + length) would meet
// (F_UNLCK when none), as a second workstation or a file server sees it.
struct flock heldLock(int fd, int64_t start, int64_t length)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    EXPECT_EQ(fcntl(fd, F_OFD_GETLK, &fl), 0);
    return fl;
}

// Another engine of the FoxPro family at work on the table: its file lock is the 134,217,727
// bytes below the header byte; it appends under the header byte and the new record's byte.
constexpr int64_t kFamilyFileStart = 0x7FFFFFFE - 0x07FFFFFF;
constexpr int64_t kFamilyFileLength = 0x07FFFFFF;

bool rawLock(int fd, int64_t start, int64_t length)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

} // namespace

// A file server enforces byte-range locks on reads: while one workstation holds the whole
// table or a record, another reads every byte of the file, because every lock lies beyond
// the data, exactly where the other engines of the family put theirs.
TEST(Lock, LocksLieBeyondTheDataWhereTheFamilyPutsThem)
{
    dbftest::TempDir dir;
    const std::string path = makeTable(dir);
    {
        auto t = Table::open(path);
        auto rec = t->blankRecord();
        for (int i = 0; i < 40; ++i)
            t->append(rec.data());
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    const int64_t size = st.st_size;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);

    struct Case {
        const char *what;
        bool wholeFile;
        uint32_t record;
        int64_t start, length; // the lock as another process finds it
    };
    for (const Case &c : {Case{"file lock", true, 0, kFamilyFileStart, kFamilyFileLength + 1},
                          Case{"record 1", false, 1, 0x7FFFFFFE - 1, 1},
                          Case{"record 41", false, 41, 0x7FFFFFFE - 41, 1}}) {
        SCOPED_TRACE(c.what);
        Signal held, done;
        pid_t child = spawn([&] {
            auto t = Table::open(path);
            if (c.wholeFile)
                t->lockFile();
            else
                t->lockRecord(c.record);
            held.raise();
            done.wait();
            return 0;
        });
        held.wait();
        // No byte of the file (nor the next page it may grow into) is locked...
        EXPECT_EQ(heldLock(fd, 0, size + 4096).l_type, F_UNLCK);
        EXPECT_EQ(heldLock(fd, 0, kFamilyFileStart).l_type, F_UNLCK);
        std::vector<uint8_t> all(size_t(size), 0);
        EXPECT_EQ(pread(fd, all.data(), all.size(), 0), ssize_t(size));
        // ... and the lock is the family's.
        const struct flock found = heldLock(fd, kFamilyFileStart, 0x7FFFFFFF - kFamilyFileStart);
        EXPECT_EQ(found.l_type, F_WRLCK);
        EXPECT_EQ(found.l_start, c.start);
        EXPECT_EQ(found.l_len, c.length);
        done.raise();
        EXPECT_EQ(waitFor(child), 0);
    }
    close(fd);
}

// Our locks and another family engine's exclude each other both ways.
TEST(Lock, AnotherFamilyEnginesLocksAndOursExcludeEachOther)
{
    dbftest::TempDir dir;
    const std::string path = makeTable(dir);
    struct Case {
        const char *what;
        int64_t start, length; // what the other engine holds
        bool blocksAppend, blocksRecord1;
    };
    for (const Case &c : {Case{"its file lock", kFamilyFileStart, kFamilyFileLength, true, true},
                          Case{"its lock of record 1", 0x7FFFFFFE - 1, 1, false, true},
                          Case{"its append (the header byte first)", 0x7FFFFFFE, 1, true, false}}) {
        SCOPED_TRACE(c.what);
        const int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_TRUE(rawLock(other, c.start, c.length));
        auto t = Table::open(path);
        EXPECT_THROW(t->lockFile(), LockError);
        auto rec = t->blankRecord();
        if (c.blocksAppend) {
            EXPECT_THROW(t->append(rec.data()), LockError);
        }
        if (c.blocksRecord1) {
            EXPECT_THROW(t->lockRecord(1), LockError);
        } else {
            EXPECT_NO_THROW(t->lockRecord(1));
        }
        EXPECT_EQ(t->recordCount(), 1u);
        t->unlockAll();
        close(other);

        // And the other way round: it cannot have what we hold.
        t->lockFile();
        const int again = open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(again, 0);
        EXPECT_FALSE(rawLock(again, c.start, c.length));
        t->unlockFile();
        EXPECT_TRUE(rawLock(again, c.start, c.length));
        close(again);
    }
}

TEST(Lock, RecordLockConflictAcrossProcesses)
{
    dbftest::TempDir dir;
    std::string path = makeTable(dir);
    auto t = Table::open(path);
    t->lockRecord(1);
    pid_t child = spawn([&] {
        auto other = Table::open(path);
        try {
            other->lockRecord(1);
            return 1;
        } catch (const LockError &e) {
            if (e.table() != "Contador" ||
                std::string(e.what()) != "Contador: Error 5035 - Registro bloqueado por otro usuario")
                return 2;
        }
        auto rec = other->blankRecord();
        try {
            other->update(1, rec.data());
            return 3;
        } catch (const LockError &) {
        }
        try {
            other->lockFile();
            return 4;
        } catch (const LockError &) {
        }
        other->lockHeader();  // the header is free
        other->unlockHeader();
        return 0;
    });
    EXPECT_EQ(waitFor(child), 0);
    // A second handle in the same process is another user too.
    auto second = Table::open(path);
    EXPECT_THROW(second->lockRecord(1), LockError);
    t->unlockRecord(1);
    second->lockRecord(1);
    EXPECT_THROW(t->lockRecord(1), LockError);
    second->unlockAll();
    // A file lock keeps its record locks when it ends.
    t->lockRecord(1);
    t->lockFile();
    EXPECT_THROW(second->lockHeader(), LockError);
    t->unlockFile();
    second->lockHeader();
    EXPECT_THROW(second->lockRecord(1), LockError);
}

TEST(Lock, ExclusiveAndSharedOpensExcludeEachOther)
{
    dbftest::TempDir dir;
    std::string path = makeTable(dir);
    OpenOptions ex;
    ex.exclusive = true;
    {
        auto shared = Table::open(path);
        EXPECT_THROW(Table::open(path, ex), LockError);
    }
    auto excl = Table::open(path, ex);
    EXPECT_THROW(Table::open(path), LockError);
    pid_t child = spawn([&] {
        try {
            Table::open(path);
            return 1;
        } catch (const LockError &) {
            return 0;
        }
    });
    EXPECT_EQ(waitFor(child), 0);
    excl->pack();  // the swapped-in file is still held exclusively
    EXPECT_THROW(Table::open(path), LockError);
}

TEST(Lock, ConcurrentAppendsTakeNumbersUnderTheHeaderLock)
{
    dbftest::TempDir dir;
    std::string path = makeTable(dir);
    const int workers = 4, each = 150;
    std::vector<pid_t> kids;
    for (int w = 0; w < workers; ++w)
        kids.push_back(spawn([&, w] {
            auto t = Table::open(path);
            auto rec = t->blankRecord();
            for (int i = 0; i < each; ++i) {
                // Take the next number: header lock, read the last row, append.
                for (int attempt = 0;; ++attempt) {
                    try {
                        t->lockHeader();
                        break;
                    } catch (const LockError &) {
                        if (attempt > 20000)
                            return 5;
                        usleep(100);
                    }
                }
                // The last numbered row (plain rows carry 0).
                int64_t last = 0;
                for (uint32_t r = t->recordCount(); r >= 1 && last == 0; --r)
                    last = t->value(r, 0).toInt();
                t->setValue(rec.data(), 0, Value::fromInt(last + 1));
                t->setValue(rec.data(), 1, Value::fromInt(w));
                t->setValue(rec.data(), 2, Value::fromString("w" + std::to_string(w) + "#" + std::to_string(i)));
                t->append(rec.data());
                t->unlockHeader();
                // Plain appends (implicit header lock) interleave with them.
                t->setValue(rec.data(), 0, Value::fromInt(0));
                t->setValue(rec.data(), 2, Value::fromString("plain"));
                t->append(rec.data());
            }
            return 0;
        }));
    for (pid_t k : kids)
        EXPECT_EQ(waitFor(k), 0);
    OpenOptions ro;
    ro.readOnly = true;
    auto t = Table::open(path, ro);
    ASSERT_EQ(t->recordCount(), uint32_t(1 + 2 * workers * each));
    std::set<int64_t> numbers;
    std::set<std::string> notes;
    for (uint32_t r = 2; r <= t->recordCount(); ++r) {
        int64_t n = t->value(r, 0).toInt();
        std::string note = t->value(r, 2).text();
        if (n == 0) {
            EXPECT_EQ(note, "plain");
            continue;
        }
        EXPECT_TRUE(numbers.insert(n).second) << "number taken twice: " << n;
        EXPECT_TRUE(notes.insert(note).second) << note;
    }
    EXPECT_EQ(numbers.size(), size_t(workers * each));
    EXPECT_EQ(*numbers.begin(), 2);
    EXPECT_EQ(*numbers.rbegin(), 1 + workers * each);
}

TEST(Lock, AnotherProcessSeesWritesAfterRefresh)
{
    dbftest::TempDir dir;
    std::string path = makeTable(dir);
    auto t = Table::open(path);
    EXPECT_EQ(t->value(1, 0), Value::fromInt(1));  // cached now
    Signal done;
    pid_t child = spawn([&] {
        auto other = Table::open(path);
        auto rec = other->blankRecord();
        other->readRecord(1, rec.data());
        other->setValue(rec.data(), 0, Value::fromInt(77));
        other->update(1, rec.data());
        other->setValue(rec.data(), 0, Value::fromInt(2));
        other->append(rec.data());
        done.raise();
        return 0;
    });
    done.wait();
    EXPECT_EQ(waitFor(child), 0);
    EXPECT_EQ(t->recordCount(), 1u);
    EXPECT_TRUE(t->refresh());
    EXPECT_FALSE(t->refresh());
    EXPECT_EQ(t->recordCount(), 2u);
    EXPECT_EQ(t->value(1, 0), Value::fromInt(77));
    EXPECT_EQ(t->value(2, 0), Value::fromInt(2));
    // Reading past the known count looks at the header again.
    pid_t appender = spawn([&] {
        auto other = Table::open(path);
        auto rec = other->blankRecord();
        other->append(rec.data());
        return 0;
    });
    EXPECT_EQ(waitFor(appender), 0);
    EXPECT_NO_THROW(t->record(3));
    // The other tools' header bytes are left alone: only the counter bytes 16..19 move.
    uint8_t raw[32];
    t->readRawHeader(raw);
    EXPECT_GT(t->header().changeCounter, 0u);
    EXPECT_EQ(raw[29], 0x03);
}

TEST(Lock, ProcessKilledWhileWritingLeavesAReadableTable)
{
    dbftest::TempDir dir;
    std::string path = makeTable(dir);
    Signal started;
    pid_t child = spawn([&] {
        auto t = Table::open(path);
        auto rec = t->blankRecord();
        for (int i = 0;; ++i) {
            t->setValue(rec.data(), 0, Value::fromInt(i));
            t->setValue(rec.data(), 2, Value::fromString(std::string(size_t(50 + i % 200), 'k')));
            uint32_t r = t->append(rec.data());
            if (i == 20)
                started.raise();
            t->readRecord(r, rec.data());
            t->setValue(rec.data(), 2, Value::fromString("editado " + std::to_string(i)));
            t->update(r, rec.data());
        }
        return 0;
    });
    started.wait();
    usleep(20000);
    kill(child, SIGKILL);
    waitFor(child);
    auto t = Table::open(path);
    ASSERT_GT(t->recordCount(), 20u);
    for (uint32_t r = 2; r <= t->recordCount(); ++r) {
        Value note = t->value(r, 2);
        const std::string &s = note.text();
        EXPECT_TRUE(s.rfind("editado ", 0) == 0 || (!s.empty() && s.find_first_not_of('k') == std::string::npos))
            << r << ": " << s.substr(0, 40);
    }
    // The lock of the killed process went with it.
    t->lockHeader();
    auto rec = t->blankRecord();
    t->append(rec.data());
}

// Memo blocks are handed out under the lock the other programs of the FoxPro family take:
// the first byte of the memo file. While another program holds it, a memo write waits.
TEST(Lock, MemoAllocationWaitsForTheFirstByteOfTheMemoFile)
{
    dbftest::TempDir dir;
    std::string path = makeTable(dir);
    EXPECT_EQ(lockbytes::kMemoAlloc, 0);
    auto t = Table::open(path);
    Signal locked, release;
    pid_t other = spawn([&] {
        int fd = ::open(dir.file("Contador.fpt").c_str(), O_RDWR);
        if (fd < 0 || !tryLockRange(fd, lockbytes::kMemoAlloc, 1, true))
            return 1;
        locked.raise();
        release.wait();
        usleep(200 * 1000);
        return 0; // the lock goes with the process
    });
    locked.wait();
    auto rec = t->blankRecord();
    t->readRecord(1, rec.data());
    release.raise();
    const auto start = std::chrono::steady_clock::now();
    t->setValue(rec.data(), 2, Value::fromString(std::string(300, 'x')));
    const auto waited = std::chrono::steady_clock::now() - start;
    t->update(1, rec.data());
    EXPECT_EQ(waitFor(other), 0);
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    EXPECT_EQ(t->value(1, 2).text(), std::string(300, 'x'));
}

// Appending needs the header lock, which lies inside the range of another process's file
// lock: the append waits for it, and fails with the lock error when it is not released.
TEST(Lock, AppendWaitsForAnotherProcessesFileLock)
{
    dbftest::TempDir dir;
    std::string path = makeTable(dir);
    auto t = Table::open(path);
    for (int holdMs : {300, 6000}) {
        SCOPED_TRACE(holdMs);
        Signal locked, quit;
        pid_t other = spawn([&] {
            auto o = Table::open(path);
            o->lockFile();
            locked.raise();
            usleep(useconds_t(holdMs) * 1000);
            o->unlockFile();
            quit.wait();
            return 0;
        });
        locked.wait();
        const uint32_t before = t->recordCount();
        auto rec = t->blankRecord();
        if (holdMs < 1000) {
            const auto start = std::chrono::steady_clock::now();
            EXPECT_NO_THROW(t->append(rec.data()));
            EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
            EXPECT_EQ(t->recordCount(), before + 1);
        } else {
            EXPECT_THROW(t->append(rec.data()), LockError);
            t->refresh();
            EXPECT_EQ(t->recordCount(), before);
        }
        quit.raise();
        kill(other, SIGKILL);
        waitFor(other);
    }
}

// Files are opened once, as the file system under them asks (looked up from the path, or from
// its folder for a file being made); what the open cannot do it says with its own errno.
TEST(Lock, OpenFileOpensOnceAndSaysWhyNot)
{
    dbftest::TempDir dir;
    const std::string existing = makeTable(dir);
    struct Case {
        std::string path;
        int flags;
        int err; // 0: opens
    } cases[] = {
        {existing, O_RDWR, 0},
        {existing, O_RDONLY, 0},
        {dir.file("Nueva.cdx"), O_RDWR | O_CREAT | O_TRUNC, 0},
        {dir.file("Falta.dbf"), O_RDWR, ENOENT},
        {dir.file("NoHay/Nueva.cdx"), O_RDWR | O_CREAT | O_TRUNC, ENOENT},
        {existing + "/dentro", O_RDWR, ENOTDIR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        FileSystemTraits traits;
        traits.network = true; // what the open finds replaces it
        errno = 0;
        const int fd = openFile(c.path, c.flags | O_CLOEXEC, 0666, traits);
        if (c.err) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.err);
            continue;
        }
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_FALSE(traits.network);
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, c.flags & O_ACCMODE);
        ::close(fd);
    }
}

// An unlock runs after a read and on the way out of an error, often in a destructor: one the
// system refuses must not stop the program (a lock that cannot be let go goes with its handle).
TEST(Lock, AnUnlockTheSystemRefusesIsNoError)
{
    dbftest::TempDir dir;
    const int fd = ::open(makeTable(dir).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_NO_THROW(unlockRange(fd, lockbytes::kHeader, 1));
    EXPECT_THROW(tryLockRange(fd, lockbytes::kHeader, 1, true), Error);
}

// On a file under SMB locks the programs of one machine settle first on a local shadow of the
// file: a lock another program of the machine holds there refuses ours before the file is asked
// (on a share the client would take it for the same handle's), and closing the file frees it.
TEST(Lock, UnderSmbLocksTheMachinesProgramsSettleOnAShadowFirst)
{
    dbftest::TempDir dir;
    const std::string path = makeTable(dir);
    ::setenv("BV_SMB_LOCKS", "1", 1);
    FileSystemTraits traits;
    const int fd = openFile(path, O_RDWR | O_CLOEXEC, 0, traits);
    ::unsetenv("BV_SMB_LOCKS");
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(traits.smbLocks);

    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    std::string shadowPath;
    const std::string folder = "/dev/shm/bravonetta-cerrojos";
    if (!std::filesystem::is_directory(folder)) {
        closeFile(fd);
        GTEST_SKIP() << "this machine has no shared memory folder for the shadows (the file locks as before)";
    }
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string tail = "-" + std::to_string(st.st_ino);
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            shadowPath = entry.path().string();
    }
    ASSERT_FALSE(shadowPath.empty()) << "no shadow in " << folder;

    // Another program of the machine holds the header byte on the shadow; the file itself is free.
    const int other = ::open(shadowPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = lockbytes::kHeader;
    fl.l_len = 1;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &fl), 0);
    EXPECT_FALSE(tryLockRange(fd, lockbytes::kHeader, 1, true));
    EXPECT_TRUE(tryLockRange(fd, lockbytes::record(1), 1, true)); // other bytes are free

    fl.l_type = F_UNLCK;
    ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &fl), 0);
    EXPECT_TRUE(tryLockRange(fd, lockbytes::kHeader, 1, true));

    // Held on the shadow too; closing the file lets both go.
    fl.l_type = F_WRLCK;
    EXPECT_NE(::fcntl(other, F_OFD_SETLK, &fl), 0);
    closeFile(fd);
    EXPECT_EQ(::fcntl(other, F_OFD_SETLK, &fl), 0);
    ::close(other);
}
