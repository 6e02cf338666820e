// Invoicing of work reports: the reports offered, what a selection amounts to, the invoice with
// its client entry and the reports' marks written as one operation, the closing of reports, and
// the rebuilding of their totals. Reports are billed once, whichever workstation comes first.

#include "SalesFixture.h"

#include "core/ServiciosPartes.h"
#include "data/Prompt.h"
#include "sales/FacturaPartes.h"
#include "sales/InvoiceRules.h"
#include "tests/support/TestDataRoot.h"
#include "workreports/WorkReportsWiring.h"
#include "support/Processes.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using sales::Currency;

const QString kObra = "001/2026";
const QDate kFecha(2026, 3, 31);

class FacturaPartes : public sales_test::SalesModule {
protected:
    void SetUp() override
    {
        alsoWire = workreports::WireGeneral;
        startup_test::ProgramFolder::SetUp();
        withDatabase();
        withIni();
        addCompany();
        bvtest::copyFolder(bvtest::templateWorks(), root + "Casa");
        {
            data::Connection c(root + "General_fox");
            data::Table t(c, "Obras.DBF");
            t.open();
            t.append();
            t["NUMP"].setAsString(kObra);
            t["DENOM"].setAsString("Nave en Villarrobledo");
            t["UBICACION"].setAsString("Casa");
            t.post();
            data::Connection w(root + "Casa");
            data::Table f(w, "FITPRE.DBF");
            f.open();
            f.append();
            f["NUMP"].setAsString(kObra);
            f["NUMERO"].setAsString("0001");
            f["NOM1"].setAsString("Hermanos Cuenca");
            f["NIF1"].setAsString("B02111222");
            f["POBLACIO"].setAsString("Villarrobledo");
            f["RETIVA"].setAsBoolean(true);
            f.post();
        }
        dm = std::make_unique<TDMGeneral>(root, [](TDMGeneral &g) {
            sales::WireGeneral(g);
            workreports::WireGeneral(g);
        });
        addClient("00001", "Promociones Manchegas");
    }

    // Report `num` of the works, budget 0001, with one labour line (hours × price of category
    // `cat`) and one material line; its totals row written from its lines.
    void parte(int num, const QDate &fecha, double horas, double precio, double material, const QString &cat = "001",
               const QString &tipo = "A")
    {
        data::Connection &c = *dm->BravonettaGeneral;
        auto fila = [&](const char *tabla, const QList<QPair<const char *, QVariant>> &campos) {
            data::Table t(c, tabla);
            t.open();
            t.append();
            t["NOBRA"].setAsString(kObra);
            t["NUMPRE"].setAsString("0001");
            t["DATA"].setAsDateTime(fecha);
            for (const auto &[f, v] : campos)
                t[QLatin1String(f)].setValue(v);
            t.post();
        };
        fila("Partes.dbf", {{"NUMPART", num}, {"TIPO", tipo}});
        if (horas != 0)
            fila("PartePersonal.dbf",
                 {{"NUMPART", num}, {"TIPO", tipo}, {"CODCATE", cat}, {"CANTFACT", horas}, {"PREUFACT", precio}});
        if (material != 0)
            fila("ParteMaterial.dbf",
                 {{"NUMPARTE", num}, {"TIPPART", tipo}, {"TIPO", "M"}, {"CODMAT", "000000000000000"}, {"DESC", "Cemento"},
                  {"CANT", 1.0}, {"PREUFACT", material}});
        serviciosPartes().reescribeTotales(num);
    }

    QVector<sales::ParteOfrecido> ofrecidos(bool cierre = false)
    {
        return sales::PartesOfrecidos(*dm->BravonettaGeneral, {kObra, QString(), cierre, {}, {}});
    }

    // What the window shows for reports `nums` ticked: each report's amount, the sum rounded
    // to cents.
    Currency seleccion(const QList<int> &nums, bool agrupa = false)
    {
        sales::ImportesPartes importes(*dm->BravonettaGeneral);
        Currency suma;
        for (const sales::ParteOfrecido &p : ofrecidos())
            if (nums.contains(p.numPart))
                suma += importes.Importe(p, agrupa);
        return Currency::fromDouble(data::RoundDec(suma.toDouble(), 2));
    }

