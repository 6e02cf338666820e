// Invoicing of work reports on a firm's ten years of data (TenYearRoot.h), with one works
// given a year of 400 open reports (four labour and four material lines each, labour of
// categories of priced groups): the reports offered listed, "&Todos" summed with labour
// grouped, and all of them invoiced with the marks and the grouped lines.
//
// The invoice writes, so it runs on a copy of the ten-year root made for the run.

#include "ObraAnyo.h"

#include "sales/FacturaPartes.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using bench_obra::Copy;
using bench_obra::copia;
using bench_obra::kObra;
using bench_obra::kPartes;

void BM_ListaPartesObraAnyo(benchmark::State &state)
{
    Copy &c = copia();
    size_t n = 0;
    for (auto _ : state) {
        const auto v = sales::PartesOfrecidos(*c.dm->BravonettaGeneral, {kObra, "0001", false, {}, {}});
        n = size_t(v.size());
        benchmark::DoNotOptimize(v.data());
    }
    state.counters["partes"] = double(n);
}
BENCHMARK(BM_ListaPartesObraAnyo)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TodosAgrupando(benchmark::State &state)
{
    Copy &c = copia();
    const auto v = sales::PartesOfrecidos(*c.dm->BravonettaGeneral, {kObra, "0001", false, {}, {}});
    for (auto _ : state) {
        sales::ImportesPartes importes(*c.dm->BravonettaGeneral);
        data::Currency total;
        for (const auto &p : v)
            total += importes.Importe(p, true);
        benchmark::DoNotOptimize(total);
    }
    state.counters["partes"] = double(v.size());
}
BENCHMARK(BM_TodosAgrupando)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FacturaPartesAnyo(benchmark::State &state)
{
    Copy &c = copia();
    int lineas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        c.reabre();
        sales::FacturaDePartes f;
        f.numEmp = c.dm->Configuracion->fieldByName("NUMERO").asString();
        f.fecha = QDate(2026, 12, 31);
        f.obra = kObra;
        f.numPre = "0001";
        f.denomPre = "Año 2026";
        f.cliente = "00001";
        {
            // What the window shows for the whole selection: the issue checks it again.
            sales::ImportesPartes importes(*c.dm->BravonettaGeneral);
            for (const auto &p : sales::PartesOfrecidos(*c.dm->BravonettaGeneral, {kObra, "0001", false, {}, {}}))
                f.bruto += importes.Importe(p, true);
            f.bruto = data::Currency::fromDouble(data::RoundDec(f.bruto.toDouble(), 2));
        }
        f.p.iva = 21;
        f.agrupa = true;
        f.lineasAgrupadas = true;
        state.ResumeTiming();
        lineas = sales::FacturaPartes(*c.dm, f, c.numeros).lineas;
    }
    state.counters["lineas"] = lineas;
}
BENCHMARK(BM_FacturaPartesAnyo)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_obra::g_copy.reset();   // the module and the copy go before the application
    return 0;
}
