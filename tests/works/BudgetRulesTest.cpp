// Budget rows of a works: unit prices and totals with the works' rounding, chapter sums, and
// the codes, numbers and orders new budgets, chapters, sub-chapters and items take.

#include "BudgetRulesSupport.h"

#include "data/MemTable.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using budgettest::Obra;

namespace {

double num(data::Dataset &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name)).asFloat();
}

QString str(data::Dataset &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name)).asString();
}

} // namespace

// --- Item prices and totals --------------------------------------------------------------------

struct PrecioCaso {
    // The first five values are the input of a case, with `decimales` going to the module's
    // DecPrecio; `totpreu` and `total` are the expected unit price and row total.
    int decimales;
    double premob, medaux, benind, cant;
    double totpreu, total;
};

TEST(BudgetRules, ItemUnitPriceAndTotalRoundAsTheWorksSays)
{
    // In the first case 10.005 plus 3% is 10.30515, rounded to 10.31; plus 12% it is 11.5472,
    // rounded to 11.55; times 2.5 it is 28.875, shown as 28.88. Rounding only at the end would
    // give a unit price of 11.54. In the last case 1.2345 becomes 1.234, then 1.3574 becomes
    // 1.357, and twice that is 2.714.
    const PrecioCaso casos[] = {
        {2, 10.005, 3, 12, 2.5, 11.55, 28.88},   // means rounded in before the profit
        {2, 12.346, 0, 0, 1, 12.35, 12.35},      // no means, no profit: the price rounded
        {0, 10.6, 0, 0, 3, 11, 33},              // no price decimals: whole units
        {2, 8, 10, 0, 0, 8.8, 0},
        {3, 1.2345, 0, 10, 2, 1.357, 2.714},   // 1.2345 is stored just below the half
    };
    Obra o(false);
    o.fila("0001", 1, "00", "01", 1);
    for (const PrecioCaso &c : casos) {
        SCOPED_TRACE(c.premob);
        // The decimals are set before the tables are refreshed, so the calculated fields of this
        // case are worked out with them.
        o.dm->DecPrecio = c.decimales;
        o.dm->Presup->refresh();
        const uint32_t r = o.fila("0001", 9, "01", QStringLiteral("P%1").arg(c.premob), 10, "0001", c.cant, c.premob, c.medaux, c.benind);
        data::Table &p = *o.dm->Presup;
        p.refresh();
        p.gotoBookmark(r);
        EXPECT_DOUBLE_EQ(num(p, "TOTPREU"), c.totpreu);
        EXPECT_DOUBLE_EQ(num(p, "TOTAL"), c.total);
        // This amount is not rounded like TOTAL: the first case expects 2.5 x 11.55 = 28.875 here
        // against 28.88 there.
        EXPECT_DOUBLE_EQ(num(p, "TOTPARTOTROS"), c.cant * c.totpreu);   // no decomposition
        // Both tables are views of the same file, so the record number returned by `fila` finds
        // the row in either.
        o.dm->PresupCalculs->gotoBookmark(r);
        EXPECT_DOUBLE_EQ(num(*o.dm->PresupCalculs, "TOTAL"), c.total);
        // The items of all cases pile up under chapter 01 of one works; with quantity 0 this one
        // adds nothing to the chapter while later cases run. The guard puts the cursor back when
        // the pass ends.
        data::CursorGuard keep(*o.dm->PresupCalculs);
        o.dm->PresupCalculs->edit();
        o.dm->PresupCalculs->fieldByName("CANT").setAsFloat(0);
        o.dm->PresupCalculs->post();
    }
}

TEST(BudgetRules, TotalsRoundToTheTotalDecimalsOnlyOnTheAuxiliaryView)
{
    Obra o(false);
    o.dm->DecPrecio = 2;
    o.dm->DecTotal = 0;
    const uint32_t r = o.fila("0001", 9, "01", "A", 10, "0001", 2.5, 10.005, 3, 12);
    o.dm->PresupAux->cancelRange();
    o.dm->PresupAux->refresh();
    o.dm->PresupAux->gotoBookmark(r);
    // The same row gives 29 in this view, where DecTotal of 0 applies, and 28.88 in Presup, which
    // ignores DecTotal.
    EXPECT_DOUBLE_EQ(num(*o.dm->PresupAux, "TOTAL"), 29);
    // POSPART is the record number padded with zeros to three digits, so record 1 reads 001.
    EXPECT_EQ(str(*o.dm->PresupAux, "POSPART"), QStringLiteral("%1").arg(r, 3, 10, QLatin1Char('0')));
    o.dm->Presup->gotoBookmark(r);
    EXPECT_DOUBLE_EQ(num(*o.dm->Presup, "TOTAL"), 28.88);
}

