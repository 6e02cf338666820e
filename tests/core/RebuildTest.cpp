// The rebuild of a database folder on real files: empty folders filled, tables whose
// layout changed restructured with their rows, tags recreated, the swap of a restructured
// table safe at every step.

#include "core/DatabaseRebuild.h"
#include "core/TableDescriptors.h"
#include "core/TableDescriptorsObra.h"
#include "xbase/CdxFile.h"
#include "xbase/Expression.h"
#include "xbase/FieldList.h"
#include "xbase/Index.h"
#include "xbase/Table.h"
#include "xbase/Value.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <random>

namespace {

using xbase::Value;

// The xbase functions take paths as byte strings, so the Qt path goes through the encoding Qt uses
// for file names on this system.
std::string local(const QString &p) { return QFile::encodeName(p).toStdString(); }

// Values are given by field name; a field not named keeps what the blank record holds.
struct Row {
    std::vector<std::pair<std::string, Value>> values;
};

// Creates `file` in `folder` with the given field list and rows (replacing any table there).
void makeTable(const QString &folder, const QString &file, const std::string &fieldList,
               const std::vector<Row> &rows, uint16_t memoBlock = 64)
{
    const QString path = folder + '/' + file;
    // Both spellings of each extension are removed, because on a case-sensitive file system an old
    // `.FPT` or `.CDX` would otherwise stay beside the new table.
    for (const char *ext : {".dbf", ".DBF", ".fpt", ".FPT", ".cdx", ".CDX"}) {
        QFile::remove(QFileInfo(path).path() + '/' + QFileInfo(path).completeBaseName() + ext);
    }
    xbase::Table::create(local(path), fieldList, memoBlock);
    // Opened with {true, false}, as elsewhere in these tests where rows are written or deleted;
    // openTable passes {false, true} and its callers just read.
    auto t = xbase::Table::open(local(path), {true, false, xbase::Codepage::Windows1252});
    for (const Row &r : rows) {
        auto rec = t->blankRecord();
        for (const auto &[name, v] : r.values)
            t->setValue(rec.data(), name, v);
        t->append(rec.data());
    }
}

std::unique_ptr<xbase::Table> openTable(const QString &folder, const QString &file)
{
    return xbase::Table::open(local(folder + '/' + file), {false, true, xbase::Codepage::Windows1252});
}

// A missing index file gives an empty list, which is also what descriptorTags gives for a table
// without tags, so the two compare equal without a special case.
QStringList tagNames(const QString &folder, const QString &file)
{
    const QString cdx = QString::fromStdString(xbase::Table::resolvePath(
        local(folder + '/' + QFileInfo(file).completeBaseName() + ".cdx")));
    if (!QFileInfo::exists(cdx))
        return {};
    auto f = xbase::CdxFile::open(local(cdx), xbase::CdxFile::Mode::ReadOnly);
    QStringList names;
    for (auto *t : f->tags())
        names << QString::fromStdString(t->name());
    return names;
}

// Upper-cased because the names read from the index file are expected that way. The lists are
// compared as they stand, so the order of the tags counts too.
QStringList descriptorTags(const AdsTBLDesc &d)
{
    QStringList names;
    for (const auto &t : d.Tags)
        names << t.TagName.toUpper();
    return names;
}

// The two descriptor classes name their build method differently, so the caller passes `build` to
// select table n; the rest is the same for both schemas.
template <class Builder, class Build>
void expectFolderMatches(const QString &folder, Builder &b, Build build, rebuild::Schema mode)
{
    for (int n = 0; n < b.TableCount(); ++n) {
        build(b, n);
        // Read after build(b, n), since that call decides which table Desc() describes.
        const AdsTBLDesc &d = b.Desc();
        SCOPED_TRACE(d.FileName.toStdString());
        auto t = openTable(folder, d.FileName);
        const xbase::Schema model = xbase::parseFieldList(d.FieldList.toStdString());
        // Both lists go through the same formatter, so spelling in the descriptor does not matter.
        // This is stricter than FieldsDiffer, which in the general schema lets 12,2 pass for 15,4.
        EXPECT_EQ(xbase::formatFieldList(t->schema()), xbase::formatFieldList(model));
        EXPECT_FALSE(rebuild::FieldsDiffer(model, t->schema(), mode));
        EXPECT_EQ(tagNames(folder, d.FileName), descriptorTags(d));
    }
}

// Records the progress calls of a rebuild. Positions start at 0, so the default stopAt of -1
// matches none of them and the rebuild runs to its end.
struct Calls {
    std::vector<std::tuple<int, int, QString>> seen;
    int stopAt = -1;   // position answered with false
    RebuildProgress fn()
    {
        // The function holds a pointer to this object, which must outlive the rebuild it is passed
        // to. The call is recorded before it is answered, so the one that stops the rebuild is in
        // `seen` as well.
        return [this](int pos, int total, const QString &name) {
            seen.emplace_back(pos, total, name);
            return pos != stopAt;
        };
    }
};

} // namespace

