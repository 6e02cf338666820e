/*
 * Checks the dataset layer by driving table cursors, in-memory tables and connection schema calls
 * and comparing rows, states, messages and event logs with literal expectations. Each
 * parameterized test runs against both kinds of store through the fixture's connection, and begins
 * by creating the tables it needs. Rows are mostly written through one helper and read back in
 * cursor order through another, so a check on a range, filter or index comes down to comparing a
 * short list of values. Several tests depend on state left by their own earlier steps, such as
 * handlers still attached or the row the cursor stands on, so their statements cannot be reordered
 * freely.
 */
#include "DataFixture.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "support/QtPrinters.h"

#include <QSignalSpy>

using namespace data;

namespace {

// Sets five fields and posts, so the dataset must be able to begin an insert, and a BeforePost or
// BeforeInsert handler already attached can stop it. Fields not listed here, such as IMPORTE, stay
// unset, which some tests rely on. Callers give each row its own NUMPART so that it can be
// recognised in the expected lists.
void addParte(Dataset &t, const char *nobra, const char *numpre, const char *tipo, QDate date, int num)
{
    t.append();
    t["NOBRA"].setAsString(nobra);
    t["NUMPRE"].setAsString(numpre);
    t["TIPO"].setAsString(tipo);
    t["DATA"].setAsDateTime(date);
    t["NUMPART"].setAsInteger(num);
    t.post();
}

// Walks the rows visible under the current order, range and filter. It moves the caller's cursor
// and leaves it at the end, so a test that needs a particular row afterwards has to reposition.
QStringList column(Dataset &t, const char *field)
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t[field].asString();
    return out;
}

} // namespace

// Instantiates every TEST_P of the DataTest suite once for each store kind, so an expectation here
// has to hold for both the memory and the file store.
INSTANTIATE_TEST_SUITE_P(Stores, DataTest, testing::Values(StoreKind::Memory, StoreKind::Files), storeName);

TEST_P(DataTest, EventsRunInOrderOnInsertPostAndDelete)
{
    makePartes();
    Table t(*conn, "partes.DBF", "Partes");
    QStringList log;
    // The returned handler is called long after this factory has returned, so it holds its own
    // copy of the pointer to the literal and a reference to the log, which lives in the test body.
    auto logger = [&](const char *what) { return [&log, what](Dataset &) { log << what; }; };
    t.beforeInsert += logger("BeforeInsert");
    t.onNewRecord += [&](Dataset &ds) {
        log << "OnNewRecord";
        ds["TIPO"].setAsString("A"); // defaults are set here
    };
    t.afterInsert += logger("AfterInsert");
    t.beforePost += logger("BeforePost");
    t.afterPost += logger("AfterPost");
    t.beforeDelete += logger("BeforeDelete");
    t.afterDelete += logger("AfterDelete");
    t.afterScroll += logger("AfterScroll");
    t.open();
    // Whatever opening the table logged is dropped, so the expected list starts at append().
    log.clear();
    t.append();
    EXPECT_EQ(t.state(), DatasetState::Insert);
    EXPECT_EQ(t["TIPO"].asString(), QString("A"));
    t["NUMPART"].setAsInteger(1);
    t.post();
    t.deleteRecord();
    // Two scrolls are expected: one when the insert has moved the cursor to the new row, after
    // AfterInsert, and one when the delete has moved it off the removed row, after AfterDelete.
    // Posting adds none between BeforePost and AfterPost.
    EXPECT_EQ(log, QStringList({"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost",
                                "AfterPost", "BeforeDelete", "AfterDelete", "AfterScroll"}));
    EXPECT_EQ(t.recordCount(), 0);
}

TEST_P(DataTest, AbortFromABeforeEventLeavesTheDatasetAsItWas)
{
    makePartes();
    Table t(*conn, "Partes.dbf");
    t.open();
    // Added before the handlers below are attached, so this row posts normally and gives cancel()
    // a stored row to return to.
    addParte(t, "001/2024", "0001", "A", QDate(2024, 3, 1), 1);

    int afterPosts = 0;
    t.afterPost += [&](Dataset &) { ++afterPosts; };
    t.beforePost += [](Dataset &ds) {
        // The row appended below leaves NUMPART unset, which reads as 0, so its post is stopped
        // here.
        if (ds["NUMPART"].asInteger() == 0)
            Abort();
    };
    t.append();
    t["NOBRA"].setAsString("002/2024");
    EXPECT_THROW(t.post(), AbortError);
    // The stopped post leaves the row pending with its typed text, so the user could correct it
    // and post again. Only cancel() gives it up and goes back to the stored row.
    EXPECT_EQ(t.state(), DatasetState::Insert);
    EXPECT_EQ(t["NOBRA"].asString(), QString("002/2024"));
    EXPECT_EQ(afterPosts, 0);
    t.cancel();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t["NOBRA"].asString(), QString("001/2024"));

    // Handlers added with += stay attached, so from here on this table refuses inserts; the last
    // part of the test therefore edits the existing row instead of appending.
    t.beforeInsert += [](Dataset &) { Abort(); };
    EXPECT_THROW(t.append(), AbortError);
    EXPECT_EQ(t.state(), DatasetState::Browse);

    t.beforeDelete += [](Dataset &) { Abort(); };
    EXPECT_THROW(t.deleteRecord(), AbortError);
    EXPECT_EQ(t.recordCount(), 1);

    // A field's OnValidate refusing keeps the old value.
    t["NOBRA"].onValidate = [](Field &f) {
        // The handler sees the proposed value through the field itself, which is why the old one
        // has to be put back when it throws.
        if (f.asString().isEmpty())
            throw DataError("No existe la obra ");
    };
    t.edit();
    EXPECT_THROW(t["NOBRA"].setAsString(""), DataError);
    EXPECT_EQ(t["NOBRA"].asString(), QString("001/2024"));
    t.cancel();
}

