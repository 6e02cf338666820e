// The nodes of the cost selection tree, in cost-structure mode and in budget mode.

#include "CostsFixture.h"

#include "costs/ArbolCostes.h"
#include "costs/EstructuraCostes.h"

#include <gtest/gtest.h>

namespace {

using costs_test::kObra;
using costs_test::WorksFolder;
using namespace costs;

class CostTree : public WorksFolder {
protected:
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
    smallBudget("0001");
    budget({"0001", "01", "0000", "01", "01.1", "Zapatas", 2, 3});
    budget({"0001", "01", "0000", "07", "07.1", "Sin capítulo", 2, 1});
    SincronizaCostes(*capCost, *presup, kObra);

    const ArbolCostes sin = ArbolEstructura(*capCost, *presup, kObra, {}, false);
    EXPECT_EQ(titles(sin), QStringList({"0001 - Vivienda", "0001 > 01 - Cimentación", "01 - > 01.1 - Zapatas",
                                        "07.1 - Sin capítulo"}));
    EXPECT_EQ(sin.nodos[3].padre, -1);   // its MASTER names no chapter: a top node, not lost

    const ArbolCostes con = ArbolEstructura(*capCost, *presup, kObra, {}, true);
    QStringList items;
    for (const NodoCoste &n : con.nodos)
        if (n.icono == IconoCoste::Partida) {
            items << n.titulo;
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
    const ArbolCostes b = ArbolEstructura(*capCost, *presup, kObra, "0002", true);
    EXPECT_EQ(b.nodos.back().titulo, "Partida de coste");
    EXPECT_EQ(b.nodos.back().filaPresupuesto, 0u);
}

TEST_F(CostTree, BudgetTreeNumbersChaptersPicturesStatesAndNeverListsItems)
{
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
    EXPECT_EQ(t.mid(0, 4), QStringList({"0001 - Vivienda", "0001 > 01 - Cimentación", "0001 > 02 - Estructura",
                                        "02 - > 05.1 - Forjados"}));
    const IconoCoste iconos[] = {IconoCoste::Anulado, IconoCoste::Facturado, IconoCoste::Administracion};
    int i = 0;
    for (const NodoCoste &n : a.nodos)
        if (n.nivel == 0 && n.presupuesto != "0001")
            EXPECT_EQ(n.icono, iconos[i++]) << n.titulo.toStdString();
    EXPECT_EQ(ArbolPresupuestos(*presup, "0003").nodos.size(), 2u);
}

} // namespace
