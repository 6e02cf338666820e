// Rights per classic-menu caption: how rows of ACCESOS.dbf open and close entries and actions,
// the rights tree of the users window, and saving it all or nothing.

#include "UsersTestSupport.h"

#include "core/Rights.h"
#include "core/UsersModule.h"
#include "core/ui/MainMenuCatalogue.h"
#include "core/ui/TFrmUsuariosPermisos.h"
#include "widgets/ActionRegistry.h"

#include <QMainWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace core;

namespace {

int nodeOf(const RightsTree &tree, const QString &menu, int from = 0)
{
    for (size_t i = size_t(from); i < tree.Nodes().size(); ++i)
        if (tree.Nodes()[i].menu == menu)
            return int(i);
    return -1;
}

} // namespace

TEST(Rights, NoRowsOpenEverything)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 2);
    db.loginAs(QStringLiteral("001"));
    ActionRegistry registry;
    const RightsMap map = AplicaPermisos(registry, *db.usuarios, *db.conn);
    const auto menu = ClassicRightsMenu();
    for (size_t i = 0; i < menu.size(); ++i)
        EXPECT_TRUE(map.EntryEnabled(i)) << menu[i].caption.toStdString();
    // Every entry of the rights tree may be used (hidden entries are not in it).
    const RightsTree tree(menu, UserRights());
    for (const auto &node : tree.Nodes())
        EXPECT_TRUE(map.Allowed(node.key)) << node.menu.toStdString();
    EXPECT_FALSE(map.Allowed(QStringLiteral("Enviar Todo...")));
}

TEST(Rights, ClosedParentKeepsChildRightsButMakesThemUnreachable)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 2);
    db.addRight(QStringLiteral("001"), QStringLiteral("&Facturación"), 0, false);
    db.addRight(QStringLiteral("001"), QStringLiteral("Factura Directa..."), 2, true);
    db.loginAs(QStringLiteral("001"));
    ActionRegistry registry;
    const RightsMap map = AplicaPermisos(registry, *db.usuarios, *db.conn);

    EXPECT_FALSE(map.Allowed(QStringLiteral("Facturación")));
    EXPECT_FALSE(map.Allowed(QStringLiteral("Factura Directa...")));
    EXPECT_FALSE(map.Allowed(QStringLiteral("Descuentos...")));
    EXPECT_TRUE(map.Allowed(QStringLiteral("Ofertas...")));
    // "Certificaciones..." is also in the reports menu, which stays open.
    EXPECT_TRUE(map.Allowed(QStringLiteral("Certificaciones...")));

    // The children keep their own rights in the users window.
    UserRights rights = UserRights::Load(*db.conn, QStringLiteral("001"));
    RightsTree tree(ClassicRightsMenu(), rights);
    EXPECT_EQ(tree.Level(nodeOf(tree, QStringLiteral("&Facturación"))), SinAcceso);
    EXPECT_EQ(tree.Level(nodeOf(tree, QStringLiteral("Factura Directa..."))), Modificacion);
    EXPECT_EQ(tree.Level(nodeOf(tree, QStringLiteral("Descuentos..."))), AccesoTotal);
}

TEST(Rights, PrintRightClosesTheReportsMenu)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 2, /*imprimir*/ false);
    db.addUser(QStringLiteral("002"), QStringLiteral("LUIS"), QStringLiteral("l"), 2, /*imprimir*/ true);
    ActionRegistry registry;

    db.loginAs(QStringLiteral("001"));
    RightsMap map = AplicaPermisos(registry, *db.usuarios, *db.conn);
    EXPECT_FALSE(map.Allowed(QStringLiteral("Informes")));
    EXPECT_FALSE(map.Allowed(QStringLiteral("Generador de Informes...")));
    EXPECT_FALSE(PuedeImprimir(*db.usuarios));
    EXPECT_THROW(CompruebaPermisoImprimir(*db.usuarios), data::AbortError);
    EXPECT_EQ(db.answers.texts().value(0), QStringLiteral("No tiene Permisos para realizar esta operación."));

    db.loginAs(QStringLiteral("002"));
    map = AplicaPermisos(registry, *db.usuarios, *db.conn);
    EXPECT_TRUE(map.Allowed(QStringLiteral("Generador de Informes...")));
    EXPECT_NO_THROW(CompruebaPermisoImprimir(*db.usuarios));
}

