// Reading FIEBDC-3 files into a budget, and reading them and writing them into a works
// folder's tables: the largest sample and a generated 20 MB price base.
// Target: 20 MB/s or more. Peak memory is reported from getrusage (whole process).
#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "works/FiebdcImport.h"
#include "works/FiebdcReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

QByteArray sampleBytes()
{
    QFile f(QStringLiteral(BV_FIXTURES_DIR "/bc3/presto7_fiebdc95_murcia5.bc3"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A price base as the published ones are laid out: chapters and sub-chapters of unit prices,
// each with its long text, its decomposition into basic prices and a measurement.
QByteArray priceBase(qsizetype target)
{
    QByteArray out;
    out.reserve(target + 4096);
    out += "~V|Generador|FIEBDC-3/2016\\01012024|Banco||ANSI|Base de precios|1|\r\n";
    out += "~K|\\2\\3\\3\\2\\2\\2\\2\\EUR\\|0\\13\\6\\\\21|\\2\\\\\\3\\\\2\\2\\2\\\\2\\3\\EUR\\||\r\n";
    out += "~C|BASE##||Base de precios de la construcci\xF3n||010124|0|\r\n";
    for (int b = 0; b < 300; ++b) {
        const QByteArray code = "B" + QByteArray::number(b).rightJustified(5, '0');
        out += "~C|" + code + "|h|Oficial de primera de obra civil " + QByteArray::number(b) + "|"
               + QByteArray::number(15 + b % 40) + ".37|010124|" + QByteArray::number(1 + b % 3) + "|\r\n";
    }
    QByteArray rootList;
    int chapter = 0;
    while (out.size() < target) {
        const QByteArray cap = QByteArray::number(++chapter).rightJustified(3, '0');
        rootList += cap + "#\\1\\1\\";
        out += "~C|" + cap + "#||Cap\xEDtulo " + cap + "||010124||\r\n";
        QByteArray capList;
        for (int s = 1; s <= 10 && out.size() < target; ++s) {
            const QByteArray sub = cap + "." + QByteArray::number(s).rightJustified(2, '0');
            capList += sub + "#\\1\\1\\";
            out += "~C|" + sub + "#||Subcap\xEDtulo " + sub + "||010124||\r\n";
            QByteArray subList;
            for (int i = 1; i <= 40; ++i) {
                const QByteArray item = sub + "." + QByteArray::number(i).rightJustified(3, '0');
                subList += item + "\\1\\" + QByteArray::number(i) + ".25\\";
                out += "~C|" + item + "|m2|Solera de hormig\xF3n HA-25/B/20/IIa de " + QByteArray::number(i)
                       + " cm de espesor|" + QByteArray::number(100 + i) + ".45|010124|0|\r\n";
                out += "~T|" + item + "|Solera de hormig\xF3n armado HA-25/B/20/IIa fabricado en central y "
                       "vertido desde cami\xF3n, extendido y vibrado manual, con malla electrosoldada ME "
                       "20x20 \xD8 5-5 B 500 T 6x2,20 UNE-EN 10080 sobre separadores homologados, "
                       "incluso juntas de retracci\xF3n.|\r\n";
                out += "~D|" + item + "|";
                for (int k = 0; k < 4; ++k)
                    out += "B" + QByteArray::number((i * 7 + k * 31) % 300).rightJustified(5, '0') + "\\1\\0."
                           + QByteArray::number(100 + k * 37) + "\\";
                out += "|\r\n";
                out += "~M|" + sub + "#\\" + item + "|1\\" + QByteArray::number(i) + "\\|" + QByteArray::number(i)
                       + ".25|\\Zona norte\\1\\" + QByteArray::number(i) + "\\0.5\\\\\\Zona sur\\2\\\\\\\\|\r\n";
            }
            out += "~D|" + sub + "#|" + subList + "|\r\n";
        }
        out += "~D|" + cap + "#|" + capList + "|\r\n";
    }
    out += "~D|BASE##|" + rootList + "|\r\n";
    return out;
}

void readBytes(benchmark::State &state, const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        state.SkipWithError("no input");
        return;
    }
    size_t items = 0;
    for (auto _ : state) {
        FiebdcBudget b = FiebdcReader::Read(bytes, QStringLiteral("bench.bc3"));
        items = size_t(b.itemCount());
        benchmark::DoNotOptimize(b.total());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["MB"] = double(bytes.size()) / 1e6;
    state.counters["items"] = double(items);
    state.counters["peak_rss_MB"] = peakMegabytes();
}

void BM_ReadLargestSample(benchmark::State &state)
{
    static const QByteArray bytes = sampleBytes();
    readBytes(state, bytes);
}

void BM_ReadPriceBase20MB(benchmark::State &state)
{
    static const QByteArray bytes = priceBase(20 * 1000 * 1000);
    readBytes(state, bytes);
}

// Read and import into a fresh works folder each time (the folder is made outside the timer).
void importBytes(benchmark::State &state, const QByteArray &bytes)
{
    if (bytes.isEmpty()) {
        state.SkipWithError("no input");
        return;
    }
    size_t rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        const QString folder = dir->path() + QStringLiteral("/Obra");
        QDir().mkpath(folder);
        RebuildObra(folder, {}, false);
        {
            data::Connection c(folder);
            works::FiebdcImportTables t(c);
            t.open();
            works::FiebdcImportOptions o;
            o.version = QStringLiteral("1.0");
            state.ResumeTiming();
            const FiebdcBudget b = FiebdcReader::Read(bytes, QStringLiteral("bench.bc3"));
            const works::FiebdcImportResult r = works::ImportaPresupuestoFIEBDC(t, QStringLiteral("BENCH"), b, o);
            state.PauseTiming();
            rows = size_t(1 + r.chapters + r.items + r.measurementLines + r.decompositionLines);
        }
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["MB"] = double(bytes.size()) / 1e6;
    state.counters["rows"] = double(rows);
    state.counters["peak_rss_MB"] = peakMegabytes();
}

void BM_ImportLargestSample(benchmark::State &state)
{
    static const QByteArray bytes = sampleBytes();
    importBytes(state, bytes);
}

void BM_ImportPriceBase20MB(benchmark::State &state)
{
    static const QByteArray bytes = priceBase(20 * 1000 * 1000);
    importBytes(state, bytes);
}

} // namespace

BENCHMARK(BM_ReadLargestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPriceBase20MB)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportLargestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPriceBase20MB)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
