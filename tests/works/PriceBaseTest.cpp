// The price base rules on the general data module: chapter numbers, item and line numbers
// (also when two neighbours leave no room), delete guards, the item price kept equal to its
// lines, the line code resolved to a material, the computed columns, the certification
// filter and the mode mark.

#include "support/TestDataRoot.h"
#include "core/DbFileIni.h"
#include "core/TDMGeneral.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "support/QtPrinters.h"
#include "works/PriceBase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <set>

namespace {

// SetUp copies the files out of this folder, so the tests write to their copy and leave the
// template as it is.
QString templateDatabase()
{
    return bvtest::templateGeneralDatabase();
}

// Holds one data module and the three tables the tests drive. They hang together by position: an
// item is added to the current chapter and a line to the current item, so a test must stand on the
// right row before it adds anything.
class PriceBase : public ::testing::Test {
protected:
    // A fresh data root with the rules wired; a test may call it again to start over.
    void SetUp() override
    {
        // The old module goes first because it works on files in the old folder, which is deleted
        // when dir is replaced on the next line.
        dm.reset();
        dir = std::make_unique<QTemporaryDir>();
        const QString root = dir->path() + '/';
        QDir().mkpath(root + "General_fox");
        for (const QString &f : QDir(templateDatabase()).entryList(QDir::Files))
            QFile::copy(templateDatabase() + '/' + f, root + "General_fox/" + f);
        // The settings file is written before the module is built, since the module gets only the
        // root and the rules to wire.
        core::DbFileIni ini = core::DbFileIni::defaults(root);
        ini.usr = "0";
        ini.write(root);
        dm = std::make_unique<TDMGeneral>(root, works::EnlazaBasePrecios);
        // Taken again on every call: the earlier pointers die with the earlier module.
        chapters = dm->DBCapitulos;
        items = dm->DBPartidas;
        lines = dm->DBDescomp;
    }

    // Leaves the new chapter current, so items added next belong to it. The number goes through
    // the CAP rule, which pads it to two digits.
    void addChapter(const QString &cap)
    {
        chapters->append();
        chapters->fieldByName("CAP").setAsString(cap);
        chapters->fieldByName("DESCAP").setAsString("Capítulo " + cap);
        chapters->post();
    }

    // An item as a window appends it; returns its number.
    QString addItem(const QString &codigo)
    {
        // SUBCAP is left unset so that the numbering rule picks it. A tag of 1 on items, set
        // beforehand, asks for a place before the current item; otherwise the item goes to the
        // end.
        items->append();
        items->fieldByName("CODIGO").setAsString(codigo);
        items->post();
        return items->fieldByName("SUBCAP").asString();
    }

    // An item stored with a given number, as older data may hold it.
    void storeItem(const QString &cap, int subcap, const QString &codigo)
    {
        // Writes through a table of its own, so the numbering rule attached to items does not
        // replace the given number; items has to be refreshed afterwards to see the row.
        data::Table t(*dm->BravonettaGeneral, "DBCodpre.DBF");
        t.open();
        t.append();
        t["CAP"].setAsString(cap);
        // Numbers are text padded to 15 digits, which makes text order equal number order:
        // unpadded, "50" would sort after "100".
        t["SUBCAP"].setAsString(QString::number(subcap).rightJustified(15, '0'));
        t["CODIGO"].setAsString(codigo);
        t.post();
        items->refresh();
    }

    // A miss is a fatal failure, but ASSERT returns only from this helper; the test itself goes
    // on.
    void goToItem(const QString &codigo) { ASSERT_TRUE(items->locate("CODIGO", {codigo})); }

    // Adds to the current item, and posting also updates that item's price. The arguments are
    // quantity, factor, sale price and cost: 2, 1, 10, 6 adds 20 to the sale price and 12 to the
    // cost.
    void addLine(double cant, double factor, double precio, double pcost, const QString &desc = {})
    {
        lines->append();
        lines->fieldByName("DESCLINEA").setAsString(desc);
        lines->fieldByName("CANT").setAsFloat(cant);
        lines->fieldByName("FACTOR").setAsFloat(factor);
        lines->fieldByName("PRECIO").setAsFloat(precio);
        lines->fieldByName("PCOST").setAsFloat(pcost);
        lines->post();
    }

    // codi, codi2 and ean are the three codes a line can find the material by; pcoste and pvp1
    // become the line's cost and sale price.
    void addMaterial(const QString &codi, const QString &codi2, const QString &ean, const QString &desc,
                     double pcoste, double pvp1, const QString &tipo)
    {
        data::Table &m = *dm->Materiales;
        m.append();
        m["CODI"].setAsString(codi);
        m["CODI2"].setAsString(codi2);
        m["EAN"].setAsString(ean);
        m["DESCRIPCIO"].setAsString(desc);
        m["PCOSTE"].setAsFloat(pcoste);
        m["PVP1"].setAsFloat(pvp1);
        m["TIPO"].setAsString(tipo);
        m.post();
    }

