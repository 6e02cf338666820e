// Storing and removing budget rows: amounts by resource type, the window's tree and totals,
// auxiliary means pushed down a chapter, chapter totals, the used-codes list and the
// certification mirror; deletion guards and what goes with a deleted row.

#include "BudgetRulesSupport.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using budgettest::Obra;

namespace {

// Reads by field name from whatever row the dataset stands on, so the caller has to locate the row
// first. Null checks go to the field itself instead, as with CANTCERT in the mirror test.
double num(data::Dataset &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name)).asFloat();
}

QString str(data::Dataset &ds, const char *name)
{
    return ds.fieldByName(QLatin1String(name)).asString();
}

// Edits the current row of `ds`, sets one field and posts.
void cambia(data::Dataset &ds, const char *name, const QVariant &v)
{
    // The dataset must already stand on the wanted row. The post goes through even when `v` equals
    // the stored value, and the tests that store a row again unchanged depend on that.
    ds.edit();
    ds.fieldByName(QLatin1String(name)).setValue(v);
    ds.post();
}

// Looks a mirror row up by its full key: budget number, parent code, level, order. On success
// CertificAux is left standing on that row, and callers read or edit it straight afterwards, so
// the call does more than answer yes or no.
bool espejo(Obra &o, const QVariantList &clave)
{
    data::Table &c = *o.dm->CertificAux;
    // A range or filter left on the shared table could hide the row and make findKey report a
    // mirror as missing, so both are dropped before the search.
    c.cancelRange();
    c.setFiltered(false);
    return c.findKey(clave);
}

// Gives the budget one certificate, number 1. Certified quantities are a separate matter: they sit
// in CANTCERT on the mirror rows, and the deletion guard test sets both.
void certifica(Obra &o, const QString &numpre)
{
    data::Table &t = *o.dm->TabCertAux;
    t.append();
    t.fieldByName("NUMPRE").setAsString(numpre);
    t.fieldByName("NUMCERT").setAsInteger(1);
    t.post();
}

} // namespace

TEST(BudgetPosting, AmountsByResourceTypeFromTheDecomposition)
{
    Obra o(false);
    o.fila("0001", 9, "01", "A", 10, "0001", 1, 35);
    // B gets no decomposition lines, so its whole price of 12.5 has no type to go to and must end
    // up in TOTOTROS.
    o.fila("0001", 9, "01", "B", 20, "0002", 1, 12.5);
    o.linea("0001", "01", "0001", "0", 10, 1, 0);
    // The two trailing numbers multiply the price: 10 x 2 x 1 gives the 20 expected in TOTMAT. In
    // the lines with 1 and 0 the zero does not cancel the amount: 10 with 1 and 0 still counts as
    // 10.
    o.linea("0001", "01", "0001", "1", 10, 2, 1);
    o.linea("0001", "01", "0001", "3", 5, 1, 0);
    o.linea("0001", "01", "0001", "X", 99, 1, 0);   // a type that is no number adds nothing
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});

    ASSERT_TRUE(p.locate("CODIGO", {"A"}));
    // The amounts are worked out while posting, so any edit will do; changing the text is enough
    // to have the lines of A summed by type.
    cambia(p, "DENOMPRE", "Muro");
    EXPECT_DOUBLE_EQ(num(p, "TOTMOBRA"), 10);
    EXPECT_DOUBLE_EQ(num(p, "TOTMAT"), 20);
    EXPECT_DOUBLE_EQ(num(p, "TOTMAQ"), 0);
    EXPECT_DOUBLE_EQ(num(p, "TOTIND"), 5);
    EXPECT_DOUBLE_EQ(num(p, "TOTOTROS"), 0);

    ASSERT_TRUE(p.locate("CODIGO", {"B"}));
    cambia(p, "DENOMPRE", "Solera");
    EXPECT_DOUBLE_EQ(num(p, "TOTOTROS"), 12.5);
    // After a post the data module describes the row stored last, here B: its budget, parent,
    // level and order 20. The tag must be back at 0, since other values change how later inserts
    // and deletions are handled.
    EXPECT_EQ(o.dm->PresupPost, "0001");
    EXPECT_EQ(o.dm->CodigoPadre, "01");
    EXPECT_EQ(o.dm->NivelPost, 9);
    EXPECT_DOUBLE_EQ(o.dm->OrdenReferencia, 20);
    EXPECT_EQ(p.tag(), 0);
}

