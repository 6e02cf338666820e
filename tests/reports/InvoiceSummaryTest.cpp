// The summary of the work reports billed on an invoice, made as the invoice bills them: labour
// by category group at the lines' own amounts (the group's price where the invoice bills labour
// by groups), materials merged by code (never the generic code) and auxiliary means with the
// generic code merged by description at their lines' net amounts, subcontract lines one by
// one, and nothing for an invoice without work reports. Whatever the prices, the rows add up to
// what the lines bill.
#include "support/TestDataRoot.h"

#include "data/Connection.h"
#include "data/Table.h"
#include "reports/InvoiceSummary.h"
#include "workreports/ReglasPartes.h"

#include <gtest/gtest.h>

namespace {

using namespace reports;

struct Partes {
    bvtest::TestDataRoot root;
    std::unique_ptr<data::Connection> c;

    Partes()
    {
        root.withIni().withGeneral();
        c = std::make_unique<data::Connection>(root.general());
        fila("Profesiones.dbf", {{"CODI", "OF1"}, {"DESCCURTA", "Oficial 1ª"}, {"GRUPO", "OFICIALES"}});
        fila("Profesiones.dbf", {{"CODI", "OF2"}, {"DESCCURTA", "Oficial 2ª"}, {"GRUPO", "OFICIALES"}});
        fila("Profesiones.dbf", {{"CODI", "PEO"}, {"DESCCURTA", "Peón"}});
        fila("Profesiones.dbf", {{"CODI", "ENC"}, {"DESCCURTA", "Encargado"}, {"GRUPO", "ENCARGADOS"}});
        fila("GRUPOS.dbf", {{"GRUPO", "ENCARGADOS"}, {"PVP", 31.0}});
        // The works' rates: a later and an earlier one for OF1; the earlier one wins.
        fila("Tarifas.dbf", {{"NOBRA", "001/2026"}, {"DATA", QDate(2026, 3, 1)}, {"CATPROF", "OF1"}, {"PFACT", 29.0}});
        fila("Tarifas.dbf", {{"NOBRA", "001/2026"}, {"DATA", QDate(2026, 1, 1)}, {"CATPROF", "OF1"}, {"PFACT", 28.0}});
        // Two reports billed on invoice 2026/000042, one of another invoice.
        parte(1, QDate(2026, 3, 2), "000042");
        parte(2, QDate(2026, 3, 3), "000042");
        parte(3, QDate(2026, 3, 4), "000099");
    }

    void fila(const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> campos)
    {
        data::Table t(*c, QLatin1String(tabla));
        t.open();
        t.append();
        for (const auto &[f, v] : campos)
            t[QLatin1String(f)].setValue(v);
        t.post();
    }

    void parte(int num, const QDate &fecha, const char *factura)
    {
        fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", num}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", fecha},
                            {"NUMEMP", "001"}, {"SERIE", "2026"}, {"NUMFACT", factura}, {"FACT", true}});
    }

    void personal(const QDate &fecha, const char *cat, double cant, double coste, double venta)
    {
        fila("PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", fecha}, {"CODCATE", cat},
                                   {"CANTFACT", cant}, {"PREUCOSTHN", coste}, {"PREUFACT", venta}});
    }

    void material(const QDate &fecha, const char *tipo, const char *codigo, const char *desc, double cant, double coste,
                  double venta)
    {
        fila("ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "N"}, {"DATA", fecha}, {"TIPO", tipo},
                                   {"CODMAT", codigo}, {"DESC", desc}, {"CANT", cant}, {"PREUCOST", coste},
                                   {"PREUFACT", venta}});
    }

    // The invoice the reports are billed on; `porGrupos`: it bills labour by category groups.
    void factura(const char *numero, bool porGrupos)
    {
        fila("Facturas.dbf", {{"NUMEMP", "001"}, {"SERIE", "2026"}, {"NUMFAC", numero}, {"TIPFACT", "A"}, {"AGMOB", porGrupos}});
    }

    ResumenFactura resumen(const char *factura = "000042")
    {
        return CalculaResumenFactura(*c, QStringLiteral("001"), QStringLiteral("2026"), QLatin1String(factura));
    }
};

// What the rows of a summary's table bill, summed.
double totalFacturado(const std::map<QString, ReportTable> &tablas)
{
    double total = 0;
    for (const char *t : {"frResumenCategorias", "frResumen", "frResumenIndustriales"}) {
        const ReportTable &rt = tablas.at(QLatin1String(t));
        for (int r = 0; r < rt.rowCount(); ++r)
            total += rt.value(r, QStringLiteral("TOTFACT")).toDouble();
    }
    return total;
}

const QDate d1(2026, 3, 2), d2(2026, 3, 3), d3(2026, 3, 4);