TEST_P(DataTest, FieldEventsAndTypedValues)
{
    makePartes();
    Table t(*conn, "Partes.dbf");
    t.open();
    QStringList log;
    // With this handler attached, text assigned to the field reaches it first, and it has to pass
    // the text on with setText(). That call does not come back into the handler: the log below
    // holds a single SetText entry for the one assignment.
    t["IMPORTE"].onSetText = [&](Field &f, const QString &text) {
        log << "SetText " + text;
        f.setText(text);
    };
    t["IMPORTE"].onChange = [&](Field &f) { log << "Change " + f.asString(); };
    t.append();
    EXPECT_TRUE(t["DATA"].isNull());
    EXPECT_TRUE(t["IMPORTE"].isNull());
    EXPECT_TRUE(t["FACT"].isNull());
    t["IMPORTE"].setAsString("1.234,5678");
    t["NOTAS"].setAsString("Línea de notas con acentos: ñ á");
    t["FACT"].setAsBoolean(true);
    t["DATA"].setAsString("05/02/2024");
    t.post();
    // SetText receives the text as typed, with its grouping point, while Change runs once the
    // value is stored and reads back without it: "1.234,5678" becomes "1234,5678".
    EXPECT_EQ(log, QStringList({"SetText 1.234,5678", "Change 1234,5678"}));
    t.refresh();
    EXPECT_DOUBLE_EQ(t["IMPORTE"].asFloat(), 1234.5678);
    // The raw currency value is the amount times 10000, so 1234.5678 is 12345678. The display
    // format two lines down rounds only what is shown, to 1.234,57; the four decimals stay in the
    // field.
    EXPECT_EQ(t["IMPORTE"].asCurrency().raw(), 12345678);
    t["IMPORTE"].setDisplayFormat("###,###,##0.00");
    EXPECT_EQ(t["IMPORTE"].displayText(), QString("1.234,57"));
    EXPECT_EQ(t["NOTAS"].asString(), QString("Línea de notas con acentos: ñ á"));
    EXPECT_TRUE(t["FACT"].asBoolean());
    EXPECT_EQ(t["DATA"].asDateTime(), QDate(2024, 2, 5));

    // Too wide for the field, or not representable in the table's code page: refused, never cut.
    t.edit();
    // Nine characters, one more than the eight of "001/2024", which this field accepts in other
    // tests.
    EXPECT_THROW(t["NOBRA"].setAsString("123456789"), DataError);
    EXPECT_THROW(t["NUMPART"].setAsFloat(1e12), DataError);
    EXPECT_THROW(t["NOBRA"].setAsString("日本"), DataError);
    // Read-only is tested while the table is still in edit state, so the refusal comes from the
    // field's flag and not from the dataset's state.
    t["NUMPART"].setReadOnly(true);
    EXPECT_THROW(t["NUMPART"].setAsInteger(3), DataError);
    t.cancel();
    EXPECT_THROW(t["NOBRA"].setAsString("x"), DataError) << "not in edit state";
}

