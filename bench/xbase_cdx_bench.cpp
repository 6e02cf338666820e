// Index speed on the 60,000-row reference table: random seeks on a table opened shared,
// appends with 5 tags maintained, reindex of 5 tags, range scans; each beside the same
// work on a plain in-memory sorted array of the same keys.

#include "xbase/Index.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>

using namespace xbase;
namespace fs = std::filesystem;

namespace {

// Times seeks, appends, reindexing and range scans on an indexed table, and sets each beside
// similar work on keys held in memory. The table is a private copy of BIG and its index, made on
// first use and shared by the whole run, so a reindex rewrites the copy and not the fixture. Each
// benchmark opens its own handle and prepares its keys or rows before the timed loop.
struct BigCopy {
    fs::path dir;
    std::string dbf;
    BigCopy()
    {
        // The process id keeps two simultaneous runs from sharing, and deleting, one directory.
        dir = fs::temp_directory_path() / ("bv_cdx_bench_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        for (const char *ext : {".dbf", ".cdx"}) {
            fs::copy_file(fs::path(BV_FIXTURES_DIR) / "xbase" / (std::string("BIG") + ext), dir / (std::string("BIG") + ext),
                          fs::copy_options::overwrite_existing);
            fs::permissions(dir / (std::string("BIG") + ext), fs::perms::owner_read | fs::perms::owner_write);
        }
        dbf = (dir / "BIG.dbf").string();
    }
    ~BigCopy() { fs::remove_all(dir); }
};

// Built on the first call and destroyed at normal exit, which deletes the directory; the
// benchmarks' tables are locals, closed by then.
BigCopy &big()
{
    static BigCopy b;
    return b;
}

// Every key of `tag`, in record order.
std::vector<std::string> keysOf(Table &t, IndexTag &tag)
{
    std::vector<std::string> keys;
    // Record numbers start at 1, so the key of record r lands at keys[r - 1].
    for (uint32_t r = 1; r <= t.recordCount(); ++r)
        keys.push_back(tag.keyOf({&t.schema(), t.record(r), r}));
    return keys;
}

// Argument 0 seeks on the CODI tag, 1 on NOM. The keys are computed from the table's own records,
// so a seek that finds nothing means that index and table disagree, and the run is reported as an
// error.
void BM_SeekRandomShared(benchmark::State &state)
{
    IndexedTable t = openIndexed(big().dbf, {});
    IndexTag &tag = t.index->tag(state.range(0) ? "NOM" : "CODI");
    std::vector<std::string> keys = keysOf(*t.table, tag);
    // The fixed seed gives BM_SeekRandomSortedArray the same sequence of lookups.
    std::mt19937 rng(1);
    std::shuffle(keys.begin(), keys.end(), rng);
    CdxCursor c(tag.cdx());
    size_t i = 0, found = 0;
    for (auto _ : state) {
        found += c.seek(keys[i]);
        benchmark::DoNotOptimize(c.recno());
        if (++i == keys.size())
            i = 0;
    }
    if (found != size_t(state.iterations()))
        state.SkipWithError("a seek missed its key");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeekRandomShared)->Arg(0)->Arg(1)->ArgName("nom");

void BM_SeekRandomSortedArray(benchmark::State &state)
{
    IndexedTable t = openIndexed(big().dbf, {});
    IndexTag &tag = t.index->tag(state.range(0) ? "NOM" : "CODI");
    std::vector<std::string> keys = keysOf(*t.table, tag);
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    std::mt19937 rng(1);
    std::shuffle(keys.begin(), keys.end(), rng);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::lower_bound(sorted.begin(), sorted.end(), keys[i]));
        if (++i == keys.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SeekRandomSortedArray)->Arg(0)->Arg(1)->ArgName("nom");

// Appends of the reference rows to a new shared table with the reference's 5 tags.
void BM_Append5Tags(benchmark::State &state)
{
    IndexedTable src = openIndexed(big().dbf, {});
    std::vector<TagDef> defs = src.index->tagDefs();
    // Keeps the first range(0) definitions: 5 is the reference's full set, 0 leaves an index
    // without tags.
    defs.resize(size_t(state.range(0)));
    fs::path path = big().dir / "Alta.dbf";
    fs::remove(path);
    fs::remove(big().dir / "Alta.cdx");
    Table::copyStructure(big().dbf, path.string());
    {
        // Both handles close at the end of this block, the index before its table, so that the
        // open below can take the file exclusively.
        auto t = Table::open(path.string(), {});
        auto idx = IndexFile::openOrCreateStructural(*t);
        for (const TagDef &d : defs)
            idx->createTag(d);
    }
    OpenOptions how;
    how.exclusive = state.range(1) != 0;
    IndexedTable t = openIndexed(path.string(), how);
    const size_t rl = src.table->schema().recordLength();
    std::vector<uint8_t> rows(size_t(src.table->recordCount()) * rl);
    // Copied to memory in advance, so that reading the source is not timed; record r starts at (r
    // - 1) * rl.
    for (uint32_t r = 1; r <= src.table->recordCount(); ++r)
        std::memcpy(rows.data() + (r - 1) * rl, src.table->record(r), rl);
    // filelock: the appends run under the table's file lock (bulk writing), whose release
    // (records, index pages, header) is timed with them.
    const bool fileLock = state.range(2) != 0;
    if (fileLock)
        t.table->lockFile();
    uint32_t next = 0;
    benchmark::IterationCount done = 0;
    for (auto _ : state) {
        t.table->append(rows.data() + size_t(next) * rl);
        if (++next == src.table->recordCount())
            next = 0;
        // The release has to come inside the loop, since timing ends with it: with 60000
        // iterations it follows the 60000th append.
        if (fileLock && ++done == state.max_iterations)
            t.table->unlockFile();
    }
    if (fileLock)
        t.table->unlockFile(); // a no-op unless the run stopped early
    state.SetItemsProcessed(state.iterations());
}
// The fixed count makes every variant grow its table to the same size, going through the 60,000
// reference rows once.
BENCHMARK(BM_Append5Tags)
    ->Args({5, 0, 0})
    ->Args({5, 1, 0})
    ->Args({5, 0, 1})
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->ArgNames({"tags", "exclusive", "filelock"})
    ->Iterations(60000);

// In-memory counterpart of BM_Append5Tags, with one ordered set per tag. The row number is part of
// each entry, so equal keys stay in row order. The keys are computed before the loop and only
// their insertion is timed.
void BM_AppendSortedArray5(benchmark::State &state)
{
    IndexedTable src = openIndexed(big().dbf, {});
    std::vector<std::vector<std::string>> keys;
    for (const TagDef &d : src.index->tagDefs())
        keys.push_back(keysOf(*src.table, src.index->tag(d.name)));
    std::vector<std::multiset<std::pair<std::string, uint32_t>>> sets(keys.size());
    uint32_t next = 0;
    for (auto _ : state) {
        for (size_t k = 0; k < keys.size(); ++k)
            sets[k].insert({keys[k][next], next});
        if (++next == keys[0].size())
            next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AppendSortedArray5)->Iterations(60000);

void BM_ReindexBig5Tags(benchmark::State &state)
{
    OpenOptions ex;
    ex.exclusive = true;
    IndexedTable t = openIndexed(big().dbf, ex);
    for (auto _ : state)
        t.index->reindex();
    // An item is one key: 60,000 rows times 5 tags make 300,000 per reindex.
    state.SetItemsProcessed(state.iterations() * int64_t(t.table->recordCount()) * 5);
}
// The CPU column counts every thread of the process, the time column is the wall clock (the
// index file is written through the page cache). Run pinned to one CPU (taskset -c 2) for the
// single-threaded figure.
BENCHMARK(BM_ReindexBig5Tags)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ReindexSortedArray5(benchmark::State &state)
{
    IndexedTable t = openIndexed(big().dbf, {});
    std::vector<std::vector<std::string>> keys;
    for (const TagDef &d : t.index->tagDefs())
        keys.push_back(keysOf(*t.table, t.index->tag(d.name)));
    for (auto _ : state) {
        // k is a copy, so every iteration sorts from record order again; a reference would hand
        // later iterations sorted input. The copying is timed too.
        for (auto k : keys) {
            std::sort(k.begin(), k.end());
            benchmark::DoNotOptimize(k.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(t.table->recordCount()) * 5);
}
BENCHMARK(BM_ReindexSortedArray5)->Unit(benchmark::kMillisecond);

// A scope of about 1/10 of the NOM tag walked from top to bottom.
void BM_RangeScan(benchmark::State &state)
{
    IndexedTable t = openIndexed(big().dbf, {});
    CdxCursor c = t.index->cursor("NOM");
    std::vector<std::string> all;
    for (bool ok = c.first(); ok; ok = c.next())
        all.push_back(c.key());
    // The walk above ran without a scope, so these are the keys at 40% and 50% of the whole tag:
    // positions 24000 and 30000 of 60,000.
    std::string lo = all[all.size() * 4 / 10], hi = all[all.size() * 5 / 10];
    c.setScope(lo, hi);
    size_t n = 0;
    for (auto _ : state) {
        for (bool ok = c.first(); ok; ok = c.next())
            ++n;
    }
    state.SetItemsProcessed(int64_t(n));
}
BENCHMARK(BM_RangeScan);

void BM_RangeScanSortedArray(benchmark::State &state)
{
    IndexedTable t = openIndexed(big().dbf, {});
    std::vector<std::string> all = keysOf(*t.table, t.index->tag("NOM"));
    std::sort(all.begin(), all.end());
    std::string lo = all[all.size() * 4 / 10], hi = all[all.size() * 5 / 10];
    size_t n = 0;
    for (auto _ : state) {
        auto a = std::lower_bound(all.begin(), all.end(), lo);
        // upper_bound goes past every key equal to hi, so repeated keys at the end of the range
        // are counted.
        auto b = std::upper_bound(all.begin(), all.end(), hi);
        for (auto it = a; it != b; ++it) {
            benchmark::DoNotOptimize(it->data());
            ++n;
        }
    }
    state.SetItemsProcessed(int64_t(n));
}
BENCHMARK(BM_RangeScanSortedArray);

} // namespace

BENCHMARK_MAIN();
