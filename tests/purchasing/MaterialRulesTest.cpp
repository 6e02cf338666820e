// The rules of the material cards, their decomposition lines, families and sub-families, driven
// through the general module's datasets as the windows drive them.

#include "core/StartUpFixture.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/MaterialRules.h"
#include "purchasing/PurchasingWiring.h"

#include <gtest/gtest.h>

#include <QDate>

#include <memory>

namespace {

// Drives the rules of materials, decomposition lines, families and sub-families by editing the
// datasets of a TDMGeneral built over a database in the fixture's own folder. Helpers write
// starting rows through separate tables and then refresh the module's datasets, so a test begins
// from known data and only its own edits run the rules. Questions and messages go to a scripted
// prompt: answers are queued before the action that asks, and the recorded texts are checked after
// it. The family picker is replaced by a function steered through two fields of the fixture.
class MaterialRules : public startup_test::ProgramFolder {
protected:
    // The configuration row is written in an inner block, so its table and connection are gone
    // before TDMGeneral is built over the same folder. The picker is hooked last and receives the
    // module as an argument.
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        {
            data::Connection conn(root + "General_fox");
            data::Table t(conn, "Config.DBF");
            t.open();
            t.append();
            t["NUMERO"].setAsString("001");
            t["REDDECPU"].setAsInteger(2);
            // These two percentages chain: a purchase price of 100 gives a cost of 110 (+10 %),
            // and that cost gives a sale price of 132 (+20 %). The price tests rely on these
            // figures.
            t["INCCOMCOS"].setAsFloat(10);
            t["INCCOSVTA"].setAsFloat(20);
            t.post();
        }
        dm = std::make_unique<TDMGeneral>(root, purchasing::WireGeneral);
        // Stands in for the picker window. Success needs both `elige` and a family found under
        // `familia`; the locate leaves Familias on the chosen row. With `elige` false the locate
        // is not run, so a cancelled pick does not move Familias.
        purchasing::EligeFamiliaMaterial = [this](TDMGeneral &d, const QString &caption) {
            pickerCaption = caption;
            return elige && d.Familias->locate("CODI", {familia});
        };
    }
    void TearDown() override
    {
        // The hook outlives the test and its lambda holds this fixture's pointer, so it is emptied
        // here; a later call would otherwise reach a destroyed object.
        purchasing::EligeFamiliaMaterial = nullptr;
        dm.reset();
    }

    // Writes through a table of its own, so the code is stored as given instead of being proposed
    // or padded. Both family datasets are refreshed because the row was added behind their backs.
    void addFamily(const QString &codi, const QString &desc)
    {
        data::Table t(*dm->BravonettaGeneral, "Familias.dbf");
        t.open();
        t.append();
        t["CODI"].setValue(codi);
        t["DESC"].setValue(desc);
        t.post();
        dm->Familias->refresh();
        dm->FamiliasAux->refresh();
    }
    // A stored material, written without the rules.
    void addMaterial(const QString &codi, const QString &familia, const QString &desc = "Material", const QString &codi2 = {},
                     const QString &subfam = {})
    {
        data::Table t(*dm->BravonettaGeneral, "Materiales.dbf");
        t.open();
        t.append();
        t["CODI"].setValue(codi);
        t["FAMILIA"].setValue(familia);
        t["DESCRIPCIO"].setValue(desc);
        t["CODI2"].setValue(codi2);
        t["SUBFAM"].setValue(subfam);
        // A fixed old date lets a test tell whether a later post moved it to today.
        t["FECHAMOD"].setAsDateTime(QDate(2020, 1, 1));
        t.post();
        dm->Materiales->refresh();
        dm->MaterialesAux->refresh();
    }
    // Appends through the rules, so the picker runs and the code is proposed. The new row is left
    // open: the caller must post or cancel it. An empty string means that no row was started and
    // the table has none.
    QString newMaterialCode()
    {
        dm->Materiales->append();
        return dm->Materiales->isEmpty() && !dm->Materiales->editing() ? QString() : (*dm->Materiales)["CODI"].asString();
    }

    data::ScriptedPrompt answers;
    // Declared after `answers`, which it is built on, and before `dm`. Members are destroyed in
    // reverse order, so the prompt stays in place for as long as the module and the answers
    // outlast the scope.
    data::PromptScope scope{answers};
    std::unique_ptr<TDMGeneral> dm;
    QString familia = "001";
    bool elige = true;
    QString pickerCaption;
};

