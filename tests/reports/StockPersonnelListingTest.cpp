// The rows of the materials, warehouse-movement and personnel listings: the selections the
// frames hand over (intervals with one or both bounds, kinds of movement, stock, worker state
// and contract) and a worker's labour cost over an interval (overtime per day, fixed pay, pay by
// the hour, advances by month and year).
#include "support/TestDataRoot.h"

#include "data/Connection.h"
#include "data/Table.h"
#include "reports/LabourCost.h"
#include "reports/MaterialReportRows.h"
#include "reports/PersonnelReportRows.h"
#include "reports/WarehouseListingRows.h"
#include "xbase/Index.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

using namespace reports;

// Base of the fixtures below: a data folder of its own for each test and a connection to it. The
// root is declared before the connection, so the connection is destroyed first, while the root
// still exists. The connection sits in a pointer so that a test can close it, touch the files
// directly and open another on the same folder.
struct Raiz {
    bvtest::TestDataRoot root;
    std::unique_ptr<data::Connection> c;

    Raiz()
    {
        root.withIni().withGeneral();
        c = std::make_unique<data::Connection>(root.general());
    }
    // Appends one record with the named fields and posts it. The table is local, so none opened
    // here is still held when the listing under test reads the files. Fields that are not named
    // stay as the append leaves them, which is how the fixtures get blank subfamilies or ways of
    // pay.
    void fila(const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> campos)
    {
        data::Table t(*c, QLatin1String(tabla));
        t.open();
        t.append();
        for (const auto &[f, v] : campos)
            t[QLatin1String(f)].setValue(v);
        t.post();
    }
};

// Collects one field as trimmed text, so that the padding of fixed-width character fields does not
// matter in comparisons. The default -2 takes the whole table in row order; with another value
// only the detail rows that rowsOf gives for that master row are taken. The texts are copies, so a
// listing that is only a temporary may be passed.
QStringList columna(const ReportTable &t, const char *campo, int master = -2)
{
    QStringList out;
    if (master == -2) {
        for (int r = 0; r < t.rowCount(); ++r)
            out << t.value(r, QLatin1String(campo)).toString().trimmed();
    } else {
        // rowsOf gives row numbers of the whole detail table, not positions within the group, so
        // they go straight to value().
        for (int r : t.rowsOf(master))
            out << t.value(r, QLatin1String(campo)).toString().trimmed();
    }
    return out;
}

// --- A worker's labour cost ----------------------------------------------------------------

TEST(LabourCost, OvertimeCountsEachDaysNormalHoursBeyondEightOnce)
{
    const QDate lunes(2026, 3, 2), martes(2026, 3, 3);
    // Each line is written as date, normal hours, extra hours, allowance. The expected overtime is
    // the day's normal hours beyond 8 plus the extra hours: 10 normal and 1 extra give 2 + 1 = 3
    // overtime and 11 hours in all.
    struct Caso {
        const char *nombre;
        std::vector<LineaHoras> lineas;
        double extra, horas;
    };
    // The three-line case tells a day's sum from a running one: 6 + 4 + 4 = 14 gives 6 beyond 8,
    // while adding the excess after each line would give 2 + 6 = 8. In the last case the later day
    // comes first, and each day of 9 hours still adds 1.
    const Caso casos[] = {
        {"6 and 4 normal hours in a day", {{lunes, 6, 0, 0}, {lunes, 4, 0, 0}}, 2, 10},
        {"6, 4 and 4 in a day: beyond 8 once", {{lunes, 6, 0, 0}, {lunes, 4, 0, 0}, {lunes, 4, 0, 0}}, 6, 14},
        {"10 normal and 1 extra", {{lunes, 10, 1, 0}}, 3, 11},
        {"6 and 4 on two days", {{lunes, 6, 0, 0}, {martes, 4, 0, 0}}, 0, 10},
        {"9 a day, lines out of date order", {{martes, 9, 0, 0}, {lunes, 5, 0, 0}, {lunes, 4, 0, 0}}, 2, 18},
    };
    for (const Caso &c : casos) {
        const HorasTrabajador h = CalculaHorasTrabajador(c.lineas);
        EXPECT_DOUBLE_EQ(h.extra, c.extra) << c.nombre;
        EXPECT_DOUBLE_EQ(h.horas, c.horas) << c.nombre;
    }
    // Allowances are added line by line, 12.5 + 12.5, and days of exactly 8 hours do not disturb
    // them.
    EXPECT_DOUBLE_EQ(CalculaHorasTrabajador({{lunes, 8, 0, 12.5}, {martes, 8, 0, 12.5}}).dietas, 25);
}

