// Cursors over table files walk the table's tags; cursors over in-memory tables sort record
// numbers. The same rows and tags in both must give the same views: every order, range,
// filter, search and master move is compared row by row (record numbers, which are the same
// in both), also over views long enough for a walk to go by the rows a pass over the table
// refuses rather than read them one by one. Then what only files have: other workstations'
// writes seen on refresh, a row edited out of its range, damaged tags reported by name.
#include "data/MemTable.h"
#include "data/RowAccess.h"
#include "data/Table.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Deleted rows spread through the table, so that every walk has some to pass by.
void deleteEvery13th(data::Table &t)
{
    for (t.first(); !t.eof();) {
        if (t.recNo() % 13 == 5)
            t.deleteRecord();
        else
            t.next();
    }
}

struct Both {
    QTemporaryDir dir;
    data::Connection mem;
    std::unique_ptr<data::Connection> files;

    explicit Both(int rows = 400)
    {
        files = std::make_unique<data::Connection>(dir.path());
        for (data::Connection *c : {&mem, files.get()}) {
            c->createTable("Lineas.dbf", "NOBRA,CHARACTER,8,0;TIPO,CHARACTER,1,0;DATA,DATE,8,0;"
                                         "NUM,NUMERIC,10,0;CANT,NUMERIC,12,3;NOTA,CHARACTER,20,0;",
                           0);
            c->createTag("Lineas.dbf", "CLAVE", "NOBRA+TIPO+DTOS(DATA)");
            c->createTag("Lineas.dbf", "NUM", "NUM");
            c->createTag("Lineas.dbf", "NOTA", "UPPER(NOTA)", "CANT > 0");
            c->createTag("Lineas.dbf", "NUMDESC", "NUM", {}, data::TagCompound | data::TagDescending);
            c->createTag("Lineas.dbf", "CLAVEDESC", "NOBRA+TIPO+DTOS(DATA)", {}, data::TagCompound | data::TagDescending);
            c->createTable("Obras.dbf", "NOBRA,CHARACTER,8,0;", 0);
            c->createTag("Obras.dbf", "NOBRA", "NOBRA");
        }
        // Many equal keys, blank dates and texts, negative numbers, deleted rows.
        for (data::Connection *c : {&mem, files.get()}) {
            data::Table t(*c, "Lineas.dbf");
            t.open();
            data::TableLockGuard bulk(t);
            for (int i = 0; i < rows; ++i) {
                t.append();
                t["NOBRA"].setAsString(i % 7 == 6 ? QString() : QStringLiteral("%1/2024").arg(i * 37 % 5, 3, 10, QChar('0')));
                t["TIPO"].setAsString(QString::number(i % 3));
                if (i % 11 != 0)
                    t["DATA"].setValue(QDate(2024, 1 + i * 7 % 12, 1 + i * 13 % 28));
                t["NUM"].setValue(double((i * 53) % 97 - 40));
                t["CANT"].setValue(double(i % 9) - 2.5);
                t["NOTA"].setAsString(i % 4 ? QStringLiteral("nota %1").arg(i % 17) : QStringLiteral("Nota %1").arg(i % 5));
                t.post();
            }
            bulk.release();
            deleteEvery13th(t);
            data::Table o(*c, "Obras.dbf");
            o.open();
            for (const char *w : {"000/2024", "001/2024", "002/2024", "003/2024", "004/2024", "009/2024"}) {
                o.append();
                o["NOBRA"].setAsString(w);
                o.post();
            }
        }
    }
};

std::vector<uint32_t> forward(data::Dataset &ds)
{
    std::vector<uint32_t> out;
    for (ds.first(); !ds.eof(); ds.next())
        out.push_back(ds.recNo());
    return out;
}

std::vector<uint32_t> backward(data::Dataset &ds)
{
    std::vector<uint32_t> out;
    for (ds.last(); !ds.bof(); ds.prior())
        out.push_back(ds.recNo());
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<uint32_t> byRow(data::Dataset &ds)
{
    std::vector<uint32_t> out;
    const int n = ds.recordCount();
    for (int r = 0; r < n; ++r)
        ds.withRowAt(r, [&] { out.push_back(ds.recNo()); });
    return out;
}

// A grid opened at the end of a view: Last, the position, the count, then the rows from the
// bottom up and a few moves back, before anything has walked the view from its top.
void checkEndFirst(data::Dataset &ds, const std::vector<uint32_t> &expected)
{
    const int n = int(expected.size());
    ds.last();
    ASSERT_EQ(ds.recNo(), n ? expected.back() : 0u);
    EXPECT_EQ(ds.position(), n);
    EXPECT_EQ(ds.currentViewRow(), n - 1);
    EXPECT_EQ(ds.recordCount(), n);
    for (int r = n - 1; r >= std::max(0, n - 40); --r)
        ds.withRowAt(r, [&] { EXPECT_EQ(ds.recNo(), expected[size_t(r)]) << r; });
    const int back = std::min(3, std::max(0, n - 1));
    EXPECT_EQ(ds.moveBy(-back), -back);
    if (n > 0) {
        EXPECT_EQ(ds.recNo(), expected[size_t(n - 1 - back)]);
        EXPECT_EQ(ds.position(), n - back);
    }
    // The middle and the top afterwards, and the whole view in both directions.
    if (n > 0) {
        ds.withRowAt(n / 2, [&] { EXPECT_EQ(ds.recNo(), expected[size_t(n / 2)]); });
        ds.withRowAt(0, [&] { EXPECT_EQ(ds.recNo(), expected[0]); });
    }
    EXPECT_EQ(backward(ds), expected);
    EXPECT_EQ(forward(ds), expected);
}

struct Case {
    const char *what;
    const char *indexName;
    const char *fields;
    QVariantList low, high;
    const char *filter;
};

void setUp(data::Table &t, const Case &c)
{
    if (*c.indexName)
        t.setIndexName(c.indexName);
    else
        t.setIndexFieldNames(c.fields);
    if (*c.filter) {
        t.setFilter(c.filter);
        t.setFiltered(true);
    }
    t.open();
    if (!c.low.isEmpty())
        t.setRange(c.low, c.high);
}

} // namespace

