// The work-report listing: which reports and lines a selection keeps (budget, kind, state,
// invoicing limit, workers, subcontractor, materials, industrial, a note taken as written) and
// the summaries of what they hold (labour averaged by billed hours, its cost from the hours
// worked of every row, free lines, net prices), plus the labour summary of the personnel
// listings.
#include "support/TestDataRoot.h"

#include "data/Connection.h"
#include "data/RowAccess.h"
#include "data/Table.h"
#include "reports/ReportRows.h"
#include "reports/PersonnelReportRows.h"
#include "reports/WorkReportListing.h"

#include <gtest/gtest.h>

namespace {

using namespace reports;

const QDate kDia1(2026, 3, 2), kDia2(2026, 3, 3), kDia3(2026, 4, 6);

struct Obra {
    bvtest::TestDataRoot root;
    std::unique_ptr<data::Connection> c;

    Obra()
    {
        root.withIni().withGeneral();
        c = std::make_unique<data::Connection>(root.general());
        fila("Profesiones.dbf", {{"CODI", "OF1"}, {"DESCCURTA", "Oficial 1ª"}, {"GRUPO", "OFICIALES"}});
        fila("Profesiones.dbf", {{"CODI", "OF2"}, {"DESCCURTA", "Oficial 2ª"}, {"GRUPO", "OFICIALES"}});
        fila("Profesiones.dbf", {{"CODI", "PEO"}, {"DESCCURTA", "Peón"}});
        fila("GRUPOS.dbf", {{"GRUPO", "OFICIALES"}, {"PVP", 33.0}});
        parte(1, kDia1, "0001", "A", false);
        parte(2, kDia2, "0001", "A", true, QDate(2026, 3, 31));
        parte(3, kDia3, "0002", "P", true, QDate(2026, 5, 31));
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
    void parte(int num, const QDate &fecha, const char *numPre, const char *tipo, bool fact, const QDate &dataFact = {})
    {
        fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", num}, {"NUMPRE", numPre}, {"TIPO", tipo}, {"DATA", fecha},
                            {"FACT", fact}, {"DATAFACT", dataFact.isValid() ? QVariant(dataFact) : QVariant()}});
    }
    void personal(const QDate &fecha, const char *numPre, const char *tipo, const char *codi, const char *cat, double horas,
                  double fact, double coste, double venta, const char *nota = "", const char *subc = "")
    {
        fila("PartePersonal.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", numPre}, {"TIPO", tipo}, {"DATA", fecha}, {"CODI", codi},
                                   {"CODCATE", cat}, {"CANTHN", horas}, {"CANTFACT", fact}, {"PREUCOSTHN", coste},
                                   {"PREUFACT", venta}, {"NOTALIN", nota}, {"PROSUBC", subc}});
    }
    void material(const QDate &fecha, const char *tipo, const char *codigo, const char *desc, double cant, double coste,
                  double venta, double dto = 0, double dtoVta = 0)
    {
        fila("ParteMaterial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", fecha}, {"TIPO", tipo},
                                   {"CODMAT", codigo}, {"DESC", desc}, {"CANT", cant}, {"PREUCOST", coste},
                                   {"PREUFACT", venta}, {"DTO", dto}, {"DTOVTA", dtoVta}});
    }
    InformePresupuesto listado(const OpcionesListadoPartes &op)
    {
        std::optional<InformePresupuesto> inf = PreparaListadoPartes(*c, op);
        EXPECT_TRUE(inf);
        return inf ? std::move(*inf) : InformePresupuesto();
    }
    static OpcionesListadoPartes opciones()
    {
        OpcionesListadoPartes op;
        op.partes.nobra = QStringLiteral("001/2026");
        op.materialesPorCodigo = true;
        return op;
    }
};

QStringList columna(const ReportTable &t, const char *campo)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out << t.value(r, QLatin1String(campo)).toString().trimmed();
    return out;
}

