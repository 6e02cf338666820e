// The general module and the main window over a firm's ten years of data (TenYearRoot.h):
// opening them, moving a work report with its line details, and scrolling a grid over the
// 250,000 labour lines. Peak memory is the process's high-water mark (run one benchmark per
// process for a figure of its own: --benchmark_filter=...). BV_BENCH_SCALE=2 doubles the data.
#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DatasetModel.h"

#include <QApplication>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QString g_root;

void BM_GeneralModuleOpen(benchmark::State &state)
{
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    for (auto _ : state) {
        TDMGeneral dm(g_root);
        benchmark::DoNotOptimize(dm.Partes->recNo());
    }
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_GeneralModuleOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MainWindowOpen(benchmark::State &state)
{
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    for (auto _ : state) {
        TDMGeneral dm(g_root);
        TFrmMain main(dm);
        main.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(main.isVisible());
    }
    state.counters["peak_MiB"] = peakMiB();
}
BENCHMARK(BM_MainWindowOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

// A work report moved as a window moves it, its labour and material lines following.
void BM_MasterMoveTwoDetails(benchmark::State &state)
{
    data::Connection conn(g_root + QStringLiteral("General_fox"));
    data::Table partes(conn, "Partes.dbf");
    partes.setIndexFieldNames("NOBRA;DATA");
    data::Table personal(conn, "PartePersonal.dbf");
    personal.setIndexFieldNames("NOBRA;NUMPRE;TIPO;DATA");
    personal.setMasterSource(&partes, "NOBRA;NUMPRE;TIPO;DATA");
    data::Table material(conn, "ParteMaterial.dbf");
    material.setIndexFieldNames("NOBRA;NUMPRE;TIPPART;DATA");
    material.setMasterSource(&partes, "NOBRA;NUMPRE;TIPO;DATA");
    partes.open();
    personal.open();
    material.open();
    int64_t lines = 0;
    for (auto _ : state) {
        partes.next();
        if (partes.eof())
            partes.first();
        lines += personal.recordCount() + material.recordCount();
    }
    state.counters["lines/move"] = double(lines) / double(state.iterations());
}
BENCHMARK(BM_MasterMoveTwoDetails)->Unit(benchmark::kMicrosecond);

// One screenful (30 rows, every column) of a grid over the labour lines, at positions down
// the table as a dragged scroll bar asks for them.
void BM_GridScreen250k(benchmark::State &state)
{
    data::Connection conn(g_root + QStringLiteral("General_fox"));
    data::Table t(conn, "PartePersonal.dbf");
    t.setIndexFieldNames("NOBRA;NUMPRE;TIPO;DATA");
    t.open();
    DatasetModel model;
    QList<GridColumn> cols;
    for (const auto &f : t.fields())
        cols << GridColumn{f->fieldName()};
    model.SetColumns(cols);
    model.SetDataset(&t);
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    constexpr int kScreen = 30;
    int top = 0;
    for (auto _ : state) {
        qsizetype chars = 0;
        for (int r = top; r < top + kScreen && r < rows; ++r)
            for (int c = 0; c < columns; ++c)
                chars += model.data(model.index(r, c)).toString().size();
        benchmark::DoNotOptimize(chars);
        top += 7919;
        if (top + kScreen > rows)
            top = top % 7907;
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_GridScreen250k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The data root is made in a child process, so that its memory is not this one's peak.
    const pid_t child = fork();
    if (child == 0) {
        bench_root::programFolder();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    g_root = bench_root::programFolder();
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
