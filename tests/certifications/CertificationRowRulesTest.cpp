// The row rules of the certification tables, driven through the works module's datasets as the
// certification window drives them: numbering of new rows, re-sums, delete guards.

#include "CertSupport.h"

#include "data/MemTable.h"

#include <gtest/gtest.h>

using namespace certtest;

namespace {

// A new row of Certific as the window makes one: the level chosen, posted with a text.
QString nuevaFila(Obra &o, int nivel, const QString &padre, int nivelSub = 0)
{
    // The window, the level and the parent are set before append(), because the new row takes its
    // level, parent and number from them.
    o.conVentana();
    o.ventana.nivelNuevo = nivel;
    o.estado().PresupCertActual = QStringLiteral("0001");
    o.estado().CodigoPadre = padre;
    o.estado().NivelCertActual = nivelSub;
    data::Table &c = *o.dm->Certific;
    c.append();
    c.fieldByName("DENOMPRE").setAsString("Nueva");
    // The code is read before post(), so it is already given while the row is being inserted.
    // Chapters carry it in CODIGO; an item has CODIGO empty and its number in SUBCAP, such as
    // "0001".
    const QString codigo = s(c, "CODIGO").isEmpty() ? s(c, "SUBCAP") : s(c, "CODIGO");
    c.post();
    return codigo;
}

} // namespace

TEST(CertificationRowRules, FirstLevelChaptersTakeTheNextFreeNumber)
{
    Obra o;
    EXPECT_EQ(nuevaFila(o, 1, {}), "01");
    EXPECT_DOUBLE_EQ(n(*o.dm->Certific, "ORDEN"), 10);
    // A first-level chapter has no parent passed in: its MASTER is its own code, and after the
    // post CodigoPadre holds that code too.
    EXPECT_EQ(s(*o.dm->Certific, "MASTER"), "01");
    EXPECT_DOUBLE_EQ(n(*o.dm->Certific, "CANTCERT"), 1);
    EXPECT_EQ(o.estado().CodigoPadre, "01");
    EXPECT_EQ(o.ventana.focos, 1);
    // The new row got its node in the window's tree.
    EXPECT_EQ(o.ventana.nodos.value(o.dm->Certific->recNo()), "01 - Nueva");
    EXPECT_EQ(o.ventana.imagenes.value(o.dm->Certific->recNo()), 1);
    EXPECT_EQ(o.ventana.suspensiones, 0);

    EXPECT_EQ(nuevaFila(o, 1, {}), "02");
    EXPECT_EQ(nuevaFila(o, 1, {}), "03");
    EXPECT_DOUBLE_EQ(n(*o.dm->Certific, "ORDEN"), 30);

    // "04" is already used by a row of the budget: the next free number.
    o.certificacion("0001", 9, "04", "P", 1, "0001");
    // The row was added behind the open datasets, so they are refreshed before the next number is
    // asked for.
    o.refresca();
    EXPECT_EQ(nuevaFila(o, 1, {}), "05");
    // ORDEN does not follow the code: chapter 05 is the fourth chapter, so it comes ten after 30,
    // at 40 and not 50. The level 9 row using "04" has no part in it.
    EXPECT_DOUBLE_EQ(n(*o.dm->Certific, "ORDEN"), 40);
}

TEST(CertificationRowRules, SubChaptersCountTheirBudgetOnlyAndSkipCodesInUse)
{
    Obra o;
    o.certificacion("0001", 1, "00", "02", 20, "0000", 1);
    o.certificacion("0001", 2, "02", "02.001", 10, "0000", 1);
    o.certificacion("0001", 2, "02", "02.002", 20, "0000", 1);
    o.certificacion("0002", 2, "02", "02.003", 10, "0000", 1);   // another budget
    o.refresca();
    // Two sub-chapters under 02 in budget 0001 make this the third, 02.003, and ORDEN goes from 20
    // to 30. The 02.003 of budget 0002 is neither counted nor taken as a code in use.
    EXPECT_EQ(nuevaFila(o, 2, "02", 2), "02.003");
    EXPECT_DOUBLE_EQ(n(*o.dm->Certific, "ORDEN"), 30);
    EXPECT_EQ(s(*o.dm->Certific, "CAP"), "02");
    EXPECT_EQ(s(*o.dm->Certific, "MASTER"), "02");

    // A gap left by a deleted sub-chapter: counting gives 02.003 again, which is taken.
    Obra g;
    g.certificacion("0001", 1, "00", "02", 20, "0000", 1);
    g.certificacion("0001", 2, "02", "02.001", 10, "0000", 1);
    g.certificacion("0001", 2, "02", "02.003", 30, "0000", 1);
    g.refresca();
    EXPECT_EQ(nuevaFila(g, 2, "02", 2), "02.004");
}

