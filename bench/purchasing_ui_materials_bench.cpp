// The materials windows on a firm's ten years of data (TenYearRoot.h) with the materials raised
// to 50,000: opening the materials list and filtering it, the movements of a material with
// 5,000 warehouse lines, re-pricing five years of one material's report lines, and opening a
// works' offer of 200 materials with 5 suppliers.
//
// The rows are added to a copy of the ten-year root made for the run and removed afterwards.

#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ActualizaPrecios.h"
#include "purchasing/PurchasingWiring.h"
#include "purchasing/ui/TFrmMovimientosporArticulo.h"
#include "purchasing/ui/TFrmOfertas.h"
#include "purchasing/ui/TFrmRelMateriales.h"
#include "widgets/DBGrid.h"
#include "workreports/WorkReportsWiring.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString kMovido = "M000000001";    // 5,000 warehouse lines
const QString kRepreciado = "M000000002"; // 5,000 report lines over five years

struct Copy {
    QTemporaryDir dir;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    std::unique_ptr<data::PromptScope> scope;

    Copy()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        bench_root::copyProgramFolder(dst);
        const QString gen = dst + "General_fox";
        using bench_root::Filler;
        using bench_root::code;
        // Up to 50,000 materials, of the four kinds and twenty families.
        bench_root::fill(gen, "Materiales.dbf", 45000, [](Filler &f, uint32_t i) {
            f.text("CODI", code("N", i + 1, 10));
            f.text("DESCRIPCIO", "Material de catalogo " + std::to_string(i + 1));
            f.text("FAMILIA", code("", i % 20 + 1, 3));
            f.text("TIPO", std::to_string(i % 4));
            f.text("CODPROV", code("", i % 500 + 1, 5));
            f.number("PCOSTE", 1 + i % 300);
            f.number("PVP1", 2 + i % 300);
        });
        bench_root::fill(gen, "DetExistencias.dbf", 5000, [](Filler &f, uint32_t i) {
            f.text("TIPO", i % 3 ? "1" : "0");
            f.integer("NUM", i / 8 + 1);
            f.text("CODART", kMovido.toStdString());
            f.text("CODIPRO", code("", i % 500 + 1, 5));
            f.number("UD", 1 + i % 25);
            f.date("FECHA", bench_root::dayOf(i, 5000));
        });
        // Five years of one material in the reports: a line a day or so in reports 30,000 on.
        bench_root::fill(gen, "ParteMaterial.dbf", 5000, [](Filler &f, uint32_t i) {
            const uint32_t r = 30000 + i * 6;
            f.text("NOBRA", bench_root::works(r));
            f.integer("NUMPARTE", r + 1);
            f.date("DATA", bench_root::dayOf(r, bench_root::scaled(60000)));
            f.text("CODMAT", kRepreciado.toStdString());
            f.text("TIPO", "M");
            f.number("CANT", 1 + i % 40);
            f.number("PREUCOST", 3.25);
            f.number("PREUFACT", 4.5);
        });
        bench_root::fill(gen, "OFERTAS.dbf", 1200, [](Filler &f, uint32_t i) {
            f.text("NOBRA", "001/2015");
            f.text("CODPROV", i < 200 ? std::string() : code("", i / 200, 5));
            f.text("CODMAT", code("N", i % 200 + 1, 10));
            f.number("CANT", 10);
        });
        scope = std::make_unique<data::PromptScope>(prompt);
        dm = std::make_unique<TDMGeneral>(dst, [](TDMGeneral &d) {
            workreports::WireGeneral(d);
            purchasing::WireGeneral(d);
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

void BM_OpenMaterialsList(benchmark::State &state)
{
    Copy &c = copy();
    for (auto _ : state) {
        auto *w = new TFrmRelMateriales(*c.dm);
        w->resize(1360, 700);
        w->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->TotalLbl->text());
        state.PauseTiming();
        w->close();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMaterialsList)->Unit(benchmark::kMillisecond)->Iterations(5);

// A kind button, then back to every material.
void BM_FilterMaterialsListByKind(benchmark::State &state)
{
    Copy &c = copy();
    TFrmRelMateriales w(*c.dm);
    w.resize(1360, 700);
    w.show();
    QApplication::processEvents();
    for (auto _ : state) {
        w.MatBtn->click();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.TotalLbl->text());
        state.PauseTiming();
        w.TodosBtn->click();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    w.close();
}
BENCHMARK(BM_FilterMaterialsListByKind)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MovementsOfAMaterial(benchmark::State &state)
{
    Copy &c = copy();
    data::Table &m = *c.dm->Materiales;
    m.setIndexName("CODI");
    TFrmMovimientosporArticulo w(*c.dm);
    w.resize(1360, 700);
    w.show();
    QApplication::processEvents();
    for (auto _ : state) {
        m.findKey({kMovido});
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.DetExistencias().recordCount());
        state.PauseTiming();
        m.findKey({kRepreciado});
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MovementsOfAMaterial)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every line of five years takes a new price (the card's alternates between two).
void BM_RepriceFiveYearsOfAMaterial(benchmark::State &state)
{
    Copy &c = copy();
    data::Table mat(*c.dm->BravonettaGeneral, "Materiales.dbf");
    mat.setIndexFieldNames("CODI");
    mat.open();
    int vuelta = 0;
    for (auto _ : state) {
        state.PauseTiming();
        mat.findKey({kRepreciado});
        mat.edit();
        mat.fieldByName("PCOSTE").setAsFloat(++vuelta % 2 ? 4 : 5);
        mat.post();
        state.ResumeTiming();
        purchasing::OpcionesActualizaPrecios o;
        o.codigo = kRepreciado;
        o.coste = true;
        // The material's lines run from mid 2020 to the end of 2024.
        o.desde = QDate(2020, 1, 1);
        o.hasta = QDate(2024, 12, 31);
        const auto r = purchasing::ActualizaPreciosPartes(*c.dm, o);
        state.counters["lineas"] = r.cambiadas;
    }
}
BENCHMARK(BM_RepriceFiveYearsOfAMaterial)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenOfferOf200MaterialsAnd5Suppliers(benchmark::State &state)
{
    Copy &c = copy();
    for (auto _ : state) {
        auto *w = new TFrmOfertas(*c.dm);
        w->resize(1360, 700);
        w->show();
        w->ObraBox->setCurrentText("001/2015");
        w->CambiaObra();
        QApplication::processEvents();
        benchmark::DoNotOptimize(w->Paginas->count());
        state.PauseTiming();
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenOfferOf200MaterialsAnd5Suppliers)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_copy.reset();
    benchmark::Shutdown();
    return 0;
}
