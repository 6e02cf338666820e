// The work-report window on a firm's ten years of data (TenYearRoot.h: 60,000 reports, 250,000
// labour lines): opening the window on a report, showing another report by its key with its
// lines and totals, and the report search on one works and on every report.
//
// The window only moves between stored reports; it runs on a copy of the root all the same.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "widgets/DBGrid.h"
#include "workreports/WorkReportsWiring.h"
#include "workreports/ui/TFrmBusquedaPartes.h"
#include "workreports/ui/TFrmPartes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLabel>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A copy of the ten-year root, so that whatever opening the general module writes stays out of
// the shared one.
struct Root {
    QTemporaryDir dir;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};
    Root()
    {
        const QString src = bench_root::programFolder();
        const QString dst = dir.path() + QLatin1Char('/');
        QDir().mkpath(dst + "General_fox");
        for (const QString &f : QDir(src + "General_fox").entryList(QDir::Files))
            QFile::copy(src + "General_fox/" + f, dst + "General_fox/" + f);
        core::DbFileIni ini = core::DbFileIni::defaults(dst);
        ini.usr = "0";
        ini.write(dst);
        dm = std::make_unique<TDMGeneral>(dst, workreports::WireGeneral);
    }
};

Root &root()
{
    static Root r;
    return r;
}

// The key of stored report `i` (0-based), as the ten-year root writes it.
struct Clave {
    QString obra, presup, tipo;
    QDate fecha;
};
Clave clave(uint32_t i)
{
    const uint32_t n = bench_root::scaled(60000);
    const int32_t j = bench_root::dayOf(i, n);
    return {QString::fromStdString(bench_root::works(i)), QStringLiteral("0001"), QStringLiteral("0"),
            QDate::fromJulianDay(j)};
}

void BM_OpenWindowOnAReport(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    uint32_t i = 1000;
    for (auto _ : state) {
        const Clave c = clave(i);
        i = (i + 7919) % bench_root::scaled(60000);
        auto *w = new TFrmPartes(dm);
        w->resize(1366, 700);
        w->show();
        if (!w->AbreParte(c.obra, c.presup, c.tipo, c.fecha))
            state.SkipWithError("report not found");
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->TotFactMOBLbl->text());
        state.PauseTiming();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindowOnAReport)->Unit(benchmark::kMillisecond);

void BM_ShowAnotherReportByItsKey(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    TFrmPartes w(dm);
    w.resize(1366, 700);
    w.show();
    QApplication::processEvents();
    uint32_t i = 2000;
    for (auto _ : state) {
        const Clave c = clave(i);
        i = (i + 104729) % bench_root::scaled(60000);
        if (!w.AbreParte(c.obra, c.presup, c.tipo, c.fecha))
            state.SkipWithError("report not found");
        QApplication::processEvents();
        benchmark::DoNotOptimize(dm.PartesPersonal->recordCount());
        benchmark::DoNotOptimize(w.TotFactMOBLbl->text());
    }
}
BENCHMARK(BM_ShowAnotherReportByItsKey)->Unit(benchmark::kMillisecond);

void BM_SearchListsOneWorks(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    uint32_t i = 0;
    for (auto _ : state) {
        TFrmBusquedaPartes busca(dm, QString::fromStdString(bench_root::works(i++)));
        busca.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(busca.BuscaPartesGrd->model()->rowCount());
    }
}
BENCHMARK(BM_SearchListsOneWorks)->Unit(benchmark::kMillisecond);

void BM_SearchListsEveryReport(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    for (auto _ : state) {
        TFrmBusquedaPartes busca(dm, QString());
        busca.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(busca.BuscaPartesGrd->model()->rowCount());
    }
}
BENCHMARK(BM_SearchListsEveryReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    root().dm.reset();
    benchmark::Shutdown();
    return 0;
}