// An item's SUBCAP is its ORDEN padded to four digits. The first item of a chapter gets 1, not 10,
// and a later one the last ORDEN plus 10: 1 gives 0001, then 11 gives 0011.
TEST(CertificationRowRules, ItemsAreNumberedTenApartAfterTheLastRowOfTheirChapter)
{
    Obra o;
    o.presupuesto("0001", 1, "00", "01", 10, "0000");
    // Its 4 and 12 differ from the 3 and 9 of the item under 01.001, so taking auxiliary means and
    // profit from the wrong chapter would show.
    o.presupuesto("0001", 9, "01.009", "Q", 1, "0001", 1, 5, 4, 12);   // another chapter's item
    o.certificacion("0001", 1, "00", "01", 10, "0000", 1);
    o.presupuesto("0001", 2, "01", "01.001", 10, "0000");
    o.certificacion("0001", 2, "01", "01.001", 10, "0000", 1);
    // This budget item stands at ORDEN 5, yet the new row below starts at 1: the budget lends its
    // percentages, not its numbering.
    o.presupuesto("0001", 9, "01.001", "R", 5, "0005", 1, 5, 3, 9);
    o.refresca();
    // Nothing under 01.001 in the certification yet: 0001 / 1, auxiliary means and profit of
    // the budget's first row under it.
    EXPECT_EQ(nuevaFila(o, 9, "01.001"), "0001");
    data::Table &c = *o.dm->Certific;
    EXPECT_DOUBLE_EQ(n(c, "ORDEN"), 1);
    EXPECT_DOUBLE_EQ(n(c, "MEDAUX"), 3);
    EXPECT_DOUBLE_EQ(n(c, "BENIND"), 9);
    EXPECT_EQ(s(c, "NIVEL"), "9");
    EXPECT_EQ(s(c, "NOBRA"), kObra);
    // Picture 2 marks an item in the tree; the chapter made in the first test got picture 1.
    EXPECT_EQ(o.ventana.imagenes.value(c.recNo()), 2);
    EXPECT_EQ(nuevaFila(o, 9, "01.001"), "0011");
    EXPECT_DOUBLE_EQ(n(c, "ORDEN"), 11);
    EXPECT_DOUBLE_EQ(n(c, "MEDAUX"), 3);
}

