// The windows of work reports, warehouse, supplies, cost control, invoicing of work reports,
// accounts and due dates, opened from the main window's menu as a user opens them, in the
// program started on a firm's ten years of data (ProgramOnTenYearRoot.h, at the benches' scale):
//   BM_OpensFromTheMenu/<command>   the time from the menu command until its window is shown
//                                   and painted, or until the dialog it asks with first is up
//                                   (goal <= 300 ms each; counter first_ms: the window's
//                                   first open in the program). A command the menu keeps disabled
//                                   (it has no window: "Materiales..." and "Maquinaria..." of
//                                   the cost control, "Cambiar Fecha en Parte de Obra...") is
//                                   reported as an error that says so, not timed.
//   BM_ChangesAReportsDate          where a report's date is changed: in the work-report window
//                                   on a report of the works, from "Resumen" (F11) until the
//                                   report's summary is up (counter summary_ms), then from its
//                                   "Cambiar Fecha del Parte..." until the date dialog is up
//                                   (the time); both cancelled (goal <= 300 ms each).
// The label names the window that came up (a dialog's class with "diálogo:"). Each runs on the
// root at 1, 2 and 4 times the benches' scale (names ending "/x1", "/x2", "/x4"; --scales=1
// for the first alone): the goals hold at four times a firm's ten years, and a window whose
// time follows the data shows it.
//
//     cmake --build build --target core_program_windows_bench
//     build/bench/core_program_windows_bench --benchmark_repetitions=5 \
//         --benchmark_report_aggregates_only=true
#include "GridScreens.h"
#include "ProgramOnTenYearRoot.h"

#include "core/Servicios.h"
#include "workreports/ui/TFrmPartes.h"
#include "workreports/ui/TFrmResumenParte.h"
#include "xbase/KeyEncoding.h"

#include <QAction>
#include <QPointer>
#include <QToolButton>

