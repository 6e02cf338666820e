// The supplier register's and the supplier price list's rules on the general module's
// datasets: codes, new rows, deletes and their refusals, the net price, the card's balances
// and supplies summary with their running averages.

#include "core/StartUpFixture.h"
#include "support/QtPrinters.h"
#include "data/Table.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/SupplierRules.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives each test its own program folder with a database and an opened general module that has
// just the purchasing rules wired in. The add helpers write rows through a separate data::Table on
// the module's connection, so the rules under test do not touch them, and then refresh the
// module's dataset over that table. The tests drive those datasets or call the purchasing
// functions directly, and read from answers the messages shown, after queuing there the reply to
// any question they expect.
class SupplierRules : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        // The folder, database and ini are prepared before the module is constructed, because it
        // is built on root. WireGeneral is handed to the constructor rather than called
        // afterwards.
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        dm = std::make_unique<TDMGeneral>(root, purchasing::WireGeneral);
    }
    void TearDown() override
    {
        // The hooks live outside the fixture, and a test may have stored lambdas there that
        // capture its local variables by reference. Clearing them first keeps a later test, or the
        // closing module, from calling into a finished stack frame.
        purchasing::supplierCardHooks() = {};
        dm.reset();
    }

    // A supplier written past the rules (the fixture's own data).
    void addSupplier(const QString &codi, const QString &nom, const QString &categ = "SUM")
    {
        data::Table t(*dm->BravonettaGeneral, "PROVEEDOR.dbf");
        t.open();
        t.append();
        t["CODI"].setAsString(codi);
        t["NOM"].setAsString(nom);
        t["CATEG"].setAsString(categ);
        t.post();
        // Two datasets show this table: Proveedores is the card the tests edit, and ProveedoresAux
        // is what SiguienteCodigoProveedor reads. Leaving either one stale would give a wrong next
        // code or a failed locate.
        dm->Proveedores->refresh();
        dm->ProveedoresAux->refresh();
    }
    // tipcuen separates the accounts that share a code: the tests write "P" for a supplier's entry
    // and "C" for a client's. debe and haber are stored in DEBSAL and HABSAL, and the company is
    // fixed at 001.
    void addEntry(const QString &tipcuen, const QString &codi, const QDate &date, double debe, double haber)
    {
        data::Table t(*dm->BravonettaGeneral, "Saldos.dbf");
        t.open();
        t.append();
        t["NUMEMP"].setAsString("001");
        t["TIPCUEN"].setAsString(tipcuen);
        t["CODI"].setAsString(codi);
        t["DATAFAC"].setAsDateTime(date);
        t["DEBSAL"].setAsFloat(debe);
        t["HABSAL"].setAsFloat(haber);
        t.post();
        dm->Saldos->refresh();
    }
    // cost and dto are the purchase price and its discount in percent; fact and dtoVta are the
    // same pair for the sale and default to 0, so a test on costs alone can leave them out.
    void addSupply(const QString &codipro, const QString &codmat, const QDate &date, double cant, double cost, double dto,
                   double fact = 0, double dtoVta = 0)
    {
        data::Table t(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        t.open();
        t.append();
        t["NOBRA"].setAsString("001/2026");
        t["CODIPRO"].setAsString(codipro);
        t["CODMAT"].setAsString(codmat);
        t["DESC"].setAsString("Cemento gris " + codmat);
        t["DATA"].setAsDateTime(date);
        t["CANT"].setAsFloat(cant);
        t["PREUCOST"].setAsFloat(cost);
        t["DTO"].setAsFloat(dto);
        t["PREUFACT"].setAsFloat(fact);
        t["DTOVTA"].setAsFloat(dtoVta);
        t.post();
        dm->Suministros->refresh();
    }
    void addAddress(const QString &codi, const QString &tipo, const QString &titulo)
    {
        data::Table t(*dm->BravonettaGeneral, "DIRECCIONES.dbf");
        t.open();
        t.append();
        t["CODI"].setAsString(codi);
        t["TIPO"].setAsString(tipo);
        t["TITULO"].setAsString(titulo);
        t.post();
        dm->DireccionesProv->refresh();
    }
    // codprov names the material's main supplier, whose price row may not be deleted from the
    // list. Pass an empty text for a material without one.
    void addMaterial(const QString &codi, const QString &desc, const QString &codprov, double pcoste = 0, double pvp = 0)
    {
        data::Table t(*dm->BravonettaGeneral, "Materiales.dbf");
        t.open();
        t.append();
        t["CODI"].setAsString(codi);
        t["DESCRIPCIO"].setAsString(desc);
        t["CODPROV"].setAsString(codprov);
        t["PCOSTE"].setAsFloat(pcoste);
        t["PVP1"].setAsFloat(pvp);
        t.post();
        dm->Materiales->refresh();
        dm->MaterialesAux->refresh();
    }
    void addPrice(const QString &codipro, const QString &codmat, double pcost, double dto)
    {
        data::Table t(*dm->BravonettaGeneral, "PRECPROV.dbf");
        t.open();
        t.append();
        t["CODIPRO"].setAsString(codipro);
        t["CODMAT"].setAsString(codmat);
        t["PCOST"].setAsFloat(pcost);
        t["DTO"].setAsFloat(dto);
        t.post();
        dm->PreciosProveedor->refresh();
    }
    // Reads the current row of the card, which during an insert is the row not yet stored. The
    // tests use it to see the code a rule has just put in.
    QString codi() { return (*dm->Proveedores)["CODI"].asString(); }

    std::unique_ptr<TDMGeneral> dm;
};