TEST(BudgetPosting, MirrorRowsOfChaptersAndItems)
{
    Obra o(false);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 9, "01", "A", 10, "0001", 2, 10);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});

    // First post of a chapter: a mirror with nothing certified; a later post leaves it.
    ASSERT_TRUE(p.locate("CODIGO", {"01"}));
    cambia(p, "DENOMPRE", "Derribos");
    // The key is that of the chapter row itself: parent 00, level 1, order 1. The mirror exists
    // only because the row was posted through Presup.
    ASSERT_TRUE(espejo(o, {"0001", "00", 1, 1.0}));
    EXPECT_TRUE(o.dm->CertificAux->fieldByName("CANTCERT").isNull());
    EXPECT_EQ(str(*o.dm->CertificAux, "DENOMPRE"), "Derribos");
    cambia(p, "DENOMPRE", "Demoliciones");
    ASSERT_TRUE(espejo(o, {"0001", "00", 1, 1.0}));
    EXPECT_EQ(str(*o.dm->CertificAux, "DENOMPRE"), "Derribos");

    // An item's mirror follows its price and texts, not its auxiliary means.
    ASSERT_TRUE(p.locate("CODIGO", {"A"}));
    cambia(p, "DENOMPRE", "Tabique");
    ASSERT_TRUE(espejo(o, {"0001", "01", 9, 10.0}));
    // Sets a certified quantity directly on the mirror, so that the later steps can show it
    // survives both a rewrite and a change of key.
    cambia(*o.dm->CertificAux, "CANTCERT", 2.0);
    // Posting new auxiliary means alone must not touch the mirror, which therefore still reads 0
    // below although the item now holds 5.
    cambia(p, "MEDAUX", 5.0);
    ASSERT_TRUE(espejo(o, {"0001", "01", 9, 10.0}));
    EXPECT_DOUBLE_EQ(num(*o.dm->CertificAux, "MEDAUX"), 0);
    // A price change does rewrite the mirror, and the rewrite copies the row as it stands now.
    // That is why MEDAUX jumps from 0 to 5 together with the price, although it did not trigger
    // the copy.
    cambia(p, "PREMOB", 11.0);
    ASSERT_TRUE(espejo(o, {"0001", "01", 9, 10.0}));
    EXPECT_DOUBLE_EQ(num(*o.dm->CertificAux, "PREMOB"), 11);
    EXPECT_DOUBLE_EQ(num(*o.dm->CertificAux, "MEDAUX"), 5);
    EXPECT_DOUBLE_EQ(num(*o.dm->CertificAux, "CANTCERT"), 2);   // never written by the budget

    // A row whose key changes takes its mirror along (with what was certified on it).
    cambia(p, "ORDEN", 15.0);
    EXPECT_FALSE(espejo(o, {"0001", "01", 9, 10.0}));
    ASSERT_TRUE(espejo(o, {"0001", "01", 9, 15.0}));
    EXPECT_DOUBLE_EQ(num(*o.dm->CertificAux, "CANTCERT"), 2);
    EXPECT_EQ(o.cuenta(*o.dm->CertificAux, "NUMPRE;NIVEL", {"0001", 9}), 1);
}

