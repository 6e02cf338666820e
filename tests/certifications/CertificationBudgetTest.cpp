// Bringing a certification back in line with its budget (refresh, restart, recalculation,
// texts update, item refresh) and the amount of one certification.

#include "CertSupport.h"

#include "certifications/CertificacionPresupuesto.h"

#include <gtest/gtest.h>

using namespace certtest;
using namespace certifications;

namespace {

// Budget 0001: root, chapter 01 with items A (certified) and B; budget 0002: root and chapter.
struct Obras : Obra {
    // Only budget rows are written, so the certification rows a test finds come from the function
    // it calls or from the test itself.
    Obras()
    {
        presupuesto("0001", 0, "00", "00", 0, "0000");
        presupuesto("0001", 1, "00", "01", 10, "0000");
        presupuesto("0001", 9, "01", "A", 1, "0001", 10, 100, 2, 15);
        presupuesto("0001", 9, "01", "B", 11, "0011", 5, 40);
        presupuesto("0002", 0, "00", "00", 0, "0000");
        presupuesto("0002", 1, "00", "01", 10, "0000");
        refresca();
    }
    // Budget rows changed by the budget window meanwhile.
    void cambiaPresupuesto(const QString &numpre, const QString &cod, double premob, const QString &denom)
    {
        // A table of its own on the file, not one of the module's datasets, so the functions under
        // test have to pick the change up by themselves.
        data::Table t(*dm->DBObra, "CODPRE.DBF", "P");
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (s(t, "NUMPRE") == numpre && s(t, "CODIGO") == cod) {
                // The walk goes on after a match, so every row with this budget and code gets the
                // same price and text.
                t.edit();
                t.fieldByName("PREMOB").setAsFloat(premob);
                t.fieldByName("DENOMPRE").setAsString(denom);
                t.post();
            }
    }
    std::function<bool(data::Dataset &)> en(const QString &numpre, const QString &cod)
    {
        // Captures by value: the predicate holds its own copies of both strings and can outlive
        // the arguments.
        return [=](data::Dataset &ds) { return s(ds, "NUMPRE") == numpre && s(ds, "CODIGO") == cod; };
    }
};

} // namespace

TEST(CertificationBudget, RefreshBuildsTheTreeAndKeepsWhatIsCertified)
{
    Obras o;
    o.prompt.answer(data::Answer::No);   // every budget
    ASSERT_TRUE(ActualizaArbolPregunta(o, "0001"));
    EXPECT_EQ(o.prompt.entries().at(0).caption, "Aviso");
    // Four rows of budget 0001 and two of budget 0002, since the answer No took in both.
    EXPECT_EQ(o.cuenta("CODCERT.DBF"), 6);
    // A new chapter row starts with a certified quantity of 1, a new item row with 0. Only for
    // items does a quantity other than 0 mean that something was certified.
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "CANTCERT", o.en("0001", "01")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "CANTCERT", o.en("0001", "A")).toDouble(), 0);

    // A is certified; then both items change in the budget.
    {
        data::Table &c = o.enCertific("0001", "A");
        c.setTag(1);
        c.edit();
        c.fieldByName("CANTCERT").setAsFloat(3);
        c.post();
        c.setTag(0);
    }
    o.cambiaPresupuesto("0001", "A", 200, "A nueva");
    o.cambiaPresupuesto("0001", "B", 50, "B nueva");
    o.cambiaPresupuesto("0002", "01", 0, "Capítulo nuevo");
    o.prompt.answer(data::Answer::Yes);   // only the selected budget
    ASSERT_TRUE(ActualizaArbolPregunta(o, "0001"));
    // With 3 certified, A keeps its old price and text although the budget now says 200. B, with
    // nothing certified, takes the new 50.
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "PREMOB", o.en("0001", "A")).toDouble(), 100);
    EXPECT_EQ(o.valor("CODCERT.DBF", "DENOMPRE", o.en("0001", "A")).toString().trimmed(), "A");
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "PREMOB", o.en("0001", "B")).toDouble(), 50);
    // The answer Yes kept the refresh to budget 0001, so the chapter changed in 0002 still shows
    // its old text.
    EXPECT_EQ(o.valor("CODCERT.DBF", "DENOMPRE", o.en("0002", "01")).toString().trimmed(), "01");
    // Still six: a second refresh finds the rows it made before and adds none.
    EXPECT_EQ(o.cuenta("CODCERT.DBF"), 6);

    // Yes and No both go on, with one budget or with all of them; only Cancel gives up and returns
    // false.
    o.prompt.answer(data::Answer::Cancel);
    EXPECT_FALSE(ActualizaArbolPregunta(o, "0001"));
}

