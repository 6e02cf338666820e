// The work-report rules on a firm's ten years of data (TenYearRoot.h): posting a labour line
// (priced, default hours, totals), posting a material line (stock, card prices, totals),
// deleting a report of 30 lines, archiving a works of 2,000 reports into its folder.
//
// The rules write, so they run on a copy of the ten-year root made for the run and removed
// afterwards.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "workreports/ArchivoPartes.h"
#include "workreports/WorkReportsWiring.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The order of the members matters on destruction, which runs backwards: scope, prompt, data
// module, and last the folder with the files.
struct Copy {
    QTemporaryDir dir;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    std::unique_ptr<data::PromptScope> scope;

    Copy()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        bench_root::copyProgramFolder(dst);
        scope = std::make_unique<data::PromptScope>(prompt);
        {
            // The workers of the lines typed below are in work (no question asked).
            data::Connection c(dst + "General_fox");
            // The workers are changed through a connection of this block's own, which is gone
            // before the module opens the same folder. The lock is held over the whole pass, not
            // taken for one record at a time.
            data::Table t(c, "Personal.dbf");
            t.open();
            data::TableLockGuard lock(t);
            for (t.first(); !t.eof(); t.next()) {
                t.edit();
                t.fieldByName("ENACTIVO").setAsBoolean(true);
                t.post();
            }
            lock.release();
        }
        dm = std::make_unique<TDMGeneral>(dst, workreports::WireGeneral);
        // The settings are written through the module's own dataset before any line is posted.
        // labour() types no hours, so the default of 8 has to be there by then.
        data::Dataset &c = *dm->Configuracion;
        c.first();
        c.edit();
        c.fieldByName("STOCKPART").setAsBoolean(true);
        c.fieldByName("HNDEF").setAsFloat(8);
        c.post();
    }
    // A new report of works 001/2015 on `fecha`, current in Partes.
    int report(const QDate &fecha)
    {
        data::Dataset &p = *dm->Partes;
        p.append();
        p.fieldByName("NOBRA").setAsString("001/2015");
        p.fieldByName("NUMPRE").setAsString("0001");
        p.fieldByName("TIPO").setAsString("A");
        p.fieldByName("DATA").setAsDateTime(fecha);
        p.post();
        // NUMPART is not typed above; it is read back from the posted record, which is still the
        // current one.
        return p.fieldByName("NUMPART").asInteger();
    }
    // Needs a report() before it: only the worker is typed, and nothing here says which report the
    // line belongs to. Worker codes run from "1" to "300" and then repeat, so i = 300 gives "1"
    // again.
    void labour(int i)
    {
        data::Dataset &l = *dm->PartesPersonal;
        l.append();
        l.fieldByName("CODI").setAsString(QString::number(i % 300 + 1));
        l.post();
    }
    // Like labour(), it counts on the report current in Partes. The material number cycles through
    // 1 to 5000, so i = 5000 takes the first one again.
    void material(int i)
    {
        data::Dataset &l = *dm->ParteMaterial;
        l.append();
        l.fieldByName("TIPO").setAsString("M");
        l.fieldByName("CODMAT").setAsString(QString::fromStdString(bench_root::code("M", uint32_t(i % 5000 + 1), 10)));
        l.fieldByName("CANT").setAsFloat(3);
        l.post();
    }
};

std::unique_ptr<Copy> g_copy;

Copy &copy()
{
    if (!g_copy)
        g_copy = std::make_unique<Copy>();
    return *g_copy;
}

// Days already used, counted across benchmarks and repetitions, so that each report made through
// it has a date of its own from 2030-01-01 on. Starting again from zero would put the same workers
// twice on one day.
int g_day = 0;

void BM_PostLabourLine(benchmark::State &state)
{
    Copy &c = copy();
    c.report(QDate(2030, 1, 1).addDays(g_day++));
    int i = 0;
    for (auto _ : state) {
        // labour() gets i % 20, so workers 1 to 20 take turns. The first report takes i = 0 to 18;
        // at i = 19 a new one starts and takes worker 20 and then 1 to 19, up to i = 38. No worker
        // is repeated within a report.
        if (i % 20 == 19) {
            state.PauseTiming();
            c.report(QDate(2030, 1, 1).addDays(g_day++));   // a worker once a day
            state.ResumeTiming();
        }
        c.labour(i % 20);
        ++i;
    }
}
BENCHMARK(BM_PostLabourLine)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(3)->ReportAggregatesOnly();