TEST(Rebuild, EmptyFoldersGetEveryTableAndTag)
{
    QTemporaryDir dir;
    Calls calls;
    // Goes up on true and down on false, so it ends at 0 only if each switch-on was matched by a
    // switch-off.
    int busy = 0;
    const RebuildReport r = RebuildDatabase(dir.path(), calls.fn(), true, [&](bool on) { busy += on ? 1 : -1; });
    EXPECT_EQ(busy, 0);
    EXPECT_FALSE(r.stopped);
    // One opening call with position 0 and an empty name, then one for each of the 78 tables. It
    // is an ASSERT because the lines below index into `seen`.
    ASSERT_EQ(calls.seen.size(), 79u);
    EXPECT_EQ(calls.seen[0], std::make_tuple(0, 78, QString()));
    EXPECT_EQ(calls.seen[1], std::make_tuple(1, 78, QString("ACCESOS.dbf")));
    EXPECT_EQ(calls.seen[78], std::make_tuple(78, 78, QString("Vencimientos.dbf")));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.dbf", "*.DBF"}, QDir::Files).size(), 78);
    // Tables without tags get no index file.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/segur.cdx") || QFileInfo::exists(dir.path() + "/segur.CDX"));
    TableDescriptors g;
    expectFolderMatches(dir.path(), g, [](TableDescriptors &b, int n) { b.BuildTableDesc(n); },
                        rebuild::Schema::General);
    // A folder just rebuilt must show no difference; otherwise each later check would ask for
    // another rebuild.
    EXPECT_FALSE(CheckDatabase(dir.path()));

    QTemporaryDir works;
    // An empty progress function is accepted: nothing is reported and the rebuild cannot be
    // stopped that way.
    const RebuildReport o = RebuildObra(works.path(), {}, true);
    EXPECT_EQ(o.tables.size(), 19u);
    EXPECT_EQ(QDir(works.path()).entryList({"*.dbf", "*.DBF"}, QDir::Files).size(), 19);
    TableDescriptorsObra w;
    expectFolderMatches(works.path(), w, [](TableDescriptorsObra &b, int n) { b.BuildTableDescObra(n); },
                        rebuild::Schema::Obra);
}

TEST(Rebuild, CallbackStopsAtTableK)
{
    QTemporaryDir dir;
    Calls calls;
    // The callback is asked before the work on its table begins. Refusing position 5 therefore
    // leaves the tables at positions 1 to 4 done, both in the report and on disk, and the fifth
    // not created.
    calls.stopAt = 5;   // table number 4
    const RebuildReport r = RebuildDatabase(dir.path(), calls.fn(), true);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.tables.size(), 4u);
    EXPECT_EQ(QDir(dir.path()).entryList({"*.dbf", "*.DBF"}, QDir::Files).size(), 4);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/CabExistencias.dbf"));

    Calls first;
    // Refusing the opening call stops the rebuild before the first table, so no second call comes.
    first.stopAt = 0;
    EXPECT_TRUE(RebuildObra(dir.path(), first.fn(), true).stopped);
    EXPECT_EQ(first.seen.size(), 1u);
}

TEST(Rebuild, MissingTableReplacesLeftovers)
{
    QTemporaryDir dir;
    // Leftovers of a table that is gone: they must not be taken for the new table's files.
    for (const char *f : {"/SUBCONT.CDX", "/subcont.fpt"}) {
        QFile junk(dir.path() + f);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        // 700 bytes that are neither an index nor a memo file. One name is in upper case and the
        // other in lower, so leftovers have to be found whatever their case.
        junk.write(QByteArray(700, 'x'));
    }
    RebuildObra(dir.path(), {}, true);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/subcont.fpt"));
    auto t = openTable(dir.path(), "SUBCONT.DBF");
    EXPECT_EQ(t->recordCount(), 0u);
    // Reading the tag back shows that the junk index was replaced by a real one and not opened or
    // extended.
    EXPECT_EQ(tagNames(dir.path(), "SUBCONT.DBF"), QStringList({"ORDEN"}));
}