TEST(BudgetRules, MarginsAndCurrency)
{
    Obra o(false);
    o.ficha("0001");
    // The rate is written through the auxiliary view of the card, and FitObra has to be refreshed
    // afterwards to see it.
    o.dm->FitObraAux->first();
    o.dm->FitObraAux->edit();
    o.dm->FitObraAux->fieldByName("VALMONEDA").setAsFloat(2);
    o.dm->FitObraAux->post();
    o.dm->FitObra->refresh();
    o.fila("0001", 9, "01", "SINCOSTE", 10, "0001", 2, 10);
    o.fila("0001", 9, "01", "CERO", 20, "0002", 0, 10);
    o.fila("0001", 9, "01", "MARGEN", 30, "0003", 1, 15);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});

    ASSERT_TRUE(p.locate("CODIGO", {"SINCOSTE"}));
    // MARGE divides by the cost, PREMAT, and MARGECOM by the sale. Without a cost the first stays
    // at 0 instead of dividing by zero, while the second is the full 100.
    EXPECT_DOUBLE_EQ(num(p, "MARGE"), 0);          // no cost: no margin on cost
    EXPECT_DOUBLE_EQ(num(p, "MARGECOM"), 100);
    // Currency amounts are multiplied by the rate of 2: the price of 10 becomes 20 and the total
    // of 20 becomes 40.
    EXPECT_DOUBLE_EQ(num(p, "PR.DIVISA"), 20);
    EXPECT_DOUBLE_EQ(num(p, "TOTAL DIVISA"), 40);
    ASSERT_TRUE(p.locate("CODIGO", {"CERO"}));
    EXPECT_DOUBLE_EQ(num(p, "MARGECOM"), 0);        // no total: no margin on sale

    data::Table &c = *o.dm->PresupCalculs;
    c.cancelRange();
    ASSERT_TRUE(c.locate("CODIGO", {"MARGEN"}));
    // `fila` has no argument for the cost, so it is written here without rules. A price of 15 over
    // a cost of 10 leaves 5, which is 50% of the cost and a third of the sale.
    c.edit();
    c.fieldByName("PREMAT").setAsFloat(10);
    c.post();
    p.refresh();
    ASSERT_TRUE(p.locate("CODIGO", {"MARGEN"}));
    EXPECT_DOUBLE_EQ(num(p, "MARGE"), 50);
    EXPECT_NEAR(num(p, "MARGECOM"), 100.0 / 3, 1e-9);
}

