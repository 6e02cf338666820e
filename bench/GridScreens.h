#pragma once
// What the grid benchmarks share: a grid's table model over a dataset with every column, and
// one screenful of it (30 rows, every column's display text) read at a row, as a view paints
// while the user drags the scroll bar; the jumps down the view between screens; the process's
// peak memory; and the main() that runs benchmarks under a Qt application on the offscreen
// platform.

#include "data/Dataset.h"
#include "widgets/DatasetModel.h"

#include <QApplication>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <functional>
#include <sys/resource.h>

namespace bench_grid {

constexpr int kScreen = 30;

// The process's high-water mark of resident memory, in MiB.
inline double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

class Grid {
public:
    explicit Grid(data::Dataset &ds)
    {
        QList<GridColumn> cols;
        for (const auto &f : ds.fields())
            cols << GridColumn{f->fieldName()};
        m_model.SetColumns(cols);
        m_model.SetDataset(&ds);
    }
    int rows() const { return m_model.rowCount(); }
    int columns() const { return m_model.columnCount(); }

    // Reads the screenful whose first row is `top`; returns the rows read.
    int screen(int top)
    {
        qsizetype chars = 0;
        int read = 0;
        for (int r = top; r < top + kScreen && r < rows(); ++r, ++read)
            for (int c = 0; c < columns(); ++c)
                chars += m_model.data(m_model.index(r, c)).toString().size();
        benchmark::DoNotOptimize(chars);
        return read;
    }

    // The top of the next screen: `step` rows further down; past the end, again near the
    // top (`top % wrap`, a different row each time round).
    int jump(int top, int step, int wrap) const
    {
        top += step;
        if (top + kScreen > rows())
            top = top % wrap;
        return top;
    }

private:
    DatasetModel m_model;
};

// main() of a grid benchmark: `prepare` runs before the Qt application exists (a forked
// generator must not copy one), `setUp` once it exists (what the program's main() does to it).
inline int run(int argc, char **argv, const std::function<void()> &prepare = {},
               const std::function<void(QApplication &)> &setUp = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (prepare)
        prepare();
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (setUp)
        setUp(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench_grid