TEST(CertificationRowRules, DeletingARowOfTheBudgetIsRefusedAndAnExtraRowTakesItsDetails)
{
    Obra o;
    // A is in the budget and in the certification under the same key, while X is in the
    // certification only. That difference decides between refusal and question.
    o.presupuesto("0001", 9, "01", "A", 1, "0001", 10, 100);
    o.certificacion("0001", 9, "01", "A", 1, "0001", 3, 100);
    o.certificacion("0001", 9, "01", "X", 11, "0011", 2, 10);
    o.cantidad("0001", "01", "01", "0011", 11, 1, 2);
    o.escribe("MEDICERT.DBF", {{"NUMPRE", "0001"}, {"MASTER", "01"}, {"CAP", "01"}, {"SUBCAP", "0011"}, {"ORDEN", 11.0},
                               {"NUMCERT", 1}, {"CANT", 2.0}});
    o.escribe("DESCOMP.DBF", {{"NPRE", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"SUBCAP", "0011"}, {"ORDEN", 10.0},
                              {"PRECIO", 10.0}, {"CANT", 1.0}});
    // Both items keep their lines in DESCOMP.DBF. This one shares budget and MASTER with the line
    // of X and differs in SUBCAP, so a deletion that ignored SUBCAP would take it as well.
    o.escribe("DESCOMP.DBF", {{"NPRE", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"SUBCAP", "0001"}, {"ORDEN", 10.0},
                              {"PRECIO", 100.0}, {"CANT", 1.0}});
    o.refresca();

    data::Table &c = o.enCertific("0001", "A");
    // A refusal leaves deleteRecord() as an AbortError, after the message has been shown, and the
    // row stays. No window has been set up yet, so the guard does not depend on one.
    EXPECT_THROW(c.deleteRecord(), data::AbortError);
    EXPECT_EQ(o.prompt.texts().value(0), "No se puede borrar una partida que se encuentra en el Presupuesto");
    EXPECT_EQ(o.cuenta("CODCERT.DBF"), 2);

    o.conVentana();
    o.ventana.pieCertificado = 371.90;
    o.enCertific("0001", "X");
    // The record number is kept before the deletion, since the tree's nodes are keyed by it and
    // the cursor no longer stands on X afterwards.
    const uint32_t recno = c.recNo();
    o.ventana.nodos[recno] = "X";
    // Answering No ends in the same AbortError as a refusal, so callers see one kind of stop for
    // both.
    o.prompt.answer(data::Answer::No);
    EXPECT_THROW(c.deleteRecord(), data::AbortError);
    EXPECT_EQ(o.cuenta("CODCERT.DBF"), 2);
    o.prompt.answer(data::Answer::Yes);
    c.deleteRecord();
    // The prompt keeps its texts in order: 0 is the refusal for A, 1 the question answered No, 2
    // the one answered Yes.
    EXPECT_EQ(o.prompt.texts().value(2), "¿ Desea eliminar la partida de la certificación ?");
    EXPECT_EQ(o.cuenta("CODCERT.DBF"), 1);
    EXPECT_EQ(o.cuenta("RESCERT.dbf"), 0);
    EXPECT_EQ(o.cuenta("MEDICERT.DBF"), 0);
    // Its own decomposition line went; the budget item's stayed.
    EXPECT_EQ(o.cuenta("DESCOMP.DBF"), 1);
    EXPECT_FALSE(o.ventana.nodos.contains(recno));
    // X was worth 2 units at 10, so the footer falls from 371.90 to 351.90.
    EXPECT_EQ(o.ventana.total, "351,90");
    EXPECT_EQ(o.estado().RegCertBorrado, -1);

    // In bulk (the restart), a row of the budget goes without a question and keeps the
    // budget's decomposition.
    o.enCertific("0001", "A");
    {
        // The tag is held at 1 for this block, and the deletion has to run inside it: the same
        // deleteRecord() on A threw above without the tag.
        data::TagGuard<data::Dataset> bulk(c, 1);
        c.deleteRecord();
    }
    EXPECT_EQ(o.cuenta("CODCERT.DBF"), 0);
    EXPECT_EQ(o.cuenta("DESCOMP.DBF"), 1);
}

TEST(CertificationRowRules, QuantitiesPerCertificationAreSummedIntoTheItem)
{
    Obra o;
    o.certificacion("0001", 9, "01", "A", 1, "0001", 0, 10);
    o.refresca();
    data::Table &c = o.enCertific("0001", "A");
    data::Table &r = *o.dm->ResCert;
    for (auto [numcert, cant] : {std::pair{1, 5.0}, {2, 3.0}}) {
        r.append();
        EXPECT_DOUBLE_EQ(n(r, "CANT"), 0);
        r.fieldByName("NUMCERT").setAsInteger(numcert);
        r.fieldByName("NIVEL").setAsInteger(9);
        r.fieldByName("ORDEN").setAsFloat(1);
        r.fieldByName("CANT").setAsFloat(cant);
        r.post();
    }
    // The rows add up to 5 + 3 = 8, written into the item on which Certific stands. It can be read
    // here without looking the item up again.
    EXPECT_DOUBLE_EQ(n(c, "CANTCERT"), 8);
    o.prompt.clear();
    r.first();
    r.deleteRecord();   // the 5 units of certification 1
    // The item is looked up again before reading: 8 less the 5 deleted leaves 3.
    EXPECT_DOUBLE_EQ(n(o.enCertific("0001", "A"), "CANTCERT"), 3);
    r.refresh();
    r.first();
    r.deleteRecord();
    // With no quantity row left the sum is 0; the item must not keep its last total of 3.
    EXPECT_DOUBLE_EQ(n(o.enCertific("0001", "A"), "CANTCERT"), 0);
}

