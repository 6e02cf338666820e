// Decomposition lines of a budget item driven through the works module's Descompuesto:
// line totals, the item's prices and amounts by type, orders, typed resource codes, the
// budget's code list (recounted from the lines; average price and one price per code), the
// concept templates, the window's multi-line delete, and the summary concepts of a budget.

#include "WorksTestRoot.h"

#include "data/Prompt.h"
#include "works/TDMObra.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using workstest::TestRoot;

namespace {

// Opens the works data module on a fresh test root and lets the tests post budget lines through
// its tables, then read back what those posts changed elsewhere. An item has to be current before
// a line is added, because Descompuesto holds the lines of the item Presup stands on. Posting or
// deleting a line brings the item's prices in Presup and the code list in Totales up to date, and
// posting one with a code also writes the concept templates. The general tables are declared
// before dm, so they are destroyed after the module that points to them.
struct Works {
    TestRoot root;
    std::unique_ptr<data::Table> config, materiales, precProv;
    std::unique_ptr<TDMObra> dm;
    QString folder;

    explicit Works(bool solo1Prec = false)
    {
        data::Connection &gen = root.makeGeneral();
        folder = root.makeWorks("Casa");
        config = std::make_unique<data::Table>(gen, "Config.dbf", "Configuracion");
        config->open();
        config->append();
        // The two decimals to which CANTPART is rounded.
        config->fieldByName("REDCANT").setAsInteger(2);
        // Switches on one price per code: a price changed in one line then moves the other lines
        // of that code.
        config->fieldByName("SOLO1PREC").setAsBoolean(solo1Prec);
        config->post();
        materiales = std::make_unique<data::Table>(gen, "Materiales.dbf", "MaterialesAux");
        materiales->open();
        precProv = std::make_unique<data::Table>(gen, "PRECPROV.dbf", "PreciosProveedorAux");
        precProv->open();
        // The links are raw pointers: the fixture keeps ownership of the tables, which are already
        // open when the module receives them.
        works::TDMObraEnlaces enlaces;
        enlaces.configuracion = config.get();
        enlaces.materialesAux = materiales.get();
        dm = std::make_unique<TDMObra>(enlaces);
        dm->EnlacesFichaObra.preciosProveedorAux = precProv.get();
        // The folder has to be connected before the tables in it can be opened.
        dm->Conecta(folder);
        dm->OpenTables();
    }

    void item(const QString &subcap, double cant = 1, const QString &master = "01")
    {
        data::Table &p = *dm->Presup;
        p.append();
        p["NOBRA"].setAsString("332/2014");
        p["NUMPRE"].setAsString("0001");
        p["NIVEL"].setAsInteger(9);
        p["MASTER"].setAsString(master);
        p["CAP"].setAsString("01");
        p["CODIGO"].setAsString("E" + subcap);
        p["SUBCAP"].setAsString(subcap);
        // Ten times the number in SUBCAP, so "0002" gets order 20.
        p["ORDEN"].setAsFloat(subcap.toInt() * 10);
        p["CANT"].setAsFloat(cant);
        p.post();
        goItem(subcap);
    }
    // Looks for SUBCAP alone, so a test with several items needs a different SUBCAP for each, even
    // under another MASTER. A failed ASSERT_TRUE leaves this helper, not the test.
    void goItem(const QString &subcap) { ASSERT_TRUE(dm->Presup->locate("SUBCAP", {subcap})); }

    void line(const QString &tipo, double precio, double factor, double cant, double coste = 0, const QString &codigo = {})
    {
        data::Table &d = *dm->Descompuesto;
        // Standing on the last line makes the new one take an order at the end.
        d.last();
        d.append();
        d["TIPO"].setAsString(tipo);
        // The code goes in before the prices, because a code that is found can bring its own price
        // and cost (see TypedResourceCodes). Set afterwards, the values passed here win.
        d["CODIGO"].setText(codigo);
        d["PRECIO"].setAsFloat(precio);
        d["FACTOR"].setAsFloat(factor);
        d["CANT"].setAsFloat(cant);
        d["PCOST"].setAsFloat(coste);
        d.post();
    }