    sales::FacturaDePartes factura(Currency bruto)
    {
        sales::FacturaDePartes f;
        f.numEmp = "001";
        f.serie = "2026";
        f.fecha = kFecha;
        f.obra = kObra;
        f.numPre = "0001";
        f.denomPre = "Nave: trabajos de marzo";
        f.cliente = "00001";
        f.bruto = bruto;
        f.p.iva = 21;
        return f;
    }

    // "NUMEMP SERIE NUMFACT FACT DATAFACT" of report `num`.
    QString marca(int num)
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.open();
        if (!t.locate("NUMPART", {num}))
            return "(no existe)";
        return QStringList{t["NUMEMP"].asString(), t["SERIE"].asString(), t["NUMFACT"].asString(),
                           t["FACT"].asBoolean() ? "F" : "-", t.fieldByName("DATAFACT").asDate().toString("dd/MM/yyyy")}
            .join(' ')
            .simplified();
    }
    bool totalMarcado(int num)
    {
        data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
        t.open();
        return t.locate("NUMPART", {num}) && t["FACT"].asBoolean() && t.fieldByName("DATAFACT").asDate() == kFecha;
    }
    static void cableado(TDMGeneral &g)
    {
        sales::WireGeneral(g);
        workreports::WireGeneral(g);
    }

    // A labour line of `horas` at `precio` typed into report `num` through `g`'s work-report
    // datasets, as the work-report window of that workstation does.
    static void lineaPersonal(TDMGeneral &g, int num, double horas, double precio)
    {
        data::Dataset &p = *g.Partes;
        if (!p.locate("NUMPART", {num})) {
            p.refresh();
            if (!p.locate("NUMPART", {num}))
                throw std::runtime_error("no está el parte");
        }
        data::Dataset &l = *g.PartesPersonal;
        l.append();
        l["CODCATE"].setAsString("001");
        l["CANTFACT"].setAsFloat(horas);
        l["PREUFACT"].setAsFloat(precio);
        try {
            l.post();
        } catch (...) {
            l.cancel();
            throw;
        }
    }

    // Each invoice's gross amount, the stored totals of the reports it holds and the amounts
    // of their lines, read from the tables: "<invoice> <gross> <totals> <lines>" for every
    // invoice where they differ.
    QStringList facturasQueNoSonSusPartes()
    {
        data::Connection c(folder());
        data::Table fac(c, "Facturas.dbf"), cab(c, "Partes.dbf"), tot(c, "TotalParte.dbf"), per(c, "PartePersonal.dbf"),
            mat(c, "ParteMaterial.dbf");
        for (data::Table *t : {&fac, &cab, &tot, &per, &mat})
            t->open();
        QStringList out;
        for (fac.first(); !fac.eof(); fac.next()) {
            const QString numero = fac["NUMFAC"].asString().trimmed(), serie = fac["SERIE"].asString().trimmed();
            double totales = 0, lineas = 0;
            for (cab.first(); !cab.eof(); cab.next()) {
                if (cab["NUMFACT"].asString().trimmed() != numero || cab["SERIE"].asString().trimmed() != serie)
                    continue;
                const int num = cab["NUMPART"].asInteger();
                if (tot.locate("NUMPART", {num}))
                    totales += tot["TOTALMOBRA"].asFloat() + tot["TOTMAT"].asFloat() + tot["TOTALMAUX"].asFloat()
                               + tot["TOTALIND"].asFloat();
                for (per.first(); !per.eof(); per.next())
                    if (per["NUMPART"].asInteger() == num)
                        lineas += per["CANTFACT"].asFloat() * per["PREUFACT"].asFloat();
                for (mat.first(); !mat.eof(); mat.next())
                    if (mat["NUMPARTE"].asInteger() == num)
                        lineas += mat["CANT"].asFloat() * mat["PREUFACT"].asFloat();
            }
            const double bruto = fac["IMPBRUT"].asFloat();
            if (std::abs(bruto - totales) > 0.005 || std::abs(bruto - lineas) > 0.005)
                out << QStringLiteral("%1 %2 %3 %4").arg(numero).arg(bruto).arg(totales).arg(lineas);
        }
        return out;
    }
    int filas(const char *tabla)
    {
        data::Table t(*dm->BravonettaGeneral, tabla);
        t.open();
        return t.recordCount();
    }
};

