// Walking a 60,000-row table through a dataset with two calculated fields and a lookup, as a
// listing or a grid does. Reports rows per second.
#include "data/Table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

static void BM_IterateWithCalcAndLookup(benchmark::State &state)
{
    QTemporaryDir dir;
    for (const char *f : {"BIG.dbf", "BIG.cdx"})
        QFile::copy(QStringLiteral(BV_FIXTURES_DIR "/xbase/") + f, dir.filePath(f));
    for (const char *f : {"BIG.dbf", "BIG.cdx"})
        QFile(dir.filePath(f)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    data::Connection conn(dir.path());
    data::Table lookup(conn, "BIG.dbf", "BigAux");
    lookup.setIndexFieldNames("CODI");
    lookup.open();
    data::Table t(conn, "big.DBF", "Big");
    t.setIndexName("NOM");
    t.addCalcField("DOBLE", data::FieldType::Currency);
    t.addCalcField("ANYO", data::FieldType::Integer);
    t.addLookupField("NOMBRE", data::FieldType::String, 50, "CODI", lookup, "CODI", "NOM");
    t.onCalcFields += [](data::Dataset &ds) {
        ds["DOBLE"].setAsCurrency(ds["NUM"].asCurrency() * 2.0);
        ds["ANYO"].setAsInteger(ds["FECHA"].asDateTime().year());
    };
    t.open();
    int64_t rows = 0;
    for (auto _ : state) {
        double sum = 0;
        for (t.first(); !t.eof(); t.next()) {
            sum += t["DOBLE"].asFloat() + t["ANYO"].asInteger() + t["NOMBRE"].asString().size();
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IterateWithCalcAndLookup)->Unit(benchmark::kMillisecond);

// A grid shown at the end of a long view: Last, the position, the count and the screenful of
// rows above the last one, on a view started again each time (as a refresh starts it).
static void BM_LastPositionAndScreen(benchmark::State &state)
{
    QTemporaryDir dir;
    for (const char *f : {"BIG.dbf", "BIG.cdx"}) {
        QFile::copy(QStringLiteral(BV_FIXTURES_DIR "/xbase/") + f, dir.filePath(f));
        QFile(dir.filePath(f)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    data::Connection conn(dir.path());
    data::Table t(conn, "BIG.dbf", "Big");
    t.setIndexName("NOM");
    t.open();
    int64_t screens = 0;
    for (auto _ : state) {
        t.refresh();
        t.last();
        const int pos = t.position();
        const int count = t.recordCount();
        double sum = pos;
        for (int r = std::max(0, count - 30); r < count; ++r)
            sum += t.valueAt(r, t["NUM"]).toDouble();
        benchmark::DoNotOptimize(sum);
        ++screens;
    }
    state.counters["screens/s"] = benchmark::Counter(double(screens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LastPositionAndScreen)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
