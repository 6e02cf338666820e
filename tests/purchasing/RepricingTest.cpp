// Re-pricing of work-report lines from a material card or a worker: which lines take the
// card's prices, which keep theirs, and that the totals of every report changed add up its
// lines at their new prices.

#include "workreports/WorkReportsFixture.h"

#include "data/Table.h"
#include "purchasing/ActualizaPrecios.h"

#include <gtest/gtest.h>

#include <map>

namespace {

const QString kMat = "000000000000123";
const QDate kEnero(2024, 1, 15), kJunio(2024, 6, 15), kDic(2025, 12, 1);

class Repricing : public wr_test::WorkReports {
protected:
    void SetUp() override
    {
        WorkReports::SetUp();
        addWorks("001/2024");
        addMaterial(kMat, 4, 6, 1000, false);
        addWorker({.codi = "00001"});
        // Three reports: January and June pending, December invoiced.
        enero = newReport("001/2024", kEnero);
        materialLine(kMat, 10);
        labourLine("00001", 8, 0, 8);
        junio = newReport("001/2024", kJunio);
        materialLine(kMat, 5);
        labourLine("00001", 4, 0, 4);
        diciembre = newReport("001/2024", kDic);
        materialLine(kMat, 2);
        restore();
        // The cards' prices change after the lines were written.
        setCard("Materiales.dbf", kMat, {{"PCOSTE", 4.0}, {"PVP1", 6.0}});
        setCard("Personal.dbf", "00001", {{"PCOSTH", 20.0}, {"PCOSTHEXT", 25.0}, {"PFACTHN", 40.0}});
    }

    // The lines' prices as they were written, straight into the files.
    void restore()
    {
        const std::map<int, std::pair<double, double>> mat{{enero, {1, 2}}, {junio, {3.5, 0}}, {diciembre, {1, 1}}};
        data::Table m(*dm->BravonettaGeneral, "ParteMaterial.dbf");
        m.open();
        for (m.first(); !m.eof(); m.next()) {
            m.edit();
            m["PREUCOST"].setAsFloat(mat.at(m["NUMPARTE"].asInteger()).first);
            m["PREUFACT"].setAsFloat(mat.at(m["NUMPARTE"].asInteger()).second);
            m.post();
        }
        data::Table l(*dm->BravonettaGeneral, "PartePersonal.dbf");
        l.open();
        for (l.first(); !l.eof(); l.next()) {
            l.edit();
            l["PREUCOSTHN"].setAsFloat(15);
            l["PREUCOSTHE"].setAsFloat(22);
            l["PREUFACT"].setAsFloat(30);
            l.post();
        }
        data::Table p(*dm->BravonettaGeneral, "Partes.dbf");
        p.open();
        for (p.first(); !p.eof(); p.next()) {
            p.edit();
            p["FACT"].setAsBoolean(p["NUMPART"].asInteger() == diciembre);
            p.post();
        }
    }

    void setCard(const char *table, const QString &codi, const std::vector<std::pair<const char *, double>> &values)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        for (t.first(); !t.eof(); t.next())
            if (t["CODI"].asString() == codi) {
                t.edit();
                for (const auto &[f, v] : values)
                    t[f].setAsFloat(v);
                t.post();
            }
    }

    // PREUCOST/PREUFACT (or the labour prices) of the lines of report `num`.
    std::vector<double> prices(const char *table, const char *numField, int num, std::initializer_list<const char *> fields)
    {
        data::Table t(*dm->BravonettaGeneral, table);
        t.open();
        std::vector<double> out;
        for (t.first(); !t.eof(); t.next())
            if (t[numField].asInteger() == num)
                for (const char *f : fields)
                    out.push_back(t[f].asFloat());
        return out;
    }
    std::vector<double> material(int num) { return prices("ParteMaterial.dbf", "NUMPARTE", num, {"PREUCOST", "PREUFACT"}); }
    std::vector<double> labour(int num)
    {
        return prices("PartePersonal.dbf", "NUMPART", num, {"PREUCOSTHN", "PREUCOSTHE", "PREUFACT"});
    }

    purchasing::ResultadoActualizaPrecios run(purchasing::OpcionesActualizaPrecios o)
    {
        return purchasing::ActualizaPreciosPartes(*dm, o);
    }

    int enero = 0, junio = 0, diciembre = 0;
};