// Writing an empty or blank code while browsing starts a new row numbered one above the highest
// numeric code. The same number is checked twice: from SiguienteCodigoProveedor and through the
// CODI field of the card.
TEST_F(SupplierRules, AnEmptyCodeGivesTheNextOneAfterTheLastNumber)
{
    data::Table &p = *dm->Proveedores;
    // Empty register: a new row is appended and numbered.
    p["CODI"].setAsString("");
    EXPECT_EQ(p.state(), data::DatasetState::Insert);
    EXPECT_EQ(codi(), "00001");
    p.cancel();

    struct Case {
        QStringList stored;
        QString next;
    };
    // The highest number counts, not the last one written: 00001, 00041, 00007 gives 00042. Codes
    // without a number leave the count at zero, so AB and CD give 00001.
    const Case cases[] = {
        {{"00041"}, "00042"},
        {{"00001", "00041", "00007"}, "00042"},
        // A code with letters is stepped over, never read as 0 (that would give 00001 again).
        {{"00001", "00007", "ZZ"}, "00008"},
        {{"AB", "CD"}, "00001"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.join(",").toStdString());
        {
            data::Table t(*dm->BravonettaGeneral, "PROVEEDOR.dbf");
            t.open();
            // Each turn goes back to the first row, so the loop does not depend on where the
            // cursor stands after a delete. It empties the table past the rules, which would
            // otherwise ask about each supplier.
            while (!t.isEmpty()) {
                t.first();
                t.deleteRecord();
            }
        }
        dm->Proveedores->refresh();
        dm->ProveedoresAux->refresh();
        for (const QString &s : c.stored)
            addSupplier(s, "Proveedor " + s);
        EXPECT_EQ(purchasing::SiguienteCodigoProveedor(*dm->ProveedoresAux), c.next);
        p.first();
        // Two spaces must count as an empty code. The card is browsing a stored row here, unlike
        // the opening check on an empty register, and still has to move to a new one.
        p["CODI"].setAsString("  ");
        EXPECT_EQ(codi(), c.next);
        // The numbered row is dropped, so it does not reach the table and cannot raise the next
        // case's number.
        p.cancel();
    }
}