TEST(CertificationRowRules, MeasurementLinesTakeTheOpenCertificationAndSumIntoTheItem)
{
    // Each pair is a certification number and whether it has been issued; esperado is the number a
    // new measurement line must get.
    struct Caso {
        std::vector<std::pair<int, bool>> certificados;
        int esperado;
    };
    // With no certifications the line goes to number 1. With 1 issued it goes to the next, 2, and
    // with 2 present but still open it goes to that same 2.
    for (const Caso &k : {Caso{{}, 1}, Caso{{{1, true}}, 2}, Caso{{{1, true}, {2, false}}, 2}}) {
        // A fresh works for each case, so that certifications and lines of one case do not reach
        // the next.
        Obra o;
        o.certificacion("0001", 9, "01", "A", 1, "0001", 0, 10);
        for (auto [numcert, emitida] : k.certificados)
            o.certificado("0001", numcert, emitida);
        o.refresca();
        o.enCertific("0001", "A");
        data::Table &m = *o.dm->Medicert;
        m.append();
        // Number, item and date are filled in by append(), before anything is typed into the line.
        EXPECT_EQ(m.fieldByName("NUMCERT").asInteger(), k.esperado);
        EXPECT_EQ(s(m, "SUBCAP"), "0001");
        EXPECT_EQ(m.fieldByName("DATA").asDate(), QDate::currentDate());
        m.fieldByName("CANT").setAsFloat(2);
        m.fieldByName("MED1").setAsFloat(3);
        m.post();
        // 2 units by 3 make 6. The dimensions left blank do not count as zero factors, which would
        // make the product 0.
        EXPECT_DOUBLE_EQ(n(*o.dm->Certific, "CANTCERT"), 6);
    }
}

TEST(CertificationRowRules, DeletingAMeasurementLineLowersItsCertificationAndIsRefusedOnceIssued)
{
    Obra o;
    // The three tables must start in agreement: CANTCERT 10 is the 6 and 4 of the quantity rows,
    // and the measurement lines repeat the same 6 and 4.
    o.certificacion("0001", 9, "01", "A", 1, "0001", 10, 10);
    o.certificado("0001", 1, true);
    o.cantidad("0001", "01", "01", "0001", 1, 1, 6);
    o.cantidad("0001", "01", "01", "0001", 1, 2, 4);
    for (auto [numcert, cant] : {std::pair{1, 6.0}, {2, 4.0}})
        o.escribe("MEDICERT.DBF", {{"NOBRA", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"CAP", "01"}, {"SUBCAP", "0001"},
                                   {"ORDEN", 1.0}, {"NUMCERT", numcert}, {"CANT", cant}});
    o.refresca();
    o.enCertific("0001", "A");
    data::Table &m = *o.dm->Medicert;
    m.first();
    // What follows depends on standing on the issued certification's line, so the test stops here
    // if the order is different.
    ASSERT_EQ(m.fieldByName("NUMCERT").asInteger(), 1);
    // Certification 1 is issued: its lines were billed.
    EXPECT_THROW(m.deleteRecord(), data::AbortError);
    EXPECT_EQ(o.prompt.entries().at(0).caption, "Error");
    EXPECT_EQ(o.cuenta("MEDICERT.DBF"), 2);

    // The refused deletion left the cursor on the first line, so one step reaches the line of
    // certification 2, which is not issued.
    m.next();
    o.prompt.answer(data::Answer::Yes);
    m.deleteRecord();
    EXPECT_EQ(o.prompt.texts().value(1), "¿ Desea eliminar la linea de la Medición de la certificación ? ");
    EXPECT_DOUBLE_EQ(o.valor("RESCERT.dbf", "CANT", [](data::Dataset &r) { return r.fieldByName("NUMCERT").asInteger() == 2; })
                         .toDouble(),
                     0);
    // The 4 units of certification 2 are gone from the 10, and the 6 already issued remain.
    EXPECT_DOUBLE_EQ(n(o.enCertific("0001", "A"), "CANTCERT"), 6);
}

