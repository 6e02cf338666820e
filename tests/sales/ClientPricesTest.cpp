// A client's labour prices, the categories a supplier is filed under, and the supplier made
// from a client's data.

#include "SalesFixture.h"
#include "purchasing/PurchasingWiring.h"
#include "sales/ClientPrices.h"
#include "data/WriteScope.h"

#include <gtest/gtest.h>

using namespace sales;

namespace {

class ClientPrices : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        SalesModule::SetUp();
        addProfesion("001", "Oficial 1ª", 30);
        addProfesion("002", "Peón", 22);
        addProfesion("003", "Encargado", 40);
        addClient("00001", "Construcciones Ebro, S.L.", 0, "B50123456");
        addClient("00002", "Reformas Moncayo", 0, "B50999111");
    }

    void addPrice(const QString &cli, const QString &grp, double dto, double precio, QDate fecha = {})
    {
        data::Table &p = *dm->PrecCli;
        p.append();
        p["CODICLI"].setValue(cli);
        p["CODGRP"].setValue(grp);
        p["DTO"].setAsFloat(dto);
        p["PRECIO"].setAsFloat(precio);
        p["FECAPLIC"].setAsDateTime(fecha);
        p.post();
    }

    // "cli grp precio" of every stored price row, in key order.
    QStringList storedPrices()
    {
        data::Table t(*dm->BravonettaGeneral, "PrecClient.dbf");
        t.setIndexFieldNames("CODICLI;CODGRP;FECAPLIC");
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t["CODICLI"].asString() + " " + t["CODGRP"].asString() + " " + QString::number(t["PRECIO"].asFloat());
        return out;
    }
};

TEST_F(ClientPrices, ListHasEveryCategoryWithTheClientsOwnPriceWhereItHasOne)
{
    addPrice("00001", "002", 5, 20.5, QDate(2026, 3, 1));
    addPrice("00002", "001", 0, 35);
    const QVector<PrecioCategoria> list = PreciosDelCliente(*dm, "00001");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].codCate, "001");
    EXPECT_DOUBLE_EQ(list[0].precio, 30);   // the category's own sale price
    EXPECT_EQ(list[1].nomCate, "Peón");
    EXPECT_DOUBLE_EQ(list[1].dto, 5);
    EXPECT_DOUBLE_EQ(list[1].precio, 20.5);
    EXPECT_EQ(list[1].fecAplic, QDate(2026, 3, 1));
    EXPECT_FALSE(list[2].fecAplic.isValid());
}

TEST_F(ClientPrices, SavingReplacesTheClientsRowsAndLeavesOutPricesOfZero)
{
    addPrice("00001", "003", 0, 45);
    addPrice("00002", "001", 0, 35);
    QVector<PrecioCategoria> list = PreciosDelCliente(*dm, "00001");
    list[0].precio = 31;
    list[1].precio = 0;
    list[2].precio = 0;
    GuardaPreciosCliente(*dm, "00001", list);
    EXPECT_EQ(storedPrices(), (QStringList{"00001 001 31", "00002 001 35"}));

    for (PrecioCategoria &p : list)
        p.precio = 0;
    GuardaPreciosCliente(*dm, "00001", list);
    EXPECT_EQ(storedPrices(), (QStringList{"00002 001 35"}));

    BorraPreciosCliente(*dm, "00002");
    EXPECT_TRUE(storedPrices().isEmpty());
}

TEST_F(ClientPrices, ASaveThatFailsPartWayPutsTheClientsRowsBack)
{
    addPrice("00001", "001", 0, 29);
    addPrice("00001", "002", 0, 21);
    QVector<PrecioCategoria> list = PreciosDelCliente(*dm, "00001");
    for (PrecioCategoria &p : list)
        p.precio += 1;
    int posts = 0;
    dm->PrecCli->beforePost += [&](data::Dataset &) {
        if (++posts == 2)
            throw data::DataError("disco lleno");
    };
    EXPECT_THROW(GuardaPreciosCliente(*dm, "00001", list), data::DataError);
    dm->PrecCli->beforePost = nullptr;
    EXPECT_EQ(storedPrices(), (QStringList{"00001 001 29", "00001 002 21"}));
}