TEST_F(FacturaPartes, OffersTheOpenReportsOfTheBillableKinds)
{
    parte(1, QDate(2026, 3, 2), 8, 20, 0);
    parte(2, QDate(2026, 3, 1), 8, 20, 0, "001", "1");
    parte(3, QDate(2026, 3, 3), 8, 20, 0, "001", "5");
    parte(4, QDate(2026, 3, 4), 8, 20, 0);
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.open();
        ASSERT_TRUE(t.locate("NUMPART", {4}));
        t.edit();
        t["FACT"].setAsBoolean(true);
        t.post();
    }
    auto numeros = [](const QVector<sales::ParteOfrecido> &v) {
        QList<int> n;
        for (const auto &p : v)
            n << p.numPart;
        return n;
    };
    // In date order; kind "5" is closed but never billed; invoiced reports are gone.
    EXPECT_EQ(numeros(ofrecidos()), (QList<int>{2, 1}));
    EXPECT_EQ(numeros(ofrecidos(true)), (QList<int>{2, 1, 3}));
    EXPECT_EQ(numeros(sales::PartesOfrecidos(*dm->BravonettaGeneral, {kObra, "0002", false, {}, {}})), QList<int>{});
    EXPECT_EQ(numeros(sales::PartesOfrecidos(*dm->BravonettaGeneral, {kObra, "0001", false, QDate(2026, 3, 2), {}})),
              QList<int>{1});
    EXPECT_EQ(ofrecidos().at(1).total().toDouble(), 160.0);
}

// A company that bills the works as a whole offers the budget "0000", named after the works,
// after the works' budgets; its reports are those of budget "0000".
TEST_F(FacturaPartes, TheWholeWorksBudgetWhenTheCompanyUsesIt)
{
    {
        data::Dataset &c = *dm->Configuracion;
        c.first();
        c.edit();
        c["ACCBASE"].setAsBoolean(true);
        c.post();
    }
    parte(1, QDate(2026, 3, 2), 8, 20, 0);
    {
        data::Table t(*dm->BravonettaGeneral, "Partes.dbf");
        t.open();
        t.append();
        t["NOBRA"].setAsString(kObra);
        t["NUMPRE"].setAsString("0000");
        t["TIPO"].setAsString("A");
        t["NUMPART"].setAsInteger(2);
        t.fieldByName("DATA").setAsDateTime(QDate(2026, 3, 3));
        t.post();
    }
    const sales::DatosObraFactura d = sales::LeeDatosObraFactura(*dm, kObra);
    ASSERT_FALSE(d.presupuestos.isEmpty());
    EXPECT_EQ(d.presupuestos.last().numPre, "0000");
    EXPECT_EQ(d.presupuestos.last().denomPre, "Nave en Villarrobledo");
    const auto v = sales::PartesOfrecidos(*dm->BravonettaGeneral, {kObra, "0000", false, {}, {}});
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].numPart, 2);
}

// With labour grouped, an hour of a category whose group has a price bills at that price;
// other categories (no group, or a group without a row) bill their lines' own amounts. The same
// amount whether a report is ticked alone or every report at once.
TEST_F(FacturaPartes, SelectionAmountsWithAndWithoutGrouping)
{
    data::Connection &c = *dm->BravonettaGeneral;
    {
        data::Table g(c, "GRUPOS.dbf");
        g.open();
        g.append();
        g["COD"].setAsString("001");
        g["GRUPO"].setAsString("OFICIALES");
        g["PVP"].setAsFloat(25);
        g.post();
        data::Table p(c, "Profesiones.dbf");
        p.open();
        for (const auto &[codi, grupo] : {std::pair{"001", "OFICIALES"}, {"002", "SIN PRECIO"}, {"003", ""}}) {
            p.append();
            p["CODI"].setAsString(codi);
            p["GRUPO"].setAsString(grupo);
            p.post();
        }
    }
    parte(1, QDate(2026, 3, 2), 8, 20, 100, "001");
    parte(2, QDate(2026, 3, 3), 8, 20, 100, "002");
    parte(3, QDate(2026, 3, 4), 8, 20, 100, "003");
    const auto v = ofrecidos();
    ASSERT_EQ(v.size(), 3);
    sales::ImportesPartes importes(c);
    const struct {
        int parte;
        bool agrupa;
        double importe;
    } casos[] = {
        {0, false, 260}, {0, true, 300},   // 8 h × 25 of the group + 100
        {1, false, 260}, {1, true, 260},   // group with no row: the line's 160
        {2, false, 260}, {2, true, 260},   // no group
    };
    Currency todos;
    for (const auto &k : casos) {
        EXPECT_EQ(importes.Importe(v[k.parte], k.agrupa).toDouble(), k.importe) << k.parte << ' ' << k.agrupa;
        if (k.agrupa)
            todos += importes.Importe(v[k.parte], true);
    }
    EXPECT_EQ(todos.toDouble(), 820.0);
}