// Numbers show with their field's decimals in the Spanish form, whatever cursor reads them:
// a display format first, then an amount's two decimals, then the field's own decimals;
// counters (no decimals) as they are. Formats the connection gives a table reach every
// cursor made on it afterwards.
TEST_P(DataTest, NumbersShowTheirFieldsDecimalsThroughEveryCursor)
{
    // Each column is described as name, type, width and decimals, closed by a semicolon. The
    // differing decimals are what the expected texts further down depend on.
    conn->createTable("Precios.dbf", "NUM,NUMERIC,7,0;CANT,NUMERIC,12,3;PREU,NUMERIC,8,4;"
                                     "DTO,NUMERIC,6,2;CONTA,INTEGER,4,0;BIG,NUMERIC,16,2;", 0);
    {
        Table t(*conn, "Precios.dbf");
        t.open();
        t.append();
        t["NUM"].setAsFloat(1234);
        t["CANT"].setAsFloat(4.5);
        t["PREU"].setAsFloat(22.5);
        t["DTO"].setAsFloat(6);
        t["CONTA"].setAsInteger(98765);
        t["BIG"].setAsFloat(-1234567.5);
        t.post();
    }
    // Called after the first cursor is gone and before the next one is made, since the format
    // reaches cursors made afterwards. The table is named without its extension and both names
    // differ in case from the definition, and they must still match.
    conn->setFieldFormat("PRECIOS", "preu", "###,###,##0.00", "###,###,##0.00");
    Table t(*conn, "precios.dbf");
    t.addCalcField("TOTAL", FieldType::Currency);
    // For the stored row this gives 4.5 * 22.5 = 101.25, shown as "101,25" with the two decimals
    // of a currency field.
    t.onCalcFields += [](Dataset &ds) { ds["TOTAL"].setAsFloat(ds["CANT"].asFloat() * ds["PREU"].asFloat()); };
    t.open();
    struct Case {
        const char *field;
        const char *shown;
    } cases[] = {
        {"NUM", "1234"},          // no decimals: a number, not an amount
        {"CANT", "4,500"},        // the field's three decimals
        {"PREU", "22,50"},        // the format the connection gives the table
        {"DTO", "6,00"},
        {"CONTA", "98765"},
        {"BIG", "-1.234.567,50"}, // grouped
        {"TOTAL", "101,25"},      // an amount
    };
    for (const Case &c : cases)
        EXPECT_EQ(t[c.field].displayText(), QString::fromLatin1(c.shown)) << c.field;
    EXPECT_EQ(t["PREU"].editFormat(), QStringLiteral("###,###,##0.00"));

    // A second table with the same field names keeps its own decimals.
    conn->createTable("Otros.dbf", "PREU,NUMERIC,8,4;", 0);
    Table o(*conn, "Otros.dbf");
    o.open();
    o.append();
    o["PREU"].setAsFloat(22.5);
    // Same field name, width and decimals as in Precios.dbf but without the connection's format,
    // so all four decimals show. A format leaking from one table to the other would give "22,50".
    EXPECT_EQ(o["PREU"].displayText(), QStringLiteral("22,5000"));
    o.cancel();
}

// A number too large for its field is refused in the user's terms, whatever the C locale:
// the value in Spanish figures, the field by its label (its name when it has none) and its
// table, and the largest value it holds (the smallest, for a negative value). The field keeps
// what it had.
TEST_P(DataTest, ANumberThatDoesNotFitIsToldInSpanishFiguresWithTheLargestThatFits)
{
    conn->createTable("Facturas.dbf", "IMPBRUT,NUMERIC,16,4;NUMERO,NUMERIC,6,0;CONTA,INTEGER,4,0;", 0);
    Table t(*conn, "Facturas.dbf");
    t.open();
    t["IMPBRUT"].setDisplayLabel(QStringLiteral("Importe bruto"));
    t.append();
    // A known value set beforehand, so the check after the loop can tell a refused assignment from
    // one that altered or blanked the field.
    t["IMPBRUT"].setAsFloat(12.5);
    struct Case {
        const char *field;
        double value;
        const char *message;
    } cases[] = {
        {"IMPBRUT", 150000000000.0, "El valor 150.000.000.000,0000 no cabe en el campo Importe bruto de Facturas: "
                                    "el mayor que admite es 99.999.999.999,9999."},
        {"IMPBRUT", -12345678901.5, "El valor -12.345.678.901,5000 no cabe en el campo Importe bruto de Facturas: "
                                    "el menor que admite es -9.999.999.999,9999."},
        {"NUMERO", 1234567, "El valor 1.234.567 no cabe en el campo NUMERO de Facturas: el mayor que admite es 999.999."},
        {"CONTA", 1e12, "El valor 1.000.000.000.000 no cabe en el campo CONTA de Facturas: "
                        "el mayor que admite es 2.147.483.647."},
    };
    for (const Case &c : cases) {
        // The try block is used instead of EXPECT_THROW because the message text has to be
        // compared. An assignment that is accepted reaches ADD_FAILURE.
        try {
            t[c.field].setAsFloat(c.value);
            ADD_FAILURE() << c.field << " took " << c.value;
        } catch (const DataError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.field;
        }
    }
    EXPECT_DOUBLE_EQ(t["IMPBRUT"].asFloat(), 12.5);
    EXPECT_TRUE(t["NUMERO"].isNull());
    // The largest figure still fits.
    t["IMPBRUT"].setAsFloat(99999999999.9999);
    // Six nines fill the width of 6 exactly, so this checks the limit itself: one more would need
    // a seventh digit.
    t["NUMERO"].setAsFloat(999999);
    t.post();
    EXPECT_EQ(t["NUMERO"].asInteger(), 999999);
}