TEST(CertificationBudget, AChapterNodeStandsForItsOwnBudget)
{
    Obras o;
    ActualizaArbol(o, "0002");
    data::Table &c = o.enCertific("0002", "01");
    // A chapter's label ("01 - ...") names no budget: the row's own NUMPRE does.
    EXPECT_EQ(PresupuestoDeFila(o, c.bookmark()), "0002");
    o.cambiaPresupuesto("0002", "01", 0, "Movimiento de tierras");
    ActualizaArbol(o, PresupuestoDeFila(o, c.bookmark()));
    // The chapter takes the new text although its certified quantity is not 0: the protection seen
    // for certified items does not cover chapters.
    EXPECT_EQ(o.valor("CODCERT.DBF", "DENOMPRE", o.en("0002", "01")).toString().trimmed(), "Movimiento de tierras");
}

TEST(CertificationBudget, RefreshMakesARowForAChapterCodeReusedAtAnotherLevel)
{
    Obras o;
    ActualizaArbol(o, "0001");
    o.presupuesto("0001", 2, "01", "A", 20, "0000");   // code A again, as a sub-chapter
    ActualizaArbol(o, "0001");
    // The item and the sub-chapter share budget and code and differ in level. Matching by code
    // alone would find the item's row and leave the sub-chapter without one.
    EXPECT_EQ(o.cuenta("CODCERT.DBF", o.en("0001", "A")), 2);
}

TEST(CertificationBudget, QuantitiesFollowTheirItemWhenItsParentChangesAndOthersStay)
{
    Obras o;
    ActualizaArbol(o, "0001");
    // Quantities and a measurement line left under the old parent of item A (its key
    // changed), and quantities of item B, which is still there. A code with a quote in it is
    // matched as any other.
    o.cantidad("0001", "00'1", "01", "0001", 1, 1, 4);
    // Already under the right parent, this row is the control: the repair of A's rows must not
    // move it.
    o.cantidad("0001", "01", "01", "0011", 11, 1, 2);
    // SUBCAP 0001 still ties this line to item A, while its parent and its ORDEN of 7 are out of
    // date.
    o.escribe("MEDICERT.DBF", {{"NUMPRE", "0001"}, {"MASTER", "00'1"}, {"CAP", "01"}, {"SUBCAP", "0001"}, {"ORDEN", 7.0},
                               {"NUMCERT", 1}, {"CANT", 4.0}});
    ActualizaArbol(o, "0001");
    // The lookup goes by SUBCAP, the part of the key that stays the same when the item changes
    // parent.
    EXPECT_EQ(o.valor("RESCERT.dbf", "MASTER", [](data::Dataset &r) { return s(r, "SUBCAP") == "0001"; }).toString().trimmed(), "01");
    EXPECT_EQ(o.valor("MEDICERT.DBF", "MASTER", [](data::Dataset &) { return true; }).toString().trimmed(), "01");
    // The line takes the item's own ORDEN, 1, as well as its parent; correcting MASTER alone would
    // leave the key half old.
    EXPECT_DOUBLE_EQ(o.valor("MEDICERT.DBF", "ORDEN", [](data::Dataset &) { return true; }).toDouble(), 1);
    EXPECT_EQ(o.valor("RESCERT.dbf", "MASTER", [](data::Dataset &r) { return s(r, "SUBCAP") == "0011"; }).toString().trimmed(), "01");
}

TEST(CertificationBudget, RestartAlwaysAsksAndKeepsTypedQuantitiesOnNo)
{
    Obras o;
    ActualizaArbol(o, "0001");
    // X and its decomposition line share SUBCAP 0021, which no budget row has. This is what sets
    // them apart from A's rows when the restart decides what to remove.
    o.certificacion("0001", 9, "01", "X", 21, "0021", 2, 10);   // only in the certification
    o.escribe("DESCOMP.DBF", {{"NPRE", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"SUBCAP", "0021"}, {"ORDEN", 10.0}});
    o.escribe("DESCOMP.DBF", {{"NPRE", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"SUBCAP", "0001"}, {"ORDEN", 10.0}});
    // Quantities of certification 1, typed but not saved: TABCERT has no row yet.
    o.cantidad("0001", "01", "01", "0001", 1, 1, 3);
    o.cantidad("0001", "01", "01", "0021", 21, 1, 2);

    // Empties the log of questions, so that entry 0 below is the one the restart asks.
    o.prompt.clear();
    o.prompt.answer(data::Answer::No);
    EXPECT_FALSE(ReiniciaCertificacion(o, "0001"));
    EXPECT_EQ(o.prompt.texts().value(0), "¿ Desea Reiniciar la Certificación ?");
    // After a No nothing has been touched: both typed quantities and the row of X are still there.
    EXPECT_EQ(o.cuenta("RESCERT.dbf"), 2);
    EXPECT_EQ(o.cuenta("CODCERT.DBF", o.en("0001", "X")), 1);

    o.prompt.answer(data::Answer::Yes);
    EXPECT_TRUE(ReiniciaCertificacion(o, "0001"));
    EXPECT_EQ(o.cuenta("RESCERT.dbf"), 0);
    EXPECT_EQ(o.cuenta("CODCERT.DBF", o.en("0001", "X")), 0);
    // The tree is built again from the budget: root, chapter 01, A and B, without X.
    EXPECT_EQ(o.cuenta("CODCERT.DBF", [](data::Dataset &c) { return s(c, "NUMPRE") == "0001"; }), 4);
    // The budget item's decomposition stays; the certification-only item's went.
    EXPECT_EQ(o.cuenta("DESCOMP.DBF"), 1);
    EXPECT_EQ(o.cuenta("DESCOMP.DBF", [](data::Dataset &l) { return s(l, "SUBCAP") == "0001"; }), 1);
    // The other budget's certification is untouched.
    EXPECT_EQ(o.cuenta("CODCERT.DBF", [](data::Dataset &c) { return s(c, "NUMPRE") == "0002"; }), 0);
}

