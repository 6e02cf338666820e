// Scrolling a grid over a 60,000-row table: the table model reads a screenful of rows
// (30 rows, every column's display text) at positions down the table, as a view painting
// while the user drags the scroll bar. The cursor does not move. Reports rows per second.
#include "data/Table.h"
#include "widgets/DatasetModel.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
        t.onCalcFields = [](data::Dataset &ds) { ds["DOBLE"].setAsCurrency(ds["NUM"].asCurrency() * 2.0); };
    }
    t.open();
    DatasetModel model;
    QList<GridColumn> cols;
    for (const auto &f : t.fields())
        cols << GridColumn{f->fieldName()};
    model.SetColumns(cols);
    model.SetDataset(&t);
    const int rows = model.rowCount();
    const int columns = model.columnCount();
    constexpr int kScreen = 30;
    int64_t read = 0;
    int top = 0;
    for (auto _ : state) {
        qsizetype chars = 0;
        for (int r = top; r < top + kScreen && r < rows; ++r) {
            for (int c = 0; c < columns; ++c)
                chars += model.data(model.index(r, c)).toString().size();
            ++read;
        }
        benchmark::DoNotOptimize(chars);
        top += 997;   // a jump down the table, as a dragged scroll bar does
        if (top + kScreen > rows)
            top = top % 991;
    }
    state.counters["rows/s"] = benchmark::Counter(double(read), benchmark::Counter::kIsRate);
    state.counters["columns"] = columns;
}
BENCHMARK(BM_GridScrollScreenfuls)->Arg(0)->Arg(1)->ArgName("calc");

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