TEST(BudgetPosting, UsedCodesListTakesEveryPostedCode)
{
    Obra o(false);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 9, "01", "E02", 10, "0001", 2, 10);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});
    ASSERT_TRUE(p.locate("CODIGO", {"E02"}));
    cambia(p, "DENOMPRE", "Excavación");
    // The second post of E02 has to update its entry in the list. The price read back is 12, not
    // the first 10, and the count at the end stays at 1.
    cambia(p, "PREMOB", 12.0);
    ASSERT_TRUE(p.locate("CODIGO", {"01"}));
    cambia(p, "DENOMPRE", "Movimiento de tierras");

    data::Table &t = *o.dm->Totales;
    ASSERT_TRUE(t.locate("NUMPRE;CODIGO", {"0001", "E02"}));
    // The list keeps the row's level as text in TIPO: "9" for the item and "1" for the chapter.
    EXPECT_EQ(str(t, "TIPO"), "9");
    EXPECT_EQ(str(t, "DESCLINEA"), "Excavación");
    EXPECT_DOUBLE_EQ(num(t, "PRECIO"), 12);
    EXPECT_EQ(str(t, "SUBCAP"), "0001");
    ASSERT_TRUE(t.locate("NUMPRE;CODIGO", {"0001", "01"}));
    EXPECT_EQ(str(t, "TIPO"), "1");
    EXPECT_EQ(o.cuenta(t, "NUMPRE;CODIGO", {"0001", "E02"}), 1);
}

TEST(BudgetPosting, ResourceQuantitiesFollowTheItemQuantityWithOnePricePerResource)
{
    Obra o(false, true);
    o.fila("0001", 9, "01", "A", 10, "0001", 2, 30);
    o.fila("0001", 9, "01", "B", 20, "0002", 1, 30);
    // A code with both kinds of quote is matched as a value, never read as filter text.
    o.linea("0001", "01", "0001", "0", 10, 1.5, 2, "MO'01\"B");   // 3 per unit
    o.linea("0001", "01", "0002", "0", 10, 1, 0, "MO'01\"B");     // 1 per unit
    // An entry with a wrong quantity is planted first. Were the post to add the difference to it,
    // the result would be 999 + 3 x 2 = 1005; expecting 13 proves that the quantity is summed
    // afresh from the lines.
    data::Table &t = *o.dm->Totales;
    t.append();
    t.fieldByName("NUMPRE").setAsString("0001");
    t.fieldByName("CODIGO").setAsString("MO'01\"B");
    t.fieldByName("CANT").setAsFloat(999);   // whatever earlier posts left
    t.post();

    data::Table &p = *o.dm->Presup;
    p.refresh();
    ASSERT_TRUE(p.locate("CODIGO", {"A"}));
    cambia(p, "CANT", 4.0);
    ASSERT_TRUE(t.locate("NUMPRE;CODIGO", {"0001", "MO'01\"B"}));
    // Every item using the resource counts, not just the posted one: A gives 3 per unit x 4 units
    // and B, which was never posted here, 1 x 1, so 13.
    EXPECT_DOUBLE_EQ(num(t, "CANT"), 3 * 4 + 1 * 1);
    cambia(p, "CANT", 4.0);   // the same quantity again: nothing is added
    ASSERT_TRUE(t.locate("NUMPRE;CODIGO", {"0001", "MO'01\"B"}));
    EXPECT_DOUBLE_EQ(num(t, "CANT"), 13);
}