// A text longer than its field or a date that is none is refused and the field keeps what it
// had: the user's text stays in the box to be mended, the stored one is not blanked.
TEST_P(DataTest, ATextOrDateThatIsRefusedKeepsWhatTheFieldHad)
{
    conn->createTable("Obras.dbf", "NOMBRE,CHARACTER,10,0;FECHA,DATE,8,0;", 0);
    Table t(*conn, "Obras.dbf");
    t.open();
    t.append();
    // Exactly the ten characters of the field, although the accented letter makes it eleven bytes
    // in UTF-8, so the width has to be counted in characters of the table's code page.
    t["NOMBRE"].setAsString(QStringLiteral("Nave Ávila"));
    t["FECHA"].setAsString(QStringLiteral("03/02/2026"));
    t.post();
    t.edit();
    const struct {
        // The first case is too long, the second is shaped like a date but names a day February
        // lacks, and the third is no date at all. Both fields are checked after each one, so a
        // refusal may not disturb its neighbour either.
        const char *field;
        const char *typed;
    } cases[] = {{"NOMBRE", "Nave industrial de Ávila"}, {"FECHA", "31/02/2026"}, {"FECHA", "mañana"}};
    for (const auto &c : cases) {
        EXPECT_THROW(t[c.field].setAsString(QString::fromUtf8(c.typed)), DataError) << c.typed;
        EXPECT_EQ(t["NOMBRE"].asString(), QStringLiteral("Nave Ávila")) << c.typed;
        EXPECT_EQ(t["FECHA"].asDate(), QDate(2026, 2, 3)) << c.typed;
    }
    t.post();
    // A second cursor reads what the post stored, so the check does not rest on values held by the
    // first.
    Table again(*conn, "Obras.dbf");
    again.open();
    EXPECT_EQ(again["NOMBRE"].asString(), QStringLiteral("Nave Ávila"));
    EXPECT_EQ(again["FECHA"].asDate(), QDate(2026, 2, 3));
}

// A value proposed on a new row (a code proposed as its box is left) is one of its defaults:
// a new row with nothing else set is given up by the next New, one with something typed is
// stored; a proposal on a stored row that begins a new one leaves that new row untouched.
TEST_P(DataTest, AProposedValueLeavesANewRowUnmodified)
{
    makePartes();
    Table t(*conn, "Partes.dbf");
    t.open();
    t.append();
    {
        // The guard works by scope: assignments made during its lifetime do not count as the
        // user's changes. The braces matter, because modified() is checked once the guard has
        // gone.
        Dataset::Proposal proposal(t);
        t["NUMPART"].setAsInteger(1);
    }
    EXPECT_FALSE(t.modified());
    // The pending row holds nothing but the proposed number, so this append drops it instead of
    // posting it, and the count stays at 0.
    t.append();
    EXPECT_EQ(t.recordCount(), 0);

    t["NOBRA"].setAsString("001/2026");
    {
        Dataset::Proposal proposal(t);
        t["NUMPART"].setAsInteger(2);
    }
    // The guard must not clear a change made before it: NOBRA was typed first, so the row still
    // counts as modified and the next append posts it, bringing the count to 1.
    EXPECT_TRUE(t.modified());
    t.append();
    EXPECT_EQ(t.recordCount(), 1);
    t.cancel();

    t.first();
    t.edit();
    t["TIPO"].setAsString("P");
    {
        // The guard starts on a stored row that already has a change, and that row is cancelled
        // and replaced by a new one before the guard ends. Restoring the earlier modified state at
        // that point would mark the new row as changed, and the next check would store it.
        Dataset::Proposal proposal(t);
        t.cancel();
        t.append();
        t["NUMPART"].setAsInteger(3);
    }
    EXPECT_FALSE(t.modified());
    // Leaving the insert settles the pending row: unmodified, it is discarded, so the count stays
    // at 1.
    t.checkBrowseMode();
    EXPECT_EQ(t.recordCount(), 1);
}