    QStringList chapterNumbers()
    {
        QStringList out;
        // A separate table reads the stored rows, so the current chapter, and with it the items
        // shown, does not move.
        data::Table t(*dm->BravonettaGeneral, "DBCAPITULO.dbf");
        t.setIndexFieldNames("CAP");
        t.open();
        for (t.first(); !t.eof(); t.next())
            out << t["CAP"].asString();
        return out;
    }

    // CODIGO=SUBCAP of every item of `cap`, in number order.
    QStringList itemNumbers(const QString &cap)
    {
        QStringList out;
        data::Table t(*dm->BravonettaGeneral, "DBCodpre.DBF");
        t.setIndexFieldNames("CAP;SUBCAP");
        t.open();
        // Only the first index column is given, so the range takes in every number of the chapter.
        t.setRange({cap});
        // The conversion drops the padding: 000000000000100 is listed as 100.
        for (t.first(); !t.eof(); t.next())
            out << t["CODIGO"].asString() + "=" + QString::number(t["SUBCAP"].asString().toLongLong());
        return out;
    }

    // DESCLINEA=SUBCAP of every line, in line order.
    QStringList lineItems()
    {
        // Reads the lines of all chapters and items, so lines left behind by a deleted or
        // renumbered item show up as well.
        QStringList out;
        data::Table t(*dm->BravonettaGeneral, "DBDESCOMP.DBF");
        t.setIndexFieldNames("CAP;SUBCAP;ORDEN");
        t.open();
        for (t.first(); !t.eof(); t.next())
            out << t["DESCLINEA"].asString() + "=" + QString::number(t["SUBCAP"].asString().toLongLong());
        return out;
    }

    // The order of the members counts: they are destroyed from the last to the first, so the
    // module closes before its folder is removed, and the prompt scope ends before the answers it
    // refers to.
    std::unique_ptr<QTemporaryDir> dir;
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};
    std::unique_ptr<TDMGeneral> dm;
    // Borrowed from dm, never deleted here.
    data::Table *chapters = nullptr, *items = nullptr, *lines = nullptr;
};

// ---------------------------------------------------------------------------------------
// Chapters

TEST_F(PriceBase, ChapterNumbersAreTwoDigitsAndTypingAnExistingOneMovesThere)
{
    // First chapter of an empty base: a blank entry starts a new row numbered "01".
    chapters->fieldByName("CAP").setAsString("");
    // The table was not put into insert first: assigning to CAP did it.
    EXPECT_EQ(chapters->state(), data::DatasetState::Insert);
    EXPECT_EQ(chapters->fieldByName("CAP").asString(), "01");
    chapters->post();

    // "3" becomes "03".
    chapters->append();
    chapters->fieldByName("CAP").setAsString(" 3 ");
    // The blanks around the digit are dropped before it is padded.
    EXPECT_EQ(chapters->fieldByName("CAP").asString(), "03");
    chapters->fieldByName("DESCAP").setAsString("Estructuras");
    chapters->post();

    // A blank number on post takes the next one.
    chapters->append();
    chapters->fieldByName("DESCAP").setAsString("Sin número");
    chapters->post();
    // The next number is the highest plus one, 03 + 1; the gap at 02 is not filled.
    EXPECT_EQ(chapters->fieldByName("CAP").asString(), "04");

    // Typing an existing number while inserting abandons the new row and moves there.
    chapters->append();
    // The move is signalled by an AbortError, which stops the assignment; by then the new row is
    // already gone and the table stands on chapter 03.
    EXPECT_THROW(chapters->fieldByName("CAP").setAsString("3"), data::AbortError);
    EXPECT_EQ(chapters->state(), data::DatasetState::Browse);
    EXPECT_EQ(chapters->fieldByName("DESCAP").asString(), "Estructuras");
    EXPECT_EQ(chapterNumbers(), QStringList({"01", "03", "04"}));

    // A new number typed over an existing chapter makes a new chapter; the old one stays.
    chapters->edit();
    chapters->fieldByName("CAP").setAsString("7");
    // The assignment turned the edit into an insert, so the post adds 07 and does not rename the
    // row that was being edited.
    EXPECT_EQ(chapters->state(), data::DatasetState::Insert);
    chapters->post();
    EXPECT_EQ(chapterNumbers(), QStringList({"01", "03", "04", "07"}));

    // Its own number typed again changes nothing.
    ASSERT_TRUE(chapters->locate("CAP", {"03"}));
    chapters->edit();
    chapters->fieldByName("DESCAP").setAsString("Estructuras y forjados");
    // The description was typed first and must survive, so a chapter's own number must not be
    // treated as a move to an existing chapter, which would drop the edit.
    chapters->fieldByName("CAP").setAsString("3");
    chapters->post();
    EXPECT_EQ(chapters->fieldByName("DESCAP").asString(), "Estructuras y forjados");

    // So does a blank number: renumbering the chapter would strand its items.
    ASSERT_TRUE(chapters->locate("CAP", {"03"}));
    chapters->edit();
    chapters->fieldByName("CAP").setAsString("");
    // Blanking the number of 03 opens a new row numbered after the highest, 07 + 1 = 08;
    // cancelling that row leaves the list of chapters as it was.
    EXPECT_EQ(chapters->state(), data::DatasetState::Insert);
    EXPECT_EQ(chapters->fieldByName("CAP").asString(), "08");
    chapters->cancel();
    EXPECT_EQ(chapterNumbers(), QStringList({"01", "03", "04", "07"}));
    EXPECT_TRUE(answers.texts().isEmpty());
}

