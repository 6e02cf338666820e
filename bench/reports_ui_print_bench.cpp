// Budgets of 10,000, 20,000 and 40,000 items (50 chapters, two measurement and two
// decomposition lines per item) through the shipped "Presupuesto y Mediciones" template:
//   BM_BudgetToPdf             rows read and computed, pages prepared, PDF written (goals:
//                              10,000 items <= 2.5 s, 40,000 <= 10 s and <= 300 MB, linear);
//   BM_PreparedPagesToPdf      the PDF writer alone, on pages prepared once;
//   BM_BudgetFirstPreviewPage  what the preview waits for before its first page shows: rows
//                              read and computed, pages prepared until the first one is final,
//                              that page painted (goal <= 0.5 s whatever the size).
// Counters split the time: rows_s (rows read and computed), prepare_s (pages laid out), pdf_s;
// peak_MB is the peak resident memory of the run (the budget's tables built before it).
#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "report/PageRenderer.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/BudgetReportData.h"
#include "reports/ui/ReportTableDataset.h"
#include "reports/ui/ShippedTemplates.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

#include "PeakMemory.h"

namespace {

constexpr int kChapters = 50;

struct BigBudget {
    QTemporaryDir dir;
    QString folder = dir.path() + QStringLiteral("/Obra");
    std::unique_ptr<data::Connection> conn;