// One table of the general schema in an older layout, its rows, and what the rebuild leaves.
TEST(Rebuild, GeneralTableChanges)
{
    QTemporaryDir dir;
    // The folder is complete and current before the cases start, so what CheckDatabase answers
    // later depends on the one table that a case replaces.
    RebuildDatabase(dir.path(), {}, true);
    const QString d = dir.path();

    struct Case {
        const char *what;
        const char *file;
        // In the descriptors' own notation, NAME,TYPE,LENGTH,DECIMALS; for each field.
        std::string oldFields;
        std::vector<Row> rows;
        bool differs;
        // field -> value expected in the first row after the rebuild
        std::vector<std::pair<std::string, Value>> expect;
        // Values that could not be converted. A column whose name is gone from the descriptor does
        // not count here: the renamed DESCRIPCIO loses "Uno" and still expects 0.
        int lost;
    };
    // Fields are matched by name, so DESCRIPCIO does not feed DESCRIP. In the PrecClient case the
    // text "12,5" becomes 12.5, the comma being read as the decimal sign, while "mucho" is no
    // number and gives the single lost value.
    const Case cases[] = {
        {"field added at the end", "Categorias.dbf", "CATEG,CHARACTER,3,0;",
         {{{{"CATEG", Value::fromString("A1")}}}, {{{"CATEG", Value::fromString("B2")}}}},
         true, {{"CATEG", Value::fromString("A1")}, {"DESCRIP", Value::fromString("")}}, 0},
        {"renamed field loses its values", "Categorias.dbf", "CATEG,CHARACTER,3,0;DESCRIPCIO,CHARACTER,50,0;",
         {{{{"CATEG", Value::fromString("A1")}, {"DESCRIPCIO", Value::fromString("Uno")}}}},
         true, {{"CATEG", Value::fromString("A1")}, {"DESCRIP", Value::fromString("")}}, 0},
        {"widened CHARACTER keeps its values", "Categorias.dbf", "CATEG,CHARACTER,2,0;DESCRIP,CHARACTER,50,0;",
         {{{{"CATEG", Value::fromString("Z9")}, {"DESCRIP", Value::fromString("Ñandú")}}}},
         true, {{"CATEG", Value::fromString("Z9")}, {"DESCRIP", Value::fromString("Ñandú")}}, 0},
        {"NUMERIC 15,4 stored as 12,2 is no difference", "MONEDAS.dbf",
         "CODDIV,CHARACTER,3,0;NOMBRE,CHARACTER,50,0;VALOR,NUMERIC,12,2;ISONAME,CHARACTER,3,0;SIGLA,CHARACTER,2,0;",
         {{{{"CODDIV", Value::fromString("EUR")}, {"VALOR", Value::fromDouble(1.5)}}}},
         false, {{"VALOR", Value::fromDouble(1.5)}}, 0},
        {"text that is no number is counted, not dropped silently", "PrecClient.dbf",
         "CODICLI,CHARACTER,5,0;CODGRP,CHARACTER,3,0;TIPO,CHARACTER,1,0;DTO,CHARACTER,8,0;PRECIO,NUMERIC,10,4;FECAPLIC,DATE,8,0;FECVTO,DATE,8,0;",
         {{{{"CODICLI", Value::fromString("00001")}, {"DTO", Value::fromString("12,5")}}},
          {{{"CODICLI", Value::fromString("00002")}, {"DTO", Value::fromString("mucho")}}}},
         true, {{"DTO", Value::fromDouble(12.5)}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        makeTable(d, c.file, c.oldFields, c.rows);
        // The check and the rebuild must agree: where this says false, the rebuild below must
        // leave the table alone and make no backup.
        EXPECT_EQ(CheckDatabase(d), c.differs);
        const RebuildReport r = RebuildDatabase(d, {}, true);
        EXPECT_EQ(r.lostValueCount(), c.lost);
        auto t = openTable(d, c.file);
        // No row may go missing, not even one with a value that failed to convert: PrecClient
        // keeps both of its rows.
        ASSERT_EQ(t->recordCount(), c.rows.size());
        for (const auto &[field, v] : c.expect)
            EXPECT_EQ(t->value(1, field), v) << field;
        // The old table is kept under this name when it was restructured, so the file's presence
        // tells whether that happened.
        const QString backup = d + '/' + QFileInfo(c.file).completeBaseName() + ".~DBF";
        EXPECT_EQ(QFileInfo::exists(backup), c.differs);
        // Three cases use Categorias; a backup left by one would be taken for the work of the
        // next.
        QFile::remove(backup);
        EXPECT_FALSE(CheckDatabase(d));
    }
}

TEST(Rebuild, SmallIntegerToFloatInGeneralSchema)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    RebuildDatabase(d, {}, true);
    // A table whose descriptor says NUMERIC 6,0 where the file has 4,0 (and vice versa) is
    // told apart by presentation only: the rebuild converts and keeps the value.
    TableDescriptors g;
    // Stays -1 if no descriptor has a suitable field, and the last check then fails, so the test
    // cannot pass without having tried anything.
    int number = -1;
    for (int n = 0; n < TableDescriptors::Count && number < 0; ++n) {
        g.BuildTableDesc(n);
        const xbase::Schema s = xbase::parseFieldList(g.Desc().FieldList.toStdString());
        // Looks for a whole-number field of 5 to 9 digits. Stored as 4,0 it falls on the other
        // side of the line the structure check draws, as with 4,0 against 6,0 in
        // RebuildCompareTest.
        for (const auto &f : s.fields())
            if (f.type == xbase::FieldType::Numeric && f.decimals == 0 && f.length > 4 && f.length <= 9) {
                number = n;
                std::string old = g.Desc().FieldList.toStdString();
                // Must match the descriptor's text exactly: if it is not found, find gives npos
                // and replace throws std::out_of_range, so a changed notation fails the test at
                // once.
                const std::string from = f.name + ",NUMERIC," + std::to_string(f.length) + ",0;";
                old.replace(old.find(from), from.size(), f.name + ",NUMERIC,4,0;");
                // 1234 fills all four digits of the old field, so a digit cut off in the
                // conversion would show.
                makeTable(d, g.Desc().FileName, old, {{{{f.name, Value::fromInt(1234)}}}});
                EXPECT_TRUE(CheckDatabase(d)) << g.Desc().FileName.toStdString();
                RebuildDatabase(d, {}, false);
                EXPECT_EQ(openTable(d, g.Desc().FileName)->value(1, f.name).toInt(), 1234);
                EXPECT_FALSE(CheckDatabase(d));
                // Leaves only the loop over the fields; the outer loop ends because `number` is no
                // longer negative.
                break;
            }
    }
    EXPECT_GE(number, 0);
}

TEST(Rebuild, WorksFolderFromOlderVersion)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    RebuildObra(d, {}, true);
    // CODPRE with the older two-character chapter code and a memo; MEDIC with ORDEN 10,4.
    TableDescriptorsObra o;
    o.BuildTableDescObra(3);
    std::string codpre = o.Desc().FieldList.toStdString();
    // 18 is the length of "CAP,CHARACTER,3,0;". The 19 for MEDIC and the 23 for DETOFERTA below
    // are counted the same way and must change together with their texts.
    codpre.replace(codpre.find("CAP,CHARACTER,3,0;"), 18, "CAP,CHARACTER,2,0;");
    // The memo is 304 bytes long and makeTable uses a memo block of 64 by default, so the text
    // runs over several blocks; the " fin" at its end shows that the last of them was carried over
    // too.
    makeTable(d, "CODPRE.DBF", codpre,
              {{{{"NUMPRE", Value::fromString("0001")}, {"CAP", Value::fromString("07")},
                 {"DESC1", Value::fromString(std::string(300, 'm') + " fin")},
                 {"ORDEN", Value::fromDouble(2.125)}}},
               {{{"NUMPRE", Value::fromString("0001")}, {"CAP", Value::fromString("01")}}}});
    {   // a deleted row goes with the pack
        // The braces close this handle before the rebuild has to open and rename the file. Record
        // numbers start at 1, so 2 is the row with CAP "01".
        auto t = xbase::Table::open(local(d + "/CODPRE.DBF"), {true, false, xbase::Codepage::Windows1252});
        t->deleteRecord(2);
    }
    o.BuildTableDescObra(10);
    std::string medic = o.Desc().FieldList.toStdString();
    // 10,4 against 10,3 would be no difference in the general schema; in a works folder it forces
    // a restructure.
    medic.replace(medic.find("ORDEN,NUMERIC,10,3;"), 19, "ORDEN,NUMERIC,10,4;");
    makeTable(d, "MEDIC.DBF", medic, {{{{"ORDEN", Value::fromDouble(1.5)}}}});

    RebuildObra(d, {}, true);
    auto t = openTable(d, "CODPRE.DBF");
    // Two rows went in and one was deleted. The rebuild drops it for good, and the row left is
    // checked as record 1.
    ASSERT_EQ(t->recordCount(), 1u);
    EXPECT_EQ(t->value(1, "CAP"), Value::fromString("07"));
    EXPECT_EQ(t->value(1, "DESC1"), Value::fromString(std::string(300, 'm') + " fin"));
    EXPECT_EQ(t->value(1, "ORDEN").toDouble(), 2.125);
    EXPECT_EQ(t->schema()[size_t(t->schema().indexOf("CAP"))].length, 3);
    // A table with a memo needs both files kept: the old rows point into the old memo file.
    EXPECT_TRUE(QFileInfo::exists(d + "/CODPRE.~DBF"));
    EXPECT_TRUE(QFileInfo::exists(d + "/CODPRE.~FPT"));
    auto m = openTable(d, "MEDIC.DBF");
    // The decimals prove that MEDIC was really restructured; the value 1.5 alone would read the
    // same from the old layout.
    EXPECT_EQ(m->schema()[size_t(m->schema().indexOf("ORDEN"))].decimals, 3);
    EXPECT_EQ(m->value(1, "ORDEN").toDouble(), 1.5);
}

