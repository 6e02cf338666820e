/*
 * Exercises an action registry from two sides. One test puts a single registered action on a menu,
 * a tool bar and the window itself, then changes a rights callback and a state flag, checking each
 * time both the action's enabled state and whether its handler ran. The other registers three
 * actions on one key sequence and reads back the clashes.
 */
#include "support/QtPrinters.h"
#include "widgets/ActionRegistry.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

TEST(ActionRegistry, RightsApplyToEverySurfaceAndAgainOnRun)
{
    QMainWindow w;
    ActionRegistry reg;
    int runs = 0;
    QAction *a = reg.Add({QStringLiteral("AcClientes"), QStringLiteral("&Clientes"), QKeySequence(Qt::Key_F5),
                          QStringLiteral("Clientes"), QString(), [&] { ++runs; }});
    w.menuBar()->addMenu(QStringLiteral("&Ventas"))->addAction(a);
    w.addToolBar(QStringLiteral("Barra"))->addAction(a);
    w.addAction(a);
    w.show();
    QApplication::processEvents();

    // The callback is handed the fourth registration value, "Clientes", and not the name
    // "AcClientes" that Trigger takes; a rule written against the name would leave the action
    // enabled here.
    reg.SetRights([](const QString &key) { return key != QLatin1String("Clientes"); });
    EXPECT_FALSE(a->isEnabled());
    QTest::keyClick(&w, Qt::Key_F5);
    a->trigger();  // a disabled action ignores triggers; the registry refuses too
    EXPECT_FALSE(reg.Trigger(QStringLiteral("AcClientes")));
    EXPECT_EQ(runs, 0);

    reg.SetRights([](const QString &) { return true; });
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(reg.Trigger(QStringLiteral("AcClientes")));
    EXPECT_EQ(runs, 1);

    // Rights are still granted at this point, so the state flag alone is enough to disable the
    // action: it needs both to run.
    reg.SetEnabledByState(QStringLiteral("AcClientes"), false);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(reg.Trigger(QStringLiteral("AcClientes")));
}

TEST(ActionRegistry, ReportsShortcutClashesWithinAScope)
{
    ActionRegistry reg;
    auto noop = [] {};
    reg.Add({QStringLiteral("A"), QStringLiteral("A"), QKeySequence(Qt::CTRL | Qt::Key_N), {}, {}, noop});
    reg.Add({QStringLiteral("B"), QStringLiteral("B"), QKeySequence(Qt::CTRL | Qt::Key_N), {}, {}, noop});
    // Same keys, but a scope of its own, so of the three possible pairs only A with B is reported.
    reg.Add({QStringLiteral("C"), QStringLiteral("C"), QKeySequence(Qt::CTRL | Qt::Key_N), {},
             QStringLiteral("TFrmPresup"), noop});
    const auto clashes = reg.ShortcutClashes();
    ASSERT_EQ(clashes.size(), 1);
    EXPECT_EQ(clashes[0].first, QStringLiteral("A"));
    EXPECT_EQ(clashes[0].second, QStringLiteral("B"));
}
