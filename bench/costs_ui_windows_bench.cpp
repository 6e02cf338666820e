// The cost windows of one works on a firm's ten years of data (TenYearRoot.h): its works
// "001/2015" gets a budget of 10,000 items in 50 chapters (BudgetWorks.h) copied whole into its
// cost structure, and 2,000 supplier invoices and direct costs charged to those chapters, beside
// its share of the root's labour lines.
//   BM_ByChaptersOpens        the by-chapters window made and shown on the works, tree and
//                             totals (goal <= 1 s);
//   BM_ByChaptersFollowsANode another chapter chosen: its entries, labour and figures
//                             (goal <= 100 ms);
//   BM_ByItemsOpens           the by-items window made and shown on the works, its tree down to
//                             the items and the first node's figures (goal <= 2 s);
//   BM_CostListingToPdf       the works' cost listing: rows made, pages prepared with the shipped
//                             template and written to PDF (goal <= 10 s);
//   BM_FirstOpen/0, /1        the first open in the process of the by-chapters (0) or by-items
//                             (1) window, what a user waits for: run each alone, in a process of
//                             its own (--benchmark_filter=FirstOpen/0). It must not grow with the
//                             firm's data (BV_BENCH_SCALE), only with the works'.
// The windows run on a copy of the root: opening one may write the works' cost structure.

#include "CostedWorks.h"
#include "ListingToPdf.h"
#include "TenYearRoot.h"

#include "core/TDMGeneral.h"
#include "costs/EstructuraCostes.h"
#include "costs/ListadoCostes.h"
#include "costs/ui/TFrmCosteFacturas.h"
#include "costs/ui/TFrmCostePartidas.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "workreports/WorkReportsWiring.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kEntradas = 2000;

struct Root {
    QTemporaryDir dir;
    QString obra = QString::fromStdString(bench_root::works(0));
    QString carpeta;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};

    Root()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        carpeta = bench_root::copyWithCostedWorks(dst, 10000, obra);
        data::Connection general(dst + QStringLiteral("General_fox"));
        data::Table saldos(general, QStringLiteral("Saldos.dbf"));
        saldos.open();
        saldos.lockTable();
        for (int i = 0; i < kEntradas; ++i) {
            saldos.append();
            saldos[QStringLiteral("TIPCUEN")].setAsString(i % 4 ? QStringLiteral("P") : QStringLiteral("X"));
            saldos[QStringLiteral("NUMAP")].setAsInteger(i % 4 ? 100000 + i : 0);
            saldos[QStringLiteral("CODI")].setAsString(QString::fromStdString(bench_root::code("", i % 500 + 1, 5)));
            saldos[QStringLiteral("OBRA")].setAsString(obra);
            saldos[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            saldos[QStringLiteral("CAP")].setAsString(QStringLiteral("%1").arg(i % 50 + 1, 2, 10, QLatin1Char('0')));
            saldos[QStringLiteral("IMPORTE")].setAsFloat(100 + i % 900);
            saldos[QStringLiteral("DATAFAC")].setValue(QDate(2024, 1, 1).addDays(i % 365));
            saldos[QStringLiteral("CONCEPTO")].setAsString(QStringLiteral("Factura de obra %1").arg(i + 1));
            saldos.post();
        }
        saldos.unlockTable();
        dm = std::make_unique<TDMGeneral>(dst, workreports::WireGeneral);
    }
    static Root &get()
    {
        static Root r;
        return r;
    }
};

bool g_abierta = false; // a cost window was opened in this process

template <class W>
std::unique_ptr<W> abre(Root &r)
{
    g_abierta = true;
    auto w = std::make_unique<W>(*r.dm);
    w->resize(1366, 700);
    w->PonObra(r.obra);
    w->show();
    QApplication::processEvents();
    return w;
}

void BM_FirstOpen(benchmark::State &state)
{
    Root &r = Root::get();
    if (g_abierta) {
        state.SkipWithError("run alone: another cost window was opened before in this process");
        return;
    }
    std::unique_ptr<QWidget> w; // closed after the timing
    for (auto _ : state) {
        if (state.range(0) == 0)
            w = abre<TFrmCosteFacturas>(r);
        else
            w = abre<TFrmCostePartidas>(r);
    }
}
BENCHMARK(BM_FirstOpen)->ArgName("window")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ByChaptersOpens(benchmark::State &state)
{
    Root &r = Root::get();
    for (auto _ : state) {
        std::unique_ptr<TFrmCosteFacturas> w = abre<TFrmCosteFacturas>(r);
        state.counters["chapters"] = w->NumCapitulos();
    }
}
BENCHMARK(BM_ByChaptersOpens)->Unit(benchmark::kMillisecond);

void BM_ByChaptersFollowsANode(benchmark::State &state)
{
    Root &r = Root::get();
    std::unique_ptr<TFrmCosteFacturas> w = abre<TFrmCosteFacturas>(r);
    QTreeWidgetItem *raiz = w->EstructuraTree->topLevelItem(0);
    if (!raiz || raiz->childCount() == 0) {
        state.SkipWithError("the works shows no chapters");
        return;
    }
    int i = 0;
    for (auto _ : state) {
        w->EstructuraTree->setCurrentItem(raiz->child(i++ % raiz->childCount()));
        QApplication::processEvents();
    }
    state.counters["entries"] = w->Facturas->recordCount();
}
BENCHMARK(BM_ByChaptersFollowsANode)->Unit(benchmark::kMillisecond);

void BM_ByItemsOpens(benchmark::State &state)
{
    Root &r = Root::get();
    for (auto _ : state) {
        std::unique_ptr<TFrmCostePartidas> w = abre<TFrmCostePartidas>(r);
        benchmark::DoNotOptimize(w->Costes().total());
    }
}
BENCHMARK(BM_ByItemsOpens)->Unit(benchmark::kMillisecond);

void BM_CostListingToPdf(benchmark::State &state)
{
    Root &r = Root::get();
    costs::OpcionesListadoCostes op;
    op.obra = r.obra;
    const costs::PeriodoListado periodo = costs::PeriodoListadoCostes({}, {}, std::nullopt);
    op.desde = periodo.desde;
    op.hasta = periodo.hasta;
    const report::ReportTemplate plantilla = bench::PlantillaServida("ListadoCostes.frf");
    for (auto _ : state) {
        data::Connection conn(r.carpeta);
        std::optional<reports::InformePresupuesto> inf = costs::PreparaListadoCostes(*r.dm->BravonettaGeneral, conn, op);
        if (!inf) {
            state.SkipWithError("no listing rows");
            return;
        }
        if (!bench::ListadoAPdf(state, *inf, plantilla))
            return;
    }
}
BENCHMARK(BM_CostListingToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
