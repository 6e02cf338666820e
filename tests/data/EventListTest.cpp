// Events several parties hook onto: every handler runs, in the order it was added.

#include "data/MemTable.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace data;

namespace {

// Gives each test an open in-memory table with one field, so that a test only hooks handlers and
// calls add(), which appends and posts one row and so fires the new-record and post events once.
struct Rows {
    MemTable t{QStringLiteral("Lineas")};
    Rows()
    {
        t.addField(QStringLiteral("COD"), xbase::FieldType::Character, 5);
        t.createTable();
        t.open();
    }
    void add(const char *cod)
    {
        t.append();
        t[QStringLiteral("COD")].setAsString(QString::fromLatin1(cod));
        t.post();
    }
};

TEST(EventList, TwoHooksOnOneEventBothRunInTheOrderAdded)
{
    Rows r;
    QStringList ran;
    // As two subsystems wire one dataset: neither replaces the other.
    r.t.beforePost += [&](Dataset &ds) { ran << "stock:" + ds[QStringLiteral("COD")].asString().trimmed(); };
    // COD is five characters wide, so trimmed() keeps any padding out of the compared text.
    r.t.beforePost += [&](Dataset &ds) { ran << "almacen:" + ds[QStringLiteral("COD")].asString().trimmed(); };
    r.t.afterPost += [&](Dataset &) { ran << "despues"; };
    r.add("A1");
    EXPECT_EQ(ran, (QStringList{"stock:A1", "almacen:A1", "despues"}));
}

TEST(EventList, AFailingHandlerStopsThoseAfterItAndThePost)
{
    Rows r;
    QStringList ran;
    r.t.beforePost += [&](Dataset &) { ran << "primero"; };
    r.t.beforePost += [&](Dataset &) {
        ran << "rehusa";
        Abort();
    };
    r.t.beforePost += [&](Dataset &) { ran << "nunca"; };
    r.t.append();
    r.t[QStringLiteral("COD")].setAsString(QStringLiteral("B"));
    EXPECT_THROW(r.t.post(), AbortError);
    EXPECT_EQ(ran, (QStringList{"primero", "rehusa"}));
    // The refused post leaves the appended row in edit; cancel() then drops it, and the table ends
    // empty.
    EXPECT_TRUE(r.t.editing());
    r.t.cancel();
    EXPECT_TRUE(r.t.isEmpty());
}

TEST(EventList, RemovedHandlerStopsAndTheOthersStay)
{
    Rows r;
    int ventana = 0, regla = 0;
    r.t.afterPost += [&](Dataset &) { ++regla; };
    // add() returns the id that remove() takes, which += is not used for here.
    const int id = r.t.afterPost.add([&](Dataset &) { ++ventana; });
    r.add("A");
    r.t.afterPost.remove(id);
    r.t.afterPost.remove(id);   // twice: nothing more goes
    r.t.afterPost.remove(0);
    r.add("B");
    EXPECT_EQ(ventana, 1);
    // One call for each row, A and B, while ventana saw only A.
    EXPECT_EQ(regla, 2);
    EXPECT_EQ(r.t.afterPost.size(), 1u);
}

TEST(EventList, SavedListPutBackAfterRowsWrittenWithoutIt)
{
    Rows r;
    int nuevos = 0;
    r.t.onNewRecord += [&](Dataset &) { ++nuevos; };
    r.t.onNewRecord += [&](Dataset &) { ++nuevos; };
    // A copy, not a reference: clearing the event on the next line must leave the saved handlers
    // intact.
    auto saved = r.t.onNewRecord;
    r.t.onNewRecord = nullptr;
    EXPECT_FALSE(r.t.onNewRecord);
    r.add("A");
    EXPECT_EQ(nuevos, 0);
    r.t.onNewRecord = saved;
    r.add("B");
    // Row A met an empty list and added 0; row B ran both restored handlers once each, 0 + 2 = 2.
    EXPECT_EQ(nuevos, 2);
}

TEST(EventList, HandlersAddedOrRemovedWhileItRunsWaitForTheNextRun)
{
    Rows r;
    QStringList ran;
    int second = 0;
    second = r.t.afterPost.add([&](Dataset &) { ran << "segundo"; });
    r.t.afterPost += [&](Dataset &) { ran << "tercero"; };
    // The first handler (added last, so it runs last) changes the list while it runs.
    r.t.afterPost += [&](Dataset &ds) {
        ran << "cambia";
        // This handler is already past in the current run, so its removal first shows with row B.
        ds.afterPost.remove(second);
        ds.afterPost += [&](Dataset &) { ran << "nuevo"; };
    };
    r.add("A");
    EXPECT_EQ(ran, (QStringList{"segundo", "tercero", "cambia"}));
    ran.clear();
    r.add("B");
    // Row B's run calls the "nuevo" added during row A and adds another one, which does not run
    // yet. Removing the same id again changes nothing.
    EXPECT_EQ(ran, (QStringList{"tercero", "cambia", "nuevo"}));
}

} // namespace