// The expected totals follow the tree: 01.001 holds 5 + 1 = 6, chapter 01 adds A's 20 for 26, and
// the root adds chapter 02's 3 for 29. D has the same MASTER and CAP as A but belongs to another
// budget, so its 100 must appear nowhere.
TEST(BudgetRules, ChapterSumsCoverItsBranchAndNothingElse)
{
    Obra o(false);
    o.fila("0001", 0, "00", "00", 0);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 2, "01", "01.001", 10, "0000", 1, 0, 0, 0, "01");
    o.fila("0001", 9, "01", "A", 10, "0001", 2, 10);                 // 20
    o.fila("0001", 9, "01.001", "B", 10, "0001", 1, 5, 0, 0, "01");  // 5
    // Below the second level CAP is the parent's code cut to three characters, "01.", and no
    // longer equals the chapter's "01". A sum that compared CAP with the chapter code for equality
    // would lose this branch.
    o.fila("0001", 2, "01.001", "01.001.001", 20, "0000", 1, 0, 0, 0, "01.");
    o.fila("0001", 9, "01.001.001", "B2", 10, "0001", 1, 1, 0, 0, "01.");   // 1
    o.fila("0001", 1, "00", "02", 11);
    o.fila("0001", 9, "02", "C", 10, "0001", 3, 1);                  // 3
    o.fila("0002", 9, "01", "D", 10, "0001", 1, 100);                // other budget
    // Gives A a decomposition line. Lines written this way do not update the item, so its TOTMOBRA
    // of 4 is set by hand below.
    o.linea("0001", "01", "0001", "0", 4, 1, 0);
    o.dm->PresupCalculs->cancelRange();
    o.dm->PresupCalculs->locate("CODIGO", {"A"});
    o.dm->PresupCalculs->edit();
    o.dm->PresupCalculs->fieldByName("TOTMOBRA").setAsFloat(4);
    o.dm->PresupCalculs->post();

    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});
    struct {
        const char *codigo;
        double total;
    } const casos[] = {{"00", 29}, {"01", 26}, {"01.001", 6}, {"01.001.001", 1}, {"02", 3}};
    for (const auto &c : casos) {
        ASSERT_TRUE(p.locate("CODIGO", {c.codigo})) << c.codigo;
        EXPECT_DOUBLE_EQ(num(p, "TOTAL"), c.total) << c.codigo;
    }
    ASSERT_TRUE(p.locate("CODIGO", {"01"}));
    // A's unit amount of 4 times its quantity of 2; the chapter's other items have no labour
    // amount.
    EXPECT_DOUBLE_EQ(num(p, "TOTPARTMO"), 8);
    ASSERT_TRUE(p.locate("CODIGO", {"A"}));
    EXPECT_TRUE(p.fieldByName("LDESCOM").asBoolean());
    EXPECT_FALSE(p.fieldByName("LMEDIC").asBoolean());
    EXPECT_DOUBLE_EQ(num(p, "TOTPARTMO"), 8);   // with lines: the unit amounts x quantity
    // The sums leave the summing view as they found it.
    EXPECT_FALSE(o.dm->PresupCalculs->filtered());
    EXPECT_FALSE(o.dm->PresupCalculs->hasRange());
}

TEST(BudgetRules, FirstLevelChapterShareOfTheBudget)
{
    // The works card's stored amount is another figure (a budget not summed since an import or
    // an edit, or another budget's): each chapter's share is of its own budget's items. A
    // second budget does not count.
    Obra o(false);
    // The last argument is the amount stored on the card, 200.
    o.ficha("0001", 0, false, 200);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 9, "01", "A", 10, "0001", 5, 10);
    o.fila("0001", 1, "00", "02", 2, "0000", 1, 0, 0, 0, "02");
    o.fila("0001", 9, "02", "B", 10, "0001", 3, 50, 0, 0, "02");
    o.fila("0002", 1, "00", "01", 1);
    o.fila("0002", 9, "01", "C", 10, "0001", 1, 1000);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});
    ASSERT_TRUE(p.locate("CODIGO", {"01"}));
    // A is worth 5 x 10 = 50 and B 3 x 50 = 150, so the shares are 50 and 150 out of 200. Counting
    // the other budget's 1000 would make them far smaller.
    EXPECT_DOUBLE_EQ(num(p, "POROBRA"), 25);
    ASSERT_TRUE(p.locate("CODIGO", {"02"}));
    EXPECT_DOUBLE_EQ(num(p, "POROBRA"), 75);
    // An item's new quantity moves the shares at once.
    p.cancelRange();
    ASSERT_TRUE(p.locate("CODIGO", {"A"}));
    // This edit goes through Presup, so the row rules run. The item has no measurement, so
    // changing the quantity raises no question.
    p.edit();
    p.fieldByName("CANT").setAsFloat(15);
    p.post();
    p.refresh();
    p.setRange({"0001"});
    ASSERT_TRUE(p.locate("CODIGO", {"01"}));
    // A is now 150 out of 300. Measured against the card's stored 200 the share would be 75.
    EXPECT_DOUBLE_EQ(num(p, "POROBRA"), 50);
}

// --- New budgets ---------------------------------------------------------------------------------

