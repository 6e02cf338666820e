// Deleting or re-keying every row of a dataset's view, and taking a table's lock while another
// workstation holds it.
#include "DataFixture.h"
#include "data/Bulk.h"
#include "support/QtPrinters.h"

#include <QElapsedTimer>

using namespace data;

namespace {

// Checks bulk deletes and re-keys on six-row tables in both storages, by comparing the report
// numbers handed to the callbacks with those left in the view. Each test on this fixture creates
// the table, opens it and fills it before choosing an order and a range, since filling only
// appends to an open table. The lock test at the end stands apart: it needs two connections on one
// folder, so it builds its own.
class BulkRows : public DataTest {
protected:
    // Reports 1..6: works A has 1, 2, 3 and 5; works B has 4 and 6.
    void fill(Table &t)
    {
        const char *obra[] = {"A", "A", "A", "B", "A", "B"};
        for (int i = 0; i < 6; ++i) {
            t.append();
            t["NOBRA"].setAsString(obra[i]);
            t["NUMPRE"].setAsString("0001");
            // Odd i gives M, so reports 2, 4 and 6 are M and reports 1, 3 and 5 are P.
            t["TIPO"].setAsString(i % 2 ? "M" : "P");
            t["NUMPART"].setAsInteger(i + 1);
            t.post();
        }
    }

