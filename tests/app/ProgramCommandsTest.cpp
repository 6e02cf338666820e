// The real program, started through its own start-up path on a test data root: every enabled
// command of the menu bar, the tool bars and the works navigator's side bar does something
// (opens a window, shows a message or asks a question); every disabled one waits for its
// window and is listed in app/PendingCommands.txt, and nothing listed there is enabled.

#include "RunningProgram.h"
#include "SourceDir.h"

#include "app/ProgramStartUp.h"
#include "app/Subsystems.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TMdiChild.h"
#include "data/Prompt.h"
#include "works/ObraWiring.h"
#include "works/OpenWorks.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TOutlook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Answers every question with its most harmless choice (No, Cancel) and every notice with Ok.
class AnsweringPrompt : public data::ScriptedPrompt {
public:
    data::Answer message(data::MessageKind kind, const QString &caption, const QString &text,
                         data::Buttons buttons) override
    {
        asked << caption + QStringLiteral(": ") + text;
        switch (buttons) {
        case data::Buttons::Ok:
            return data::Answer::Ok;
        case data::Buttons::OkCancel:
            return data::Answer::Cancel;
        default:
            return data::Answer::No;
        }
    }
    QStringList asked;
};

// Closes whatever modal window a command opens (choosing the first item of a list), and
// counts them.
class ModalCloser : public QObject {
public:
    ModalCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalCloser::tick);
        m_timer.start(20);
    }
    int seen = 0;

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // Marked on the widget itself, not kept by address: a dialog on the stack is often
        // born where the previous one died.
        if (!modal || modal->property("bvTestHandled").toBool())
            return;
        modal->setProperty("bvTestHandled", true);
        ++seen;
        if (auto *input = qobject_cast<QInputDialog *>(modal))
            QTimer::singleShot(0, input, &QDialog::accept);
        else if (auto *dlg = qobject_cast<QDialog *>(modal))
            QTimer::singleShot(0, dlg, &QDialog::reject);
        else
            QTimer::singleShot(0, modal, &QWidget::close);
    }
    QTimer m_timer;
};

QStringList pendingList()
{
    QFile f(QStringLiteral(BV_SOURCE_DIR "/app/PendingCommands.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString id = line.section(QLatin1Char('#'), 0, 0).trimmed();
        if (!id.isEmpty())
            out << id;
    }
    return out;
}

struct Program {
    AnsweringPrompt answers;
    RunningProgram program{answers};
    StartUpSession &session = program.session;
    QPointer<QLineEdit> probe;

    TFrmMain &main() { return *session.main; }

    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    // What the user can see of the program: windows, their places and states, bars, the focused
    // text box and the clipboard, the record the navigation bar stands on.
    QStringList snapshot(const ModalCloser &modals)
    {
        QStringList s;
        s << QStringLiteral("asked %1").arg(answers.asked.size()) << QStringLiteral("modals %1").arg(modals.seen);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                s << QStringLiteral("top ") + w->metaObject()->className() + w->objectName() + w->windowTitle();
        if (!session.main)
            return s << QStringLiteral("main gone");
        s << QStringLiteral("main %1").arg(main().isVisible());
        for (QMdiSubWindow *sub : main().MdiArea->subWindowList(QMdiArea::StackingOrder)) {
            const QRect g = sub->geometry();
            s << QStringLiteral("sub %1 %2,%3 %4x%5 %6").arg(sub->windowTitle()).arg(g.x()).arg(g.y()).arg(g.width())
                     .arg(g.height()).arg(int(sub->windowState()));
        }
        if (main().MdiArea->activeSubWindow())
            s << QStringLiteral("active ") + main().MdiArea->activeSubWindow()->windowTitle();
        for (QToolBar *bar : main().findChildren<QToolBar *>())
            s << QStringLiteral("bar %1 %2").arg(bar->objectName()).arg(bar->isVisible());
        if (probe)
            s << QStringLiteral("probe %1|%2").arg(probe->text(), probe->selectedText());
        s << QStringLiteral("clip ") + QApplication::clipboard()->text();
        if (data::Dataset *ds = main().DBNavegacionBar->Bound())
            s << QStringLiteral("ds %1 %2 %3").arg(int(ds->state())).arg(ds->recordCount()).arg(ds->recNo());
        return s;
    }
};

// Not triggered: it ends the process at once (that is what it is for).
const QSet<QString> kNotTriggered = {QStringLiteral("ForzarSalida")};
// Disabled by the program's state, not waiting for a window: "Usuarios..." with logins off,
// the record commands while no window with data is active, the works in course's reindex
// while no works is open.
const QSet<QString> kDisabledByState = {QStringLiteral("Usuarios"), QStringLiteral("AcNuevo"), QStringLiteral("AcGuardar"),
                                        QStringLiteral("AcBorrarRegistre"), QStringLiteral("ReindexarObraEnCurso")};

} // namespace

