// The direct invoice on a firm's ten years of data (TenYearRoot.h: 20,000 invoices, 100,000
// lines, 40,000 entries and due dates): issuing an invoice of 200 lines with its client entry
// and due dates, loading it back into the window's working lines, and a line typed with the
// totals computed again.
//
// The issue writes, so it runs on a copy of the ten-year root made for the run and removed
// afterwards.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/DirectInvoice.h"
#include "sales/SalesWiring.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Members go in reverse order of declaration: the scope before the prompt it was built on, and the
// data module before the temporary folder whose files it works on.
struct Copy {
    QTemporaryDir dir;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    std::unique_ptr<data::PromptScope> scope;
    QString cliente;
    QString formaPago;

    Copy()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        bench_root::copyProgramFolder(dst);
        // Set before the module is built, so the scripted prompt already covers the module's
        // construction.
        scope = std::make_unique<data::PromptScope>(prompt);
        dm = std::make_unique<TDMGeneral>(dst, sales::WireGeneral);
        dm->ClientesAux->first();
        cliente = dm->ClientesAux->fieldByName("CODI").asString();
        {
            data::Table fp(*dm->BravonettaGeneral, "FPAGO.dbf");
            fp.open();
            fp.append();
            fp.fieldByName("CODIGO").setAsString("B30");
            fp.fieldByName("DESC").setAsString("Tres recibos");
            fp.fieldByName("NUMVTOS").setAsInteger(3);
            fp.fieldByName("DIASINI").setAsInteger(30);
            fp.fieldByName("DIAS").setAsInteger(30);
            fp.post();
            // The payment form was added through a separate Table on FPAGO.dbf, so the module's
            // own dataset is refreshed before an invoice uses "B30".
            dm->FormaPagoAux->refresh();
        }
        formaPago = "B30";
    }

    // CreaLineasFactura sets the table up, then n lines follow with varied figures. For i = 9 the
    // line has ORD 10, CANT 3 (1 + 9 % 7), PVP 21.5 and TIPLIN "S". One line in ten is "S", so 200
    // lines give 20 "S" and 180 "I".
    void lineas(data::MemTable &l, int n)
    {
        sales::CreaLineasFactura(*dm, l);
        for (int i = 0; i < n; ++i) {
            l.append();
            l.fieldByName("ORD").setAsFloat(i + 1);
            l.fieldByName("TEXT").setAsString(QStringLiteral("Partida %1 de la reforma").arg(i + 1));
            l.fieldByName("CANT").setAsFloat(1 + i % 7);
            l.fieldByName("PVP").setAsFloat(12.5 + i);
            l.fieldByName("TIPLIN").setAsString(i % 10 == 9 ? "S" : "I");
            l.post();
        }
    }
    sales::FacturaDirecta cabecera()
    {
        sales::FacturaDirecta f;
        // The number is asked for at each call, so a header must be made anew for each issue;
        // reusing one would repeat the key of an invoice already written.
        f.clave = sales::NumeroPropuesto(*dm, dm->Configuracion->fieldByName("NUMERO").asString(), "D", QDate::currentDate());
        f.tipFact = "D";
        f.fecha = QDate::currentDate();
        f.cliente = cliente;
        f.formaPago = formaPago;
        f.p.iva = 21;
        f.p.ret = 5;
        return f;
    }
};

std::unique_ptr<Copy> g_copy;

// Built on first use and then shared by all the benchmarks, so the invoices one of them issues are
// still there for the next. Callers take it before their timed loop, which keeps the copying of
// the root out of the figures.
Copy &copy()
{
    if (!g_copy)
        g_copy = std::make_unique<Copy>();
    return *g_copy;
}

void BM_IssueInvoiceOf200Lines(benchmark::State &state)
{
    Copy &c = copy();
    data::MemTable l("MemDetFraCli");
    c.lineas(l, 200);
    for (auto _ : state) {
        state.PauseTiming();
        // The proposed number depends on the invoices already issued, so the header is made inside
        // the loop, with the clock stopped. The lines are the same for each issue.
        const sales::FacturaDirecta f = c.cabecera();
        state.ResumeTiming();
        sales::EmiteFacturaDirecta(*c.dm, f, l);
    }
}
BENCHMARK(BM_IssueInvoiceOf200Lines)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly();

void BM_OpenInvoiceOf200Lines(benchmark::State &state)
{
    Copy &c = copy();
    data::MemTable l("MemDetFraCli");
    c.lineas(l, 200);
    // One invoice is issued per repetition before the clock starts; the loop only loads it back by
    // its key and sums its lines.
    const sales::FacturaEmitida e = sales::EmiteFacturaDirecta(*c.dm, c.cabecera(), l);
    data::MemTable cargadas("MemDetFraCli");
    sales::CreaLineasFactura(*c.dm, cargadas);
    for (auto _ : state) {
        sales::FacturaDirecta f;
        sales::CargaFacturaDirecta(*c.dm, e.clave, f, cargadas);
        sales::SumaLineas(cargadas, c.dm->DecPrecio);
    }
}
BENCHMARK(BM_OpenInvoiceOf200Lines)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3)->ReportAggregatesOnly();

// The lines are never removed, so the table grows while it is measured: the first iteration sums
// 201 lines and the last of the 200 sums 400. The time reported is the mean over that growth, and
// changing Iterations changes it.
void BM_TypedLineWithTotals(benchmark::State &state)
{
    Copy &c = copy();
    data::MemTable l("MemDetFraCli");
    c.lineas(l, 200);
    int i = 0;
    for (auto _ : state) {
        l.append();
        l.fieldByName("ORD").setAsFloat(sales::OrdenLineaNueva(l));
        l.fieldByName("CANT").setAsFloat(2);
        l.fieldByName("PVP").setAsFloat(10 + i++);
        l.post();
        const sales::SumasLineas s = sales::SumaLineas(l, c.dm->DecPrecio);
        benchmark::DoNotOptimize(sales::CalculaTotalesFactura(s.gravadas, s.exentas, {0, 0, 21, 5, 0}, false));
    }
}
BENCHMARK(BM_TypedLineWithTotals)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(3)->ReportAggregatesOnly();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Left to static destruction, the module would outlive the application object, which is a
    // local of main.
    g_copy.reset();
    return 0;
}