TEST(CertificationRowRules, DecompositionLinesAreOrderedAndPriceTheItem)
{
    Obra o;
    o.certificacion("0001", 9, "01", "X", 11, "0011", 1, 0);
    o.refresca();
    o.enCertific("0001", "X");
    data::Table &d = *o.dm->DescompCert;
    // Adds a line where the cursor stands and returns the ORDEN it was given, so callers place the
    // cursor first. PCOST is half of PRECIO to keep the two sums apart.
    auto linea = [&](double precio, double cant) {
        d.append();
        d.fieldByName("PRECIO").setAsFloat(precio);
        d.fieldByName("PCOST").setAsFloat(precio / 2);
        d.fieldByName("CANT").setAsFloat(cant);
        d.post();
        return n(d, "ORDEN");
    };
    d.last();
    EXPECT_DOUBLE_EQ(linea(10, 1), 10);
    d.last();
    EXPECT_DOUBLE_EQ(linea(20, 1), 20);
    d.last();
    EXPECT_DOUBLE_EQ(linea(5, 2), 30);   // appended after 10 and 20
    d.first();
    d.next();   // on 20: inserted between 10 and 20
    // The line goes in before the current one, at the midpoint of its neighbours: (10 + 20) / 2 =
    // 15.
    EXPECT_DOUBLE_EQ(linea(1, 1), 15);
    d.first();   // before the first line
    // Before the first line the lower neighbour counts as 0, so the midpoint with 10 is 5.
    EXPECT_DOUBLE_EQ(linea(1, 1), 5);
    EXPECT_EQ(d.fieldByName("TIPO").asString(), "0");
    EXPECT_DOUBLE_EQ(n(d, "FACTOR"), 1);
    // The item's prices are the sums of its lines.
    data::Table &c = *o.dm->Certific;
    // PREMOB sums PRECIO by CANT: 10 + 20 + 5 x 2 + 1 + 1 = 42. PREMAT does the same with PCOST,
    // half of each price, and gives 21.
    EXPECT_DOUBLE_EQ(n(c, "PREMOB"), 42);
    EXPECT_DOUBLE_EQ(n(c, "PREMAT"), 21);

    // Deleting every line leaves no price.
    for (int i = 0; i < 5; ++i) {
        d.first();
        // Each deletion asks its own question, so an answer is queued on every turn.
        o.prompt.answer(data::Answer::Yes);
        d.deleteRecord();
    }
    EXPECT_EQ(o.prompt.texts().value(0), "¿ Desea borrar la linea del Descompuesto ?");
    EXPECT_DOUBLE_EQ(n(o.enCertific("0001", "X"), "PREMOB"), 0);
    EXPECT_DOUBLE_EQ(n(*o.dm->Certific, "PREMAT"), 0);
}

