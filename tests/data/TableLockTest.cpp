// A dataset locking its table whole for bulk work: the rows it appends reach other users, with
// the index, when the lock goes; a record held by another user stops the lock with the usual
// message; closing the dataset lets the lock go.
#include "data/Table.h"
#include "support/QtPrinters.h"
#include "xbase/Index.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace data;

namespace {

void makeLineas(const QString &folder)
{
    Connection c(folder);
    c.createTable("Lineas.dbf", "NUM,NUMERIC,6,0;NOMBRE,CHARACTER,10,0;");
    c.createTag("Lineas.dbf", "CLAVE", "NOMBRE+STR(NUM,6)", "", 0);
    c.createTag("Lineas.dbf", "NUM", "NUM", "", 0);
}

void appendRows(Table &t, int from, int count)
{
    ControlsGuard controls(t);
    for (int i = from; i < from + count; ++i) {
        t.append();
        t["NUM"].setAsInteger(i);
        t["NOMBRE"].setAsString(QStringLiteral("N%1").arg((i * 7919) % 1000, 4, 10, QChar('0')));
        t.post();
    }
}

} // namespace

TEST(TableLocks, RowsAppendedUnderTheLockReachOtherUsersWithTheIndexWhenItGoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeLineas(dir.path());
    Connection c(dir.path()), other(dir.path());
    Table t(c, "Lineas.dbf", "Lineas");
    t.setIndexFieldNames("NOMBRE;NUM");
    t.open();
    Table seen(other, "Lineas.dbf", "Lineas");
    seen.open();

    t.lockTable();
    EXPECT_TRUE(t.tableLocked());
    appendRows(t, 1, 3000);
    // This cursor sees its rows in its order; another user sees none yet and cannot lock.
    EXPECT_EQ(t.recordCount(), 3000);
    t.first();
    EXPECT_EQ(t["NOMBRE"].asString(), QString("N0000"));
    seen.refresh();
    EXPECT_EQ(seen.recordCount(), 0);
    try {
        seen.lockTable();
        ADD_FAILURE() << "the second lock was granted";
    } catch (const LockConflictError &e) {
        EXPECT_EQ(e.message(), QString("Lineas: Error 5035 - Registro bloqueado por otro usuario"));
    }
    EXPECT_FALSE(seen.tableLocked());

    t.unlockTable();
    EXPECT_FALSE(t.tableLocked());
    seen.refresh();
    EXPECT_EQ(seen.recordCount(), 3000);
    // Every row is in every tag of the file.
    xbase::IndexedTable x = xbase::openIndexed(QDir(dir.path()).filePath("Lineas.dbf").toStdString());
    ASSERT_NE(x.index, nullptr);
    EXPECT_EQ(x.index->cursor("CLAVE").keyCount(), 3000u);
    xbase::CdxCursor byNum = x.index->cursor("NUM");
    uint32_t expected = 1;
    for (bool ok = byNum.first(); ok; ok = byNum.next(), ++expected)
        ASSERT_EQ(byNum.recno(), expected);
    EXPECT_EQ(expected, 3001u);

    // Ordinary writes of both users go on.
    appendRows(seen, 3001, 1);
    t.refresh();
    EXPECT_EQ(t.recordCount(), 3001);
}

TEST(TableLocks, ARecordHeldByAnotherUserStopsTheLockAndClosingReleasesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    makeLineas(dir.path());
    Connection c(dir.path()), other(dir.path());
    Table t(c, "Lineas.dbf", "Lineas");
    t.open();
    appendRows(t, 1, 3);
    Table holder(other, "Lineas.dbf", "Lineas");
    holder.open();
    holder.edit(); // row 1
    try {
        t.lockTable();
        ADD_FAILURE() << "locked over another user's record";
    } catch (const LockConflictError &e) {
        EXPECT_EQ(e.message(), QString("Lineas: Error 5035 - Registro bloqueado por otro usuario"));
    }
    holder.cancel();
    {
        TableLockGuard lock(t);
        t.lockTable(); // nests
        t.unlockTable();
        EXPECT_THROW(holder.edit(), LockConflictError);
        appendRows(t, 4, 2);
    }
    holder.refresh();
    EXPECT_EQ(holder.recordCount(), 5);
    holder.edit();
    holder.cancel();

    t.lockTable();
    appendRows(t, 6, 1);
    t.close(); // the lock goes with the dataset, and its row is written
    holder.refresh();
    EXPECT_EQ(holder.recordCount(), 6);
    holder.last();
    holder.edit();
    holder.cancel();
}