TEST(CertificationBudget, RecalculationAsksAndKeepsTypedQuantitiesOfTheOpenCertification)
{
    Obras o;
    ActualizaArbol(o, "0001");
    o.certificacion("0001", 9, "01", "X", 21, "0021", 0, 10);
    // Two quantities of the same item, only the first marked as a percentage, so that both the sum
    // and the mark can be checked after the recalculation.
    o.cantidad("0001", "01", "01", "0001", 1, 1, 3, true);
    o.cantidad("0001", "01", "01", "0001", 1, 1, 1);
    o.cantidad("0001", "01", "01", "0021", 21, 1, 2);

    o.prompt.clear();
    o.prompt.answer(data::Answer::No);
    EXPECT_FALSE(RecalculaCertificacion(o, "0001"));
    EXPECT_EQ(o.prompt.texts().value(0), "¿ Desea proceder al recálculo de la certificación ?");

    o.cambiaPresupuesto("0001", "A", 200, "A nueva");
    o.prompt.answer(data::Answer::Yes);
    EXPECT_TRUE(RecalculaCertificacion(o, "0001"));
    // All three quantities survive, where a restart would have removed them.
    EXPECT_EQ(o.cuenta("RESCERT.dbf"), 3);
    // 3 + 1, added up from the quantity rows. One marked row among them is enough to set PORC on
    // the item.
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "CANTCERT", o.en("0001", "A")).toDouble(), 4);
    EXPECT_TRUE(o.valor("CODCERT.DBF", "PORC", o.en("0001", "A")).toBool());
    // Unlike a refresh, the recalculation brings the budget's new price even to an item with
    // certified quantities.
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "PREMOB", o.en("0001", "A")).toDouble(), 200);
    // The row was written with 0 and gets its 2 from RESCERT. Those quantities also keep X in the
    // certification, though no budget row has it.
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "CANTCERT", o.en("0001", "X")).toDouble(), 2);
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "CANTCERT", o.en("0001", "01")).toDouble(), 0);
    // The four rows of the budget plus X.
    EXPECT_EQ(o.cuenta("CODCERT.DBF", [](data::Dataset &c) { return s(c, "NUMPRE") == "0001"; }), 5);
    EXPECT_TRUE(o.valor("RESCERT.dbf", "PORC", [](data::Dataset &r) { return s(r, "SUBCAP") == "0001"; }).toBool());
}

TEST(CertificationBudget, RecalculationWithoutAnyQuantityRebuildsFromTheBudget)
{
    Obras o;
    ActualizaArbol(o, "0001");
    o.certificacion("0001", 9, "01", "X", 21, "0021", 0, 10);
    // With this duplicate and X the certification holds six rows and no quantity at all, so there
    // is nothing typed to preserve.
    o.certificacion("0001", 9, "01", "A", 1, "0001", 0, 100);   // a second row of item A
    o.prompt.answer(data::Answer::Yes);
    EXPECT_TRUE(RecalculaCertificacion(o, "0001"));
    // Back to one row for each budget row: both X and the second A are gone.
    EXPECT_EQ(o.cuenta("CODCERT.DBF", [](data::Dataset &c) { return s(c, "NUMPRE") == "0001"; }), 4);
    EXPECT_EQ(o.cuenta("CODCERT.DBF", o.en("0001", "X")), 0);
}