// The offer lines carry per-supplier price columns the descriptor does not list.
TEST(Rebuild, OfferPriceColumnsSurvive)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    RebuildObra(d, {}, true);
    TableDescriptorsObra o;
    o.BuildTableDescObra(7);
    std::string fields = o.Desc().FieldList.toStdString();
    // Taking PARTIDA out is what makes this table differ. The added price columns would not do it,
    // as the end of this test shows.
    fields.replace(fields.find("PARTIDA,CHARACTER,10,0;"), 23, "");   // older layout
    fields += "PR_00001,double,15,4;PR_00007,double,15,4;";
    makeTable(d, "DETOFERTA.dbf", fields,
              {{{{"NUMPRE", Value::fromString("0001")}, {"DESC", Value::fromString("línea")},
                 {"PR_00001", Value::fromDouble(10.25)}, {"PR_00007", Value::fromDouble(9.5)}}}});
    RebuildObra(d, {}, true);
    {
        auto t = openTable(d, "DETOFERTA.dbf");
        ASSERT_EQ(t->recordCount(), 1u);
        // The missing field is back and the price columns are still there, so the new layout is
        // the descriptor's fields together with the added columns, not the descriptor's alone.
        EXPECT_GE(t->schema().indexOf("PARTIDA"), 0);
        EXPECT_EQ(t->value(1, "PR_00001").toDouble(), 10.25);
        EXPECT_EQ(t->value(1, "PR_00007").toDouble(), 9.5);
        EXPECT_EQ(t->value(1, "DESC"), Value::fromString("línea"));
    }
    // Once the layout matches, the added columns alone are no difference.
    QFile::remove(d + "/DETOFERTA.~DBF");
    // The backup was removed just before, so it would reappear if this run restructured the table
    // again.
    RebuildObra(d, {}, true);
    EXPECT_FALSE(QFileInfo::exists(d + "/DETOFERTA.~DBF"));
}