TEST(BudgetRules, NewBudgetTakesTheNextNumberANoteAndItsCard)
{
    // The next number is one above the highest in use, so the gap between 0001 and 0007 is not
    // filled.
    struct {
        QStringList existentes;
        QString esperado;
    } const casos[] = {{{}, "0001"}, {{"0001", "0007"}, "0008"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.esperado.toStdString());
        Obra o;
        o.ficha("0000", 12, true);
        for (const QString &n : c.existentes)
            o.fila(n, 0, "00", "00", 0);
        o.ventana.NivelNuevo = 0;
        // This one call does the whole job: it asks for the name, writes the root row and prepares
        // the note and the card. That is why the table is back in Browse afterwards, with nothing
        // left to post.
        o.dm->Presup->append();

        // The fake window records caption, prompt and proposed answer joined by bars. The proposal
        // is the DENOM of the existing card, and the window replaces it with Reforma.
        EXPECT_EQ(o.ventana.pedido, "Entrada de Datos...|Nombre del Presupuesto [" + c.esperado + "]: |Casa Pons");
        EXPECT_EQ(o.ventana.NumPresup, c.esperado);
        EXPECT_EQ(o.dm->PresupActual, c.esperado);
        EXPECT_EQ(o.dm->Presup->state(), data::DatasetState::Browse);
        EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE;NIVEL;CODIGO;DENOMPRE", {c.esperado, 0, "00", "Reforma"}), 1);
        o.dm->PresupCalculs->cancelRange();
        ASSERT_TRUE(o.dm->PresupCalculs->locate("NUMPRE;NIVEL", {c.esperado, 0}));
        // The profit percentage comes from the works card, which was given 12 above.
        EXPECT_DOUBLE_EQ(num(*o.dm->PresupCalculs, "BENIND"), 12);
        EXPECT_DOUBLE_EQ(num(*o.dm->PresupCalculs, "CANT"), 1);
        ASSERT_TRUE(o.dm->Notas->locate("NUMPRE", {c.esperado}));
        EXPECT_TRUE(str(*o.dm->Notas, "NOTA").startsWith("Este Presupuesto NO incluye :\r\n  - El I.V.A."));
        // The budget's card, a copy of the first one, waits for the works card window.
        EXPECT_EQ(o.dm->FitObra->state(), data::DatasetState::Insert);
        EXPECT_EQ(str(*o.dm->FitObra, "NUMERO"), c.esperado);
        EXPECT_EQ(str(*o.dm->FitObra, "DENOM"), "Reforma");
        EXPECT_EQ(o.ventana.fichasAbiertas, 1);
        // The card is still an unposted insert at this point; cancelling drops it, so the checks
        // below concern only rows already written.
        o.dm->FitObra->cancel();
        // The tree has its node and the root its mirror.
        EXPECT_TRUE(o.ventana.nodos.values().contains(c.esperado + " - Reforma"));
        EXPECT_EQ(o.cuenta(*o.dm->CertificAux, "NUMPRE;NIVEL", {c.esperado, 0}), 1);
    }
}

TEST(BudgetRules, CancelledBudgetNameLeavesNoRootButTheNote)
{
    Obra o;
    o.ficha("0000");
    o.ventana.NivelNuevo = 0;
    o.ventana.darNombre = false;
    o.dm->Presup->append();
    EXPECT_EQ(o.dm->Presup->state(), data::DatasetState::Browse);
    EXPECT_EQ(o.dm->PresupCalculs->recordCount(), 0);
    // The note for number 0001 is written whatever the answer to the name question, so it remains
    // although no budget row exists.
    EXPECT_EQ(o.cuenta(*o.dm->Notas, "NUMPRE", {"0001"}), 1);
}

TEST(BudgetRules, NoteFromTheDataRootFile)
{
    Obra o;
    o.ficha("0000");
    // A NotaFin.txt in the data root replaces the built-in note text. The file is closed before
    // the append so that its content is on disk when the rules read it.
    QFile file(o.root.root() + "/NotaFin.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Sin I.V.A. ni licencias");
    file.close();
    o.ventana.NivelNuevo = 0;
    o.dm->Presup->append();
    ASSERT_TRUE(o.dm->Notas->locate("NUMPRE", {"0001"}));
    EXPECT_EQ(str(*o.dm->Notas, "NOTA"), "Sin I.V.A. ni licencias");
}

// --- New chapters ---------------------------------------------------------------------------------

