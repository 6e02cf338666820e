// Reading FIEBDC-3 files into a budget, and reading them and writing them into a works
// folder's tables: the largest sample and generated price bases of 20, 40 and 80 MB, and the
// import of a 100 MB one. Goals: the import of the 20 MB base at 30 MB/s or more, with no
// more than 3 bytes of memory per byte of file (counter mem_per_byte: the peak resident
// memory the import adds, over the file's size), and a 100 MB base imported.
#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "works/FiebdcImport.h"
#include "works/FiebdcReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "PeakMemory.h"
#include "PriceBase.h"

namespace {

QByteArray sampleBytes()
{
    QFile f(QStringLiteral(BV_FIXTURES_DIR "/bc3/presto7_fiebdc95_murcia5.bc3"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QByteArray priceBase(qsizetype target)
{
    QByteArray bytes;
    bytes.reserve(target + (1 << 20));
    bench::priceBase(target, [&](const QByteArray &chunk) { bytes += chunk; });
    return bytes;
}

// The generated base of `megabytes` MB as a file, made once per size.
QString priceBaseFile(int megabytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("base%1.bc3").arg(megabytes));
    if (!QFile::exists(path) && !bench::writePriceBase(path, megabytes))
        return {};
    return path;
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
}

void BM_ReadLargestSample(benchmark::State &state)
{
    static const QByteArray bytes = sampleBytes();
    readBytes(state, bytes);
}

void BM_ReadPriceBase(benchmark::State &state)
{
    const QByteArray bytes = priceBase(state.range(0) * 1000 * 1000);
    readBytes(state, bytes);
}

// Read from its file and import into a fresh works folder each time, as "&Importar" does (the
// folder is made outside the timer).
void importFile(benchmark::State &state, const QString &path)
{
    const qint64 fileSize = QFileInfo(path).size();
    if (fileSize <= 0) {
        state.SkipWithError("no input");
        return;
    }
    size_t rows = 0;
    double added = 0;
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
            // Memory the previous runs gave back stays with the process unless it is returned
            // here: the next run would reuse it without raising the peak.
            malloc_trim(0);
            const double before = bench::residentMemoryMB();
            bench::resetPeakMemory();
            state.ResumeTiming();
            const works::FiebdcImportResult r = works::ImportaFicheroFIEBDC(t, QStringLiteral("BENCH"), path, o);
            state.PauseTiming();
            added = std::max(added, bench::peakMemoryMB() - before);
            rows = size_t(1 + r.chapters + r.items + r.measurementLines + r.decompositionLines);
        }
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize);
    state.counters["MB"] = double(fileSize) / 1e6;
    state.counters["rows"] = double(rows);
    state.counters["added_MB"] = added;
    state.counters["mem_per_byte"] = added * 1024 * 1024 / double(fileSize);
}

void BM_ImportLargestSample(benchmark::State &state)
{
    importFile(state, QStringLiteral(BV_FIXTURES_DIR "/bc3/presto7_fiebdc95_murcia5.bc3"));
}

void BM_ImportPriceBase(benchmark::State &state)
{
    importFile(state, priceBaseFile(int(state.range(0))));
}

} // namespace

BENCHMARK(BM_ReadLargestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPriceBase)->ArgName("MB")->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->Iterations(3);
// The import writes its tables in threads of their own: the rate is the wall clock's and the
// CPU column counts every thread.
BENCHMARK(BM_ImportLargestSample)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_ImportPriceBase)
    ->ArgName("MB")
    ->Arg(20)
    ->Arg(40)
    ->Arg(80)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK_MAIN();