TEST(DatasetTagWalk, ViewsMatchTheSortedViewsOfTheSameRows)
{
    Both b;
    const Case cases[] = {
        {"field list of a tag", "", "NOBRA;TIPO;DATA", {}, {}, ""},
        {"range on the first field", "", "NOBRA;TIPO;DATA", {"001/2024"}, {"001/2024"}, ""},
        {"range on two fields", "", "NOBRA;TIPO;DATA", {"003/2024", "1"}, {"003/2024", "1"}, ""},
        {"range between values", "", "NOBRA;TIPO;DATA", {"001/2024", "2"}, {"003/2024", "0"}, ""},
        {"range on blank works", "", "NOBRA;TIPO;DATA", {QString()}, {QString()}, ""},
        {"range and filter", "", "NOBRA;TIPO;DATA", {"002/2024"}, {"004/2024"}, "CANT > 1"},
        {"range on a date", "", "NOBRA;TIPO;DATA", {"000/2024", "0", QDate(2024, 3, 1)}, {"000/2024", "0", QDate(2024, 9, 30)}, ""},
        {"number tag", "NUM", "", {}, {}, ""},
        {"number range", "NUM", "", {-10.0}, {20.0}, "TIPO = '2'"},
        {"tag with a condition", "NOTA", "", {}, {}, ""},
        {"tag with a condition and a range", "NOTA", "", {"NOTA 1"}, {"NOTA 3"}, ""},
        {"field list without a tag", "", "TIPO;NUM", {"1"}, {"1"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        data::Table m(b.mem, "Lineas.dbf"), f(*b.files, "Lineas.dbf");
        for (data::Table *t : {&m, &f}) {
            if (*c.indexName)
                t->setIndexName(c.indexName);
            else
                t->setIndexFieldNames(c.fields);
            if (*c.filter) {
                t->setFilter(c.filter);
                t->setFiltered(true);
            }
            t->open();
            if (!c.low.isEmpty())
                t->setRange(c.low, c.high);
        }
        const auto expected = forward(m);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(forward(f), expected);
        if (!c.low.isEmpty()) {
            // The same range given before the open: the view opens on it.
            data::Table g(*b.files, "Lineas.dbf");
            if (*c.indexName)
                g.setIndexName(c.indexName);
            else
                g.setIndexFieldNames(c.fields);
            g.setFilter(c.filter);
            g.setFiltered(*c.filter != 0);
            g.setRange(c.low, c.high);
            g.open();
            EXPECT_EQ(g.recordCount(), int(expected.size()));
            EXPECT_EQ(forward(g), expected);
        }
        EXPECT_EQ(backward(f), expected);
        EXPECT_EQ(f.recordCount(), int(expected.size()));
        EXPECT_EQ(byRow(f), expected);
        // Positions, bookmarks and moves by more than one row.
        f.first();
        EXPECT_EQ(f.moveBy(5), std::min<int>(5, int(expected.size()) - 1));
        const uint32_t mark = f.bookmark();
        EXPECT_EQ(f.position(), std::min<int>(6, int(expected.size())));
        f.last();
        EXPECT_EQ(f.position(), int(expected.size()));
        EXPECT_EQ(f.moveBy(-3), -std::min<int>(3, int(expected.size()) - 1));
        EXPECT_EQ(f.recNo(), expected[size_t(std::max(0, int(expected.size()) - 4))]);
        f.gotoBookmark(mark);
        EXPECT_EQ(f.recNo(), expected[std::min<size_t>(5, expected.size() - 1)]);
        EXPECT_EQ(f.currentViewRow(), int(std::min<size_t>(5, expected.size() - 1)));
        // Rows outside the view are no bookmarks.
        for (uint32_t r = 1; r <= 400; ++r)
            if (std::find(expected.begin(), expected.end(), r) == expected.end()) {
                EXPECT_FALSE(f.bookmarkValid(r)) << r;
                EXPECT_THROW(f.gotoBookmark(r), data::DataError);
                break;
            }
        data::Table end(*b.files, "Lineas.dbf");
        setUp(end, c);
        checkEndFirst(end, expected);
    }
}

TEST(DatasetTagWalk, SearchesLandWhereTheSortedViewLands)
{
    Both b;
    data::Table m(b.mem, "Lineas.dbf"), f(*b.files, "Lineas.dbf");
    for (data::Table *t : {&m, &f}) {
        t->setIndexFieldNames("NOBRA;TIPO;DATA");
        t->open();
    }
    const QVariantList keys[] = {{"001/2024"}, {"002/2024", "1"}, {"001/2024", "2"}, {"005/2024"}, {"000/2024", "0", QDate(2024, 5, 1)},
                                 {QString()}, {"999/2024"}};
    for (const QVariantList &k : keys) {
        SCOPED_TRACE(k.value(0).toString().toStdString() + " " + k.value(1).toString().toStdString());
        const bool found = m.findKey(k);
        EXPECT_EQ(f.findKey(k), found);
        if (found)
            EXPECT_EQ(f.recNo(), m.recNo());
        m.findNearest(k);
        f.findNearest(k);
        EXPECT_EQ(f.recNo(), m.recNo());
        EXPECT_EQ(f.eof(), m.eof());
        EXPECT_EQ(f.lookup("NOBRA;TIPO", {k.value(0), k.value(1, "0")}, "NUM"),
                  m.lookup("NOBRA;TIPO", {k.value(0), k.value(1, "0")}, "NUM"));
        // Next and prior from a searched row (whose place in the view is not counted yet).
        f.findNearest(k);
        m.findNearest(k);
        f.next();
        m.next();
        EXPECT_EQ(f.recNo(), m.recNo());
        f.prior();
        f.prior();
        m.prior();
        m.prior();
        EXPECT_EQ(f.recNo(), m.recNo());
        EXPECT_EQ(f.position(), m.position());
    }
    EXPECT_EQ(f.locate("NOTA", {"Nota 3"}), m.locate("NOTA", {"Nota 3"}));
    EXPECT_EQ(f.recNo(), m.recNo());
    EXPECT_EQ(f.locate("NOTA;TIPO", {"nota", "1"}, {true, true}), m.locate("NOTA;TIPO", {"nota", "1"}, {true, true}));
    EXPECT_EQ(f.recNo(), m.recNo());
}

// A lookup by fields the order does not begin with goes through another tag whose key begins
// with them (CLAVE here), and must still answer the first row of the view that holds them, in
// the view's order, within its range, condition and filter, deleted rows left out.
TEST(DatasetTagWalk, LookupsByOtherTagsAnswerAsTheWalkDoes)
{
    Both b;
    struct View {
        const char *what;
        std::function<void(data::Table &)> set;
    };
    const View views[] = {
        {"physical order", [](data::Table &) {}},
        {"another tag", [](data::Table &t) { t.setIndexName("NUM"); }},
        {"descending tag", [](data::Table &t) { t.setIndexName("NUMDESC"); }},
        {"tag with a condition", [](data::Table &t) { t.setIndexName("NOTA"); }},
        {"fields no tag gives", [](data::Table &t) { t.setIndexFieldNames("CANT;NOTA"); }},
        {"range", [](data::Table &t) {
             t.setIndexName("NUM");
             t.setRange({-10}, {20});
         }},
        {"filter", [](data::Table &t) {
             t.setIndexName("NUMDESC");
             t.setFilter("CANT > 1");
             t.setFiltered(true);
         }},
    };
    struct Key {
        const char *fields;
        QVariantList values;
    };
    const Key keys[] = {{"NOBRA;TIPO", {"001/2024", "2"}}, {"TIPO;NOBRA", {"1", "003/2024"}}, {"NOBRA", {"004/2024"}},
                        {"NOBRA;TIPO", {QString(), "0"}},  {"NOBRA;TIPO", {"007/2024", "1"}}, {"NOBRA", {"001/2024 y más"}},
                        {"NOBRA;TIPO;DATA", {"002/2024", "2", QDate(2024, 8, 11)}}};
    for (const View &v : views) {
        SCOPED_TRACE(v.what);
        data::Table m(b.mem, "Lineas.dbf"), f(*b.files, "Lineas.dbf");
        for (data::Table *t : {&m, &f}) {
            v.set(*t);
            t->open();
        }
        for (const Key &k : keys) {
            SCOPED_TRACE(std::string(k.fields) + " " + k.values.value(0).toString().toStdString());
            for (const char *result : {"NUM", "NOTA"})
                EXPECT_EQ(f.lookup(k.fields, k.values, result), m.lookup(k.fields, k.values, result)) << result;
        }
        // Another workstation's row is found at once.
        data::Table other(*b.files, "Lineas.dbf");
        other.open();
        other.append();
        other["NOBRA"].setAsString("008/2024");
        other["TIPO"].setAsString("1");
        other["NUM"].setValue(5.0);
        other["CANT"].setValue(3.0);
        other["NOTA"].setAsString("nueva");
        other.post();
        f.refresh();
        EXPECT_EQ(f.lookup("NOBRA;TIPO", {"008/2024", "1"}, "NOTA"), QVariant(QStringLiteral("nueva")));
        other.deleteRecord();
        f.refresh();
        EXPECT_FALSE(f.lookup("NOBRA;TIPO", {"008/2024", "1"}, "NOTA").isValid());
    }
}

// Whether the table holds a row of a key, asked of a cursor whatever its view (a grid's status
// column asks it for every row painted): the stored rows answer, through a tag that begins
// with the key's fields or row by row where none does, and the cursor neither moves nor tells
// its controls.
TEST(DatasetTagWalk, WhetherTheTableHoldsAKeyIsAnsweredWithoutMovingTheCursor)
{
    Both b;
    struct View {
        const char *what;
        std::function<void(data::Table &)> set;
    };
    const View views[] = {
        {"physical order", [](data::Table &) {}},
        {"range elsewhere", [](data::Table &t) {
             t.setIndexName("NUM");
             t.setRange({30}, {40});
         }},
        {"filter refusing the rows sought", [](data::Table &t) {
             t.setIndexFieldNames("NOBRA;TIPO;DATA");
             t.setFilter("TIPO = '9'");
             t.setFiltered(true);
         }},
    };
    struct Key {
        const char *fields;
        QVariantList values;
    };
    const Key keys[] = {
        {"NOBRA;TIPO", {"001/2024", "2"}},   // a tag begins with them
        {"TIPO;NOBRA", {"1", "003/2024"}},   // the same tag, fields given the other way
        {"NOBRA", {"009/2024"}},             // no row
        {"NOBRA;TIPO", {QString(), "0"}},    // blank texts
        {"NUM", {-40}},                      // a numeric tag
        {"NOTA", {"nota 3"}},                // no tag but one with a condition: row by row
        {"CANT;TIPO", {-2.5, "1"}},          // no tag at all
        {"NOBRA", {"001/2024 y más"}},       // longer than the field
    };
    // The independent answer: every stored row, deleted ones left out.
    auto stored = [&](const Key &k) {
        data::RowAccess rows(b.files->openStore("Lineas.dbf"), "Lineas");
        const QStringList names = QString(k.fields).split(';');
        for (uint32_t r = 1; r <= rows.count(); ++r) {
            if (!rows.read(r))
                continue;
            bool all = true;
            for (int i = 0; i < names.size() && all; ++i) {
                const QVariant v = rows.value(rows.index(names[i].toLatin1().constData()));
                const QVariant &want = k.values[i];
                all = want.typeId() == QMetaType::QString ? v.toString().trimmed() == want.toString()
                                                          : v.toDouble() == want.toDouble();
            }
            if (all)
                return true;
        }
        return false;
    };
    for (const View &v : views) {
        SCOPED_TRACE(v.what);
        data::Table m(b.mem, "Lineas.dbf"), f(*b.files, "Lineas.dbf");
        for (data::Table *t : {&m, &f}) {
            v.set(*t);
            t->open();
            t->next();
        }
        int told = 0, scrolled = 0;
        QObject::connect(&f, &data::Dataset::changed, [&](data::Dataset::Change) { ++told; });
        f.afterScroll += [&](data::Dataset &) { ++scrolled; };
        const uint32_t at = f.recNo();
        for (const Key &k : keys) {
            SCOPED_TRACE(std::string(k.fields) + " " + k.values.value(0).toString().toStdString());
            const bool expected = stored(k);
            EXPECT_EQ(f.tableHasRow(k.fields, k.values), expected);
            EXPECT_EQ(m.tableHasRow(k.fields, k.values), expected);
        }
        EXPECT_EQ(f.recNo(), at);
        EXPECT_EQ(told, 0);
        EXPECT_EQ(scrolled, 0);
        // Another cursor's new row counts at once, and no longer once deleted.
        data::Table other(*b.files, "Lineas.dbf");
        other.open();
        other.append();
        other["NOBRA"].setAsString("009/2024");
        other["TIPO"].setAsString("1");
        other.post();
        EXPECT_TRUE(f.tableHasRow("NOBRA;TIPO", {"009/2024", "1"}));
        other.deleteRecord();
        EXPECT_FALSE(f.tableHasRow("NOBRA;TIPO", {"009/2024", "1"}));
        EXPECT_THROW(f.tableHasRow("NOBRA;FALTA", {"001/2024", "x"}), data::DataError);
    }
}

// A cursor opened in the table's own order stands on its first row the view lets through
// before anything lays the view out; whatever comes first next behaves as on a view laid out.
TEST(DatasetTagWalk, ACursorOpenedInRecordOrderStartsOnItsFirstRow)
{
    struct Step {
        const char *what;
        std::function<void(data::Table &)> run;
    };
    const Step steps[] = {
        {"next", [](data::Table &t) { t.next(); }},
        {"prior", [](data::Table &t) { t.prior(); }},
        {"count", [](data::Table &t) { t.recordCount(); }},
        {"row read for a grid", [](data::Table &t) { t.withRowAt(2, [] {}); }},
        {"edit", [](data::Table &t) {
             t.edit();
             t["NOTA"].setAsString("cambiada");
             t.post();
         }},
        {"delete", [](data::Table &t) { t.deleteRecord(); }},
        {"an order", [](data::Table &t) { t.setIndexFieldNames("NOBRA;TIPO;DATA"); }},
        {"last", [](data::Table &t) { t.last(); }},
    };
    for (bool filtered : {false, true}) {
        for (const Step &s : steps) {
            SCOPED_TRACE(std::string(s.what) + (filtered ? " (filtered)" : ""));
            Both b(60);
            // The first rows deleted; with the filter, some after them refused too.
            for (data::Connection *c : {&b.mem, b.files.get()}) {
                data::Table t(*c, "Lineas.dbf");
                t.open();
                for (int i = 0; i < 4; ++i)
                    t.deleteRecord();
            }
            data::Table m(b.mem, "Lineas.dbf"), f(*b.files, "Lineas.dbf");
            for (data::Table *t : {&m, &f}) {
                if (filtered) {
                    t->setFilter("CANT > 1");
                    t->setFiltered(true);
                }
                t->open();
            }
            // The in-memory cursor, walked, is the reference; the file's is as it opened.
            const std::vector<uint32_t> expected = forward(m);
            m.first();
            ASSERT_GT(expected.size(), 3u);
            EXPECT_GT(expected.front(), 4u);
            EXPECT_EQ(f.recNo(), expected.front());
            EXPECT_TRUE(f.bof());
            EXPECT_FALSE(f.eof());
            EXPECT_EQ(f.position(), 1);
            s.run(m);
            s.run(f);
            EXPECT_EQ(f.recNo(), m.recNo());
            EXPECT_EQ(f.position(), m.position());
            EXPECT_EQ(f.bof(), m.bof());
            EXPECT_EQ(f.eof(), m.eof());
            EXPECT_EQ(forward(f), forward(m));
        }
    }
}

TEST(DatasetTagWalk, DetailsFollowTheirMasterAsTheSortedOnesDo)
{
    Both b;
    data::Table mo(b.mem, "Obras.dbf"), fo(*b.files, "Obras.dbf");
    data::Table md(b.mem, "Lineas.dbf"), fd(*b.files, "Lineas.dbf");
    for (auto [o, d] : {std::pair{&mo, &md}, std::pair{&fo, &fd}}) {
        o->setIndexFieldNames("NOBRA");
        d->setIndexFieldNames("NOBRA;TIPO;DATA");
        d->setMasterSource(o, "NOBRA");
        o->open();
        d->open();
    }
    int rows = 0;
    for (mo.first(), fo.first(); !mo.eof(); mo.next(), fo.next()) {
        SCOPED_TRACE(mo["NOBRA"].asString().toStdString());
        ASSERT_FALSE(fo.eof());
        const auto expected = forward(md);
        EXPECT_EQ(forward(fd), expected);
        EXPECT_EQ(fd.recordCount(), int(expected.size()));
        rows += int(expected.size());
        // A new line takes the master's key and shows in the detail.
        fd.append();
        fd["TIPO"].setAsString("1");
        fd.post();
        EXPECT_EQ(fd["NOBRA"].asString(), fo["NOBRA"].asString());
        EXPECT_EQ(fd.recordCount(), int(expected.size()) + 1);
        EXPECT_TRUE(fd.bookmarkValid(fd.bookmark()));
    }
    EXPECT_GT(rows, 100);
    EXPECT_TRUE(fo.eof());
}

TEST(DatasetTagWalk, OtherWorkstationsWritesShowOnRefreshAndEditsLeaveTheRange)
{
    Both b;
    data::Table t(*b.files, "Lineas.dbf");
    t.setIndexFieldNames("NOBRA;TIPO;DATA");
    t.open();
    t.setRange({"001/2024"}, {"001/2024"});
    const int before = t.recordCount();
    // Another workstation: its own connection on the same folder.
    data::Connection other(b.dir.path());
    data::Table w(other, "Lineas.dbf");
    w.open();
    w.append();
    w["NOBRA"].setAsString("001/2024");
    w["TIPO"].setAsString("0");
    w.post();
    const uint32_t added = w.recNo();
    t.refresh();
    EXPECT_EQ(t.recordCount(), before + 1);
    EXPECT_TRUE(t.bookmarkValid(added));
    // Its change of a row's key moves the row out of this range.
    w.gotoBookmark(added);
    w.edit();
    w["NOBRA"].setAsString("002/2024");
    w.post();
    t.refresh();
    EXPECT_EQ(t.recordCount(), before);
    EXPECT_FALSE(t.bookmarkValid(added));

    // A row edited out of the range here: the next row is the one that took its place.
    t.first();
    t.next();
    const uint32_t edited = t.recNo();
    t.next();
    const uint32_t successor = t.recNo();
    t.prior();
    ASSERT_EQ(t.recNo(), edited);
    t.edit();
    t["NOBRA"].setAsString("004/2024");
    t.post();
    EXPECT_EQ(t.recordCount(), before - 1);
    t.next();
    EXPECT_EQ(t.recNo(), successor);
    EXPECT_FALSE(t.eof());
    // Deleting the current row lands on the next one.
    t.deleteRecord();
    EXPECT_EQ(t.recordCount(), before - 2);
    EXPECT_NE(t.recNo(), successor);
    EXPECT_TRUE(t.bookmarkValid(t.recNo()));
}

TEST(DatasetTagWalk, ADamagedTagIsReportedWithItsFile)
{
    Both b;
    {
        data::Table t(*b.files, "Lineas.dbf");
        t.open();
    }
    // Scribble over the pages after the tag directory.
    QFile cdx(b.dir.filePath("Lineas.cdx"));
    ASSERT_TRUE(cdx.open(QIODevice::ReadWrite));
    const qint64 size = cdx.size();
    for (qint64 at = 1536; at + 512 <= size; at += 512) {
        cdx.seek(at);
        cdx.write(QByteArray(512, char(0xA5)));
    }
    cdx.close();
    data::Connection again(b.dir.path());
    try {
        data::Table t(again, "Lineas.dbf");
        t.setIndexFieldNames("NOBRA;TIPO;DATA");
        t.open();
        t.last();
        (void)t.recordCount();
        FAIL() << "a damaged tag was walked without a word";
    } catch (const data::DataError &e) {
        EXPECT_TRUE(e.message().contains("Lineas", Qt::CaseInsensitive)) << e.message().toStdString();
    } catch (const std::exception &e) {
        FAIL() << e.what();
    }
}

// Past a few thousand rows a walk stops reading rows one by one: counts come from the keys
// less the deleted rows, and the walk goes by the rows a pass over the table refuses. The
// views must not change for it, nor after this cursor's and other cursors' writes.
TEST(DatasetTagWalk, LongWalksGiveTheSameViews)
{
    Both b(9000);
    const Case cases[] = {
        {"whole tag", "", "NOBRA;TIPO;DATA", {}, {}, ""},
        {"long range", "", "NOBRA;TIPO;DATA", {"001/2024"}, {"003/2024"}, ""},
        {"filter few rows pass", "", "NOBRA;TIPO;DATA", {}, {}, "NUM = 7 AND CANT > 5"},
        {"filter no row passes", "NUM", "", {}, {}, "NOTA = 'ninguna'"},
        {"filter on a field a tag begins with", "NUM", "", {}, {}, "NOBRA = '002/2024' AND CANT > 3"},
        {"filter on the beginning of a tagged field", "", "NOBRA;TIPO;DATA", {"001/2024"}, {"004/2024"}, "NOBRA = '003*' .AND. TIPO = '1'"},
        {"filter with an OR", "NUM", "", {}, {}, "NOBRA = '002/2024' OR NUM = 7"},
        {"tagged field and no row", "", "NOBRA;TIPO;DATA", {}, {}, "NOBRA = '007/2024'"},
        {"tag with a condition", "NOTA", "", {}, {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        data::Table m(b.mem, "Lineas.dbf"), f(*b.files, "Lineas.dbf");
        for (data::Table *t : {&m, &f}) {
            if (*c.indexName)
                t->setIndexName(c.indexName);
            else
                t->setIndexFieldNames(c.fields);
            if (*c.filter) {
                t->setFilter(c.filter);
                t->setFiltered(true);
            }
            t->open();
            if (!c.low.isEmpty())
                t->setRange(c.low, c.high);
        }
        auto expected = forward(m);
        {
            data::Table end(*b.files, "Lineas.dbf");
            setUp(end, c);
            checkEndFirst(end, expected);
        }
        EXPECT_EQ(f.recordCount(), int(expected.size()));
        EXPECT_EQ(byRow(f), expected);
        EXPECT_EQ(forward(f), expected);
        if (expected.empty())
            continue;
        // Deleting and editing rows through the cursor, and another cursor's deletion.
        data::Table mo(b.mem, "Lineas.dbf"), fo(*b.files, "Lineas.dbf");
        for (data::Table *t : {&m, &f}) {
            t->first();
            t->moveBy(int(expected.size()) / 2);
            t->deleteRecord();
            t->last();
            t->edit();
            (*t)["CANT"].setValue(-100.0);   // out of the filter's and the condition tag's reach
            (*t)["NUM"].setValue(7.0);
            t->post();
        }
        for (data::Table *o : {&mo, &fo}) {
            o->open();
            o->gotoBookmark(expected.front());
            o->deleteRecord();
        }
        m.refresh();
        f.refresh();
        expected = forward(m);
        {
            data::Table end(*b.files, "Lineas.dbf");
            setUp(end, c);
            checkEndFirst(end, expected);
        }
        EXPECT_EQ(f.recordCount(), int(expected.size()));
        EXPECT_EQ(byRow(f), expected);
        EXPECT_EQ(backward(f), expected);
        // Deleted rows shown: the count is the keys'.
        b.mem.setShowDeleted(true);
        b.files->setShowDeleted(true);
        m.refresh();
        f.refresh();
        expected = forward(m);
        EXPECT_EQ(f.recordCount(), int(expected.size()));
        EXPECT_EQ(byRow(f), expected);
        {
            data::Table end(*b.files, "Lineas.dbf");
            setUp(end, c);
            checkEndFirst(end, expected);
        }
        b.mem.setShowDeleted(false);
        b.files->setShowDeleted(false);
    }
}

// One cursor on a long walk turning its filter on, off and on again with another, leaving its
// tag and coming back as a cursor guard does: each view is the one the sorted cursor gives
// (the rows a filter refused are no guide once the filter is off).
TEST(DatasetTagWalk, AFilterTurnedOffGivesTheWholeViewBack)
{
    Both b(9000);
    data::Table m(b.mem, "Lineas.dbf"), f(*b.files, "Lineas.dbf");
    for (data::Table *t : {&m, &f}) {
        t->setIndexName("CLAVE");
        t->open();
    }
    for (const char *filter : {"CANT > 5", "", "NUM = 7", "", "CANT > 5 AND TIPO = '1'", ""}) {
        SCOPED_TRACE(*filter ? filter : "no filter");
        for (data::Table *t : {&m, &f}) {
            t->setIndexName(QString());
            if (*filter) {
                t->setFilter(filter);
                t->setFiltered(true);
            } else {
                t->setFiltered(false);
            }
            t->setIndexName("CLAVE");
        }
        const auto expected = forward(m);
        EXPECT_EQ(forward(f), expected);
        EXPECT_EQ(f.recordCount(), int(expected.size()));
    }
}

// A descending tag is its ascending twin walked backwards (equal keys too): every way of
// reaching its rows (the walk, the view built from the rows a filter passes, counts, the end
// first) gives the ascending view of the same rows reversed.
TEST(DatasetTagWalk, DescendingTagsGiveTheAscendingViewsReversed)
{
    for (int rows : {400, 9000}) {
        Both b(rows);
        struct Pair {
            const char *what, *ascending, *descending;
            QVariantList low, high;
            const char *filter;
        };
        const Pair pairs[] = {
            {"whole tag", "NUM", "NUMDESC", {}, {}, ""},
            {"range", "NUM", "NUMDESC", {-10.0}, {20.0}, ""},
            {"range and filter", "NUM", "NUMDESC", {-10.0}, {20.0}, "TIPO = '2'"},
            {"filter few rows pass", "NUM", "NUMDESC", {}, {}, "NUM = 7 AND CANT > 5"},
            {"filter on a tagged field", "CLAVE", "CLAVEDESC", {}, {}, "NOBRA = '002/2024' AND CANT > 3"},
            {"range on the first field", "CLAVE", "CLAVEDESC", {"001/2024"}, {"003/2024"}, ""},
            {"no row", "CLAVE", "CLAVEDESC", {}, {}, "NOBRA = '007/2024'"},
        };
        for (const Pair &p : pairs) {
            SCOPED_TRACE(std::string(p.what) + " over " + std::to_string(rows) + " rows");
            const Case asc{p.what, p.ascending, "", p.low, p.high, p.filter};
            const Case desc{p.what, p.descending, "", p.low, p.high, p.filter};
            data::Table a(*b.files, "Lineas.dbf"), d(*b.files, "Lineas.dbf");
            setUp(a, asc);
            setUp(d, desc);
            auto expected = forward(a);
            std::reverse(expected.begin(), expected.end());
            EXPECT_EQ(d.recordCount(), int(expected.size()));
            EXPECT_EQ(byRow(d), expected);
            EXPECT_EQ(forward(d), expected);
            EXPECT_EQ(backward(d), expected);
            data::Table end(*b.files, "Lineas.dbf");
            setUp(end, desc);
            checkEndFirst(end, expected);
        }
    }
}

namespace {

// A table file's store as the cursors of the table see it, counting the rows read from it:
// one by one, and in passes over the whole table in record order.
class CountingStore : public data::Store {
public:
    explicit CountingStore(std::shared_ptr<data::Store> inner) : m_inner(std::move(inner)) { m_schema = m_inner->schema(); }
    QString fileName() const override { return m_inner->fileName(); }
    uint32_t recordCount() override { return m_inner->recordCount(); }
    void readRecord(uint32_t recno, uint8_t *out) override
    {
        ++oneByOne;
        m_inner->readRecord(recno, out);
    }
    uint32_t readRecords(uint32_t first, uint32_t count, uint8_t *out) override
    {
        const uint32_t got = m_inner->readRecords(first, count, out);
        inPasses += got;
        return got;
    }
    QByteArray readMemo(const uint8_t *record, int field) override { return m_inner->readMemo(record, field); }
    uint32_t appendRecord(uint8_t *, const data::MemoMap &) override { throw std::logic_error("solo lectura"); }
    void writeRecord(uint32_t, uint8_t *, const data::MemoMap &) override { throw std::logic_error("solo lectura"); }
    void lockRecord(uint32_t recno) override { m_inner->lockRecord(recno); }
    void unlockRecord(uint32_t recno) override { m_inner->unlockRecord(recno); }
    std::vector<data::TagInfo> tags() override { return m_inner->tags(); }
    xbase::IndexTag *indexTag(const QString &name) override { return m_inner->indexTag(name); }
    bool syncWithDisk() override
    {
        const bool changed = m_inner->syncWithDisk();
        if (changed)
            bump();
        return changed;
    }
    // This process's writes through other cursors of the file.
    void wroteElsewhere() { bump(); }

    size_t oneByOne = 0, inPasses = 0;

private:
    std::shared_ptr<data::Store> m_inner;
};

class CountingCursor : public data::Dataset {
public:
    explicit CountingCursor(std::shared_ptr<data::Store> store) { attachStore(std::move(store)); }
};

} // namespace

// A filter asking a field for a value that few rows have, over a table with a tag on that
// field, takes the rows the tag holds for the value from the first row on: opening the view
// reads those rows and no prefix of the view's order (a range holding fewer rows, a detail's,
// is read as before). A filter no tag serves (no tag on the field, or only a unique one, which
// holds one row of each value), or one many rows pass, is walked as before: rows read one by
// one in the view's order, and past a few thousand of them a pass over the table. Either way
// the view is the sorted cursor's.
TEST(DatasetTagWalk, AFilterATagServesReadsOnlyTheTagsRows)
{
    const int rows = 6000;
    QTemporaryDir dir;
    data::Connection files(dir.path()), mem;
    for (data::Connection *c : {&mem, &files}) {
        c->createTable("Movs.dbf", "NOBRA,CHARACTER,8,0;TIPO,CHARACTER,1,0;NUM,NUMERIC,10,0;"
                                   "CANT,NUMERIC,12,3;NOTA,CHARACTER,20,0;",
                       0);
        c->createTag("Movs.dbf", "NUM", "NUM");
        c->createTag("Movs.dbf", "CLAVE", "NOBRA+TIPO");
        c->createTag("Movs.dbf", "TIPO", "TIPO");
        c->createTag("Movs.dbf", "NOTA", "NOTA", {}, data::TagUnique);
        data::Table t(*c, "Movs.dbf");
        t.open();
        data::TableLockGuard bulk(t);
        for (int i = 0; i < rows; ++i) {
            const bool rare = i % 500 == 7;
            t.append();
            t["NOBRA"].setAsString(QStringLiteral("%1/2024").arg(rare ? 7 : i % 5, 3, 10, QChar('0')));
            t["TIPO"].setAsString(rare ? QStringLiteral("3") : QString::number(i % 3));
            t["NUM"].setValue(double((i * 53) % 997));
            t["CANT"].setValue(double(i % 9) - 2.5);
            t["NOTA"].setAsString(rare ? QStringLiteral("rara") : QStringLiteral("nota %1").arg(i % 17));
            t.post();
        }
        bulk.release();
        // A deleted row among the rare ones.
        t.setIndexName("NUM");
        for (t.first(); !t.eof(); t.next())
            if (t["TIPO"].asString() == "3") {
                t.deleteRecord();
                break;
            }
    }

    enum Pass { NoPass, WholeTable, Either };
    struct Read {
        const char *what;
        const char *filter;
        size_t minOneByOne, maxOneByOne;   // rows read one by one opening the view
        Pass pass;
        QVariantList low = {}, high = {};  // a range on NUM
    };
    // 12 rare rows (one of them deleted), in NUM order among the others.
    const Read cases[] = {
        {"a value no row has", "TIPO = '4'", 0, 0, NoPass},
        {"a value few rows have, with another term", "TIPO = '3' AND CANT > 0", 0, 2 * 12, NoPass},
        {"the beginning of a compound tag's first field", "NOBRA = '007*'", 0, 2 * 12, NoPass},
        {"no tag on the field, no row passes", "CANT = 99", 2049, SIZE_MAX, WholeTable},
        {"only a unique tag on the field", "NOTA = 'rara'", 2 * 12 + 1, SIZE_MAX, Either},
        {"many rows have the value", "TIPO = '1'", 1, 8, NoPass},
        // A detail's range holding fewer rows than the tag has for the value: the range's
        // rows are read (6 of them), not the tag's.
        {"a range with fewer rows", "TIPO = '3' AND CANT > 0", 1, 6, NoPass, {5.0}, {5.0}},
        {"a range with more rows", "TIPO = '3' AND CANT > 0", 0, 2 * 12, NoPass, {0.0}, {600.0}},
    };
    data::Table opener(files, "Movs.dbf");
    opener.open();
    for (const Read &c : cases) {
        SCOPED_TRACE(c.what);
        data::Table m(mem, "Movs.dbf");
        m.setIndexName("NUM");
        m.setFilter(c.filter);
        m.setFiltered(true);
        if (!c.low.isEmpty())
            m.setRange(c.low, c.high);
        m.open();
        auto expected = forward(m);

        auto store = std::make_shared<CountingStore>(opener.store());
        CountingCursor f(store);
        f.setIndexName("NUM");
        f.setFilter(c.filter);
        f.setFiltered(true);
        if (!c.low.isEmpty())
            f.setRange(c.low, c.high);
        f.open();
        EXPECT_EQ(f.recNo(), expected.empty() ? 0u : expected.front());
        EXPECT_GE(store->oneByOne, c.minOneByOne);
        EXPECT_LE(store->oneByOne, c.maxOneByOne);
        if (c.pass == NoPass)
            EXPECT_EQ(store->inPasses, 0u);
        if (c.pass == WholeTable)
            EXPECT_GE(store->inPasses, size_t(rows));
        EXPECT_EQ(forward(f), expected);
        EXPECT_EQ(f.recordCount(), int(expected.size()));
        EXPECT_EQ(backward(f), expected);

        // Another cursor of the file gives a row the value the filter asks for: seen once
        // the view starts again.
        data::Table fo(files, "Movs.dbf"), mo(mem, "Movs.dbf");
        for (data::Table *o : {&fo, &mo}) {
            o->setIndexName("NUM");
            o->open();
            o->last();
            o->edit();
            (*o)["TIPO"].setAsString("3");
            (*o)["NOBRA"].setAsString("007/2024");
            (*o)["NOTA"].setAsString("rara");
            (*o)["CANT"].setValue(99.0);
            o->post();
        }
        store->wroteElsewhere();
        m.refresh();
        f.refresh();
        expected = forward(m);
        EXPECT_EQ(forward(f), expected);
        EXPECT_EQ(f.recordCount(), int(expected.size()));
        for (data::Table *o : {&fo, &mo}) {
            o->last();
            o->edit();
            (*o)["TIPO"].setAsString("2");
            (*o)["NOBRA"].setAsString("002/2024");
            (*o)["NOTA"].setAsString("nota 2");
            (*o)["CANT"].setValue(1.0);
            o->post();
        }
    }
}

// A walk reads each row it shows once: the read that tests a row (its deletion mark) is the
// read the cursor lands with, by moves and by a grid's rows alike, and a walk that shows what
// it reads makes no pass over the table. Deletion marks another cursor of the store made
// serve the next walk, which then reads only the rows it shows.
TEST(DatasetTagWalk, AWalkReadsEachRowItShowsOnce)
{
    const int rows = 6000;
    QTemporaryDir dir;
    data::Connection files(dir.path()), mem;
    for (data::Connection *c : {&mem, &files}) {
        c->createTable("Movs.dbf", "NUM,NUMERIC,10,0;NOTA,CHARACTER,20,0;", 0);
        c->createTag("Movs.dbf", "NUM", "NUM");
        data::Table t(*c, "Movs.dbf");
        t.open();
        {
            data::TableLockGuard bulk(t);
            for (int i = 0; i < rows; ++i) {
                t.append();
                t["NUM"].setValue(double((i * 53) % 997));
                t["NOTA"].setAsString(QStringLiteral("nota %1").arg(i));
                t.post();
            }
            bulk.release();
        }
        deleteEvery13th(t);
    }
    data::Table m(mem, "Movs.dbf");
    m.setIndexName("NUM");
    m.open();
    const std::vector<uint32_t> expected = forward(m);
    ASSERT_EQ(expected.size(), size_t(rows - (rows + 7) / 13));

    data::Table opener(files, "Movs.dbf");
    opener.open();
    auto store = std::make_shared<CountingStore>(opener.store());
    {
        CountingCursor f(store);
        f.setIndexName("NUM");
        f.open();
        std::vector<uint32_t> seen;
        QStringList notes;
        for (f.first(); !f.eof(); f.next()) {
            seen.push_back(f.recNo());
            notes << f["NOTA"].asString();
        }
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(notes.front(), QStringLiteral("nota %1").arg(expected.front() - 1)) << "the row shown is the row read";
        EXPECT_EQ(notes.back(), QStringLiteral("nota %1").arg(expected.back() - 1));
        EXPECT_LE(store->oneByOne, size_t(rows) + 2) << "every record once (the deleted ones too), no more";
        EXPECT_EQ(store->inPasses, 0u);
    }
    {
        store->oneByOne = 0;
        CountingCursor g(store);
        g.setIndexName("NUM");
        g.open();
        std::vector<uint32_t> painted;
        for (int r = 0; r < 2 * 2048 + 500; ++r)
            g.withRowAt(r, [&] { painted.push_back(g.recNo()); });
        EXPECT_EQ(painted, std::vector<uint32_t>(expected.begin(), expected.begin() + ptrdiff_t(painted.size())));
        EXPECT_LE(store->oneByOne, size_t(painted.size()) * 14 / 12 + 2) << "a grid's rows read once too";
        EXPECT_EQ(store->inPasses, 0u);
        // The count passes over the table once: its deletion marks stay with the store.
        EXPECT_EQ(g.recordCount(), int(expected.size()));
        EXPECT_GE(store->inPasses, size_t(rows));
    }
    store->oneByOne = 0;
    store->inPasses = 0;
    CountingCursor h(store);
    h.setIndexName("NUM");
    h.open();
    store->oneByOne = 0;
    EXPECT_EQ(forward(h), expected);
    EXPECT_EQ(store->oneByOne, expected.size()) << "the rows shown, and none of the deleted ones";
    EXPECT_EQ(store->inPasses, 0u);
}

// Editing a row of a tag view edits it; when another cursor has deleted the current row and
// the view has no row left, the edit appends, as on any empty view.
TEST(DatasetTagWalk, AnEditOnAViewLeftEmptyAppends)
{
    Both b(60);
    data::Table t(*b.files, "Lineas.dbf"), other(*b.files, "Lineas.dbf");
    t.setIndexName("NUM");
    t.open();
    t.setRange({double(t["NUM"].asFloat())}, {double(t["NUM"].asFloat())});
    ASSERT_GE(t.recordCount(), 1);
    t.edit();
    EXPECT_EQ(t.state(), data::DatasetState::Edit);
    t.cancel();
    other.open();
    for (int n = t.recordCount(); n > 0; --n) {
        t.first();
        other.gotoBookmark(t.bookmark());
        other.deleteRecord();
    }
    const uint32_t gone = t.recNo();
    ASSERT_NE(gone, 0u);
    t.edit();
    EXPECT_EQ(t.state(), data::DatasetState::Insert);
    t.cancel();
}
