// The cost structure of a works with a 10,000-item budget: the full refresh from the budget
// (every copied row deleted and copied again), the synchronisation and tree the selection
// dialog builds before it shows; the labour history of a works on the ten-year root; and the
// cost windows' figures: the chapter totals of a works (its 10,000-item budget against the
// ledger and the reports of the ten-year root), the labour and material summary of a node, and
// the rows of the cost listing.

#include "BudgetWorks.h"
#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "costs/ArbolCostes.h"
#include "costs/ControlCostes.h"
#include "costs/ListadoCostes.h"
#include "costs/EstructuraCostes.h"
#include "costs/HistoricoObra.h"
#include "data/MemTable.h"
#include "data/Prompt.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Members are destroyed in reverse order of declaration, so the tables go before the connection
// they were opened on, and the connection goes before the temporary folder is deleted. Keep dir
// first and conn above the tables.
struct Works {
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<data::Connection> conn;
    std::unique_ptr<data::Table> capCost, presup, cert;
    data::ScriptedPrompt prompt;
    // Declared after prompt because it is built from it. Both exist before the constructor body
    // runs, so they are in place when the budget is built and the tables are opened.
    data::PromptScope scope{prompt};

    Works()
    {
        folder = dir.path() + QStringLiteral("/Obra");
        // The files have to be on disk before the connection and tables below are made on that
        // folder.
        bench::buildBudgetWorks(folder, 10000);
        conn = std::make_unique<data::Connection>(folder);
        capCost = std::make_unique<data::Table>(*conn, QStringLiteral("CAPCOST.DBF"));
        presup = std::make_unique<data::Table>(*conn, QStringLiteral("CODPRE.DBF"));
        cert = std::make_unique<data::Table>(*conn, QStringLiteral("CODCERT.DBF"));
        for (data::Table *t : {capCost.get(), presup.get(), cert.get()})
            t->open();
        // Fills the cost structure once, outside any timing. The first timed refresh therefore
        // already has copied rows to delete, and the other benchmarks find a full structure even
        // when a filter runs them alone.
        costs::RefrescaCostes(*capCost, *presup, cert.get(), QStringLiteral("001/2026"));
    }
    static Works &get()
    {
        // Built on the first call and shared by every benchmark in the process, so what one
        // benchmark writes to the tables is there for the next.
        static Works w;
        return w;
    }
};

void BM_FullRefresh(benchmark::State &state)
{
    // Fetched before the loop, so that building the 10,000-item budget is not timed.
    Works &w = Works::get();
    for (auto _ : state) {
        const costs::ResultadoCostes r = costs::RefrescaCostes(*w.capCost, *w.presup, w.cert.get(), QStringLiteral("001/2026"));
        benchmark::DoNotOptimize(r.copiadas);
    }
}
BENCHMARK(BM_FullRefresh)->Unit(benchmark::kMillisecond);

