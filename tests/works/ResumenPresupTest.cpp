// The budget summary's figures: the cost per square metre in euros and pesetas, the closing
// lines under the budget total, and the built surface summed from the surface rows.

#include "data/MemTable.h"
#include "works/ResumenPresup.h"

#include <gtest/gtest.h>

TEST(ResumenPresup, CostPerSquareMetre)
{
    struct Case {
        double total, sup;
        const char *euros, *pesetas;
        double porM2;
    } cases[] = {
        {320000, 320, "1000,00 €/m²", "166.386 Pta/m²", 1000},
        {320000, 100, "3200,00 €/m²", "532.435 Pta/m²", 3200},
        {320000, 0, "0,00 €/m²", "0 Pta/m²", 0},        // no built surface
        {0, 0, "0,00 €/m²", "0 Pta/m²", 0},
        {1234.5, -3, "0,00 €/m²", "0 Pta/m²", 0},       // a negative surface is none
    };
    for (const Case &c : cases) {
        const works::Repercusion r = works::CalculaRepercusion(c.total, c.sup);
        EXPECT_EQ(r.euros, QString::fromUtf8(c.euros)) << c.total << " / " << c.sup;
        EXPECT_EQ(r.pesetas, QString::fromUtf8(c.pesetas)) << c.total << " / " << c.sup;
        EXPECT_DOUBLE_EQ(r.porM2, c.porM2);
    }
    EXPECT_DOUBLE_EQ(works::PorcentajeObra(80000, 320000), 25);
    EXPECT_DOUBLE_EQ(works::PorcentajeObra(80000, 0), 0);
}

TEST(ResumenPresup, ClosingLinesApplyEachPercentageToTheBase)
{
    data::MemTable conceptos("Conceptos");
    conceptos.addField("DESCRIP", xbase::FieldType::Character, 40);
    conceptos.addField("PORCEN", xbase::FieldType::Numeric, 6, 2);
    conceptos.addField("ACUMULA", xbase::FieldType::Logical, 1);
    conceptos.createTable();
    conceptos.open();
    for (auto [p, d] : {std::pair{13.0, "% GASTOS GENERALES"}, std::pair{6.0, "% BENEFICIO INDUSTRIAL"}}) {
        conceptos.append();
        conceptos["PORCEN"].setAsFloat(p);
        conceptos["DESCRIP"].setAsString(d);
        conceptos.post();
    }
    const works::LineasResumen l = works::CalculaLineasResumen("10.000,00", conceptos);
    EXPECT_EQ(l.resumen, (QStringList{"SUMAN.............. ", "13 % GASTOS GENERALES", "6 % BENEFICIO INDUSTRIAL",
                                      "TOTAL PRESUPUESTO.. "}));
    // 13 % and 6 % of 10000: neither accumulates.
    EXPECT_EQ(l.valores, (QStringList{"10.000,00", "1.300,00", "600,00", "11.900,00"}));
    EXPECT_DOUBLE_EQ(l.total, 11900);

    // Where the first one says ACUMULA, the second is on the total with it; the works card's
    // profit comes first, on the base.
    conceptos.first();
    conceptos.edit();
    conceptos["ACUMULA"].setAsBoolean(true);
    conceptos.post();
    const works::LineasResumen a = works::CalculaLineasResumen("10.000,00", conceptos, 5, false);
    EXPECT_EQ(a.resumen[1], "5 % BENEFICIO INDUSTRIAL");
    EXPECT_EQ(a.valores, (QStringList{"10.000,00", "500,00", "1.300,00", "708,00", "12.508,00"}));
    EXPECT_DOUBLE_EQ(a.total, 12508);

    // No total shown: everything is zero.
    conceptos.emptyTable();
    const works::LineasResumen vacio = works::CalculaLineasResumen("", conceptos);
    EXPECT_EQ(vacio.valores.last(), "0,00");
    EXPECT_DOUBLE_EQ(vacio.total, 0);
}

TEST(ResumenPresup, BuiltSurfaceIsFloorsTimesSurface)
{
    data::MemTable det("DetSuperficies");
    det.addField("DESCPLANTA", xbase::FieldType::Character, 30);
    det.addField("UD", xbase::FieldType::Numeric, 4, 0);
    det.addField("SUP", xbase::FieldType::Numeric, 10, 2);
    det.createTable();
    det.open();
    for (auto [ud, sup] : {std::pair{2.0, 120.0}, std::pair{1.0, 80.0}}) {
        det.append();
        det["UD"].setAsFloat(ud);
        det["SUP"].setAsFloat(sup);
        det.post();
    }
    // An empty row (a new one left blank) adds nothing.
    det.append();
    det.post();
    EXPECT_DOUBLE_EQ(works::SumaSuperficies(det), 320);
}