TEST(BudgetRules, NewFirstLevelChapterCodeAndOrder)
{
    struct Capitulo {
        const char *codigo;
        double orden;
    };
    struct Caso {
        const char *nombre;
        std::vector<Capitulo> existentes;
        int tag;               // 0 append, 1 insert at the reference order
        // Order of the chapter the new one goes in front of; the appending cases leave it at 0.
        double referencia;
        const char *codigo;
        double orden;
    };
    // An insertion takes the middle between its neighbours, (1 + 11) / 2 = 6, or half of the first
    // order, 1 / 2 = 0.5. The code does not follow the position: it is a free number after the
    // existing ones. An appended chapter gets a whole order, so 21.4 leads to 31 and not 31.4.
    const Caso casos[] = {
        {"first chapter", {}, 0, 0, "01", 1},
        {"after 03 of order 21.4", {{"01", 1}, {"02", 11}, {"03", 21.4}}, 0, 0, "04", 31},
        {"insert before 02", {{"01", 1}, {"02", 11}}, 1, 11, "03", 6},
        {"insert before 02, 03 taken", {{"01", 1}, {"02", 11}, {"03", 21}}, 1, 11, "04", 6},
        {"insert before the first", {{"01", 1}, {"02", 11}}, 1, 1, "03", 0.5},
        // The last chapter in tree order is 02, but 03 exists further up: the appended chapter
        // must not take 03 again.
        {"append when the next code is taken", {{"03", 1}, {"02", 11}}, 0, 0, "04", 11},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Obra o;
        o.ficha("0000");
        o.fila("0001", 0, "00", "00", 0);
        for (const Capitulo &cap : c.existentes)
            o.fila("0001", 1, "00", cap.codigo, cap.orden);
        // If this row counted, the new chapter would be 08 in every case.
        o.fila("0002", 1, "00", "07", 71);   // another budget's chapters do not count
        o.ventana.NivelNuevo = 1;
        o.ventana.NumPresup = "0001";
        o.ventana.CodigoNodo = "0001";
        o.dm->NivelNuevo = 1;
        data::Table &p = *o.dm->Presup;
        p.setRange({"0001"});
        p.first();
        p.setTag(c.tag);
        o.dm->OrdenReferencia = c.referencia;
        // Appending keeps the window's reference; an insertion at a position remembers it.
        auto beforeInsert = p.beforeInsert;
        p.beforeInsert = nullptr;
        p.append();
        p.beforeInsert = beforeInsert;
        EXPECT_EQ(str(p, "CODIGO"), c.codigo);
        EXPECT_EQ(str(p, "CAP"), c.codigo);
        EXPECT_DOUBLE_EQ(num(p, "ORDEN"), c.orden);
        EXPECT_EQ(str(p, "MASTER"), "00");
        EXPECT_EQ(str(p, "SUBCAP"), "0000");
        EXPECT_EQ(p.fieldByName("NIVEL").asInteger(), 1);
        // The insert mark is used up by one append; left at 1, the next plain append would be
        // placed as an insertion.
        EXPECT_EQ(p.tag(), 0);
        p.post();
        // Until the post the new row lives only in the edit buffer, so the count in the file is
        // taken after it.
        EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE;NIVEL;CAP", {"0001", 1, c.codigo}), 1);
    }
}

