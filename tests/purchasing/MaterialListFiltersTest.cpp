// The filters of the materials list and of the movements of one material, applied to a real
// materials table: the texts built from what the user typed or a cell holds must select
// exactly the rows meant, whatever quotes the values carry.

#include "core/StartUpFixture.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/FiltrosMateriales.h"
#include "purchasing/MovimientosArticulo.h"
#include "purchasing/PurchasingWiring.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Mat {
    const char *codi, *tipo, *familia, *subfam, *desc, *fabricante, *prov;
};

const Mat kMats[] = {
    {"001000000000001", "1", "001", "01", "CEMENTO GRIS", "Cementos Sur", "00012"},
    {"001000000000002", "1", "001", "02", "saco de cemento blanco", "Cementos Sur", "00012"},
    {"001000000000003", "1", "001", "01", "Cemento rápido", "Yesos L'Horta", "00007"},
    {"002000000000001", "0", "002", "", "Oficial de primera", "", ""},
    {"002000000000002", "2", "002", "", "Hormigonera 250 l", "", "00007"},
    {"003000000000001", "3", "003", "", "Pintor d'interiors", "", ""},
};

class MaterialListFilters : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
        {
            data::Connection conn(root + "General_fox");
            data::Table t(conn, "Materiales.dbf");
            t.open();
            for (const Mat &m : kMats) {
                t.append();
                t["CODI"].setValue(m.codi);
                t["TIPO"].setValue(m.tipo);
                t["FAMILIA"].setValue(m.familia);
                t["SUBFAM"].setValue(m.subfam);
                t["DESCRIPCIO"].setValue(QString::fromUtf8(m.desc));
                t["FABRICANTE"].setValue(QString::fromUtf8(m.fabricante));
                t["CODPROV"].setValue(m.prov);
                t.post();
            }
        }
        dm = std::make_unique<TDMGeneral>(root, purchasing::WireGeneral);
    }
    void TearDown() override { dm.reset(); }

    // The codes the materials show under `filter`, in code order.
    QStringList rows(const QString &filter)
    {
        data::Table &m = *dm->Materiales;
        m.setIndexName("CODI");
        m.setFiltered(false);
        m.setFilter(filter);
        m.setFiltered(!filter.isEmpty());
        QStringList out;
        for (m.first(); !m.eof(); m.next())
            out << m["CODI"].asString().right(3).prepend(m["FAMILIA"].asString() + "-");
        m.setFiltered(false);
        return out;
    }

    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};
    std::unique_ptr<TDMGeneral> dm;
};

TEST_F(MaterialListFilters, KindButtonsShowOneKindAndTheReleasedAllButtonShowsNothing)
{
    EXPECT_EQ(rows(purchasing::FiltroTipoMaterial(1)), QStringList({"001-001", "001-002", "001-003"}));
    EXPECT_EQ(rows(purchasing::FiltroTipoMaterial(0)), QStringList({"002-001"}));
    EXPECT_EQ(rows(purchasing::FiltroTipoMaterial(3)), QStringList({"003-001"}));
    EXPECT_TRUE(rows(purchasing::FiltroTipoMaterial(-1)).isEmpty());
}

TEST_F(MaterialListFilters, FieldFiltersJoinWithAndAndLookedUpColumnsFilterOnTheirKey)
{
    data::Table &m = *dm->Materiales;
    m.setIndexName("CODI");
    ASSERT_TRUE(m.findKey({"001000000000001"}));
    // The supplier's name column filters on the supplier's code, the family's on its code.
    const purchasing::CampoFiltro prov = purchasing::CampoFiltroMaterial(m, "NOMPROVEEDOR");
    EXPECT_EQ(prov.campo, "CODPROV");
    EXPECT_EQ(prov.valor, "00012");
    const purchasing::CampoFiltro sub = purchasing::CampoFiltroMaterial(m, "NOMSUBFAM");
    EXPECT_EQ(sub.campo, "SUBFAM");
    // Numbers, dates and calculated columns take no part.
    EXPECT_TRUE(purchasing::CampoFiltroMaterial(m, "PCOSTE").campo.isEmpty());
    EXPECT_TRUE(purchasing::CampoFiltroMaterial(m, "INDEXTIPO").campo.isEmpty());
    EXPECT_TRUE(purchasing::CampoFiltroMaterial(m, "FSTOCKFIJO").campo.isEmpty());

    const QString first = purchasing::AnadeCondicion(QString(), false, "FAMILIA", "001");
    const QString both = purchasing::AnadeCondicion(first, true, sub.campo, sub.valor);
    EXPECT_TRUE(both.contains(" AND ")) << both.toStdString();
    EXPECT_EQ(rows(first), QStringList({"001-001", "001-002", "001-003"}));
    EXPECT_EQ(rows(both), QStringList({"001-001", "001-003"}));
    // A filter switched off is not joined to: the new condition stands alone.
    EXPECT_EQ(purchasing::AnadeCondicion("FAMILIA = '002'", false, "SUBFAM", "01"), purchasing::AnadeCondicion({}, false, "SUBFAM", "01"));
}

TEST_F(MaterialListFilters, AQuoteInACellValueSelectsThatValueOnly)
{
    const QString f = purchasing::AnadeCondicion(QString(), false, "FABRICANTE", QString::fromUtf8("Yesos L'Horta"));
    EXPECT_EQ(rows(f), QStringList({"001-003"}));
    purchasing::FiltroFamilias d;
    d.descripcion = "d'interiors";
    d.distingueMayusculas = true;
    EXPECT_EQ(rows(purchasing::ConstruyeFiltroFamilias({}, false, d)), QStringList({"003-001"}));
}