    // Reads the item Presup stands on, so with several items call goItem first.
    double value(const char *field) const { return (*dm->Presup)[field].asFloat(); }

    void material(const QString &codi, const QString &ean, const QString &tipo, const QString &desc, double pcoste, double pvp)
    {
        materiales->append();
        (*materiales)["CODI"].setAsString(codi);
        (*materiales)["EAN"].setAsString(ean);
        (*materiales)["TIPO"].setAsString(tipo);
        (*materiales)["DESCRIPCIO"].setAsString(desc);
        (*materiales)["PCOSTE"].setAsFloat(pcoste);
        (*materiales)["PVP1"].setAsFloat(pvp);
        materiales->post();
    }

    // Writes to the code list directly, which gives a row with no budget line behind it.
    void listRow(const QString &codigo, const QString &tipo, double cant, double precio, double coste = 0, const QString &desc = {})
    {
        data::Table &t = *dm->Totales;
        t.append();
        t["NUMPRE"].setAsString("0001");
        t["CODIGO"].setAsString(codigo);
        t["TIPO"].setAsString(tipo);
        t["DESCLINEA"].setAsString(desc);
        t["CANT"].setAsFloat(cant);
        t["PRECIO"].setAsFloat(precio);
        t["PCOST"].setAsFloat(coste);
        t.post();
    }

    // On success Totales stays on the row found, and the checks that follow read it there. The key
    // is the budget number, fixed at "0001", plus the code.
    bool findListRow(const QString &codigo) { return dm->Totales->findKey({"0001", codigo}); }
};

} // namespace

TEST(DecompRules, LineTotalsApplyTheFactorUnlessItIsZero)
{
    struct Case {
        double precio, factor, cant, coste, venta, costeTotal;
    };
    // Sale and cost are both multiplied by factor and quantity. A factor of 0 counts as 1, so the
    // first case gives 12 x 2 = 24 and 10 x 2 = 20, but a quantity of 0 really gives 0. The second
    // gives 12 x 1.5 x 2 = 36 and 10 x 1.5 x 2 = 30.
    const Case cases[] = {
        {12, 0, 2, 10, 24, 20},
        {12, 1.5, 2, 10, 36, 30},
        {12, 1, 0, 10, 0, 0},
        {2.5, 4, 0.5, 1, 5, 2},
    };
    Works w;
    w.item("0001");
    for (const Case &c : cases) {
        w.line("1", c.precio, c.factor, c.cant, c.coste);
        data::Table &d = *w.dm->Descompuesto;
        EXPECT_DOUBLE_EQ(d["TOTLIN"].asFloat(), c.venta) << c.precio << " x " << c.factor << " x " << c.cant;
        EXPECT_DOUBLE_EQ(d["TOTLINCOST"].asFloat(), c.costeTotal);
        // Reading the line through a second table shows that the total was stored with the record
        // and is not just a value in the first table.
        ASSERT_TRUE(w.dm->DescompuestoAux->locate("ORDEN", {d["ORDEN"].asFloat()}));
        EXPECT_DOUBLE_EQ((*w.dm->DescompuestoAux)["TOTLIN"].asFloat(), c.venta);
    }
}

TEST(DecompRules, CalculatedColumnsOfALine)
{
    Works w;
    w.item("0001", 2.5);
    w.line("3", 10, 1, 1.333);
    data::Table &d = *w.dm->Descompuesto;
    EXPECT_EQ(d["INDEXTIPO"].asInteger(), 3);
    EXPECT_DOUBLE_EQ(d["CANTPART"].asFloat(), 3.33);   // 2.5 x 1.333 to the company's 2 decimals
    EXPECT_EQ(d["POS"].asInteger(), int(d.recNo()));
    d.edit();
    // A line without a type has a null index, not 0, since 0 is the index of type "0".
    d["TIPO"].setAsString("");
    d.post();
    EXPECT_TRUE(d["INDEXTIPO"].isNull());
}

