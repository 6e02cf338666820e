// The invoice register and the due-date control on a firm's ten years of data (TenYearRoot.h):
// the 20,000 invoices get the series of their year and a kind each (administration,
// certification, direct, rectifying; proformas under "PROF"), then the register opens on a
// year with its five totals, changes tab, shows the global position, the relation of a year's
// invoices and of all of them is made (rows alone, and printed to PDF with the shipped
// template), and the due-date control selects a year.
//
// The series and kinds are written on a copy of the ten-year root made for the run and
// removed afterwards.

#include "ListingToPdf.h"
#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "data/Table.h"
#include "reports/InvoiceReportData.h"
#include "sales/DueDateControl.h"
#include "sales/InvoiceRegister.h"
#include "sales/SalesWiring.h"

#include <QApplication>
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
    int anyo = 0;

    Copy()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        bench_root::copyProgramFolder(dst);
        {
            // Straight to the records: a cursor would rebuild its view after each write.
            data::Connection c(dst + "General_fox");
            data::RowAccess f(c.openStore("Facturas.dbf"), "Facturas");
            const int tip = f.index("TIPFACT"), ser = f.index("SERIE"), fec = f.index("DATAFAC");
            static const char *const kTipos[] = {"A", "C", "D", "D", "R", "P"};
            for (uint32_t r = 1; r <= f.count(); ++r) {
                if (!f.read(r))
                    continue;
                const char *tipo = kTipos[r % 6];
                const int y = f.value(fec).toDate().year();
                anyo = std::max(anyo, y);
                f.write(r, {{tip, QString::fromLatin1(tipo)},
                            {ser, QLatin1String(tipo) == QLatin1String("P") ? QStringLiteral("PROF") : QString::number(y)}});
            }
            data::RowAccess v(c.openStore("Vencimientos.dbf"), "Vencimientos");
            const int vser = v.index("SERIE"), vfra = v.index("DATAFRA");
            for (uint32_t r = 1; r <= v.count(); ++r)
                if (v.read(r))
                    v.write(r, {{vser, QString::number(v.value(vfra).toDate().year())}});
        }
        scope = std::make_unique<data::PromptScope>(prompt);
        dm = std::make_unique<TDMGeneral>(dst, sales::WireGeneral);
    }
};

std::unique_ptr<Copy> g_copy;

Copy &copy()
{
    if (!g_copy)
        g_copy = std::make_unique<Copy>();
    return *g_copy;
}

void abre(Copy &c, int tab)
{
    sales::AplicaSeleccionRegistro(*c.dm->Facturas, {tab, c.anyo, QStringLiteral("001"), false, false});
    benchmark::DoNotOptimize(sales::SumaTotalesRegistro(*c.dm->Facturas));
    c.dm->Facturas->last();
}

void BM_RegisterOpensOnAYearWithItsTotals(benchmark::State &state)
{
    Copy &c = copy();
    for (auto _ : state)
        abre(c, sales::PestanaTodas);
}
BENCHMARK(BM_RegisterOpensOnAYearWithItsTotals)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly();

void BM_RegisterTabChange(benchmark::State &state)
{
    Copy &c = copy();
    int tab = 0;
    for (auto _ : state)
        abre(c, tab++ % 4);
}
BENCHMARK(BM_RegisterTabChange)->Unit(benchmark::kMillisecond)->Iterations(12)->Repetitions(3)->ReportAggregatesOnly();

void BM_RegisterGlobalPosition(benchmark::State &state)
{
    Copy &c = copy();
    for (auto _ : state)
        abre(c, sales::PestanaPosicionGlobal);
}
BENCHMARK(BM_RegisterGlobalPosition)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

// The invoices of the relation of company 001: a year's, or every one.
std::unique_ptr<data::Table> seleccionRelacion(Copy &c, bool todas, sales::ParametrosRelacion &p)
{
    p.empresa = QStringLiteral("001");
    p.desde = todas ? QDate(1990, 1, 1) : QDate(c.anyo, 1, 1);
    p.hasta = QDate(c.anyo, 12, 31);
    auto fac = std::make_unique<data::Table>(*c.dm->BravonettaGeneral, QStringLiteral("Facturas.dbf"), QStringLiteral("RelacionFacturas"));
    fac->open();
    fac->setIndexFieldNames(sales::OrdenRelacion(p.orden));
    fac->setRange({p.empresa});
    fac->setFilter(sales::FiltroRelacion(p, false));
    fac->setFiltered(true);
    return fac;
}

void relacion(benchmark::State &state, bool todas)
{
    Copy &c = copy();
    for (auto _ : state) {
        sales::ParametrosRelacion p;
        auto fac = seleccionRelacion(c, todas, p);
        benchmark::DoNotOptimize(reports::PreparaRelacionFacturas(*fac, p.orden, QStringLiteral("Relación"), 2));
    }
}

void BM_RelationRowsOfAYear(benchmark::State &state) { relacion(state, false); }
BENCHMARK(BM_RelationRowsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

void BM_RelationRowsOfEveryInvoice(benchmark::State &state) { relacion(state, true); }
BENCHMARK(BM_RelationRowsOfEveryInvoice)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

// The relation printed to a PDF file with the shipped "Relación de Facturas": rows made, pages
// prepared, file written (goals: a year <= 2 s, all 20,000 <= 8 s).
void relacionPdf(benchmark::State &state, bool todas)
{
    Copy &c = copy();
    const report::ReportTemplate plantilla = bench::PlantillaServida("RelacionFacturas.frf");
    int facturas = 0;
    for (auto _ : state) {
        sales::ParametrosRelacion p;
        auto fac = seleccionRelacion(c, todas, p);
        reports::InformePresupuesto filas = reports::PreparaRelacionFacturas(*fac, p.orden, QStringLiteral("Relación"), 2);
        facturas = filas.tabla(QStringLiteral("frFacturas")).rowCount();
        if (!bench::ListadoAPdf(state, filas, plantilla))
            break;
    }
    state.counters["facturas"] = facturas;
}

void BM_RelationToPdfOfAYear(benchmark::State &state) { relacionPdf(state, false); }
BENCHMARK(BM_RelationToPdfOfAYear)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

void BM_RelationToPdfOfEveryInvoice(benchmark::State &state) { relacionPdf(state, true); }
BENCHMARK(BM_RelationToPdfOfEveryInvoice)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(2)->ReportAggregatesOnly();

void BM_DueDateControlOfAYear(benchmark::State &state)
{
    Copy &c = copy();
    data::Dataset &v = *c.dm->VencimientosFacturaAux;
    for (auto _ : state) {
        sales::AplicaSeleccionControlVencimientos(v, QStringLiteral("001"), c.anyo);
        benchmark::DoNotOptimize(v.recordCount());
    }
}
BENCHMARK(BM_DueDateControlOfAYear)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    // The PDF of the relation lays its text out: run with QT_QPA_PLATFORM=offscreen.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_copy.reset();
    return 0;
}
