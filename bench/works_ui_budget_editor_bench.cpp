// The budget window on budgets of 10,000, 20,000 and 40,000 items in 100 chapters with three
// lines per item (two measurement lines and one decomposition line), on a works folder built from the
// descriptors: opening the window with its tree, moving to the next item with the line grids
// refreshed, and typing a quantity and posting the item (the module's rules then rewrite the
// chapter's totals and the tree node).
#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBGrid.h"
#include "works/TDMObra.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCapitulos = 100;

QString code(int n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

void buildWorks(const QString &folder, int partidas)
{
    const int partidasPorCapitulo = partidas / kCapitulos;
    QDir().mkpath(folder);
    RebuildObra(folder, {}, false);
    data::Connection con(folder);
    data::Table presup(con, "CODPRE.DBF", "Presup");
    data::Table med(con, "MEDIC.DBF", "Medicion");
    data::Table lineas(con, "DESCOMP.DBF", "Descompuesto");
    presup.open();
    med.open();
    lineas.open();
    for (data::Table *t : {&presup, &med, &lineas})
        t->lockTable();
    auto row = [&](int nivel, const QString &master, const QString &codigo, double orden, const QString &subcap,
                   double cant, const QString &denom) {
        presup.append();
        presup["NOBRA"].setAsString("332/2014");
        presup["NUMPRE"].setAsString("0001");
        presup["NIVEL"].setAsInteger(nivel);
        presup["MASTER"].setAsString(master);
        presup["CODIGO"].setAsString(codigo);
        presup["CAP"].setAsString(nivel == 9 ? master : codigo.left(3));
        presup["SUBCAP"].setAsString(subcap);
        presup["ORDEN"].setAsFloat(orden);
        presup["CANT"].setAsFloat(cant);
        presup["PREMOB"].setAsFloat(nivel == 9 ? 12.5 : 0);
        presup["DENOMPRE"].setAsString(denom);
        presup.post();
    };
    row(0, "00", "00", 0, "0000", 1, "Edificio de viviendas");
    for (int c = 1; c <= kCapitulos; ++c) {
        const QString cap = code(c, 2);
        row(1, "00", cap, c * 10, "0000", 1, "Capitulo " + cap);
        for (int i = 1; i <= partidasPorCapitulo; ++i) {
            const QString subcap = code(i, 4);
            row(9, cap, "P" + cap + subcap, i * 10, subcap, 3, "Partida " + cap + "." + subcap);
            for (int l = 0; l < 2; ++l) {
                med.append();
                med["NPRE"].setAsString("332/2014");
                med["NUMPRE"].setAsString("0001");
                med["MASTER"].setAsString(cap);
                med["SUBCAP"].setAsString(subcap);
                med["ORDEN"].setAsFloat((l + 1) * 10);
                med["DESC"].setAsString("Planta " + QString::number(l));
                med["CANT"].setAsFloat(1.5);
                med.post();
            }
            lineas.append();
            lineas["NPRE"].setAsString("332/2014");
            lineas["NUMPRE"].setAsString("0001");
            lineas["MASTER"].setAsString(cap);
            lineas["SUBCAP"].setAsString(subcap);
            lineas["ORDEN"].setAsFloat(10);
            lineas["TIPO"].setAsString("1");
            lineas["CODIGO"].setAsString("MO001");
            lineas["CANT"].setAsFloat(1);
            lineas["PRECIO"].setAsFloat(12.5);
            lineas.post();
        }
    }
    for (data::Table *t : {&presup, &med, &lineas})
        t->unlockTable();
}

struct Budget {
    QTemporaryDir dir;
    std::unique_ptr<TDMObra> dm;
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};
    explicit Budget(int partidas)
    {
        buildWorks(dir.filePath("obra"), partidas);
        dm = std::make_unique<TDMObra>();
        dm->setObjectName("cObra");
        dm->Conecta(dir.filePath("obra"));
        dm->OpenTables();
    }
};

// One budget per size, built when first asked for; a larger one replaces a smaller one, so
// that the process holds one works module at a time.
Budget &budget(int partidas)
{
    static std::unique_ptr<Budget> b;
    static int size = 0;
    if (!b || size != partidas) {
        b.reset();
        b = std::make_unique<Budget>(partidas);
        size = partidas;
    }
    return *b;
}

// The chapter node of the middle of the budget, shown.
QTreeWidgetItem *showChapter(TFrmPresup &w)
{
    QTreeWidgetItem *root = w.EstructuraTree->topLevelItem(0);
    QTreeWidgetItem *chapter = root->child(root->childCount() / 2);
    w.EstructuraTree->setCurrentItem(chapter);
    return chapter;
}

void readModel(DBGrid *g)
{
    DatasetModel *m = g->Model();
    qsizetype chars = 0;
    for (int r = 0; r < std::min(m->rowCount(), 30); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            chars += m->data(m->index(r, c)).toString().size();
    benchmark::DoNotOptimize(chars);
}

} // namespace

static void BM_OpenWindowWithTree(benchmark::State &state)
{
    Budget &b = budget(int(state.range(0)));
    for (auto _ : state) {
        auto w = std::make_unique<TFrmPresup>();
        w->resize(1366, 700);
        w->Enlaza(b.dm.get());
        benchmark::DoNotOptimize(w->EstructuraTree->topLevelItemCount());
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = double(state.range(0));
}
BENCHMARK(BM_OpenWindowWithTree)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_NextItemWithGrids(benchmark::State &state)
{
    Budget &b = budget(int(state.range(0)));
    TFrmPresup w;
    w.resize(1366, 700);
    w.Enlaza(b.dm.get());
    showChapter(w);
    data::Table &p = *b.dm->Presup;
    p.first();
    for (auto _ : state) {
        p.next();
        if (p.eof())
            p.first();
        readModel(w.PartidasGrid);
        readModel(w.MedicionesGrid);
        readModel(w.DescompuestoGrid);
    }
}
BENCHMARK(BM_NextItemWithGrids)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Repetitions(1)->Iterations(200);

static void BM_TypeQuantityAndPost(benchmark::State &state)
{
    Budget &b = budget(int(state.range(0)));
    TFrmPresup w;
    w.resize(1366, 700);
    w.Enlaza(b.dm.get());
    showChapter(w);
    data::Table &p = *b.dm->Presup;
    p.first();
    // The first quantity typed on an item with measurement lines asks whether to delete them;
    // the user says yes, and the later posts are plain quantity changes.
    b.answers.answer(data::Answer::Yes);
    int n = 0;
    for (auto _ : state) {
        p.edit();
        p.fieldByName("CANT").setText(QString::number(2 + (n++ % 5)));
        p.post();
        readModel(w.PartidasGrid);
    }
}
BENCHMARK(BM_TypeQuantityAndPost)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(100);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
