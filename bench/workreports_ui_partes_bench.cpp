// The work-report window on a firm's ten years of data (TenYearRoot.h: 60,000 reports, 250,000
// labour lines): opening the window on a report, showing another report by its key with its
// lines and totals, the report search on one works and on every report, changing page, and the
// summary's key change that merges a 50-line report into another, totals included.
//
// The window only moves between stored reports; it runs on a copy of the root all the same.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "widgets/DBGrid.h"
#include "workreports/ResumenParte.h"
#include "workreports/AsignaCoste.h"
#include "workreports/WorkReportsWiring.h"
#include "data/Table.h"
#include <QTabWidget>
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
    // Declared first and so destroyed last: the folder is removed after the module that has its
    // files open.
    QTemporaryDir dir;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};
    Root()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        bench_root::copyProgramFolder(dst);
        // Opened last, when the folder has its files and the scripted prompt is in scope for
        // anything the module might ask.
        dm = std::make_unique<TDMGeneral>(dst, workreports::WireGeneral);
    }
};

Root &root()
{
    // The first caller pays for the copy, so the benchmarks below call root() before their loops.
    // Reports added by one benchmark remain for those that follow.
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
    // The same scaled count must be used here and where callers wrap their index, since dayOf()
    // works out the date from the index and the total together.
    const uint32_t n = bench_root::scaled(60000);
    const int32_t j = bench_root::dayOf(i, n);
    // Only the works and the date depend on the index; budget and type are the same for every
    // stored report.
    return {QString::fromStdString(bench_root::works(i)), QStringLiteral("0001"), QStringLiteral("0"),
            QDate::fromJulianDay(j)};
}

void BM_OpenWindowOnAReport(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    uint32_t i = 1000;
    for (auto _ : state) {
        const Clave c = clave(i);
        // A long step makes consecutive iterations open reports far apart instead of neighbours.
        // With 60,000 reports the index goes 1000, 8919, 16838; 7919 shares no factor with 60,000,
        // so each report comes up once before any repeats.
        i = (i + 7919) % bench_root::scaled(60000);
        // Allocated with new so that it can be deleted while the timer is paused; a local window
        // would be destroyed inside the measured time.
        auto *w = new TFrmPartes(dm);
        w->resize(1366, 700);
        w->show();
        if (!w->AbreParte(c.obra, c.presup, c.tipo, c.fecha))
            state.SkipWithError("report not found");
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->TotFactMOBLbl->text());
        state.PauseTiming();
        delete w;
        // Events left over from the deletion are handled before the timer resumes, so they are not
        // charged to the next opening.
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenWindowOnAReport)->Unit(benchmark::kMillisecond);

void BM_ShowAnotherReportByItsKey(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    // One window serves the whole loop, so opening it is not measured, just the move from report
    // to report.
    TFrmPartes w(dm);
    w.resize(1366, 700);
    w.show();
    QApplication::processEvents();
    uint32_t i = 2000;
    for (auto _ : state) {
        const Clave c = clave(i);
        // With 60,000 reports this step amounts to 44,729 after wrapping: 2000, 46729, 31458.
        i = (i + 104729) % bench_root::scaled(60000);
        if (!w.AbreParte(c.obra, c.presup, c.tipo, c.fecha))
            state.SkipWithError("report not found");
        QApplication::processEvents();
        // The labour lines are read from the module's own table, which the window shares, and not
        // from a grid.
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
        // The dialog is local to the iteration, so building, filling and destroying it are all
        // timed. Each iteration asks for the next works index.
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
        // An empty works code puts no works filter on the search.
        TFrmBusquedaPartes busca(dm, QString());
        busca.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(busca.BuscaPartesGrd->model()->rowCount());
    }
}
BENCHMARK(BM_SearchListsEveryReport)->Unit(benchmark::kMillisecond);

void BM_ChangePage(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    TFrmPartes w(dm);
    w.resize(1366, 700);
    w.show();
    const Clave c = clave(3000);
    if (!w.AbreParte(c.obra, c.presup, c.tipo, c.fecha))
        state.SkipWithError("report not found");
    QApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        // The index goes 1, 2, 3, 0 and round again, so consecutive iterations never ask for the
        // same page, which Qt would treat as no change.
        w.Paginas->setCurrentIndex(++i % 4);
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.Paginas->currentIndex());
    }
}
BENCHMARK(BM_ChangePage)->Unit(benchmark::kMillisecond);