// 1,000.00 with discount 10, overheads 15, VAT 21, retention 5 and withholding 15, retention
// deducted from the base: the invoice, its client entry and the marks of both reports.
TEST_F(FacturaPartes, IssueWritesInvoiceEntryAndMarks)
{
    parte(1, QDate(2026, 3, 2), 10, 40, 200);
    parte(2, QDate(2026, 3, 3), 5, 40, 200);
    auto f = factura(Currency::fromInt(1000));
    f.p = {10, 15, 21, 5, 15};
    f.retIva = false;
    const auto r = sales::FacturaPartes(*dm, f, {1, 2});
    EXPECT_EQ(r.totales.total.toDouble(), 1045.35);
    EXPECT_EQ(r.clave.serie, "2026");
    EXPECT_EQ(r.clave.numero, "000001");
    EXPECT_GT(r.apunte, 0);

    data::Table fac(*dm->BravonettaGeneral, "Facturas.dbf");
    fac.open();
    ASSERT_EQ(fac.recordCount(), 1);
    fac.first();
    EXPECT_EQ(fac["TIPFACT"].asString(), "A");
    EXPECT_EQ(fac["NOBRA"].asString(), kObra);
    EXPECT_EQ(fac["NUMPRE"].asString(), "0001");
    EXPECT_EQ(fac["DENOMPRE"].asString(), "Nave: trabajos de marzo");
    EXPECT_EQ(fac["CLIENFAC"].asString(), "00001");
    EXPECT_EQ(fac["NOMFACT"].asString(), "Promociones Manchegas");
    EXPECT_EQ(fac["IMPBRUT"].asFloat(), 1000.0);
    EXPECT_EQ(fac["PORIRPF"].asFloat(), 15.0);
    EXPECT_FALSE(fac["AGMOB"].asBoolean());
    // The register reads the same amount to be paid from the stored row.
    EXPECT_EQ(sales::TotalesFacturaGuardada(sales::LeeFilaFactura(fac), 2).totAPagar.toDouble(), 1045.35);

    data::Table s(*dm->BravonettaGeneral, "Saldos.dbf");
    s.open();
    ASSERT_EQ(s.recordCount(), 1);
    s.first();
    EXPECT_EQ(s["CONCEPTO"].asString(), "N/Fra. 000001/2026 - Nave: trabajos de marzo");
    EXPECT_EQ(s["IMPORTE"].asFloat(), fac["BASIMP"].asFloat());
    EXPECT_EQ(s.fieldByName("DATAFAC").asDate(), kFecha);

    EXPECT_EQ(marca(1), "001 2026 000001 F 31/03/2026");
    EXPECT_EQ(marca(2), "001 2026 000001 F 31/03/2026");
    EXPECT_TRUE(totalMarcado(1));
    EXPECT_TRUE(ofrecidos().isEmpty());
}