// A family's block is its number times 100000: family 001 starts at 100001, padded to 15 digits.
// Family 005 with 599999 used goes on to 600000, although that number lies in the block of 006.
// The cases share one database, so materials posted by earlier ones are still there for later
// ones.
TEST_F(MaterialRules, NewMaterialCodesFollowTheFamilyBlock)
{
    struct Case {
        const char *name;
        const char *family;
        std::vector<std::pair<const char *, const char *>> existing;   // code, family
        const char *expected;
    };
    const Case cases[] = {
        {"first of the family", "001", {}, "000000000100001"},
        {"last numeric plus one", "003", {{"000000000300001", "003"}, {"000000000300002", "003"}}, "000000000300003"},
        {"a used-up block runs into the next family's", "005", {{"000000000599999", "005"}}, "000000000600000"},
        {"a taken code is skipped", "007", {{"000000000799999", "007"}, {"000000000800000", "008"}}, "000000000800001"},
        {"an alphabetic last code falls back to the older numeric one", "009", {{"000000000900007", "009"}, {"ABC9", "009"}},
         "000000000900008"},
    };
    for (const Case &c : cases)
        addFamily(c.family, QStringLiteral("Familia ") + c.family);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        familia = c.family;
        for (const auto &[code, fam] : c.existing)
            addMaterial(code, fam);
        // Asking for a code directly must not use it up: the append that follows still gets the
        // expected one.
        EXPECT_EQ(purchasing::NuevoCodigoMaterial(*dm, c.family).isEmpty(), false);
        const QString code = newMaterialCode();
        EXPECT_EQ(code, QString::fromLatin1(c.expected));
        EXPECT_EQ((*dm->Materiales)["FAMILIA"].asString(), QString::fromLatin1(c.family));
        EXPECT_EQ((*dm->Materiales)["TIPO"].asString(), "1");
        EXPECT_TRUE((*dm->Materiales)["CONTEXIST"].asBoolean());
        EXPECT_EQ((*dm->Materiales)["FECHAMOD"].asDate(), QDate::currentDate());
        EXPECT_EQ(pickerCaption, QStringLiteral("Selección de la familia del Material..."));
        dm->Materiales->post();
        dm->Materiales->refresh();
        EXPECT_TRUE(dm->Materiales->locate("CODI", {QString::fromLatin1(c.expected)}));
    }
    // The next one of the first family follows its first.
    familia = "001";
    EXPECT_EQ(newMaterialCode(), "000000000100002");
    dm->Materiales->cancel();
}

// "ABC" gives nothing to count from and the family has no older numeric code to fall back on, so
// the append throws instead of starting a block at 1.
TEST_F(MaterialRules, NewMaterialWithoutANumericCodeInItsFamilyOrWithoutAFamilyIsNotMade)
{
    addFamily("001", "Aridos");
    addMaterial("ABC", "001");
    const int antes = dm->Materiales->recordCount();
    EXPECT_THROW(dm->Materiales->append(), data::DataError);
    EXPECT_FALSE(dm->Materiales->editing());
    EXPECT_EQ(dm->Materiales->recordCount(), antes);

    // The picker cancelled: nothing is made and nothing is said.
    elige = false;
    // The family's codes are still unusable, yet nothing is thrown: a cancelled pick ends the
    // append before a code is worked out.
    dm->Materiales->append();
    EXPECT_FALSE(dm->Materiales->editing());
    EXPECT_EQ(dm->Materiales->recordCount(), antes);
    EXPECT_TRUE(answers.entries().empty());
}