TEST_F(MaterialListFilters, TheFilterDialogCombinesFamilySubFamilyManufacturerAndDescription)
{
    struct Case {
        const char *familia, *subFamilia, *fabricante, *descripcion;
        bool mayusculas;
        QStringList esperado;
    };
    const Case cases[] = {
        // Not told apart by case: any way of writing it, mixed case too ("Cemento rápido");
        // told apart: only as typed.
        {"001", "", "", "cemento", false, {"001-001", "001-002", "001-003"}},
        {"001", "", "", "CEMENTO", false, {"001-001", "001-002", "001-003"}},
        {"", "", "", "cEMENTO", false, {"001-001", "001-002", "001-003"}},
        {"", "", "", "RÁPIDO", false, {"001-003"}},
        {"", "", "", "Cemento", true, {"001-003"}},
        {"", "", "", "cemento", true, {"001-002"}},
        {"001", "01", "", "", false, {"001-001", "001-003"}},
        {"001", "", "Cementos Sur", "", false, {"001-001", "001-002"}},
        {"", "02", "", "", false, {"001-002"}},
        {"001", "", "", "ladrillo", false, {}},
    };
    for (const Case &c : cases) {
        purchasing::FiltroFamilias f;
        f.familia = c.familia;
        f.subFamilia = c.subFamilia;
        f.fabricante = c.fabricante;
        f.descripcion = c.descripcion;
        f.distingueMayusculas = c.mayusculas;
        const QString text = purchasing::ConstruyeFiltroFamilias({}, false, f);
        EXPECT_EQ(rows(text), c.esperado) << text.toStdString();
    }
    // A family replaces the filter there was; a sub-family is joined to it.
    purchasing::FiltroFamilias fam;
    fam.familia = "002";
    EXPECT_EQ(rows(purchasing::ConstruyeFiltroFamilias(purchasing::FiltroTipoMaterial(1), true, fam)),
              QStringList({"002-001", "002-002"}));
    purchasing::FiltroFamilias sub;
    sub.subFamilia = "01";
    EXPECT_EQ(rows(purchasing::ConstruyeFiltroFamilias(purchasing::FiltroTipoMaterial(1), true, sub)),
              QStringList({"001-001", "001-003"}));
}

TEST(MaterialListSupplier, ATypedSupplierCodeIsTheFiveCharacterCode)
{
    EXPECT_EQ(purchasing::RellenaCodigoProveedor("12"), "00012");
    EXPECT_EQ(purchasing::RellenaCodigoProveedor("00012"), "00012");
    EXPECT_EQ(purchasing::RellenaCodigoProveedor(" 7 "), "00007");
    EXPECT_EQ(purchasing::RellenaCodigoProveedor(""), "");
}

TEST(MaterialMovements, EveryKindHasALabelAndAQuantitySignedByItsStockEffect)
{
    struct Case {
        const char *tipo;
        double ud;
        const char *label;
        std::optional<double> signed_;
    };
    const Case cases[] = {
        {"9", 10, "INI", 10}, {"0", 5, "ENT", 5},   {"1", 3, "SAL", -3},  {"2", 2, "DEV", 2},
        // Returns to the supplier: from a works it never passed through the warehouse; from
        // the warehouse it is stored negative and lowers the stock.
        {"3", 4, "DOP", 0},   {"4", -6, "DAP", -6}, {"4", 6, "DAP", -6},  {"7", 1, "", std::nullopt},
    };
    double total = 0;
    for (const Case &c : cases) {
        EXPECT_EQ(purchasing::EtiquetaMovimiento(c.tipo), c.label) << c.tipo;
        EXPECT_EQ(purchasing::UnidadesMovimiento(c.tipo, c.ud), c.signed_) << c.tipo;
        if (*c.label)
            EXPECT_EQ(purchasing::TipoDeEtiqueta(c.label), QString(c.tipo).trimmed());
    }
    for (const auto &[t, u] : {std::pair{"9", 10.0}, {"0", 5.0}, {"1", 3.0}})
        total += *purchasing::UnidadesMovimiento(t, u);
    EXPECT_EQ(total, 12);
}

TEST(MaterialMovements, FiltersByKindSupplierAndWorks)
{
    purchasing::FiltroMovimientos f;
    EXPECT_FALSE(f.activo());
    EXPECT_TRUE(f.AnadeTipo("SAL"));
    EXPECT_TRUE(f.Acepta("1", "00001", QString("001/2026")));
    EXPECT_FALSE(f.Acepta("0", "00007", QString()));
    // A supplier replaces the kind condition.
    f.Proveedor("00007");
    EXPECT_TRUE(f.Acepta("0", "00007", QString()));
    EXPECT_FALSE(f.Acepta("1", "00001", QString()));
    // The works filter goes with it; a line whose document is missing has no works.
    f.Obra("001/2026");
    EXPECT_TRUE(f.Acepta("1", "00007", QString("001/2026")));
    EXPECT_FALSE(f.Acepta("1", "00007", QString("002/2026")));
    EXPECT_FALSE(f.Acepta("1", "00007", std::nullopt));
    // An unknown label adds nothing; two kinds together leave nothing.
    purchasing::FiltroMovimientos k;
    EXPECT_FALSE(k.AnadeTipo(""));
    EXPECT_FALSE(k.activo());
    k.AnadeTipo("ENT");
    k.AnadeTipo("SAL");
    EXPECT_FALSE(k.Acepta("0", "", std::nullopt));
    EXPECT_FALSE(k.Acepta("1", "", std::nullopt));
    k.Limpia();
    EXPECT_TRUE(k.Acepta("3", "", std::nullopt));
}

} // namespace
