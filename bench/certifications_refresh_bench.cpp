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

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

#include "CertificationWorks.h"

namespace {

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

void copyFolder(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &f : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + "/" + f);
        QFile::copy(from + "/" + f, to + "/" + f);
    }
}

// What the run left in the certification tables (their records, headers aside: they carry the
// date and change counter) and the amount of certification 1, printed once per size so that
// two builds can be compared row for row.
void huella(TDMObra &dm, const QString &folder, int partidas)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const char *tabla : {"CODCERT.DBF", "RESCERT.DBF", "MEDICERT.DBF"})
        for (const QString &nombre : QDir(folder).entryList(QDir::Files))
            if (nombre.compare(QLatin1String(tabla), Qt::CaseInsensitive) == 0) {
                QFile f(QDir(folder).filePath(nombre));
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = f.readAll();
                const int cabecera = bytes.size() >= 10 ? uchar(bytes[8]) | uchar(bytes[9]) << 8 : 0;
                h.addData(QByteArrayView(bytes.constData() + cabecera, bytes.size() - cabecera));
            }
    const auto importe = certifications::CalculaImporteCertificacion(dm, "0001", 1);
    std::fprintf(stderr, "items=%d huella=%s neto=%.2f importe=%.2f\n", partidas, h.result().toHex().left(16).constData(),
                 importe.netoOrigen, importe.importe);
}

// The works folders, built once per size and kind and copied for each run.
QString plantilla(bool conCertificacion, int partidas)
{
    static QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("plantilla%1-%2").arg(int(conCertificacion)).arg(partidas));
    if (!QDir(folder).exists())
        bench::buildCertificationWorks(folder, conCertificacion, partidas);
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
        if (n == 1)
            huella(*dm, folder, partidas);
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