TEST_F(MaterialRules, TypedCodesArePaddedOrMoveToTheExistingMaterial)
{
    addFamily("001", "Aridos");
    addMaterial("000000000000555", "001", "Arena fina");
    data::Table &m = *dm->Materiales;

    m.append();
    m["CODI"].setAsString("123");
    EXPECT_EQ(m["CODI"].asString(), "000000000000123");
    m["CODI"].setAsString("A-12");
    EXPECT_EQ(m["CODI"].asString(), "A-12");

    // An existing code, digits only, moves there and drops the new row.
    m["CODI"].setAsString("555");
    // "555" is padded before the lookup, so it matches the stored 000000000000555. The count stays
    // at 1 because the row begun above was never posted.
    EXPECT_FALSE(m.editing());
    EXPECT_EQ(m["DESCRIPCIO"].asString(), "Arena fina");
    EXPECT_EQ(m.recordCount(), 1);

    // A new code typed over a stored material starts a new one with that code.
    m.edit();
    m["CODI"].setAsString("777");
    EXPECT_EQ(m.state(), data::DatasetState::Insert);
    EXPECT_EQ(m["CODI"].asString(), "000000000000777");
    m.post();
    m.refresh();
    // Shows that the typed code did not rename the stored material: the edit turned into an
    // insert, so the post added a row beside 555.
    EXPECT_TRUE(m.locate("CODI", {"000000000000555"}));
    EXPECT_EQ(m["DESCRIPCIO"].asString(), "Arena fina");
}

// One check covers two sources: manufacturer codes on other materials and supplier references in
// the supplier prices. A clash restores the previous value, and the message names the material
// that owns the code.
TEST_F(MaterialRules, ManufacturerCodesAndSupplierReferencesBelongToOneMaterial)
{
    addFamily("001", "Aridos");
    addMaterial("000000000100001", "001", "Arena fina", "FAB-1");
    addMaterial("000000000100002", "001", "Grava", "FAB-2");
    {
        data::Table pp(*dm->BravonettaGeneral, "PRECPROV.dbf");
        pp.open();
        pp.append();
        pp["CODMAT"].setValue("000000000100001");
        pp["CODIPRO"].setValue("00001");
        pp["REFPRO"].setValue("REF-9");
        pp.post();
        dm->PreciosProveedorAux->refresh();
    }
    data::Table &m = *dm->Materiales;
    ASSERT_TRUE(m.locate("CODI", {"000000000100002"}));
    m.edit();
    for (const char *typed : {"FAB-1", "REF-9"}) {
        SCOPED_TRACE(typed);
        // Cleared for each typed value, so the count of one message below belongs to this attempt
        // alone.
        answers.clear();
        EXPECT_THROW(m["CODI2"].setAsString(typed), data::AbortError);
        EXPECT_EQ(m["CODI2"].asString(), "FAB-2");
        ASSERT_EQ(answers.entries().size(), 1u);
        EXPECT_EQ(answers.entries()[0].text, "El código de material ya existe. \r\n000000000100001-Arena fina");
        EXPECT_EQ(answers.entries()[0].caption, "Error");
    }
    // Its own code again, a new one, and an emptied one are taken.
    m["CODI2"].setAsString("FAB-2");
    EXPECT_EQ(m["CODI2"].asString(), "FAB-2");
    m["CODI2"].setAsString("FAB-3");
    EXPECT_EQ(m["CODI2"].asString(), "FAB-3");
    // Blanks are trimmed to an empty code, which is not looked up as a duplicate.
    m["CODI2"].setAsString("  ");
    EXPECT_EQ(m["CODI2"].asString(), "");
    m.cancel();

    // The material's own reference with another supplier is accepted.
    ASSERT_TRUE(m.locate("CODI", {"000000000100001"}));
    // The new price line hangs from the material located just above. REF-9 is already stored for
    // supplier 00001, but on this same material, so there is no clash.
    data::Table &pp = *dm->PreciosProveedor;
    pp.append();
    pp["CODIPRO"].setAsString("00002");
    pp["REFPRO"].setAsString("REF-9");
    EXPECT_EQ(pp["REFPRO"].asString(), "REF-9");
    pp.cancel();
}

// Setting a field runs the chain at once, before any post: purchase price to cost, then cost to
// sale price.
TEST_F(MaterialRules, PurchasePriceDrivesCostAndSalePrice)
{
    addFamily("001", "Aridos");
    addMaterial("000000000100001", "001");
    data::Table &m = *dm->Materiales;
    m.first();
    m.edit();
    m["PCOMPRA"].setAsFloat(100);
    EXPECT_DOUBLE_EQ(m["PCOSTE"].asFloat(), 110);
    EXPECT_DOUBLE_EQ(m["PVP1"].asFloat(), 132);
    m.post();
    EXPECT_EQ(m["FECHAMOD"].asDate(), QDate::currentDate());

    // Without a cost-to-sale percentage a typed cost leaves the sale price, a purchase price
    // still sets both.
    dm->Configuracion->edit();
    (*dm->Configuracion)["INCCOSVTA"].setAsFloat(0);
    // The percentages are read when a price changes, not kept from start-up, so this post already
    // governs the edits below.
    dm->Configuracion->post();
    m.edit();
    m["PCOSTE"].setAsFloat(50);
    EXPECT_DOUBLE_EQ(m["PVP1"].asFloat(), 132);
    // The stored purchase price is already 100, yet assigning it again runs the chain: cost 110,
    // and with 0 % added the sale price is 110 too.
    m["PCOMPRA"].setAsFloat(100);
    EXPECT_DOUBLE_EQ(m["PCOSTE"].asFloat(), 110);
    EXPECT_DOUBLE_EQ(m["PVP1"].asFloat(), 110);
    m.cancel();
}

