// Budgets of 10,000, 20,000 and 40,000 items (50 chapters, two measurement and two
// decomposition lines per item) through the shipped "Presupuesto y Mediciones" template:
//   BM_BudgetToPdf             rows read and computed, pages prepared, PDF written (goals:
//                              40,000 items <= 4 s and <= 250 MB, at most x2.1 the time of
//                              20,000);
//   BM_PreparedPagesToPdf      the PDF writer alone, on pages prepared once;
//   BM_BudgetFirstPreviewPage  what the preview waits for before its first page shows: rows
//                              read and computed, pages prepared until the first one is final,
//                              that page painted (goal <= 0.5 s whatever the size).
// Counters split the time: rows_s (rows read and computed), prepare_s (pages laid out), pdf_s;
// peak_MB is the peak resident memory of the run (the budget's tables built before it). What a
// smaller size left in the heap counts in a larger one's peak: run each size in its own process,
//     for n in 20000 40000; do
//         build/bench/reports_ui_print_bench --benchmark_filter="BM_BudgetToPdf/items:$n/"; done
// BV_BENCH_PDF=<file> keeps a copy of the last PDF written there, to compare two builds' files.
#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "report/PageRenderer.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/BudgetReportData.h"
#include "reports/ui/ReportTableDataset.h"
#include "reports/ui/ShippedTemplates.h"

#include "widgets/ProgramSetup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QRawFont>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

#include "BudgetWorks.h"
#include "PeakMemory.h"

namespace {

struct BigBudget {
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/Obra");
    std::unique_ptr<data::Connection> conn;

    explicit BigBudget(int items)
    {
        bench::buildBudgetWorks(folder, items);
        conn = std::make_unique<data::Connection>(folder);
    }
};

BigBudget &budget(int items)
{
    static std::map<int, std::unique_ptr<BigBudget>> budgets;
    std::unique_ptr<BigBudget> &b = budgets[items];
    if (!b)
        b = std::make_unique<BigBudget>(items);
    return *b;
}

// The shipped template; with `family`, every text of it in that font, as a firm's own copy of
// it names its fonts.
report::ReportTemplate completo(const QString &family = QString())
{
    for (const reports::PlantillaServida &p : reports::PlantillasServidas())
        if (p.fichero == QLatin1String("PresupuestoMediciones.frf")) {
            report::ReportTemplate t = p.plantilla;
            if (!family.isEmpty())
                for (report::Band &b : t.bands)
                    for (report::ReportObject &o : b.objects)
                        o.font.family = family;
            return t;
        }
    return {};
}

// Reads and computes the rows, prepares the pages; the report keeps its datasets alive.
struct Run {
    explicit Run(int items, QString family = QString()) : items(items), family(std::move(family)) {}
    int items;
    QString family;   // empty: the template's own fonts
    reports::InformePresupuesto informe;
    std::unique_ptr<reports::ReportTableDatasets> datasets;
    report::Report report;

    double rowsSeconds = 0, prepareSeconds = 0;
    double rowsCpu = 0, prepareCpu = 0;
    double rowsMB = 0, pagesMB = 0;   // resident memory the rows and the pages added
    bool preparePages = true;         // false: the rows only, the caller prepares the pages