TEST_P(DataTest, RangesArePaddedPerField)
{
    makePartes();
    Table t(*conn, "Partes.dbf");
    t.open();
    const QDate d(2024, 1, 10);
    addParte(t, "001", "001", "A", d, 1);
    addParte(t, "001", "0010", "A", d, 2);
    addParte(t, "0010", "01", "A", d, 3);
    addParte(t, "001", "001", "P", d.addDays(1), 4);
    addParte(t, "002", "001", "A", d, 5);

    t.setIndexFieldNames("NOBRA;NUMPRE;TIPO;DATA");
    // Values given for the first index fields only leave the remaining ones open, so TIPO and DATA
    // may be anything: rows 1 and 4 match.
    t.setRange({"001", "001"});
    // "001" is "001 " in a C4 field: the report of budget "0010" is not in the range, nor is
    // works "0010" whose key would begin with the same characters unpadded.
    EXPECT_EQ(column(t, "NUMPART"), QStringList({"1", "4"}));
    t.setRange({"001"});
    EXPECT_EQ(t.recordCount(), 3);
    // With two lists the first is the lower bound and the second the upper, both included. TIPO
    // "A" gives row 1 and "P" gives row 4, while row 2 is left out by its NUMPRE.
    t.setRange({"001", "001", "A"}, {"001", "001", "P"});
    EXPECT_EQ(t.recordCount(), 2);
    t.setRange({"001", "001", "A", d});
    EXPECT_EQ(column(t, "NUMPART"), QStringList({"1"}));
    t.cancelRange();
    EXPECT_EQ(t.recordCount(), 5);

    // The same on the table's tag.
    t.setIndexName("CLAVE");
    t.setRange({"001", "001"});
    EXPECT_EQ(column(t, "NUMPART"), QStringList({"1", "4"}));
}

TEST_P(DataTest, FiltersCombineWithRangesAndCount)
{
    makePartes();
    Table t(*conn, "Partes.dbf");
    t.open();
    // Odd numbers go to work "A" and multiples of three get TIPO "P". The range on "A" thus holds
    // 1, 3, 5, 7, 9 and 11, and of those the filter keeps 3 and 9.
    for (int i = 1; i <= 12; ++i)
        addParte(t, i % 2 ? "A" : "B", "0001", i % 3 ? "A" : "P", QDate(2024, 1, i), i);
    t.setIndexFieldNames("NOBRA;NUMPART");
    t.setRange({"A"});
    EXPECT_EQ(t.recordCount(), 6);
    t.setFilter("TIPO = 'P'");
    EXPECT_EQ(t.recordCount(), 6) << "a filter acts only once Filtered is on";
    t.setFiltered(true);
    EXPECT_EQ(column(t, "NUMPART"), QStringList({"3", "9"}));
    t.setFilter("TIPO = 'P' .AND. DATA >= CTOD('05/01/2024')");
    EXPECT_EQ(column(t, "NUMPART"), QStringList({"9"}));
    // The callback is applied together with the filter text, not in place of it: clearing the text
    // below leaves the callback acting alone on the range, which lets 11 back in beside 9.
    t.setFilterCallback([](Dataset &ds) { return ds["NUMPART"].asInteger() > 8; });
    EXPECT_EQ(column(t, "NUMPART"), QStringList({"9"}));
    t.setFilter("");
    EXPECT_EQ(column(t, "NUMPART"), QStringList({"9", "11"}));
    // Switches off the callback as well as the text, so once the range is cancelled all twelve
    // rows count again.
    t.setFiltered(false);
    t.cancelRange();
    EXPECT_EQ(t.recordCount(), 12);
    // A malformed expression is refused as it is set, even though filtering is off at this point.
    EXPECT_THROW(t.setFilter("TIPO = "), DataError);
}

TEST_P(DataTest, MasterDetailFollowsAndCopiesTheKey)
{
    makePartes();
    Table partes(*conn, "Partes.dbf", "Partes");
    Table material(*conn, "ParteMaterial.dbf", "ParteMaterial");
    partes.setIndexFieldNames("NOBRA;NUMPRE;TIPO;DATA");
    material.setIndexFieldNames("NOBRA;NUMPRE;TIPPART;DATA");
    partes.open();
    material.open();
    addParte(partes, "001", "0001", "A", QDate(2024, 5, 1), 1);
    addParte(partes, "001", "0001", "P", QDate(2024, 5, 1), 2);
    // The master's fields are paired by position with the detail's index fields, so TIPO feeds
    // TIPPART although the names differ. The detail's index must therefore be set to the matching
    // order.
    material.setMasterSource(&partes, "NOBRA;NUMPRE;TIPO;DATA");

    ASSERT_TRUE(partes.findKey({"001", "0001", "A", QDate(2024, 5, 1)}));
    EXPECT_EQ(material.recordCount(), 0);
    for (const char *code : {"CEM", "ARENA"}) {
        material.append();
        // Only the material code is typed; the key fields are copied from the master's current row
        // on append, which is what puts the new row inside the detail's range.
        material["CODMAT"].setAsString(code);
        material.post();
    }
    EXPECT_EQ(material.recordCount(), 2);
    EXPECT_EQ(material["TIPPART"].asString(), QString("A"));
    EXPECT_EQ(material["DATA"].asDateTime(), QDate(2024, 5, 1));

    partes.next();
    EXPECT_EQ(partes["TIPO"].asString(), QString("P"));
    EXPECT_EQ(material.recordCount(), 0);
    material.append();
    material["CODMAT"].setAsString("YESO");
    material.post();
    EXPECT_EQ(material["TIPPART"].asString(), QString("P"));
    partes.first();
    // Both rows have the same key, and they come back in the order they were entered, not
    // alphabetically.
    EXPECT_EQ(column(material, "CODMAT"), QStringList({"CEM", "ARENA"}));

    // While the master's controls are disabled the detail stays put.
    partes.disableControls();
    partes.next();
    EXPECT_EQ(material.recordCount(), 2);
    partes.enableControls();
    EXPECT_EQ(material.recordCount(), 1);
}