void BM_PostMaterialLine(benchmark::State &state)
{
    Copy &c = copy();
    // One report takes all 200 lines of a repetition, so the later ones are posted to a report
    // that already holds many. Materials 1 to 200 are used once each.
    c.report(QDate(2030, 1, 1).addDays(g_day++));
    int i = 0;
    for (auto _ : state)
        c.material(i++);
}
BENCHMARK(BM_PostMaterialLine)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(3)->ReportAggregatesOnly();

void BM_DeleteReportOf30Lines(benchmark::State &state)
{
    Copy &c = copy();
    for (auto _ : state) {
        state.PauseTiming();
        c.report(QDate(2030, 1, 1).addDays(g_day++));
        for (int i = 0; i < 15; ++i) {
            c.labour(i);
            c.material(i);
        }
        // Made after the lines are typed, so their posting runs without the tag and the deletion
        // with it. The guard lives until the end of the iteration, so its destructor falls inside
        // the timed part.
        data::TagGuard<data::Dataset> bulk(*c.dm->Partes, 1);
        state.ResumeTiming();
        c.dm->Partes->deleteRecord();
    }
}
BENCHMARK(BM_DeleteReportOf30Lines)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly();

// A works with 2,000 reports of two lines each, archived (and deleted) into its folder.
void BM_ArchiveWorksOf2000Reports(benchmark::State &state)
{
    Copy &c = copy();
    const QString carpeta = c.dir.path() + "/Archivo";
    for (auto _ : state) {
        state.PauseTiming();
        // Each run archives into an empty folder, with nothing left from the repetition before.
        QDir(carpeta).removeRecursively();
        QDir().mkpath(carpeta);
        {
            // These are tables of their own on the module's connection, not the module's datasets,
            // so the works, number, date and budget of each record are typed here, including the
            // NUMPART that report() leaves to the module.
            data::Table p(*c.dm->BravonettaGeneral, "Partes.dbf");
            data::Table l(*c.dm->BravonettaGeneral, "PartePersonal.dbf");
            data::Table m(*c.dm->BravonettaGeneral, "ParteMaterial.dbf");
            for (data::Table *t : {&p, &l, &m})
                t->open();
            data::TableLockGuard lp(p), ll(l), lm(m);
            for (int i = 0; i < 2000; ++i) {
                // Numbers go from 900000 to 901999 and dates from 2040-01-01, one day per report.
                // The second repetition writes the same keys again, which counts on the first
                // having deleted its reports.
                const int n = 900000 + i;
                const QDate fecha = QDate(2040, 1, 1).addDays(i);
                p.append();
                p.fieldByName("NOBRA").setAsString("ARC/2040");
                p.fieldByName("NUMPART").setAsInteger(n);
                p.fieldByName("NUMPRE").setAsString("0001");
                p.fieldByName("TIPO").setAsString("A");
                p.fieldByName("DATA").setAsDateTime(fecha);
                p.post();
                for (data::Table *t : {&l, &m}) {
                    t->append();
                    t->fieldByName("NOBRA").setAsString("ARC/2040");
                    // The report number is called NUMPART in the labour file and NUMPARTE in the
                    // material file.
                    t->fieldByName(t == &l ? "NUMPART" : "NUMPARTE").setAsInteger(n);
                    t->fieldByName("DATA").setAsDateTime(fecha);
                    t->fieldByName("NUMPRE").setAsString("0001");
                    t->post();
                }
            }
            // The locks are given up and the three tables closed before the archiving starts on
            // the same files.
            lp.release();
            ll.release();
            lm.release();
        }
        // barra owns the progress object and must outlive the call below, which gets only a raw
        // pointer to it.
        auto barra = c.prompt.beginProgress("Archivando", 0);
        state.ResumeTiming();
        workreports::ArchivaPartesObra(*c.dm, "ARC/2040", carpeta, barra.get(), QDate(1980, 1, 1), true);
    }
}
BENCHMARK(BM_ArchiveWorksOf2000Reports)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_copy.reset();   // the module and the copy go before the application
    return 0;
}
