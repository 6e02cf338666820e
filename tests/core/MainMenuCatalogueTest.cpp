#include "core/ui/MainMenuCatalogue.h"
#include "support/QtPrinters.h"

#include <QSet>
#include <gtest/gtest.h>

// The trees must nest properly: a child is never more than one level below its parent.
TEST(MainMenuCatalogue, TreesNestOneLevelAtATime)
{
    int prev = -1;
    for (const auto &e : MainMenuBarEntries()) {
        EXPECT_LE(e.depth, prev + 1) << e.caption;
        prev = e.depth;
    }
    prev = -1;
    QSet<QString> names;
    for (const auto &e : ClassicMenuEntries()) {
        EXPECT_LE(e.depth, prev + 1) << e.name;
        prev = e.depth;
        EXPECT_FALSE(names.contains(QString::fromUtf8(e.name))) << "duplicate " << e.name;
        names.insert(QString::fromUtf8(e.name));
    }
}

TEST(MainMenuCatalogue, KnownEntries)
{
    bool foundNuevo = false, foundUsuarios = false;
    for (const auto &e : MainMenuBarEntries())
        if (QString::fromUtf8(e.action) == QLatin1String("Nuevo")) {
            foundNuevo = true;
            EXPECT_STREQ(e.shortcut, "Ctrl+N");
        }
    for (const auto &e : ClassicMenuEntries())
        if (QString::fromUtf8(e.name) == QLatin1String("Usuarios1")) {
            foundUsuarios = true;
            EXPECT_EQ(RightsKeyOf(QString::fromUtf8(e.caption)), QStringLiteral("Usuarios..."));
        }
    EXPECT_TRUE(foundNuevo);
    EXPECT_TRUE(foundUsuarios);
    EXPECT_EQ(RightsKeyOf(QStringLiteral(" &Presupuestos... ")), QStringLiteral("Presupuestos..."));
}