    explicit BigBudget(int items)
    {
        const int itemsPerChapter = items / kChapters;
        QDir().mkpath(folder);
        RebuildObra(folder, {}, false);
        conn = std::make_unique<data::Connection>(folder);
        data::Table presup(*conn, QStringLiteral("CODPRE.DBF"));
        data::Table medic(*conn, QStringLiteral("MEDIC.DBF"));
        data::Table desc(*conn, QStringLiteral("DESCOMP.DBF"));
        data::Table ficha(*conn, QStringLiteral("FITPRE.DBF"));
        for (data::Table *t : {&presup, &medic, &desc, &ficha})
            t->open();
        // Appended under the table locks: the rows reach the files in bulk.
        for (data::Table *t : {&presup, &medic, &desc})
            t->lockTable();
        ficha.append();
        ficha[QStringLiteral("NUMP")].setAsString(QStringLiteral("001/2026"));
        ficha[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0001"));
        ficha[QStringLiteral("DENOM")].setAsString(QStringLiteral("Bloque de 120 viviendas"));
        ficha[QStringLiteral("ENEUROS")].setAsBoolean(true);
        ficha[QStringLiteral("BENIND")].setAsFloat(13);
        ficha.post();
        auto row = [&](const QString &cap, const QString &subcap, int nivel, int orden, const QString &codigo,
                       const QString &master, const QString &denom, double cant, double precio) {
            presup.append();
            presup[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
            presup[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            presup[QStringLiteral("CAP")].setAsString(cap);
            presup[QStringLiteral("SUBCAP")].setAsString(subcap);
            presup[QStringLiteral("NIVEL")].setAsInteger(nivel);
            presup[QStringLiteral("ORDEN")].setAsFloat(orden);
            presup[QStringLiteral("CODIGO")].setAsString(codigo);
            presup[QStringLiteral("MASTER")].setAsString(master);
            presup[QStringLiteral("DENOMPRE")].setAsString(denom);
            presup[QStringLiteral("CANT")].setAsFloat(cant);
            presup[QStringLiteral("PREMOB")].setAsFloat(precio);
            presup[QStringLiteral("UD")].setAsString(QStringLiteral("m2"));
            presup.post();
        };
        row(QStringLiteral("00"), QStringLiteral("0000"), 0, 0, QStringLiteral("0001"), QString(), QStringLiteral("PRESUPUESTO"), 0, 0);
        int n = 0;
        for (int c = 1; c <= kChapters; ++c) {
            const QString cap = QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'));
            row(cap, QStringLiteral("0000"), 1, c, cap, QStringLiteral("0001"), QStringLiteral("CAPÍTULO DE OBRA %1").arg(c), 0, 0);
            for (int i = 1; i <= itemsPerChapter; ++i) {
                const QString subcap = QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
                ++n;
                row(cap, subcap, 9, i, QStringLiteral("P%1").arg(n), cap,
                    QStringLiteral("Partida de obra %1 con su descripción resumida de unidad ejecutada").arg(n), 10 + i % 7,
                    12.5 + i % 13);
                for (int k = 1; k <= 2; ++k) {
                    medic.append();
                    medic[QStringLiteral("NPRE")].setAsString(QStringLiteral("001/2026"));
                    medic[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
                    medic[QStringLiteral("MASTER")].setAsString(cap);
                    medic[QStringLiteral("SUBCAP")].setAsString(subcap);
                    medic[QStringLiteral("ORDEN")].setAsFloat(k);
                    medic[QStringLiteral("DESC")].setAsString(QStringLiteral("Planta %1").arg(k));
                    medic[QStringLiteral("CANT")].setAsFloat(k);
                    medic[QStringLiteral("DIM1")].setAsFloat(2.5);
                    medic.post();
                    desc.append();
                    desc[QStringLiteral("NPRE")].setAsString(QStringLiteral("001/2026"));
                    desc[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
                    desc[QStringLiteral("MASTER")].setAsString(cap);
                    desc[QStringLiteral("SUBCAP")].setAsString(subcap);
                    desc[QStringLiteral("ORDEN")].setAsFloat(k);
                    desc[QStringLiteral("TIPO")].setAsString(QString::number(k - 1));
                    desc[QStringLiteral("CODIGO")].setAsString(QStringLiteral("R%1").arg(k));
                    desc[QStringLiteral("DESCLINEA")].setAsString(QStringLiteral("Recurso %1").arg(k));
                    desc[QStringLiteral("CANT")].setAsFloat(1);
                    desc[QStringLiteral("PRECIO")].setAsFloat(6);
                    desc.post();
                }
            }
        }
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

report::ReportTemplate completo()
{
    for (const reports::PlantillaServida &p : reports::PlantillasServidas())
        if (p.fichero == QLatin1String("PresupuestoMediciones.frf"))
            return p.plantilla;
    return {};
}

// Reads and computes the rows, prepares the pages; the report keeps its datasets alive.
struct Run {
    explicit Run(int items) : items(items) {}
    int items;
    reports::InformePresupuesto informe;
    std::unique_ptr<reports::ReportTableDatasets> datasets;
    report::Report report;

    double rowsSeconds = 0, prepareSeconds = 0;

    bool go()
    {
        QElapsedTimer t;
        t.start();
        reports::OpcionesPresupuesto o;
        o.numPre = QStringLiteral("0001");
        informe = reports::PreparaInformePresupuesto(*budget(items).conn, o);
        datasets = std::make_unique<reports::ReportTableDatasets>(informe.tablas);
        for (auto &ds : datasets->datasets())
            report.addDataset(ds.get());
        report.setTemplate(completo());
        report.setTitle(QStringLiteral("Presupuesto y Mediciones"));
        rowsSeconds = t.nsecsElapsed() / 1e9;
        t.restart();
        const bool ok = report.prepare();
        prepareSeconds = t.nsecsElapsed() / 1e9;
        return ok || report.stopped();
    }
};

void split(benchmark::State &state, const Run &run, double pdfSeconds = -1)
{
    state.counters["rows_s"] = run.rowsSeconds;
    state.counters["prepare_s"] = run.prepareSeconds;
    if (pdfSeconds >= 0)
        state.counters["pdf_s"] = pdfSeconds;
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
        report::exportPdf(run.report.prepared(), out.filePath(QStringLiteral("presupuesto.pdf")));
        const double pdf = t.nsecsElapsed() / 1e9;
        pages = run.report.prepared().pageCount();
        split(state, run, pdf);
    }
    peak(state, pages);
}
BENCHMARK(BM_BudgetToPdf)->ArgName("items")->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kSecond)->Iterations(3);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