TEST(LabourCost, HeaderByWayOfPayAndMonthNames)
{
    // The hours, the overtime and the allowances all differ, so a figure put in the wrong column
    // of the header shows up. Overtime is not derived here: the header takes the 6 as already
    // worked out.
    HorasTrabajador h;
    h.horas = 50;
    h.extra = 6;
    h.dietas = 30;
    DatosCosteTrabajador t;
    t.pCostH = 15;
    t.pCostHExt = 20;
    t.fijo = 1200;
    const QDate d(2026, 3, 1), a(2026, 3, 31);

    // The way of pay is still unset here, so overtime goes in NUM1 with its own cost of 20 in
    // NUM2. The 100 is the total of the advances, handed in by the caller and passed through to
    // NUM5.
    CabeceraCoste c = CabeceraCosteTrabajador(t, h, 100, d, a);
    EXPECT_EQ(c.meses, QStringLiteral("marzo"));
    EXPECT_DOUBLE_EQ(c.num1, 6);
    EXPECT_DOUBLE_EQ(c.num2, 20);
    EXPECT_DOUBLE_EQ(c.num3, 1200);
    EXPECT_DOUBLE_EQ(c.num4, 30);
    EXPECT_DOUBLE_EQ(c.num5, 100);
    // Fixed pay: no overtime; paid by the hour: every hour at the hour's cost, whatever the pay.
    t.tipoPago = QStringLiteral("1");
    EXPECT_DOUBLE_EQ(CabeceraCosteTrabajador(t, h, 0, d, a).num1, 0);
    // The way of pay is left at "1" on purpose: this flag has to win over it, so NUM1 turns from 0
    // into the 50 hours and NUM2 from the overtime cost into the normal cost of 15.
    t.soloHoras = true;
    c = CabeceraCosteTrabajador(t, h, 0, d, a);
    EXPECT_DOUBLE_EQ(c.num1, 50);
    EXPECT_DOUBLE_EQ(c.num2, 15);

    // A month that is only partly covered is named too, and the names are joined with a slash in
    // date order.
    EXPECT_EQ(MesesIntervalo(QDate(2026, 3, 15), QDate(2026, 4, 10)), QStringLiteral("marzo/abril"));
}

TEST(LabourCost, AdvancesOfTheIntervalsMonthsWithTheirYears)
{
    // The interval crosses a year end, so its first month number, 12, is greater than its last, 1.
    // Comparing months without their years would either let nothing in or let in January 2025 and
    // December 2026.
    const QDate desde(2025, 12, 1), hasta(2026, 1, 31);
    struct Caso {
        int mes, anyo;
        bool descontado, entra;
    };
    const Caso casos[] = {
        {12, 2025, false, true},  {1, 2026, false, true},   // across the year end
        {11, 2025, false, false}, {2, 2026, false, false},
        {1, 2025, false, false},  {12, 2026, false, false},  // the month, another year
        {12, 2025, true, false},                             // already deducted
    };
    for (const Caso &c : casos) {
        // A fresh advance for each case, so that no mark of an earlier one carries over.
        Anticipo a;
        a.mes = c.mes;
        a.anyo = c.anyo;
        a.descontado = c.descontado;
        EXPECT_EQ(AnticipoEnIntervalo(a, desde, hasta), c.entra) << c.mes << "/" << c.anyo;
    }
}

// --- Personnel listings --------------------------------------------------------------------

