#pragma once
// The real program started on a copy of the ten-year root (TenYearRoot.h, at the benches'
// scale, times each factor the run measures at: --scales=1,2,4 by default, so that a window
// whose time grows with the firm's years shows it), for the benchmarks that open its windows
// from the main window's menu as a user does:
// the root's first works given a budget of 2,000 items in 50 chapters (BudgetWorks.h) copied
// into its cost structure and made the program's current works; the windows may write (an empty
// new document, a works' cost structure), so the copy is made for the run and removed after it.
// The shipped report templates are in its reports folder. Questions the program asks go to a
// scripted prompt (no answer given: the default one).

#include "CostedWorks.h"
#include "TenYearRoot.h"

#include "app/ProgramStartUp.h"
#include "app/Subsystems.h"
#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "reports/ui/ShippedTemplates.h"
#include "widgets/ActionRegistry.h"
#include "works/ObraWiring.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_program {

// The program on its copy of the root, started once for every benchmark of one scale.
struct Program {
    double factor = bench_root::scaleFactor();
    QTemporaryDir dir;
    data::ScriptedPrompt answers;
    std::unique_ptr<data::PromptScope> scope;
    StartUpSession session;
    QString obra = QString::fromStdString(bench_root::works(0));

    Program()
    {
        const QString root = dir.path() + QLatin1Char('/');
        bench_root::copyWithCostedWorks(root, 2000, obra);
        // The copy takes the root's report catalogue (the program fills a new database's
        // catalogue at its first start) but not its reports folder: the shipped templates go
        // there, as the program writes them beside a new catalogue.
        const QString informes = root + QStringLiteral("Informes/");
        QDir().mkpath(informes);
        for (const reports::PlantillaServida &t : reports::PlantillasServidas())
            if (!QFileInfo::exists(informes + t.fichero))
                t.plantilla.save(informes + t.fichero);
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
    // Made by the first benchmark of a scale, gone before the next scale's starts and before
    // the application (runBenchmarks() below).
    static std::unique_ptr<Program> &instance()
    {
        static std::unique_ptr<Program> p;
        return p;
    }
    // The program on the root at `factor` times the benches' scale.
    static Program &get(double factor = 1)
    {
        if (instance() && instance()->factor != factor)
            instance().reset();
        bench_root::scaleFactor() = factor;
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
inline QString nameOf(QWidget *w)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w); sub && sub->widget())
        return QString::fromLatin1(sub->widget()->metaObject()->className());
    return QStringLiteral("diálogo: %1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
}

// Runs the menu command `id` and returns once its window is shown and painted. A dialog the
// command asks with first (modal: it runs its own loop inside the command) is timed as it comes
// up, then closed. `shown` gets what came up.
inline double openFromMenu(Program &p, const QString &id, QString &shown, QWidget **window)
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

// The factors on the benches' scale the run measures at: "--scales=1,2,4" (the default), taken
// out of the arguments.
inline const std::vector<double> &scales(int &argc, char **argv)
{
    static std::vector<double> factors;
    if (!factors.empty())
        return factors;
    const std::string option = "--scales=";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind(option, 0) != 0)
            continue;
        for (const QString &f : QString::fromStdString(arg.substr(option.size())).split(QLatin1Char(','))) {
            bool ok = false;
            const double v = f.toDouble(&ok);
            if (ok && v > 0)
                factors.push_back(v);
        }
        for (int j = i; j + 1 < argc; ++j)
            argv[j] = argv[j + 1];
        --argc;
        break;
    }
    if (factors.empty())
        factors = {1, 2, 4};
    return factors;
}

// A benchmark's name at scale `factor`: "<name>/x2".
inline std::string atScale(const std::string &name, double factor)
{
    return name + "/x" + QString::number(factor).toStdString();
}

// Runs the benchmarks registered: the data roots of the run's scales made first in a child
// process (so that their memory is not this one's), then the program on the offscreen
// platform, closed at the end.
inline int runBenchmarks(int argc, char **argv)
{
    const std::vector<double> factors = scales(argc, argv);
    const pid_t child = fork();
    if (child == 0) {
        for (double f : factors) {
            bench_root::scaleFactor() = f;
            bench_root::programFolder();
        }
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

} // namespace bench_program