namespace {

using bench_program::Program;

void BM_OpensFromTheMenu(benchmark::State &state, const QString &id, double factor)
{
    Program &p = Program::get(factor);
    if (!p.running()) {
        state.SkipWithError("the program did not start");
        return;
    }
    if (QAction *a = p.main().Acciones->Find(id); !a || !a->isEnabled()) {
        state.SkipWithError("disabled in the menu: the command has no window");
        return;
    }
    const std::set<QWidget *> keep = p.windows();
    QString shown;
    double first = -1;
    for (auto _ : state) {
        QWidget *window = nullptr;
        const double seconds = bench_program::openFromMenu(p, id, shown, &window);
        if (first < 0)
            first = seconds;
        state.SetIterationTime(seconds);
        p.closeWindows(keep);
    }
    // The window's first open in the program, before anything of it is in memory.
    state.counters["first_ms"] = first * 1e3;
    state.SetLabel(shown.isEmpty() ? "nothing came up" : shown.toStdString());
}

// The menu commands of those subsystems that open a window (not the ones that run an operation
// straight away, such as the recalculations).
const char *const kWindows[] = {
    // Work reports
    "PartesDeTrabajo", "ControPartes", "ControlPersonal", "Anticipos", "TraspasoPartesEntreObras",
    "CambiarFechaParteObra", "BloquearPartes", "BorrarPartes", "InformesDeCostes", "ListadoControlMO",
    // Warehouse
    "EntradasAlmacen", "SalidasAlmacen", "DevolucionObras", "Action2", "DevDirectaAlmacen",
    "MovimientosPorArticulo", "ListadosAlmacen",
    // Supplies
    "Suministrosdemateriales", "Action1", "SuministrosIndustriales",
    // Cost control
    "CostePorPartidas", "Costeporindustriales", "ControlCostesManodeObra", "ControCosteMaterial",
    "ControlCosteMaquinaria", "ResumenCoste", "HistoricoObra", "ListadosDeCostes",
    // Invoicing of work reports
    "FactPorAdministracion", "PartesPendientes", "ControldeFacturas",
    // Accounts and due dates
    "CuentasdeProveedores", "CuentasClientes", "VencimientosPagos", "ControldeVencimientos",
    "ExtractosdeCuentas", "ListadoVencimientos",
};

// The last report of the program's works, shown in the work-report window as the windows that
// name a report open it; the window, or none when the report cannot be shown.
TFrmPartes *reportWindow(Program &p)
{
    const uint32_t reports = bench_root::scaled(60000);
    const uint32_t last = (reports - 1) / 150 * 150;   // the works' reports are every 150th
    int y = 0, m = 0, d = 0;
    xbase::fromJulianDay(bench_root::dayOf(last, reports), y, m, d);
    if (!core::servicios().partes.abreParte(p.obra, QStringLiteral("0001"), QStringLiteral("0"), QDate(y, m, d)))
        return nullptr;
    Program::settle();
    for (QMdiSubWindow *w : p.main().MdiArea->subWindowList())
        if (auto *partes = qobject_cast<TFrmPartes *>(w->widget()))
            return partes;
    return nullptr;
}

void BM_ChangesAReportsDate(benchmark::State &state, double factor)
{
    Program &p = Program::get(factor);
    const std::set<QWidget *> keep = p.running() ? p.windows() : std::set<QWidget *>{};
    TFrmPartes *partes = p.running() ? reportWindow(p) : nullptr;
    if (!partes) {
        state.SkipWithError("the work-report window did not show the works' last report");
        return;
    }
    QString shown;
    double summaries = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        double summaryAt = -1, clickAt = -1, dialogAt = -1;
        QPointer<QDialog> summary;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (summaryAt < 0 && qobject_cast<TFrmResumenParte *>(modal)) {
                QApplication::processEvents();   // its first paint
                summaryAt = double(clock.nsecsElapsed()) / 1e9;
                summary = qobject_cast<QDialog *>(modal);
                // The button's dialog runs its own loop: pressed once this slot has returned.
                QTimer::singleShot(0, modal, [&, modal] {
                    clickAt = double(clock.nsecsElapsed()) / 1e9;
                    static_cast<TFrmResumenParte *>(modal)->CambiaFechaBtn->click();
                    if (summary)
                        summary->reject();
                });
            } else if (clickAt >= 0 && dialogAt < 0 && modal != summary) {
                QApplication::processEvents();
                dialogAt = double(clock.nsecsElapsed()) / 1e9 - clickAt;
                shown = bench_program::nameOf(modal);
                if (auto *d = qobject_cast<QDialog *>(modal))
                    d->reject();
            }
        });
        clock.start();
        watch.start();
        partes->ResumenBtn->trigger();
        QApplication::processEvents();
        watch.stop();
        if (summaryAt < 0 || dialogAt < 0) {
            state.SkipWithError("the summary or its date dialog did not come up");
            break;
        }
        state.SetIterationTime(dialogAt);
        summaries += summaryAt * 1e3;
    }
    p.closeWindows(keep);
    state.counters["summary_ms"] = benchmark::Counter(summaries, benchmark::Counter::kAvgIterations);
    state.SetLabel(shown.toStdString());
}

} // namespace

int main(int argc, char **argv)
{
    // By scale, smallest first: one program per scale.
    for (double f : bench_program::scales(argc, argv)) {
        for (const char *id : kWindows)
            benchmark::RegisterBenchmark(bench_program::atScale(std::string("BM_OpensFromTheMenu/") + id, f).c_str(),
                                         [id, f](benchmark::State &s) { BM_OpensFromTheMenu(s, QString::fromLatin1(id), f); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        benchmark::RegisterBenchmark(bench_program::atScale("BM_ChangesAReportsDate", f).c_str(),
                                     [f](benchmark::State &s) { BM_ChangesAReportsDate(s, f); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return bench_program::runBenchmarks(argc, argv);
}
