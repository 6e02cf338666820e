// The operations over many work reports on a firm's ten years of data (TenYearRoot.h: 60,000
// reports, 250,000 labour lines, 250,000 material lines):
//   BM_RelationOfAWorksYear      the relation window built on one works and one year, with its
//                                footers (goal <= 500 ms);
//   BM_RelationOfEveryReport     the relation of every report (goal <= 3 s);
//   BM_RelationYearPrintToPdf    a works' year with the summaries of its lines through the shipped
//                                "Resumen de Partes" template, to PDF (goal <= 10 s);
//   BM_WorkersMonth              a worker's month of labour control (goal <= 200 ms);
//   BM_RecalculateOneWorks       the recalculation of one works' 400 reports;
//   BM_RecalculateEveryReport    the recalculation of every report (goal <= 60 s).
// It runs on a copy of the root: the recalculation writes.

#include "TenYearRoot.h"

#include "core/DbFileIni.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/InvoiceSummary.h"
#include "reports/ReportTable.h"
#include "reports/WorkReportRows.h"
#include "reports/ui/ReportTableDataset.h"
#include "reports/ui/ShippedTemplates.h"
#include "widgets/DBGrid.h"
#include "workreports/ControlPersonal.h"
#include "workreports/OperacionesPartes.h"
#include "workreports/WorkReportsWiring.h"
#include "workreports/ui/CajaObra.h"
#include "workreports/ui/TFrmPartesPendientes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Members are destroyed in reverse order, so the temporary folder, declared first, outlives the
// module whose files lie in it.
struct Root {
    QTemporaryDir dir;
    std::unique_ptr<TDMGeneral> dm;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};
    Root()
    {
        const QString dst = dir.path() + QLatin1Char('/');
        bench_root::copyProgramFolder(dst);
        // The module opens in the constructor's body because the folder must be filled first; by
        // then the prompt scope, a member, is already in place.
        dm = std::make_unique<TDMGeneral>(dst, workreports::WireGeneral);
    }
};

Root &root()
{
    // Built on the first call and shared by the later ones: the copy is made once, and what one
    // benchmark writes stays there for the next.
    static Root r;
    return r;
}

// Works 1 of the root and the year it works most.
const QString kObra = QString::fromStdString(bench_root::works(0));
const QDate kDesde(2016, 1, 1), kHasta(2016, 12, 31);

void BM_RelationOfAWorksYear(benchmark::State &state)
{
    // Calling root() and building the window ahead of the loop keeps the copying and the
    // construction out of the measured time.
    TFrmPartesPendientes w(*root().dm);
    w.resize(1366, 700);
    w.show();
    for (auto _ : state) {
        w.BuscaObras->SetCodigo(kObra);
        w.DesdeFechaEdt->setText(kDesde.toString(QStringLiteral("dd/MM/yyyy")));
        w.HastaFechaEdt->setText(kHasta.toString(QStringLiteral("dd/MM/yyyy")));
        w.Construye(true);
        // Handles the events still pending after the grid is filled, such as repaints, so that
        // their cost falls within the iteration.
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.PendientesGrd->FooterText(1));
    }
}
BENCHMARK(BM_RelationOfAWorksYear)->Unit(benchmark::kMillisecond);

void BM_RelationOfEveryReport(benchmark::State &state)
{
    TFrmPartesPendientes w(*root().dm);
    w.resize(1366, 700);
    w.show();
    for (auto _ : state) {
        // No works or dates are set on this window, unlike the benchmark above, which fills them
        // and passes true.
        w.Construye(false);
        QApplication::processEvents();
        benchmark::DoNotOptimize(w.PendientesGrd->FooterText(1));
    }
}
BENCHMARK(BM_RelationOfEveryReport)->Unit(benchmark::kMillisecond);

report::ReportTemplate resumenPartes()
{
    for (const reports::PlantillaServida &p : reports::PlantillasServidas())
        if (p.fichero == QLatin1String("ResumenPartes.frf"))
            return p.plantilla;
    // With no shipped template of that file name the result is an empty one, which the benchmark
    // can notice just through its check after prepare().
    return {};
}