// A crash between the two renames of the swap leaves a table that reads whole.
TEST(Rebuild, InterruptedSwapLeavesAReadableTable)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    RebuildObra(d, {}, true);
    TableDescriptorsObra o;
    o.BuildTableDescObra(12);   // NOTACERT: CAP 2 -> 3, memo NOTA
    std::string fields = o.Desc().FieldList.toStdString();
    fields.replace(fields.find("CAP,CHARACTER,3,0;"), 18, "CAP,CHARACTER,2,0;");
    std::vector<Row> rows;
    // The notes differ in length, from 5 bytes in the first row to 5 + 19 * 37 = 708 in the last,
    // so a memo reference that leads to another row's text cannot go unnoticed. CAP runs from 10
    // to 29 and fits the old two characters.
    for (int i = 0; i < 20; ++i)
        rows.push_back({{{"CAP", Value::fromString(std::to_string(10 + i))},
                         {"NOTA", Value::fromString("nota " + std::string(size_t(i * 37), 'x'))}}});
    makeTable(d, "NOTACERT.DBF", fields, rows);

    // The hook is called between the two renames of the swap, and throwing there leaves the folder
    // as a crash at that moment would.
    rebuild::g_betweenRenames = [](const QString &) { throw std::runtime_error("corte"); };
    EXPECT_THROW(RebuildObra(d, {}, true), std::runtime_error);
    // The hook is global: left in place, it would break the second rebuild below and those of
    // later tests. EXPECT_THROW does not end the test when it fails, so this line is reached in
    // that case too.
    rebuild::g_betweenRenames = nullptr;
    {
        auto t = openTable(d, "NOTACERT.DBF");   // the old table, with the new memo file
        ASSERT_EQ(t->recordCount(), 20u);
        EXPECT_EQ(t->schema()[size_t(t->schema().indexOf("CAP"))].length, 2);
        // The old rows must find their notes in the new memo file, so the rebuild cannot put a
        // note where the old table does not expect it. Record r was written with i = r - 1, hence
        // the length.
        for (uint32_t r = 1; r <= 20; ++r)
            EXPECT_EQ(t->value(r, "NOTA"), Value::fromString("nota " + std::string((r - 1) * 37, 'x')));
    }
    // Run on the half-swapped folder without any repair by hand: the table still has the old
    // layout, so it is restructured again, this time to the end.
    RebuildObra(d, {}, true);
    auto t = openTable(d, "NOTACERT.DBF");
    ASSERT_EQ(t->recordCount(), 20u);
    EXPECT_EQ(t->schema()[size_t(t->schema().indexOf("CAP"))].length, 3);
    for (uint32_t r = 1; r <= 20; ++r)
        EXPECT_EQ(t->value(r, "NOTA"), Value::fromString("nota " + std::string((r - 1) * 37, 'x')));
}