TEST_F(FacturaPartes, ProformaTypedNumbersAndHolder)
{
    parte(1, QDate(2026, 3, 2), 10, 40, 0);
    parte(2, QDate(2026, 3, 3), 10, 40, 0);
    parte(3, QDate(2026, 3, 4), 10, 40, 0);

    // A proforma: its own series, no VAT nor withholding; the report carries its number.
    auto p = factura(Currency::fromInt(400));
    p.proforma = true;
    p.serie = "PROF";
    p.p.irpf = 15;
    const auto rp = sales::FacturaPartes(*dm, p, {1});
    EXPECT_EQ(rp.clave.serie, "PROF");
    EXPECT_EQ(marca(1), "001 PROF " + rp.clave.numero + " F 31/03/2026");

    // A typed number another invoice holds gives way to the next free one.
    auto a = factura(Currency::fromInt(400));
    a.numero = "000001";
    const auto ra = sales::FacturaPartes(*dm, a, {2});
    EXPECT_EQ(ra.clave.numero, "000001");
    a.numero = "000001";
    const auto rb = sales::FacturaPartes(*dm, a, {3});
    EXPECT_EQ(rb.clave.numero, "000002");
    // Without a client nothing is issued: no invoice goes without a holder, an entry and its
    // due dates; the report stays open.
    parte(4, QDate(2026, 3, 5), 10, 40, 0);
    a.cliente.clear();
    try {
        sales::FacturaPartes(*dm, a, {4});
        FAIL() << "issued without a client";
    } catch (const data::DataError &e) {
        EXPECT_EQ(e.message(), "No se ha asignado ningún cliente. Facturación Imposible");
    }
    EXPECT_EQ(marca(4), "-");

    data::Table fac(*dm->BravonettaGeneral, "Facturas.dbf");
    fac.open();
    fac.setIndexFieldNames("NUMEMP;SERIE;NUMFAC");
    ASSERT_TRUE(fac.findKey({"001", "PROF", rp.clave.numero}));
    EXPECT_EQ(fac["TIPFACT"].asString(), "P");
    EXPECT_EQ(fac["PORIVA"].asFloat(), 0.0);
    EXPECT_EQ(fac["PORIRPF"].asFloat(), 0.0);
    EXPECT_EQ(filas("Facturas.dbf"), 3);
    EXPECT_EQ(filas("Saldos.dbf"), 3);

    // A budget the works card has no row for: no client and no retention from the base.
    const sales::FichaPresupuesto sin = sales::LeeFichaPresupuesto(*dm, kObra, "0002");
    EXPECT_FALSE(sin.existe);
    EXPECT_TRUE(sin.cliente.isEmpty());
    EXPECT_FALSE(sin.retIva);
    EXPECT_TRUE(sales::LeeFichaPresupuesto(*dm, kObra, "0001").retIva);
}

// A report billed or closed elsewhere after it was listed refuses the whole issue: nothing is
// written, the other ticked reports stay open.
TEST_F(FacturaPartes, AReportNoLongerOpenRefusesTheIssue)
{
    parte(1, QDate(2026, 3, 2), 10, 40, 0);
    parte(2, QDate(2026, 3, 3), 10, 40, 0);
    sales::BloqueaPartes(*dm, {2}, kFecha);
    try {
        sales::FacturaPartes(*dm, factura(Currency::fromInt(800)), {1, 2});
        FAIL() << "issued";
    } catch (const data::DataError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("2 de 03/03/2026")) << e.what();
    }
    EXPECT_EQ(filas("Facturas.dbf"), 0);
    EXPECT_EQ(filas("Saldos.dbf"), 0);
    EXPECT_EQ(marca(1), "-");
    EXPECT_THROW(sales::BloqueaPartes(*dm, {1, 2}, kFecha), data::DataError);
    EXPECT_EQ(marca(1), "-");
    EXPECT_THROW(sales::FacturaPartes(*dm, factura(Currency::fromInt(800)), {}), data::DataError);
}

// A write that fails part-way (another workstation holds a report's totals row) takes the
// invoice, its entry and the marks already made back with it.
TEST_F(FacturaPartes, AFailurePartWayLeavesNothing)
{
    parte(1, QDate(2026, 3, 2), 10, 40, 0);
    parte(2, QDate(2026, 3, 3), 10, 40, 0);
    // It holds the row past the lock wait, until the issue has failed.
    bvtest::Workstation other([&](bvtest::Workstation &self) {
        data::Connection c(root + "General_fox");
        data::Table t(c, "TotalParte.dbf");
        t.open();
        t.locate("NUMPART", {2});
        t.edit();
        return self.waitForGo() ? 0 : 4;
    });
    other.ready();
    EXPECT_ANY_THROW(sales::FacturaPartes(*dm, factura(Currency::fromInt(800)), {1, 2}));
    other.go();
    EXPECT_EQ(other.wait(), 0);
    EXPECT_EQ(filas("Facturas.dbf"), 0);
    EXPECT_EQ(filas("Saldos.dbf"), 0);
    EXPECT_EQ(marca(1), "-");
    EXPECT_EQ(marca(2), "-");
}

