// The cost structure of a works with a 10,000-item budget: the full refresh from the budget
// (every copied row deleted and copied again), the synchronisation and tree the selection
// dialog builds before it shows; and the labour history of a works on the ten-year root.

#include "BudgetWorks.h"
#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "costs/ArbolCostes.h"
#include "costs/EstructuraCostes.h"
#include "costs/HistoricoObra.h"
#include "data/MemTable.h"
#include "data/Prompt.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Works {
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<data::Connection> conn;
    std::unique_ptr<data::Table> capCost, presup, cert;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};

    Works()
    {
        folder = dir.path() + QStringLiteral("/Obra");
        bench::buildBudgetWorks(folder, 10000);
        conn = std::make_unique<data::Connection>(folder);
        capCost = std::make_unique<data::Table>(*conn, QStringLiteral("CAPCOST.DBF"));
        presup = std::make_unique<data::Table>(*conn, QStringLiteral("CODPRE.DBF"));
        cert = std::make_unique<data::Table>(*conn, QStringLiteral("CODCERT.DBF"));
        for (data::Table *t : {capCost.get(), presup.get(), cert.get()})
            t->open();
        costs::RefrescaCostes(*capCost, *presup, cert.get(), QStringLiteral("001/2026"));
    }
    static Works &get()
    {
        static Works w;
        return w;
    }
};

void BM_FullRefresh(benchmark::State &state)
{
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
        costs::SincronizaCostes(*w.capCost, *w.presup, QStringLiteral("001/2026"));
        const costs::ArbolCostes a =
            costs::ArbolEstructura(*w.capCost, *w.presup, QStringLiteral("001/2026"), QString(), state.range(0) != 0);
        benchmark::DoNotOptimize(a.nodos.size());
    }
}
BENCHMARK(BM_SelectionTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WorksHistory(benchmark::State &state)
{
    static std::unique_ptr<TDMGeneral> dm = std::make_unique<TDMGeneral>(bench_root::programFolder());
    data::MemTable resumen(QStringLiteral("Resumen"));
    costs::PreparaResumenHistorico(resumen);
    for (auto _ : state)
        benchmark::DoNotOptimize(costs::CalculaHistorico(*dm, QString::fromStdString(bench_root::works(0)), resumen, nullptr));
}
BENCHMARK(BM_WorksHistory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