TEST(Rights, TreeLevelsFollowTheMenu)
{
    RightsTree tree(ClassicRightsMenu(), UserRights());
    // Hidden entries and everything under them carry no right.
    EXPECT_EQ(nodeOf(tree, QStringLiteral("Soporte")), -1);
    EXPECT_EQ(nodeOf(tree, QStringLiteral("Enviar Todo...")), -1);
    // Entries that show their action's caption are there with it.
    EXPECT_GE(nodeOf(tree, QStringLiteral("&Cerrar...")), 0);

    const int costes = nodeOf(tree, QStringLiteral("Cos&tes"));
    // The second "Personal" of the menu is stored by its path.
    const int personal = nodeOf(tree, QStringLiteral("Cos&tes>Personal"), costes);
    const int anticipos = nodeOf(tree, QStringLiteral("Anticipos..."), personal);
    ASSERT_GE(anticipos, 0);
    EXPECT_EQ(tree.Nodes()[size_t(anticipos)].parent, personal);

    // A level set on a node goes down to every node under it.
    tree.SetLevel(costes, SinAcceso);
    EXPECT_EQ(tree.Level(anticipos), SinAcceso);
    EXPECT_TRUE(tree.Modified());
    // Full access under a parent without access makes the parent read only (one level up).
    tree.SetLevel(anticipos, AccesoTotal);
    EXPECT_EQ(tree.Level(personal), SoloLectura);
    EXPECT_EQ(tree.Level(costes), SinAcceso);
    tree.SetLevel(personal, -1);
    EXPECT_EQ(tree.Level(personal), AccesoTotal);

    // A right belongs to the entry it was set on: "Personal" under "Exportar" is another entry.
    const int exportar = nodeOf(tree, QStringLiteral("Exportar"));
    const int otroPersonal = nodeOf(tree, QStringLiteral("Personal"), exportar);
    ASSERT_GE(otroPersonal, 0);
    ASSERT_NE(otroPersonal, personal);
    tree.SetLevel(otroPersonal, Modificacion);
    EXPECT_EQ(tree.Level(personal), AccesoTotal);
    // ... and so are "&Clientes..." and "Clientes..." (under the closed "Costes").
    tree.SetLevel(nodeOf(tree, QStringLiteral("&Clientes...")), SoloLectura);
    EXPECT_EQ(tree.Level(nodeOf(tree, QStringLiteral("Clientes..."))), SinAcceso);
}

// Namesakes: "Costes" closed leaves the maintenance entries and the top "Herramientas" open;
// the rows say which entry they are for.
TEST(Rights, ARightAppliesToTheEntryItWasSetOnOnly)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 2);
    RightsTree tree(ClassicRightsMenu(), UserRights());
    tree.SetLevel(nodeOf(tree, QStringLiteral("Cos&tes")), SinAcceso);
    tree.Save(*db.conn, QStringLiteral("001"));
    const QStringList rows = db.rights();
    // Each namesake has a row of its own, within the field's width.
    EXPECT_TRUE(rows.contains(QStringLiteral("001|Proveedores...|3|T")));
    EXPECT_TRUE(rows.contains(QStringLiteral("001|Gestión de Cuentas>Proveedores...|0|F")));
    EXPECT_TRUE(rows.contains(QStringLiteral("001|&Herramientas|3|T")));   // under "Presupuesto"
    EXPECT_TRUE(rows.contains(QStringLiteral("001|>&Herramientas|3|T")));  // the top one
    EXPECT_TRUE(rows.contains(QStringLiteral("001|Herramientas|0|F")));    // under "Costes"
    for (const QString &r : rows)
        EXPECT_LE(r.section(QLatin1Char('|'), 1, 1).size(), 40) << r.toStdString();

    db.loginAs(QStringLiteral("001"));
    ActionRegistry registry;
    const RightsMap map = AplicaPermisos(registry, *db.usuarios, *db.conn);
    for (const char *open : {"Clientes", "Proveedores", "ReindexarFicherosComunes", "Personal"})
        EXPECT_EQ(map.Level(RightsKeyForAction(QLatin1String(open))), AccesoTotal) << open;
    for (const char *closed : {"CuentasClientes", "CuentasdeProveedores", "ActualizarPrecios", "Anticipos"})
        EXPECT_EQ(map.Level(RightsKeyForAction(QLatin1String(closed))), SinAcceso) << closed;
    // The tree read back shows the same.
    RightsTree back(ClassicRightsMenu(), UserRights::Load(*db.conn, QStringLiteral("001")));
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
        EXPECT_EQ(back.Level(int(i)), tree.Level(int(i))) << tree.Nodes()[i].menu.toStdString();
}

// Rows an older version wrote under a caption keep meaning what they meant for the entry first
// shown under it: "Proveedores..." is the maintenance entry's, "Personal" the export's.
TEST(Rights, OldRowsBelongToTheFirstEntryOfTheirCaption)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 2);
    db.addRight(QStringLiteral("001"), QStringLiteral("Proveedores..."), 1, true);
    db.addRight(QStringLiteral("001"), QStringLiteral("Clientes..."), 0, false);
    db.addRight(QStringLiteral("001"), QStringLiteral("Listados de &Personal"), 2, true);
    db.addRight(QStringLiteral("001"), QStringLiteral("Control de &Facturas..."), 1, true);   // another "&"
    db.loginAs(QStringLiteral("001"));
    ActionRegistry registry;
    const RightsMap map = AplicaPermisos(registry, *db.usuarios, *db.conn);
    EXPECT_EQ(map.Level(RightsKeyForAction(QStringLiteral("Proveedores"))), SoloLectura);
    EXPECT_EQ(map.Level(RightsKeyForAction(QStringLiteral("CuentasdeProveedores"))), AccesoTotal);
    // "Clientes..." is exactly the accounts entry's caption; the maintenance one is "&Clientes...".
    EXPECT_EQ(map.Level(RightsKeyForAction(QStringLiteral("CuentasClientes"))), SinAcceso);
    EXPECT_EQ(map.Level(RightsKeyForAction(QStringLiteral("Clientes"))), AccesoTotal);
    EXPECT_EQ(map.Level(RightsKeyForAction(QStringLiteral("ControldeFacturas"))), SoloLectura);
    RightsTree tree(ClassicRightsMenu(), UserRights::Load(*db.conn, QStringLiteral("001")));
    EXPECT_EQ(tree.Level(nodeOf(tree, QStringLiteral("Listados de &Personal"))), Modificacion);
    EXPECT_EQ(tree.Level(nodeOf(tree, QStringLiteral("Listados de Personal"))), AccesoTotal);
}