// The works' rates and the groups' prices do not price a row: its lines' amounts do, as the
// invoice billed them, by the group's price only on an invoice that bills labour by groups.
TEST(InvoiceSummary, LabourByCategoryGroupAsTheInvoiceBillsIt)
{
    struct Caso {
        bool porGrupos;
        double encargado;   // ENC's price: its line's 33, or its group's 31
    };
    for (const Caso &caso : {Caso{false, 33}, Caso{true, 31}}) {
        SCOPED_TRACE(caso.porGrupos ? "por grupos" : "por líneas");
        Partes p;
        p.factura("000042", caso.porGrupos);
        p.personal(d1, "OF1", 8, 20, 30);   // the works' rate for OF1 (28) prices nothing
        p.personal(d2, "OF2", 4, 17, 25);   // the same group, which has no price: 8 h at 30 and 4 at 25
        p.personal(d1, "PEO", 6, 14, 19);   // no group: by short description
        p.personal(d1, "ENC", 2, 25, 33);   // a group with a price
        p.personal(d1, "XXX", 9, 10, 12);   // a category no longer there: billed, so summed by its code
        p.personal(d3, "OF1", 50, 1, 1);    // a report of another invoice
        const ResumenFactura r = p.resumen();
        ASSERT_EQ(r.categorias.size(), 4);
        // GRUPO order.
        EXPECT_EQ(r.categorias[0].grupo, QStringLiteral("ENCARGADOS"));
        EXPECT_DOUBLE_EQ(r.categorias[0].pFact, caso.encargado);
        EXPECT_EQ(r.categorias[1].grupo, QStringLiteral("OFICIALES"));
        EXPECT_EQ(r.categorias[1].nota, QStringLiteral("Oficial 1ª"));
        EXPECT_EQ(r.categorias[1].codCat, QStringLiteral("OF1"));
        EXPECT_DOUBLE_EQ(r.categorias[1].cant, 12);
        EXPECT_NEAR(r.categorias[1].pCost, (4 * 17 + 8 * 20) / 12.0, 1e-4);
        EXPECT_NEAR(r.categorias[1].pFact, (4 * 25 + 8 * 30) / 12.0, 1e-9);
        EXPECT_EQ(r.categorias[2].grupo, QStringLiteral("Peón"));
        EXPECT_DOUBLE_EQ(r.categorias[2].pFact, 19);
        EXPECT_DOUBLE_EQ(r.categorias[2].cant, 6);
        EXPECT_EQ(r.categorias[3].grupo, QStringLiteral("XXX"));
        EXPECT_EQ(r.categorias[3].nota, QStringLiteral("XXX"));

        std::map<QString, ReportTable> tablas;
        TablasResumenFactura(r, 2, 2, tablas);
        const ReportTable &t = tablas.at(QStringLiteral("frResumenCategorias"));
        ASSERT_EQ(t.rowCount(), 4);
        EXPECT_DOUBLE_EQ(t.value(1, QStringLiteral("TOTFACT")).toDouble(), 8 * 30 + 4 * 25);
        EXPECT_DOUBLE_EQ(t.value(2, QStringLiteral("TOTCOST")).toDouble(), 6 * 14);
        EXPECT_DOUBLE_EQ(totalFacturado(tablas), 2 * caso.encargado + 340 + 6 * 19 + 9 * 12);
        EXPECT_EQ(tablas.at(QStringLiteral("frResumenMaterial")).rowCount(), 0);
    }
}