TEST(WorkReportListing, ReportsOfTheSelection)
{
    Obra o;
    struct Caso {
        const char *nombre;
        std::function<void(SeleccionPartes &)> pon;
        QStringList partes;
    };
    const Caso casos[] = {
        {"everything", [](SeleccionPartes &) {}, {"1", "2", "3"}},
        {"budget 0002", [](SeleccionPartes &s) { s.numPre = "0002"; }, {"3"}},
        {"kind P", [](SeleccionPartes &s) { s.tipo = "P"; }, {"3"}},
        {"not invoiced", [](SeleccionPartes &s) { s.estado = 0; }, {"1"}},
        {"invoiced", [](SeleccionPartes &s) { s.estado = 1; }, {"2", "3"}},
        // Invoiced after the limit: out; not invoiced: in whatever the state chosen.
        {"invoicing limit April", [](SeleccionPartes &s) { s.limiteFacturacion = QDate(2026, 4, 30); }, {"1", "2"}},
        {"invoiced up to April", [](SeleccionPartes &s) { s.estado = 1; s.limiteFacturacion = QDate(2026, 4, 30); }, {"2"}},
    };
    for (const Caso &c : casos) {
        OpcionesListadoPartes op = Obra::opciones();
        c.pon(op.partes.seleccion);
        EXPECT_EQ(columna(o.listado(op).tabla(QStringLiteral("FrPartes")), "NUMPART"), c.partes) << c.nombre;
    }
    // Dates: the interval holds the first two.
    OpcionesListadoPartes op = Obra::opciones();
    op.partes.desde = kDia1;
    op.partes.hasta = kDia2;
    EXPECT_EQ(columna(o.listado(op).tabla(QStringLiteral("FrPartes")), "NUMPART"), (QStringList{"1", "2"}));
}

// A works' rows are read through the tables' tags on the works, not by a pass over the firm's
// years: the same rows, in record order, deleted ones left out, none of a works whose code is
// the beginning of another's or goes past the field.
TEST(WorkReportListing, AWorksReadsItsOwnRowsInRecordOrder)
{
    Obra o;
    const char *const obras[] = {"001/2026", "002/2026", "001/202", "001/2026", "001/20", "001/2026"};
    for (const char *obra : obras)
        o.fila("PartePersonal.dbf", {{"NOBRA", obra}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia1}, {"CODI", "00001"}});
    {
        data::Table t(*o.c, "PartePersonal.dbf");
        t.open();
        ASSERT_TRUE(t.locate("NOBRA", {"001/2026"}));
        t.deleteRecord();
    }
    // The independent answer: every stored record, read one by one.
    auto almacenadas = [&](const QString &obra) {
        data::RowAccess filas(o.c->openStore("PartePersonal.dbf"), "PartePersonal");
        const int nobra = filas.index("NOBRA");
        std::vector<uint32_t> out;
        for (uint32_t r = 1; r <= filas.count(); ++r)
            if (filas.read(r) && filas.text(nobra).trimmed() == obra)
                out.push_back(r);
        return out;
    };
    for (const char *obra : {"001/2026", "002/2026", "001/202", "001/20", "001/2026 y más", "003/2026"}) {
        SCOPED_TRACE(obra);
        const Rows filas = readAllRows(*o.c, QStringLiteral("PartePersonal.dbf"), "NOBRA", QString::fromUtf8(obra));
        EXPECT_EQ(filas.recno, almacenadas(QString::fromUtf8(obra)));
    }
    EXPECT_EQ(almacenadas("001/2026").size(), 2u);
}