TEST(BudgetPosting, WindowTreeAndTotals)
{
    Obra o;
    // The works card has to exist before the posts, because the budget total is also written to it
    // and read back from IMPO at the end.
    o.ficha("0001");
    o.fila("0001", 0, "00", "00", 0);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 9, "01", "A", 10, "0001", 2, 10);
    o.fila("0001", 9, "01", "B", 20, "0002", 1, 5);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});
    o.ventana.NivelNuevo = 9;

    ASSERT_TRUE(p.locate("CODIGO", {"A"}));
    cambia(p, "DENOMPRE", "Tabique");
    // Tree nodes are keyed by the record number of the budget row. An item shows just its text,
    // while the chapter further down shows its code and text together.
    EXPECT_EQ(o.ventana.nodos.value(p.recNo()), "Tabique");
    EXPECT_EQ(o.ventana.imagenes.value(p.recNo()), 2);
    // 2 x 10 for A plus 1 x 5 for B. B was never posted through this view, so the total comes from
    // the stored rows of the branch. The window receives it as text with a decimal comma.
    EXPECT_EQ(o.ventana.total, "25,00");   // the branch of the item

    ASSERT_TRUE(p.locate("CODIGO", {"01"}));
    cambia(p, "DENOMPRE", "Albañilería");
    EXPECT_EQ(o.ventana.nodos.value(p.recNo()), "01 - Albañilería");
    EXPECT_EQ(o.ventana.total, "25,00");
    // The chapter keeps its totals on its own row.
    o.dm->PresupCalculs->cancelRange();
    ASSERT_TRUE(o.dm->PresupCalculs->locate("CODIGO", {"01"}));
    EXPECT_DOUBLE_EQ(num(*o.dm->PresupCalculs, "PREMOB"), 25);
    ASSERT_TRUE(o.dm->FitObra->locate("NUMERO", {"0001"}));
    EXPECT_DOUBLE_EQ(num(*o.dm->FitObra, "IMPO"), 25);
}

TEST(BudgetPosting, ChapterPushesItsAuxiliaryMeansDownOnlyWhenTheyChange)
{
    Obra o;
    // The rows cover each way the push could go wrong: A hangs directly from chapter 01 and B one
    // level deeper, both to be reached; C is in another chapter, and D has the same parent code 01
    // but in budget 0002.
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 2, "01", "01.001", 10, "0000", 1, 0, 0, 0, "01");
    o.fila("0001", 9, "01", "A", 10, "0001");
    o.fila("0001", 9, "01.001", "B", 10, "0001");
    o.fila("0001", 1, "00", "02", 11);
    o.fila("0001", 9, "02", "C", 10, "0001");
    o.fila("0002", 9, "01", "D", 10, "0001");
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});
    ASSERT_TRUE(p.locate("CODIGO", {"01"}));
    cambia(p, "MEDAUX", 4.0);

    data::Table &c = *o.dm->PresupCalculs;
    c.cancelRange();
    for (const char *codigo : {"01.001", "A", "B"}) {
        ASSERT_TRUE(c.locate("CODIGO", {codigo}));
        EXPECT_DOUBLE_EQ(num(c, "MEDAUX"), 4) << codigo;
    }
    ASSERT_TRUE(c.locate("CODIGO", {"C"}));
    EXPECT_DOUBLE_EQ(num(c, "MEDAUX"), 0);
    // D shares the parent code 01 with A, so it keeps its 0 only if the push matches the budget
    // number as well as the chapter.
    ASSERT_TRUE(c.locate("CODIGO", {"D"}));
    EXPECT_DOUBLE_EQ(num(c, "MEDAUX"), 0);

    // An item given its own means keeps them when the chapter is stored again unchanged.
    ASSERT_TRUE(c.locate("CODIGO", {"A"}));
    // This goes in through PresupCalculs, so Presup is refreshed before its next use. The chapter
    // still holds 4 when it is posted with a new text; a push on every post would turn the 2 back
    // into 4.
    cambia(c, "MEDAUX", 2.0);
    p.refresh();
    ASSERT_TRUE(p.locate("CODIGO", {"01"}));
    cambia(p, "DENOMPRE", "Estructura");
    ASSERT_TRUE(c.locate("CODIGO", {"A"}));
    EXPECT_DOUBLE_EQ(num(c, "MEDAUX"), 2);
}

// --- Deleting -------------------------------------------------------------------------------------