// Two reports of one works a day apart, the first with 25 labour and 25 material lines; its
// date changed onto the second's: every line goes over, the source header and totals go, the
// target's totals are written again.
void BM_KeyChangeMergesA50LineReport(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    data::Connection &g = *dm.BravonettaGeneral;
    const QString obra = QString::fromStdString(bench_root::works(0));
    // Each iteration takes two numbers and two days: 9000001 and 9000002 on 1 and 2 January 2041,
    // then 9000003 and 9000004 on 3 and 4 January. Within the loop no pair meets an earlier one.
    int numero = 9000000;
    QDate dia(2041, 1, 1);
    for (auto _ : state) {
        state.PauseTiming();
        // Type A keeps these keys apart from the stored reports, whose type is 0. Source and
        // target differ in the date alone.
        const workreports::ClaveParte origen{obra, QStringLiteral("0001"), QStringLiteral("A"), dia};
        const workreports::ClaveParte destino{obra, QStringLiteral("0001"), QStringLiteral("A"), dia.addDays(1)};
        const int num = ++numero, otro = ++numero;
        dia = dia.addDays(2);
        {
            // The tables live in this block so that they are destroyed before the timed call works
            // on the same files.
            data::Table p(g, QStringLiteral("Partes.dbf"));
            p.open();
            for (const auto &[n, k] : {std::pair{num, origen}, std::pair{otro, destino}}) {
                p.append();
                p["NUMPART"].setAsInteger(n);
                p["NOBRA"].setAsString(k.obra);
                p["NUMPRE"].setAsString(k.presup);
                p["TIPO"].setAsString(k.tipo);
                p["DATA"].setAsDateTime(k.fecha);
                p.post();
            }
            data::Table l(g, QStringLiteral("PartePersonal.dbf"));
            l.open();
            data::Table m(g, QStringLiteral("ParteMaterial.dbf"));
            m.open();
            for (int i = 0; i < 25; ++i) {
                l.append();
                // Lines are added to the source alone; the target has just its header, so the
                // merge has all 50 to carry over.
                l["NUMPART"].setAsInteger(num);
                l["NOBRA"].setAsString(obra);
                l["NUMPRE"].setAsString(origen.presup);
                l["TIPO"].setAsString(origen.tipo);
                l["DATA"].setAsDateTime(origen.fecha);
                l["CODI"].setAsString(QStringLiteral("00001"));
                l["CANTHN"].setAsFloat(8);
                l["CANTFACT"].setAsFloat(8);
                l["PREUFACT"].setAsFloat(30);
                l.post();
                m.append();
                // The field names differ from the labour table's: the report number is NUMPARTE,
                // not NUMPART, and the report's type goes in TIPPART, because TIPO here holds the
                // line's own type.
                m["NUMPARTE"].setAsInteger(num);
                m["NOBRA"].setAsString(obra);
                m["NUMPRE"].setAsString(origen.presup);
                m["TIPPART"].setAsString(origen.tipo);
                m["TIPO"].setAsString(QStringLiteral("M"));
                m["DATA"].setAsDateTime(origen.fecha);
                m["CANT"].setAsFloat(2);
                m["PREUFACT"].setAsFloat(12);
                m.post();
            }
        }
        // The reply has to be in the script before the call, as nobody is there to answer a
        // question; one is supplied for each iteration.
        root().prompt.answer(data::Answer::Yes);
        state.ResumeTiming();
        const auto r = workreports::CambiaClaveParte(dm, num, origen, destino, false);
        // A plain change of key would leave fusion false, and a merge must end on the target's
        // number, so both are checked to be sure the intended path was timed.
        if (!r.fusion || r.numParte != otro)
            state.SkipWithError("no merge");
    }
}
BENCHMARK(BM_KeyChangeMergesA50LineReport)->Unit(benchmark::kMillisecond);

void BM_CostOver30Lines(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    data::Connection &g = *dm.BravonettaGeneral;
    const QString obra = QString::fromStdString(bench_root::works(1));
    // The merge benchmark counts up from 9000000 by two, so it would need 250,000 iterations to
    // reach this number.
    const int num = 9500000;
    {
        data::Table p(g, QStringLiteral("Partes.dbf"));
        p.open();
        p.append();
        p["NUMPART"].setAsInteger(num);
        p["NOBRA"].setAsString(obra);
        p["NUMPRE"].setAsString(QStringLiteral("0001"));
        p["TIPO"].setAsString(QStringLiteral("A"));
        p["DATA"].setAsDateTime(QDate(2042, 1, 1));
        p.post();
        // The report number's field has a different name in the labour table, so each entry
        // carries it beside the file name and the number of lines to add.
        const struct {
            const char *fichero, *numero;
            int n;
        } lineas[] = {{"PartePersonal.dbf", "NUMPART", 10}, {"ParteMaterial.dbf", "NUMPARTE", 10}, {"ParteIndustrial.dbf", "NUMPARTE", 10}};
        for (const auto &l : lineas) {
            data::Table t(g, QString::fromLatin1(l.fichero));
            t.open();
            for (int i = 0; i < l.n; ++i) {
                t.append();
                t[l.numero].setAsInteger(num);
                t["NOBRA"].setAsString(obra);
                t["NUMPRE"].setAsString(QStringLiteral("0001"));
                t["DATA"].setAsDateTime(QDate(2042, 1, 1));
                t.post();
            }
        }
    }
    int i = 0;
    for (auto _ : state) {
        // The code runs from 01 to 90 in two digits: i = 1 gives 02, 89 gives 90 and 90 gives 01.
        // Consecutive iterations thus assign a different code from the one just assigned.
        const QString cap = QStringLiteral("%1").arg(++i % 90 + 1, 2, 10, QLatin1Char('0'));
        benchmark::DoNotOptimize(
            workreports::AsignaCosteLineas(dm, num, QStringLiteral("0001"), std::nullopt, {}, {QStringLiteral("0001"), cap, {}, {}}));
    }
}
BENCHMARK(BM_CostOver30Lines)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Set before the application object exists, since the platform is chosen in its constructor.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Closes the module while QApplication is alive; left to the static's destructor, that would
    // happen after main had returned.
    root().dm.reset();
    benchmark::Shutdown();
    return 0;
}
