// Recalculating budgets of 10,000, 20,000 and 40,000 items in 100 chapters, each item with three decomposition
// lines, on a works folder built from the descriptors. Each run works on a fresh copy of the
// folder, so every item and chapter is really rewritten.
#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "works/TDMObraRecalculo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <sys/resource.h>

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
    data::Table lineas(con, "DESCOMP.DBF", "Descompuesto");
    presup.open();
    lineas.open();
    presup.lockTable();
    lineas.lockTable();
    auto row = [&](int nivel, const QString &master, const QString &codigo, double orden, const QString &subcap, double cant) {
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
        presup.post();
    };
    row(0, "00", "00", 0, "0000", 1);
    for (int c = 1; c <= kCapitulos; ++c) {
        const QString cap = code(c, 2);
        row(1, "00", cap, c * 10, "0000", 1);
        for (int i = 1; i <= partidasPorCapitulo; ++i) {
            const QString subcap = code(i, 4);
            row(9, cap, "P" + cap + subcap, i * 10, subcap, 1 + i % 7);
            for (int l = 0; l < 3; ++l) {
                lineas.append();
                lineas["NPRE"].setAsString("332/2014");
                lineas["NUMPRE"].setAsString("0001");
                lineas["MASTER"].setAsString(cap);
                lineas["SUBCAP"].setAsString(subcap);
                lineas["ORDEN"].setAsFloat((l + 1) * 10);
                lineas["TIPO"].setAsString(QString::number(l));
                lineas["CODIGO"].setAsString("R" + code(l + 1, 3));
                lineas["CANT"].setAsFloat(1.5 + l);
                lineas["FACTOR"].setAsFloat(l == 1 ? 2 : 0);
                lineas["PRECIO"].setAsFloat(10 + i % 13);
                lineas["PCOST"].setAsFloat(8 + i % 11);
                lineas.post();
            }
        }
    }
    lineas.unlockTable();
    presup.unlockTable();
}

// Read system calls of this process so far (/proc/self/io), to count what a run reads.
double readCalls()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("syscr:"))
            return line.mid(6).trimmed().toDouble();
    return 0;
}

// Pages of memory this process was given so far: on a virtual machine each new page costs as
// much as a small system call, so what a run holds counts.
double pagesTaken()
{
    struct rusage u {};
    ::getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt);
}

// The files keep their times: the recalculation meets the folder as the program left it. (A
// table whose time is not the one its index noted is checked against the index first, a pass
// over it, as another program may have changed it in place.)
void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + "/" + f);
        QFile::copy(from + "/" + f, to + "/" + f);
        // To the nanosecond, as the index notes it.
        std::error_code e;
        std::filesystem::last_write_time((to + "/" + f).toStdString(),
                                         std::filesystem::last_write_time((from + "/" + f).toStdString(), e), e);
    }
}

} // namespace

static void BM_RecalculateBudget(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString plantilla = dir.filePath("plantilla");
    buildWorks(plantilla, int(state.range(0)));
    int run = 0;
    double reads = 0, pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = dir.filePath(QStringLiteral("obra%1").arg(run++));
        copyFolder(plantilla, folder);
        const double before = readCalls(), pagesBefore = pagesTaken();
        state.ResumeTiming();
        works::RecalculaPresupuesto(folder, "332/2014", "0001", {});
        state.PauseTiming();
        reads += readCalls() - before;
        pages += pagesTaken() - pagesBefore;
        state.ResumeTiming();
    }
    state.counters["items"] = double(state.range(0));
    // Read system calls of one recalculation: about one per row is the goal.
    state.counters["reads"] = reads / double(std::max(run, 1));
    // Pages of memory one recalculation was given.
    state.counters["pages"] = pages / double(std::max(run, 1));
}
BENCHMARK(BM_RecalculateBudget)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
