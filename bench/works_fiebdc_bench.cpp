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

#include "PeakMemory.h"

namespace {

QByteArray sampleBytes()
{
    QFile f(QStringLiteral(BV_FIXTURES_DIR "/bc3/presto7_fiebdc95_murcia5.bc3"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// A price base as the published ones are laid out: chapters and sub-chapters of unit prices,
// each with its long text, its decomposition into basic prices and a measurement.
// Written a chapter at a time through `emit`, so that a large base need not be held whole.
template <class Emit> void priceBase(qsizetype target, Emit &&emit)
{
    QByteArray out;
    qsizetype written = 0;
    const auto size = [&] { return written + out.size(); };
    const auto flush = [&] {
        emit(out);
        written += out.size();
        out.clear();
    };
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
    while (size() < target) {
        const QByteArray cap = QByteArray::number(++chapter).rightJustified(3, '0');
        rootList += cap + "#\\1\\1\\";
        out += "~C|" + cap + "#||Cap\xEDtulo " + cap + "||010124||\r\n";
        QByteArray capList;
        for (int s = 1; s <= 10 && size() < target; ++s) {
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
        flush();
    }
    out += "~D|BASE##|" + rootList + "|\r\n";
    flush();
}

QByteArray priceBase(qsizetype target)
{
    QByteArray bytes;
    bytes.reserve(target + (1 << 20));
    priceBase(target, [&](const QByteArray &chunk) { bytes += chunk; });
    return bytes;
}

// The generated base of `megabytes` MB as a file, made once per size.
QString priceBaseFile(int megabytes)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("base%1.bc3").arg(megabytes));
    if (!QFile::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        priceBase(qsizetype(megabytes) * 1000 * 1000, [&](const QByteArray &chunk) { f.write(chunk); });
    }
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
BENCHMARK(BM_ImportLargestSample)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPriceBase)->ArgName("MB")->Arg(20)->Arg(40)->Arg(80)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