// A typed number is padded with zeros to five digits, and the dataset's state then decides what it
// means. Editing moves to that supplier or starts a new one, inserting takes it as the new row's
// code, and browsing with an unknown code stays put.
TEST_F(SupplierRules, ATypedCodeIsPaddedAndAnExistingOneMovesThere)
{
    addSupplier("00001", "Áridos del Ebro");
    addSupplier("00003", "Zapata Hormigones");
    data::Table &p = *dm->Proveedores;

    // 3 while editing 00001: the edit goes, the card shows 00003, also when sorted by name.
    p.setIndexName("NOM");
    p.locate("CODI", {"00001"});
    p.edit();
    p["NOM"].setAsString("cambiado");
    p["CODI"].setAsString("3");
    EXPECT_EQ(p.state(), data::DatasetState::Browse);
    EXPECT_EQ(codi(), "00003");
    ASSERT_EQ(p.recordCount(), 2);
    // Going back to 00001 and finding its old name shows that the pending edit was cancelled, not
    // posted, when the card moved away.
    p.locate("CODI", {"00001"});
    EXPECT_EQ(p["NOM"].asString(), "Áridos del Ebro");

    // 7 while editing 00003, no 00007: the edit goes and 00007 is being inserted.
    p.locate("CODI", {"00003"});
    p.edit();
    p["CODI"].setAsString("7");
    EXPECT_EQ(p.state(), data::DatasetState::Insert);
    EXPECT_EQ(codi(), "00007");
    p.cancel();
    ASSERT_TRUE(p.locate("CODI", {"00003"}));

    // While inserting the padded text is the code; a longer text stays as typed; browsing
    // with an unknown code changes nothing.
    p.append();
    p["CODI"].setAsString("12");
    EXPECT_EQ(codi(), "00012");
    p.cancel();
    // A longer text is not cut to another supplier's code: the field refuses it.
    p.append();
    // The refusal leaves the dataset inserting, so the new row is still there for another code and
    // has to be cancelled explicitly.
    EXPECT_ANY_THROW(p["CODI"].setAsString("123456"));
    EXPECT_EQ(p.state(), data::DatasetState::Insert);
    p.cancel();
    p.locate("CODI", {"00001"});
    p["CODI"].setAsString("99");
    EXPECT_EQ(p.state(), data::DatasetState::Browse);
    EXPECT_EQ(codi(), "00001");
    EXPECT_EQ(p.recordCount(), 2);
}

// Unlike the next code, this one reuses holes: with 00001, 00002 and 00004 stored it answers
// 00003, where the next code would be 00005. Once the gap is filled both rules agree on 00005.
TEST_F(SupplierRules, TheLowestFreeCodeFillsTheFirstGap)
{
    EXPECT_EQ(purchasing::PrimerCodigoProveedorLibre(*dm), "00001");
    for (const char *c : {"00001", "00002", "00004"})
        addSupplier(c, "P");
    EXPECT_EQ(purchasing::PrimerCodigoProveedorLibre(*dm), "00003");
    addSupplier("00003", "P");
    EXPECT_EQ(purchasing::PrimerCodigoProveedorLibre(*dm), "00005");
}

// Numbering a new row depends on the card's hooks. With none set, an appended row keeps an empty
// code; with fichaAbierta answering true it gets 00010 after 00009, and focoNombre is called once.
TEST_F(SupplierRules, ANewRowIsNumberedOnlyWhileTheCardIsOpen)
{
    addSupplier("00009", "Uno");
    data::Table &p = *dm->Proveedores;
    p.append();
    EXPECT_EQ(codi(), "");
    p.cancel();

    int focus = 0;
    bool open = true;
    // The lambdas capture by reference, so changing open further down alters the answer without
    // installing the hook again. TearDown removes them, since focus and open end with this test.
    purchasing::supplierCardHooks().fichaAbierta = [&] { return open; };
    purchasing::supplierCardHooks().focoNombre = [&] { ++focus; };
    p.append();
    EXPECT_EQ(codi(), "00010");
    EXPECT_EQ(focus, 1);
    p.cancel();
    // A card with its Tag set leaves new rows alone.
    open = false;
    p.append();
    EXPECT_EQ(codi(), "");
    p.cancel();
}