TEST(ProgramCommands, EveryEnabledCommandDoesSomethingAndEveryDisabledOneIsListedAsPending)
{
    Program p;
    ASSERT_TRUE(p.session.main);
    TFrmMain &main = p.main();
    ModalCloser modals;

    // The works of the data root, in the register, to be opened by the commands that ask.
    {
        data::Dataset &obras = *p.session.general->Obras;
        auto newRecord = obras.onNewRecord;
        obras.onNewRecord = nullptr;
        obras.append();
        obras.fieldByName(QStringLiteral("NUMP")).setAsString(QStringLiteral("001/2026"));
        obras.fieldByName(QStringLiteral("UBICACION")).setAsString(QStringLiteral("Casa"));
        obras.fieldByName(QStringLiteral("DENOM")).setAsString(QStringLiteral("Casa de pruebas"));
        obras.post();
        obras.onNewRecord = newRecord;
    }

    // Every command the user reaches: menu bar entries, tool-bar buttons (their actions).
    QStringList ids;
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            if (a->menu())
                walk(a->menu());
            else if (!a->isSeparator() && !a->objectName().isEmpty() && !ids.contains(a->objectName()))
                ids << a->objectName();
        }
    };
    for (QAction *a : main.menuBar()->actions())
        if (a->menu())
            walk(a->menu());
    for (QToolBar *bar : main.findChildren<QToolBar *>()) {
        if (bar == main.DBNavegacionBar)
            continue;
        for (QAction *a : bar->actions()) {
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)); b && b->menu())
                walk(b->menu());
            else if (!a->objectName().isEmpty() && main.Acciones->Find(a->objectName()) && !ids.contains(a->objectName()))
                ids << a->objectName();
        }
    }
    ASSERT_GT(ids.size(), 50);

    const QStringList pending = pendingList();
    QStringList dead, unlistedDisabled, listedEnabled;
    for (const QString &id : pending)
        if (QAction *a = main.Acciones->Find(id); a && a->isEnabled())
            listedEnabled << id;

    // A text box with the focus, for the edit commands; set up again before each command (a
    // command may close its window).
    auto prepareProbe = [&] {
        if (!p.probe) {
            auto *child = new TMdiChild;
            child->setWindowTitle(QStringLiteral("Probe"));
            p.probe = new QLineEdit(child);
            main.MdiArea->addSubWindow(child)->show();
        }
        auto *sub = qobject_cast<QMdiSubWindow *>(p.probe->parentWidget()->parentWidget());
        main.MdiArea->setActiveSubWindow(sub);
        main.activateWindow();
        QApplication::setActiveWindow(&main);
        p.probe->setFocus();
        p.probe->clear();
        p.probe->insert(QStringLiteral("abc"));
        p.probe->setSelection(0, 1);
        QApplication::clipboard()->setText(QStringLiteral("xyz"));
    };

    for (const QString &id : ids) {
        QAction *a = main.Acciones->Find(id);
        ASSERT_TRUE(a) << id.toStdString();
        if (!a->isEnabled()) {
            if (!pending.contains(id) && !kDisabledByState.contains(id))
                unlistedDisabled << id;
            continue;
        }
        if (kNotTriggered.contains(id))
            continue;
        prepareProbe();
        p.settle();
        const QStringList before = p.snapshot(modals);
        if (qEnvironmentVariableIsSet("BV_TRACE_COMMANDS")) fprintf(stderr, "trigger %s\n", qPrintable(id));
        a->trigger();
        p.settle();
        if (!p.session.main)
            break;
        if (p.snapshot(modals) == before)
            dead << id;
    }
    EXPECT_TRUE(dead.isEmpty()) << "enabled, did nothing: " << dead.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(unlistedDisabled.isEmpty())
        << "disabled but not in app/PendingCommands.txt: " << unlistedDisabled.join(QStringLiteral(" ")).toStdString();
    EXPECT_TRUE(listedEnabled.isEmpty())
        << "in app/PendingCommands.txt but enabled (take them off the list): "
        << listedEnabled.join(QStringLiteral(" ")).toStdString();
}

TEST(ProgramCommands, NavigatorItemsOpenTheirWindowsOrAreDisabled)
{
    Program p;
    ASSERT_TRUE(p.session.main);
    ModalCloser modals;
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    p.settle();
    TFrmDatos *nav = works::NavegadorEnCurso();
    ASSERT_TRUE(nav);
    const QList<TFlatImage *> icons = nav->Outlook1->Icons();
    ASSERT_EQ(icons.size(), 6);
    for (int i = 0; i < icons.size(); ++i) {
        if (!icons[i]->isEnabled())
            continue;
        // A click on the side bar makes the navigator the active window first.
        p.main().MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(nav->parentWidget()));
        p.settle();
        const QStringList before = p.snapshot(modals);
        nav->Outlook1ItemClick(i + 1);
        p.settle();
        EXPECT_NE(p.snapshot(modals), before) << "side-bar item " << i + 1 << " did nothing";
    }
}

TEST(ProgramCommands, AnUnknownCommandIdFailsLoudly)
{
    Program p;
    ASSERT_TRUE(p.session.main);
    EXPECT_THROW(p.main().EnableCommand(QStringLiteral("NoSuchCommand"), [] {}), std::logic_error);
}

TEST(ProgramCommands, TheTableOfSubsystemsHooksTheCertificationRulesOnEveryWorksModule)
{
    Program p;
    ASSERT_TRUE(p.session.main);
    ASSERT_TRUE(works::AbreObraEnCarpeta(QStringLiteral("Casa")));
    TDMObra *dm = works::BuscaDMObra(QStringLiteral("Casa"));
    ASSERT_TRUE(dm);
    EXPECT_NE(dm->CertificCalculs->findField(QStringLiteral("CANTPRE")), nullptr);
}
