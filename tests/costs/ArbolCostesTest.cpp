// The nodes of the cost selection tree, in cost-structure mode and in budget mode.

#include "CostsFixture.h"

#include "costs/ArbolCostes.h"
#include "costs/EstructuraCostes.h"
#include "works/FiebdcImport.h"
#include "works/FiebdcReader.h"

#include <gtest/gtest.h>

namespace {

using costs_test::kObra;
using costs_test::WorksFolder;
using namespace costs;

// Adds only a formatter to the works folder fixture. The tests write budget rows, build a tree
// from them and read its flat node list, in which each node gives its parent by position.
class CostTree : public WorksFolder {
protected:
    // Turns the node list into one string per node, in list order, so a single comparison checks
    // titles, parents and order. The prefix is the first four characters of the parent's title: a
    // child of "0001 - Vivienda" starts with "0001 > ", and a child of "01 - Cimentación" with "01
    // - > ". A top node (padre below 0) has no prefix.
    static QStringList titles(const ArbolCostes &a)
    {
        QStringList t;
        for (const NodoCoste &n : a.nodos)
            t << (n.padre < 0 ? QString() : a.nodos[n.padre].titulo.left(4) + QStringLiteral(" > ")) + n.titulo;
        return t;
    }
};

TEST_F(CostTree, StructureTreeShowsChaptersAndItemsWhenAsked)
{
    // Chapter 01 ends up with a sub-chapter and two items under it, while 07.1 names a MASTER that
    // no row of the budget answers to.
    smallBudget("0001");
    budget({"0001", "01", "0000", "01", "01.1", "Zapatas", 2, 3});
    budget({"0001", "01", "0000", "07", "07.1", "Sin capítulo", 2, 1});
    SincronizaCostes(*capCost, *presup, kObra);

    const ArbolCostes sin = ArbolEstructura(*capCost, *presup, kObra, {}, false);
    // Six rows were written, but only four nodes are expected: with the last argument false the
    // two level 9 items stay out.
    EXPECT_EQ(titles(sin), QStringList({"0001 - Vivienda", "0001 > 01 - Cimentación", "01 - > 01.1 - Zapatas",
                                        "07.1 - Sin capítulo"}));
    EXPECT_EQ(sin.nodos[3].padre, -1);   // its MASTER names no chapter: a top node, not lost

    const ArbolCostes con = ArbolEstructura(*capCost, *presup, kObra, {}, true);
    QStringList items;
    for (const NodoCoste &n : con.nodos)
        if (n.icono == IconoCoste::Partida) {
            items << n.titulo;
            // A value other than 0 means the node was matched to a row of the budget; 0 is what a
            // node without one carries.
            EXPECT_NE(n.filaPresupuesto, 0u);
            EXPECT_EQ(con.nodos[n.padre].titulo, "01 - Cimentación");
        }
    // Chapter, then the item's place among the rows under the same parent.
    EXPECT_EQ(items, QStringList({"01.002 - Excavación", "01.003 - Hormigón"}));
}

TEST_F(CostTree, StructureTreeOfOneBudgetAndPreselection)
{
    smallBudget("0001");
    smallBudget("0002", {}, "Garaje");
    SincronizaCostes(*capCost, *presup, kObra);
    // The last argument names the chapter to preselect, and preseleccion comes back as a position
    // in nodos: 0 is the root of 0002 and 1 its chapter 01. Budget 0001 must add no node, hence
    // the size of two.
    const ArbolCostes a = ArbolEstructura(*capCost, *presup, kObra, "0002", false, {kObra, "0002", "01"});
    ASSERT_EQ(a.nodos.size(), 2u);
    EXPECT_EQ(a.nodos[0].titulo, "0002 - Garaje");
    EXPECT_EQ(a.preseleccion, 1);
    // An item of the structure the budget no longer has keeps its own description.
    capCost->append();
    (*capCost)["NOBRA"].setValue(kObra);
    (*capCost)["NUMPRE"].setValue("0002");
    (*capCost)["CAP"].setValue("01");
    (*capCost)["SUBCAP"].setValue("0009");
    (*capCost)["MASTER"].setValue("01");
    (*capCost)["NIVEL"].setValue(9);
    (*capCost)["DENOMPRE"].setValue("Partida de coste");
    capCost->post();
    // The row was added to the structure only, so there is no budget row to number it by: its
    // title is the bare description, without the "01.00n - " the other items show.
    const ArbolCostes b = ArbolEstructura(*capCost, *presup, kObra, "0002", true);
    EXPECT_EQ(b.nodos.back().titulo, "Partida de coste");
    EXPECT_EQ(b.nodos.back().filaPresupuesto, 0u);
}

// An imported budget whose chapter's code is not its number ("CAPITULO1" in chapter "01"), with
// ten sub-chapters (one with a sub-chapter of its own): each node of the structure's tree hangs
// from the row its MASTER names, as in the budget.
TEST_F(CostTree, ImportedSubChaptersHangFromTheRowTheyBelongTo)
{
    // One root holds the single chapter CAPITULO1; its decomposition record is left open here, for
    // the loop below to fill with the ten sub-chapters.
    QByteArray bc3 = "~V||FIEBDC-3/2016|Prueba||ANSI|\n~C|OBRA##||Casa de campo||||\n~D|OBRA##|CAPITULO1#\\1\\1\\|\n"
                     "~C|CAPITULO1#||Estructura||||\n~D|CAPITULO1#|";
    for (int i = 1; i <= 10; ++i)
        bc3 += "CAPITULO1." + QByteArray::number(i) + "#\\1\\1\\";
    bc3 += "|\n";
    // Each sub-chapter n gets one item Pn named "Forjado n", so an item's text tells which "Planta
    // n" it belongs to. The first also gets CAPITULO1.1.1, which makes one branch a level deeper.
    for (int i = 1; i <= 10; ++i) {
        const QByteArray n = QByteArray::number(i);
        bc3 += "~C|CAPITULO1." + n + "#||Planta " + n + "||||\n~D|CAPITULO1." + n + "#|P" + n + "\\1\\2\\" +
               (i == 1 ? "CAPITULO1.1.1#\\1\\1\\" : "") + "|\n~C|P" + n + "|m2|Forjado " + n + "|10||0|\n";
    }
    bc3 += "~C|CAPITULO1.1.1#||Escalera||||\n~D|CAPITULO1.1.1#|P11\\1\\3\\|\n~C|P11|ud|Peldaño|5||0|\n";
    works::FiebdcImportTables tablas(*conn);
    tablas.open();
    works::ImportaPresupuestoFIEBDC(tablas, kObra, FiebdcReader::Read(bc3, "casa.bc3"), {});
    // The import wrote through its own set of tables, so presup has to read the rows again before
    // the structure is built from it.
    presup->refresh();
    RefrescaCostes(*capCost, *presup, nullptr, kObra);

    // The chapters must hang alike whether or not the items are listed, so both modes go through
    // the same checks.
    for (const bool conPartidas : {false, true}) {
        SCOPED_TRACE(conPartidas ? "con partidas" : "sin partidas");
        const ArbolCostes a = ArbolEstructura(*capCost, *presup, kObra, {}, conPartidas);
        // Gives the title of the parent of the first node whose title starts with the text. A top
        // node and a missing node return different texts, so a failed comparison tells which of
        // the two happened.
        auto padreDe = [&](const QString &inicio) -> QString {
            for (const NodoCoste &n : a.nodos)
                if (n.titulo.startsWith(inicio))
                    return n.padre < 0 ? QStringLiteral("(arriba)") : a.nodos[size_t(n.padre)].titulo;
            return QStringLiteral("(no está)");
        };
        EXPECT_EQ(padreDe("01 - Estructura"), "0001 - Casa de campo");
        int plantas = 0;
        for (const NodoCoste &n : a.nodos)
            if (n.nivel == 2) {
                ++plantas;
                ASSERT_GE(n.padre, 0) << n.titulo.toStdString();
                EXPECT_EQ(a.nodos[size_t(n.padre)].titulo, "01 - Estructura") << n.titulo.toStdString();
            }
        // Ten excludes the deeper "Escalera" from level 2, and keeps the loop above from passing
        // when it meets no sub-chapter at all.
        EXPECT_EQ(plantas, 10);
        const QString escalera = padreDe("CAPITULO1.001.1 - Escalera");
        // The separator and the end of the title are both part of the match, so "Planta 10" cannot
        // pass for "Planta 1".
        EXPECT_TRUE(escalera.endsWith(" - Planta 1")) << escalera.toStdString();
        if (conPartidas) {
            // Each item under its own sub-chapter.
            for (const NodoCoste &n : a.nodos)
                if (n.icono == IconoCoste::Partida) {
                    const QString padre = a.nodos[size_t(n.padre)].titulo;
                    // Takes the number from the item's own description: what follows " - " is
                    // "Forjado 3", and what follows its first space is "3". "Peldaño" has no
                    // number and is checked by name.
                    const QString numero = n.titulo.section(" - ", 1).section(' ', 1);
                    if (n.titulo.contains("Peldaño"))
                        EXPECT_TRUE(padre.endsWith(" - Escalera")) << padre.toStdString();
                    else
                        EXPECT_TRUE(padre.endsWith(" - Planta " + numero)) << n.titulo.toStdString() << " en " << padre.toStdString();
                }
        }
    }
}

TEST_F(CostTree, BudgetTreeNumbersChaptersPicturesStatesAndNeverListsItems)
{
    // The second chapter has code 05 but is second in order, so its code and its place in the
    // budget differ.
    smallBudget("0001");
    budget({"0001", "05", "0000", "00", "05", "Estructura", 1, 2});
    budget({"0001", "05", "0000", "05", "05.1", "Forjados", 2, 1});
    smallBudget("0002", "A", "Anulado");
    smallBudget("0003", "F", "Facturado");
    smallBudget("0004", "D", "Administración");
    const ArbolCostes a = ArbolPresupuestos(*presup, {});
    for (const NodoCoste &n : a.nodos)
        EXPECT_LT(n.nivel, 9) << n.titulo.toStdString();
    const QStringList t = titles(a);
    // The chapter with code 05 is titled 02, its place among the chapters, while its sub-chapter
    // keeps the code 05.1 and still hangs from it.
    EXPECT_EQ(t.mid(0, 4), QStringList({"0001 - Vivienda", "0001 > 01 - Cimentación", "0001 > 02 - Estructura",
                                        "02 - > 05.1 - Forjados"}));
    const IconoCoste iconos[] = {IconoCoste::Anulado, IconoCoste::Facturado, IconoCoste::Administracion};
    int i = 0;
    // The roots are expected in the order 0002, 0003, 0004, so i moves through the icons in step
    // with them. Budget 0001 has no state and is passed over.
    for (const NodoCoste &n : a.nodos)
        if (n.nivel == 0 && n.presupuesto != "0001")
            EXPECT_EQ(n.icono, iconos[i++]) << n.titulo.toStdString();
    // Asking for one budget leaves its root and its one chapter.
    EXPECT_EQ(ArbolPresupuestos(*presup, "0003").nodos.size(), 2u);
}

} // namespace
