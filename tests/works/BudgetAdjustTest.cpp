// Adjustment of a budget's sale prices: the three pricing rules, global and per resource type,
// written through the works module so that items, chapters, the certification mirror and the
// card's amount follow; refusals instead of divisions by zero; the amounts the dialog shows.

#include "BudgetRulesSupport.h"

#include "data/DataError.h"
#include "works/AjustePresupuesto.h"

#include <gtest/gtest.h>
#include <cmath>

using budgettest::Obra;

namespace {

struct Caso {
    const char *nombre;
    int regla;
    double precio, pcost, p, esperado;
};

double premob(Obra &w, const QString &numpre, const QString &codigo, data::Table *t = nullptr)
{
    data::Table &p = t ? *t : *w.dm->PresupAux;
    p.cancelRange();
    p.setFiltered(false);
    p.refresh();
    EXPECT_TRUE(p.locate(QStringLiteral("NUMPRE;CODIGO"), {numpre, codigo})) << codigo.toStdString();
    return p.fieldByName(QStringLiteral("PREMOB")).asFloat();
}

double campo(data::Table &t, const QString &where, const QVariantList &key, const char *field)
{
    t.cancelRange();
    t.setFiltered(false);
    t.refresh();
    EXPECT_TRUE(t.locate(where, key));
    return t.fieldByName(QLatin1String(field)).asFloat();
}

void premat(Obra &w, uint32_t recno, double valor)
{
    data::Table &t = *w.dm->PresupCalculs;
    t.cancelRange();
    t.gotoBookmark(recno);
    t.edit();
    t.fieldByName(QStringLiteral("PREMAT")).setAsFloat(valor);
    t.post();
}

// A budget "0001" with a root, chapter 01 and the items given by the test, plus its card.
struct Presupuesto {
    Obra w{false};
    Presupuesto()
    {
        w.ficha(QStringLiteral("0001"));
        w.fila("0001", 0, "000", "0001", 0, "000", 1, 0, 0, 0, "000");
        w.fila("0001", 1, "0001", "01", 10);
    }
};

} // namespace

TEST(BudgetAdjust, PriceRulesOfALine)
{
    const Caso casos[] = {
        {"on the cost", works::AjusteSobreCoste, 100, 80, 10, 88},
        {"on the sale price", works::AjusteSobreVenta, 100, 80, 10, 110},
        {"no rule is the sale price", works::AjusteNinguno, 100, 80, 10, 110},
        {"margin of 20", works::AjusteMargenVenta, 100, 80, 20, 100},
        {"labour margin of 20 on cost 40", works::AjusteMargenVenta, 0, 40, 20, 50},
        {"a margin over 100 stays positive", works::AjusteMargenVenta, 0, 40, 120, 200},
        {"labour 10 on sale 50", works::AjusteSobreVenta, 50, 0, 10, 55},
    };
    for (const Caso &c : casos)
        EXPECT_NEAR(works::PrecioAjustado(c.precio, c.pcost, c.regla, c.p), c.esperado, 1e-9) << c.nombre;

    // A margin of 100 % would divide by zero: refused with a message, for the global
    // percentage and for any resource type the adjustment would use.
    EXPECT_THROW(works::PrecioAjustado(100, 80, works::AjusteMargenVenta, 100), data::DataError);
    works::OpcionesAjuste o;
    o.regla = works::AjusteMargenVenta;
    o.global = 100;
    EXPECT_FALSE(works::CompruebaAjuste(o).isEmpty());
    o.global = 0;
    o.porTipo[1] = 100;
    EXPECT_FALSE(works::CompruebaAjuste(o).isEmpty());
    o.regla = works::AjusteSobreVenta;
    EXPECT_TRUE(works::CompruebaAjuste(o).isEmpty());

    EXPECT_FALSE(works::NuevoImporteAjuste(works::AjusteMargenVenta, 100, {1000, 800}));
    EXPECT_DOUBLE_EQ(*works::NuevoImporteAjuste(works::AjusteSobreCoste, 10, {1000, 800}), 880);
    EXPECT_DOUBLE_EQ(*works::NuevoImporteAjuste(works::AjusteMargenVenta, 20, {1000, 800}), 1000);
    EXPECT_DOUBLE_EQ(*works::NuevoImporteAjuste(works::AjusteSobreVenta, 10, {1000, 800}), 1100);
    EXPECT_DOUBLE_EQ(*works::NuevoImporteAjuste(works::AjusteNinguno, -5, {1000, 800}), 950);
    // From an amount typed: relative to the sale amount; a budget of 0 has no percentage.
    EXPECT_NEAR(*works::PorcentajeAjuste(1100, 1000), 10, 1e-9);
    EXPECT_FALSE(works::PorcentajeAjuste(1100, 0));
}