TEST(BudgetDeletion, CertifiedBudgetsKeepTheirChaptersAndCertifiedItems)
{
    Obra o(false);
    o.fila("0001", 0, "00", "00", 0);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 9, "01", "A", 10, "0001", 2, 10);
    o.fila("0001", 9, "01", "B", 20, "0002", 2, 10);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});
    for (const char *codigo : {"00", "01", "A", "B"}) {   // every row gets its mirror
        ASSERT_TRUE(p.locate("CODIGO", {codigo}));
        cambia(p, "DENOMPRE", codigo);
    }
    ASSERT_TRUE(espejo(o, {"0001", "01", 9, 10.0}));
    // Only A gets a certified quantity. Chapters 00 and 01 have none of their own, so they are
    // refused because the budget is certified, whereas A is refused for its own quantity.
    cambia(*o.dm->CertificAux, "CANTCERT", 1.0);
    certifica(o, "0001");

    const QString refused = "No pueden borrarse elementos de un presupuesto certificado";
    for (const char *codigo : {"00", "01", "A"}) {
        // Clearing on each pass lets the size check prove that every refusal shows exactly one
        // message, and no confirmation question before it.
        o.prompt.clear();
        ASSERT_TRUE(p.locate("CODIGO", {codigo}));
        EXPECT_THROW(p.deleteRecord(), data::AbortError) << codigo;
        ASSERT_EQ(o.prompt.entries().size(), 1u);
        EXPECT_EQ(o.prompt.entries()[0].text, refused);
        EXPECT_EQ(o.prompt.entries()[0].caption, "Error de Datos");
    }
    EXPECT_EQ(o.dm->PresupCalculs->recordCount(), 4);

    // An item nothing was certified on may go.
    o.prompt.clear();
    // The answer has to be queued before the deletion, because the question is asked inside
    // deleteRecord.
    o.prompt.answer(data::Answer::Yes);
    ASSERT_TRUE(p.locate("CODIGO", {"B"}));
    p.deleteRecord();
    EXPECT_EQ(o.prompt.texts(), QStringList{"¿ Desea eliminar la partida seleccionada ?"});
    EXPECT_FALSE(espejo(o, {"0001", "01", 9, 20.0}));
}

TEST(BudgetDeletion, ChapterTakesItsBranchLinesAndMirrorsOfItsBudgetOnly)
{
    Obra o;
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 2, "01", "01.001", 10, "0000", 1, 0, 0, 0, "01");
    o.fila("0001", 9, "01", "A", 10, "0001");
    o.fila("0001", 9, "01.001", "B", 10, "0001");
    o.fila("0001", 1, "00", "02", 11);
    o.fila("0001", 9, "02", "C", 10, "0001");
    o.fila("0002", 1, "00", "01", 1);
    o.fila("0002", 9, "01", "D", 10, "0001");
    o.linea("0001", "01", "0001", "0", 1, 1, 0);
    o.medicion("0001", "01.001", "0001", 3);
    o.linea("0002", "01", "0001", "0", 1, 1, 0);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    // The walk must cover both budgets, otherwise the rows of 0002 would have no mirrors and the
    // count of 2 further down could not hold.
    p.cancelRange();
    for (p.first(); !p.eof(); p.next())   // mirrors for every row
        cambia(p, "DENOMPRE", str(p, "CODIGO") + "·");

    // Code 01 exists in both budgets, so the row is chosen by budget and code together; a locate
    // on CODIGO alone could land on the wrong one.
    o.enPresup("0001", "01");
    o.prompt.answer(data::Answer::No);
    // Answering No aborts the deletion by exception, and it must happen before anything is
    // removed: all six rows of 0001 are still there.
    EXPECT_THROW(p.deleteRecord(), data::AbortError);
    EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE", {"0001"}), 6);

    o.prompt.answer(data::Answer::Yes);
    p.deleteRecord();
    EXPECT_EQ(o.prompt.texts().last(), "¿ Desea eliminar el capítulo seleccionado ?");
    EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE", {"0001"}), 2);   // 02 and C
    EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE", {"0002"}), 2);
    EXPECT_EQ(o.cuenta(*o.dm->CertificAux, "NUMPRE", {"0001"}), 2);
    EXPECT_EQ(o.cuenta(*o.dm->CertificAux, "NUMPRE", {"0002"}), 2);
    EXPECT_EQ(o.cuenta(*o.dm->DescompuestoAux, "NUMPRE", {"0001"}), 0);
    // The line of 0002 has the same chapter and item codes as the one just deleted in 0001, so it
    // survives only if the budget number is part of the match.
    EXPECT_EQ(o.cuenta(*o.dm->DescompuestoAux, "NUMPRE", {"0002"}), 1);
    // The measurement belonged to B, two levels below the deleted chapter, so a zero here shows
    // that the details go for the whole branch and not just for direct children.
    EXPECT_EQ(o.cuenta(*o.dm->MedicionAux, "NUMPRE", {"0001"}), 0);
    // A confirmed deletion leaves this at -1, unlike the deletion under tag 1 tested further down,
    // which leaves the record number of the deleted row.
    EXPECT_EQ(o.dm->RegistroBorrado, -1);
}

