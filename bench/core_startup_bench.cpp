// The program over a firm's ten years of data (TenYearRoot.h): its start-up up to the main
// window on screen (against the same tables empty), the general module alone, a work report
// moved with its labour and material lines following, and a grid over the 250,000 labour
// lines (opening it, and scrolling it a screenful at a time).
//
// read_MiB is what a start reads from the files: a few blocks of each table it opens, never
// a table end to end, so that it stays flat as the data grows. peak_MiB is the process's
// high-water mark: run one benchmark per process for a figure of its own
// (--benchmark_filter=...). BV_BENCH_SCALE=2 doubles the data; BV_BENCH_DATA is where the data
// roots are made once and kept.
#include "GridScreens.h"
#include "TenYearRoot.h"

#include "app/ProgramStartUp.h"
#include "app/Subsystems.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/ProgramSetup.h"
#include "works/ObraWiring.h"

#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString g_root, g_emptyRoot;

// Bytes this process has read through read system calls so far (/proc/self/io): a start that
// reads a table end to end shows here whatever the page cache makes of its time.
double bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string line;
    while (std::getline(io, line))
        if (line.rfind("rchar:", 0) == 0)
            return std::stod(line.substr(6));
    return 0;
}

// The program as main() starts it, up to its main window shown and settled (false when it did
// not start).
bool startProgram(const QString &root, data::ScriptedPrompt &answers, StartUpSession &session)
{
    StartUpOptions options = BravonettaStartUpOptions(root, {});
    options.prompt = &answers;
    session = StartUp(options);
    if (session.outcome != StartUpSession::Outcome::Running || !session.main)
        return false;
    BravonettaSessionStarted(session);
    QApplication::processEvents();
    benchmark::DoNotOptimize(session.main->isVisible());
    return true;
}

void endProgram(StartUpSession &session)
{
    session.main.reset();
    session.reports.reset();
    session.general.reset();
    for (auto s : Subsystems())
        works::UnregisterObraWiring(s.wireObra);
    QApplication::processEvents();
}

// The start on each root, after one start on it left untimed: what a process does once
// (fonts, styles, plugins; the first of the two roots would carry it) is the real program's
// figure (bench/program_startup.py), and here the roots compare on what they cost each time.
void BM_ProgramStartUp(benchmark::State &state)
{
    const QString root = state.range(0) ? g_root : g_emptyRoot;
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    {
        StartUpSession warm;
        if (!startProgram(root, answers, warm)) {
            state.SkipWithError("the program did not start");
            return;
        }
        endProgram(warm);
    }
    double read = 0;
    for (auto _ : state) {
        const double before = bytesRead();
        StartUpSession session;
        if (!startProgram(root, answers, session)) {
            state.SkipWithError("the program did not start");
            break;
        }
        state.PauseTiming();
        read += bytesRead() - before;
        endProgram(session);
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = bench_grid::peakMiB();
    state.counters["read_MiB"] = read / double(state.iterations()) / (1 << 20);
    if (!answers.texts().isEmpty())
        state.SetLabel(("asked: " + answers.texts().first()).toStdString());
}
BENCHMARK(BM_ProgramStartUp)->ArgName("data")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_GeneralModuleOpen(benchmark::State &state)
{
    data::ScriptedPrompt answers;
    data::PromptScope scope(answers);
    double read = 0;
    for (auto _ : state) {
        const double before = bytesRead();
        TDMGeneral dm(g_root);
        benchmark::DoNotOptimize(dm.Partes->recNo());
        read += bytesRead() - before;
    }
    state.counters["peak_MiB"] = bench_grid::peakMiB();
    state.counters["read_MiB"] = read / double(state.iterations()) / (1 << 20);
}
BENCHMARK(BM_GeneralModuleOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    state.counters["peak_MiB"] = bench_grid::peakMiB();
}
BENCHMARK(BM_MasterMoveTwoDetails)->Unit(benchmark::kMicrosecond);

// A grid over the 250,000 labour lines, every column, as a window opens it: the dataset
// opened and the row count the scroll bar needs.
void BM_GridOpen250k(benchmark::State &state)
{
    data::Connection conn(g_root + QStringLiteral("General_fox"));
    int rows = 0;
    for (auto _ : state) {
        data::Table t(conn, "PartePersonal.dbf");
        t.setIndexFieldNames("NOBRA;NUMPRE;TIPO;DATA");
        t.open();
        bench_grid::Grid grid(t);
        rows = grid.rows();
    }
    state.counters["rows"] = rows;
    state.counters["peak_MiB"] = bench_grid::peakMiB();
}
BENCHMARK(BM_GridOpen250k)->Unit(benchmark::kMillisecond);

// One screenful (30 rows, every column) of that grid, at positions down the table as a
// dragged scroll bar asks for them.
void BM_GridScreen250k(benchmark::State &state)
{
    data::Connection conn(g_root + QStringLiteral("General_fox"));
    data::Table t(conn, "PartePersonal.dbf");
    t.setIndexFieldNames("NOBRA;NUMPRE;TIPO;DATA");
    t.open();
    bench_grid::Grid grid(t);
    int top = 0;
    for (auto _ : state) {
        grid.screen(top);
        top = grid.jump(top, 7919, 7907);
    }
    state.counters["rows"] = grid.rows();
    state.counters["peak_MiB"] = bench_grid::peakMiB();
}
BENCHMARK(BM_GridScreen250k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench_grid::run(argc, argv, [] {
        // The data roots are made in a child process, so that its memory is not this one's peak.
        const pid_t child = fork();
        if (child == 0) {
            bench_root::programFolder(true);
            bench_root::programFolder();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        g_emptyRoot = bench_root::programFolder(true);
        g_root = bench_root::programFolder();
    }, [](QApplication &app) {
        // As main() sets the program up: the Spanish texts and the program's icon theme (without
        // it every command's picture would be the style's own, loaded once per command).
        widgets::SetUpProgram(app);
    });
}