TEST(BudgetAdjust, SaleAndCostAmountsCountItemsOnly)
{
    Presupuesto b;
    const uint32_t item = b.w.fila("0001", 9, "01", "A", 10, "0010", 2, 10, 5);
    premat(b.w, item, 7);
    b.w.fila("0002", 9, "01", "B", 10, "0010", 100, 100);   // another budget
    const works::ImportesAjuste s = works::ImportesPresupuestoAjuste(b.w.folder, "0001");
    EXPECT_DOUBLE_EQ(s.venta, 21);
    EXPECT_DOUBLE_EQ(s.coste, 14);
}

TEST(BudgetAdjust, GlobalOnTheSalePriceMovesLinesItemsChaptersMirrorAndCard)
{
    Presupuesto b;
    b.w.fila("0001", 9, "01", "A", 10, "0010", 3);
    // Labour: PRECIO 10, PCOST 8, CANT 2, FACTOR 0; materials: 5, 4, CANT 1, FACTOR 2.
    b.w.linea("0001", "01", "0010", "0", 10, 2, 0, "MO1", 8);
    b.w.linea("0001", "01", "0010", "1", 5, 1, 2, "MT1", 4);
    const uint32_t sin = b.w.fila("0001", 9, "01", "B", 20, "0020", 1, 100);
    premat(b.w, sin, 80);

    works::OpcionesAjuste o;
    o.regla = works::AjusteSobreVenta;
    o.global = 10;
    const double total = works::AjustaPresupuesto(*b.w.dm, "0001", o);

    data::Table &d = *b.w.dm->DescompuestoAux;
    EXPECT_NEAR(campo(d, "CODIGO", {"MO1"}, "PRECIO"), 11, 1e-9);
    EXPECT_NEAR(campo(d, "CODIGO", {"MT1"}, "PRECIO"), 5.5, 1e-9);
    EXPECT_NEAR(campo(d, "CODIGO", {"MT1"}, "PCOST"), 4, 1e-9);
    EXPECT_NEAR(premob(b.w, "0001", "A"), 33, 1e-9);
    EXPECT_NEAR(campo(*b.w.dm->PresupAux, "NUMPRE;CODIGO", {"0001", "A"}, "PREMAT"), 24, 1e-9);
    EXPECT_NEAR(premob(b.w, "0001", "B"), 110, 1e-9);
    // The certification mirror follows the items.
    EXPECT_NEAR(premob(b.w, "0001", "A", b.w.dm->CertificAux), 33, 1e-9);
    // The card holds the total reached: 3 x 33 + 110.
    EXPECT_NEAR(total, 209, 0.005);
    EXPECT_NEAR(campo(*b.w.dm->FitObraAux, "NUMERO", {"0001"}, "IMPO"), 209, 0.005);
}

TEST(BudgetAdjust, EachRuleGlobalReachesItsTotalToTheCent)
{
    struct Global {
        const char *nombre;
        int regla;
        double g, total;
    };
    // Two items, each with one line: A sale 100 cost 80, quantity 3; B sale 50 cost 40,
    // quantity 2. Sale 400, cost 320.
    const Global casos[] = {
        {"on the cost", works::AjusteSobreCoste, 10, 352},
        {"margin", works::AjusteMargenVenta, 20, 400},
        {"on the sale price", works::AjusteSobreVenta, 12.5, 450},
    };
    for (const Global &c : casos) {
        Presupuesto b;
        b.w.fila("0001", 9, "01", "A", 10, "0010", 3);
        b.w.fila("0001", 9, "01", "B", 20, "0020", 2);
        b.w.linea("0001", "01", "0010", "1", 100, 1, 1, "M1", 80);
        b.w.linea("0001", "01", "0020", "0", 50, 1, 1, "O1", 40);
        works::OpcionesAjuste o;
        o.regla = c.regla;
        o.global = c.g;
        // The amount the dialog would show for that percentage is the total reached.
        const auto esperado = works::NuevoImporteAjuste(c.regla, c.g, {400, 320});
        ASSERT_TRUE(esperado) << c.nombre;
        EXPECT_NEAR(*esperado, c.total, 1e-9) << c.nombre;
        EXPECT_NEAR(works::AjustaPresupuesto(*b.w.dm, "0001", o), c.total, 0.005) << c.nombre;
        EXPECT_NEAR(campo(*b.w.dm->FitObraAux, "NUMERO", {"0001"}, "IMPO"), c.total, 0.005) << c.nombre;
    }

    // A new amount typed: the percentage it gives on the sale price reaches it.
    Presupuesto b;
    b.w.fila("0001", 9, "01", "A", 10, "0010", 3, 100);
    b.w.linea("0001", "01", "0010", "1", 100, 1, 1, "M1", 80);
    const auto g = works::PorcentajeAjuste(317.25, works::ImportesPresupuestoAjuste(b.w.folder, "0001").venta);
    ASSERT_TRUE(g);
    works::OpcionesAjuste o;
    o.regla = works::AjusteSobreVenta;
    o.global = *g;
    EXPECT_NEAR(works::AjustaPresupuesto(*b.w.dm, "0001", o), 317.25, 0.005);
}