TEST(BudgetDeletion, ChapterWithoutAWindowStillTakesItsBranch)
{
    Obra o(false);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 9, "01", "A", 10, "0001");
    o.fila("0001", 1, "00", "02", 11);
    o.enPresup("0001", "01");
    o.prompt.answer(data::Answer::Yes);
    o.dm->Presup->deleteRecord();
    // The one row left is chapter 02: item A went with its chapter although no window was there.
    EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE", {"0001"}), 1);
}

TEST(BudgetDeletion, ByProgramAsksNothingAndKeepsTheBranch)
{
    Obra o(false);
    o.fila("0001", 9, "01", "A", 10, "0001");
    o.fila("0001", 9, "01", "B", 20, "0002");
    o.linea("0001", "01", "0001", "0", 1, 1, 0);
    o.medicion("0001", "01", "0001", 2);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    p.setRange({"0001"});
    ASSERT_TRUE(p.locate("CODIGO", {"A"}));
    cambia(p, "DENOMPRE", "x");
    // Taken before the deletion, since afterwards the cursor no longer stands on the deleted row
    // and the number could not be read.
    const uint32_t r = p.recNo();
    // Tag 1 marks the deletion as made by the program, so no question appears and no answer is
    // queued. The tag is set back to 0 straight after, or later deletions on this table would go
    // unasked too.
    p.setTag(1);
    p.deleteRecord();
    p.setTag(0);
    EXPECT_TRUE(o.prompt.texts().isEmpty());
    EXPECT_EQ(o.dm->RegistroBorrado, int(r));
    // Skipping the question does not skip the clean-up: the mirror, the line and the measurement
    // of A are all gone, while its sibling B stays as the one remaining row.
    EXPECT_FALSE(espejo(o, {"0001", "01", 9, 10.0}));
    EXPECT_EQ(o.cuenta(*o.dm->DescompuestoAux, "NUMPRE", {"0001"}), 0);
    EXPECT_EQ(o.cuenta(*o.dm->MedicionAux, "NUMPRE", {"0001"}), 0);
    EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE", {"0001"}), 1);
}