// A fault at each write of a save, deletes and appends alike, leaves the client's rows as they
// were; when putting them back fails as well, the user is told the save is undone in part.
TEST_F(ClientPrices, AFaultAtAnyWriteLeavesTheRowsAsTheyWereOrSaysWhatStands)
{
    addPrice("00001", "001", 0, 29);
    addPrice("00001", "002", 0, 21);
    addPrice("00002", "001", 0, 31);
    const QStringList antes = storedPrices();
    QVector<PrecioCategoria> list = PreciosDelCliente(*dm, "00001");
    for (PrecioCategoria &p : list)
        p.precio += 1;
    int fallos = 0;
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        int escrituras = 0;
        auto previa = data::WriteScope::setWriteProbe([&](const QString &, bool restoring) {
            if (!restoring && ++escrituras == k)
                throw data::DataError("disco lleno");
        });
        bool fallo = false;
        try {
            GuardaPreciosCliente(*dm, "00001", list);
        } catch (const data::DataError &) {
            fallo = true;
        }
        data::WriteScope::setWriteProbe(previa);
        if (!fallo)
            break;
        ++fallos;
        EXPECT_EQ(storedPrices(), antes);
        ASSERT_LT(k, 50);
    }
    EXPECT_EQ(fallos, 5);   // two rows deleted, three written
    EXPECT_EQ(storedPrices(), (QStringList{"00001 001 30", "00001 002 22", "00001 003 41", "00002 001 31"}));

    // The fourth write fails, and so does putting back the first row: the user is told the
    // save is undone in part; the rows are read again, which puts the rest back and says so.
    const QStringList antesDelFallo = storedPrices();
    for (PrecioCategoria &p : list)
        p.precio += 1;
    int escrituras = 0, restauradas = 0;
    auto previa = data::WriteScope::setWriteProbe([&](const QString &, bool restoring) {
        if (!restoring && ++escrituras == 4)
            throw data::DataError("disco lleno");
        if (restoring && ++restauradas == 1)
            throw data::DataError("PrecClient.dbf: Error 5035 - Registro bloqueado por otro usuario");
    });
    EXPECT_THROW(GuardaPreciosCliente(*dm, "00001", list), data::DataError);
    data::WriteScope::setWriteProbe(previa);
    QString dicho;
    for (const auto &e : answers.entries())
        if (e.text.contains("solo en parte"))
            dicho = e.text;
    EXPECT_TRUE(dicho.contains("«Precios del cliente»")) << dicho.toStdString();
    EXPECT_TRUE(dicho.contains("PrecClient")) << dicho.toStdString();
    ASSERT_FALSE(answers.entries().empty());
    EXPECT_TRUE(answers.entries().back().text.startsWith("Se ha reparado la tabla PrecClient.dbf"))
        << answers.entries().back().text.toStdString();
    EXPECT_EQ(storedPrices(), antesDelFallo);
}

TEST_F(ClientPrices, SupplierCodesFollowTheLastOne)
{
    // The code rule as typing reaches it: the module again, with the purchasing rules.
    dm.reset();
    dm = std::make_unique<TDMGeneral>(root, [](TDMGeneral &g) {
        sales::WireGeneral(g);
        purchasing::WireGeneral(g);
    });
    data::Table &p = *dm->Proveedores;
    data::Field &codi = p["CODI"];
    codi.setAsString("");   // browsing: a row is appended first
    EXPECT_EQ(p.state(), data::DatasetState::Insert);
    EXPECT_EQ(codi.asString(), "00001");
    p["CATEG"].setAsString("SUM");   // a supplier is stored with its category
    p.post();
    p.append();
    codi.setAsString("41");
    EXPECT_EQ(codi.asString(), "00041");
    p["CATEG"].setAsString("SUM");
    p.post();
    dm->ProveedoresAux->refresh();
    codi.setAsString("");
    EXPECT_EQ(codi.asString(), "00042");
    p.cancel();
    // A typed code that exists moves there.
    p.append();
    codi.setAsString("1");
    EXPECT_EQ(p.state(), data::DatasetState::Browse);
    EXPECT_EQ(codi.asString(), "00001");
}

TEST_F(ClientPrices, SupplierFromAClient)
{
    data::Table &c = *dm->Clientes;
    ASSERT_TRUE(c.locate("CODI", {"00001"}));
    c.edit();
    c["TEL1"].setAsString("976 123 456");
    c["ETIQUETA"].setAsString("Construcciones Ebro\nCalle Mayor 14");
    c.post();
    EXPECT_EQ(CreaProveedorDeCliente(*dm, "INS"), "00001");
    data::Table &p = *dm->Proveedores;
    EXPECT_EQ(p["NOM"].asString(), "Construcciones Ebro, S.L.");
    EXPECT_EQ(p["CIF"].asString(), "B50123456");
    EXPECT_EQ(p["TEL1"].asString(), "976 123 456");
    EXPECT_EQ(p["ETIQUETA"].asString(), "Construcciones Ebro\nCalle Mayor 14");
    EXPECT_EQ(p["CATEG"].asString(), "INS");
    dm->ProveedoresAux->refresh();

    // The same CIF again, and a client without CIF: refused with their messages.
    EXPECT_EQ(CreaProveedorDeCliente(*dm, "INS"), "");
    EXPECT_EQ(answers.texts().value(0), "El NIF/CIF ya está asignado a un Proveedor. No puede darse de alta.");
    addClient("00003", "Sin CIF");
    ASSERT_TRUE(c.locate("CODI", {"00003"}));
    answers.clear();
    EXPECT_EQ(CreaProveedorDeCliente(*dm, "INS"), "");
    EXPECT_EQ(answers.texts().value(0), "No se puede convertir en Proveedor un Clienet sin CIF.");
    EXPECT_EQ(dm->ProveedoresAux->recordCount(), 1);
}

TEST_F(ClientPrices, OnlySuppliersBlockDeletingACategory)
{
    addSupplier("00001", "Instalaciones Norte", "INS");
    data::Table &c = *dm->Clientes;
    c.first();
    c.edit();
    c["CATEG"].setAsString("CLI");
    c.post();
    EXPECT_TRUE(CategoriaConProveedores(*dm, "INS"));
    EXPECT_FALSE(CategoriaConProveedores(*dm, "CLI"));
    EXPECT_FALSE(CategoriaConProveedores(*dm, "IN"));
}

} // namespace
