// Refresh and recalculation of the certification of budgets of 10,000, 20,000 and 40,000 items
// in 100 chapters (goal: refresh and recalculation <= 1 s at 20,000 items, linear beyond),
// on a works folder built from the descriptors: the certification in step with the budget, the
// quantities of one certification typed on one item in ten, and the prices of one item in ten changed
// in the budget since. Each run works on a fresh copy of the folder. A second benchmark times
// the first build of the certification tree (every row appended).
#include "certifications/CertificacionPresupuesto.h"
#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/TDMObra.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kCapitulos = 100;
const QString kObra = QStringLiteral("332/2014");

QString code(int n, int width)
{
    return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Yes to every question; progress never cancelled.
struct Si : data::Prompt {
    struct P : data::Progress {
        void setMaximum(int) override {}
        void setPosition(int) override {}
        void setText(const QString &) override {}
        bool cancelled() override { return false; }
    };
    data::Answer message(data::MessageKind, const QString &, const QString &, data::Buttons) override { return data::Answer::Yes; }
    std::unique_ptr<data::Progress> beginProgress(const QString &, int) override { return std::make_unique<P>(); }
};

void buildWorks(const QString &folder, bool conCertificacion, int partidas)
{
    const int partidasPorCapitulo = partidas / kCapitulos;
    QDir().mkpath(folder);
    RebuildObra(folder, {}, false);
    data::Connection con(folder);
    data::Table presup(con, "CODPRE.DBF", "Presup");
    data::Table cert(con, "CODCERT.DBF", "Certific");
    data::Table res(con, "RESCERT.dbf", "ResCert");
    presup.open();
    cert.open();
    res.open();
    presup.lockTable();
    cert.lockTable();
    res.lockTable();
    auto row = [&](int nivel, const QString &master, const QString &codigo, double orden, const QString &subcap, double cant,
                   double premob) {
        for (data::Table *t : {&presup, &cert}) {
            if (t == &cert && !conCertificacion)
                continue;
            t->append();
            (*t)["NOBRA"].setAsString(kObra);
            (*t)["NUMPRE"].setAsString("0001");
            (*t)["NIVEL"].setAsInteger(nivel);
            (*t)["MASTER"].setAsString(master);
            (*t)["CODIGO"].setAsString(codigo);
            (*t)["CAP"].setAsString(nivel == 9 ? master : codigo.left(3));
            (*t)["SUBCAP"].setAsString(subcap);
            (*t)["ORDEN"].setAsFloat(orden);
            (*t)["DENOMPRE"].setAsString("Partida " + codigo);
            (*t)["PREMOB"].setAsFloat(premob);
            (*t)["MEDAUX"].setAsFloat(2);
            if (t == &presup)
                (*t)["CANT"].setAsFloat(cant);
            else
                (*t)["CANTCERT"].setAsFloat(nivel < 9 ? 1 : 0);
            t->post();
        }
    };
    row(0, "", "0001", 0, "0000", 1, 0);
    for (int c = 1; c <= kCapitulos; ++c) {
        const QString cap = code(c, 2);
        row(1, "00", cap, c * 10, "0000", 1, 0);
        for (int i = 1; i <= partidasPorCapitulo; ++i) {
            const QString subcap = code(i, 4);
            row(9, cap, "P" + cap + subcap, i * 10, subcap, 1 + i % 7, 10 + i % 13);
            if (conCertificacion && i % 10 == 0) {
                res.append();
                res["NOBRA"].setAsString(kObra);
                res["NUMPRE"].setAsString("0001");
                res["MASTER"].setAsString(cap);
                res["CAP"].setAsString(cap);
                res["SUBCAP"].setAsString(subcap);
                res["NIVEL"].setAsInteger(9);
                res["ORDEN"].setAsFloat(i * 10);
                res["NUMCERT"].setAsInteger(1);
                res["CANT"].setAsFloat(1);
                res.post();
            }
        }
    }
    res.unlockTable();
    cert.unlockTable();
    presup.unlockTable();
    if (!conCertificacion)
        return;
    // The budget moved on: new prices on one item in ten.
    presup.lockTable();
    int n = 0;
    for (presup.first(); !presup.eof(); presup.next())
        if (presup["NIVEL"].asInteger() == 9 && ++n % 10 == 5) {
            presup.edit();
            presup["PREMOB"].setAsFloat(presup["PREMOB"].asFloat() + 1);
            presup.post();
        }
    presup.unlockTable();
}

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + "/" + f);
        QFile::copy(from + "/" + f, to + "/" + f);
    }
}

// The works folders, built once per size and kind and copied for each run.
QString plantilla(bool conCertificacion, int partidas)
{
    static QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("plantilla%1-%2").arg(int(conCertificacion)).arg(partidas));
    if (!QDir(folder).exists())
        buildWorks(folder, conCertificacion, partidas);
    return folder;
}

void run(benchmark::State &state, bool conCertificacion, bool recalcula)
{
    Si si;
    data::PromptScope scope(si);
    QTemporaryDir dir;
    const int partidas = int(state.range(0));
    const QString plantilla = ::plantilla(conCertificacion, partidas);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = dir.filePath(QStringLiteral("obra%1").arg(n++));
        copyFolder(plantilla, folder);
        auto dm = std::make_unique<TDMObra>();
        dm->Conecta(folder);
        state.ResumeTiming();
        certifications::ActualizaArbol(*dm, "0001");
        if (recalcula)
            certifications::RecalculaCertificacion(*dm, "0001");
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
    state.counters["items"] = partidas;
}

} // namespace

static void BM_RefreshAndRecalculateCertification(benchmark::State &state)
{
    run(state, true, true);
}
BENCHMARK(BM_RefreshAndRecalculateCertification)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_RefreshCertification(benchmark::State &state)
{
    run(state, true, false);
}
BENCHMARK(BM_RefreshCertification)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_FirstBuildOfCertification(benchmark::State &state)
{
    run(state, false, false);
}
BENCHMARK(BM_FirstBuildOfCertification)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
