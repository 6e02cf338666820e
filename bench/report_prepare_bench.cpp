// Prepare a listing of 20,000, 40,000 and 80,000 rows (200, 400 and 800 pages) and export it
// to PDF. Reports the time per run and the run's peak memory (counter "peak_MB").
//
// BM_WrappedTextsQuickShare: how many wrapped plain texts the PDF writer places and the
// measurer breaks without laying them out through Qt, in the faces the desktop gives for the
// templates' usual families (counters "pdf_quick_share" and "measure_quick_share", 0..1). The
// tests check that every glyph lands where Qt puts it; this tells how often that is cheap.
#include "report/MemoryDataset.h"
#include "report/PageRenderer.h"
#include "report/PdfWriter.h"
#include "report/Report.h"
#include "report/ReportExport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "PeakMemory.h"
#include "../tests/report/ReportFixture.h"

using namespace report;

namespace {

// Makes a one-line text cell at the top of its band. Wrapping is off and the 2.6 height stays
// below the 2.75 of the data band in listing(), so a long description cannot make a row taller.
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
    // The total in the summary band refers to this band by name, in SUM(frMateriales.PVP, Datos),
    // so the two must change together.
    data.name = QStringLiteral("Datos");
    // Must match the name and the field names of the MemoryDataset that BM_PrepareAndExportPdf
    // registers.
    data.dataset = QStringLiteral("frMateriales");
    data.height = 2.75; // 100 rows per page
    // The columns adjoin, each x being the previous x plus its width: 0, 25, 125 and 155, ending
    // at 185, within the header's 190.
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
    // The values follow the order of the field names above. Row 1001 gets code 00001001, price 1 *
    // 1.25 = 1.25 and stock 1001 % 37 = 2.
    for (int i = 0; i < state.range(0); ++i)
        ds.appendRow({QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("Material de obra número %1 de la lista").arg(i),
                      (i % 1000) * 1.25, double(i % 37)});
    Report report;
    // The report is given the address of a local, so ds is declared before it and outlives it.
    report.addDataset(&ds);
    report.setTemplate(listing());
    report.setTitle(QStringLiteral("Materiales"));
    QTemporaryDir dir;
    int pages = 0;
    // The rows are built before this point, so neither the timing nor the new peak includes the
    // work of filling them.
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

void BM_WrappedTextsQuickShare(benchmark::State &state)
{
    const QStringList texts = fixture::wrappedPlainTexts(60);
    int agreed = 0, tried = 0, quick = 0, measured = 0;
    for (auto _ : state) {
        // Each pass starts again from zero with a new measurer, so the shares describe one pass
        // however many are run.
        agreed = tried = quick = measured = 0;
        TextMeasurer measurer;
        for (const FontSpec &spec : fixture::fontSpecs({6.0, 8.0, 11.0}))
            for (double widthMm : {18.0, 37.5, 74.0})
                for (int t = 0; t < texts.size(); ++t) {
                    // The PDF check takes its box in report units and the measurer takes
                    // millimetres; both get the same wrapping width.
                    const QRectF box(1000, 2000, widthMm * kUnitsPerMm, 50 * kUnitsPerMm);
                    const int r = pdfQuickLinesAgree(spec, box, Qt::AlignLeft | Qt::TextWordWrap, texts[t]);
                    ++tried;
                    // Only a positive result counts as quick; zero and negative ones add to the
                    // total alone.
                    agreed += r > 0 ? 1 : 0;
                    ++measured;
                    quick += measurer.wrappedLineCount(texts[t], spec, widthMm) > 0 ? 1 : 0;
                }
    }
    // The cast comes before the division, so 45 of 60 gives 0.75 and not 0. With nothing tried the
    // share is 0.
    state.counters["pdf_quick_share"] = tried ? double(agreed) / tried : 0;
    state.counters["measure_quick_share"] = measured ? double(quick) / measured : 0;
}
BENCHMARK(BM_WrappedTextsQuickShare)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set first;
    // offscreen needs no display. The benchmarks use fonts, which need the application object to
    // exist.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
