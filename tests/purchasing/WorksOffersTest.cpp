// The material offers of a works: suppliers get a row for every material of the works' list,
// one supplier at most is accepted, and removing a supplier, a material or the whole offer
// touches that works' rows only.

#include "core/StartUpFixture.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "purchasing/OfertasObra.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using purchasing::OfertasObra;

// Both kinds of row live in one table: a row with an empty CODPROV belongs to the works' own
// material list, one with a supplier code is that supplier's offer. Each test starts with five
// rows: three list rows for 001/2026, and one list row plus one offer from 00009 for 002/2026.
class WorksOffers : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        con = std::make_unique<data::Connection>(root + "General_fox");
        for (const char *m : {"M1", "M2", "M3"})
            add("001/2026", "", m);
        // The second works shares M1 with the first, so an operation that matched on material
        // alone would change these rows and fail the checks.
        add("002/2026", "", "M1");
        add("002/2026", "00009", "M1");
    }
    void TearDown() override { con.reset(); }

    // Writes straight to the table, without OfertasObra, so the starting rows don't depend on the
    // class being tested.
    void add(const QString &obra, const QString &prov, const QString &mat, bool sel = false)
    {
        data::Table t(*con, "OFERTAS.dbf");
        t.open();
        t.append();
        t["NOBRA"].setAsString(obra);
        t["CODPROV"].setAsString(prov);
        t["CODMAT"].setAsString(mat);
        t["SELECTED"].setAsBoolean(sel);
        t.post();
    }
    // "works/supplier/material" of every row, sorted.
    QStringList rows()
    {
        data::Table t(*con, "OFERTAS.dbf");
        t.open();
        QStringList out;
        // A selected row ends in "*", as in "001/2026/00001/M1*".
        for (t.first(); !t.eof(); t.next())
            out << t["NOBRA"].asString() + "/" + t["CODPROV"].asString() + "/" + t["CODMAT"].asString()
                    + (t["SELECTED"].asBoolean() ? "*" : "");
        // Sorting frees the expected lists from the table's row order; "/" sorts before the
        // digits, so list rows such as "/M1" come ahead of "00001/M1".
        out.sort();
        return out;
    }
    QStringList rowsOf(const QString &obra)
    {
        QStringList out;
        // Cuts the works and its slash: "001/2026/00001/M1" loses nine characters and leaves
        // "00001/M1".
        for (const QString &r : rows())
            if (r.startsWith(obra))
                out << r.mid(obra.size() + 1);
        return out;
    }

    std::unique_ptr<data::Connection> con;
};

TEST_F(WorksOffers, ASupplierGetsARowForEveryMaterialOfTheListAlsoOnesAddedLater)
{
    OfertasObra o(*con);
    EXPECT_EQ(o.Sincroniza("001/2026", "00001", "Pedido marzo"), 3);
    EXPECT_EQ(o.Sincroniza("001/2026", "00002", ""), 3);
    // The result counts rows added, so repeating the call with an unchanged list gives 0.
    EXPECT_EQ(o.Sincroniza("001/2026", "00001", ""), 0);
    add("001/2026", "", "M4");
    // Only the supplier named in the call catches up with M4; 00002 still has three rows below.
    EXPECT_EQ(o.Sincroniza("001/2026", "00001", ""), 1);
    EXPECT_EQ(rowsOf("001/2026"), QStringList({"/M1", "/M2", "/M3", "/M4", "00001/M1", "00001/M2", "00001/M3", "00001/M4",
                                               "00002/M1", "00002/M2", "00002/M3"}));
    const auto provs = o.Proveedores("001/2026");
    ASSERT_EQ(provs.size(), 2);
    EXPECT_EQ(provs[0].codigo, "00001");
    EXPECT_EQ(provs[1].codigo, "00002");
    EXPECT_TRUE(o.TieneProveedor("001/2026", "00002"));
    EXPECT_FALSE(o.TieneProveedor("001/2026", "00009"));
    // Another works' list is not this one's.
    EXPECT_EQ(rowsOf("002/2026"), QStringList({"/M1", "00009/M1"}));
}

TEST_F(WorksOffers, OneSupplierIsAcceptedAndTheAcceptedOneStays)
{
    OfertasObra o(*con);
    o.Sincroniza("001/2026", "00001", "");
    o.Sincroniza("001/2026", "00002", "");
    EXPECT_EQ(o.Acepta("001/2026", "00001"), OfertasObra::Aceptacion::Hecha);
    EXPECT_EQ(o.Acepta("001/2026", "00002"), OfertasObra::Aceptacion::YaAceptada);
    // Accepting the supplier already accepted is no error; only a different one gets YaAceptada.
    EXPECT_EQ(o.Acepta("001/2026", "00001"), OfertasObra::Aceptacion::Hecha);
    EXPECT_TRUE(o.Proveedores("001/2026")[0].seleccionado);
    EXPECT_FALSE(o.Proveedores("001/2026")[1].seleccionado);
    // Another works may accept its own supplier.
    EXPECT_EQ(o.Acepta("002/2026", "00009"), OfertasObra::Aceptacion::Hecha);

    // Removing B keeps A's rows; the accepted A cannot be removed.
    EXPECT_EQ(o.RetiraProveedor("001/2026", "00002"), OfertasObra::Retirada::Hecha);
    EXPECT_EQ(o.RetiraProveedor("001/2026", "00001"), OfertasObra::Retirada::Seleccionado);
    // Acceptance marks every row of the supplier, while the list rows stay unmarked.
    EXPECT_EQ(rowsOf("001/2026"), QStringList({"/M1", "/M2", "/M3", "00001/M1*", "00001/M2*", "00001/M3*"}));
}

TEST_F(WorksOffers, AMaterialOrTheWholeOfferGoesFromThisWorksOnly)
{
    OfertasObra o(*con);
    o.Sincroniza("001/2026", "00001", "");
    o.Sincroniza("001/2026", "00002", "");
    // One row per supplier goes; the list's own "/M1" stays.
    EXPECT_EQ(o.BorraMaterialDeProveedores("001/2026", "M1"), 2);
    EXPECT_EQ(rowsOf("001/2026"), QStringList({"/M1", "/M2", "/M3", "00001/M2", "00001/M3", "00002/M2", "00002/M3"}));
    EXPECT_EQ(rowsOf("002/2026"), QStringList({"/M1", "00009/M1"}));
    // Seven is the three list rows plus two remaining rows for each of two suppliers.
    EXPECT_EQ(o.BorraOferta("001/2026"), 7);
    EXPECT_TRUE(rowsOf("001/2026").isEmpty());
    EXPECT_EQ(rowsOf("002/2026"), QStringList({"/M1", "00009/M1"}));
}

} // namespace