TEST(Rights, SaveWritesOneRowPerCaptionAndReadsBack)
{
    GeneralDb db;
    db.addRight(QStringLiteral("001"), QStringLiteral("Entrada ya desaparecida"), 0, false);
    db.addRight(QStringLiteral("002"), QStringLiteral("&Facturación"), 0, false);
    RightsTree tree(ClassicRightsMenu(), UserRights::Load(*db.conn, QStringLiteral("001")));
    tree.SetLevel(nodeOf(tree, QStringLiteral("&Facturación")), SinAcceso);
    tree.SetLevel(nodeOf(tree, QStringLiteral("Proveedores...")), SoloLectura);
    tree.Save(*db.conn, QStringLiteral("001"));

    const QStringList rows = db.rights();
    EXPECT_TRUE(rows.contains(QStringLiteral("001|&Facturación|0|F")));
    EXPECT_TRUE(rows.contains(QStringLiteral("001|Descuentos...|0|F")));
    EXPECT_TRUE(rows.contains(QStringLiteral("001|Proveedores...|1|T")));
    EXPECT_TRUE(rows.contains(QStringLiteral("001|&Archivo|3|T")));
    EXPECT_EQ(rows.filter(QStringLiteral("001|Proveedores...|")).size(), 1);
    EXPECT_FALSE(rows.contains(QStringLiteral("001|Entrada ya desaparecida|0|F")));
    // Other users' rows are untouched.
    EXPECT_TRUE(rows.contains(QStringLiteral("002|&Facturación|0|F")));

    RightsTree back(ClassicRightsMenu(), UserRights::Load(*db.conn, QStringLiteral("001")));
    for (size_t i = 0; i < tree.Nodes().size(); ++i)
        EXPECT_EQ(back.Level(int(i)), tree.Level(int(i))) << tree.Nodes()[i].menu.toStdString();
}

TEST(Rights, SaveIsAllOrNothing)
{
    GeneralDb db;
    {
        RightsTree first(ClassicRightsMenu(), UserRights());
        first.SetLevel(nodeOf(first, QStringLiteral("&Facturación")), SinAcceso);
        first.Save(*db.conn, QStringLiteral("001"));
    }
    db.addRight(QStringLiteral("001"), QStringLiteral("Entrada ya desaparecida"), 0, false);
    const QStringList before = db.rights();

    RightsTree tree(ClassicRightsMenu(), UserRights::Load(*db.conn, QStringLiteral("001")));
    tree.SetLevel(0, SoloLectura);                                    // rows edited first
    tree.SetLevel(nodeOf(tree, QStringLiteral("&Facturación")), AccesoTotal);
    db.answers.cancelProgressAfter(40);                               // stops half way
    EXPECT_THROW(tree.Save(*db.conn, QStringLiteral("001")), data::OperationCancelled);
    EXPECT_EQ(db.rights(), before);
}

TEST(Rights, NoRightNoShortcutNoToolButton)
{
    GeneralDb db;
    db.addUser(QStringLiteral("001"), QStringLiteral("ANA"), QStringLiteral("a"), 2);
    db.addUser(QStringLiteral("002"), QStringLiteral("LUIS"), QStringLiteral("l"), 2);
    db.addRight(QStringLiteral("001"), QStringLiteral("Ofertas..."), 0, false);

    QMainWindow window;
    ActionRegistry registry;
    int runs = 0;
    QAction *ofertas = registry.Add({QStringLiteral("Ofertas"), QStringLiteral("&Ofertas..."),
                                     QKeySequence(QStringLiteral("Ctrl+Shift+O")), QStringLiteral("Ofertas..."),
                                     QString(), [&runs] { ++runs; }});
    window.addAction(ofertas);
    QToolBar *bar = window.addToolBar(QStringLiteral("Costes"));
    bar->addAction(ofertas);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(ofertas));
    ASSERT_NE(button, nullptr);

    db.loginAs(QStringLiteral("001"));
    AplicaPermisos(registry, *db.usuarios, *db.conn);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseClick(button, Qt::LeftButton);
    ofertas->trigger();
    EXPECT_FALSE(registry.Trigger(QStringLiteral("Ofertas")));
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(button->isEnabled());

    db.loginAs(QStringLiteral("002"));
    AplicaPermisos(registry, *db.usuarios, *db.conn);
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
}