// Prices with more decimals than an invoice keeps and discounts on the lines: each row bills
// what its lines bill (the material lines rounded as the report totals round them), so the
// rows add up to the lines' amounts to the cent, whatever average price they show.
TEST(InvoiceSummary, MixedPricesAddUpToWhatTheLinesBill)
{
    Partes p;
    p.factura("000042", false);
    auto personal = [&](const QDate &fecha, const char *cat, double cant, double venta, double dto) {
        p.fila("PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", fecha}, {"CODCATE", cat},
                                     {"CANTFACT", cant}, {"PREUFACT", venta}, {"DTO", dto}});
    };
    auto material = [&](const QDate &fecha, const char *tipo, const char *codigo, double cant, double venta, double dto) {
        p.fila("ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "N"}, {"DATA", fecha}, {"TIPO", tipo},
                                     {"CODMAT", codigo}, {"DESC", "Línea"}, {"CANT", cant}, {"PREUFACT", venta}, {"DTOVTA", dto}});
    };
    personal(d1, "OF1", 7.5, 23.337, 0);
    personal(d2, "OF2", 3.25, 21.119, 5);
    personal(d2, "OF1", 1, 24.5, 0);
    material(d1, "M", "CEM01", 3.333, 7.777, 10);
    material(d2, "M", "CEM01", 1.5, 8.125, 0);
    material(d1, "X", kCodigoGenerico.toLatin1().constData(), 2, 13.4567, 2.5);
    material(d2, "X", kCodigoGenerico.toLatin1().constData(), 0.75, 11.99, 0);
    p.fila("ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", d1}, {"CODPROV", "00002"},
                                   {"DESCIND", "Fontanería"}, {"CANT", 1.0}, {"PFACT", 333.33}, {"DTOVTA", 3.0}});

    using workreports::TotalLineaIndustrial;
    using workreports::TotalLineaMaterial;
    using workreports::TotalLineaPersonalVenta;
    const data::Currency lineas = TotalLineaPersonalVenta(7.5, 23.337, 0) + TotalLineaPersonalVenta(3.25, 21.119, 5) +
                                  TotalLineaPersonalVenta(1, 24.5, 0) + TotalLineaMaterial(3.333, 7.777, 10, 2, 2) +
                                  TotalLineaMaterial(1.5, 8.125, 0, 2, 2) + TotalLineaMaterial(2, 13.4567, 2.5, 2, 2) +
                                  TotalLineaMaterial(0.75, 11.99, 0, 2, 2) + TotalLineaIndustrial(1, 333.33, 3);
    std::map<QString, ReportTable> tablas;
    TablasResumenFactura(p.resumen(), 2, 2, tablas);
    EXPECT_NEAR(totalFacturado(tablas), lineas.toDouble(), 1e-6);
    EXPECT_EQ(tablas.at(QStringLiteral("frResumenCategorias")).rowCount(), 1);
    EXPECT_EQ(tablas.at(QStringLiteral("frResumen")).rowCount(), 2);
}

TEST(InvoiceSummary, MaterialsMeansAndSubcontracts)
{
    Partes p;
    p.material(d1, "M", "CEM01", "Cemento", 10, 5, 8);
    p.material(d2, "M", "CEM01", "Cemento", 30, 6, 9);          // merged by code
    p.material(d1, "M", kCodigoGenerico.toLatin1().constData(), "Arena", 2, 10, 15);
    p.material(d2, "M", kCodigoGenerico.toLatin1().constData(), "Arena", 3, 10, 15);   // generic: not merged
    p.material(d1, "X", kCodigoGenerico.toLatin1().constData(), "Andamio", 1, 40, 60);
    p.material(d2, "X", kCodigoGenerico.toLatin1().constData(), "Andamio", 3, 44, 64);  // generic means: by description
    p.material(d1, "Q", "GRUA", "Grúa", 0, 100, 150);
    p.material(d2, "Q", "GRUA", "Grúa", 0, 120, 170);           // 0 meets 0: prices unchanged
    p.fila("ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", d1}, {"CODPROV", "00002"},
                                   {"DESCIND", "Fontanería"}, {"CANT", 1.0}, {"PCOST", 90.0}, {"PFACT", 120.0}, {"CAPCOST", "03"}});
    p.fila("ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "N"}, {"DATA", d2}, {"CODPROV", "00002"},
                                   {"DESCIND", "Fontanería"}, {"CANT", 2.0}, {"PCOST", 90.0}, {"PFACT", 120.0}});
    const ResumenFactura r = p.resumen();
    int cemento = 0, arena = 0, andamio = 0, grua = 0;
    for (const FilaResumenMaterial &m : r.materiales) {
        if (m.codi == QLatin1String("CEM01")) {
            ++cemento;
            EXPECT_DOUBLE_EQ(m.cant, 40);
            EXPECT_NEAR(m.pCoste, (30 * 6 + 10 * 5) / 40.0, 1e-4);
            EXPECT_NEAR(m.pVenta, (30 * 9 + 10 * 8) / 40.0, 1e-4);
        }
        arena += m.desc == QLatin1String("Arena");
        if (m.desc == QLatin1String("Andamio")) {
            ++andamio;
            EXPECT_DOUBLE_EQ(m.cant, 4);
            EXPECT_NEAR(m.pVenta, (3 * 64 + 1 * 60) / 4.0, 1e-4);
        }
        if (m.codi == QLatin1String("GRUA")) {
            ++grua;
            EXPECT_DOUBLE_EQ(m.pCoste, 100);
            EXPECT_DOUBLE_EQ(m.pVenta, 150);
        }
    }
    EXPECT_EQ(cemento, 1);
    EXPECT_EQ(arena, 2);
    EXPECT_EQ(andamio, 1);
    EXPECT_EQ(grua, 1);
    // TIPO;CODI order.
    for (int i = 1; i < r.materiales.size(); ++i)
        EXPECT_LE(std::pair(r.materiales[i - 1].tipo, r.materiales[i - 1].codi), std::pair(r.materiales[i].tipo, r.materiales[i].codi));
    ASSERT_EQ(r.industriales.size(), 2);
    EXPECT_EQ(r.industriales[0].cap, QStringLiteral("03"));
    EXPECT_DOUBLE_EQ(r.industriales[1].cant, 2);

    std::map<QString, ReportTable> tablas;
    TablasResumenFactura(r, 2, 2, tablas);
    const ReportTable &t = tablas.at(QStringLiteral("frResumen"));
    for (int i = 0; i < t.rowCount(); ++i) {
        if (t.value(i, QStringLiteral("CODI")).toString() == QLatin1String("CEM01")) {
            EXPECT_DOUBLE_EQ(t.value(i, QStringLiteral("TOTFACT")).toDouble(), data::RoundDec(40 * data::RoundDec(8.75, 2), 2));
        }
    }
    EXPECT_DOUBLE_EQ(tablas.at(QStringLiteral("frResumenIndustriales")).value(1, QStringLiteral("TOTFACT")).toDouble(), 240);
}