TEST(BudgetAdjust, ByResourceTypeTouchesTheLinesOnly)
{
    for (int regla : {works::AjusteSobreCoste, works::AjusteMargenVenta, works::AjusteSobreVenta}) {
        Presupuesto b;
        b.w.fila("0001", 9, "01", "A", 10, "0010", 1);
        b.w.linea("0001", "01", "0010", "0", 50, 1, 1, "MO", 40);
        b.w.linea("0001", "01", "0010", "1", 30, 1, 1, "MT", 20);
        b.w.linea("0001", "01", "0010", "2", 10, 1, 1, "MQ", 8);
        b.w.linea("0001", "01", "0010", "3", 7, 1, 1, "IN", 5);
        const uint32_t sin = b.w.fila("0001", 9, "01", "B", 20, "0020", 1, 100);
        premat(b.w, sin, 80);

        works::OpcionesAjuste o;
        o.regla = regla;
        o.porTipo[0] = 10;   // labour
        o.porTipo[2] = 20;   // machinery
        o.porTipo[3] = 0;    // subcontract work at 0 %: still priced by the rule
        // materials unchecked: kept
        works::AjustaPresupuesto(*b.w.dm, "0001", o);

        data::Table &d = *b.w.dm->DescompuestoAux;
        const double mo = works::PrecioAjustado(50, 40, regla, 10);
        const double mq = works::PrecioAjustado(10, 8, regla, 20);
        const double in = works::PrecioAjustado(7, 5, regla, 0);
        EXPECT_NEAR(campo(d, "CODIGO", {"MO"}, "PRECIO"), mo, 1e-4) << regla;
        EXPECT_NEAR(campo(d, "CODIGO", {"MT"}, "PRECIO"), 30, 1e-9) << regla;
        EXPECT_NEAR(campo(d, "CODIGO", {"MQ"}, "PRECIO"), mq, 1e-4) << regla;
        EXPECT_NEAR(campo(d, "CODIGO", {"IN"}, "PRECIO"), in, 1e-4) << regla;
        EXPECT_NEAR(premob(b.w, "0001", "A"), mo + 30 + mq + in, 1e-3) << regla;
        // The item without lines is no resource of any type: it keeps its price.
        EXPECT_NEAR(premob(b.w, "0001", "B"), 100, 1e-9) << regla;
    }
}

TEST(BudgetAdjust, ItemWithoutLinesFollowsTheGlobalPercentage)
{
    for (const auto &[regla, g, esperado] : {std::tuple{works::AjusteSobreCoste, 10.0, 88.0},
                                             std::tuple{works::AjusteSobreVenta, 10.0, 110.0},
                                             std::tuple{works::AjusteMargenVenta, 20.0, 100.0}}) {
        Presupuesto b;
        const uint32_t item = b.w.fila("0001", 9, "01", "A", 10, "0010", 1, 100);
        premat(b.w, item, 80);
        works::OpcionesAjuste o;
        o.regla = regla;
        o.global = g;
        works::AjustaPresupuesto(*b.w.dm, "0001", o);
        EXPECT_NEAR(premob(b.w, "0001", "A"), esperado, 1e-9) << regla;
    }
}

TEST(BudgetAdjust, RefusedMarginWritesNothingAndIssuedCertificationsAreSeen)
{
    Presupuesto b;
    b.w.fila("0001", 9, "01", "A", 10, "0010", 1);
    b.w.linea("0001", "01", "0010", "0", 50, 1, 1, "MO", 40);
    works::OpcionesAjuste o;
    o.regla = works::AjusteMargenVenta;
    o.porTipo[0] = 100;
    EXPECT_THROW(works::AjustaPresupuesto(*b.w.dm, "0001", o), data::DataError);
    EXPECT_NEAR(campo(*b.w.dm->DescompuestoAux, "CODIGO", {"MO"}, "PRECIO"), 50, 1e-9);

    // Through the dialog's accept the refusal is a message, not a question.
    b.w.prompt.clear();
    EXPECT_FALSE(works::AjustaPresup(b.w.folder, "0001", o));
    ASSERT_EQ(b.w.prompt.entries().size(), 1u);
    EXPECT_EQ(b.w.prompt.entries()[0].kind, data::MessageKind::Error);

    EXPECT_FALSE(works::UltimaCertificacionEmitida(b.w.folder, "0001"));
    data::Table &t = *b.w.dm->TabCertAux;
    for (const auto &[n, emitida] : {std::pair{1, true}, std::pair{2, false}}) {
        t.append();
        t.fieldByName(QStringLiteral("NUMPRE")).setAsString("0001");
        t.fieldByName(QStringLiteral("NUMCERT")).setAsInteger(n);
        t.fieldByName(QStringLiteral("EMIT")).setAsBoolean(emitida);
        t.post();
    }
    EXPECT_FALSE(works::UltimaCertificacionEmitida(b.w.folder, "0001"));
    t.last();
    t.edit();
    t.fieldByName(QStringLiteral("EMIT")).setAsBoolean(true);
    t.post();
    EXPECT_TRUE(works::UltimaCertificacionEmitida(b.w.folder, "0001"));
}