struct Plantilla : Raiz {
    // Three workers who differ in what the listings select by: Jesús is active with TIPO 0, Ana is
    // inactive with TIPO 1 and fixed pay, and Luis is active with TIPO 1 but has no hours in
    // March. Tests rely on the codes running in this order, as master row 0 is Jesús and row 1 is
    // Ana.
    Plantilla()
    {
        fila("Personal.dbf", {{"CODI", "00001"}, {"NOM", "Jesús"}, {"LLIN1", "Pérez"}, {"ENACTIVO", true}, {"TIPO", 0},
                              {"PCOSTHEXT", 20.0}, {"FIJO", 1200.0}});
        fila("Personal.dbf", {{"CODI", "00002"}, {"NOM", "Ana"}, {"LLIN1", "Alba"}, {"ENACTIVO", false}, {"TIPO", 1},
                              {"TIPOPAGO", "1"}});
        fila("Personal.dbf", {{"CODI", "00003"}, {"NOM", "Luis"}, {"LLIN1", "Mora"}, {"ENACTIVO", true}, {"TIPO", 1}});
        const QDate dia(2026, 3, 10);
        // Three lines on one day: 14 normal hours give the 6 of overtime expected in NUM1, and
        // three allowances of 10 give the 30 in NUM4.
        for (double h : {6.0, 4.0, 4.0})
            fila("PartePersonal.dbf", {{"CODI", "00001"}, {"DATA", dia}, {"NUMPART", 1}, {"CANTHN", h}, {"DIETA", 10.0}});
        fila("PartePersonal.dbf", {{"CODI", "00002"}, {"DATA", dia}, {"NUMPART", 1}, {"CANTHN", 10.0}});
        fila("PartePersonal.dbf", {{"CODI", "00003"}, {"DATA", QDate(2026, 4, 2)}, {"NUMPART", 2}, {"CANTHN", 8.0}});
        // Two advances for the same month in different years: only the 100 may reach a listing of
        // March 2026. Were the year ignored, the header would show 140.
        fila("ANTICIP.dbf", {{"CODI", "00001"}, {"MESDTO", 3}, {"ANYDTO", 2026}, {"IMPORTE", 100.0}});
        fila("ANTICIP.dbf", {{"CODI", "00001"}, {"MESDTO", 3}, {"ANYDTO", 2025}, {"IMPORTE", 40.0}});
    }
    // Options for the labour cost of March 2026. Setting intervalo is what turns the plain list of
    // workers into the cost listing; without it the header table stays empty. The default codes
    // take in all three workers of the fixture.
    OpcionesPersonal coste(const QString &desde = QStringLiteral("00001"), const QString &hasta = QStringLiteral("00003"))
    {
        OpcionesPersonal op;
        op.rango = true;
        op.desde = desde;
        op.hasta = hasta;
        op.intervalo = true;
        op.fechaDesde = QDate(2026, 3, 1);
        op.fechaHasta = QDate(2026, 3, 31);
        return op;
    }
};