TEST_F(MaterialRules, ThePriceDateMovesOnlyWithAPrice)
{
    addFamily("001", "Aridos");
    addMaterial("000000000100001", "001");
    data::Table &m = *dm->Materiales;
    m.first();
    m.edit();
    m["DESCRIPCIO"].setAsString("Arena lavada");
    m.post();
    EXPECT_EQ(m["FECHAMOD"].asDate(), QDate(2020, 1, 1));
    m.edit();
    // PVP2 alone is enough to move the date; it need not be the purchase price, the cost or PVP1.
    m["PVP2"].setAsFloat(9.5);
    m.post();
    EXPECT_EQ(m["FECHAMOD"].asDate(), QDate::currentDate());
}

// Posting or deleting a line recomputes the cost and sale price of the current material and leaves
// its card in edit. Saving the card is a separate step, hence the explicit posts of `m`.
TEST_F(MaterialRules, DecompositionLinesMakeTheMaterialsPrices)
{
    addFamily("001", "Aridos");
    addMaterial("000000000100001", "001", "Mortero");
    data::Table &m = *dm->Materiales;
    data::Table &d = *dm->DescMateriales;
    m.first();
    struct Line {
        const char *desc;
        double cant, pcost, pvp;
    };
    for (const Line &l : {Line{"Cemento", 2, 10.5, 15}, Line{"Arena", 0.333, 3, 4.5}}) {
        d.append();
        d["DESC"].setAsString(l.desc);
        d["CANT"].setAsFloat(l.cant);
        d["PCOST"].setAsFloat(l.pcost);
        d["PVP"].setAsFloat(l.pvp);
        d.post();
    }
    // Neither field was filled in by the test: the material's code and today's date are set by the
    // rules.
    EXPECT_EQ(d["CODIMAT"].asString(), "000000000100001");
    EXPECT_EQ(d["DATA"].asDate(), QDate::currentDate());
    // 2 x 10.5 + 0.333 x 3 (1.00 at two decimals); 2 x 15 + 0.333 x 4.5 (1.50 at two decimals).
    EXPECT_TRUE(m.editing());
    // Each line is rounded before adding. Unrounded, the sums would be 21.999 and 31.4985.
    EXPECT_DOUBLE_EQ(m["PCOSTE"].asFloat(), 22);
    EXPECT_DOUBLE_EQ(m["PVP1"].asFloat(), 31.5);
    // A decomposed material ignores the purchase-price chain.
    m["PCOMPRA"].setAsFloat(100);
    // The chain would have given 110 and 132 here; existing lines take precedence over it.
    EXPECT_DOUBLE_EQ(m["PCOSTE"].asFloat(), 22);
    EXPECT_DOUBLE_EQ(m["PVP1"].asFloat(), 31.5);
    m.post();

    // A line goes after its question; No keeps it.
    d.first();
    answers.answer(data::Answer::No);
    EXPECT_THROW(d.deleteRecord(), data::AbortError);
    EXPECT_EQ(d.recordCount(), 2);
    answers.answer(data::Answer::Yes);
    d.deleteRecord();
    EXPECT_EQ(answers.texts().last(), "¿ Desea eliminar la linea de descompuesto Cemento ?");
    // Only the sand line is left: 0.333 x 3 = 0.999, rounded to 1.
    EXPECT_DOUBLE_EQ(m["PCOSTE"].asFloat(), 1);
    m.post();

    // The material goes with its lines and supplier prices, after one question.
    {
        data::Table pp(*dm->BravonettaGeneral, "PRECPROV.dbf");
        pp.open();
        pp.append();
        pp["CODMAT"].setValue("000000000100001");
        pp["CODIPRO"].setValue("00001");
        pp.post();
    }
    dm->PreciosProveedor->refresh();
    answers.clear();
    answers.answer(data::Answer::Cancel);
    // Cancel aborts just as No does for a line, and the material stays.
    EXPECT_THROW(m.deleteRecord(), data::AbortError);
    EXPECT_EQ(m.recordCount(), 1);
    answers.answer(data::Answer::Yes);
    m.deleteRecord();
    EXPECT_EQ(answers.texts().last(), "¿ Desea eliminar el Material Mortero\r\ny todos sus datos asociados ?");
    // One entry comes from the cancelled attempt and one from the accepted one, so the lines and
    // supplier prices went without questions of their own.
    EXPECT_EQ(answers.entries().size(), 2u);
    EXPECT_TRUE(m.isEmpty());
    // Read through fresh tables that are not tied to a current material, so orphaned rows would
    // show up here.
    data::Table lines(*dm->BravonettaGeneral, "MATDESCOMP.dbf");
    lines.open();
    EXPECT_TRUE(lines.isEmpty());
    data::Table prices(*dm->BravonettaGeneral, "PRECPROV.dbf");
    prices.open();
    EXPECT_TRUE(prices.isEmpty());
    // Both detail datasets must end with their tag at 0, after a cancelled and a completed
    // deletion alike.
    EXPECT_EQ(dm->DescMateriales->tag(), 0);
    EXPECT_EQ(dm->PreciosProveedor->tag(), 0);
}