// The checks run on post and depend on the data: a category is demanded only once the categories
// table has a row, and a price row is refused when it has no supplier code.
TEST_F(SupplierRules, ASupplierAndAPriceRowAreStoredOnlyWithTheirKeys)
{
    data::Table &p = *dm->Proveedores;
    // A firm without categories yet stores its suppliers without one.
    p.append();
    p["CODI"].setAsString("4");
    p["NOM"].setAsString("Primer proveedor");
    p.post();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
    EXPECT_EQ(p.recordCount(), 1);
    {
        // The category is written through a separate table and no dataset of the module is
        // refreshed afterwards, so the rule has to notice the new row by itself at the next post.
        data::Table c(*dm->BravonettaGeneral, "Categorias.dbf");
        c.open();
        c.append();
        c["CATEG"].setAsString("SUM");
        c["DESCRIP"].setAsString("Suministradores");
        c.post();
    }
    // Once it has one, a supplier is stored only with its category.
    p.append();
    p["CODI"].setAsString("5");
    p["NOM"].setAsString("Sin categoría");
    EXPECT_THROW(p.post(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "El campo 'Categoría' debe tener un valor.");
    // A refused post leaves the row inserting with its values, which lets the same row be
    // completed with a category and posted without typing it again.
    EXPECT_EQ(p.state(), data::DatasetState::Insert);
    p["CATEG"].setAsString("SUM");
    p.post();
    EXPECT_EQ(p.recordCount(), 2);

    addMaterial("000000000000001", "Cemento", "");
    data::Table &pp = *dm->PreciosProveedor;
    pp.append();
    EXPECT_THROW(pp.post(), data::AbortError);
    EXPECT_EQ(pp.state(), data::DatasetState::Insert);
    pp.cancel();
}

// Entries and supplies each block the delete with their own message, and the question comes after
// both checks. AbortError is thrown for a refusal and also for a No, so a caller cannot tell them
// apart by the exception.
TEST_F(SupplierRules, DeletingASupplierIsRefusedWhileItHasEntriesOrSupplies)
{
    const int year = QDate::currentDate().year();
    addSupplier("00001", "Con saldos");
    addSupplier("00002", "Con suministros");
    addSupplier("00003", "  Solo cliente  ");
    addEntry("P", "00001", QDate(year, 3, 1), 10, 0);
    addSupply("00002", "M1", QDate(year, 2, 1), 1, 5, 0);
    // A client entry under the same code does not count.
    addEntry("C", "00003", QDate(year, 3, 1), 10, 0);
    data::Table &p = *dm->Proveedores;

    struct Case {
        const char *code;
        const char *message;
    };
    const Case refused[] = {{"00001", "No se puede eliminar el proveedor. Tiene Saldos Asociados."},
                            {"00002", "No se puede eliminar el proveedor. Tiene Suministros Asociados."}};
    for (const Case &c : refused) {
        SCOPED_TRACE(c.code);
        answers.clear();
        ASSERT_TRUE(p.locate("CODI", {c.code}));
        EXPECT_THROW(p.deleteRecord(), data::AbortError);
        // Exactly one message means that the refusal ends the delete: no confirmation is asked
        // afterwards.
        ASSERT_EQ(answers.entries().size(), 1u);
        EXPECT_EQ(answers.entries()[0].text, c.message);
        EXPECT_EQ(answers.entries()[0].caption, "Error");
        EXPECT_EQ(p.recordCount(), 3);
        // The shared datasets keep what they showed.
        EXPECT_FALSE(dm->Saldos->isEmpty());
    }

    // The third passes both checks and is asked about by its trimmed name; No keeps it.
    answers.clear();
    ASSERT_TRUE(p.locate("CODI", {"00003"}));
    answers.answer(data::Answer::No);
    EXPECT_THROW(p.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar el Proveedor Solo cliente?");
    EXPECT_EQ(p.recordCount(), 3);
}

// Deleting a supplier also deletes its addresses of kind P. The client address under the same code
// and the other supplier's address must survive, so both the code and the kind have to match.
TEST_F(SupplierRules, ADeletedSupplierTakesItsAddressesWithOneQuestion)
{
    addSupplier("00001", "Ferralla Norte");
    addSupplier("00002", "Otro");
    addAddress("00001", "P", "Almacén");
    addAddress("00001", "P", "Oficina");
    addAddress("00001", "C", "Cliente mismo código");
    addAddress("00002", "P", "De otro");
    data::Table &p = *dm->Proveedores;
    ASSERT_TRUE(p.locate("CODI", {"00001"}));
    EXPECT_EQ(dm->DireccionesProv->recordCount(), 2);   // the addresses follow the supplier
    answers.answer(data::Answer::Yes);
    p.deleteRecord();
    // Two addresses go with the supplier, yet the list holds a single question: the address
    // deletes must not ask on their own.
    EXPECT_EQ(answers.texts(), QStringList{"¿ Desea eliminar el Proveedor Ferralla Norte?"});
    EXPECT_EQ(p.recordCount(), 1);
    // The dataset keeps its mark of supplier addresses.
    EXPECT_EQ(dm->DireccionesProv->tag(), 1);

    // A fresh unfiltered table is read because DireccionesProv follows the current supplier and
    // would hide the rows that must remain.
    data::Table all(*dm->BravonettaGeneral, "DIRECCIONES.dbf");
    all.open();
    QStringList left;
    for (all.first(); !all.eof(); all.next())
        left << all["CODI"].asString() + all["TIPO"].asString();
    left.sort();
    EXPECT_EQ(left, (QStringList{"00001C", "00002P"}));
}

// Follows the price list of one material: the defaults of a new row, the names looked up for
// display, and the three ways a delete can go, which are refused for the main supplier, asked for
// another, and silent under the tag.
TEST_F(SupplierRules, PriceRowsOfAMaterial)
{
    addSupplier("00001", "Principal");
    addSupplier("00002", "Otro");
    addMaterial("000000000000001", "Cemento gris", "00001");
    data::Table &m = *dm->Materiales;
    ASSERT_TRUE(m.locate("CODI", {"000000000000001"}));
    data::Table &pp = *dm->PreciosProveedor;

    // A new row: today's date, the material, zero prices.
    pp.append();
    EXPECT_EQ(pp["DATA"].asDate(), QDate::currentDate());
    EXPECT_EQ(pp["CODMAT"].asString(), "000000000000001");
    // The null check comes apart from the value so that an unset price cannot pass for a stored
    // zero.
    EXPECT_FALSE(pp["PCOST"].isNull());
    EXPECT_EQ(pp["PCOST"].asFloat(), 0);
    EXPECT_EQ(pp["DTO"].asFloat(), 0);
    EXPECT_EQ(pp["PVP"].asFloat(), 0);
    pp.cancel();

    addPrice("00001", "000000000000001", 12.5, 10);
    addPrice("00002", "000000000000001", 13, 0);
    ASSERT_EQ(pp.recordCount(), 2);
    ASSERT_TRUE(pp.locate("CODIPRO", {"00001"}));
    // addPrice wrote only codes, so both names are looked up from the supplier's and the
    // material's own rows.
    EXPECT_EQ(pp["NOMPROVEEDOR"].asString(), "Principal");
    EXPECT_EQ(pp["MATERIAL"].asString(), "Cemento gris");

    // The main supplier's row stays; another asks, and anything but Yes keeps it.
    EXPECT_THROW(pp.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "No se puede borrar el proveedor Principal de la lista.");
    ASSERT_TRUE(pp.locate("CODIPRO", {"00002"}));
    answers.clear();
    answers.answer(data::Answer::Cancel);
    EXPECT_THROW(pp.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.entries().at(0).text, "¿ Desea eliminar el precio del Proveedor ?");
    EXPECT_EQ(pp.recordCount(), 2);

    // The materials' own clean-up deletes without guard or question.
    answers.clear();
    {
        // With the tag at -1 the delete skips the guard and the question, so even the main
        // supplier's row, refused above, goes. The guard limits this to the block.
        data::TagGuard<data::Dataset> silent(pp, -1);
        ASSERT_TRUE(pp.locate("CODIPRO", {"00001"}));
        pp.deleteRecord();
    }
    EXPECT_TRUE(answers.texts().isEmpty());
    EXPECT_EQ(pp.recordCount(), 1);
}

TEST_F(SupplierRules, TheNetPriceTakesTheDiscountOffTheCost)
{
    struct Case {
        double cost, dto, net;
    };
    const Case cases[] = {{12.50, 10, 11.25}, {10, 0, 10}, {0, 50, 0}, {100, 100, 0}, {3.3333, 33.33, 2.2223}};
    addSupplier("00001", "P");
    addMaterial("000000000000001", "Cemento", "");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cost);
        EXPECT_EQ(purchasing::PrecioNeto(c.cost, c.dto), data::Currency::fromDouble(c.net));
    }
    addPrice("00001", "000000000000001", 12.5, 10);
    dm->Materiales->locate("CODI", {"000000000000001"});
    EXPECT_EQ(dm->PreciosProveedor->fieldByName("PNETO").asCurrency(), data::Currency::fromDouble(11.25));
    EXPECT_EQ(dm->PreciosProveedor->fieldByName("PNETO").displayLabel(), "P.NETO");
}