TEST_P(DataTest, CalculatedAndLookupFields)
{
    makePartes();
    // Declared before the table that looks things up in it, so it is destroyed after that table.
    MemTable obras("Obras");
    obras.addField("NUMP", xbase::FieldType::Character, 8);
    obras.addField("DENOM", xbase::FieldType::Character, 40);
    obras.createTable();
    obras.setIndexFieldNames("NUMP");
    // A calculated field of the looked-up table can be the look-up's result.
    obras.addCalcField("TITULO", FieldType::String, 50);
    obras.onCalcFields += [](Dataset &ds) { ds["TITULO"].setAsString(ds["NUMP"].asString() + " - " + ds["DENOM"].asString()); };
    obras.open();
    for (auto [code, name] : {std::pair{"001", "Obra Uno"}, std::pair{"002", "Obra Dos"}}) {
        obras.append();
        obras["NUMP"].setAsString(code);
        obras["DENOM"].setAsString(name);
        obras.post();
    }

    Table t(*conn, "Partes.dbf");
    t.addCalcField("DOBLE", FieldType::Currency);
    // The value of NOBRA is searched for in the NUMP field of obras, and DENOM of the row found
    // becomes the result. The next look-up does the same with a calculated field as its result.
    t.addLookupField("NOMOBRA", FieldType::String, 40, "NOBRA", obras, "NUMP", "DENOM");
    t.addLookupField("TITULOOBRA", FieldType::String, 50, "NOBRA", obras, "NUMP", "TITULO");
    int calcs = 0;
    t.onCalcFields += [&](Dataset &ds) {
        ++calcs;
        ds["DOBLE"].setAsCurrency(ds["IMPORTE"].asCurrency() * 2.0);
    };
    t.open();
    t.append();
    t["NOBRA"].setAsString("002");
    t["IMPORTE"].setAsFloat(10.25);
    // Recomputed while inserting, after each change.
    EXPECT_EQ(t["DOBLE"].asCurrency().raw(), 205000);
    EXPECT_EQ(t["NOMOBRA"].asString(), QString("Obra Dos"));
    t.post();
    t["NOBRA"].setReadOnly(false);
    addParte(t, "009", "0001", "A", QDate(2024, 1, 1), 2);
    // Places obras on a row other than the one t is about to look up, so the check on TITULO shows
    // that computing another row's calculated field has not left its value behind.
    obras.first();
    t.first();
    EXPECT_EQ(t["NOMOBRA"].asString(), QString("Obra Dos"));
    EXPECT_EQ(t["TITULOOBRA"].asString(), QString("002 - Obra Dos"));
    EXPECT_EQ(obras["TITULO"].asString(), QString("001 - Obra Uno")) << "the looked-up row's values are its own again";
    obras.last();
    t.next();
    // No work "009" exists in obras, so the look-up gives null instead of keeping the previous
    // row's name. IMPORTE was not set on this row either, and its double is 0.
    EXPECT_TRUE(t["NOMOBRA"].isNull());
    EXPECT_TRUE(t["DOBLE"].asCurrency().raw() == 0);
    EXPECT_GT(calcs, 4);
    EXPECT_EQ(obras.recNo(), 2u) << "the lookup dataset keeps its position";
}

