// The subsystems wire the general module while it is built: datasets exist with their fields,
// none is open yet, and rules two subsystems put on one event both run.

#include "StartUpFixture.h"
#include "data/Table.h"

#include <QStringList>

namespace {

class GeneralWiring : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
    }
};

TEST_F(GeneralWiring, RunsBeforeAnyDatasetOpensWithTheFieldsThere)
{
    int wired = 0;
    QStringList open;
    bool fields = false;
    bool calcDeclared = false;
    TDMGeneral dm(root, [&](TDMGeneral &g) {
        ++wired;
        for (data::Dataset *ds : g.Datasets())
            if (ds->active())
                open << ds->name();
        fields = g.Clientes->findField("CODI") && g.Proveedores->findField("NOM") && g.Partes->findField("NOBRA");
        // What the subsystems declare on a closed dataset.
        g.Clientes->addCalcField("SALUDO", data::FieldType::String, 20);
        calcDeclared = true;
        g.Clientes->onCalcFields += [](data::Dataset &ds) { ds["SALUDO"].setAsString("Hola " + ds["CODI"].asString().trimmed()); };
    });
    EXPECT_EQ(wired, 1);
    EXPECT_EQ(open, QStringList{});
    EXPECT_TRUE(fields);
    ASSERT_TRUE(calcDeclared);
    // Opened afterwards with what the wiring gave it.
    ASSERT_TRUE(dm.Clientes->active());
    dm.Clientes->append();
    dm.Clientes->fieldByName("CODI").setAsString("00007");
    dm.Clientes->fieldByName("NOM").setAsString("Cliente");
    dm.Clientes->post();
    EXPECT_EQ(dm.Clientes->fieldByName("SALUDO").asString(), "Hola 00007");
}

TEST_F(GeneralWiring, TwoSubsystemsOnOneEventBothRunInWiringOrder)
{
    QStringList ran;
    auto primero = [&](TDMGeneral &g) { g.Partes->beforePost += [&](data::Dataset &) { ran << "partes"; }; };
    auto segundo = [&](TDMGeneral &g) { g.Partes->beforePost += [&](data::Dataset &) { ran << "almacen"; }; };
    int abierto = 0;
    TDMGeneral dm(root, [&](TDMGeneral &g) {
        primero(g);
        segundo(g);
        g.afterOpen += [&](TDMGeneral &m) {
            ++abierto;
            EXPECT_TRUE(m.Partes->active());
            EXPECT_TRUE(m.Configuracion->active());
        };
    });
    EXPECT_EQ(abierto, 1);
    dm.Partes->append();
    dm.Partes->fieldByName("NOBRA").setAsString("001/2026");
    dm.Partes->fieldByName("NUMPART").setAsInteger(1);
    dm.Partes->post();
    EXPECT_EQ(ran, (QStringList{"partes", "almacen"}));
}

} // namespace