// The first price is taken whole and each later one is averaged with the result so far: 10, then
// (10 + 20) / 2 = 15, then (15 + 30) / 2 = 22.5. The order of the prices therefore changes the
// answer.
TEST_F(SupplierRules, RunningAveragesTakeTheFirstPriceThenHalveWithTheNext)
{
    purchasing::MediaEncadenada m;
    EXPECT_EQ(m.value(), data::Currency());
    m.add(data::Currency::fromInt(10));
    EXPECT_EQ(m.value(), data::Currency::fromInt(10));
    m.add(data::Currency::fromInt(20));
    m.add(data::Currency::fromInt(30));
    EXPECT_EQ(m.value(), data::Currency::fromDouble(22.5));   // not the mean 20
}

// One row per material, with averages, extremes and their dates. By date the M1 costs run 10, 20,
// 30 and average 22.5; in the stored order 30, 10, 20 they would give 20, so the result proves the
// sorting.
TEST_F(SupplierRules, TheSuppliesSummaryGoesMaterialByMaterialInDateOrder)
{
    addSupplier("00001", "Cementos");
    addMaterial("M1", "Cemento", "00001", 11, 15);
    // Out of date order on purpose; the summary walks them by date.
    addSupply("00001", "M1", QDate(2026, 3, 1), 1, 30, 0, 40);
    addSupply("00001", "M1", QDate(2026, 1, 1), 1, 10, 0, 0);
    addSupply("00001", "M1", QDate(2026, 2, 1), 1, 20, 0, 35);
    addSupply("00001", "M2", QDate(2026, 2, 1), 2, 7, 0, 9);
    addSupply("00002", "M1", QDate(2026, 2, 1), 2, 99, 0, 99);

    const QVector<purchasing::ResumenSuministro> rows = purchasing::ResumenSuministrosProveedor(*dm, "00001");
    ASSERT_EQ(rows.size(), 2);
    const purchasing::ResumenSuministro &r = rows[0];
    EXPECT_EQ(r.codigo, "M1");
    EXPECT_EQ(r.pcoste, data::Currency::fromInt(11));
    EXPECT_EQ(r.pventa, data::Currency::fromInt(15));
    EXPECT_EQ(r.pmcost, data::Currency::fromDouble(22.5));
    EXPECT_EQ(r.pmaxcoste, data::Currency::fromInt(30));
    EXPECT_EQ(r.fecpcmax, QDate(2026, 3, 1));
    EXPECT_EQ(r.pmincoste, data::Currency::fromInt(10));
    EXPECT_EQ(r.fecpcmin, QDate(2026, 1, 1));
    // A sale price of 0 does not stay the minimum once a later line brings one.
    EXPECT_EQ(r.pminventa, data::Currency::fromInt(35));
    EXPECT_EQ(r.fecpvmin, QDate(2026, 2, 1));
    EXPECT_EQ(r.pmaxventa, data::Currency::fromInt(40));
    // The line with sale price 0 is left out of the average as well as of the minimum: (35 + 40) /
    // 2 = 37.5.
    EXPECT_EQ(r.pmventa, data::Currency::fromDouble(37.5));
    EXPECT_EQ(rows[1].codigo, "M2");
    // M2's single line gives its cost of 7 whatever its quantity of 2: the averages are not
    // weighted by units.
    EXPECT_EQ(rows[1].pmcost, data::Currency::fromInt(7));
    EXPECT_EQ(rows[1].pcoste, data::Currency());   // no material card

    EXPECT_TRUE(purchasing::ResumenSuministrosProveedor(*dm, "00009").isEmpty());
}