TEST(WorkReportListing, LabourAveragedByBilledHoursAndCostedByHoursWorked)
{
    Obra o;
    // One category: 4 billed hours at 20 and 6 at 30; the hours worked are 5 and 6.
    o.personal(kDia1, "0001", "A", "00001", "PEO", 5, 4, 10, 20);
    o.personal(kDia1, "0001", "A", "00002", "PEO", 6, 6, 12, 30);
    // Two categories of one group; and a category with 0 billed hours keeps its first prices.
    o.personal(kDia2, "0001", "A", "00001", "OF1", 8, 8, 15, 25);
    o.personal(kDia2, "0001", "A", "00002", "OF2", 8, 8, 17, 27);

    OpcionesListadoPartes op = Obra::opciones();
    op.agrupaCategorias = true;
    InformePresupuesto inf = o.listado(op);
    const ReportTable &cat = inf.tabla(QStringLiteral("frResumenCategorias"));
    ASSERT_EQ(columna(cat, "GRUPO"), (QStringList{"OFICIALES", "Peón"}));
    EXPECT_DOUBLE_EQ(cat.value(1, QStringLiteral("CANT")).toDouble(), 10);
    EXPECT_DOUBLE_EQ(cat.value(1, QStringLiteral("PFACT")).toDouble(), 26);
    EXPECT_DOUBLE_EQ(cat.value(1, QStringLiteral("CANTCOST")).toDouble(), 11);
    // The group starts at its price, then the lines average in: (8 x 27 + 8 x 33) / 16.
    EXPECT_DOUBLE_EQ(cat.value(0, QStringLiteral("PFACT")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(cat.value(0, QStringLiteral("PCOST")).toDouble(), 16);
    // The labour cost of every row, not of the last one summed: 16 x 16 + 11 x 11.2.
    const ReportTable &cab = inf.tabla(QStringLiteral("Cabecera"));
    EXPECT_DOUBLE_EQ(cab.value(0, QStringLiteral("NUM1")).toDouble(), 256 + 123.2);

    // Not grouped: a row per short description.
    op.agrupaCategorias = false;
    EXPECT_EQ(o.listado(op).tabla(QStringLiteral("frResumenCategorias")).rowCount(), 3);

    // Zero billed hours in all keep the first prices.
    Obra cero;
    cero.personal(kDia1, "0001", "A", "00001", "PEO", 2, 0, 10, 20);
    cero.personal(kDia1, "0001", "A", "00002", "PEO", 3, 0, 12, 30);
    const InformePresupuesto inf0 = cero.listado(Obra::opciones());
    const ReportTable &c0 = inf0.tabla(QStringLiteral("frResumenCategorias"));
    EXPECT_DOUBLE_EQ(c0.value(0, QStringLiteral("PFACT")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(c0.value(0, QStringLiteral("PCOST")).toDouble(), 10);
}

TEST(WorkReportListing, LabourLinesByWorkerSubcontractorAndNote)
{
    Obra o;
    o.personal(kDia1, "0001", "A", "00001", "PEO", 8, 8, 10, 20, "O'Brien AND 1=1");
    o.personal(kDia1, "0001", "A", "00002", "PEO", 4, 4, 10, 20, "", "00009");
    o.personal(kDia1, "0001", "A", "00003", "PEO", 2, 2, 10, 20, "O'Brien AND 1=1", "00009");
    auto lineas = [](const InformePresupuesto &inf) { return columna(inf.tabla(QStringLiteral("FrPartesPersonal")), "CODI"); };
    auto horas = [](const InformePresupuesto &inf) {
        return inf.tabla(QStringLiteral("frResumenCategorias")).value(0, QStringLiteral("CANT")).toDouble();
    };

    OpcionesListadoPartes op = Obra::opciones();
    op.partes.seleccion.desdeTrabajador = QStringLiteral("00002");
    op.partes.seleccion.hastaTrabajador = QStringLiteral("00003");
    EXPECT_EQ(lineas(o.listado(op)), (QStringList{"00002", "00003"}));
    op.partes.seleccion.hastaTrabajador.clear();   // one bound: no worker condition
    EXPECT_EQ(lineas(o.listado(op)).size(), 3);

    op = Obra::opciones();
    op.partes.seleccion.subcontrata = QStringLiteral("00009");
    EXPECT_EQ(lineas(o.listado(op)), (QStringList{"00002", "00003"}));
    EXPECT_DOUBLE_EQ(horas(o.listado(op)), 6);

    // The note, as written: the listing's lines are those of the note whoever worked them; the
    // summary keeps the subcontractor's condition as well.
    op.partes.seleccion.nota = QStringLiteral("O'Brien AND 1=1");
    EXPECT_EQ(lineas(o.listado(op)), (QStringList{"00001", "00003"}));
    EXPECT_DOUBLE_EQ(horas(o.listado(op)), 2);
}

TEST(WorkReportListing, MaterialSummaryFreeLinesAndNetPrices)
{
    Obra o;
    const QString libre = QStringLiteral("000000000000000");
    o.material(kDia1, "M", "000000000000007", "Cemento", 2, 10, 20, 10, 50);
    o.material(kDia1, "M", "000000000000007", "Cemento", 2, 10, 20);
    o.material(kDia1, "M", libre.toLatin1(), "Arena suelta", 1, 5, 8);
    o.material(kDia1, "M", libre.toLatin1(), "Arena suelta", 1, 5, 8);
    // A material named like the means does not take them in.
    o.material(kDia1, "M", "000000000000009", "Andamio", 1, 50, 60);
    o.material(kDia1, "X", libre.toLatin1(), "Andamio", 3, 2, 4);
    o.material(kDia1, "X", libre.toLatin1(), "Andamio", 1, 2, 4);
    o.material(kDia1, "M", "000000000000010", "Gratis", 1, 0, 0);

    OpcionesListadoPartes op = Obra::opciones();
    InformePresupuesto inf = o.listado(op);
    const ReportTable &res = inf.tabla(QStringLiteral("frResumen"));
    ASSERT_EQ(columna(res, "TIPO"), (QStringList{"M", "M", "M", "M", "M", "X"}));
    // The free material lines one row each; the cement at net prices throughout: (9 + 10) / 2.
    EXPECT_EQ(columna(res, "CODI"), (QStringList{libre, libre, "000000000000007", "000000000000009", "000000000000010", libre}));
    EXPECT_DOUBLE_EQ(res.value(2, QStringLiteral("PCOSTE")).toDouble(), 9.5);
    EXPECT_DOUBLE_EQ(res.value(2, QStringLiteral("PVENTA")).toDouble(), 15);
    EXPECT_DOUBLE_EQ(res.value(5, QStringLiteral("CANT")).toDouble(), 4);

    // By name: the materials by kind and description.
    op.materialesPorCodigo = false;
    EXPECT_EQ(columna(o.listado(op).tabla(QStringLiteral("frResumen")), "DESC"),
              (QStringList{"Andamio", "Arena suelta", "Arena suelta", "Cemento", "Gratis", "Andamio"}));

    // Only lines without sale price; a code interval; neither touches the auxiliary means.
    op = Obra::opciones();
    op.partes.seleccion.soloPvpCero = true;
    inf = o.listado(op);
    EXPECT_EQ(columna(inf.tabla(QStringLiteral("frResumen")), "DESC"), (QStringList{"Gratis", "Andamio"}));
    EXPECT_EQ(columna(inf.tabla(QStringLiteral("FrPartesMaterial")), "DESC"), QStringList{"Gratis"});
    EXPECT_EQ(inf.tabla(QStringLiteral("FrPartesMediosAuxiliares")).rowCount(), 2);
    op = Obra::opciones();
    op.partes.seleccion.desdeMaterial = QStringLiteral("000000000000008");
    EXPECT_EQ(columna(o.listado(op).tabla(QStringLiteral("FrPartesMaterial")), "CODMAT"),
              (QStringList{"000000000000009", "000000000000010"}));
}

TEST(WorkReportListing, SubcontractWorkOfOneIndustrialAndACancelledSummary)
{
    Obra o;
    for (const char *prov : {"00001", "00002"})
        o.fila("ParteIndustrial.dbf", {{"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", kDia1}, {"CODPROV", prov},
                                       {"DESCIND", "Fontanería"}, {"CANT", 1.0}, {"PCOST", 100.0}, {"PFACT", 150.0}});
    OpcionesListadoPartes op = Obra::opciones();
    op.partes.seleccion.industrial = QStringLiteral("00002");
    InformePresupuesto inf = o.listado(op);
    EXPECT_EQ(columna(inf.tabla(QStringLiteral("frResumenIndustriales")), "CODI"), QStringList{"00002"});
    EXPECT_EQ(columna(inf.tabla(QStringLiteral("FrPartesIndustrial")), "CODPROV"), QStringList{"00002"});
    EXPECT_FALSE(PreparaListadoPartes(*o.c, op, [](const QString &, int, int) { return false; }));
}

TEST(PersonnelListing, LabourSummaryOfTheWorkersAndInterval)
{
    Obra o;
    o.personal(kDia1, "0001", "A", "00001", "PEO", 8, 6, 10, 20);
    o.personal(kDia2, "0001", "A", "00002", "OF1", 8, 8, 15, 25);
    o.personal(kDia3, "0002", "P", "00001", "PEO", 5, 5, 10, 20);
    OpcionesPersonal op;
    op.rango = true;
    op.desde = op.hasta = QStringLiteral("00001");
    op.intervalo = true;
    op.fechaDesde = QDate(2026, 3, 1);
    op.fechaHasta = QDate(2026, 3, 31);
    std::optional<ResumenFactura> r = ResumenCategoriasPersonal(*o.c, op);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->categorias.size(), 1);
    EXPECT_EQ(r->categorias[0].grupo, QStringLiteral("Peón"));
    EXPECT_DOUBLE_EQ(r->categorias[0].cantCost, 8);
    EXPECT_TRUE(r->materiales.isEmpty());
    // Without an interval, every line of the worker.
    op.intervalo = false;
    EXPECT_DOUBLE_EQ(ResumenCategoriasPersonal(*o.c, op)->categorias[0].cantCost, 13);
    EXPECT_FALSE(ResumenCategoriasPersonal(*o.c, op, [](const QString &, int, int) { return false; }));
}

} // namespace