// The name is stored cut to 25 characters. The second save must recognise that shortened name, or
// a second row would appear.
TEST_F(MaterialRules, SavedManufacturersAreOfferedOnce)
{
    addFamily("001", "Aridos");
    addMaterial("000000000100001", "001");
    addMaterial("000000000100002", "001");
    data::Table &m = *dm->Materiales;
    for (int i = 0; i < 2; ++i) {
        i == 0 ? m.first() : m.last();
        m.edit();
        m["FABRICANTE"].setAsString("Cementos del Norte y Levante Sociedad Anónima");
        m.post();
    }
    data::Table fab(*dm->BravonettaGeneral, "FABRICANTES.dbf");
    fab.open();
    ASSERT_EQ(fab.recordCount(), 1);
    EXPECT_EQ(fab["FABRICANTE"].asString(), "Cementos del Norte y Leva");
}

TEST_F(MaterialRules, FamilyCodes)
{
    data::Table &f = *dm->Familias;
    // A blank register starts at 001; the next one follows.
    f.append();
    EXPECT_EQ(f["CODI"].asString(), "001");
    f["DESC"].setAsString("Aridos");
    f.post();
    f.append();
    EXPECT_EQ(f["CODI"].asString(), "002");
    // Typed codes are padded; an existing one moves there and drops the new row.
    f["CODI"].setAsString("7");
    EXPECT_EQ(f["CODI"].asString(), "007");
    f["DESC"].setAsString("Cementos");
    f.post();
    f.append();
    // The proposal follows the highest code, 007, and does not fill the gap from 002 to 006.
    EXPECT_EQ(f["CODI"].asString(), "008");
    f["CODI"].setAsString("1");
    EXPECT_FALSE(f.editing());
    EXPECT_EQ(f["DESC"].asString(), "Aridos");
    // The stored families are 001 and 007; the proposed 002 was typed over and the row proposed as
    // 008 was dropped.
    EXPECT_EQ(f.recordCount(), 2);
    // A new code typed on a stored family starts a new one; the stored one stays.
    f.edit();
    f["CODI"].setAsString("9");
    EXPECT_EQ(f.state(), data::DatasetState::Insert);
    EXPECT_EQ(f["CODI"].asString(), "009");
    f.cancel();
    EXPECT_EQ(f.recordCount(), 2);
}