    bool go()
    {
        QElapsedTimer t;
        t.start();
        const double before = bench::residentMemoryMB();
        double cpu = bench::threadCpuSeconds();
        reports::OpcionesPresupuesto o;
        o.numPre = QStringLiteral("0001");
        informe = reports::PreparaInformePresupuesto(*budget(items).conn, o);
        datasets = std::make_unique<reports::ReportTableDatasets>(informe.tablas);
        for (auto &ds : datasets->datasets())
            report.addDataset(ds.get());
        report.setTemplate(completo(family));
        report.setTitle(QStringLiteral("Presupuesto y Mediciones"));
        rowsSeconds = t.nsecsElapsed() / 1e9;
        rowsCpu = bench::threadCpuSeconds() - cpu;
        if (!preparePages)
            return true;
        cpu = bench::threadCpuSeconds();
        const double afterRows = bench::residentMemoryMB();
        rowsMB = afterRows - before;
        t.restart();
        const bool ok = report.prepare();
        prepareSeconds = t.nsecsElapsed() / 1e9;
        prepareCpu = bench::threadCpuSeconds() - cpu;
        pagesMB = bench::residentMemoryMB() - afterRows;
        return ok || report.stopped();
    }
};

void split(benchmark::State &state, const Run &run, double pdfSeconds = -1, double pdfCpu = -1)
{
    state.counters["rows_cpu"] = run.rowsCpu;
    state.counters["prepare_cpu"] = run.prepareCpu;
    if (pdfCpu >= 0)
        state.counters["pdf_cpu"] = pdfCpu;
    state.counters["rows_s"] = run.rowsSeconds;
    state.counters["prepare_s"] = run.prepareSeconds;
    // The first run shows what they take; later runs reuse the memory the first one freed.
    state.counters["rows_MB"] = std::max<double>(state.counters["rows_MB"], run.rowsMB);
    state.counters["pages_MB"] = std::max<double>(state.counters["pages_MB"], run.pagesMB);
    if (pdfSeconds >= 0)
        state.counters["pdf_s"] = pdfSeconds;
}

void keepCopy(const QString &written)
{
    const QString to = qEnvironmentVariable("BV_BENCH_PDF");
    if (to.isEmpty())
        return;
    QFile::remove(to);
    QFile::copy(written, to);
}

void peak(benchmark::State &state, int pages)
{
    state.counters["items"] = double(state.range(0));
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = bench::peakMemoryMB();
}

void BM_BudgetToPdf(benchmark::State &state)
{
    budget(int(state.range(0)));
    QTemporaryDir out;
    int pages = 0;
    bench::resetPeakMemory();
    for (auto _ : state) {
        Run run(int(state.range(0)));
        if (!run.go())
            state.SkipWithError(run.report.errorText().toUtf8().constData());
        QElapsedTimer t;
        t.start();
        const double cpu = bench::threadCpuSeconds();
        report::exportPdf(run.report.prepared(), out.filePath(QStringLiteral("presupuesto.pdf")));
        const double pdf = t.nsecsElapsed() / 1e9;
        const double pdfCpu = bench::threadCpuSeconds() - cpu;
        state.counters["pdf_MB"] = QFileInfo(out.filePath(QStringLiteral("presupuesto.pdf"))).size() / 1e6;
        pages = run.report.prepared().pageCount();
        split(state, run, pdf, pdfCpu);
    }
    keepCopy(out.filePath(QStringLiteral("presupuesto.pdf")));
    peak(state, pages);
}
BENCHMARK(BM_BudgetToPdf)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kSecond)->Iterations(3);

// The same budget with the template's texts in one font family each: the shipped one's own
// (DejaVu Sans), and the families a firm's templates name, which a desktop with the URW base-35
// fonts gives as Nimbus Sans, Nimbus Roman and Nimbus Mono PS (goal: each within 1.3 times the
// DejaVu Sans run). Counter qt_engine is 1 where the PDF went through Qt's PDF writer (a face
// the project's writer cannot embed), read from the file's producer; type1 is 1 where the face
// Qt took is a Type 1 file (with BV_BENCH_TYPE1=1, the URW faces' .t1/.pfb files).
void BM_BudgetToPdfInFont(benchmark::State &state, const QString &family)
{
    const int items = int(state.range(0));
    budget(items);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("presupuesto.pdf"));
    int pages = 0;
    for (auto _ : state) {
        Run run(items, family);
        if (!run.go())
            state.SkipWithError(run.report.errorText().toUtf8().constData());
        QElapsedTimer t;
        t.start();
        report::exportPdf(run.report.prepared(), pdf);
        split(state, run, t.nsecsElapsed() / 1e9);
        pages = run.report.prepared().pageCount();
    }
    QFile f(pdf);
    // The project's writer names itself the producer (as text in UTF-16).
    state.counters["qt_engine"] =
        f.open(QIODevice::ReadOnly) && !f.readAll().contains("/Producer <FEFF0042007200610076006F006E0065007400740061>") ? 1 : 0;
    state.counters["pages"] = pages;
    state.counters["type1"] = QRawFont::fromFont(QFont(family)).fontTable("head").isEmpty() ? 1 : 0;
    state.SetLabel(QFontInfo(QFont(family)).family().toStdString());
}

