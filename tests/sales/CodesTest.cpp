// Client, supplier and material codes under several workstations: the code a new card shows
// is only a proposal; the save takes it under the table lock, or the next free one.

#include "SalesFixture.h"
#include "core/CodigoLibre.h"
#include "purchasing/MaterialRules.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/SupplierRules.h"
#include "sales/ClientRules.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <unistd.h>

namespace {

class Codes : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        alsoWire = purchasing::WireGeneral;
        SalesModule::SetUp();
        data::Table fam(*dm->BravonettaGeneral, "Familias.dbf");
        fam.open();
        fam.append();
        fam["CODI"].setAsString("001");
        fam["DESC"].setAsString("Áridos");
        fam.post();
        dm->Familias->refresh();
        openCards();
    }
    void TearDown() override
    {
        sales::clientCardHooks() = {};
        purchasing::supplierCardHooks() = {};
        purchasing::EligeFamiliaMaterial = nullptr;
        SalesModule::TearDown();
    }
    // As while the client, supplier and material cards are open: new rows get their codes.
    static void openCards()
    {
        sales::clientCardHooks().fichaAbierta = [] { return true; };
        purchasing::supplierCardHooks().fichaAbierta = [] { return true; };
        purchasing::EligeFamiliaMaterial = [](TDMGeneral &d, const QString &) {
            return d.Familias->locate("CODI", {QStringLiteral("001")});
        };
    }

    // What a card does: a new row (its code proposed), the name typed, the save.
    static QString newCard(data::Dataset &ds, const char *nameField, const QString &name, const char *categ = nullptr,
                           const std::function<void()> &whileTyping = {})
    {
        ds.append();
        if (whileTyping)
            whileTyping();
        ds.fieldByName(QLatin1String(nameField)).setAsString(name);
        if (categ)
            ds.fieldByName("CATEG").setAsString(QLatin1String(categ));
        ds.post();
        return ds.fieldByName("CODI").asString();
    }

    // Another workstation stores a row with `code` straight into `table`.
    void storedElsewhere(const QString &table, const QString &code, const QString &extra = {})
    {
        data::Connection other(folder());
        data::Table t(other, table);
        t.open();
        t.append();
        t["CODI"].setAsString(code);
        if (!extra.isEmpty())
            t["FAMILIA"].setAsString(extra);
        t.post();
    }
};