// Use is decided by the materials: the one stored here holds family 001 and sub-family 001, so
// both are refused with a message and no question. The 002 of each is free and goes after a Yes.
TEST_F(MaterialRules, FamiliesAndSubFamiliesInUseAreKept)
{
    addFamily("001", "Aridos");
    addFamily("002", "Cementos");
    {
        data::Table s(*dm->BravonettaGeneral, "SubFamilias.dbf");
        s.open();
        for (const char *c : {"001", "002"}) {
            s.append();
            s["CODI"].setValue(c);
            s["DESC"].setValue(QStringLiteral("Sub ") + c);
            s.post();
        }
        dm->SubFamilias->refresh();
    }
    addMaterial("000000000100001", "001", "Arena", {}, "001");
    data::Table &f = *dm->Familias;
    ASSERT_TRUE(f.locate("CODI", {"001"}));
    EXPECT_THROW(f.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "La familia tiene materiales Asociados.\r\n  Eliminación de la familia Imposible");
    EXPECT_EQ(f.recordCount(), 2);
    ASSERT_TRUE(f.locate("CODI", {"002"}));
    answers.clear();
    answers.answer(data::Answer::Yes);
    f.deleteRecord();
    EXPECT_EQ(answers.texts().value(0), "¿ Desea eliminar la familia ?");
    EXPECT_EQ(f.recordCount(), 1);

    data::Table &s = *dm->SubFamilias;
    ASSERT_TRUE(s.locate("CODI", {"001"}));
    answers.clear();
    EXPECT_THROW(s.deleteRecord(), data::AbortError);
    EXPECT_EQ(answers.texts().value(0), "La Familia tiene materiales Asociados.\r\n  Eliminación de la SubFamilia Imposible.");
    ASSERT_TRUE(s.locate("CODI", {"002"}));
    answers.clear();
    answers.answer(data::Answer::Cancel);
    EXPECT_THROW(s.deleteRecord(), data::AbortError);
    answers.answer(data::Answer::Yes);
    s.deleteRecord();
    EXPECT_EQ(s.recordCount(), 1);
    // A new sub-family after "001" is "002" again.
    s.append();
    EXPECT_EQ(s["CODI"].asString(), "002");
    s.cancel();
}

// The sum is 25 + 10 - 4 + 2 - 3 = 30. Kind "4" is stored negative and added as it stands, while
// kind "3" is left out.
TEST_F(MaterialRules, StockRecalculationCountsTheWarehouseLines)
{
    addFamily("001", "Aridos");
    addMaterial("000000000100001", "001");
    {
        data::Table cab(*dm->BravonettaGeneral, "CabExistencias.dbf");
        cab.open();
        cab.append();
        cab["TIPO"].setValue("0");
        // Kind "0" and number 7 tie this document to the entry line below that has no date.
        cab["NUM"].setAsInteger(7);
        cab["DATA"].setAsDateTime(QDate(2026, 3, 2));
        cab.post();
        data::Table det(*dm->BravonettaGeneral, "DetExistencias.dbf");
        det.open();
        struct L {
            const char *tipo;
            int num;
            double ud;
            QDate fecha;
        };
        // Initial 25, entry 10 (its date from its document), exit 4, works return 2, warehouse
        // return to the supplier -3 (counted as its post lowered the stock) and works return to
        // the supplier 5 (not counted).
        for (const L &l : {L{"9", 0, 25, QDate(2026, 1, 1)}, L{"0", 7, 10, QDate()}, L{"1", 1, 4, QDate(2026, 3, 5)},
                           L{"2", 2, 2, QDate(2026, 3, 6)}, L{"4", 3, -3, QDate(2026, 3, 7)}, L{"3", 4, 5, QDate(2026, 3, 8)}}) {
            det.append();
            det["TIPO"].setValue(l.tipo);
            det["NUM"].setAsInteger(l.num);
            det["CODART"].setValue("000000000100001");
            det["UD"].setAsFloat(l.ud);
            det["FECHA"].setAsDateTime(l.fecha);
            det.post();
        }
    }
    dm->Materiales->first();
    // The result is returned and also put in STOCK, with the card left in edit for the caller to
    // save.
    EXPECT_DOUBLE_EQ(purchasing::RecalculaExistencias(*dm), 30);
    EXPECT_TRUE(dm->Materiales->editing());
    EXPECT_DOUBLE_EQ((*dm->Materiales)["STOCK"].asFloat(), 30);
    data::Table det(*dm->BravonettaGeneral, "DetExistencias.dbf");
    det.open();
    ASSERT_TRUE(det.locate("TIPO", {"0"}));
    // The recalculation also writes to the lines: the undated entry now carries its document's
    // date in the file.
    EXPECT_EQ(det["FECHA"].asDate(), QDate(2026, 3, 2));
}

} // namespace