TEST(BudgetDeletion, OtherViewsTakeTheMirrorAlong)
{
    Obra o(false);
    o.fila("0001", 9, "01", "A", 10, "0001");
    o.fila("0001", 9, "01", "B", 20, "0002");
    data::Table &p = *o.dm->Presup;
    p.refresh();
    for (p.first(); !p.eof(); p.next())
        cambia(p, "DENOMPRE", "x");
    // The line belongs to A, not to B, so the count at the end tests the deletion through
    // PresupAux.
    o.linea("0001", "01", "0001", "0", 1, 1, 0);

    ASSERT_TRUE(o.dm->PointerPresup->locate("CODIGO", {"B"}));
    o.dm->PointerPresup->deleteRecord();
    EXPECT_FALSE(espejo(o, {"0001", "01", 9, 20.0}));

    // Any range or filter still set on PresupAux is removed, as it could hide A from the locate.
    o.dm->PresupAux->cancelRange();
    o.dm->PresupAux->setFiltered(false);
    ASSERT_TRUE(o.dm->PresupAux->locate("CODIGO", {"A"}));
    o.dm->PresupAux->deleteRecord();
    EXPECT_FALSE(espejo(o, {"0001", "01", 9, 10.0}));
    EXPECT_EQ(o.cuenta(*o.dm->DescompuestoAux, "NUMPRE", {"0001"}), 0);
}

TEST(BudgetDeletion, BudgetRootTakesTheWholeBudget)
{
    Obra o(false);
    o.fila("0001", 0, "00", "00", 0);
    o.fila("0001", 1, "00", "01", 1);
    o.fila("0001", 2, "01", "01.001", 10);
    o.fila("0001", 9, "01.001", "A", 10, "0001");
    o.fila("0002", 0, "00", "00", 0);
    o.fila("0002", 9, "01", "B", 10, "0001");
    // The root has code 00, which is also the parent code of chapter 01 and of the root itself, so
    // the branch to delete starts from a row that is its own parent.
    o.enPresup("0001", "00");
    o.prompt.answer(data::Answer::Yes);
    o.dm->Presup->deleteRecord();
    EXPECT_EQ(o.prompt.texts(), QStringList{"¿ Desea eliminar el capítulo seleccionado ?"});
    EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE", {"0001"}), 0);
    // The root and item B of the other budget remain, although that root has the same codes as the
    // deleted one.
    EXPECT_EQ(o.cuenta(*o.dm->PresupCalculs, "NUMPRE", {"0002"}), 2);
}

TEST(BudgetPosting, InsertionRemembersTheCurrentRow)
{
    Obra o(false);
    o.fila("0001", 9, "01", "A", 30, "0003");
    o.fila("0001", 1, "00", "07", 70);
    data::Table &p = *o.dm->Presup;
    p.refresh();
    ASSERT_TRUE(p.locate("CODIGO", {"A"}));
    // The reference values are taken from the current row when the insertion starts, not when it
    // is stored: they are checked before the cancel and no new row is ever posted.
    p.append();
    EXPECT_EQ(o.dm->PresupNodo, "0001");
    EXPECT_EQ(o.dm->CapReferencia, "01");
    EXPECT_EQ(o.dm->SubcapReferencia, "0003");
    EXPECT_DOUBLE_EQ(o.dm->OrdenReferencia, 30);
    p.cancel();
    // The bulk mark remembers nothing.
    ASSERT_TRUE(p.locate("CODIGO", {"07"}));
    p.setTag(2);
    p.append();
    p.cancel();
    p.setTag(0);
    EXPECT_DOUBLE_EQ(o.dm->OrdenReferencia, 30);
}