// Printed into a PDF file ("print to file"): each page written as soon as it is made, none kept.
void BM_BudgetStraightToPdf(benchmark::State &state)
{
    budget(int(state.range(0)));
    QTemporaryDir out;
    int pages = 0;
    bench::resetPeakMemory();
    for (auto _ : state) {
        Run run(int(state.range(0)));
        run.preparePages = false;
        if (!run.go())
            state.SkipWithError(run.report.errorText().toUtf8().constData());
        const double cpu = bench::threadCpuSeconds();
        QElapsedTimer t;
        t.start();
        report::exportPdf(run.report, out.filePath(QStringLiteral("presupuesto.pdf")));
        state.counters["write_s"] = t.nsecsElapsed() / 1e9;
        state.counters["write_cpu"] = bench::threadCpuSeconds() - cpu;
        state.counters["rows_cpu"] = run.rowsCpu;
        state.counters["pdf_MB"] = QFileInfo(out.filePath(QStringLiteral("presupuesto.pdf"))).size() / 1e6;
        pages = run.report.prepared().pageCount();
    }
    peak(state, pages);
}
BENCHMARK(BM_BudgetStraightToPdf)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kSecond)->Iterations(3);

// The PDF writer alone, on pages prepared once: the share of BM_BudgetToPdf that is the export.
void BM_PreparedPagesToPdf(benchmark::State &state)
{
    budget(int(state.range(0)));
    Run run(int(state.range(0)));
    if (!run.go())
        state.SkipWithError(run.report.errorText().toUtf8().constData());
    QTemporaryDir out;
    bench::resetPeakMemory();
    for (auto _ : state)
        report::exportPdf(run.report.prepared(), out.filePath(QStringLiteral("presupuesto.pdf")));
    state.counters["pdf_MB"] = QFileInfo(out.filePath(QStringLiteral("presupuesto.pdf"))).size() / 1e6;
    peak(state, run.report.prepared().pageCount());
}
BENCHMARK(BM_PreparedPagesToPdf)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kSecond)->Iterations(3);

void BM_BudgetFirstPreviewPage(benchmark::State &state)
{
    budget(int(state.range(0)));
    int pages = 0;
    bench::resetPeakMemory();
    for (auto _ : state) {
        Run run(int(state.range(0)));
        bool painted = false;
        // What the preview does: the first final page is painted at once; here the
        // preparation stops there, where the preview goes on with the rest.
        run.report.onPagesReady = [&](int ready) {
            if (painted || ready < 1)
                return;
            // The preview's first page at 100 %: A4 at 96 dpi.
            const double pxPerMm = 96 / 25.4;
            QImage img(int(210 * pxPerMm), int(297 * pxPerMm), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter painter(&img);
            report::paintPage(painter, run.report.prepared().pages.first(), pxPerMm);
            painted = true;
            pages = ready;
            run.report.stop();
        };
        if (!run.go() || !painted)
            state.SkipWithError(run.report.errorText().toUtf8().constData());
        split(state, run);
    }
    peak(state, pages);
}
BENCHMARK(BM_BudgetFirstPreviewPage)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The faces the program takes (its start-up does the same); BV_BENCH_TYPE1=1 keeps the
    // faces Qt takes by itself, to see what the Type 1 ones cost.
    if (qEnvironmentVariableIntValue("BV_BENCH_TYPE1") != 1)
        widgets::PreferOpenTypeFonts();
    for (const char *family : {"DejaVu Sans", "Arial", "Times New Roman", "Courier New"})
        benchmark::RegisterBenchmark((std::string("BM_BudgetToPdfInFont/") + family).c_str(),
                                     [family](benchmark::State &s) { BM_BudgetToPdfInFont(s, QString::fromLatin1(family)); })
            ->ArgName("items")
            ->Arg(10000)
            ->Arg(40000)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