TEST(DecompRules, ItemPricesFollowTheLines)
{
    Works w;
    w.item("0001");
    w.line("0", 12, 0, 2, 10);
    w.line("1", 12, 1.5, 2, 10);
    // PREMOB adds up the sale totals of the lines and PREMAT their cost totals, whatever the type:
    // 24 + 36 = 60 and 20 + 30 = 50.
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 60);
    EXPECT_DOUBLE_EQ(w.value("PREMAT"), 50);
    // The posts must leave the field's tag at 0, since a tag of -1 stops the item's prices from
    // being recalculated.
    EXPECT_EQ((*w.dm->Presup)["PREMOB"].tag(), 0);

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    // Answers are queued before the delete that asks for them. A No raises AbortError and leaves
    // the line and the prices as they were.
    answers.answer(data::Answer::No);
    data::Table &d = *w.dm->Descompuesto;
    d.first();
    EXPECT_THROW(d.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea borrar la linea del Descompuesto ?"});
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 60);

    answers.answer(data::Answer::Yes);
    d.first();
    d.deleteRecord();
    // The first line took 24 of sale and 20 of cost with it: 60 - 24 = 36 and 50 - 20 = 30.
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 36);
    EXPECT_DOUBLE_EQ(w.value("PREMAT"), 30);

    answers.answer(data::Answer::Yes);
    // No move is needed first: after the last delete the table stands on the line that is left.
    d.deleteRecord();
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 0);
    EXPECT_DOUBLE_EQ(w.value("PREMAT"), 0);
}

TEST(DecompRules, ItemAmountsByResourceType)
{
    Works w;
    w.item("0001");
    w.line("0", 10, 1, 1);
    w.line("1", 20, 1, 1);
    w.line("3", 5, 1, 1);
    // Type "0" adds to TOTMOBRA, "1" to TOTMAT and "3" to TOTIND; columns without lines show 0.
    // PREMOB still takes them all: 10 + 20 + 5 = 35.
    EXPECT_DOUBLE_EQ(w.value("TOTMOBRA"), 10);
    EXPECT_DOUBLE_EQ(w.value("TOTMAT"), 20);
    EXPECT_DOUBLE_EQ(w.value("TOTMAQ"), 0);
    EXPECT_DOUBLE_EQ(w.value("TOTIND"), 5);
    EXPECT_DOUBLE_EQ(w.value("TOTOTROS"), 0);
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 35);
}

TEST(DecompRules, TypedItemCodeFillingTheItemKeepsItsPrices)
{
    Works w;
    w.item("0001");
    data::Field &premob = (*w.dm->Presup)["PREMOB"];
    {
        // The guard holds the tag at -1 while the line is posted and restores it at the end of the
        // block. Without it the post would set PREMOB to 10.
        data::TagGuard<data::Field> mark(premob, -1);
        w.line("0", 10, 1, 1);
    }
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 0);
}

TEST(DecompRules, OrdersOfNewLines)
{
    Works w;
    w.item("0001");
    w.line("0", 1, 1, 1);
    data::Table &d = *w.dm->Descompuesto;
    // Lines added at the end go in steps of 10, which leaves room to insert between them.
    EXPECT_DOUBLE_EQ(d["ORDEN"].asFloat(), 10);
    w.line("0", 1, 1, 1);
    w.line("0", 1, 1, 1);
    EXPECT_DOUBLE_EQ(d["ORDEN"].asFloat(), 30);

    // Standing on the line of order 20: the new line goes between 10 and 20.
    ASSERT_TRUE(d.locate("ORDEN", {20.0}));
    d.insert();
    d.post();
    // The midpoint of its neighbours: (10 + 20) / 2. ORDEN is a fraction, so the lines around it
    // keep their orders.
    EXPECT_DOUBLE_EQ(d["ORDEN"].asFloat(), 15);
    // Above the first line: half its order.
    d.first();
    d.insert();
    d.post();
    EXPECT_DOUBLE_EQ(d["ORDEN"].asFloat(), 5);
    // On the last line: at the end.
    d.last();
    d.append();
    // The defaults are there as soon as the line is appended, before any post. NPRE takes the
    // item's NOBRA, not its NUMPRE.
    EXPECT_EQ(d["TIPO"].asString(), "0");
    EXPECT_DOUBLE_EQ(d["FACTOR"].asFloat(), 1);
    EXPECT_DOUBLE_EQ(d["CANT"].asFloat(), 1);
    EXPECT_EQ(d["SUBCAP"].asString(), "0001");
    EXPECT_EQ(d["NPRE"].asString(), "332/2014");
    d.post();
    // The last line still has order 30 after the two inserts, so the new one gets 30 + 10.
    EXPECT_DOUBLE_EQ(d["ORDEN"].asFloat(), 40);
}