// Every key of every descriptor compiles, and after a rebuild of a folder full of rows
// every tag holds every row in key order.
TEST(Rebuild, TagsOfFilledFoldersWalkInKeyOrder)
{
    // A fixed seed, so that a failure comes back with the same rows on the next run.
    std::mt19937 rng(7);
    auto fill = [&](const QString &folder, auto &b, auto build) {
        for (int n = 0; n < b.TableCount(); ++n) {
            build(b, n);
            const AdsTBLDesc &desc = b.Desc();
            const xbase::Schema s = xbase::parseFieldList(desc.FieldList.toStdString());
            // Compiled against the descriptor's own fields, so a key that names a field its table
            // lacks is reported here with file and tag, before a rebuild trips over it.
            for (const auto &t : desc.Tags)
                EXPECT_NO_THROW(xbase::Expression::compile(t.KeyExpression.toStdString(), s))
                    << desc.FileName.toStdString() << " " << t.TagName.toStdString();
            // The table is opened by itself, not through openIndexed as in `check`, so the tags
            // that `check` walks depend on the rebuild that comes between the two.
            auto table = xbase::Table::open(local(folder + '/' + desc.FileName), {true, false, xbase::Codepage::Windows1252});
            for (int r = 0; r < 40; ++r) {
                auto rec = table->blankRecord();
                for (size_t i = 0; i < s.size(); ++i) {
                    const auto &f = s[i];
                    // About one field in five stays blank, so blank values get into the keys as
                    // well.
                    if (rng() % 5 == 0)
                        continue;   // leave some fields blank
                    Value v;
                    switch (f.type) {
                    case xbase::FieldType::Character: {
                        std::string text;
                        // One to six characters, fewer if the field is shorter, drawn from just
                        // "0", "1" and "2". The small set makes equal keys and keys that begin
                        // alike frequent.
                        for (size_t k = 0, len = 1 + rng() % std::min<size_t>(f.length, 6); k < len; ++k)
                            text += char('0' + rng() % 3);
                        v = Value::fromString(text);
                        break;
                    }
                    case xbase::FieldType::Numeric: {
                        // Takes off the point with its decimals and one place for the sign: 10,2
                        // leaves 10 - 3 - 1 = 6 digits, 4,0 leaves 3.
                        const int intDigits = f.length - (f.decimals ? f.decimals + 1 : 0) - 1;
                        // At most four whole digits are used, so 10,2 gives 10000 and 4,0 gives
                        // 1000. The next line then runs from minus a third of that to nearly two
                        // thirds, so negative keys must sort properly too.
                        const double max = std::pow(10.0, std::min(intDigits, 4));
                        double x = double(rng() % 2000) / 2000.0 * max - max / 3;
                        // Rounded to the decimals the field can hold: with two of them, 1.236
                        // becomes 124 / 100 = 1.24.
                        v = Value::fromDouble(std::round(x * std::pow(10.0, f.decimals)) / std::pow(10.0, f.decimals));
                        break;
                    }
                    // From -5 to 15, so both signs and many repeated values turn up.
                    case xbase::FieldType::Integer: v = Value::fromInt(int(rng() % 21) - 5); break;
                    // Days stop at 28, which exists in every month.
                    case xbase::FieldType::Date: v = Value::fromYmd(2020 + int(rng() % 5), 1 + int(rng() % 12), 1 + int(rng() % 28)); break;
                    case xbase::FieldType::Logical: v = Value::fromBool(rng() % 2); break;
                    case xbase::FieldType::Memo: v = Value::fromString("memo " + std::to_string(rng() % 100)); break;
                    // This continues the loop over the fields, not the switch: a type not handled
                    // here leaves its field blank.
                    default: continue;
                    }
                    table->setValue(rec.data(), int(i), v);
                }
                const uint32_t recno = table->append(rec.data());
                // Hits rows 0, 9, 18, 27 and 36, the five that `check` expects to be gone.
                if (r % 9 == 0)
                    table->deleteRecord(recno);
            }
        }
    };
    auto check = [&](const QString &folder, auto &b, auto build) {
        for (int n = 0; n < b.TableCount(); ++n) {
            build(b, n);
            const AdsTBLDesc &desc = b.Desc();
            SCOPED_TRACE(desc.FileName.toStdString());
            auto table = openTable(folder, desc.FileName);
            EXPECT_EQ(table->recordCount(), 35u);   // 40 rows less the 5 deleted ones
            // Without tags there is no index file to open, so the row count is the whole check.
            if (desc.Tags.isEmpty())
                continue;
            // Gives up this handle before openIndexed opens the same file again.
            table.reset();
            xbase::IndexedTable it = xbase::openIndexed(local(folder + '/' + desc.FileName), {});
            ASSERT_TRUE(it.index);
            for (const xbase::TagDef &def : it.index->tagDefs()) {
                xbase::IndexTag &tag = it.index->tag(def.name);
                xbase::CdxCursor c = it.index->cursor(def.name);
                uint32_t seen = 0;
                std::string previous;
                for (bool ok = c.first(); ok; ok = c.next()) {
                    const std::string key = c.key();
                    // Equal neighbours are allowed, as keys can repeat. Strings compare byte by
                    // byte as unsigned values, so the keys have to be stored in a form that sorts
                    // that way.
                    EXPECT_LE(previous, key) << def.name;
                    xbase::RecordContext ctx{&it.table->schema(), it.table->record(c.recno()), c.recno()};
                    // Computes the key anew from the record the entry points to, so an entry with
                    // a well-ordered key but the wrong record number is caught.
                    EXPECT_EQ(tag.keyOf(ctx), key) << def.name;
                    previous = key;
                    ++seen;
                }
                // The walk must meet as many entries as there are rows. With fewer, rows are
                // missing from the tag; with more, deleted or repeated ones have stayed in it.
                EXPECT_EQ(seen, it.table->recordCount()) << def.name;
            }
        }
    };
    QTemporaryDir general, works;
    TableDescriptors g;
    TableDescriptorsObra o;
    auto buildG = [](TableDescriptors &b, int n) { b.BuildTableDesc(n); };
    auto buildO = [](TableDescriptorsObra &b, int n) { b.BuildTableDescObra(n); };
    // The order matters: the first rebuild creates the tables, `fill` adds rows and marks some
    // deleted, the second rebuild drops those and makes the tags anew, and then `check` reads the
    // result.
    RebuildDatabase(general.path(), {}, true);
    fill(general.path(), g, buildG);
    RebuildDatabase(general.path(), {}, true);
    check(general.path(), g, buildG);
    RebuildObra(works.path(), {}, true);
    fill(works.path(), o, buildO);
    RebuildObra(works.path(), {}, true);
    check(works.path(), o, buildO);
}