TEST(CertificationBudget, TextsUpdateAndItemRefreshFollowTheBudget)
{
    Obras o;
    ActualizaArbol(o, "0001");
    o.cantidad("0001", "01", "01", "0001", 1, 1, 3);
    o.cambiaPresupuesto("0001", "A", 150, "Solera");
    o.cambiaPresupuesto("0001", "01", 0, "Cimentación");
    o.prompt.answer(data::Answer::Yes);
    EXPECT_TRUE(ActualizaTextos(o, "0001"));
    EXPECT_EQ(o.valor("CODCERT.DBF", "DENOMPRE", o.en("0001", "A")).toString().trimmed(), "Solera");
    // The update carries the price as well as the text, and does so for an item with a certified
    // quantity, which a refresh would have left at 100.
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "PREMOB", o.en("0001", "A")).toDouble(), 150);
    EXPECT_DOUBLE_EQ(o.valor("CODCERT.DBF", "CANTCERT", o.en("0001", "A")).toDouble(), 3);
    EXPECT_EQ(o.valor("CODCERT.DBF", "DENOMPRE", o.en("0001", "01")).toString().trimmed(), "Cimentación");

    o.cambiaPresupuesto("0001", "B", 60, "Muro");
    // ActualizaPartida takes no code: it works on the row where Certific stands, so the position
    // has to be set first.
    o.enCertific("0001", "B");
    EXPECT_TRUE(ActualizaPartida(o));
    EXPECT_EQ(s(*o.dm->Certific, "DENOMPRE"), "Muro");
    EXPECT_DOUBLE_EQ(n(*o.dm->Certific, "PREMOB"), 60);
    o.enCertific("0001", "01");
    // On a chapter row there is no item to refresh, and the call reports false.
    EXPECT_FALSE(ActualizaPartida(o));
}

TEST(CertificationBudget, AmountOfACertificationFromItsQuantities)
{
    Obra o;
    o.ficha("0002", 13);   // 13 % industrial profit, not in the prices
    // A further 6 % on the net amount, which with the 13 % makes the factor 1.19 used below.
    o.escribe("CONCEPT.DBF", {{"OBRA", kObra.left(6)}, {"NUMPRE", "0002"}, {"ORDEN", 1}, {"PORCEN", 6.0}});
    o.presupuesto("0002", 9, "01", "A", 1, "0001", 200, 100);
    // The certified quantity to origin, equal to the 100 and 12.73 of the two certifications that
    // follow.
    o.certificacion("0002", 9, "01", "A", 1, "0001", 112.73, 100);
    o.cantidad("0002", "01", "01", "0001", 1, 1, 100);
    o.cantidad("0002", "01", "01", "0001", 1, 2, 12.73);
    o.certificado("0002", 1, true, 11900);
    o.certificado("0002", 2, false);
    o.refresca();

    const ImporteCertificacion uno = CalculaImporteCertificacion(o, "0002", 1);
    // 100 x 100, the quantity of certification 1 alone and not the 112.73 to origin.
    EXPECT_NEAR(uno.neto, 10000, 1e-6);
    EXPECT_NEAR(uno.importe, 11900, 1e-6);   // 10,000 + 1,300 + 600
    // Nothing comes before the first certification, so its accumulated total equals its own
    // amount.
    EXPECT_NEAR(uno.totacum, 11900, 1e-6);

    o.prompt.answer(data::Answer::Yes);
    ASSERT_TRUE(RecalculaImporteCertificacion(o, "0002", 2));
    EXPECT_EQ(o.prompt.texts().value(0), "¿ Desea recalcular el importe de la certificación ?");
    data::Table &t = *o.dm->TabCert;
    // The new figures are left in an open edit on the row of certification 2; they are not stored
    // until the caller posts, as this test does below.
    ASSERT_TRUE(t.editing());
    EXPECT_EQ(t.fieldByName("NUMCERT").asInteger(), 2);
    // 112.73 x 100: the row's NETO covers both certifications, while IMPORT is for the second
    // alone.
    EXPECT_DOUBLE_EQ(n(t, "NETO"), 11273.00);   // to origin
    EXPECT_DOUBLE_EQ(n(t, "IMPORT"), 1514.87);   // 1,273.00 x 1.19
    // 11,273.00 x 1.19, which is also the 11,900.00 of the first certification plus 1,514.87.
    EXPECT_DOUBLE_EQ(n(t, "TOTACUM"), 13414.87);
    t.post();
    const ImporteCertificacion dos = CalculaImporteCertificacion(o, "0002", 2);
    // 12.73 x 100. This neto is the certification's own part, unlike the NETO field of its row,
    // which holds 11,273.00.
    EXPECT_NEAR(dos.neto, 1273, 1e-6);
}