TEST_F(Repricing, MaterialLinesOfPendingReportsTakeTheCardsPricesAndInvoicedOnesKeepTheirs)
{
    using Estado = purchasing::ResultadoActualizaPrecios::Estado;
    struct Case {
        const char *name;
        bool coste, venta, soloCeros;
        QDate desde, hasta;
        std::vector<double> enero, junio;
    };
    const Case cases[] = {
        // Empty dates: every line whatever its date.
        {"both kinds, no dates", true, true, false, {}, {}, {4, 6}, {4, 6}},
        {"cost only", true, false, false, {}, {}, {4, 2}, {4, 0}},
        {"June only", true, true, false, QDate(2024, 6, 1), QDate(2024, 6, 30), {1, 2}, {4, 6}},
        // Only zero prices: June keeps its cost 3.5 and takes the card's sale price.
        {"only zeros", true, true, true, {}, {}, {1, 2}, {3.5, 6}},
    };
    for (const Case &c : cases) {
        restore();
        purchasing::OpcionesActualizaPrecios o;
        o.codigo = kMat;
        o.coste = c.coste;
        o.venta = c.venta;
        o.soloCeros = c.soloCeros;
        o.desde = c.desde;
        o.hasta = c.hasta;
        const auto r = run(o);
        EXPECT_EQ(r.estado, Estado::Hecho) << c.name;
        EXPECT_EQ(material(enero), c.enero) << c.name;
        EXPECT_EQ(material(junio), c.junio) << c.name;
        EXPECT_EQ(material(diciembre), std::vector<double>({1, 1})) << c.name;
    }
}

TEST_F(Repricing, TheTotalsOfEveryChangedReportAddUpItsLinesAtTheirNewPrices)
{
    const double antesDic = total(diciembre, "TOTMAT");
    purchasing::OpcionesActualizaPrecios o;
    o.codigo = kMat;
    o.coste = o.venta = true;
    const auto r = run(o);
    EXPECT_EQ(r.lineas, 3);
    EXPECT_EQ(r.cambiadas, 2);
    EXPECT_EQ(r.partes, 2);
    EXPECT_DOUBLE_EQ(total(enero, "TCOSTMAT"), 40);
    EXPECT_DOUBLE_EQ(total(enero, "TOTMAT"), 60);
    EXPECT_DOUBLE_EQ(total(junio, "TCOSTMAT"), 20);
    EXPECT_DOUBLE_EQ(total(junio, "TOTMAT"), 30);
    // Labour totals of those reports stay what their labour lines give.
    EXPECT_DOUBLE_EQ(total(enero, "TOTALMOBRA"), 8 * 30);
    EXPECT_DOUBLE_EQ(total(diciembre, "TOTMAT"), antesDic);
    // No stock moved: the lines were written without their rules.
    EXPECT_DOUBLE_EQ(stock(kMat), 1000);
}

TEST_F(Repricing, LabourLinesTakeTheWorkersPricesAndTheirReportsTotals)
{
    purchasing::OpcionesActualizaPrecios o;
    o.codigo = "00001";
    o.personal = true;
    o.coste = o.venta = true;
    run(o);
    EXPECT_EQ(labour(enero), std::vector<double>({20, 25, 40}));
    EXPECT_EQ(labour(junio), std::vector<double>({20, 25, 40}));
    EXPECT_DOUBLE_EQ(total(enero, "TOTALMOBRA"), 8 * 40);
    EXPECT_DOUBLE_EQ(total(junio, "TOTALMOBRA"), 4 * 40);
    EXPECT_DOUBLE_EQ(total(junio, "TCOSTMOBRA"), 4 * 20);
}

TEST_F(Repricing, NoPriceKindOrAnUnknownCodeChangesNothing)
{
    using Estado = purchasing::ResultadoActualizaPrecios::Estado;
    purchasing::OpcionesActualizaPrecios o;
    o.codigo = kMat;
    EXPECT_EQ(run(o).estado, Estado::SinTipoPrecio);
    o.coste = true;
    o.codigo = "999999999999999";
    EXPECT_EQ(run(o).estado, Estado::NoExiste);
    o.codigo = "99999";
    o.personal = true;
    EXPECT_EQ(run(o).estado, Estado::NoExiste);
    EXPECT_EQ(material(enero), std::vector<double>({1, 2}));
    EXPECT_EQ(labour(enero), std::vector<double>({15, 22, 30}));
}