TEST(DecompRules, TypedResourceCodes)
{
    Works w;
    w.material("MAT001", "8412345678901", "1", "Cemento gris", 4, 6);
    // Stored with 15 digits, the form a typed "12345" is padded to before it is looked up here.
    w.listRow("000000000012345", "2", 0, 50, 40, "Retroexcavadora");
    w.item("0001");
    data::Table &d = *w.dm->Descompuesto;

    // An EAN gives the material's code, type, text and prices.
    d.append();
    d["CODIGO"].setAsString("8412345678901");
    EXPECT_EQ(d["CODIGO"].asString(), "MAT001");
    EXPECT_EQ(d["TIPO"].asString(), "1");
    EXPECT_EQ(d["DESCLINEA"].asString(), "Cemento gris");
    EXPECT_DOUBLE_EQ(d["PCOST"].asFloat(), 4);
    EXPECT_DOUBLE_EQ(d["PRECIO"].asFloat(), 6);
    // The lookup runs when the field is set, so the line can be dropped without a post and leaves
    // the code list as it was.
    d.cancel();

    // A number that is no material: zero-padded when the code list has it, with its data.
    d.append();
    d["CODIGO"].setAsString("12345");
    EXPECT_EQ(d["CODIGO"].asString(), "000000000012345");
    EXPECT_EQ(d["TIPO"].asString(), "2");
    EXPECT_EQ(d["DESCLINEA"].asString(), "Retroexcavadora");
    EXPECT_DOUBLE_EQ(d["PRECIO"].asFloat(), 50);
    // Padded to 15 digits this number is not in the code list either, so it stays as typed.
    d["CODIGO"].setAsString("54321");
    EXPECT_EQ(d["CODIGO"].asString(), "54321");
    // Clearing the code is refused: the field keeps the previous one.
    d["CODIGO"].setAsString("");
    EXPECT_EQ(d["CODIGO"].asString(), "54321");
    d.cancel();

    // A supplier's reference: the material with the supplier's cost, code and date.
    w.precProv->append();
    (*w.precProv)["CODIPRO"].setAsString("00007");
    (*w.precProv)["CODMAT"].setAsString("MAT001");
    (*w.precProv)["REFPRO"].setAsString("REF-9");
    (*w.precProv)["PCOST"].setAsFloat(3.5);
    (*w.precProv)["DATA"].setAsDateTime(QDate(2024, 3, 1));
    w.precProv->post();
    d.append();
    d["CODIGO"].setAsString("REF-9");
    EXPECT_EQ(d["CODIGO"].asString(), "MAT001");
    // The supplier's 3.5 replaces the material's cost of 4, while the sale price of 6 still comes
    // from the material.
    EXPECT_DOUBLE_EQ(d["PCOST"].asFloat(), 3.5);
    EXPECT_DOUBLE_EQ(d["PRECIO"].asFloat(), 6);
    EXPECT_EQ(d["CODPROV"].asString(), "00007");
    EXPECT_EQ(d["DATA"].asDate(), QDate(2024, 3, 1));
    d.cancel();
}