TEST(CertificationRowRules, ALineInsertedWhereNoMidpointIsLeftRenumbersItsSiblings)
{
    Obra o;
    o.certificacion("0001", 9, "01", "X", 11, "0011", 1, 0);
    for (double orden : {10.0, 10.001, 10.002})
        o.escribe("DESCOMP.DBF", {{"NPRE", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"SUBCAP", "0011"},
                                  {"ORDEN", orden}, {"PRECIO", orden}, {"CANT", 1.0}});
    o.refresca();
    o.enCertific("0001", "X");
    data::Table &d = *o.dm->DescompCert;
    d.first();
    d.next();   // on 10.001: no room between 10.000 and 10.001 at three decimals
    // The midpoint would be 10.0005, which at three decimals falls on one of its neighbours, so
    // the lines have to be renumbered before the new one can have a place.
    d.append();
    d.fieldByName("DESCLINEA").setAsString("Nueva");
    d.post();
    std::vector<std::pair<double, QString>> lineas;
    for (d.first(); !d.eof(); d.next())
        lineas.push_back({n(d, "ORDEN"), s(d, "DESCLINEA")});
    ASSERT_EQ(lineas.size(), 4u);
    EXPECT_DOUBLE_EQ(lineas[0].first, 10);
    // The old lines become 10, 20 and 30, and the new one takes the midpoint 15. It keeps the
    // place asked for, between the first line and the one that was at 10.001.
    EXPECT_DOUBLE_EQ(lineas[1].first, 15);
    EXPECT_EQ(lineas[1].second, "Nueva");
    EXPECT_DOUBLE_EQ(lineas[2].first, 20);
    EXPECT_DOUBLE_EQ(lineas[3].first, 30);
}

TEST(CertificationRowRules, AfterAnEditTheWindowShowsTheNewTotals)
{
    Obra o;
    // 100 with 2 % auxiliary means and 15 % profit is 100 x 1.02 x 1.15 = 117.30 a unit. Ten units
    // give the budget footer of 1173, and the one unit certified gives 117.30.
    o.presupuesto("0001", 9, "01", "A", 1, "0001", 10, 100, 2, 15);
    o.certificacion("0001", 9, "01", "A", 1, "0001", 1, 100, 2, 15);
    o.refresca();
    o.conVentana();
    o.ventana.piePresupuesto = 1173;
    o.ventana.pieCertificado = 117.30;
    data::Table &c = o.enCertific("0001", "A");
    o.ventana.nodos[c.recNo()] = "viejo";
    c.edit();
    c.fieldByName("CANTCERT").setAsFloat(3);
    c.fieldByName("DENOMPRE").setAsString("Solera");
    c.post();
    // Going from 1 to 3 units adds 2 x 117.30 = 234.60. The footer becomes 117.30 + 234.60 =
    // 351.90, which is 30 % of 1173.
    EXPECT_NEAR(o.estado().DifTotalCert, 234.60, 1e-9);
    EXPECT_EQ(o.ventana.total, "351,90");
    EXPECT_EQ(o.ventana.porEjec, "30,00");
    // An item's node shows the name alone, without the code that a chapter's node puts before it.
    EXPECT_EQ(o.ventana.nodos.value(c.recNo()), "Solera");
    EXPECT_NEAR(o.ventana.certSel, 351.90, 1e-9);
    EXPECT_NEAR(o.ventana.presSel, 1173.00, 1e-9);
    EXPECT_FALSE(o.estado().NuevaLineaCert);
}

