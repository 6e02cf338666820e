// The invoice register and the due-date control on a firm's ten years of data (TenYearRoot.h):
// the 20,000 invoices get the series of their year and a kind each (administration,
// certification, direct, rectifying; proformas under "PROF"), then the register opens on a
// year with its five totals, changes tab, shows the global position, the relation of a year's
// invoices and of all of them is made, and the due-date control selects a year.
//
// The series and kinds are written on a copy of the ten-year root made for the run and
// removed afterwards.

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

void relacion(benchmark::State &state, bool todas)
{
    Copy &c = copy();
    sales::ParametrosRelacion p;
    p.empresa = QStringLiteral("001");
    p.desde = todas ? QDate(1990, 1, 1) : QDate(c.anyo, 1, 1);
    p.hasta = QDate(c.anyo, 12, 31);
    for (auto _ : state) {
        data::Table fac(*c.dm->BravonettaGeneral, QStringLiteral("Facturas.dbf"), QStringLiteral("RelacionFacturas"));
        fac.open();
        fac.setIndexFieldNames(sales::OrdenRelacion(p.orden));
        fac.setRange({p.empresa});
        fac.setFilter(sales::FiltroRelacion(p, false));
        fac.setFiltered(true);
        benchmark::DoNotOptimize(reports::PreparaRelacionFacturas(fac, p.orden, QStringLiteral("Relación"), 2));
    }
}

void BM_RelationRowsOfAYear(benchmark::State &state) { relacion(state, false); }
BENCHMARK(BM_RelationRowsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3)->ReportAggregatesOnly();

void BM_RelationRowsOfEveryInvoice(benchmark::State &state) { relacion(state, true); }
BENCHMARK(BM_RelationRowsOfEveryInvoice)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly();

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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_copy.reset();
    return 0;
}
