// A recalculation rewriting every row of a 10,000-row table through RowAccess, as one write
// scope (every row journaled and kept locked until the end) and without one, in file order and
// scattered. Reports rows per second.
#include "data/Connection.h"
#include "data/RowAccess.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Record count of the generated table; the record numbers that recalculate visits run from 1 to
// this value.
constexpr uint32_t kRows = 10000;

// Appends the rows in CODI order, with CODI holding the row's number as text and CANT starting at
// 1. PRECIO is not set.
void fill(const QString &folder)
{
    data::Connection c(folder);
    c.createTable("Presup.dbf", "CODI,CHARACTER,12,0;CANT,NUMERIC,14,3;PRECIO,NUMERIC,14,2;", 0);
    c.createTag("Presup.dbf", "CODI", "CODI");
    data::Table t(c, "Presup.dbf");
    t.open();
    for (uint32_t r = 1; r <= kRows; ++r) {
        t.append();
        t.fieldByName("CODI").setAsString(QString::number(r));
        t.fieldByName("CANT").setAsFloat(1);
        t.post();
    }
}

// Each call builds its own table in a temporary folder before the timed loop, so filling it is not
// measured.
void recalculate(benchmark::State &state, bool scoped, bool scattered)
{
    QTemporaryDir dir;
    fill(dir.path());
    data::Connection c(dir.path());
    data::RowAccess presup(c.openStore("Presup.dbf"), QStringLiteral("Presup"));
    const int cant = presup.index("CANT");
    std::vector<uint32_t> order(kRows);
    std::iota(order.begin(), order.end(), 1u);
    // The generator has a fixed seed, so every run of the same build visits the rows in the same
    // scattered order.
    if (scattered)
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
    int64_t rows = 0;
    for (auto _ : state) {
        std::unique_ptr<data::WriteScope> scope;
        if (scoped)
            scope = std::make_unique<data::WriteScope>(QStringLiteral("Recálculo"));
        for (uint32_t r : order) {
            presup.read(r);
            // The new value comes from the row just loaded by read, so the two calls must stay in
            // this order. CANT goes from 1 to 2 in the first pass and to 3 in the second, so no
            // pass rewrites the value already there.
            presup.write(r, {{cant, presup.number(cant) + 1}});
            ++rows;
        }
        // The commit is inside the timed loop, so its cost counts in the rate.
        if (scope)
            scope->commit();
    }
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
}

} // namespace

static void BM_RecalcNoScope(benchmark::State &state) { recalculate(state, false, false); }
static void BM_RecalcScope(benchmark::State &state) { recalculate(state, true, false); }
static void BM_RecalcScopeScattered(benchmark::State &state) { recalculate(state, true, true); }
BENCHMARK(BM_RecalcNoScope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcScope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcScopeScattered)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
