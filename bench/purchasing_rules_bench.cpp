// The warehouse document rules on a firm's ten years of data (TenYearRoot.h, 80,000 warehouse
// lines): posting an exit line with its work-report line, and the re-linking of every document
// to its work report ("Recálculo de Documentos").
//
// The rules write, so they run on a copy of the ten-year root made for the run and removed
// afterwards.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/ReglasAlmacen.h"
#include "workreports/WorkReportsWiring.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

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
        dm = std::make_unique<TDMGeneral>(dst, [](TDMGeneral &d) {
            workreports::WireGeneral(d);
            purchasing::WireGeneral(d);
        });
        data::Dataset &c = *dm->Configuracion;
        c.first();
        c.edit();
        c.fieldByName("STOCKEXIST").setAsBoolean(true);
        c.post();
    }
};

std::unique_ptr<Copy> g_copy;

Copy &copy()
{
    if (!g_copy)
        g_copy = std::make_unique<Copy>();
    return *g_copy;
}

// One exit line typed into a document of works 001/2015: the stock and its report line.
void BM_ExitLineWithReportLine(benchmark::State &state)
{
    Copy &c = copy();
    data::Dataset &cab = *c.dm->CabExistencias;
    data::Dataset &det = *c.dm->DetExistencias;
    cab.append();
    cab.fieldByName("TIPO").setAsString("1");
    cab.fieldByName("OBRA").setAsString("001/2015");
    cab.fieldByName("NUMPRE").setAsString("0001");
    cab.fieldByName("TIPPART").setAsString("A");
    cab.fieldByName("DATA").setAsDateTime(QDate(2024, 5, 6));
    cab.post();
    int i = 0;
    for (auto _ : state) {
        det.append();
        det.fieldByName("CODART").setAsString(QString::fromStdString(bench_root::code("M", uint32_t(i++ % 5000 + 1), 10)));
        det.fieldByName("UD").setAsFloat(2);
        det.post();
    }
}
BENCHMARK(BM_ExitLineWithReportLine)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3)->ReportAggregatesOnly();

// "Recálculo de Documentos" over every document of the table.
void BM_RecalculaTodosLosDocumentos(benchmark::State &state)
{
    Copy &c = copy();
    auto *r = purchasing::ReglasDeAlmacen(*c.dm);
    for (auto _ : state) {
        auto barra = c.prompt.beginProgress("Recalculo de Documentos", 0);
        benchmark::DoNotOptimize(r->RecalculaDocumentos({}, true, {}, {}, barra.get()));
    }
}
BENCHMARK(BM_RecalculaTodosLosDocumentos)->Unit(benchmark::kSecond)->Iterations(1);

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