TEST(DecompRules, CodeListKeepsTheAveragePrice)
{
    Works w;
    w.item("0001");
    w.line("0", 10, 1, 2, 8, "MO01");
    w.item("0002", 1, "02");
    w.line("0", 13, 1, 1, 11, "MO01");
    ASSERT_TRUE(w.findListRow("MO01"));
    data::Table &t = *w.dm->Totales;
    // Prices are weighted by quantity over both items: (2 x 10 + 1 x 13) / 3 = 11 for the sale and
    // (2 x 8 + 1 x 11) / 3 = 9 for the cost.
    EXPECT_DOUBLE_EQ(t["CANT"].asFloat(), 3);
    EXPECT_DOUBLE_EQ(t["PRECIO"].asFloat(), 11);
    EXPECT_DOUBLE_EQ(t["PCOST"].asFloat(), 9);
    EXPECT_DOUBLE_EQ(t["TOTVENTA"].asFloat(), 33);
    EXPECT_EQ(t["INDEXTIPO"].asInteger(), 0);

    // An edit that leaves the quantity alone changes the texts only.
    data::Table &d = *w.dm->Descompuesto;
    // The table is still on the line of item 0002. Posting it again must not count its quantity a
    // second time.
    d.edit();
    d["DESCLINEA"].setAsString("Oficial 1ª");
    d.post();
    ASSERT_TRUE(w.findListRow("MO01"));
    EXPECT_DOUBLE_EQ(t["CANT"].asFloat(), 3);
    EXPECT_DOUBLE_EQ(t["PRECIO"].asFloat(), 11);
    EXPECT_EQ(t["DESCLINEA"].asString(), "Oficial 1ª");

    // A new code is appended with the line's type; a line without factor counts its quantity.
    w.line("2", 30, 0, 2, 0, "MQ01");
    ASSERT_TRUE(w.findListRow("MQ01"));
    EXPECT_EQ(t["TIPO"].asString(), "2");
    EXPECT_DOUBLE_EQ(t["CANT"].asFloat(), 2);
    EXPECT_DOUBLE_EQ(t["PRECIO"].asFloat(), 30);
}

// The code list row is recounted from the budget's lines at every post, never accumulated.
TEST(DecompRules, CodeListIsRecountedFromTheLines)
{
    struct Case {
        const char *name;
        bool solo1;
        double itemCant;
        std::vector<double> precios, cants;   // one item and one line of the code each
        double editedCant;                     // the first line's CANT afterwards (< 0: posted again as is)
        double cant, precio;                   // the row after the edit
    };
    // Posted again as is, a quantity of 2 must stay 2, where accumulating would give 4. Two items
    // average to (1 x 10 + 3 x 20) / 4 = 17.5, and with the first quantity at 5 to (5 x 10 + 3 x
    // 20) / 8 = 13.75. With one price per code the line's quantity is multiplied by the item's: 3
    // x 2 = 6, then 4 x 2 = 8.
    const Case cases[] = {
        {"posted twice", false, 1, {10}, {2}, -1, 2, 10},
        {"quantity 2 then 3", false, 1, {10}, {2}, 3, 3, 10},
        {"two items averaged", false, 1, {10, 20}, {1, 3}, -1, 4, 17.5},
        {"two items, first edited", false, 1, {10, 20}, {1, 3}, 5, 8, 13.75},
        {"one price, item quantity 2", true, 2, {10}, {3}, -1, 6, 10},
        {"one price, edited", true, 2, {10}, {3}, 4, 8, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Works w(c.solo1);
        for (size_t i = 0; i < c.precios.size(); ++i) {
            const QString sub = QString::number(i + 1).rightJustified(4, '0');
            w.item(sub, c.itemCant, QString::number(i + 1).rightJustified(2, '0'));
            // The cost is half the price in every line, so the averaged cost must be half the
            // averaged price too. The factor of 0 counts as 1.
            w.line("1", c.precios[i], 0, c.cants[i], c.precios[i] / 2, "MAT1");
        }
        // The loop ends on the last item, and the edit belongs to the first.
        w.goItem("0001");
        data::Table &d = *w.dm->Descompuesto;
        d.first();
        d.edit();
        if (c.editedCant >= 0)
            d["CANT"].setAsFloat(c.editedCant);
        // Even with no field changed, edit and post run the recount again.
        d.post();
        ASSERT_TRUE(w.findListRow("MAT1"));
        data::Table &t = *w.dm->Totales;
        EXPECT_DOUBLE_EQ(t["CANT"].asFloat(), c.cant);
        EXPECT_DOUBLE_EQ(t["PRECIO"].asFloat(), c.precio);
        EXPECT_DOUBLE_EQ(t["PCOST"].asFloat(), c.precio / 2);
    }
}

TEST(DecompRules, OnePricePerCodeMovesEveryLineAndItsItem)
{
    Works w(true);
    w.item("0001", 2);
    w.line("1", 10, 1, 2, 5, "MAT9");
    w.item("0002", 1, "02");
    w.line("1", 10, 1, 3, 5, "MAT9");
    w.line("0", 4, 1, 1, 4, "MO1");
    // 3 x 10 + 1 x 4 = 34. The cost is 3 x 5 + 1 x 4 = 19, the starting point of the last check.
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 34);
    ASSERT_TRUE(w.findListRow("MAT9"));
    EXPECT_DOUBLE_EQ((*w.dm->Totales)["CANT"].asFloat(), 2 * 2 + 3 * 1);   // quantity x item quantity

    // The price changes in the first item: the second item's line follows.
    w.goItem("0001");
    data::Table &d = *w.dm->Descompuesto;
    d.first();
    d.edit();
    d["PRECIO"].setAsFloat(12);
    d["PCOST"].setAsFloat(6);
    d.post();
    // The first item has 2 units: 2 x 12 = 24 of sale and 2 x 6 = 12 of cost.
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 24);
    EXPECT_DOUBLE_EQ(w.value("PREMAT"), 12);

    w.goItem("0002");
    ASSERT_TRUE(d.locate("CODIGO", {"MAT9"}));
    EXPECT_DOUBLE_EQ(d["PRECIO"].asFloat(), 12);
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 34 + 6);   // 3 units x 2 more
    // The cost rose by 1, from 5 to 6, over 3 units.
    EXPECT_DOUBLE_EQ(w.value("PREMAT"), 19 + 3);
}