TEST(InvoiceSummary, AnInvoiceWithoutWorkReportsSummarisesNothing)
{
    Partes p;
    p.personal(d3, "OF1", 8, 20, 30);   // billed on 000099 only
    const ResumenFactura r = p.resumen("000077");
    EXPECT_TRUE(r.categorias.isEmpty());
    EXPECT_TRUE(r.materiales.isEmpty());
    EXPECT_TRUE(r.industriales.isEmpty());
    EXPECT_EQ(p.resumen("000099").categorias.size(), 1);
}

// The relation of work reports sums the reports it selects (works, type, state, dates, both
// dates included) and keys labour on groups only when the company bills by groups, starting a
// group's sale price at the group's price and never at the works' rate.
TEST(WorkReportSummary, SelectsReportsAndGroupsLabourAsAsked)
{
    Partes p;
    // Pending reports of 001/2026 (type A) and one of another works.
    p.fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 10}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 4, 1)}});
    p.fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 11}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 4, 30)}});
    p.fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 12}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 5, 1)}});
    p.fila("Partes.dbf", {{"NOBRA", "002/2026"}, {"NUMPART", 13}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", QDate(2026, 4, 2)}});
    auto linea = [&](const char *obra, const QDate &fecha, const char *cat, double cant, double coste, double venta) {
        p.fila("PartePersonal.dbf", {{"NOBRA", obra}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", fecha}, {"CODCATE", cat},
                                     {"CANTFACT", cant}, {"PREUCOSTHN", coste}, {"PREUFACT", venta}});
    };
    linea("001/2026", QDate(2026, 4, 1), "OF1", 8, 20, 30);
    linea("001/2026", QDate(2026, 4, 30), "OF2", 4, 17, 25);
    linea("001/2026", QDate(2026, 5, 1), "OF1", 100, 1, 1);    // after "Hasta"
    linea("002/2026", QDate(2026, 4, 2), "OF1", 100, 1, 1);    // another works
    linea("001/2026", QDate(2026, 3, 2), "OF1", 100, 1, 1);    // an invoiced report of type N
    p.fila("GRUPOS.dbf", {{"GRUPO", "OFICIALES"}, {"PVP", 40.0}});

    OpcionesResumen op;
    op.obra = QStringLiteral("001/2026");
    op.tipo = QStringLiteral("A");
    op.estado = QStringLiteral("P");
    op.desde = QDate(2026, 4, 1);
    op.hasta = QDate(2026, 4, 30);
    op.agrupaCategorias = false;
    ResumenFactura r = CalculaResumenFactura(*p.c, op);
    EXPECT_EQ(r.partes, 2);
    ASSERT_EQ(r.categorias.size(), 2);   // by short description: one row per category
    EXPECT_DOUBLE_EQ(r.categorias[0].pFact, 30);   // the line's price, not the works' rate

    op.agrupaCategorias = true;   // billing by groups: the two categories sum into one row
    r = CalculaResumenFactura(*p.c, op);
    ASSERT_EQ(r.categorias.size(), 1);
    EXPECT_DOUBLE_EQ(r.categorias[0].cant, 12);
    EXPECT_NEAR(r.categorias[0].pFact, (4 * 25 + 8 * 40) / 12.0, 1e-4);   // starts at the group's price

    // Every works and state, one type: the other works' report counts; the invoiced one does not.
    OpcionesResumen todas;
    todas.tipo = QStringLiteral("A");
    EXPECT_EQ(CalculaResumenFactura(*p.c, todas).partes, 4);
    todas.tipo.clear();
    todas.estado = QStringLiteral("F");
    EXPECT_EQ(CalculaResumenFactura(*p.c, todas).partes, 3);

    // A cancel stops between reports and says so.
    todas.estado.clear();
    todas.avance = [](const QString &, int hechos, int) { return hechos < 2; };
    r = CalculaResumenFactura(*p.c, todas);
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(r.partes, 2);
}

} // namespace