TEST_F(PriceBase, NoChapterAfter99)
{
    addChapter("99");
    chapters->append();
    EXPECT_THROW(chapters->post(), data::AbortError);
    // The row stays open after the refusal, so a number can still be typed into it, as is done
    // below.
    EXPECT_EQ(chapters->state(), data::DatasetState::Insert);
    // An ASSERT because the next lines index into the entries.
    ASSERT_EQ(answers.entries().size(), 1u);
    EXPECT_EQ(answers.entries()[0].caption, "Error");
    EXPECT_TRUE(answers.texts()[0].contains("capítulo 99")) << answers.texts()[0].toStdString();

    // A free number typed by hand is still accepted; three digits are not.
    chapters->fieldByName("CAP").setAsString("12");
    chapters->post();
    chapters->append();
    EXPECT_THROW(chapters->fieldByName("CAP").setAsString("100"), data::AbortError);
    chapters->cancel();
    EXPECT_EQ(chapterNumbers(), QStringList({"12", "99"}));
}

TEST_F(PriceBase, AChapterWithItemsIsNeverDeleted)
{
    addChapter("01");
    addItem("E01");
    addChapter("02");

    ASSERT_TRUE(chapters->locate("CAP", {"01"}));
    answers.answer(data::Answer::Yes);
    EXPECT_THROW(chapters->deleteRecord(), data::AbortError);
    // Yes to the question does not decide it: the items are found afterwards and the refusal is
    // shown as a second message.
    EXPECT_EQ(answers.texts(), QStringList({"¿ Desea eliminar el capitulo de la Base de Precios ?",
                                            "No se puede eliminar un capitulo de la base de datos que tiene partidas asociadas"}));
    EXPECT_EQ(answers.entries()[1].caption, "Error");

    answers.clear();
    ASSERT_TRUE(chapters->locate("CAP", {"02"}));
    answers.answer(data::Answer::No);
    // A plain No also ends in an AbortError, so the caller sees every deletion that did not happen
    // as an exception.
    EXPECT_THROW(chapters->deleteRecord(), data::AbortError);
    answers.answer(data::Answer::Yes);
    chapters->deleteRecord();
    EXPECT_EQ(chapterNumbers(), QStringList({"01"}));
    EXPECT_EQ(itemNumbers("01"), QStringList({"E01=100"}));
}

// ---------------------------------------------------------------------------------------
// Item numbers