TEST(DecompRules, TemplateMirrorEditsItsRowInsteadOfAddingOneAtEveryPost)
{
    Works w;
    w.item("0001");
    w.line("1", 7, 1, 2, 6, "MAT1");
    data::Table &d = *w.dm->Descompuesto;
    d.edit();
    d["CANT"].setAsFloat(5);
    d.post();

    // A table object of its own on the same connection, so the checks read what the posts stored.
    data::Table tpl(*w.dm->DBObra, "CONCDESCOMP.DBF");
    tpl.open();
    // The line was posted twice, so a second row here would mean the edit had added a template
    // instead of changing the first one.
    ASSERT_EQ(tpl.recordCount(), 1);
    EXPECT_EQ(tpl["MASTER"].asString(), "01");
    EXPECT_EQ(tpl["CODIGO"].asString(), "MAT1");
    EXPECT_DOUBLE_EQ(tpl["CANT"].asFloat(), 5);
    EXPECT_DOUBLE_EQ(tpl["PRECIO"].asFloat(), 7);
    EXPECT_EQ(tpl["TIPO"].asString(), "1");

    // Lines without a code leave no template and no code list row.
    w.line("0", 1, 1, 1);
    // Opened before this last line was posted, tpl has to read the table again for its count to
    // mean anything.
    tpl.refresh();
    EXPECT_EQ(tpl.recordCount(), 1);
    EXPECT_FALSE(w.findListRow(""));
    EXPECT_TRUE(w.findListRow("MAT1"));
}

