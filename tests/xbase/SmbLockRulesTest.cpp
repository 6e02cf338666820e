// The engine's lock calls as an SMB file server takes them. A Windows or Samba server keeps
// every lock of a handle as it was taken: an exclusive lock that overlaps any lock of the same
// handle is refused however long one waits, a lock does not change type in place, and an
// unlock lets go only locks that lie wholly inside its range. A local disk forgives all three,
// so each call the engine makes is replayed here under those rules while two handles of one
// process (as a workstation's program has them) lock, append, edit and write in bulk.
// A Samba server adds one more: all handles of one workstation set their locks on the server's
// own disk from one process, and one of them letting go of bytes another still holds shared
// leaves its lock there, refusing every exclusive lock on them from anywhere. Readers that
// meet there must not share a byte, so a shared lock other than an open's mark is a fault.

#include "DbfTestSupport.h"

#include "xbase/Index.h"
#include "xbase/Lock.h"
#include "xbase/Table.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <vector>

using namespace xbase;

namespace {

struct Held {
    int64_t start, length;
    bool exclusive;
    bool overlaps(int64_t s, int64_t l) const { return start < s + l && s < start + length; }
    bool inside(int64_t s, int64_t l) const { return s <= start && start + length <= s + l; }
};

// What a server would hold for each handle, and every call it would refuse or half-undo.
struct SmbServer {
    std::map<int, std::vector<Held>> held;
    std::vector<std::string> faults;

    void call(int fd, short type, int64_t start, int64_t length, bool granted)
    {
        auto &mine = held[fd];
        const std::string where = "fd " + std::to_string(fd) + " [" + std::to_string(start) + "+" +
                                  std::to_string(length) + "]";
        if (type == F_UNLCK) {
            std::vector<Held> kept;
            for (const Held &h : mine) {
                if (h.inside(start, length))
                    continue;
                if (h.overlaps(start, length))
                    faults.push_back("unlock of " + where + " leaves part of a lock standing");
                kept.push_back(h);
            }
            mine = kept;
            return;
        }
        if (start == lockbytes::kOpenMark) // an open's first lock: the descriptor is a new open
            mine.clear();
        for (const Held &h : mine) {
            if (type == F_WRLCK && h.overlaps(start, length))
                faults.push_back("exclusive lock " + where + " over a lock the same handle holds");
        }
        if (type == F_RDLCK && granted && start != lockbytes::kOpenMark)
            faults.push_back("shared lock " + where + ", which another handle may share");
        if (granted)
            mine.push_back({start, length, type == F_WRLCK});
    }
};

SmbServer *g_server = nullptr;

void observe(int fd, short type, int64_t start, int64_t length, bool granted)
{
    if (g_server)
        g_server->call(fd, type, start, length, granted);
}

struct SmbMode {
    SmbServer server;
    SmbMode()
    {
        ::setenv("BV_SMB_LOCKS", "1", 1);
        ::setenv("BV_NETWORK_FS", "1", 1); // an SMB share is a network folder as well
        g_server = &server;
        setLockCallObserver(&observe);
    }
    ~SmbMode()
    {
        setLockCallObserver(nullptr);
        g_server = nullptr;
        ::unsetenv("BV_SMB_LOCKS");
        ::unsetenv("BV_NETWORK_FS");
    }
};

std::vector<uint8_t> row(Table &t, int number)
{
    std::vector<uint8_t> rec = t.blankRecord();
    t.setValue(rec.data(), "NUM", Value::fromInt(number));
    t.setValue(rec.data(), "NOMBRE", Value::fromString("Fila " + std::to_string(number)));
    return rec;
}

std::vector<int> numbersByIndex(IndexFile &index)
{
    std::vector<int> out;
    CdxCursor c = index.cursor("NUM");
    for (bool ok = c.first(); ok; ok = c.next())
        out.push_back(int(c.recno()));
    return out;
}

} // namespace

TEST(SmbLocks, EveryLockCallIsOneAServerKeepsAsTaken)
{
    dbftest::TempDir dir;
    const std::string path = dir.file("Numeros.dbf");
    Table::create(path, "NUM,NUMERIC,8,0;NOMBRE,CHARACTER,20,0;NOTA,MEMO,10,0;", 64);
    {
        IndexedTable t{Table::open(path, {}), nullptr};
        t.index = IndexFile::openOrCreateStructural(*t.table);
        t.index->createTag({"NUM", "NUM", "", false, false});
        t.table->append(row(*t.table, 1).data());
    }

    SmbMode smb;
    // Two handles of one program: one takes the numbers under the table lock, the other
    // reads and edits rows, as a window's dataset and the numbering rule do.
    IndexedTable numbering = openIndexed(path);
    IndexedTable rows = openIndexed(path);
    ASSERT_TRUE(numbering.index && rows.index);

    // A row edited under its lock, then the table locked over it for a bulk of appends that
    // writes the index twice (on a local disk each write turns the bulk's shared lock into an
    // exclusive one and back; a server keeps no such change).
    numbering.table->lockRecord(1);
    numbering.table->lockFile();
    for (int n = 2; n <= 4; ++n)
        numbering.table->append(row(*numbering.table, n).data());
    numbering.table->flush();
    for (int n = 5; n <= 6; ++n)
        numbering.table->append(row(*numbering.table, n).data());
    numbering.table->unlockFile();
    EXPECT_TRUE(numbering.table->isRecordLocked(1));
    numbering.table->unlockRecord(1);

    // The other handle sees them, appends one of its own under the header lock and edits one.
    rows.table->refresh();
    EXPECT_EQ(rows.table->recordCount(), 6u);
    rows.table->append(row(*rows.table, 7).data());
    rows.table->lockRecord(3);
    auto rec = row(*rows.table, 33);
    rows.table->update(3, rec.data());
    rows.table->unlockRecord(3);

    // The table lock taken while the header lock is held, and given back with it still held.
    numbering.table->lockHeader();
    numbering.table->lockFile();
    numbering.table->append(row(*numbering.table, 8).data());
    numbering.table->unlockFile();
    numbering.table->unlockHeader();

    for (const std::string &fault : smb.server.faults)
        ADD_FAILURE() << fault;

    // What both handles find, and that nothing stays locked: a third open locks the whole file.
    rows.table->refresh();
    EXPECT_EQ(rows.table->recordCount(), 8u);
    EXPECT_EQ(numbersByIndex(*rows.index), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 3}));
    IndexedTable third = openIndexed(path);
    EXPECT_NO_THROW(third.table->lockFile());
    third.table->unlockFile();
}
