// The supplies views on a firm's ten years of data (TenYearRoot.h, 250,000 material lines of 500
// suppliers): listing a period's supplies as the supplies window does (filter, then every row
// read with its calculated and looked-up fields), listing one material's supplies and one
// subcontractor's lines, and attaching a supplier's pending lines to an invoice with its
// account entry.
//
// Attaching writes, so it runs on a copy of the ten-year root made for the run and removed
// afterwards.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/Suministros.h"
#include "purchasing/SuministrosIndustriales.h"
#include "purchasing/SuministrosMaterial.h"
#include "sales/SalesWiring.h"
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
            sales::WireGeneral(d);
        });
    }
};

std::unique_ptr<Copy> g_copy;

Copy &copy()
{
    if (!g_copy)
        g_copy = std::make_unique<Copy>();
    return *g_copy;
}

// Every row of the supplies view read as the grid shows it.
double leeVista(data::Dataset &s)
{
    double total = 0;
    for (s.first(); !s.eof(); s.next())
        total += s.fieldByName("TOTCOST").asFloat() + s.fieldByName("NOMPROV").asString().size();
    return total;
}

// One year's supplies of every supplier (a year of the ten: about 25,000 lines at scale 1).
void BM_ListaSuministrosDeUnAno(benchmark::State &state)
{
    Copy &c = copy();
    purchasing::CriteriosSuministros cr;
    cr.desde = QDate(2020, 1, 1);
    cr.hasta = QDate(2020, 12, 31);
    cr.estado = purchasing::EstadoSuministros::Todos;
    int64_t filas = 0;
    for (auto _ : state) {
        purchasing::FiltraSuministros(*c.dm, {}, cr);
        benchmark::DoNotOptimize(leeVista(*c.dm->Suministros));
        filas = c.dm->Suministros->recordCount();
    }
    state.counters["lineas"] = double(filas);
}
BENCHMARK(BM_ListaSuministrosDeUnAno)->Unit(benchmark::kMillisecond)->Iterations(3);

// One supplier's pending supplies over the ten years (500 lines at scale 1).
void BM_ListaSuministrosDeUnProveedor(benchmark::State &state)
{
    Copy &c = copy();
    purchasing::CriteriosSuministros cr;
    cr.clave = QStringLiteral("00250");
    for (auto _ : state) {
        purchasing::FiltraSuministros(*c.dm, {}, cr);
        benchmark::DoNotOptimize(leeVista(*c.dm->Suministros));
    }
}
BENCHMARK(BM_ListaSuministrosDeUnProveedor)->Unit(benchmark::kMillisecond)->Iterations(5);

// A supplier's pending lines (500 at scale 1) attached to one invoice with its entry; each
// iteration takes another supplier, whose lines are all still pending.
void BM_AdjuntaLineasAFactura(benchmark::State &state)
{
    Copy &c = copy();
    int proveedor = 1;
    int64_t lineas = 0;
    for (auto _ : state) {
        state.PauseTiming();
        purchasing::CriteriosSuministros cr;
        cr.clave = QString::fromStdString(bench_root::code("", uint32_t(proveedor++), 5));
        purchasing::FiltraSuministros(*c.dm, {}, cr);
        QVector<uint32_t> marcas;
        data::Dataset &s = *c.dm->Suministros;
        for (s.first(); !s.eof(); s.next())
            marcas << s.bookmark();
        lineas = marcas.size();
        purchasing::FacturaProveedor f;
        f.numero = "F-" + cr.clave;
        f.proveedor = cr.clave;
        f.numEmp = "001";
        f.fecha = QDate(2024, 6, 30);
        f.base = purchasing::BaseLineas(s, marcas, "CANT", "PREUCOST", "DTO");
        f.ivaPct = 21;
        const purchasing::ImportesFactura i = purchasing::CalculaImportesFactura(f.base, 0, 21);
        f.importeIva = i.iva;
        f.total = i.total;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            purchasing::MarcaSuministrosLineas(*c.dm, purchasing::MarcaSuministros::Adjuntar, f, "0001", marcas, {}));
    }
    state.counters["lineas"] = double(lineas);
}
BENCHMARK(BM_AdjuntaLineasAFactura)->Unit(benchmark::kMillisecond)->Iterations(3);

// Five years of one material's supplies as the by-material window lists them: its report lines
// and its warehouse entries, every row read (about 25 lines of the material at scale 1).
void BM_SuministrosDeUnMaterialCincoAnos(benchmark::State &state)
{
    Copy &c = copy();
    purchasing::CriteriosSuministros cr;
    cr.clave = QString::fromStdString(bench_root::code("M", 1234, 10));
    cr.desde = QDate(2018, 1, 1);
    cr.hasta = QDate(2022, 12, 31);
    cr.estado = purchasing::EstadoSuministros::Todos;
    const purchasing::ClaseSuministros clase = purchasing::ClasePorMaterial();
    int64_t filas = 0;
    for (auto _ : state) {
        purchasing::FiltraSuministros(*c.dm, clase, cr);
        benchmark::DoNotOptimize(leeVista(*c.dm->Suministros));
        data::Dataset &e = *c.dm->EntradasAlmacen;
        for (e.first(); !e.eof(); e.next())
            benchmark::DoNotOptimize(e.fieldByName("TOTCOST").asFloat());
        filas = c.dm->Suministros->recordCount();
    }
    state.counters["lineas"] = double(filas);
}
BENCHMARK(BM_SuministrosDeUnMaterialCincoAnos)->Unit(benchmark::kMillisecond)->Iterations(5);

// One subcontractor's lines of a year, every row read with its calculated fields.
void BM_IndustrialesDeUnProveedorUnAno(benchmark::State &state)
{
    Copy &c = copy();
    purchasing::CriteriosSuministros cr;
    cr.clave = QStringLiteral("00250");
    cr.desde = QDate(2020, 1, 1);
    cr.hasta = QDate(2020, 12, 31);
    cr.estado = purchasing::EstadoSuministros::Todos;
    int64_t filas = 0;
    for (auto _ : state) {
        purchasing::FiltraSuministrosIndustriales(*c.dm, cr);
        data::Dataset &s = *c.dm->SuministrosIndustriales;
        double total = 0;
        for (s.first(); !s.eof(); s.next())
            total += s.fieldByName("TOTCOST").asFloat() + (s.fieldByName("FACT").asBoolean() ? 1 : 0);
        benchmark::DoNotOptimize(total);
        filas = s.recordCount();
    }
    state.counters["lineas"] = double(filas);
}
BENCHMARK(BM_IndustrialesDeUnProveedorUnAno)->Unit(benchmark::kMillisecond)->Iterations(5);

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