TEST(PersonnelListing, LabourCostListsWhoWorkedInTheIntervalWithHisHeaderRow)
{
    Plantilla r;
    InformePresupuesto inf = PreparaInformePersonal(*r.c, r.coste());
    // A reference into the listing, so the listing has to stay alive and unreplaced while the
    // reference is used.
    const ReportTable &p = inf.tabla(QStringLiteral("FrPersonal"));
    // Luis worked in April only.
    EXPECT_EQ(columna(p, "CODI"), (QStringList{"00001", "00002"}));
    const ReportTable &cab = inf.tabla(QStringLiteral("Cabecera"));
    ASSERT_EQ(cab.rowsOf(0).size(), 1);
    // The header is a detail table of the workers: the row is reached through its master, row 0
    // for Jesús, and not by assuming that both tables number their rows alike.
    const int j = cab.rowsOf(0)[0];
    EXPECT_EQ(cab.value(j, QStringLiteral("COL1")).toString(), QStringLiteral("marzo"));
    EXPECT_DOUBLE_EQ(cab.value(j, QStringLiteral("NUM1")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(cab.value(j, QStringLiteral("NUM2")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(cab.value(j, QStringLiteral("NUM3")).toDouble(), 1200);
    EXPECT_DOUBLE_EQ(cab.value(j, QStringLiteral("NUM4")).toDouble(), 30);
    // The advance of March of this year, not that of last year's March.
    EXPECT_DOUBLE_EQ(cab.value(j, QStringLiteral("NUM5")).toDouble(), 100);
    EXPECT_EQ(inf.tabla(QStringLiteral("frAnticipos")).rowsOf(0).size(), 1);
    // Ana has fixed pay: her 2 hours beyond 8 are not overtime.
    EXPECT_DOUBLE_EQ(cab.value(cab.rowsOf(1)[0], QStringLiteral("NUM1")).toDouble(), 0);

    // Subcontracted only; both codes empty: nobody.
    OpcionesPersonal op = r.coste();
    // TIPO 1 holds for Ana and Luis, but the interval still applies and Luis has no line in March,
    // so only Ana is left.
    op.contrato = 1;
    EXPECT_EQ(columna(PreparaInformePersonal(*r.c, op).tabla(QStringLiteral("FrPersonal")), "CODI"), QStringList{"00002"});
    EXPECT_EQ(PreparaInformePersonal(*r.c, r.coste(QString(), QString())).tabla(QStringLiteral("FrPersonal")).rowCount(), 0);
}

// A worker's lines of the interval are his own, dated within it (both ends kept), in date
// order; with a works only that works' lines; a line without a date is in no interval.
TEST(PersonnelListing, EachWorkersLinesOfTheIntervalInDateOrder)
{
    Plantilla r;
    // Part numbers run from 10 in this order, so 10, 12 and 15 are the ones in March. They are
    // appended out of date order, with 31 March first, so that record order (10, 12, 15) differs
    // from the date order expected (12, 15, 10).
    const std::pair<QDate, const char *> lineas[] = {{QDate(2026, 3, 31), "001/2026"}, {QDate(2026, 2, 28), "001/2026"},
                                                     {QDate(2026, 3, 1), "002/2026"},  {QDate(2026, 4, 1), "001/2026"},
                                                     {QDate(), "001/2026"},            {QDate(2026, 3, 20), "001/2026"}};
    int parte = 10;
    for (const auto &[dia, obra] : lineas)
        r.fila("PartePersonal.dbf", {{"CODI", "00003"}, {"NOBRA", obra}, {"DATA", dia}, {"NUMPART", parte++}, {"CANTHN", 1.0}});
    // Lists one worker only, so his lines hang from master row 0. An empty works means no filter
    // by works, which is why part 12, of another works, appears only in the first check.
    const auto partes = [&](const QString &obra) {
        OpcionesPersonal op = r.coste(QStringLiteral("00003"), QStringLiteral("00003"));
        op.obra = obra;
        const InformePresupuesto inf = PreparaInformePersonal(*r.c, op);
        return columna(inf.tabla(QStringLiteral("frControlPersonal")), "NUMPART", 0);
    };
    EXPECT_EQ(partes(QString()), (QStringList{"12", "15", "10"}));
    EXPECT_EQ(partes(QStringLiteral("001/2026")), (QStringList{"15", "10"}));
    EXPECT_TRUE(partes(QStringLiteral("003/2026")).isEmpty());
}

// The listing tells of each worker in turn and stops when asked to.
TEST(PersonnelListing, StepsByWorkerAndStopsWhenAsked)
{
    Plantilla r;
    QStringList vistos;
    // The step is called before a worker is dealt with, so the first call says 0 done. It answers
    // true at 0 and false at 1, which ends the listing at Ana, and Luis is never announced. The
    // total of 3 counts the workers in the range of codes, Luis included although he has no hours
    // in March.
    const auto paso = [&](const QString &nombre, int hechos, int total) {
        vistos << QStringLiteral("%1 %2/%3").arg(nombre).arg(hechos).arg(total);
        return hechos < 1;
    };
    // With a step function the result is optional: a stop gives no listing at all rather than one
    // with the workers done so far.
    EXPECT_FALSE(PreparaInformePersonal(*r.c, r.coste(), paso).has_value());
    EXPECT_EQ(vistos, (QStringList{QString::fromUtf8("Jesús Pérez 0/3"), QStringLiteral("Ana Alba 1/3")}));
    EXPECT_TRUE(PreparaInformePersonal(*r.c, r.coste(), [](const QString &, int, int) { return true; }).has_value());
}

TEST(PersonnelListing, ListOfWorkersByStateContractAndOrder)
{
    Plantilla r;
    OpcionesPersonal op;
    op.rango = true;
    op.desde = QStringLiteral("00001");
    op.hasta = QStringLiteral("00003");
    EXPECT_EQ(columna(PreparaInformePersonal(*r.c, op).tabla(QStringLiteral("FrPersonal")), "CODI"),
              (QStringList{"00001", "00002", "00003"}));
    EXPECT_EQ(PreparaInformePersonal(*r.c, op).tabla(QStringLiteral("Cabecera")).rowCount(), 0);
    // This order goes by surname, not by first name: Alba, Mora, Pérez gives 2, 3, 1, whereas Ana,
    // Jesús, Luis would give 2, 1, 3.
    op.orden = QStringLiteral("NOM");
    EXPECT_EQ(columna(PreparaInformePersonal(*r.c, op).tabla(QStringLiteral("FrPersonal")), "CODI"),
              (QStringList{"00002", "00003", "00001"}));
    // Here 0 keeps the active workers and contract 1 those with TIPO 1. Jesús fails the second and
    // Ana the first, so Luis remains.
    op.activos = 0;
    op.contrato = 1;
    EXPECT_EQ(columna(PreparaInformePersonal(*r.c, op).tabla(QStringLiteral("FrPersonal")), "CODI"), QStringList{"00003"});
    // Now 1 keeps the inactive ones, which is Ana alone. Contract 2 does not shut her out although
    // her TIPO is 1.
    op.activos = 1;
    op.contrato = 2;
    EXPECT_EQ(columna(PreparaInformePersonal(*r.c, op).tabla(QStringLiteral("FrPersonal")), "CODI"), QStringList{"00002"});
}

// --- Materials -----------------------------------------------------------------------------

struct Catalogo : Raiz {
    // Codes are appended as 3, 2, 1, 4, so a listing by code cannot pass by merely following
    // record order. Material 4 has no subfamily and has an apostrophe in its location, which sorts
    // before digits: A'1, A050, A100, B200.
    Catalogo()
    {
        fila("Materiales.dbf", {{"CODI", "000000000000003"}, {"FAMILIA", "012"}, {"SUBFAM", "001"}, {"UBICACION", "B200"}});
        fila("Materiales.dbf", {{"CODI", "000000000000002"}, {"FAMILIA", "012"}, {"SUBFAM", "002"}, {"UBICACION", "A100"}});
        fila("Materiales.dbf", {{"CODI", "000000000000001"}, {"FAMILIA", "020"}, {"SUBFAM", "003"}, {"UBICACION", "A050"}});
        fila("Materiales.dbf", {{"CODI", "000000000000004"}, {"FAMILIA", "030"}, {"UBICACION", "A'1"}});
    }
    QStringList codigos(const OpcionesListadoMateriales &op)
    {
        return columna(PreparaListadoMateriales(*c, op).tabla(QStringLiteral("frMateriales")), "CODI");
    }
};

TEST(MaterialsListing, IntervalsWithOneOrBothBounds)
{
    Catalogo r;
    struct Caso {
        const char *nombre;
        // Each case changes only the options it is about, starting from the defaults.
        std::function<void(OpcionesListadoMateriales &)> pon;
        QStringList esperado;
    };
    // Bounds are inclusive, and a single bound works for locations and subfamilies but not for
    // families. Up to location A100 the rows come as 4, 1, 2, by location rather than by code.
    // From subfamily 002 material 4 drops out, as its subfamily is blank.
    const Caso casos[] = {
        {"no selection: all, by code", [](auto &) {}, {"000000000000001", "000000000000002", "000000000000003", "000000000000004"}},
        {"families 012 to 020", [](auto &o) { o.desdeFamilia = "012"; o.hastaFamilia = "020"; },
         {"000000000000001", "000000000000002", "000000000000003"}},
        {"a family with one bound is ignored", [](auto &o) { o.hastaFamilia = "012"; },
         {"000000000000001", "000000000000002", "000000000000003", "000000000000004"}},
        {"only 'to' location A100: by location and code", [](auto &o) { o.hastaUbicacion = "A100"; },
         {"000000000000004", "000000000000001", "000000000000002"}},
        {"a quote in a location is a character", [](auto &o) { o.desdeUbicacion = "A'1"; o.hastaUbicacion = "A'1"; },
         {"000000000000004"}},
        {"subfamilies from 002", [](auto &o) { o.desdeSubfamilia = "002"; }, {"000000000000001", "000000000000002"}},
        {"materials 2 to 3", [](auto &o) { o.desdeMaterial = "000000000000002"; o.hastaMaterial = "000000000000003"; },
         {"000000000000002", "000000000000003"}},
    };
    for (const Caso &c : casos) {
        OpcionesListadoMateriales op;
        c.pon(op);
        EXPECT_EQ(r.codigos(op), c.esperado) << c.nombre;
    }
    // The order chosen holds when no location is given.
    OpcionesListadoMateriales op;
    // Material 4 comes first because of its location A'1; by code it would be last.
    op.orden = QStringLiteral("UBICACION");
    EXPECT_EQ(r.codigos(op).first(), QStringLiteral("000000000000004"));
}

// --- Warehouse movements -------------------------------------------------------------------

struct Almacen : Raiz {
    // One article with stock and one without, and five documents of which only 1, 2 and 3 are
    // dated in 2026. Document 5 has kind 0 in its header while its line has kind 9, so it is the
    // line's own kind that marks inventory.
    Almacen()
    {
        fila("Materiales.dbf", {{"CODI", "000000000000045"}, {"DESCRIPCIO", "Arena"}, {"FAMILIA", "001"}, {"STOCK", 5.0}});
        fila("Materiales.dbf", {{"CODI", "A12"}, {"DESCRIPCIO", "Cemento"}, {"FAMILIA", "002"}, {"STOCK", 0.0}});
        fila("CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 1}, {"DATA", QDate(2026, 2, 1)}});
        fila("CabExistencias.dbf", {{"TIPO", "1"}, {"NUM", 2}, {"DATA", QDate(2026, 3, 1)}, {"OBRA", "001/2026"}});
        fila("CabExistencias.dbf", {{"TIPO", "2"}, {"NUM", 3}, {"DATA", QDate(2026, 4, 1)}, {"OBRA", "001/2026"}});
        fila("CabExistencias.dbf", {{"TIPO", "1"}, {"NUM", 4}, {"DATA", QDate(2025, 3, 1)}, {"OBRA", "001/2025"}});
        fila("CabExistencias.dbf", {{"TIPO", "0"}, {"NUM", 5}, {"DATA", QDate(2020, 1, 1)}});
        fila("DetExistencias.dbf", {{"TIPO", "0"}, {"NUM", 1}, {"CODART", "000000000000045"}, {"UD", 10.0}, {"FECHA", QDate(2026, 2, 1)}});
        fila("DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 2}, {"CODART", "000000000000045"}, {"UD", 5.0}, {"FECHA", QDate(2026, 3, 1)}});
        fila("DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 2}, {"CODART", "A12"}, {"UD", 3.0}, {"FECHA", QDate(2026, 3, 1)}});
        fila("DetExistencias.dbf", {{"TIPO", "2"}, {"NUM", 3}, {"CODART", "A12"}, {"UD", 3.0}, {"FECHA", QDate(2026, 4, 1)}});
        fila("DetExistencias.dbf", {{"TIPO", "1"}, {"NUM", 4}, {"CODART", "A12"}, {"UD", 1.0}, {"FECHA", QDate(2025, 3, 1)}});
        // The inventory line of an old document.
        fila("DetExistencias.dbf", {{"TIPO", "9"}, {"NUM", 5}, {"CODART", "000000000000045"}, {"UD", 0.0}, {"FECHA", QDate(2020, 1, 1)}});
    }
    // Options for the whole of 2026. A movement of 1 takes kind 1 only and 3 takes every kind; the
    // flag chooses between articles with their lines and documents with theirs.
    OpcionesListadoAlmacen op(int movimientos, bool porArticulo)
    {
        OpcionesListadoAlmacen o;
        o.desde = QDate(2026, 1, 1);
        o.hasta = QDate(2026, 12, 31);
        o.movimientos = movimientos;
        o.porArticulo = porArticulo;
        return o;
    }
};

TEST(WarehouseListing, ByDocumentTheKindChosenInTheInterval)
{
    Almacen r;
    InformePresupuesto inf = PreparaListadoAlmacen(*r.c, r.op(1, false));
    // Document 4 is of the same kind but dated in 2025, so only 2 is left, with one line for each
    // article.
    EXPECT_EQ(columna(inf.tabla(QStringLiteral("frCabExistencias")), "NUM"), QStringList{"2"});
    EXPECT_EQ(inf.tabla(QStringLiteral("frDetExistencias")).rowsOf(0).size(), 2);
    inf = PreparaListadoAlmacen(*r.c, r.op(3, false));
    QStringList todos = columna(inf.tabla(QStringLiteral("frCabExistencias")), "NUM");
    // Sorted before comparing, so the check is on which documents are listed and not on their
    // order.
    todos.sort();
    EXPECT_EQ(todos, (QStringList{"1", "2", "3"}));
}

TEST(WarehouseListing, ByArticleKindsStockAndInventoryLines)
{
    Almacen r;
    InformePresupuesto inf = PreparaListadoAlmacen(*r.c, r.op(3, true));
    const ReportTable &m = inf.tabla(QStringLiteral("frMateriales"));
    ASSERT_EQ(columna(m, "CODI"), (QStringList{"000000000000045", "A12"}));
    const ReportTable &l = inf.tabla(QStringLiteral("frDetExistencias"));
    // The inventory line of 2020 is listed; last year's exit is not.
    EXPECT_EQ(columna(l, "NUM", 0), (QStringList{"5", "1", "2"}));
    EXPECT_EQ(columna(l, "NUM", 1), (QStringList{"2", "3"}));
    // Row 2 of the group is the exit of document 2: its 5 units are stored as positive and listed
    // as -5. The works checked next is not set in the line; it comes from the document's header.
    EXPECT_DOUBLE_EQ(l.value(l.rowsOf(0)[2], QStringLiteral("UDREAL")).toDouble(), -5);
    EXPECT_EQ(l.value(l.rowsOf(0)[2], QStringLiteral("OBRA")).toString().trimmed(), QStringLiteral("001/2026"));

    // Exits only: no inventory line.
    inf = PreparaListadoAlmacen(*r.c, r.op(1, true));
    // One line for each article, both of document 2. The exit of document 4 stays out because of
    // its date.
    EXPECT_EQ(columna(inf.tabla(QStringLiteral("frDetExistencias")), "NUM"), (QStringList{"2", "2"}));

    // Only articles with stock; the next print without the box has them all again.
    OpcionesListadoAlmacen o = r.op(3, true);
    o.soloConExistencias = true;
    inf = PreparaListadoAlmacen(*r.c, o);
    EXPECT_EQ(columna(inf.tabla(QStringLiteral("frMateriales")), "CODI"), QStringList{"000000000000045"});
    // The three lines of the article with stock; the two of A12 go with their article. Without the
    // box the count is 3 + 2 = 5.
    EXPECT_EQ(inf.tabla(QStringLiteral("frDetExistencias")).rowCount(), 3);
    o.soloConExistencias = false;
    EXPECT_EQ(PreparaListadoAlmacen(*r.c, o).tabla(QStringLiteral("frDetExistencias")).rowCount(), 5);

    // The material and family intervals limit the articles.
    o.desdeMaterial = o.hastaMaterial = QStringLiteral("A12");
    EXPECT_EQ(columna(PreparaListadoAlmacen(*r.c, o).tabla(QStringLiteral("frMateriales")), "CODI"), QStringList{"A12"});
    // Starts from new options, as the material bounds set above would otherwise leave out the
    // article of family 001.
    o = r.op(3, true);
    o.desdeFamilia = o.hastaFamilia = QStringLiteral("001");
    EXPECT_EQ(columna(PreparaListadoAlmacen(*r.c, o).tabla(QStringLiteral("frMateriales")), "CODI"),
              QStringList{"000000000000045"});
}

// By article the lines of the interval's documents, of no document and the inventory lines
// are listed, in record order, whether or not the lines carry their tags on the number and the
// kind.
TEST(WarehouseListing, ByArticleTheIntervalsLinesWithOrWithoutTheirTags)
{
    // Uses the bare base and not the warehouse fixture, so that the records below are the only
    // movements and there is a single article, always master row 0.
    Raiz r;
    r.fila("Materiales.dbf", {{"CODI", "M"}, {"DESCRIPCIO", "Ladrillo"}, {"FAMILIA", "001"}, {"STOCK", 1.0}});
    struct Documento {
        int num;
        const char *tipo;
        QDate dia;
    };
    for (const Documento &d : {Documento{10, "0", QDate(2025, 12, 31)}, Documento{11, "0", QDate(2026, 1, 1)},
                               Documento{12, "1", QDate(2026, 12, 31)}, Documento{13, "1", QDate(2027, 1, 1)},
                               Documento{14, "0", QDate()}, Documento{15, "9", QDate(2019, 1, 1)}}) {
        data::Table t(*r.c, QStringLiteral("CabExistencias.dbf"));
        t.open();
        t.append();
        t["TIPO"].setValue(QLatin1String(d.tipo));
        t["NUM"].setValue(d.num);
        // Document 14 gets no date at all, which must keep its line of 16 units out of the
        // interval.
        if (d.dia.isValid())
            t["DATA"].setValue(d.dia);
        t.post();
    }
    struct Linea {
        int num;
        const char *tipo;
        int ud;
        bool borrada;
    };
    // Every line has a different power of two as its units, so a value in the result names exactly
    // one line. Expected are 2, 4, 64, 128, 256 and 512; missing are 1 and 8 (outside the
    // interval), 16 (undated document) and 32 (deleted).
    const Linea lineas[] = {
        {10, "0", 1, false},    // the day before the interval
        {11, "0", 2, false},    // its first day
        {12, "1", 4, false},    // its last day
        {13, "1", 8, false},    // the day after
        {14, "0", 16, false},   // an undated document
        {11, "0", 32, true},    // deleted
        {99, "0", 64, false},   // of no document
        {15, "9", 128, false},  // inventory, of an old document
        {13, "9", 256, false},  // inventory, of a document after the interval
        {12, "2", 512, false},  // a return on the last day
    };
    for (const Linea &l : lineas) {
        data::Table t(*r.c, QStringLiteral("DetExistencias.dbf"));
        t.open();
        t.append();
        t["TIPO"].setValue(QLatin1String(l.tipo));
        t["NUM"].setValue(l.num);
        t["CODART"].setValue(QStringLiteral("M"));
        t["UD"].setValue(double(l.ud));
        // All lines carry the same date, inside the interval. So the document's date must decide
        // what is listed, or the 1 and the 8 would get in, and with equal dates the order falls
        // back to that of the records.
        t["FECHA"].setValue(QDate(2026, 6, 1));
        t.post();
        if (l.borrada)
            t.deleteRecord();
    }
    OpcionesListadoAlmacen o;
    o.desde = QDate(2026, 1, 1);
    o.hasta = QDate(2026, 12, 31);
    o.porArticulo = true;
    // Reads the connection through the fixture at each call, so after the connection is replaced
    // below the same function lists through the new one.
    const auto unidades = [&](int movimientos) {
        o.movimientos = movimientos;
        return columna(PreparaListadoAlmacen(*r.c, o).tabla(QStringLiteral("frDetExistencias")), "UD", 0);
    };
    const QStringList todas{"2.000", "4.000", "64.000", "128.000", "256.000", "512.000"}, salidas{"4.000"};
    // Both results are rewritten with three decimals first, so the comparison is on the amounts
    // and not on how the field's text is formatted. For exits only the 4 is expected: the 8 is too
    // late, and the 512 is a return although its document is an exit.
    const auto comprueba = [&](const char *como) {
        QStringList t = unidades(3), s = unidades(1);
        for (QString &u : t)
            u = QString::number(u.toDouble(), 'f', 3);
        for (QString &u : s)
            u = QString::number(u.toDouble(), 'f', 3);
        EXPECT_EQ(t, todas) << como;
        EXPECT_EQ(s, salidas) << como;
    };
    comprueba("with both tags");
    // The tag on the kind is not put back before the one on the number is dropped. The expected
    // rows stay the same in each round, so the tags may speed the listing up but not change what
    // it lists or in what order.
    for (const char *tag : {"TIPO", "NUM"}) {
        // The connection is closed before the index is changed underneath it, and a new one is
        // opened afterwards, so the listing does not work from what the old one knew of the tags.
        r.c.reset();
        xbase::IndexedTable t = xbase::openIndexed(QDir(r.root.general()).filePath(QStringLiteral("DetExistencias.dbf")).toStdString());
        ASSERT_TRUE(t.index && t.index->hasTag(tag)) << tag;
        t.index->dropTag(tag);
        r.c = std::make_unique<data::Connection>(r.root.general());
        comprueba(tag);
    }
}

// By article one bar runs over choosing the articles and then their lines, without starting
// again; a stop asked for ends the listing.
TEST(WarehouseListing, ByArticleOneBarOverBothPassesAndAStop)
{
    Almacen r;
    QStringList pasos;
    const auto paso = [&](const QString &, int hechos, int total) {
        pasos << QStringLiteral("%1/%2").arg(hechos).arg(total);
        return true;
    };
    EXPECT_TRUE(PreparaListadoAlmacen(*r.c, r.op(3, true), paso).has_value());
    // Two articles over two passes make the total of 4, known from the first call. The second pass
    // goes on at 2 instead of returning to 0, and 4/4 is never announced, as steps are told before
    // the work.
    EXPECT_EQ(pasos, (QStringList{"0/4", "1/4", "2/4", "3/4"}));
    for (bool porArticulo : {false, true}) {
        int llamadas = 0;
        // True on the first call and false on the second. Exactly two calls are expected, so the
        // listing must not ask again once told to stop, in either layout.
        EXPECT_FALSE(PreparaListadoAlmacen(*r.c, r.op(3, porArticulo), [&](const QString &, int, int) { return ++llamadas < 2; }))
            << porArticulo;
        EXPECT_EQ(llamadas, 2) << porArticulo;
    }
}

} // namespace
