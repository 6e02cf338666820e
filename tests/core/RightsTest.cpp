// Rights per classic-menu caption: how rows of ACCESOS.dbf open and close entries and actions,
// the rights tree of the users window, and saving it all or nothing.

#include "UsersTestSupport.h"

#include "core/Rights.h"
#include "core/UsersModule.h"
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
    const int personal = nodeOf(tree, QStringLiteral("Personal"), costes);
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

    // Entries that share a caption share the right: "Personal" is under "Exportar" too.
    const int exportar = nodeOf(tree, QStringLiteral("Exportar"));
    const int otroPersonal = nodeOf(tree, QStringLiteral("Personal"), exportar);
    ASSERT_GE(otroPersonal, 0);
    ASSERT_NE(otroPersonal, personal);
    tree.SetLevel(otroPersonal, Modificacion);
    EXPECT_EQ(tree.Level(personal), Modificacion);
    // ... and so do "&Clientes..." and "Clientes...".
    tree.SetLevel(nodeOf(tree, QStringLiteral("&Clientes...")), SoloLectura);
    EXPECT_EQ(tree.Level(nodeOf(tree, QStringLiteral("Clientes..."))), SoloLectura);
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