TEST(BudgetClosing, EveryViewOfTheBudgetRowsAndLinesRefusesAClosedBudget)
{
    Obra o(false);
    o.fila("0001", 0, "00", "00", 0);
    o.fila("0001", 1, "00", "01", 10);
    o.fila("0001", 9, "01", "A", 10, "0001", 1, 5);
    o.linea("0001", "01", "0001", "0", 5, 1, 0);
    o.medicion("0001", "01", "0001", 1);
    // The record number of the root is kept because both roots have identical codes; it serves as
    // the bookmark for locking budget 0002.
    const uint32_t raiz = o.fila("0002", 0, "00", "00", 0);
    o.fila("0002", 1, "00", "01", 10);
    o.fila("0002", 9, "01", "B", 10, "0001", 1, 7);
    o.linea("0002", "01", "0001", "0", 7, 1, 0);
    o.medicion("0002", "01", "0001", 1);
    // Locked: its root row carries the state and still takes changes.
    data::Table &calc = *o.dm->PresupCalculs;
    calc.gotoBookmark(raiz);
    cambia(calc, "LOCK", true);

    const QString refusal = "No se puede modificar un presupuesto Anulado o Bloqueado. Presupuesto 0002";
    // Tries one change or deletion and returns the outcome as text: the error message if refused,
    // an empty string if accepted. A missing row gives "no row", which matches neither
    // expectation, so a view without suitable rows fails the test instead of passing by accident.
    auto refused = [&](data::Table &t, const QString &numpre, bool borrar) {
        data::CursorGuard keep(t);
        t.cancelRange();
        t.setFiltered(false);
        // Views with a NIVEL field must offer an item row, level 9, because the root still takes
        // changes in a locked budget. Tables without that field are searched by budget number
        // alone.
        for (t.first(); !t.eof(); t.next())
            if (str(t, "NUMPRE").trimmed() == numpre && (t.findField("NIVEL") == nullptr || t.fieldByName("NIVEL").asInteger() == 9))
                break;
        if (t.eof())
            return QString("no row");
        try {
            if (borrar) {
                t.deleteRecord();
            } else {
                t.edit();
                t.fieldByName("ORDEN").setAsFloat(99);
                t.post();
            }
        } catch (const data::DataError &e) {
            // The refusal may come after edit has begun, so the pending edit is cancelled to leave
            // the table usable for the next attempt.
            if (t.editing())
                t.cancel();
            return e.message();
        }
        return QString();
    };
    // Three views of the budget rows and the two line tables, each tried separately, since a guard
    // on one view says nothing about the others. The accepted change really is written, so the
    // rows of 0001 keep order 99; the checks below do not depend on it.
    for (data::Table *t : {o.dm->PresupAux, o.dm->PointerPresup, o.dm->CapitulosPresup, o.dm->MedicionAux, o.dm->DescompuestoAux}) {
        SCOPED_TRACE(t->name().toStdString());
        EXPECT_EQ(refused(*t, "0002", false), refusal);
        EXPECT_EQ(refused(*t, "0002", true), refusal);
        // The open budget takes the same change.
        EXPECT_EQ(refused(*t, "0001", false), QString());
    }
    // The refused deletions must have removed nothing: root, chapter and item of 0002 are still
    // there, along with its measurement and its line.
    EXPECT_EQ(o.cuenta(*o.dm->PresupAux, "NUMPRE", {"0002"}), 3);
    EXPECT_EQ(o.cuenta(*o.dm->MedicionAux, "NUMPRE", {"0002"}), 1);
    EXPECT_EQ(o.cuenta(*o.dm->DescompuestoAux, "NUMPRE", {"0002"}), 1);

    // The works card's industrial benefit: the shown budget's rows only, and never a closed one.
    o.dm->AplicaBeneficioIndustrial("0001", 12);
    EXPECT_EQ(o.cuenta(*o.dm->PresupAux, "NUMPRE;BENIND", {"0001", 12}), 3);
    // The same count without the budget number: as all three matches belong to 0001, no row of
    // another budget received the 12.
    EXPECT_EQ(o.cuenta(*o.dm->PresupAux, "BENIND", {12}), 3);
    EXPECT_FALSE(o.dm->PresupAux->hasRange()) << "later passes over the view see every budget";
    EXPECT_THROW(o.dm->AplicaBeneficioIndustrial("0002", 12), data::DataError);
    // The root by itself would accept the change, so a pass going row by row could alter it before
    // being refused at the next row. A count of 0 shows that nothing was left written.
    EXPECT_EQ(o.cuenta(*o.dm->PresupAux, "NUMPRE;BENIND", {"0002", 12}), 0) << "not even its root row";
}