// The re-pricing of a works' reports by kind: labour from the workers' cards or the lines' own
// cost, materials from their cards or their own cost, by a percentage, or a discount; reports
// chosen by works, project, type and dates ("Hasta" included), invoiced ones never touched.
TEST_F(Repricing, ReportsOfAWorksByKindTypeOfUpdateAndPercentage)
{
    using T = purchasing::TipoActualizacion;
    struct Case {
        const char *name;
        T tipo;
        double pct;
        bool coste, venta, soloCeros;
        std::vector<double> matEnero, labEnero;   // PREUCOST, PREUFACT; PREUCOSTHN, PREUCOSTHE, PREUFACT
    };
    const Case cases[] = {
        // 0 %, cost to sale, sale only: every sale price becomes its (unchanged) cost.
        {"sale = cost", T::CosteAVenta, 0, false, true, false, {1, 1}, {15, 22, 15}},
        {"cost +10 %, sale from the new cost", T::CosteAVenta, 10, true, true, false, {1.1, 1.21}, {16.5, 24.2, 18.15}},
        {"cards +10 %", T::BaseDatos, 10, true, true, false, {4.4, 6.6}, {22, 27.5, 44}},
        // Only zeros with cost to sale: labour costs stay, no labour sale is zero; materials change anyway.
        {"only zeros", T::CosteAVenta, 10, true, true, true, {1.1, 1.21}, {15, 22, 30}},
    };
    for (const Case &c : cases) {
        restore();
        purchasing::OpcionesActualizaPrecios o;
        o.obra = "001/2024";
        o.todosPresup = true;
        o.manoObra = o.materiales = o.industriales = true;
        o.pctManoObra = o.pctMateriales = o.pctIndustriales = c.pct;
        o.tipo = c.tipo;
        o.coste = c.coste;
        o.venta = c.venta;
        o.soloCeros = c.soloCeros;
        const auto r = run(o);
        EXPECT_EQ(r.recorridos, 2) << c.name;   // the invoiced report is skipped
        const std::vector<double> mat = material(enero), lab = labour(enero);
        ASSERT_EQ(mat.size(), 2u);
        ASSERT_EQ(lab.size(), 3u);
        for (size_t i = 0; i < mat.size(); ++i)
            EXPECT_NEAR(mat[i], c.matEnero[i], 1e-9) << c.name << " material " << i;
        for (size_t i = 0; i < lab.size(); ++i)
            EXPECT_NEAR(lab[i], c.labEnero[i], 1e-9) << c.name << " labour " << i;
        EXPECT_EQ(material(diciembre), std::vector<double>({1, 1})) << c.name;
    }
    EXPECT_NEAR(total(enero, "TOTMAT"), 10 * 1.21, 1e-9);
}

TEST_F(Repricing, ReportsAreChosenByProjectTypeAndDates)
{
    struct Case {
        const char *name;
        bool todasObras;
        QString presup;
        bool todosPresup;
        QString tipoParte;
        QDate desde, hasta;
        int recorridos;
    };
    const Case cases[] = {
        {"no project chosen", false, {}, false, {}, {}, {}, 0},
        {"its project", false, "0001", false, {}, {}, {}, 2},
        {"another project", false, "0002", false, {}, {}, {}, 0},
        {"type 3 only", false, {}, true, "3", {}, {}, 0},
        {"type A", false, {}, true, "A", {}, {}, 2},
        {"up to June 15th", false, {}, true, {}, {}, kJunio, 2},
        {"June 15th on", false, {}, true, {}, kJunio, {}, 1},
        // Every works: project and type play no part.
        {"every works", true, "0002", false, "3", {}, {}, 2},
    };
    for (const Case &c : cases) {
        restore();
        purchasing::OpcionesActualizaPrecios o;
        o.obra = c.todasObras ? QString() : QStringLiteral("001/2024");
        o.todasObras = c.todasObras;
        o.presup = c.presup;
        o.todosPresup = c.todosPresup;
        o.tipoParte = c.tipoParte;
        o.desde = c.desde;
        o.hasta = c.hasta;
        o.materiales = true;
        o.coste = true;
        o.tipo = purchasing::TipoActualizacion::BaseDatos;
        EXPECT_EQ(run(o).recorridos, c.recorridos) << c.name;
    }
    using Estado = purchasing::ResultadoActualizaPrecios::Estado;
    purchasing::OpcionesActualizaPrecios o;
    o.coste = true;
    EXPECT_EQ(run(o).estado, Estado::SinObra);
    o.obra = "999/2024";
    EXPECT_EQ(run(o).estado, Estado::NoExiste);
}

} // namespace