TEST_F(PriceBase, ItemNumbers)
{
    // Each case stores its numbers in chapter 01, adds "N" and compares the whole chapter, so
    // numbers changed on the neighbours show too.
    struct Case {
        const char *what;
        std::vector<int> existing;   // numbers stored in chapter 01, codes A, B, C...
        const char *current;         // code of the current item ("" : none)
        bool before;                 // mode 1
        QStringList expected;        // CODIGO=SUBCAP afterwards, new item "N"
    } cases[] = {
        {"first item of a chapter", {}, "", false, {"N=100"}},
        {"appended after 300", {100, 200, 300}, "A", false, {"A=100", "B=200", "C=300", "N=400"}},
        {"before the first item, 100", {100}, "A", true, {"N=50", "A=100"}},
        {"between 200 and 300", {200, 300}, "B", true, {"A=200", "N=250", "B=300"}},
        {"before an item numbered 1", {1, 200}, "A", true, {"N=50", "A=100", "B=200"}},
        {"between 200 and 201: the chapter is numbered again", {100, 200, 201, 300}, "C", true,
         {"A=100", "B=200", "N=250", "C=300", "D=400"}},
        {"insert before with nothing current", {}, "", true, {"N=100"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty base; this call comes on top of the one the framework makes
        // before the test.
        SetUp();
        addChapter("01");
        char code = 'A';
        for (int n : c.existing)
            storeItem("01", n, QString(QChar(code++)));
        // An empty code leaves the table where it is, which for the empty chapters means no
        // current item.
        if (*c.current)
            goToItem(c.current);
        items->setTag(c.before ? 1 : 0);
        addItem("N");
        // The mark has been used up, so the next item would be appended again.
        EXPECT_EQ(items->tag(), 0);
        // A new number is the middle of its neighbours, with 0 below the first: (0 + 100) / 2 = 50
        // and (200 + 300) / 2 = 250. Between 200 and 201 there is no whole number, so the items
        // become 100, 200, 300, 400 and "N" gets 250. Before an item numbered 1 the same step
        // gives 100 and 200, and then 50.
        EXPECT_EQ(itemNumbers("01"), c.expected);
    }
}

TEST_F(PriceBase, TheInsertBeforeMarkServesOneInsertionEvenWhenItIsAbandoned)
{
    addChapter("01");
    storeItem("01", 100, "A");
    storeItem("01", 200, "B");
    goToItem("B");
    items->setTag(1);
    items->append();
    items->cancel();
    // Cancelling must clear the mark too; otherwise the next ordinary insertion would land before
    // the current item.
    EXPECT_EQ(items->tag(), 0);
    goToItem("B");
    addItem("N");
    // B is current, but without the mark "N" goes to the end, 200 + 100; a mark left over would
    // have given 150.
    EXPECT_EQ(itemNumbers("01"), QStringList({"A=100", "B=200", "N=300"}));

    addLine(1, 1, 1, 1, "primera");
    lines->setTag(1);
    lines->append();
    lines->cancel();
    EXPECT_EQ(lines->tag(), 0);
    addLine(1, 1, 1, 1, "segunda");
    // Both lines belong to item N, number 300. The list is in line order, so "primera" standing
    // first shows that the second line was appended and not put before it.
    EXPECT_EQ(lineItems(), QStringList({"primera=300", "segunda=300"}));
}

TEST_F(PriceBase, ComputedColumnsOfTheRowsAGridPaints)
{
    addChapter("01");
    addItem("A");
    addItem("B");
    addLine(1, 1, 4, 2, "b1");
    addItem("C");
    items->edit();
    items->fieldByName("PREMOB").setAsFloat(10);
    items->fieldByName("MEDAUX").setAsFloat(5);
    items->post();
    goToItem("A");

    // The fields are taken once and then read for any row through valueAt, the way a grid paints
    // rows other than the current one.
    const data::Field &pos = items->fieldByName("POS");
    const data::Field &lDescomp = items->fieldByName("lDescomp");
    const data::Field &total = items->fieldByName("TOTPREU");
    QStringList painted;
    // Each entry is the position, whether the item has lines, and the total price.
    for (int row = 0; row < items->recordCount(); ++row)
        painted << QString("%1 %2 %3").arg(items->valueAt(row, pos).toInt()).arg(items->valueAt(row, lDescomp).toBool()).arg(
                       items->valueAt(row, total).toDouble());
    // B has one line of 1 * 1 * 4 = 4. C has no lines and a price of 10, and its MEDAUX of 5 adds
    // five per cent, giving 10.5.
    EXPECT_EQ(painted, QStringList({"1 0 0", "2 1 4", "3 0 10.5"}));
    // Reading the other rows must not move the table; POS still answers for the current row as
    // well.
    EXPECT_EQ(items->fieldByName("CODIGO").asString(), "A");
    EXPECT_EQ(items->fieldByName("POS").asInteger(), 1);
}

TEST_F(PriceBase, RenumberingAChapterTakesTheItemsLinesAlong)
{
    addChapter("01");
    addChapter("02");
    storeItem("02", 100, "OTRO");
    // Adding chapter 02 made it current, so go back to 01 before standing on its items.
    ASSERT_TRUE(chapters->locate("CAP", {"01"}));
    storeItem("01", 200, "A");
    storeItem("01", 201, "B");
    goToItem("A");
    addLine(1, 1, 10, 5, "a1");
    goToItem("B");
    addLine(1, 1, 20, 8, "b1");
    addLine(2, 1, 20, 8, "b2");

    items->setTag(1);
    addItem("N");
    // 200 and 201 leave no room, so A and B become 100 and 200 and the new item gets the middle,
    // 150.
    EXPECT_EQ(itemNumbers("01"), QStringList({"A=100", "N=150", "B=200"}));
    EXPECT_EQ(itemNumbers("02"), QStringList({"OTRO=100"}));
    // B takes the number that A had before, 200. Lines are tied to their item by number, so a1
    // must have moved to 100 without being mixed with b1 and b2, which come from 201.
    EXPECT_EQ(lineItems(), QStringList({"a1=100", "b1=200", "b2=200"}));

    // Each item still shows its own lines and its own price.
    goToItem("B");
    EXPECT_EQ(lines->recordCount(), 2);
    // 1 * 20 + 2 * 20 = 60: the price of B is still that of its own two lines.
    EXPECT_DOUBLE_EQ(items->fieldByName("PREMOB").asFloat(), 60.0);
    goToItem("N");
    EXPECT_EQ(lines->recordCount(), 0);
}

// ---------------------------------------------------------------------------------------
// Lines and the item's price

TEST_F(PriceBase, LineOrderAndDefaults)
{
    addChapter("01");
    addItem("E01");
    addLine(1, 1, 1, 1, "primera");
    // Lines are numbered within their item in steps of 100, like the items.
    EXPECT_EQ(lines->fieldByName("ORDEN").asFloat(), 100.0);
    EXPECT_EQ(lines->fieldByName("TIPO").asString(), "0");
    EXPECT_EQ(lines->fieldByName("DATA").asDate(), QDate::currentDate());
    EXPECT_EQ(lines->fieldByName("SUBCAP").asString(), items->fieldByName("SUBCAP").asString());
    addLine(1, 1, 1, 1, "segunda");
    EXPECT_EQ(lines->fieldByName("ORDEN").asFloat(), 200.0);

    ASSERT_TRUE(lines->locate("DESCLINEA", {"primera"}));
    lines->setTag(1);
    addLine(1, 1, 1, 1, "antes");
    EXPECT_EQ(lines->tag(), 0);
    // Before the first line the neighbour below counts as 0, so (0 + 100) / 2 = 50.
    EXPECT_EQ(lines->fieldByName("ORDEN").asFloat(), 50.0);

    ASSERT_TRUE(lines->locate("DESCLINEA", {"segunda"}));
    lines->setTag(1);
    addLine(1, 1, 1, 1, "entre");
    // The middle of "primera" at 100 and "segunda" at 200.
    EXPECT_EQ(lines->fieldByName("ORDEN").asFloat(), 150.0);

    // No room between 50 and 51: the item's lines are numbered again first.
    ASSERT_TRUE(lines->locate("DESCLINEA", {"primera"}));
    lines->edit();
    // Moves "primera" next to "antes", which stands at 50, so that no whole number is left between
    // them.
    lines->fieldByName("ORDEN").setAsFloat(51);
    lines->post();
    lines->setTag(1);
    addLine(1, 1, 1, 1, "apretada");
    QStringList order;
    for (lines->first(); !lines->eof(); lines->next())
        order << lines->fieldByName("DESCLINEA").asString() + "=" + QString::number(lines->fieldByName("ORDEN").asFloat());
    // The four lines first become 100, 200, 300 and 400 in their present order; then "apretada"
    // takes the middle of "antes" and "primera", 150.
    EXPECT_EQ(order, QStringList({"antes=100", "apretada=150", "primera=200", "entre=300", "segunda=400"}));
}

TEST_F(PriceBase, TheItemPriceIsTheSumOfItsLines)
{
    addChapter("01");
    addItem("E01");
    items->edit();
    // An old date, so that the change to today shows that the price was written again.
    items->fieldByName("DATA").setAsDateTime(QDate(2020, 1, 1));
    items->fieldByName("MEDAUX").setAsFloat(10);
    items->post();

    // Besides the two prices, this checks that the update finished on the item: today's date, no
    // edit left open and no mark left on the table.
    auto expectPrice = [&](double sale, double cost) {
        EXPECT_DOUBLE_EQ(items->fieldByName("PREMOB").asFloat(), sale);
        EXPECT_DOUBLE_EQ(items->fieldByName("PREMAT").asFloat(), cost);
        EXPECT_EQ(items->fieldByName("DATA").asDate(), QDate::currentDate());
        EXPECT_EQ(items->state(), data::DatasetState::Browse);
        EXPECT_EQ(items->tag(), 0);
    };
    addLine(2, 1, 10, 6, "a");
    expectPrice(20, 12);
    addLine(1, 2, 5, 3, "b");
    // The factor counts in both sums: 20 + 1 * 2 * 5 = 30 for the sale and 12 + 1 * 2 * 3 = 18 for
    // the cost.
    expectPrice(30, 18);

    ASSERT_TRUE(lines->locate("DESCLINEA", {"a"}));
    lines->edit();
    lines->fieldByName("CANT").setAsFloat(3);
    lines->post();
    // Changing a stored line counts it anew rather than adding to the sum: 3 * 10 + 10 = 40 and 3
    // * 6 + 6 = 24.
    expectPrice(40, 24);

    ASSERT_TRUE(lines->locate("DESCLINEA", {"b"}));
    answers.answer(data::Answer::Cancel);
    EXPECT_THROW(lines->deleteRecord(), data::AbortError);
    // Cancel leaves the line in place, so the price must not have been lowered before the answer.
    expectPrice(40, 24);
    answers.answer(data::Answer::Yes);
    lines->deleteRecord();
    expectPrice(30, 18);
    EXPECT_EQ(answers.texts(), QStringList({"¿ Desea eliminar la linea seleccionada del descompuesto ?",
                                            "¿ Desea eliminar la linea seleccionada del descompuesto ?"}));

    // Computed columns of both.
    EXPECT_DOUBLE_EQ(items->fieldByName("TOTPREU").asFloat(), 33.0);
    EXPECT_DOUBLE_EQ(items->fieldByName("TOTPREUCOST").asFloat(), 19.8);
    EXPECT_TRUE(items->fieldByName("lDescomp").asBoolean());
    EXPECT_EQ(items->fieldByName("POS").asInteger(), 1);
    lines->first();
    lines->edit();
    lines->fieldByName("FACTOR").setAsFloat(1.5);
    lines->fieldByName("TIPO").setAsString("2");
    // The columns follow the values being typed, before the post: 10 * 1.5 = 15 and 6 * 1.5 = 9
    // per unit, then 45 and 27 for the quantity of 3.
    EXPECT_DOUBLE_EQ(lines->fieldByName("PREVTA").asFloat(), 15.0);
    EXPECT_DOUBLE_EQ(lines->fieldByName("PRECOST").asFloat(), 9.0);
    EXPECT_DOUBLE_EQ(lines->fieldByName("TOTPREU").asFloat(), 45.0);
    EXPECT_DOUBLE_EQ(lines->fieldByName("TOTCOST").asFloat(), 27.0);
    EXPECT_EQ(lines->fieldByName("INDEXTIPO").asInteger(), 2);
    EXPECT_EQ(lines->fieldByName("POS").asInteger(), 1);
    lines->post();
    // Only the post carries the new total to the item.
    expectPrice(45, 27);
}

TEST_F(PriceBase, ChangingThePriceOfAnItemWithLines)
{
    addChapter("01");
    addItem("E01");
    addLine(1, 1, 10, 4, "a");
    addLine(2, 1, 10, 4, "b");
    ASSERT_DOUBLE_EQ(items->fieldByName("PREMOB").asFloat(), 30.0);

    // No: the whole edit of the item is cancelled.
    items->edit();
    items->fieldByName("DENOMPRE").setAsString("cambiado");
    answers.answer(data::Answer::No);
    // The question comes when the price is assigned, not on post. Refusing cancels the edit as a
    // whole, so the description typed before it is lost too.
    EXPECT_THROW(items->fieldByName("PREMOB").setAsFloat(99), data::AbortError);
    EXPECT_EQ(items->state(), data::DatasetState::Browse);
    EXPECT_DOUBLE_EQ(items->fieldByName("PREMOB").asFloat(), 30.0);
    EXPECT_EQ(items->fieldByName("DENOMPRE").asString(), "");
    EXPECT_EQ(lines->recordCount(), 2);

    // Yes: the lines go without a question each, and the typed price stays.
    answers.clear();
    items->edit();
    answers.answer(data::Answer::Yes);
    items->fieldByName("PREMAT").setAsFloat(7);
    // Only one answer was given. The first price change already removed the lines, so the second
    // finds none and asks nothing.
    items->fieldByName("PREMOB").setAsFloat(12.5);
    items->post();
    EXPECT_EQ(answers.texts(), QStringList({"La partida tiene un descompuesto\n¿ Desea eliminarlo ?"}));
    // Removing the lines must not put their new sum, zero, over the typed prices.
    EXPECT_DOUBLE_EQ(items->fieldByName("PREMOB").asFloat(), 12.5);
    EXPECT_DOUBLE_EQ(items->fieldByName("PREMAT").asFloat(), 7.0);
    EXPECT_FALSE(items->fieldByName("lDescomp").asBoolean());
    EXPECT_EQ(lines->recordCount(), 0);
    EXPECT_TRUE(lineItems().isEmpty());
    // The mark on lines is back at 0, so later insertions and deletions of lines work as usual.
    EXPECT_EQ(lines->tag(), 0);
}

TEST_F(PriceBase, DeletingAnItemTakesItsLinesWithOneQuestion)
{
    addChapter("01");
    addItem("E01");
    addLine(1, 1, 10, 4, "a");
    addLine(1, 1, 10, 4, "b");
    addItem("E02");
    addLine(1, 1, 1, 1, "otra");
    goToItem("E01");

    // Both refusals behave alike: an exception, and item and lines stay.
    for (data::Answer refused : {data::Answer::No, data::Answer::Cancel}) {
        answers.answer(refused);
        EXPECT_THROW(items->deleteRecord(), data::AbortError);
    }
    EXPECT_EQ(itemNumbers("01").size(), 2);
    answers.clear();
    answers.answer(data::Answer::Yes);
    items->deleteRecord();
    // Both lines went without a question of their own, which would have shown up in this list.
    EXPECT_EQ(answers.texts(), QStringList({"¿ Desea eliminar la partida ?"}));
    // The remaining item keeps its number 200; a deletion does not number the chapter again, and
    // its line still belongs to it.
    EXPECT_EQ(itemNumbers("01"), QStringList({"E02=200"}));
    EXPECT_EQ(lineItems(), QStringList({"otra=200"}));
    EXPECT_EQ(lines->tag(), 0);
}

TEST_F(PriceBase, APriceTheItemCannotTakeIsReported)
{
    addChapter("01");
    addItem("E01");
    // Another workstation holds the item.
    data::Connection other(dm->BravonettaGeneral->folder());
    data::Table held(other, "DBCodpre.DBF");
    held.open();
    // An open edit on another connection holds the item's record; the item is the only one in the
    // table, so opening stands on it.
    held.edit();

    lines->append();
    lines->fieldByName("CANT").setAsFloat(1);
    lines->fieldByName("PRECIO").setAsFloat(10);
    try {
        // The post stores the line and then fails on the item's price, so an exception here does
        // not mean that the line was not saved.
        lines->post();
        FAIL() << "the stale price went unnoticed";
    } catch (const data::DataError &e) {
        EXPECT_TRUE(e.message().startsWith("No se ha podido actualizar el precio de la partida")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Error 5035")) << e.message().toStdString();
    }
    EXPECT_EQ(lineItems().size(), 1);
    // The failed update must not leave the item in edit, or marked, for whatever is done next.
    EXPECT_EQ(items->state(), data::DatasetState::Browse);
    EXPECT_EQ(items->tag(), 0);
    held.cancel();
}

// ---------------------------------------------------------------------------------------
// Line codes

TEST_F(PriceBase, LineCodeResolvesToAMaterial)
{
    // The code is stored padded to 15 digits, so typing 1234 finds it only if the typed number is
    // padded in the same way.
    addMaterial("000000000001234", "", "", "Cemento", 4, 6, "1");
    addMaterial("MAT-A", "REF-X", "", "Arena", 2, 3, "1");
    addMaterial("MAT-B", "", "8412345678905", "Grúa", 50, 80, "2");
    addMaterial("MAT-C", "", "", "Ladrillo", 0.2, 0.35, "1");
    // The next three materials settle which code wins. "DOBLE" is the second code of one and the
    // EAN of another, and the second code is taken; "TRIPLE" is an EAN and, further down, a
    // supplier's reference, and the EAN is taken.
    addMaterial("POR-CODI2", "DOBLE", "", "Por segundo código", 1, 1, "1");
    addMaterial("POR-EAN", "", "DOBLE", "Por EAN", 1, 1, "1");
    addMaterial("EAN-GANA", "", "TRIPLE", "EAN antes que proveedor", 1, 1, "3");
    addMaterial("SIN-REF", "", "", "Sin referencias", 1, 1, "0");
    {
        data::Table p(*dm->BravonettaGeneral, "PRECPROV.dbf");
        p.open();
        for (auto [ref, mat] : {std::pair{"PROV-77", "MAT-C"}, std::pair{"TRIPLE", "MAT-A"}}) {
            p.append();
            p["REFPRO"].setAsString(ref);
            p["CODMAT"].setAsString(mat);
            p["CODIPRO"].setAsString("00001");
            p.post();
        }
        // The rows were written through other tables, so the ones used for looking up codes are
        // read again.
        dm->PreciosProveedorAux->refresh();
        dm->MaterialesAux->refresh();
    }
    addChapter("01");
    addItem("E01");

    struct Case {
        const char *typed;
        const char *code;       // CODIGO afterwards ("ANTES": unchanged)
        const char *desc;
    } cases[] = {
        {"1234", "000000000001234", "Cemento"},
        {"REF-X", "MAT-A", "Arena"},
        {"8412345678905", "MAT-B", "Grúa"},
        {"PROV-77", "MAT-C", "Ladrillo"},
        {"DOBLE", "POR-CODI2", "Por segundo código"},
        {"TRIPLE", "EAN-GANA", "EAN antes que proveedor"},
        {"SIN-REF", "SIN-REF", "Sin referencias"},
        {"9999", "ANTES", "previa"},
        {"", "ANTES", "previa"},
    };
    // The row is filled with an earlier code and description first. A code that is not found, or
    // an empty one, has to bring back that earlier code and leave the description alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        lines->append();
        lines->fieldByName("CODIGO").setText("ANTES");
        lines->fieldByName("DESCLINEA").setAsString("previa");
        lines->fieldByName("CODIGO").setAsString(c.typed);
        EXPECT_EQ(lines->fieldByName("CODIGO").asString(), c.code);
        EXPECT_EQ(lines->fieldByName("DESCLINEA").asString(), c.desc);
        // Nothing is posted, so each case begins from a new line and the item's price stays out of
        // it.
        lines->cancel();
    }

    lines->append();
    lines->fieldByName("CODIGO").setAsString("REF-X");
    // Cost and sale price come from the material's PCOSTE and PVP1.
    EXPECT_DOUBLE_EQ(lines->fieldByName("PCOST").asFloat(), 2.0);
    EXPECT_DOUBLE_EQ(lines->fieldByName("PRECIO").asFloat(), 3.0);
    lines->fieldByName("CANT").setAsFloat(1);
    lines->post();
    EXPECT_EQ(lines->fieldByName("REFFABRICANTE").asString(), "REF-X");
    lines->edit();
    lines->fieldByName("CODIGO").setAsString("8412345678905");
    EXPECT_EQ(lines->fieldByName("TIPO").asString(), "2");
    // The manufacturer's reference is the material's second code. MAT-B has none, so the field
    // must be emptied and not keep REF-X.
    EXPECT_EQ(lines->fieldByName("REFFABRICANTE").asString(), "");
    lines->post();
    // The quantity of 1 stays from the earlier entry and the factor was never typed, so the line
    // counts 1 * 1 * 80 with the new material's price.
    EXPECT_DOUBLE_EQ(items->fieldByName("PREMOB").asFloat(), 80.0);
}

// ---------------------------------------------------------------------------------------
// Certification view of the chapters

TEST_F(PriceBase, CertificationFilterFollowsTheReportsView)
{
    addChapter("01");
    addChapter("02");
    data::Table &cert = *dm->DBCapitulosCert;
    cert.refresh();
    cert.setFiltered(true);
    EXPECT_EQ(cert.recordCount(), 2);   // no reports view: every chapter

    data::MemTable codcert("CODCERT");
    codcert.addField("NUMPRE", xbase::FieldType::Character, 4);
    codcert.addField("CAP", xbase::FieldType::Character, 2);
    codcert.addField("SUBCAP", xbase::FieldType::Character, 15);
    codcert.createTable();
    // The view is searched by these three columns, and a range on them needs this order.
    codcert.setIndexFieldNames("NUMPRE;CAP;SUBCAP");
    codcert.open();
    codcert.append();
    codcert["NUMPRE"].setAsString("0001");
    codcert["CAP"].setAsString("02");
    codcert.post();

    works::CodCertView view{&codcert, "0001", "02"};
    // The lambda holds view by reference, so changing view.cap below is enough to change what the
    // filter sees. Both view and codcert end with this test, before the module does, so the filter
    // must be off by then.
    works::priceBaseRules(*dm)->codCertView = [&] { return view; };
    // Switching the filter off and on makes it evaluate the view again.
    cert.setFiltered(false);
    cert.setFiltered(true);
    // The view has a row for chapter 02, and both chapters are shown, not 02 alone: the filter
    // depends on the view's chapter, not on the row being tested.
    EXPECT_EQ(cert.recordCount(), 2);
    // The view belongs to the caller, so a range set on it while looking must be gone afterwards.
    EXPECT_FALSE(codcert.hasRange());

    view.cap = "05";
    cert.setFiltered(false);
    cert.setFiltered(true);
    // No row of the view has chapter 05, so every chapter is hidden.
    EXPECT_EQ(cert.recordCount(), 0);
    EXPECT_FALSE(codcert.hasRange());

    cert.setFiltered(false);
    EXPECT_EQ(cert.recordCount(), 2);
}

} // namespace