TEST_F(FacturaPartes, ClosingMarksWithTheDateOnly)
{
    parte(1, QDate(2026, 3, 2), 10, 40, 0, "001", "7");
    sales::BloqueaPartes(*dm, {1}, kFecha);
    EXPECT_EQ(marca(1), "F 31/03/2026");
    EXPECT_TRUE(totalMarcado(1));
    EXPECT_EQ(filas("Facturas.dbf"), 0);
    EXPECT_TRUE(ofrecidos(true).isEmpty());
}

// The company writes the grouped summary as the invoice's lines: one per labour group or
// category, one per summary row of materials and means.
TEST_F(FacturaPartes, GroupedLinesOfTheSummary)
{
    data::Connection &c = *dm->BravonettaGeneral;
    {
        data::Table g(c, "GRUPOS.dbf");
        g.open();
        g.append();
        g["COD"].setAsString("001");
        g["GRUPO"].setAsString("OFICIALES");
        g["PVP"].setAsFloat(25);
        g.post();
        data::Table p(c, "Profesiones.dbf");
        p.open();
        for (const auto &[codi, grupo, corta] : {std::tuple{"001", "OFICIALES", "Oficial 1ª"}, {"002", "OFICIALES", "Oficial 2ª"},
                                                 {"003", "", "Peón"}}) {
            p.append();
            p["CODI"].setAsString(codi);
            p["GRUPO"].setAsString(grupo);
            p["DESCCURTA"].setAsString(corta);
            p["PFACT"].setAsFloat(20);
            p.post();
        }
    }
    parte(1, QDate(2026, 3, 2), 8, 20, 100, "001");
    parte(2, QDate(2026, 3, 3), 8, 20, 50, "002");
    parte(3, QDate(2026, 3, 4), 8, 18, 0, "003");
    auto f = factura(seleccion({1, 2, 3}, true));
    f.agrupa = true;
    f.lineasAgrupadas = true;
    const auto r = sales::FacturaPartes(*dm, f, {1, 2, 3});
    data::Table d(c, "DetFraCli.dbf");
    d.open();
    QStringList lineas;
    for (d.first(); !d.eof(); d.next()) {
        EXPECT_EQ(d["TIPLIN"].asString(), "I");
        EXPECT_EQ(d["NUMFAC"].asString(), r.clave.numero);
        EXPECT_EQ(d["NOBRA"].asString(), kObra);
        lineas << d["TEXT"].asString().trimmed() + " " + QString::number(d["CANT"].asFloat());
    }
    // Both officers' hours in their group; the labourer by his category; the material lines of
    // the free code are one row each.
    EXPECT_EQ(lineas.size(), r.lineas);
    EXPECT_TRUE(lineas.contains("OFICIALES 16")) << lineas.join(" | ").toStdString();
    EXPECT_TRUE(lineas.contains("Peón 8")) << lineas.join(" | ").toStdString();
    EXPECT_EQ(lineas.filter("Cemento").size(), 2) << lineas.join(" | ").toStdString();
    data::Table fac(c, "Facturas.dbf");
    fac.open();
    fac.first();
    EXPECT_TRUE(fac["AGMOB"].asBoolean());
}

