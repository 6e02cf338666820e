// Table-file throughput: filtered scan of the 60,000-row reference table, appends, memos.
//   ninja -C build-NAME xbase_dbf_bench && build-NAME/bench/xbase_dbf_bench

#include "xbase/Table.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace xbase;

namespace {

// Times a filtered scan, row appends and memo round trips on table files. scanBig and appendRows
// do the work for thin BM_ functions that only choose shared or exclusive access. Files that are
// written live in new directories from scratchDir, removed once their table is closed; the shared
// scan reads the fixture in place.
std::string scratchDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "bv_dbf_bench_XXXXXX").string();
    // mkdtemp fills in the X's within the string itself, so tmpl then names the new directory.
    if (!mkdtemp(tmpl.data()))
        std::abort();
    return tmpl;
}

// An exclusive open writes (it takes the file for itself), and the shared fixtures may be laid
// out read-only or belong to someone else: the exclusive scan runs on a copy of its own.
struct ScratchCopy {
    std::string dir, dbf;
    explicit ScratchCopy(const std::string &name)
    {
        dir = scratchDir();
        dbf = dir + "/" + name;
        std::filesystem::copy_file(std::string(BV_FIXTURES_DIR) + "/xbase/" + name, dbf);
        std::filesystem::permissions(dbf, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    ~ScratchCopy() { std::filesystem::remove_all(dir); }
};

void scanBig(benchmark::State &state, bool shared)
{
    OpenOptions o;
    o.readOnly = shared;
    o.exclusive = !shared;
    // Stays empty in the shared scan, where the path below does not touch it.
    std::unique_ptr<ScratchCopy> copy;
    if (!shared)
        copy = std::make_unique<ScratchCopy>("BIG.dbf");
    auto t = Table::open(shared ? std::string(BV_FIXTURES_DIR) + "/xbase/BIG.dbf" : copy->dbf, o);
    // Field names are resolved once, before the loop, so the name search is not timed per record.
    const FieldDesc &num = t->schema()[size_t(t->schema().indexOf("NUM"))];
    const FieldDesc &fecha = t->schema()[size_t(t->schema().indexOf("FECHA"))];
    const int32_t since = dateToJulian(2000, 1, 1);
    int64_t rows = 0;
    for (auto _ : state) {
        t->refresh();
        size_t hits = 0;
        const uint32_t n = t->recordCount();
        for (uint32_t r = 1; r <= n; ++r) {
            const uint8_t *rec = t->record(r);
            // The first byte of a DBF record is its deletion mark, '*' when deleted.
            if (rec[0] == '*')
                continue;
            // NUM > 0 AND FECHA >= 01/01/2000, over typed values.
            Value v = readField(num, rec);
            if (v.isNull() || v.toDouble() <= 0)
                continue;
            Value d = readField(fecha, rec);
            if (!d.isNull() && d.julian() >= since)
                ++hits;
        }
        benchmark::DoNotOptimize(hits);
        // Counts every record visited, deleted and rejected ones too, so the rate is scan speed
        // and not hits.
        rows += n;
    }
    state.SetItemsProcessed(rows);
    t.reset(); // closed before its copy goes
}

void BM_ScanBigFilteredShared(benchmark::State &state) { scanBig(state, true); }
void BM_ScanBigFilteredExclusive(benchmark::State &state) { scanBig(state, false); }

// Each iteration fills a table of its own. Creating, opening, closing and deleting it fall outside
// the timed part, so work left until the close is not in the figure.
void appendRows(benchmark::State &state, bool exclusive)
{
    const int rows = 100000;
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = scratchDir();
        Table::create(dir + "/Alta.dbf",
                      "CODIGO,CHARACTER,15,0;NOMBRE,CHARACTER,50,0;IMPORTE,NUMERIC,12,2;FECHA,DATE,8,0;", 0);
        OpenOptions o;
        o.exclusive = exclusive;
        auto t = Table::open(dir + "/Alta.dbf", o);
        auto rec = t->blankRecord();
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i) {
            // One buffer serves all rows: row 5 gets CODIGO "5", IMPORTE 1.25 and FECHA 2451550,
            // while NOMBRE (field 1) stays blank. The dates start over every 3000 rows.
            t->setValue(rec.data(), 0, Value::fromString(std::to_string(i)));
            t->setValue(rec.data(), 2, Value::fromDouble(i * 0.25));
            t->setValue(rec.data(), 3, Value::fromDate(2451545 + i % 3000));
            t->append(rec.data());
        }
        state.PauseTiming();
        t.reset();
        std::filesystem::remove_all(dir);
        // The timer must be running again here, because the next iteration begins by pausing it.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_Append100kExclusive(benchmark::State &state) { appendRows(state, true); }
void BM_Append100kShared(benchmark::State &state) { appendRows(state, false); }

// Appends 5000 rows with the same memo text of range(0) characters, then reads every memo back
// through the same open table, in one timed stretch.
void BM_MemoWriteRead(benchmark::State &state)
{
    const int rows = 5000;
    const std::string text(size_t(state.range(0)), 'm');
    for (auto _ : state) {
        state.PauseTiming();
        std::string dir = scratchDir();
        Table::create(dir + "/Memo.dbf", "ID,INTEGER,4,0;NOTA,MEMO,10,0;", 64);
        auto t = Table::open(dir + "/Memo.dbf");
        auto rec = t->blankRecord();
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i) {
            t->setValue(rec.data(), 1, Value::fromString(text));
            t->append(rec.data());
        }
        size_t total = 0;
        for (uint32_t r = 1; r <= t->recordCount(); ++r)
            total += t->value(r, 1).text().size();
        benchmark::DoNotOptimize(total);
        state.PauseTiming();
        t.reset();
        std::filesystem::remove_all(dir);
        state.ResumeTiming();
    }
    // Each row counts twice, once written and once read: 10,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * rows * 2);
}

} // namespace

BENCHMARK(BM_ScanBigFilteredShared)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanBigFilteredExclusive)->Unit(benchmark::kMillisecond);
// The count is fixed because paused setup does not show in the measured time by which the library
// would otherwise choose it; 3 iterations append 300,000 rows.
BENCHMARK(BM_Append100kExclusive)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Append100kShared)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MemoWriteRead)->Arg(100)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
