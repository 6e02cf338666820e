// Scrolling a grid over a 60,000-row table: the table model reads a screenful of rows
// (30 rows, every column's display text) at positions down the table, as a view painting
// while the user drags the scroll bar. The cursor does not move. Reports rows per second.
#include "GridScreens.h"

#include "data/Table.h"

#include <QFile>
#include <QTemporaryDir>

static void BM_GridScrollScreenfuls(benchmark::State &state)
{
    QTemporaryDir dir;
    for (const char *f : {"BIG.dbf", "BIG.cdx"}) {
        QFile::copy(QStringLiteral(BV_FIXTURES_DIR "/xbase/") + f, dir.filePath(f));
        QFile(dir.filePath(f)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    data::Connection conn(dir.path());
    data::Table t(conn, "BIG.dbf", "Big");
    t.setIndexName("NOM");
    const bool calc = state.range(0) != 0;
    if (calc) {
        t.addCalcField("DOBLE", data::FieldType::Currency);
        t.onCalcFields += [](data::Dataset &ds) { ds["DOBLE"].setAsCurrency(ds["NUM"].asCurrency() * 2.0); };
    }
    t.open();
    bench_grid::Grid grid(t);
    int64_t read = 0;
    int top = 0;
    for (auto _ : state) {
        read += grid.screen(top);
        top = grid.jump(top, 997, 991);
    }
    state.counters["rows/s"] = benchmark::Counter(double(read), benchmark::Counter::kIsRate);
    state.counters["columns"] = grid.columns();
}
BENCHMARK(BM_GridScrollScreenfuls)->Arg(0)->Arg(1)->ArgName("calc");

int main(int argc, char **argv)
{
    return bench_grid::run(argc, argv);
}