void BM_RelationYearPrintToPdf(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    QTemporaryDir out;
    for (auto _ : state) {
        reports::OpcionesPartes op;
        op.nobra = kObra;
        op.desde = kDesde;
        op.hasta = kHasta;
        op.carpetaDatos = dm.CarpetaObras;
        // The result holds the table map the report is built from; the summary, heading and
        // company tables are added to it below.
        reports::InformePresupuesto rows = reports::PreparaInformePartes(*dm.BravonettaGeneral, op);
        reports::OpcionesResumen res;
        res.obra = kObra;
        res.desde = kDesde;
        res.hasta = kHasta;
        const reports::ResumenFactura r = reports::CalculaResumenFactura(*dm.BravonettaGeneral, res);
        reports::TablasResumenFactura(r, 2, 2, rows.tablas);
        reports::ReportTable cab(QStringLiteral("Cabecera"), reports::CamposCabecera());
        // The dates are written out here, so a change of kDesde or kHasta must be repeated in this
        // text.
        cab.set(cab.addRow(), QStringLiteral("COL1"), QStringLiteral("Desde : 01/01/2016 hasta : 31/12/2016"));
        rows.tablas[cab.name()] = std::move(cab);
        reports::ReportTable emp = reports::TablaEmpresa({});
        rows.tablas[emp.name()] = std::move(emp);
        // Made once the map holds all its tables. The report gets bare pointers to these datasets,
        // so they are declared before it and destroyed after it.
        reports::ReportTableDatasets datasets(rows.tablas);
        report::Report rep;
        for (auto &ds : datasets.datasets())
            rep.addDataset(ds.get());
        rep.setTemplate(resumenPartes());
        rep.setTitle(QStringLiteral("Resumen de Partes"));
        if (!rep.prepare() || rep.prepared().pageCount() == 0) {
            // The two counts help tell missing data from a template that printed nothing.
            // SkipWithError does not leave a range-for loop by itself, hence the break.
            state.SkipWithError(("nothing printed: " + rep.errorText() + " FrPartes "
                                 + QString::number(rows.tablas[QStringLiteral("FrPartes")].rowCount()) + " partes "
                                 + QString::number(r.partes))
                                    .toUtf8()
                                    .constData());
            break;
        }
        report::exportPdf(rep.prepared(), out.filePath(QStringLiteral("resumen.pdf")));
        state.counters["partes"] = r.partes;
        state.counters["pages"] = rep.prepared().pageCount();
    }
}
BENCHMARK(BM_RelationYearPrintToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WorkersMonth(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    int mes = 0;
    for (auto _ : state) {
        // The month runs from 1 to 12 and starts again: mes 0 gives 1, 11 gives 12 and 12 gives 1,
        // so consecutive iterations ask for different months.
        const workreports::ControlMes c = workreports::CalculaControlPersonal(dm, QStringLiteral("00001"), 2016, mes++ % 12 + 1);
        benchmark::DoNotOptimize(c.total);
    }
}
BENCHMARK(BM_WorkersMonth)->Unit(benchmark::kMillisecond);

void BM_RecalculateOneWorks(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    for (auto _ : state) {
        const workreports::ResultadoRecalculo r = workreports::RecalculaPartes(dm, kObra, nullptr);
        state.counters["partes"] = r.partes;
    }
}
// The pass writes its results, so a second iteration would start from reports already
// recalculated; one iteration avoids that.
BENCHMARK(BM_RecalculateOneWorks)->Unit(benchmark::kSecond)->Iterations(1);

void BM_RecalculateEveryReport(benchmark::State &state)
{
    TDMGeneral &dm = *root().dm;
    for (auto _ : state) {
        const workreports::ResultadoRecalculo r = workreports::RecalculaPartes(dm, QString(), nullptr);
        state.counters["partes"] = r.partes;
    }
}
BENCHMARK(BM_RecalculateEveryReport)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed;
    // offscreen lets the windows be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The root is a static and would be destroyed after main returns, when the application object
    // is gone. Resetting the module here closes it while the application and the temporary folder
    // still exist.
    root().dm.reset();
    benchmark::Shutdown();
    return 0;
}