TEST_P(DataTest, BookmarksSurviveARefreshAndOtherCursorsWrites)
{
    makePartes();
    Table a(*conn, "Partes.dbf", "Partes");
    Table b(*conn, "Partes.dbf", "PartesAux");
    a.setIndexName("NUMPART");
    a.open();
    b.open();
    for (int i = 1; i <= 5; ++i)
        addParte(a, "001", "0001", "A", QDate(2024, 1, i), i * 10);
    ASSERT_TRUE(a.locate("NUMPART", {30}));
    const Bookmark mark = a.bookmark();
    // The second cursor stores one key before the marked row and one between existing keys. The
    // mark must therefore identify the record and not its place in the order, which shifts from
    // third to fifth.
    addParte(b, "001", "0001", "A", QDate(2024, 2, 1), 5);
    addParte(b, "001", "0001", "A", QDate(2024, 2, 2), 25);
    a.refresh();
    EXPECT_EQ(a["NUMPART"].asInteger(), 30);
    EXPECT_EQ(a.recordCount(), 7);
    a.first();
    EXPECT_EQ(a["NUMPART"].asInteger(), 5);
    a.gotoBookmark(mark);
    EXPECT_EQ(a["NUMPART"].asInteger(), 30);
    a.next();
    EXPECT_EQ(a["NUMPART"].asInteger(), 40);

    b.locate("NUMPART", {30});
    b.deleteRecord();
    // A delete made through the other cursor invalidates the mark at once, without a refresh of
    // this one.
    EXPECT_FALSE(a.bookmarkValid(mark));
    EXPECT_THROW(a.gotoBookmark(mark), DataError);
    conn->setShowDeleted(true);
    a.refresh();
    // Deleting marks the record without removing it: once deleted records are shown, the same
    // bookmark leads to a row again.
    EXPECT_TRUE(a.bookmarkValid(mark));
}

TEST_P(DataTest, NavigationLocateAndSeek)
{
    makePartes();
    Table t(*conn, "Partes.dbf");
    t.open();
    // An empty table is at both ends at once.
    EXPECT_TRUE(t.eof() && t.bof());
    const char *works[] = {"Alfa", "beta", "Gamma", "alfa2"};
    for (int i = 0; i < 4; ++i)
        addParte(t, works[i], "0001", "A", QDate(2024, 1, 1), i + 1);
    // The order is case-sensitive with capitals first: Alfa, Gamma, alfa2, beta. That is why
    // moving two rows on from Alfa lands on alfa2.
    t.setIndexFieldNames("NOBRA");
    t.first();
    EXPECT_TRUE(t.bof());
    EXPECT_EQ(t["NOBRA"].asString(), QString("Alfa"));
    EXPECT_EQ(t.moveBy(2), 2);
    EXPECT_EQ(t["NOBRA"].asString(), QString("alfa2"));
    t.next();
    // The step past the last row sets eof but leaves that row's values readable, so "beta" is
    // still the current text.
    t.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t["NOBRA"].asString(), QString("beta"));
    t.prior();
    EXPECT_FALSE(t.eof());

    EXPECT_TRUE(t.locate("NOBRA", {"ALFA"}, {.caseInsensitive = true}));
    EXPECT_EQ(t["NUMPART"].asInteger(), 1);
    // Without partialKey the text has to match the whole field, as the failed search for "alf"
    // shows. Here "alfa" also fits the first row, and the 4 is what selects alfa2.
    EXPECT_TRUE(t.locate("NOBRA;NUMPART", {"alfa", 4}, {.caseInsensitive = true, .partialKey = true}));
    EXPECT_EQ(t["NOBRA"].asString(), QString("alfa2"));
    EXPECT_FALSE(t.locate("NOBRA", {"alf"}));
    EXPECT_EQ(t["NOBRA"].asString(), QString("alfa2")) << "a failed search stays";

    EXPECT_TRUE(t.findKey({"Gamma"}));
    EXPECT_EQ(t["NUMPART"].asInteger(), 3);
    EXPECT_FALSE(t.findKey({"Gam"}));
    // An exact search for "Gam" fails, while the nearest search stops at the first key not below
    // it, "Gamma".
    t.findNearest({"Gam"});
    EXPECT_EQ(t["NOBRA"].asString(), QString("Gamma"));
}

TEST_P(DataTest, ControlsHearOfChangesOnceWhenReenabled)
{
    makePartes();
    Table t(*conn, "Partes.dbf");
    t.open();
    QSignalSpy spy(&t, &Dataset::changed);
    t.disableControls();
    t.disableControls();
    for (int i = 1; i <= 3; ++i)
        addParte(t, "001", "0001", "A", QDate(2024, 1, i), i);
    // Disabling is counted, so one enable after two disables still keeps the signal back. The
    // second releases a single notification for the three inserts made meanwhile.
    t.enableControls();
    EXPECT_EQ(spy.count(), 0);
    t.enableControls();
    EXPECT_EQ(spy.count(), 1);
    t.first();
    EXPECT_GT(spy.count(), 1);
}