// Each card kind, with the proposed code taken by another workstation between the new row
// and the save: the card is saved under the next free code and the user is told.
TEST_F(Codes, ACodeTakenWhileTheCardWasTypedGivesWayToTheNextFree)
{
    struct Case {
        const char *what;
        data::Dataset *ds;
        QString table, family, taken, saved;
        const char *name, *categ;
    };
    const Case cases[] = {
        {"cliente", dm->Clientes, "CLIENTES.dbf", {}, "00001", "00002", "NOM", nullptr},
        {"proveedor", dm->Proveedores, "PROVEEDOR.dbf", {}, "00001", "00002", "NOM", "01"},
        {"material", dm->Materiales, "Materiales.dbf", "001", "000000000100001", "000000000100002", "DESCRIPCIO", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        answers.clear();
        const QString code = newCard(*c.ds, c.name, "Ficha de prueba", c.categ,
                                     [&] { storedElsewhere(c.table, c.taken, c.family); });
        EXPECT_EQ(code, c.saved);
        EXPECT_TRUE(answers.texts().contains(core::TextoCodigoCambiado(c.taken, c.saved))) << answers.texts().join('|').toStdString();
        // Nothing was written twice under one code.
        data::Table t(*dm->BravonettaGeneral, c.table);
        t.open();
        t.setIndexFieldNames("CODI");
        t.setRange({c.taken});
        EXPECT_EQ(t.recordCount(), 1);
    }
    // The client's account follows the code it was made of.
    dm->Clientes->append();
    dm->Clientes->fieldByName("CODI").setAsString("7");
    EXPECT_EQ(dm->Clientes->fieldByName("CTACBLE").asString(), "4300000007");
    storedElsewhere("CLIENTES.dbf", "00007");
    dm->Clientes->fieldByName("NOM").setAsString("Otro");
    dm->Clientes->post();
    EXPECT_EQ(dm->Clientes->fieldByName("CODI").asString(), "00008");
    EXPECT_EQ(dm->Clientes->fieldByName("CTACBLE").asString(), "4300000008");
}

// A client made from a supplier's card whose code another workstation takes as the row is
// filled: it is saved under the next free code, and that is the client the card goes on to open.
TEST_F(Codes, AClientMadeFromASupplierIsTheOneSavedUnderTheNextFreeCode)
{
    dm->Proveedores->append();
    dm->Proveedores->fieldByName("NOM").setAsString("Ferralla Norte, S.L.");
    dm->Proveedores->fieldByName("CIF").setAsString("B31000001");
    dm->Proveedores->fieldByName("CATEG").setAsString("01");
    dm->Proveedores->post();
    // The other workstation stores the code the new client was given as its name is copied.
    data::Field &nombre = dm->Clientes->fieldByName("NOM");
    nombre.onChange = [&](data::Field &) {
        nombre.onChange = nullptr;
        storedElsewhere("CLIENTES.dbf", dm->Clientes->fieldByName("CODI").asString());
    };
    answers.clear();
    answers.answer(data::Answer::Yes);   // "¿ Desea crear un nuevo Cliente con los datos del Proveedor ?"
    const QString codigo = purchasing::CreaClienteDeProveedor(*dm);
    nombre.onChange = nullptr;
    EXPECT_EQ(codigo, "00002");
    EXPECT_TRUE(answers.texts().contains(core::TextoCodigoCambiado("00001", "00002"))) << answers.texts().join('|').toStdString();
    data::Table t(*dm->BravonettaGeneral, "CLIENTES.dbf");
    t.open();
    ASSERT_TRUE(t.locate("CODI", {codigo}));
    EXPECT_EQ(t["NOM"].asString(), "Ferralla Norte, S.L.");
}

TEST_F(Codes, AFreeCodeIsKeptAndEditsAreNotRenumbered)
{
    EXPECT_EQ(newCard(*dm->Clientes, "NOM", "Primero"), "00001");
    EXPECT_TRUE(answers.texts().isEmpty());
    // Editing a stored client never looks for another code.
    dm->Clientes->edit();
    dm->Clientes->fieldByName("NOM").setAsString("Primero cambiado");
    dm->Clientes->post();
    EXPECT_EQ(dm->Clientes->fieldByName("CODI").asString(), "00001");
    EXPECT_TRUE(answers.texts().isEmpty());
}

// Each child process opens the folder on its own, as another workstation would, and stores
// cards of the three kinds as fast as it can, each with a moment between the code shown and
// the save.
TEST_F(Codes, SeveralProcessesStoringCardsGetDistinctCodes)
{
    const QString program = root;
    dm.reset();
    constexpr int kProcesses = 4;
    constexpr int kEach = 12;
    const std::vector<int> statuses = bvtest::runChildren(kProcesses, [&](int p) {
        data::ScriptedPrompt quiet;
        data::PromptScope scope(quiet);
        TDMGeneral g(program, [](TDMGeneral &m) {
            sales::WireGeneral(m);
            purchasing::WireGeneral(m);
        });
        openCards();
        const auto typing = [] { usleep(2000); };
        for (int i = 0; i < kEach; ++i) {
            const QString name = QString("puesto %1 ficha %2").arg(p).arg(i);
            newCard(*g.Clientes, "NOM", name, nullptr, typing);
            newCard(*g.Proveedores, "NOM", name, "01", typing);
            newCard(*g.Materiales, "DESCRIPCIO", name, nullptr, typing);
        }
    });
    for (int rc : statuses)
        EXPECT_EQ(rc, 0);
    data::Connection conn(folder());
    for (const QString table : {"CLIENTES.dbf", "PROVEEDOR.dbf", "Materiales.dbf"}) {
        data::Table t(conn, table);
        t.open();
        QMap<QString, int> seen;
        for (t.first(); !t.eof(); t.next())
            seen[t["CODI"].asString()]++;
        int repeated = 0;
        for (int n : seen)
            repeated += n - 1;
        EXPECT_EQ(t.recordCount(), kProcesses * kEach) << table.toStdString();
        EXPECT_EQ(repeated, 0) << table.toStdString() << ": " << seen.size() << " distinct codes in " << t.recordCount()
                               << " cards";
    }
}

} // namespace
