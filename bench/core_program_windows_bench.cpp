// The windows of work reports, warehouse, supplies, cost control, invoicing of work reports,
// accounts and due dates, opened from the main window's menu as a user opens them, in the
// program started on a firm's ten years of data (TenYearRoot.h, at the benches' scale):
//   BM_OpensFromTheMenu/<command>   the time from the menu command until its window is shown
//                                   and painted, or until the dialog it asks with first is up
//                                   (goal <= 300 ms each).
// The label names the window that came up (a dialog's class with "diálogo:").
//
// The works of the cost windows is the root's first works, given a budget of 2,000 items in 50
// chapters (BudgetWorks.h) copied into its cost structure and made the program's current works.
// The windows may write (an empty new document, a works' cost structure), so the program runs
// on a copy of the ten-year root made for the run and removed afterwards.
//
//     cmake --build build --target core_program_windows_bench
//     build/bench/core_program_windows_bench --benchmark_repetitions=5 \
//         --benchmark_report_aggregates_only=true
#include "CostedWorks.h"
#include "GridScreens.h"
#include "TenYearRoot.h"

#include "app/ProgramStartUp.h"
#include "app/Subsystems.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "costs/EstructuraCostes.h"
#include "data/Prompt.h"
#include "widgets/ActionRegistry.h"
#include "works/ObraWiring.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program on its copy of the root, started once for every benchmark of the run.
struct Program {
    QTemporaryDir dir;
    data::ScriptedPrompt answers;
    std::unique_ptr<data::PromptScope> scope;
    StartUpSession session;
    QString obra = QString::fromStdString(bench_root::works(0));

    Program()
    {
        const QString root = dir.path() + QLatin1Char('/');
        bench_root::copyWithCostedWorks(root, 2000, obra);
        scope = std::make_unique<data::PromptScope>(answers);
        StartUpOptions options = BravonettaStartUpOptions(root, {});
        options.prompt = &answers;
        session = StartUp(options);
        if (session.outcome == StartUpSession::Outcome::Running && session.main) {
            BravonettaSessionStarted(session);
            session.general->ObraActual = obra;
            session.main->resize(1366, 768);
            session.main->show();
            settle();
        }
    }
    ~Program()
    {
        if (session.main)
            closeWindows({});
        session.main.reset();
        session.reports.reset();
        session.general.reset();
        for (auto s : Subsystems())
            works::UnregisterObraWiring(s.wireObra);
    }
    // Made by the first benchmark, gone before the application (main() below).
    static std::unique_ptr<Program> &instance()
    {
        static std::unique_ptr<Program> p;
        return p;
    }
    static Program &get()
    {
        if (!instance())
            instance() = std::make_unique<Program>();
        return *instance();
    }
    bool running() const { return session.main != nullptr; }
    TFrmMain &main() { return *session.main; }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }
    // The windows open now, inside the main window and on their own.
    std::set<QWidget *> windows()
    {
        std::set<QWidget *> out;
        for (QMdiSubWindow *w : main().MdiArea->subWindowList())
            out.insert(w);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != &main() && w->isVisible())
                out.insert(w);
        return out;
    }
    // Closes every window not in `keep`; a closing window's questions get "No".
    void closeWindows(const std::set<QWidget *> &keep)
    {
        answers.answer(data::Answer::No);
        for (QWidget *w : windows())
            if (!keep.count(w))
                w->close();
        settle();
        answers.clear();
    }
};

// What came up: the class of the window's contents, or of the dialog.
QString nameOf(QWidget *w)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w); sub && sub->widget())
        return QString::fromLatin1(sub->widget()->metaObject()->className());
    return QStringLiteral("diálogo: %1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
}

// Runs the menu command `id` and returns once its window is shown and painted. A dialog the
// command asks with first (modal: it runs its own loop inside the command) is timed as it comes
// up, then closed. `shown` gets what came up.
double openFromMenu(Program &p, const QString &id, QString &shown, QWidget **window)
{
    const std::set<QWidget *> before = p.windows();
    // The works the cost windows take (a window of another may have changed it).
    p.session.general->ObraActual = p.obra;
    QElapsedTimer clock;
    double modalAt = -1;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modalAt >= 0)
            return;
        QApplication::processEvents();   // its first paint
        modalAt = double(clock.nsecsElapsed()) / 1e9;
        shown = nameOf(modal);
        if (auto *d = qobject_cast<QDialog *>(modal))
            d->reject();
        else
            modal->close();
    });
    clock.start();
    watch.start();
    p.main().Acciones->Trigger(id);
    QApplication::processEvents();
    double seconds = double(clock.nsecsElapsed()) / 1e9;
    watch.stop();
    if (modalAt >= 0)
        return modalAt;
    *window = nullptr;
    for (QWidget *w : p.windows())
        if (!before.count(w)) {
            shown = nameOf(w);
            *window = w;
            break;
        }
    return seconds;
}

void BM_OpensFromTheMenu(benchmark::State &state, const QString &id)
{
    Program &p = Program::get();
    if (!p.running()) {
        state.SkipWithError("the program did not start");
        return;
    }
    const std::set<QWidget *> keep = p.windows();
    QString shown;
    for (auto _ : state) {
        QWidget *window = nullptr;
        state.SetIterationTime(openFromMenu(p, id, shown, &window));
        p.closeWindows(keep);
    }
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

} // namespace

int main(int argc, char **argv)
{
    for (const char *id : kWindows)
        benchmark::RegisterBenchmark((std::string("BM_OpensFromTheMenu/") + id).c_str(),
                                     [id](benchmark::State &s) { BM_OpensFromTheMenu(s, QString::fromLatin1(id)); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    // The data root is made in a child process, so that its memory is not this one's.
    const pid_t child = fork();
    if (child == 0) {
        bench_root::programFolder();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Program::instance().reset();
    return 0;
}
