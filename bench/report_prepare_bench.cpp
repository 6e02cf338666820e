// Prepare a listing of 20,000, 40,000 and 80,000 rows (200, 400 and 800 pages) and export it
// to PDF. Reports the time per run and the run's peak memory (counter "peak_MB").
#include "report/MemoryDataset.h"
#include "report/Report.h"
#include "report/ReportExport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "PeakMemory.h"

using namespace report;

namespace {

ReportObject textObject(const QString &memo, double x, double width, const QString &format = QString())
{
    ReportObject o;
    o.rect = QRectF(x, 0, width, 2.6);
    o.text = memo;
    o.displayFormat = format;
    o.wordWrap = false;
    o.font.pointSize = 7;
    return o;
}

ReportTemplate listing()
{
    ReportTemplate t;
    t.page.marginTop = t.page.marginBottom = 8.5;
    Band header;
    header.type = BandType::PageHeader;
    header.name = QStringLiteral("Cabecera");
    header.height = 6;
    header.objects = {textObject(QStringLiteral("Listado de materiales - Página [PAGE#] de [TOTALPAGES]"), 0, 190)};
    Band data;
    data.type = BandType::Data;
    data.name = QStringLiteral("Datos");
    data.dataset = QStringLiteral("frMateriales");
    data.height = 2.75; // 100 rows per page
    data.objects = {textObject(QStringLiteral("[frMateriales.CODI]"), 0, 25), textObject(QStringLiteral("[frMateriales.DESCRIP]"), 25, 100),
                    textObject(QStringLiteral("[frMateriales.PVP]"), 125, 30, QStringLiteral("###,###,##0.00")),
                    textObject(QStringLiteral("[frMateriales.STOCK]"), 155, 30, QStringLiteral("#,##0.00"))};
    Band summary;
    summary.type = BandType::ReportSummary;
    summary.name = QStringLiteral("Resumen");
    summary.height = 5;
    summary.objects = {textObject(QStringLiteral("Total: [SUM(frMateriales.PVP, Datos)]"), 0, 100, QStringLiteral("###,###,##0.00"))};
    t.bands = {header, data, summary};
    return t;
}

void BM_PrepareAndExportPdf(benchmark::State &state)
{
    MemoryDataset ds(QStringLiteral("frMateriales"), {QStringLiteral("CODI"), QStringLiteral("DESCRIP"), QStringLiteral("PVP"), QStringLiteral("STOCK")});
    for (int i = 0; i < state.range(0); ++i)
        ds.appendRow({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("Material de obra número %1 de la lista").arg(i),
                      (i % 1000) * 1.25, double(i % 37)});
    Report report;
    report.addDataset(&ds);
    report.setTemplate(listing());
    report.setTitle(QStringLiteral("Materiales"));
    QTemporaryDir dir;
    int pages = 0;
    bench::resetPeakMemory();
    for (auto _ : state) {
        if (!report.prepare())
            state.SkipWithError(report.errorText().toUtf8().constData());
        pages = report.prepared().pageCount();
        exportPdf(report.prepared(), dir.filePath(QStringLiteral("listado.pdf")));
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = bench::peakMemoryMB();
}
BENCHMARK(BM_PrepareAndExportPdf)->ArgName("rows")->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kSecond)->Iterations(3);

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