    // Reads whatever the current order, range and filter let through, and leaves the cursor at the
    // end of the view.
    static QList<int> numbers(Table &t)
    {
        QList<int> out;
        for (t.first(); !t.eof(); t.next())
            out << t["NUMPART"].asInteger();
        return out;
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, BulkRows, testing::Values(StoreKind::Memory, StoreKind::Files), storeName);

TEST_P(BulkRows, DeletesTheRowsOfTheRangeOrFilterOnlyWithTheRulesOfEachDelete)
{
    makePartes();
    Table t(*conn, "Partes.dbf", "Partes");
    t.open();
    fill(t);
    QList<int> deletedByRule, seenBefore;
    t.beforeDelete += [&](Dataset &ds) { deletedByRule << ds["NUMPART"].asInteger(); };

    t.setIndexFieldNames("NOBRA;NUMPART");
    t.setRange({"A"});
    EXPECT_EQ(deleteRows(t, [&](Dataset &ds) { seenBefore << ds["NUMPART"].asInteger(); }), 4);
    EXPECT_EQ(seenBefore, QList<int>({1, 2, 3, 5}));
    // The callback and the delete rule each ran once per row, in the view's order.
    EXPECT_EQ(deletedByRule, seenBefore);
    EXPECT_TRUE(t.isEmpty());
    t.cancelRange();
    EXPECT_EQ(numbers(t), QList<int>({4, 6}));

    // A filter's view, and a view already empty.
    t.setFilter("TIPO = 'M'");
    t.setFiltered(true);
    // Only reports 4 and 6 are left and both are M, so the first call takes both and the second
    // finds an empty view.
    EXPECT_EQ(deleteRows(t), 2);
    EXPECT_EQ(deleteRows(t), 0);
    t.setFiltered(false);
    EXPECT_TRUE(t.isEmpty());
}

TEST_P(BulkRows, ARefusedDeleteStopsTheWorkAndKeepsTheRestOfTheRows)
{
    makePartes();
    Table t(*conn, "Partes.dbf", "Partes");
    t.open();
    fill(t);
    t.beforeDelete += [](Dataset &ds) {
        if (ds["NUMPART"].asInteger() == 3)
            Abort();
    };
    t.setIndexFieldNames("NUMPART");
    EXPECT_THROW(deleteRows(t), AbortError);
    // Reports 1 and 2 went before the refusal and stay deleted; nothing is rolled back, and 3
    // itself is kept.
    EXPECT_EQ(numbers(t), QList<int>({3, 4, 5, 6}));
}

TEST_P(BulkRows, DeletedRowsStillShownAreEachDeletedOnceAndTheWorkEnds)
{
    makePartes();
    // A deleted row now stays in the view, so work that waited for the view to empty would never
    // end: it has to step past each row it deletes.
    conn->setShowDeleted(true);
    Table t(*conn, "Partes.dbf", "Partes");
    t.open();
    fill(t);
    t.setIndexFieldNames("NUMPART");
    QList<int> seen;
    EXPECT_EQ(deleteRows(t, [&](Dataset &ds) { seen << ds["NUMPART"].asInteger(); }), 6);
    EXPECT_EQ(seen, QList<int>({1, 2, 3, 4, 5, 6}));
    conn->setShowDeleted(false);
    t.refresh();
    EXPECT_TRUE(t.isEmpty());
}

TEST_P(BulkRows, ReKeysEveryRowOfTheRangeAndPassesOverARowThatKeepsItsKey)
{
    makePartes();
    Table t(*conn, "Partes.dbf", "Partes");
    t.open();
    fill(t);
    t.setIndexFieldNames("NOBRA;NUMPART");
    t.setRange({"A"});
    // Each post takes the row out of the range being walked, so the walk must not skip the row
    // that moves into its place.
    EXPECT_EQ(rekeyRows(t, [](Dataset &ds) { ds["NOBRA"].setAsString("C"); }), 4);
    EXPECT_TRUE(t.isEmpty());
    t.setRange({"C"});
    EXPECT_EQ(numbers(t), QList<int>({1, 2, 3, 5}));

    // Report 2 keeps its key: it is changed once, the others still move, the work ends.
    QList<int> changed;
    EXPECT_EQ(rekeyRows(t,
                        [&](Dataset &ds) {
                            changed << ds["NUMPART"].asInteger();
                            if (ds["NUMPART"].asInteger() != 2)
                                ds["NOBRA"].setAsString("D");
                        }),
              4);
    // The result of 4 counts report 2 as well, though its key did not change.
    EXPECT_EQ(changed, QList<int>({1, 2, 3, 5}));
    EXPECT_EQ(numbers(t), QList<int>({2}));

    // A change refused by the post rule leaves no row half edited.
    t.beforePost += [](Dataset &) { Abort(); };
    // Report 2 is the only row left under C, so it is the one whose post is refused; its edit is
    // cancelled and the old key reads back.
    EXPECT_THROW(rekeyRows(t, [](Dataset &ds) { ds["NOBRA"].setAsString("E"); }), AbortError);
    EXPECT_EQ(t.state(), DatasetState::Browse);
    EXPECT_EQ(t["NOBRA"].asString(), QString("C"));
}

TEST(TableLockWaiting, TakesAFreeLockAndGivesUpWithTheLockErrorAfterTheWait)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Two connections on the same folder play the two workstations.
    Connection mine(dir.path()), other(dir.path());
    mine.createTable("Lineas.dbf", "NUM,NUMERIC,6,0;");
    Table t(mine, "Lineas.dbf", "Lineas"), holder(other, "Lineas.dbf", "Lineas");
    t.open();
    holder.open();

    lockTableWaiting(t, 1000);
    EXPECT_TRUE(t.tableLocked());
    t.unlockTable();

    holder.lockTable();
    QElapsedTimer waited;
    waited.start();
    try {
        lockTableWaiting(t, 150);
        ADD_FAILURE() << "the lock held by another user was granted";
    } catch (const LockConflictError &e) {
        EXPECT_EQ(e.message(), QString("Lineas: Error 5035 - Registro bloqueado por otro usuario"));
    }
    // The error may come only once the whole wait has passed, not at the first refusal.
    EXPECT_GE(waited.elapsed(), 150);
    EXPECT_FALSE(t.tableLocked());
    holder.unlockTable();
    // With no time to wait, a free lock is still taken.
    lockTableWaiting(t, 0);
    EXPECT_TRUE(t.tableLocked());
    t.unlockTable();
}