void BM_SelectionTree(benchmark::State &state)
{
    Works &w = Works::get();
    for (auto _ : state) {
        // Inside the timing on purpose, as part of what the dialog waits for. Nothing here alters
        // the budget between iterations, so from the second one on it runs over a structure
        // already synchronised.
        costs::SincronizaCostes(*w.capCost, *w.presup, QStringLiteral("001/2026"));
        const costs::ArbolCostes a =
            costs::ArbolEstructura(*w.capCost, *w.presup, QStringLiteral("001/2026"), QString(), state.range(0) != 0);
        benchmark::DoNotOptimize(a.nodos.size());
    }
}
// The argument becomes the last parameter of ArbolEstructura: 0 passes false, 1 passes true.
BENCHMARK(BM_SelectionTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WorksHistory(benchmark::State &state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the module is opened only on the first call.
    static std::unique_ptr<TDMGeneral> dm = std::make_unique<TDMGeneral>(bench_root::programFolder());
    data::MemTable resumen(QStringLiteral("Resumen"));
    costs::PreparaResumenHistorico(resumen);
    for (auto _ : state)
        benchmark::DoNotOptimize(costs::CalculaHistorico(*dm, QString::fromStdString(bench_root::works(0)), resumen, nullptr));
}
BENCHMARK(BM_WorksHistory)->Unit(benchmark::kMillisecond);

// The general tables of the ten-year root, on their own connection.
struct General {
    std::unique_ptr<TDMGeneral> dm = std::make_unique<TDMGeneral>(bench_root::programFolder());
    static General &get()
    {
        static General g;
        return g;
    }
};

// Draws on two places: the structure and budget come from the temporary works folder, the ledger
// and labour lines from the ten-year root, where obra says which works to total.
void BM_ChapterTotals(benchmark::State &state)
{
    Works &w = Works::get();
    TDMGeneral &dm = *General::get().dm;
    data::Table saldos(*dm.BravonettaGeneral, QStringLiteral("Saldos.dbf"));
    data::Table personal(*dm.BravonettaGeneral, QStringLiteral("PartePersonal.dbf"));
    saldos.open();
    personal.open();
    const QString obra = QString::fromStdString(bench_root::works(0));
    for (auto _ : state) {
        const costs::TotalesCostes t = costs::CalculaTotalesCostes(*w.capCost, *w.presup, saldos, personal, obra);
        benchmark::DoNotOptimize(t.costeObra());
    }
}
BENCHMARK(BM_ChapterTotals)->Unit(benchmark::kMillisecond);

void BM_NodeCosts(benchmark::State &state)
{
    TDMGeneral &dm = *General::get().dm;
    data::Table personal(*dm.BravonettaGeneral, QStringLiteral("PartePersonal.dbf"));
    data::Table materiales(*dm.BravonettaGeneral, QStringLiteral("ParteMaterial.dbf"));
    personal.open();
    materiales.open();
    // One order serves both tables, and setRange below gives its values in this field order.
    const QString orden = QStringLiteral("NOBRA;NUMPRE;CAPCOST;PARTCOST;MASTERCOST;DATA");
    const QString obra = QString::fromStdString(bench_root::works(0));
    personal.setIndexFieldNames(orden);
    materiales.setIndexFieldNames(orden);
    for (auto _ : state) {
        // Two values for a six-field order: NOBRA and NUMPRE are fixed, while CAPCOST, PARTCOST,
        // MASTERCOST and DATA stay free, so the range spans all the chapters of budget 0001. It is
        // set in each iteration, so finding the range is part of the figure.
        personal.setRange({obra, QStringLiteral("0001")});
        materiales.setRange({obra, QStringLiteral("0001")});
        const costs::CostesPartes c = costs::CalculaCostesPartes(personal, materiales, dm.ProfesionesAux, 2, 2);
        benchmark::DoNotOptimize(c.total());
    }
}
BENCHMARK(BM_NodeCosts)->Unit(benchmark::kMillisecond);

void BM_CostListingRows(benchmark::State &state)
{
    Works &w = Works::get();
    TDMGeneral &dm = *General::get().dm;
    costs::OpcionesListadoCostes op;
    op.obra = QString::fromStdString(bench_root::works(0));
    // No dates are given, so the period is whatever PeriodoListadoCostes returns for none; it is
    // worked out once, before the timing.
    const costs::PeriodoListado p = costs::PeriodoListadoCostes({}, {}, std::nullopt);
    op.desde = p.desde;
    op.hasta = p.hasta;
    for (auto _ : state) {
        // The result lives for one iteration, so releasing the rows is timed along with making
        // them.
        const auto rows = costs::PreparaListadoCostes(*dm.BravonettaGeneral, *w.conn, op);
        benchmark::DoNotOptimize(rows.has_value());
    }
}
BENCHMARK(BM_CostListingRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Made before any benchmark runs, so the application object exists when the shared fixtures
    // are built on first use.
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