TEST(CertificationRowRules, ATypedPriceBaseCodeBringsItsPricesAndReplacesTheWholeDecomposition)
{
    Obra o;
    o.certificacion("0001", 9, "01", "X", 11, "0011", 1, 0);
    for (double orden : {10.0, 20.0, 30.0})
        o.escribe("DESCOMP.DBF", {{"NPRE", kObra}, {"NUMPRE", "0001"}, {"MASTER", "01"}, {"SUBCAP", "0011"},
                                  {"ORDEN", orden}, {"PRECIO", 1.0}, {"CANT", 1.0}});
    o.refresca();

    data::MemTable partidas("Partidas"), base("DBPartidas"), lineas("DBDescomp");
    partidas.addField("CODIGO", xbase::FieldType::Character, 15);
    partidas.addField("CAP", xbase::FieldType::Character, 3);
    partidas.createTable();
    // The structures are copied from the works module's own tables, so the fields of the base
    // match those of the rows it fills.
    base.createFrom(*o.dm->PresupAux);
    lineas.createFrom(*o.dm->DescompuestoAux);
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
    // The base is passed as pointers to these local tables, so they must stay alive for as long as
    // codes are typed against it.
    o.dm->BasePrecios = {&partidas, nullptr, &base, &lineas, true, true};

    data::Table &c = o.enCertific("0001", "X");
    o.dm->DescompCert->first();
    o.dm->DescompCert->next();   // the grid stands on the second line
    // The answer is queued before the code is typed: the question comes from setting CODIGO, not
    // from the post.
    o.prompt.answer(data::Answer::Yes);
    c.edit();
    c.fieldByName("CODIGO").setAsString("E02");
    EXPECT_EQ(o.prompt.texts().value(0), "El descompuesto del precio no está vacio. \r\n¿ Desea sobreescribirlo ?");
    EXPECT_EQ(s(c, "DENOMPRE"), "Excavación a máquina");
    EXPECT_EQ(s(c, "DESC1"), "Texto largo");
    // 9.75 is the price in the base and also its single line, 0.5 x 19.5, so the item's price and
    // its new decomposition agree.
    EXPECT_DOUBLE_EQ(n(c, "PREMOB"), 9.75);
    EXPECT_EQ(c.fieldByName("PREMOB").tag(), 0);
    c.post();
    // Every old line went, not only those from the grid's line on.
    EXPECT_EQ(o.cuenta("DESCOMP.DBF"), 1);
    // The one line left must be the base's and not a survivor of the old three. Character fields
    // of a DBF are padded with blanks, hence the trimming.
    EXPECT_EQ(o.valor("DESCOMP.DBF", "CODIGO", [](data::Dataset &) { return true; }).toString().trimmed(), "MO001");

    // No keeps the lines as they are.
    o.prompt.answer(data::Answer::No);
    c.edit();
    c.fieldByName("CODIGO").setAsString("E02");
    c.post();
    // Still one line: had the base's line been added despite the No, there would be two.
    EXPECT_EQ(o.cuenta("DESCOMP.DBF"), 1);
}

TEST(CertificationRowRules, ATypedLineCodeFindsTheMaterialAndTakesTheBudgetsPrice)
{
    Obra o;
    o.certificacion("0001", 9, "01", "X", 11, "0011", 1, 0);
    data::Table &m = *o.materiales;
    // One material has a numeric code filled with zeros to 15 digits and no second code; the other
    // can also be found by its second code, C-42.
    for (auto [codi, codi2, pvp] : {std::tuple{"000000000000123", "", 4.0}, {"CEM42", "C-42", 6.0}}) {
        m.append();
        m["CODI"].setAsString(codi);
        m["CODI2"].setAsString(codi2);
        m["DESCRIPCIO"].setAsString(QStringLiteral("Material %1").arg(codi));
        m["PVP1"].setAsFloat(pvp);
        m["PCOSTE"].setAsFloat(pvp / 2);
        m["TIPO"].setAsString("1");
        m.post();
    }
    // Only CEM42 has a price in the budget's totals, 5.5 against the 6 of the material's own
    // record, so the result shows which of the two was used.
    o.escribe("TOTALES.DBF", {{"NUMPRE", "0001"}, {"CODIGO", "CEM42"}, {"PRECIO", 5.5}, {"PCOST", 3.0}});
    o.refresca();
    o.enCertific("0001", "X");
    data::Table &d = *o.dm->DescompCert;
    struct Caso {
        const char *tecleado, *codigo;
        double precio;
    };
    // 123 is filled with zeros to find its material, which has no budget price and so costs its
    // own 4. C-42 is replaced by the main code CEM42 at the budget's 5.5. ZZ matches nothing and
    // stays as typed, at price 0.
    for (const Caso &k : {Caso{"123", "000000000000123", 4.0}, Caso{"C-42", "CEM42", 5.5}, Caso{"ZZ", "ZZ", 0}}) {
        SCOPED_TRACE(k.tecleado);
        d.last();
        d.append();
        d.fieldByName("CODIGO").setAsString(k.tecleado);
        EXPECT_EQ(s(d, "CODIGO"), k.codigo);
        EXPECT_DOUBLE_EQ(n(d, "PRECIO"), k.precio);
        // The search runs when the code is set, so nothing needs storing; cancelling leaves the
        // item without lines for the next case.
        d.cancel();
    }
}
