// Reading rows at view positions (what grids do while painting) and the writers of
// controls' pending text that run before a post.
#include "DataFixture.h"
#include "data/MemTable.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>

using namespace data;

namespace {

// Checks that reading a row by its view position gives that row's values, memo and calculated
// fields included, and leaves the cursor, its edit buffer and its events alone. The last test
// covers the updaters that write a control's pending text into the fields before a post. View
// positions count from 0, while the rows filled in are numbered from 1, so position 3 holds C04.
class RowReadTest : public DataTest {
protected:
    // The base set-up creates the connection, so it has to run before the table is created.
    void SetUp() override
    {
        DataTest::SetUp();
        conn->createTable("Lineas.dbf", "COD,CHARACTER,6,0;CANT,NUMERIC,10,2;NOTAS,MEMO,10,0;", 64);
    }

    void fill(Dataset &t, int n)
    {
        for (int i = 1; i <= n; ++i) {
            t.append();
            // The number is padded to two digits, as in C01, so that text order is also number
            // order.
            t["COD"].setAsString(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')));
            t["CANT"].setAsFloat(i * 1.5);
            t["NOTAS"].setAsString(QStringLiteral("nota %1").arg(i));
            t.post();
        }
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Stores, RowReadTest, testing::Values(StoreKind::Memory, StoreKind::Files), storeName);

TEST_P(RowReadTest, OtherRowsReadWithoutMovingOrScrollEvents)
{
    Table t(*conn, "Lineas.dbf");
    t.addCalcField("DOBLE", FieldType::Float);
    t.onCalcFields += [](Dataset &ds) { ds["DOBLE"].setAsFloat(ds["CANT"].asFloat() * 2); };
    t.open();
    fill(t, 5);
    t.setIndexFieldNames("COD");
    t.first();
    t.next();   // C02
    int scrolls = 0;
    // The counter and the spy are attached after the cursor is placed, so they see only what the
    // reads cause.
    t.afterScroll += [&](Dataset &) { ++scrolls; };
    QSignalSpy spy(&t, &Dataset::changed);

    EXPECT_EQ(t.currentViewRow(), 1);
    EXPECT_EQ(t.valueAt(3, t["COD"]).toString(), QStringLiteral("C04"));
    EXPECT_EQ(t.displayTextAt(4, t["CANT"]), QStringLiteral("7,50"));   // the field's own two decimals
    // Row 0 has CANT 1.5, so DOBLE is 3; the current row C02 has CANT 3 and must still show 6
    // afterwards.
    EXPECT_DOUBLE_EQ(t.valueAt(0, t["DOBLE"]).toDouble(), 3.0) << "calculated for the row read";
    EXPECT_EQ(t.valueAt(2, t["NOTAS"]).toString(), QStringLiteral("nota 3"));

    EXPECT_EQ(t["COD"].asString(), QStringLiteral("C02"));
    EXPECT_DOUBLE_EQ(t["DOBLE"].asFloat(), 6.0);
    EXPECT_EQ(t.recNo(), 2u);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(spy.count(), 0);
    // Five rows take positions 0 to 4, so 5 is the first one outside the view.
    EXPECT_THROW(t.valueAt(5, t["COD"]), DataError);
}

TEST_P(RowReadTest, TheRowBeingEditedStaysEditedWhileOthersAreRead)
{
    Table t(*conn, "Lineas.dbf");
    t.open();
    fill(t, 3);
    t.first();
    t.edit();
    t["COD"].setAsString(QStringLiteral("NUEVO"));
    t["NOTAS"].setAsString(QStringLiteral("cambiada"));
    EXPECT_EQ(t.valueAt(0, t["COD"]).toString(), QStringLiteral("NUEVO")) << "the current row as edited";
    // Reading another row's memo must not replace the memo text still waiting in the edited row.
    EXPECT_EQ(t.valueAt(1, t["NOTAS"]).toString(), QStringLiteral("nota 2"));
    EXPECT_EQ(t["NOTAS"].asString(), QStringLiteral("cambiada")) << "pending memo text survives";
    EXPECT_TRUE(t.modified());
    t.post();
    t.first();
    EXPECT_EQ(t["NOTAS"].asString(), QStringLiteral("cambiada"));

    // While inserting, every row of the view is another row.
    t.append();
    t["COD"].setAsString(QStringLiteral("C99"));
    // The row being inserted has no place in the view yet, so position 0 is the row posted above,
    // not C99.
    EXPECT_EQ(t.valueAt(0, t["COD"]).toString(), QStringLiteral("NUEVO"));
    EXPECT_EQ(t["COD"].asString(), QStringLiteral("C99"));
    EXPECT_EQ(t.state(), DatasetState::Insert);
    t.cancel();
}

TEST_P(RowReadTest, ACalcEventThatFailsLeavesTheCurrentRow)
{
    Table t(*conn, "Lineas.dbf");
    t.addCalcField("DOBLE", FieldType::Float);
    // Stays false while the rows are filled in, so that only the later read fails.
    bool fail = false;
    t.onCalcFields += [&](Dataset &ds) {
        if (fail)
            throw DataError(QStringLiteral("fallo"));
        ds["DOBLE"].setAsFloat(ds["CANT"].asFloat() * 2);
    };
    t.open();
    fill(t, 2);
    t.first();
    fail = true;
    // COD is a stored field, but reading another row runs the calculation for it too, so the error
    // comes out here.
    EXPECT_THROW(t.valueAt(1, t["COD"]), DataError);
    EXPECT_EQ(t["COD"].asString(), QStringLiteral("C01"));
    // The current row's own result, 1.5 * 2, is back although the calculation for the other row
    // threw.
    EXPECT_DOUBLE_EQ(t["DOBLE"].asFloat(), 3.0);
}

TEST_P(RowReadTest, PendingTextIsWrittenBeforePostAndARefusalStopsIt)
{
    Table t(*conn, "Lineas.dbf");
    t.open();
    fill(t, 1);
    QString pending = QStringLiteral("TECLA");
    bool refuse = false;
    const int id = t.addRecordUpdater([&] {
        if (refuse)
            throw DataError(QStringLiteral("Valor no válido"));
        if (!pending.isEmpty())
            t["COD"].setAsString(pending);
        // Once written, the text is dropped, so later posts do not write it again.
        pending.clear();
    });
    // Nothing modified yet through the fields: CheckBrowseMode would cancel, but the
    // control's text makes the row modified first, so it is posted.
    t.edit();
    t.checkBrowseMode();
    t.first();
    EXPECT_EQ(t["COD"].asString(), QStringLiteral("TECLA"));

    t.edit();
    t["CANT"].setAsFloat(9);
    refuse = true;
    // The updater throws before the row is stored, so the dataset stays in Edit and the user can
    // correct the value and post again.
    EXPECT_THROW(t.post(), DataError);
    EXPECT_EQ(t.state(), DatasetState::Edit);
    refuse = false;
    // The id returned on registration is what removes the updater; the post that follows stores
    // the CANT change without it.
    t.removeRecordUpdater(id);
    t.post();
    EXPECT_EQ(t.state(), DatasetState::Browse);
}
