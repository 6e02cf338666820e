// The proforma of work done of a works' year (ObraAnyo.h: 400 open reports with four labour
// and four material lines each) previewed with the shipped proforma of work done: the reports
// summed in memory, the rows made, the pages prepared (goal <= 3 s). Counters split the time:
// rows_s (reports summed and rows made), prepare_s (pages laid out).
//
// Run with QT_QPA_PLATFORM=offscreen.

#include "ObraAnyo.h"

#include "ListingToPdf.h"
#include "sales/ProformaObra.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

void BM_ProformaAnyoVistaPrevia(benchmark::State &state)
{
    bench_obra::Copy &c = bench_obra::copia();
    sales::PeticionProforma p;
    p.nobra = bench_obra::kObra;
    p.numPre = QStringLiteral("0001");
    p.desde = QDate(2026, 1, 1);
    p.hasta = QDate(2026, 12, 31);
    p.numero = QStringLiteral("P-1");
    p.fecha = QDate(2026, 12, 31);
    p.porIva = 21;
    int partes = 0, paginas = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        sales::Proforma proforma = sales::PreparaProforma(*c.dm, p);
        reports::ReportTable emp = reports::TablaEmpresa({});   // the window adds the company's
        proforma.informe.tablas[emp.name()] = std::move(emp);
        reports::ReportTableDatasets datasets(proforma.informe.tablas);
        report::Report rep;
        for (auto &ds : datasets.datasets())
            rep.addDataset(ds.get());
        rep.setTemplate(bench::PlantillaServida("ProformaTrabajos.frf"));
        state.counters["rows_s"] = t.nsecsElapsed() / 1e9;
        t.restart();
        if (!rep.prepare())
            state.SkipWithError(rep.errorText().toUtf8().constData());
        state.counters["prepare_s"] = t.nsecsElapsed() / 1e9;
        partes = proforma.partes;
        paginas = rep.prepared().pageCount();
    }
    state.counters["partes"] = partes;
    state.counters["pages"] = paginas;
}
BENCHMARK(BM_ProformaAnyoVistaPrevia)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench_obra::g_copy.reset();   // the module and the copy go before the application
    return 0;
}