TEST(BudgetRules, ChapterAfterChaptersWhoseCodesAreNoNumbersFollowsTheNumberedOnes)
{
    // Budgets imported from exchange files keep the file's chapter codes ("C01").
    struct Caso {
        const char *nombre;
        QStringList existentes;
        const char *codigo;
    };
    // Only codes that read as numbers take part: 07 leads to 08 even though C02 comes after it,
    // and with none the numbering starts at 01.
    const Caso casos[] = {
        {"only codes that are no numbers", {"AB", "C01"}, "01"},
        {"a numbered chapter among them", {"C01", "07", "C02"}, "08"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Obra o;
        double orden = 1;
        for (const QString &codigo : c.existentes)
            o.fila("0001", 1, "00", codigo, orden++);
        o.ventana.NivelNuevo = 1;
        o.ventana.NumPresup = "0001";
        data::Table &p = *o.dm->Presup;
        p.append();
        EXPECT_EQ(str(p, "CODIGO"), c.codigo);
        EXPECT_EQ(str(p, "CAP"), c.codigo);
        EXPECT_EQ(p.fieldByName("NIVEL").asInteger(), 1);
        p.fieldByName("DENOMPRE").setAsString("Nuevo");
        p.post();
        EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE;NIVEL;CAP", {"0001", 1, c.codigo}), 1);
    }
}

TEST(BudgetRules, NewSubChapterCodeAndOrder)
{
    struct Caso {
        const char *nombre;
        QStringList hermanos;
        const char *codigo;
    };
    // The number has three digits and starts at 001 under its parent. In the second case the
    // missing 02.002 is not reused.
    const Caso casos[] = {
        {"two below 02", {"02.001", "02.002"}, "02.003"},
        {"02.003 taken", {"02.001", "02.003"}, "02.004"},
        {"none", {}, "02.001"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Obra o;
        o.fila("0001", 1, "00", "02", 11);
        double orden = 10;
        // The increment happens before the value is passed, so the siblings get orders 20 and 30.
        for (const QString &h : c.hermanos)
            o.fila("0001", 2, "02", h, orden += 10, "0000", 1, 0, 0, 0, "02");
        o.ventana.NivelNuevo = 2;
        o.ventana.NumPresup = "0001";
        o.dm->NivelNuevo = 2;
        // No branch is selected in the window here, so the parent chapter reaches the rules
        // through this field.
        o.dm->CodigoPadre = "02";
        data::Table &p = *o.dm->Presup;
        p.append();
        EXPECT_EQ(str(p, "CODIGO"), c.codigo);
        // The expected order depends on how many siblings there are and not on their own orders:
        // none gives 10, two give 30.
        EXPECT_DOUBLE_EQ(num(p, "ORDEN"), (c.hermanos.size() + 1) * 10.0);
        EXPECT_EQ(str(p, "MASTER"), "02");
        EXPECT_EQ(str(p, "CAP"), "02");
        EXPECT_EQ(p.fieldByName("NIVEL").asInteger(), 2);
        p.cancel();
    }
}

// --- New items -------------------------------------------------------------------------------------

TEST(BudgetRules, NewItemOrderNumberAndChapterPercentages)
{
    Obra o;
    // The chapter carries the percentages 6 and 15 that a new item is expected to inherit.
    o.fila("0001", 1, "00", "03", 21, "0000", 1, 0, 6, 15);
    o.fila("0001", 9, "03", "A", 10, "0001");
    o.fila("0001", 9, "03", "B", 20, "0002");
    o.fila("0001", 9, "03", "C", 30, "0003");
    o.fila("0001", 9, "03", "D", 40, "0004");
    o.fila("0001", 9, "03", "E", 25, "0006");   // number 0006 already used further up
    // The selected node is an item; its chapter is found upwards.
    o.ventana.rama = {o.marca("0001", "D"), o.marca("0001", "03")};
    o.ventana.NivelNuevo = 9;
    data::Table &p = *o.dm->Presup;

    p.append();
    // Order and number both continue from D, the last item by order: 40 + 10 and 0004 + 1. E holds
    // the highest number, 0006, but sits at order 25, so it does not push the new number to 0007.
    EXPECT_DOUBLE_EQ(num(p, "ORDEN"), 50);
    EXPECT_EQ(str(p, "SUBCAP"), "0005");
    EXPECT_EQ(str(p, "MASTER"), "03");
    EXPECT_EQ(str(p, "CAP"), "03");
    EXPECT_EQ(p.fieldByName("NIVEL").asInteger(), 9);
    EXPECT_DOUBLE_EQ(num(p, "MEDAUX"), 6);
    EXPECT_DOUBLE_EQ(num(p, "BENIND"), 15);
    p.cancel();

    // Inserting before the first item halves its order; between two items takes the middle.
    struct {
        double referencia, orden;
    } const inserciones[] = {{10, 5}, {20, 15}, {25, 22.5}};
    // Neighbours are found by order and not by entry sequence: before 25 the previous item is B at
    // 20, which gives 22.5. The mark is set again on each pass because an insertion clears it, and
    // the cancel leaves every pass with the same five items.
    for (const auto &ins : inserciones) {
        p.setTag(1);
        o.dm->OrdenReferencia = ins.referencia;
        auto beforeInsert = p.beforeInsert;
        p.beforeInsert = nullptr;
        p.append();
        p.beforeInsert = beforeInsert;
        EXPECT_DOUBLE_EQ(num(p, "ORDEN"), ins.orden) << ins.referencia;
        p.cancel();
    }
    p.setTag(0);
}

TEST(BudgetRules, NewItemWithoutSelectedNodeKeepsTheDefaults)
{
    Obra o;
    o.ficha("0000", 9, true);
    o.ventana.NivelNuevo = 9;
    data::Table &p = *o.dm->Presup;
    p.append();
    // With no branch there is no chapter to copy from: the parent stays empty and the quantity 0,
    // and the profit falls back to the 9 of the works card.
    EXPECT_TRUE(str(p, "MASTER").isEmpty());
    EXPECT_DOUBLE_EQ(num(p, "CANT"), 0);
    EXPECT_DOUBLE_EQ(num(p, "BENIND"), 9);
    p.cancel();
}

// --- Typed fields ----------------------------------------------------------------------------------

TEST(BudgetRules, TypedCodeOfAConceptUsedInTheBudgetBringsItsPrice)
{
    Obra o(false);
    o.fila("0001", 1, "00", "01", 1);
    // Totales acts here as the list of concepts already used in the budget. Typing a code found in
    // it copies DESCLINEA to the name, PRECIO to PREMOB and PCOST to PREMAT.
    data::Table &t = *o.dm->Totales;
    t.append();
    t.fieldByName("NUMPRE").setAsString("0001");
    t.fieldByName("CODIGO").setAsString("E02AM010");
    t.fieldByName("DESCLINEA").setAsString("Excavación");
    t.fieldByName("PRECIO").setAsFloat(8.5);
    t.fieldByName("PCOST").setAsFloat(6);
    t.post();

    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.first();
    p.edit();
    p.fieldByName("CODIGO").setAsString("E02AM010");
    EXPECT_EQ(str(p, "DENOMPRE"), "Excavación");
    EXPECT_DOUBLE_EQ(num(p, "PREMOB"), 8.5);
    EXPECT_DOUBLE_EQ(num(p, "PREMAT"), 6);
    // A tag of 1 on the price field makes it ignore typed values, so it has to be back at 0 once
    // the price has been brought in.
    EXPECT_EQ(p.fieldByName("PREMOB").tag(), 0);
    p.fieldByName("CODIGO").setAsString("NUEVO");   // found nowhere: only stored
    EXPECT_EQ(str(p, "CODIGO"), "NUEVO");
    // An unknown code does not clear the price brought by the previous one.
    EXPECT_DOUBLE_EQ(num(p, "PREMOB"), 8.5);
    p.cancel();
}

TEST(BudgetRules, TypedNumbers)
{
    Obra o(false);
    o.fila("0001", 9, "01", "A", 10, "0001", 1, 3);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.first();
    p.edit();
    p.fieldByName("MEDAUX").setAsString("");
    EXPECT_DOUBLE_EQ(num(p, "MEDAUX"), 0);
    p.fieldByName("PREMOB").setAsString("");
    EXPECT_DOUBLE_EQ(num(p, "PREMOB"), 0);
    // Empty text counts as zero, but text that is no number is refused with an exception.
    EXPECT_ANY_THROW(p.fieldByName("PREMOB").setAsString("doce"));
    {
        // The guard sets the tag to 1 for this block only and restores it on leaving. The 99 is
        // dropped without an error, so the field keeps the 0 from before.
        data::TagGuard<data::Field> mark(p.fieldByName("PREMOB"), 1);
        p.fieldByName("PREMOB").setAsString("99");   // ignored while the module writes prices
    }
    EXPECT_DOUBLE_EQ(num(p, "PREMOB"), 0);
    p.cancel();
}

TEST(BudgetRules, QuantityTypedOverAMeasurementAsksFirst)
{
    Obra o(false);
    o.fila("0001", 9, "01", "A", 10, "0001", 4);
    // The measurement belongs to the item through budget, MASTER and SUBCAP together, which is why
    // these repeat the item's values.
    o.medicion("0001", "01", "0001", 4);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.first();
    p.edit();

    o.prompt.answer(data::Answer::No);
    // Refusing aborts the assignment and keeps the old quantity and the measurement. The row stays
    // in edit, so the second attempt below needs no new `edit()`.
    EXPECT_THROW(p.fieldByName("CANT").setAsFloat(7), data::AbortError);
    EXPECT_DOUBLE_EQ(num(p, "CANT"), 4);
    EXPECT_EQ(o.cuenta(*o.dm->MedicionAux, "NUMPRE", {"0001"}), 1);

    o.prompt.answer(data::Answer::Yes);
    p.fieldByName("CANT").setAsFloat(7);
    EXPECT_DOUBLE_EQ(num(p, "CANT"), 7);
    // The measurement is deleted as soon as the question is accepted, before the row itself is
    // posted.
    EXPECT_EQ(o.cuenta(*o.dm->MedicionAux, "NUMPRE", {"0001"}), 0);
    EXPECT_EQ(o.prompt.texts().last(), "La partida tiene una medición asociada. \n\n¿ Desea eliminar la medición ?");
    p.post();
}

TEST(BudgetRules, PriceTypedOverADecompositionAsksFirst)
{
    Obra o(false);
    o.fila("0001", 9, "01", "A", 10, "0001", 1, 30);
    o.linea("0001", "01", "0001", "0", 30, 1, 0);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.first();

    p.edit();
    o.prompt.answer(data::Answer::No);
    EXPECT_THROW(p.fieldByName("PREMOB").setAsFloat(12), data::AbortError);
    // Unlike a refused quantity, a refused price also ends the edit, so the row must be put in
    // edit again before the next attempt.
    EXPECT_EQ(p.state(), data::DatasetState::Browse);
    EXPECT_DOUBLE_EQ(num(p, "PREMOB"), 30);

    p.edit();
    o.prompt.answer(data::Answer::Yes);
    p.fieldByName("PREMOB").setAsFloat(12);
    EXPECT_EQ(o.cuenta(*o.dm->DescompuestoAux, "NUMPRE", {"0001"}), 0);
    p.post();
    // With its lines gone the item has no labour or material split, so posting puts the whole
    // typed price of 12 in the other amounts.
    EXPECT_DOUBLE_EQ(num(p, "TOTOTROS"), 12);
}

TEST(BudgetRules, TypedCodeFromThePriceBaseWinsAndBringsItsDecomposition)
{
    Obra o(false);
    o.fila("0001", 9, "01", "A", 10, "0001", 1, 3);
    // The same code is also in the budget's own concepts at 8.5, so the price found at the end
    // shows which source was used.
    data::Table &t = *o.dm->Totales;
    t.append();
    t.fieldByName("NUMPRE").setAsString("0001");
    t.fieldByName("CODIGO").setAsString("E02");
    t.fieldByName("PRECIO").setAsFloat(8.5);
    t.post();

    data::MemTable partidas("Partidas"), base("DBPartidas"), lineas("DBDescomp");
    partidas.addField("CODIGO", xbase::FieldType::Character, 15);
    partidas.addField("CAP", xbase::FieldType::Character, 3);
    partidas.createTable();
    // Copying the structure of the works tables gives the price base the same field names as the
    // rows it fills.
    base.createFrom(*o.dm->PresupAux);
    lineas.createFrom(*o.dm->DescompuestoAux);
    // The braces need elements of one type, hence the casts to the common base class.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(&partidas), static_cast<data::Dataset *>(&base),
                              static_cast<data::Dataset *>(&lineas)})
        ds->open();
    partidas.append();
    partidas["CODIGO"].setAsString("E02");
    partidas["CAP"].setAsString("E");
    partidas.post();
    base.append();
    base["CODIGO"].setAsString("E02");
    base["DENOMPRE"].setAsString("Excavación a máquina");
    base["DESC1"].setAsString("Texto largo");
    base["PREMOB"].setAsFloat(9.75);
    base["PREMAT"].setAsFloat(7);
    base["MEDAUX"].setAsFloat(2);
    base.post();
    lineas.append();
    lineas["CODIGO"].setAsString("MO001");
    lineas["TIPO"].setAsString("0");
    lineas["CANT"].setAsFloat(0.5);
    lineas["PRECIO"].setAsFloat(19.5);
    lineas.post();
    // The module receives the addresses of tables owned by this test, so they must stay alive and
    // open through the edit and the post.
    o.dm->BasePrecios = {&partidas, nullptr, &base, &lineas, true, true};

    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.first();
    p.edit();
    p.fieldByName("CODIGO").setAsString("E02");
    EXPECT_EQ(str(p, "DENOMPRE"), "Excavación a máquina");
    EXPECT_EQ(str(p, "DESC1"), "Texto largo");
    EXPECT_DOUBLE_EQ(num(p, "PREMOB"), 9.75);
    EXPECT_DOUBLE_EQ(num(p, "MEDAUX"), 2);
    EXPECT_EQ(p.fieldByName("PREMOB").tag(), 0);
    p.post();
    // The copied line is worth 0.5 x 19.5 = 9.75, the same as the price in the base, so the price
    // is the same after the post whether it is kept or summed again from the line.
    EXPECT_DOUBLE_EQ(num(p, "PREMOB"), 9.75);
    // The line in the base has no budget number; finding it under 0001 shows that the copy was
    // tied to this budget.
    EXPECT_EQ(o.cuenta(*o.dm->DescompuestoAux, "NUMPRE;CODIGO", {"0001", "MO001"}), 1);
}