// Works on prices after discount: 20 less 50 % is 10 and 30 less 10 % is 27. The costs then chain
// as 10, (10 + 20) / 2 = 15 and (15 + 30) / 2 = 22.5, while the units simply add up to 2 + 3 + 5 =
// 10.
TEST_F(SupplierRules, WhatASupplierSuppliedOfAMaterialAveragesNetPrices)
{
    addSupply("00001", "M1", QDate(2026, 1, 1), 2, 20, 50, 30, 10);   // net cost 10, net sale 27
    EXPECT_EQ(purchasing::SuministrosProveedorMaterial(*dm, "00001", "M1").mediaCoste, data::Currency::fromInt(10));
    addSupply("00001", "M1", QDate(2026, 2, 1), 3, 20, 0, 30, 0);
    addSupply("00001", "M1", QDate(2026, 3, 1), 5, 30, 0, 30, 0);
    addSupply("00001", "M2", QDate(2026, 3, 1), 7, 99, 0, 99, 0);
    const purchasing::SuministrosMaterial s = purchasing::SuministrosProveedorMaterial(*dm, "00001", "M1");
    EXPECT_DOUBLE_EQ(s.unidades, 10);
    EXPECT_EQ(s.mediaCoste, data::Currency::fromDouble(22.5));
    EXPECT_EQ(s.mediaVenta, data::Currency::fromDouble(29.25));   // (27 + 30) / 2 = 28.5, then (28.5 + 30) / 2
    const purchasing::SuministrosMaterial none = purchasing::SuministrosProveedorMaterial(*dm, "00002", "M1");
    EXPECT_EQ(none.unidades, 0);
    EXPECT_EQ(none.mediaCoste, data::Currency());
}

