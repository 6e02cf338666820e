// Expression evaluation over the 60,000 records of the reference table BIG, read raw into
// memory first so that only the evaluation is measured. Target: well above 5 million
// records per second for a two-condition filter.

#include "xbase/Expression.h"
#include "xbase/Table.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace xbase;

namespace {

struct Big {
    Schema schema;
    uint32_t count = 0;
    uint32_t length = 0;
    std::vector<uint8_t> bytes;  // all records, back to back

    Big()
    {
        OpenOptions ro;
        ro.readOnly = true;
        auto t = Table::open(std::string(BV_FIXTURES_DIR) + "/xbase/BIG.dbf", ro);
        schema = t->schema();
        count = t->recordCount();
        length = schema.recordLength();
        bytes.resize(size_t(count) * length);
        for (uint32_t r = 1; r <= count; ++r)
            t->readRecord(r, bytes.data() + size_t(r - 1) * length);
    }
    RecordContext ctx(uint32_t i) const { return {&schema, bytes.data() + size_t(i) * length, i + 1}; }
};

const Big &big()
{
    static const Big b;
    return b;
}

void filterScan(benchmark::State &state, const char *text)
{
    const Big &b = big();
    auto e = Expression::compile(text, b.schema);
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (uint32_t i = 0; i < b.count; ++i)
            hits += e.evalBool(b.ctx(i));
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = double(hits);
    state.SetItemsProcessed(int64_t(state.iterations()) * b.count);
}

void keyScan(benchmark::State &state, const char *text)
{
    const Big &b = big();
    auto e = Expression::compile(text, b.schema);
    std::vector<char> key(e.width());
    for (auto _ : state) {
        for (uint32_t i = 0; i < b.count; ++i) {
            e.evalPadded(b.ctx(i), key.data());
            benchmark::DoNotOptimize(key.data());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * b.count);
}

} // namespace

// The shape of the usual works filter: a code and a date from.
static void BM_FilterCodeAndDate(benchmark::State &s) { filterScan(s, "CODI='000000000019456' .AND. FECHA>=CTOD('01/01/2020')"); }
// Date first, so that both conditions run for most records.
static void BM_FilterDateAndNumber(benchmark::State &s) { filterScan(s, "FECHA>=CTOD('01/01/2020') .AND. NUM > -499841"); }
static void BM_FilterBeginsWith(benchmark::State &s) { filterScan(s, "NOM = 'Muro*' .OR. FECHA >= '01/01/2020'"); }
static void BM_FilterContainsUpper(benchmark::State &s) { filterScan(s, "'CUBIERTA' $ UPPER(NOM)"); }
static void BM_KeyNomDtos(benchmark::State &s) { keyScan(s, "NOM+DTOS(FECHA)"); }
static void BM_KeyStrNum(benchmark::State &s) { keyScan(s, "CODI+STR(NUM)"); }

static void BM_Compile(benchmark::State &state)
{
    const Big &b = big();
    for (auto _ : state)
        benchmark::DoNotOptimize(Expression::compile("CODI='000000000019456' .AND. FECHA>=CTOD('01/01/2020')", b.schema));
}

BENCHMARK(BM_FilterCodeAndDate);
BENCHMARK(BM_FilterDateAndNumber);
BENCHMARK(BM_FilterBeginsWith);
BENCHMARK(BM_FilterContainsUpper);
BENCHMARK(BM_KeyNomDtos);
BENCHMARK(BM_KeyStrNum);
BENCHMARK(BM_Compile);

BENCHMARK_MAIN();