TEST(DecompRules, WindowDeleteRecountsTheCodeList)
{
    Works w;
    w.item("0002", 1, "02");
    w.line("0", 16, 1, 3, 0, "MO1");   // the code is used by another item as well
    // Item 0001 is added last so that Descompuesto ends on its three lines, the ones the window
    // deletes from.
    w.item("0001");
    w.line("0", 10, 1, 2, 0, "MO1");
    w.line("1", 5, 2, 1, 0, "MAT1");
    w.line("1", 1, 1, 1, 0, "MAT2");
    // No line uses this code, so recounting the whole list rather than the deleted codes would
    // remove the row.
    w.listRow("MATX", "1", 1, 1);
    data::Table &t = *w.dm->Totales;
    ASSERT_TRUE(w.findListRow("MO1"));
    EXPECT_DOUBLE_EQ(t["CANT"].asFloat(), 5);
    // (3 x 16 + 2 x 10) / 5 = 13.6 over the two items.
    EXPECT_DOUBLE_EQ(t["PRECIO"].asFloat(), 13.6);

    data::Table &d = *w.dm->Descompuesto;
    // Bookmarks of the first two lines, MO1 and MAT1; MAT2 is not selected and has to survive.
    std::vector<data::Bookmark> selected;
    d.first();
    selected.push_back(d.bookmark());
    d.next();
    selected.push_back(d.bookmark());
    int footers = 0;
    TDMObra::LineasPresupuesto ventana;
    ventana.seleccionDescompuesto = [&] { return selected; };
    ventana.DescompuestoGridUpdateFooter = [&] { ++footers; };
    w.dm->LineasVentana = &ventana;

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    answers.answer(data::Answer::Yes);
    // AbortError comes even after a Yes: the selected lines are already gone by then, and the
    // abort keeps the ordinary delete from taking the current record as well.
    EXPECT_THROW(d.deleteRecord(), data::AbortError);
    // The module holds a plain pointer to a local object whose callbacks capture other locals, so
    // it is cleared before they go out of scope.
    w.dm->LineasVentana = nullptr;
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea borrar la(s) linea(s) del descompuestos seleccionadas ?"});
    EXPECT_EQ(d.recordCount(), 1);
    EXPECT_EQ(d.tag(), 0);
    EXPECT_GE(footers, 1);
    // What is left is the MAT2 line: 1 x 1 x 1.
    EXPECT_DOUBLE_EQ(w.value("PREMOB"), 1);

    ASSERT_TRUE(w.findListRow("MO1"));
    EXPECT_DOUBLE_EQ(t["CANT"].asFloat(), 3);       // the other item's line is what is left
    EXPECT_DOUBLE_EQ(t["PRECIO"].asFloat(), 16);
    EXPECT_FALSE(w.findListRow("MAT1"));   // nothing left: the row goes
    EXPECT_TRUE(w.findListRow("MAT2"));
    EXPECT_TRUE(w.findListRow("MATX"));    // rows of codes not deleted are left alone
}

// The table keeps the whole works code: a works coded "001/2026" gets its concepts linked to
// its card by the whole code.
TEST(DecompRules, ConceptsOfAWorksWithAnEightCharacterCode)
{
    Works w;
    data::Table &f = *w.dm->FitObra;
    f.append();
    f["NUMP"].setAsString("001/2026");
    f["NUMERO"].setAsString("0001");
    f["TIPOFACT"].setAsString("P");
    f.post();

    data::Table &c = *w.dm->Conceptos;
    c.append();
    // The new concept takes the works code from the current card, with all eight characters.
    EXPECT_EQ(c["OBRA"].asString(), "001/2026");
    c["DESCRIP"].setAsString("% GASTOS GENERALES");
    c["PORCEN"].setAsFloat(13);
    c.post();
    // Reads the concepts again through their link to the card. With a shortened code the row would
    // no longer match and the count would be 0.
    c.refresh();
    ASSERT_EQ(c.recordCount(), 1);
    EXPECT_EQ(c["DESCRIP"].asString(), "% GASTOS GENERALES");
}

TEST(DecompRules, SummaryConceptsOfABudget)
{
    Works w;
    data::Table &f = *w.dm->FitObra;
    f.append();
    f["NUMP"].setAsString("332/14");
    f["NUMERO"].setAsString("0001");
    f["TIPOFACT"].setAsString("P");
    f.post();

    data::Table &c = *w.dm->Conceptos;
    for (const char *text : {"Gastos generales", "Beneficio industrial"}) {
        c.append();
        EXPECT_EQ(c["OBRA"].asString(), "332/14");
        EXPECT_EQ(c["NUMPRE"].asString(), "0001");
        c["DESCRIP"].setAsString(text);
        c.post();
    }
    // Concepts are numbered 1, 2 and so on within the budget as they are added.
    EXPECT_EQ(c["ORDEN"].asInteger(), 2);

    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    answers.answer(data::Answer::No);
    // Answering No aborts the delete, and both concepts remain.
    EXPECT_THROW(c.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea borrar la linea de concepto de la obra ?"});
    EXPECT_EQ(c.recordCount(), 2);
    {
        // A tag of 1 on the dataset makes the delete go through without asking, which is why no
        // answer is queued. The guard restores the tag afterwards.
        data::TagGuard<data::Dataset> byProgram(c, 1);
        c.deleteRecord();
    }
    EXPECT_EQ(c.recordCount(), 1);
}