TEST_P(DataTest, GuardsRestoreMarksOrderRangeAndFilterOnExceptions)
{
    makePartes();
    Table t(*conn, "Partes.dbf");
    t.open();
    for (int i = 1; i <= 4; ++i)
        addParte(t, i < 3 ? "001" : "002", "0001", "A", QDate(2024, 1, i), i);
    t.setIndexFieldNames("NOBRA;NUMPART");
    t.setRange({"001"});
    // The last row of the range is chosen because first() inside the block moves elsewhere; ending
    // on NUMPART 2 again shows that the position was restored.
    t.last();
    try {
        // Both guards are locals of the try block, so unwinding runs their destructors before the
        // checks below, the later one first.
        TagGuard<Dataset> mark(t, 1);
        CursorGuard keep(t);
        EXPECT_EQ(t.tag(), 1);
        t.setIndexName("NUMPART");
        t.setFilter("NUMPART > 2");
        t.setFiltered(true);
        t.first();
        throw DataError("fallo");
    } catch (const DataError &) {
    }
    EXPECT_EQ(t.tag(), 0);
    EXPECT_EQ(t.indexFieldNames(), QString("NOBRA;NUMPART"));
    EXPECT_FALSE(t.filtered());
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t["NUMPART"].asInteger(), 2);
}

TEST_P(DataTest, MemTableFromAnotherTablesStructureAndFreeTableCopy)
{
    makePartes();
    Table t(*conn, "Partes.dbf");
    t.open();
    addParte(t, "B", "0001", "A", QDate(2024, 1, 1), 1);
    addParte(t, "A", "0002", "A", QDate(2024, 1, 2), 2);
    MemTable m("Selected");
    m.createFrom(t);
    // createFrom() takes only the structure; the rows come with loadFrom() once the memory table
    // is open. They were entered with NOBRA "B" before "A", so the list "2", "1" shows that the
    // memory table sorts them itself.
    m.open();
    m.loadFrom(t);
    m.setIndexFieldNames("NOBRA");
    EXPECT_EQ(column(m, "NUMPART"), QStringList({"2", "1"}));
    m.emptyTable();
    EXPECT_EQ(m.recordCount(), 0);

    // Copies the field definitions alone: the new table has neither rows nor index tags.
    copyStructure(t, *conn, "Copia.dbf");
    Table c(*conn, "COPIA.dbf");
    c.open();
    EXPECT_EQ(c.recordCount(), 0);
    EXPECT_EQ(c.fields().size(), t.fields().size());
    EXPECT_TRUE(conn->tags("Copia.dbf").empty());
}

TEST_P(DataTest, ConnectionSchemaOperations)
{
    EXPECT_FALSE(conn->tableExists("Categorias.dbf"));
    conn->createTable("Categorias.dbf", "CATEG,CHARACTER,3,0;DESCRIP,CHARACTER,50,0;");
    EXPECT_TRUE(conn->tableExists("CATEGORIAS.DBF"));
    // The decimals part is missing, and a column description must have all four parts. The next
    // line is refused for its unknown type name.
    EXPECT_THROW(conn->createTable("X.dbf", "CATEG,CHARACTER,3;"), DataError);
    EXPECT_THROW(conn->createTable("X.dbf", "CATEG,TEXTO,3,0;"), DataError);
    conn->createTag("Categorias.dbf", "CATEG", "CATEG");
    conn->createTag("Categorias.dbf", "DESC", "UPPER(DESCRIP)", "", TagCompound | TagDescending);
    {
        Table t(*conn, "Categorias.dbf");
        t.open();
        for (auto [c, d] : {std::pair{"01", "peón"}, std::pair{"02", "Oficial"}, std::pair{"03", "Ayudante"}}) {
            t.append();
            t["CATEG"].setAsString(c);
            t["DESCRIP"].setAsString(d);
            t.post();
        }
        t.setIndexName("DESC");
        // Descending on the upper-cased text: PEÓN, OFICIAL, AYUDANTE. Without UPPER the small "p"
        // would be compared with capitals.
        EXPECT_EQ(column(t, "CATEG"), QStringList({"01", "02", "03"}));
        t.locate("CATEG", {"02"});
        t.deleteRecord();
        EXPECT_EQ(t.recordCount(), 2);
    }
    // Takes a record number, not a key: "02" was the second row entered. The block above has
    // ended, so its cursor is already gone.
    conn->recall("Categorias.dbf", 2);
    conn->dropTag("Categorias.dbf", "DESC");
    ASSERT_EQ(conn->tags("Categorias.dbf").size(), 1u);
    {
        Table t(*conn, "Categorias.dbf");
        t.open();
        EXPECT_EQ(t.recordCount(), 3);
        t.locate("CATEG", {"01"});
        t.deleteRecord();
    }
    conn->pack("Categorias.dbf");
    {
        Table t(*conn, "Categorias.dbf");
        t.open();
        EXPECT_EQ(column(t, "CATEG"), QStringList({"02", "03"}));
        // Packing removed record 1 and renumbered the rest, so "03" went from record 3 to 2. The
        // cursor is on it because column() ran to the end, where the last row stays current.
        EXPECT_EQ(t.recNo(), 2u);
    }
    conn->deleteTable("Categorias.dbf");
    EXPECT_FALSE(conn->tableExists("Categorias.dbf"));
}
