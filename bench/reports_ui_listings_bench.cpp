// The listings printed from the report chooser's frames, on the ten-year root (150 works,
// 60,000 reports, 500,000 lines, 40,000 entries, 40,000 due dates), rows made, pages prepared
// with the shipped template and PDF written:
//   BM_GlobalPositionToPdf   the global position of the last year (goal <= 3 s) and of the ten
//                            years (goal <= 20 s);
//   BM_SupplierExtractsToPdf every supplier's balance with the last year's extract (goal <= 5 s);
//   BM_DueDatesToPdf         the last year's supplier due dates (goal <= 2 s);
//   BM_WorkReportYearToPdf   a works' year of reports with the summaries of their lines
//                            (goal <= 10 s);
//   BM_LabourCostMonthToPdf  the labour cost of every worker (300) for a month (goal <= 3 s);
//   BM_MaterialsToPdf        every material (goal for 50,000: <= 10 s);
//   BM_WarehouseYearByArticleToPdf  a year of warehouse movements by article (goal <= 5 s).
// The rows are made with a step routine, as the frames make them under their progress window.
// Counters: rows_s (rows read and computed), pages.
#include "data/Connection.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/AccountReportRows.h"
#include "reports/MaterialReportRows.h"
#include "reports/PersonnelReportRows.h"
#include "reports/WarehouseListingRows.h"
#include "reports/WorkReportListing.h"
#include "reports/WorksReportRows.h"
#include "reports/ui/ReportTableDataset.h"
#include "reports/ui/ShippedTemplates.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "ListingToPdf.h"
#include "TenYearRoot.h"

namespace {

data::Connection &general()
{
    static std::unique_ptr<data::Connection> c;
    if (!c)
        c = std::make_unique<data::Connection>(bench_root::programFolder() + QStringLiteral("General_fox"));
    return *c;
}

// A step that never stops the listing.
bool cuenta(const QString &, int, int)
{
    return true;
}

// Pages of `informe` with template `fichero`, written to PDF.
void aPdf(benchmark::State &state, reports::InformePresupuesto &informe, const char *fichero, double rowsSeconds)
{
    if (bench::ListadoAPdf(state, informe, bench::PlantillaServida(fichero)))
        state.counters["rows_s"] = rowsSeconds;
}

void BM_GlobalPositionToPdf(benchmark::State &state)
{
    general();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        reports::OpcionesPosicionGlobal op;
        op.desde = QDate(state.range(0) == 1 ? 2024 : 2015, 1, 1);
        op.hasta = QDate(2024, 12, 31);
        op.tipoParte = 2;
        op.costeDirecto = true;
        std::optional<reports::InformePresupuesto> inf = reports::PreparaInformePosicionGlobal(general(), op);
        aPdf(state, *inf, "PosicionGlobal.frf", t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_GlobalPositionToPdf)->ArgName("years")->Arg(1)->Arg(10)->Unit(benchmark::kSecond)->Iterations(3);

void BM_SupplierExtractsToPdf(benchmark::State &state)
{
    general();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        reports::OpcionesSaldos op;
        op.desde = QDate(2024, 1, 1);
        op.soloSaldoNoCero = false;
        const std::vector<reports::SaldoCuenta> saldos = reports::CalculaSaldosCuentas(general(), op);
        reports::InformePresupuesto inf = reports::PreparaInformeSaldos(general(), op, saldos);
        aPdf(state, inf, "ExtractosProveedores.frf", t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_SupplierExtractsToPdf)->Unit(benchmark::kSecond)->Iterations(3);

void BM_DueDatesToPdf(benchmark::State &state)
{
    general();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        reports::OpcionesVencimientos op;
        op.desde = QDate(2024, 1, 1);
        op.hasta = QDate(2024, 12, 31);
        op.soloPendientes = false;
        reports::InformePresupuesto inf = reports::PreparaInformeVencimientos(general(), op);
        aPdf(state, inf, "VencimientosProveedores.frf", t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_DueDatesToPdf)->Unit(benchmark::kSecond)->Iterations(3);

void BM_WorkReportYearToPdf(benchmark::State &state)
{
    general();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        reports::OpcionesListadoPartes op;
        op.partes.nobra = QStringLiteral("001/2015");
        op.partes.desde = QDate(2024, 1, 1);
        op.partes.hasta = QDate(2024, 12, 31);
        op.partes.totalesGuardados = true;
        op.agrupaCategorias = true;
        int llamadas = 0;
        std::optional<reports::InformePresupuesto> inf =
            reports::PreparaListadoPartes(general(), op, [&](const QString &, int, int) { return ++llamadas > 0; });
        state.counters["reports"] = llamadas;
        aPdf(state, *inf, "ResumenPartes.frf", t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_WorkReportYearToPdf)->Unit(benchmark::kSecond)->Iterations(3);

void BM_LabourCostMonthToPdf(benchmark::State &state)
{
    general();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        reports::OpcionesPersonal op;
        op.rango = true;
        op.desde = QStringLiteral("00000");
        op.hasta = QStringLiteral("99999");
        op.intervalo = true;
        op.fechaDesde = QDate(2024, 3, 1);
        op.fechaHasta = QDate(2024, 3, 31);
        std::optional<reports::InformePresupuesto> inf = reports::PreparaInformePersonal(general(), op, cuenta);
        state.counters["workers"] = inf->tabla(QStringLiteral("FrPersonal")).rowCount();
        aPdf(state, *inf, "ControlCostePersonal.frf", t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_LabourCostMonthToPdf)->Unit(benchmark::kSecond)->Iterations(3);

void BM_MaterialsToPdf(benchmark::State &state)
{
    general();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        std::optional<reports::InformePresupuesto> inf = reports::PreparaListadoMateriales(general(), {}, cuenta);
        state.counters["materials"] = inf->tabla(QStringLiteral("frMateriales")).rowCount();
        aPdf(state, *inf, "ListadoMateriales.frf", t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_MaterialsToPdf)->Unit(benchmark::kSecond)->Iterations(3);

void BM_WarehouseYearByArticleToPdf(benchmark::State &state)
{
    general();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        reports::OpcionesListadoAlmacen op;
        op.desde = QDate(2024, 1, 1);
        op.hasta = QDate(2024, 12, 31);
        op.porArticulo = true;
        std::optional<reports::InformePresupuesto> inf = reports::PreparaListadoAlmacen(general(), op, cuenta);
        state.counters["lines"] = inf->tabla(QStringLiteral("frDetExistencias")).rowCount();
        aPdf(state, *inf, "AlmacenPorArticulo.frf", t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_WarehouseYearByArticleToPdf)->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