// "Recálculo": a second header of the same key goes (its lines stay and take the header's
// number), and the totals row is written again from every line of the key.
TEST_F(FacturaPartes, RebuildingTheTotalsOfTheListedReports)
{
    parte(1, QDate(2026, 3, 2), 10, 40, 100);
    parte(9, QDate(2026, 3, 2), 5, 40, 0);   // same works, budget, kind and date
    ASSERT_EQ(filas("Partes.dbf"), 2);
    auto v = ofrecidos();
    ASSERT_EQ(v.size(), 2);
    const sales::ParteOfrecido uno = v[0].numPart == 1 ? v[0] : v[1];
    int pasos = 0;
    sales::RecalculaPartes(*dm, {uno}, [&](int) { ++pasos; });
    EXPECT_EQ(pasos, 1);
    EXPECT_EQ(marca(9), "(no existe)");
    data::Table l(*dm->BravonettaGeneral, "PartePersonal.dbf");
    l.open();
    for (l.first(); !l.eof(); l.next())
        EXPECT_EQ(l["NUMPART"].asInteger(), 1);
    data::Table t(*dm->BravonettaGeneral, "TotalParte.dbf");
    t.open();
    ASSERT_EQ(t.recordCount(), 1);
    t.first();
    EXPECT_EQ(t["NUMPART"].asInteger(), 1);
    EXPECT_EQ(t["TOTALMOBRA"].asFloat(), 600.0);
    EXPECT_EQ(t["TOTMAT"].asFloat(), 100.0);
}

// Two workstations invoicing one works at once: numbers distinct, each report billed once;
// the one that ticked a report already billed is refused and writes nothing.
TEST_F(FacturaPartes, TwoProcessesBillEachReportOnce)
{
    for (int n = 1; n <= 6; ++n)
        parte(n, QDate(2026, 3, n), 1, 10, 0);
    dm.reset();
    std::vector<pid_t> hijos;
    for (int p = 0; p < 2; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                data::ScriptedPrompt respuestas;
                data::PromptScope scope(respuestas);
                TDMGeneral g(root, [](TDMGeneral &x) {
                    sales::WireGeneral(x);
                    workreports::WireGeneral(x);
                });
                auto f = factura(Currency::fromInt(20));   // two reports of 10.00
                sales::FacturaPartes(g, f, p == 0 ? QList<int>{1, 2} : QList<int>{3, 4});
                try {
                    sales::FacturaPartes(g, f, {5, 6});
                } catch (const data::DataError &) {
                    rc = 2;
                }
            } catch (const std::exception &e) {
                fprintf(stderr, "hijo %d: %s\n", p, e.what());
                rc = 1;
            }
            _exit(rc);
        }
        hijos.push_back(pid);
    }
    int rechazos = 0;
    for (pid_t pid : hijos) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_NE(WEXITSTATUS(status), 1);
        rechazos += WEXITSTATUS(status) == 2;
    }
    EXPECT_EQ(rechazos, 1);
    data::Connection c(folder());
    data::Table fac(c, "Facturas.dbf");
    fac.open();
    EXPECT_EQ(fac.recordCount(), 3);
    QSet<QString> numeros;
    for (fac.first(); !fac.eof(); fac.next())
        numeros.insert(fac["NUMFAC"].asString());
    EXPECT_EQ(numeros.size(), 3);
    data::Table partes(c, "Partes.dbf");
    partes.open();
    for (partes.first(); !partes.eof(); partes.next()) {
        EXPECT_TRUE(partes["FACT"].asBoolean());
        EXPECT_TRUE(numeros.contains(partes["NUMFACT"].asString())) << partes["NUMPART"].asInteger();
    }
    data::Table s(c, "Saldos.dbf");
    s.open();
    EXPECT_EQ(s.recordCount(), 3);
}

// A report invoiced on one workstation while another has it open: the other's new line, its
// change to a line and its deletion of one are refused, said in Spanish, whatever that
// workstation read of the report before; the invoice stays what its reports hold.
TEST_F(FacturaPartes, AReportInvoicedOnOneWorkstationTakesNoLineOnAnother)
{
    parte(1, QDate(2026, 3, 2), 10, 40, 0);
    TDMGeneral otro(root, cableado);
    lineaPersonal(otro, 1, 2, 40);   // the other workstation is on the report, and reads it open
    ASSERT_EQ(seleccion({1}).toDouble(), 480.0);

    const auto r = sales::FacturaPartes(*dm, factura(seleccion({1})), {1});
    EXPECT_EQ(marca(1), "001 2026 " + r.clave.numero + " F 31/03/2026");

    data::ScriptedPrompt respuestas;
    data::PromptScope enOtro(respuestas);
    EXPECT_THROW(lineaPersonal(otro, 1, 3, 40), data::AbortError);
    data::Dataset &lineas = *otro.PartesPersonal;
    lineas.first();
    EXPECT_THROW(lineas.edit(), data::AbortError);
    EXPECT_THROW(lineas.deleteRecord(), data::AbortError);
    data::Dataset &sub = *otro.ParteIndustriales;
    sub.append();
    sub["CANT"].setAsFloat(1);
    sub["PFACT"].setAsFloat(90);
    EXPECT_THROW(sub.post(), data::AbortError);
    sub.cancel();
    EXPECT_EQ(respuestas.texts(), (QStringList{"No se puede modificar un parte Facturado.", "No se puede modificar un parte Facturado.",
                                               "No se puede eliminar la linea. El parte está Facturado.",
                                               "No se puede modificar un parte Facturado."}));
    EXPECT_EQ(filas("PartePersonal.dbf"), 2);
    EXPECT_EQ(filas("ParteIndustrial.dbf"), 0);
    EXPECT_EQ(facturasQueNoSonSusPartes(), QStringList());
}

