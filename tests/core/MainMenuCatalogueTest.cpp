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

// Every command that carries a right names a classic entry that exists, and the entries a
// user sees in the rights tree close the commands that run the same handler.
TEST(MainMenuCatalogue, CommandsTakeTheRightOfTheirClassicEntry)
{
    int withRight = 0;
    for (const auto &e : MainMenuBarEntries()) {
        const QString action = QString::fromUtf8(e.action);
        if (action.isEmpty())
            continue;
        if (!RightsKeyForAction(action).isEmpty())
            ++withRight;
    }
    EXPECT_GT(withRight, 60);
    EXPECT_EQ(RightsKeyForAction(QStringLiteral("Usuarios")), QStringLiteral("Usuarios..."));
    // A namesake is known by its path.
    EXPECT_EQ(RightsKeyForAction(QStringLiteral("CuentasClientes")), QStringLiteral("Gestión de Cuentas>Clientes..."));
    EXPECT_EQ(RightsKeyForAction(QStringLiteral("Clientes")), QStringLiteral("Mantenimientos>Clientes..."));
    EXPECT_EQ(RightsKeyForAction(QStringLiteral("SalidasAlmacen")), QStringLiteral("Salidas de Almacén..."));
    EXPECT_EQ(RightsKeyForAction(QStringLiteral("ListadodeClientes")), QStringLiteral("Informes"));
    EXPECT_EQ(RightsKeyForAction(QStringLiteral("DevolucionObras")), QStringLiteral("Devolución de Obras..."));
    EXPECT_EQ(RightsKeyForAction(QStringLiteral("BarraNav")), QStringLiteral("Barra de Navegación"));
    EXPECT_EQ(RightsKeyForAction(QStringLiteral("Nuevo")), QString());
}