// The earlier balance is 100 and the year adds 50 and takes off 20, so the current one is 130. The
// entry of 1979, the client's entry and the other supplier's must all stay out of it.
TEST_F(SupplierRules, BalancesOfTheYearAndBefore)
{
    const int year = QDate::currentDate().year();
    addEntry("P", "00001", QDate(year - 1, 6, 1), 100, 0);
    addEntry("P", "00001", QDate(year, 2, 1), 50, 20);
    addEntry("P", "00001", QDate(1979, 12, 31), 1000, 0);
    addEntry("C", "00001", QDate(year, 2, 1), 500, 0);
    addEntry("P", "00002", QDate(year, 2, 1), 7, 0);
    // Besides returning the sums, the call leaves the shared Saldos dataset limited to this
    // supplier and year. A later reader of that dataset sees only those rows, or none for a
    // supplier without entries.
    const purchasing::SaldosProveedor s = purchasing::CargaSaldosProveedor(*dm, "00001", year);
    EXPECT_EQ(s.anterior, data::Currency::fromInt(100));
    EXPECT_EQ(s.debe, data::Currency::fromInt(50));
    EXPECT_EQ(s.haber, data::Currency::fromInt(20));
    EXPECT_EQ(s.actual(), data::Currency::fromInt(130));
    // The entries shown are the supplier's of the year.
    EXPECT_EQ(dm->Saldos->recordCount(), 1);

    const purchasing::SaldosProveedor none = purchasing::CargaSaldosProveedor(*dm, "00003", year);
    EXPECT_EQ(none.actual(), data::Currency());
    EXPECT_TRUE(dm->Saldos->isEmpty());
}

// The label is read from the row being edited, before any post. Each of the six lines ends in CR
// LF, empty ones too, and the address is trimmed. A missing town still leaves the dash after the
// postcode.
TEST_F(SupplierRules, TheLabelHasSixLines)
{
    addSupplier("00001", "Ferralla Norte");
    data::Table &p = *dm->Proveedores;
    p.edit();
    p["CIF"].setAsString("B50111222");
    p["DIRECCIO"].setAsString("  Calle Alta 3  ");
    p["CP"].setAsString("50010");
    p["PROVINCIA"].setAsString("Zaragoza");
    EXPECT_EQ(purchasing::EtiquetaProveedor(p), "Ferralla Norte\r\nB50111222\r\n\r\nCalle Alta 3\r\n50010 - \r\nZaragoza\r\n");
    p.cancel();
}

} // namespace