// Two workstations, one invoicing a report while the other goes on typing lines into it, round
// after round: every line typed after the invoice is refused with the Spanish message, and every
// invoice bills what its report holds. An issue that finds the report changed since it was
// listed is refused whole and tried again from a new listing, as the window shows it anew.
TEST_F(FacturaPartes, InvoicingWhileAnotherWorkstationTypesLinesBillsWhatTheReportHolds)
{
    const int rondas = 4;
    for (int n = 1; n <= rondas; ++n)
        parte(n, QDate(2026, 3, n), 10, 40, 0);
    dm.reset();
    for (int n = 1; n <= rondas; ++n) {
        bvtest::Workstation tecleando([&](bvtest::Workstation &self) {
            data::ScriptedPrompt respuestas;
            data::PromptScope scope(respuestas);
            TDMGeneral g(root, cableado);
            lineaPersonal(g, n, 1, 10);
            if (!self.waitForGo())
                return 4;
            int aceptadas = 1;
            for (; aceptadas < 300; ++aceptadas) {
                try {
                    lineaPersonal(g, n, 1, 10);
                } catch (const data::AbortError &) {
                    break;
                }
                ::usleep(1000);
            }
            self.say(QByteArray::number(aceptadas) + ' ' + respuestas.texts().join('|').toUtf8());
            return 0;
        });
        bvtest::Workstation facturando([&](bvtest::Workstation &self) {
            data::ScriptedPrompt respuestas;
            data::PromptScope scope(respuestas);
            TDMGeneral g(root, cableado);
            if (!self.waitForGo())
                return 4;
            ::usleep(useconds_t(QRandomGenerator::global()->bounded(30000)));
            QByteArray dicho = "sin facturar";
            for (int intento = 0; intento < 200; ++intento) {
                Currency bruto;
                sales::ImportesPartes importes(*g.BravonettaGeneral);
                for (const sales::ParteOfrecido &p : sales::PartesOfrecidos(*g.BravonettaGeneral, {kObra, QString(), false, {}, {}}))
                    if (p.numPart == n)
                        bruto += importes.Importe(p, false);
                sales::FacturaDePartes f;
                f.numEmp = "001";
                f.serie = "2026";
                f.fecha = kFecha;
                f.obra = kObra;
                f.numPre = "0001";
                f.cliente = "00001";
                f.bruto = bruto;
                try {
                    sales::FacturaPartes(g, f, {n});
                    dicho = "facturada";
                    break;
                } catch (const data::DataError &e) {
                    dicho = e.what();
                }
            }
            self.say(dicho);
            return 0;
        });
        tecleando.ready();
        facturando.ready();
        tecleando.go();
        facturando.go();
        EXPECT_EQ(facturando.wait(), 0);
        EXPECT_EQ(tecleando.wait(), 0);
        EXPECT_EQ(QString::fromUtf8(facturando.heard()), "facturada") << "ronda " << n;
        const QString tecleado = QString::fromUtf8(tecleando.heard());
        EXPECT_TRUE(tecleado.endsWith(" No se puede modificar un parte Facturado.")) << "ronda " << n << ": " << tecleado.toStdString();
    }
    EXPECT_EQ(facturasQueNoSonSusPartes(), QStringList());
    data::Connection c(folder());
    data::Table fac(c, "Facturas.dbf");
    fac.open();
    EXPECT_EQ(fac.recordCount(), rondas);
}

} // namespace
