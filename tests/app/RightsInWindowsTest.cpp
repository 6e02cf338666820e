// A user's rights inside the windows they guard: the administrator gives a user a level on
// every entry (as the users window saves it), the user logs in through the program's login,
// and every window a right guards is walked under each level: what the level refuses is
// disabled, and refused when reached another way (a pop-up menu, a key, the navigation bar),
// and under "Solo Lectura" nothing the user presses changes a table.
#include "ReadyFirm.h"
#include "UserInput.h"

#include "core/Rights.h"
#include "core/ui/MainMenuCatalogue.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmIdentificacion.h"
#include "core/ui/TFrmUsuariosPermisos.h"
#include "core/ui/TMdiChild.h"
#include "purchasing/ui/TFrmSuministros.h"
#include "sales/ui/TFrmClientes.h"
#include "sales/ui/TFrmControlFacturas.h"
#include "widgets/DBMemo.h"
#include "works/ui/TFrmFichaObra.h"
#include "works/ui/TFrmProyectos.h"
#include "support/Screenshot.h"
#include "support/Settle.h"
#include "widgets/DBGrid.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/WorksNavigation.h"
#include "workreports/ui/CajaObra.h"
#include "workreports/ui/TFrmPreciosObra.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDirIterator>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>

namespace {

using apptest::ReadyFirm;

// Closes every modal dialog a command opens (a question the walk does not answer), noting
// its class.
class ModalCloser : public QObject {
public:
    ModalCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                seen << d->metaObject()->className();
                d->reject();
            }
        });
        m_timer.start();
    }
    QStringList seen;

private:
    QTimer m_timer;
};

// The administrator and Ana; Ana gets `nivel` on every entry of the classic menu, written by
// the rule the users window saves with.
void anaConNivel(ReadyFirm &f, int nivel)
{
    auto usuario = [&](const char *codigo, const char *nombre, const char *clave, int tipo) {
        data::Dataset &u = *f.dm().Usuarios;
        u.append();
        u.fieldByName("CODIGO").setAsString(codigo);
        u.fieldByName("NOMBRE").setAsString(nombre);
        u.fieldByName("PASSWORD").setAsString(clave);
        u.fieldByName("TIPO").setAsInteger(tipo);
        u.fieldByName("LIMPRIMIR").setAsBoolean(true);
        u.fieldByName("LSEGURO").setAsBoolean(false);
        u.fieldByName("ISOPERARIO").setAsBoolean(false);
        u.post();
    };
    usuario("ADM", "ADMINISTRADOR", "adm", 3);
    usuario("001", "Ana", "ana-2026", 0);
    core::RightsTree arbol(ClassicRightsMenu(), core::UserRights());
    for (size_t i = 0; i < arbol.Nodes().size(); ++i)
        if (arbol.Nodes()[i].depth == 0)
            arbol.SetLevel(int(i), nivel);
    arbol.Save(*f.dm().BravonettaGeneral, QStringLiteral("001"));
}

// `usuario` logs in through the program's login, reached by a double click on the status bar;
// false: no login dialog came.
bool entra(ReadyFirm &f, const char *usuario, const char *clave)
{
    bool vista = false;
    QTimer t;
    t.setInterval(20);
    QObject::connect(&t, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TFrmIdentificacion *>(QApplication::activeModalWidget());
        if (!d || vista)
            return;
        vista = true;
        apptest::escribe(d->NomUsuari, usuario);
        apptest::escribe(d->PassWord, clave);
        apptest::clic(d->AceptarBtn);
    });
    t.start();
    apptest::dobleClic(f.main().BarraEstado);
    t.stop();
    return vista;
}

// Ana logs in.
void entraAna(ReadyFirm &f)
{
    ASSERT_TRUE(entra(f, "Ana", "ana-2026"));
    ASSERT_EQ(f.dm().Usuarios->fieldByName("CODIGO").asString(), QStringLiteral("001"));
}

// What the data root's tables hold: the bytes of every table and memo file.
QMap<QString, QByteArray> tablas(ReadyFirm &f)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(f.program.root.path(), {"*.dbf", "*.DBF", "*.fpt", "*.FPT"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            out.insert(path, file.readAll());
    }
    return out;
}

QString texto(const QString &t)
{
    return QString(t).remove(QLatin1Char('&')).trimmed();
}

bool borra(const QString &t);

// The window's own commands that add, change or delete, by their captions and hints.
bool cambia(const QString &t)
{
    const QString s = texto(t);
    for (const char *w : {"Nuevo", "Nueva", "Guardar", "Grabar"})
        if (s.startsWith(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return borra(t);
}
// ... and those that delete, unlock or renumber.
bool borra(const QString &t)
{
    const QString s = texto(t);
    for (const char *w : {"Borrar", "Eliminar", "Desbloquear", "Renumerar"})
        if (s.startsWith(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

// The enabled commands of `w` that its level should have closed.
QStringList abiertosDeMas(TMdiChild *w, int nivel)
{
    QStringList out;
    auto mira = [&](const QString &caption, const QString &hint, bool enabled) {
        if (!enabled)
            return;
        const bool b = borra(caption) || borra(hint);
        const bool c = b || cambia(caption) || cambia(hint);
        if ((nivel < core::AccesoTotal && b) || (nivel < core::Modificacion && c))
            out << texto(caption.isEmpty() ? hint : caption);
    };
    for (QAction *a : w->findChildren<QAction *>())
        for (QObject *o : a->associatedObjects())
            if (auto *b = qobject_cast<QWidget *>(o); b && b->isVisible() && w->isAncestorOf(b)) {
                mira(a->text(), a->toolTip(), a->isEnabled());
                break;
            }
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
        if (b->isVisible())
            mira(b->text(), b->toolTip(), b->isEnabled());
    return out;
}

// Opens the window of a main-window command (the others closed first, the works' navigator
// kept, so that the works' windows open); null when the command is closed or opens no
// work-area window.
TMdiChild *abre(ReadyFirm &f, const QString &comando)
{
    for (QMdiSubWindow *w : f.main().MdiArea->subWindowList())
        if (!qobject_cast<TFrmDatos *>(w->widget()))
            w->close();
    settle();
    QAction *a = f.main().Acciones->Find(comando);
    if (!a || !a->isEnabled())
        return nullptr;
    // A command that asks before it works (a recalculation) is told no.
    for (int i = 0; i < 8; ++i)
        f.answers.answer(data::Answer::No);
    f.main().Acciones->Trigger(comando);
    settle();
    f.answers.clear();
    QMdiSubWindow *sub = f.main().MdiArea->activeSubWindow();
    return sub ? qobject_cast<TMdiChild *>(sub->widget()) : nullptr;
}

// Ana opens the works as a user does: "Abrir Obra", its row chosen in the search, "Aceptar".
void abreObra(ReadyFirm &f)
{
    bool vista = false;
    QTimer t;
    t.setInterval(20);
    QObject::connect(&t, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TFrmBuscaObras *>(QApplication::activeModalWidget());
        if (!d || vista)
            return;
        vista = true;
        EXPECT_TRUE(f.dm().Obras->locate(QStringLiteral("NUMP"), {ReadyFirm::kObra}));
        apptest::clic(d->AceptarBtn);
    });
    t.start();
    f.main().Acciones->Trigger(QStringLiteral("AbrirObra"));
    settle();
    t.stop();
    ASSERT_TRUE(vista);
    ASSERT_TRUE(works::NavegadorEnCurso());
}

QStringList comandosConDerecho(ReadyFirm &f)
{
    QStringList out;
    for (QAction *a : f.main().Acciones->Actions())
        if (!RightsKeyForAction(a->objectName()).isEmpty())
            out << a->objectName();
    return out;
}

} // namespace

class RightsInWindows : public ::testing::TestWithParam<int> {};

// Every window a right guards, under the level given on every entry.
TEST_P(RightsInWindows, EveryGuardedWindowDoesWhatItsLevelAllows)
{
    const int nivel = GetParam();
    ReadyFirm f;
    ASSERT_TRUE(f.listo());
    anaConNivel(f, nivel);
    entraAna(f);
    // The works' windows open over a works in course.
    abreObra(f);
    ModalCloser closer;
    // Commands that end the program or run a whole operation of their own are not windows.
    const QStringList fuera = {"Salir", "ForzarSalida", "EnviarObra", "ActualizacionOnLine", "Calculadora",
                               "CopiadeSeguridad", "ComprobarIntegridad", "ReindexarObraEnCurso",
                               "ReindexarTodasLasObras", "ReindexarFicherosComunes", "Usuarios"};
    QStringList vistas, faltas;
    for (const QString &comando : comandosConDerecho(f)) {
        if (fuera.contains(comando))
            continue;
        TMdiChild *w = abre(f, comando);
        if (!w)
            continue;
        vistas << comando;
        const QString nombre = comando + " (" + w->metaObject()->className() + ")";
        EXPECT_EQ(w->Permite(data::Operacion::Consultar), true) << nombre.toStdString();
        EXPECT_EQ(w->Permite(data::Operacion::Modificar), nivel >= core::Modificacion) << nombre.toStdString();
        EXPECT_EQ(w->Permite(data::Operacion::Borrar), nivel >= core::AccesoTotal) << nombre.toStdString();
        NavigationBar &barra = apptest::barraNavegacion(f.main());
        if (nivel < core::Modificacion) {
            EXPECT_FALSE(barra.AcNuevo->isEnabled()) << nombre.toStdString();
        }
        if (nivel < core::AccesoTotal) {
            EXPECT_FALSE(barra.AcBorrarRegistre->isEnabled()) << nombre.toStdString();
        }
        for (const QString &c : abiertosDeMas(w, nivel))
            faltas << nombre + ": " + c;
        if (nivel == core::SoloLectura && comando == QStringLiteral("ConfeccionarPresupuesto")) {
            f.main().resize(1366, 768);
            settle();
            bvtest::Screenshot(f.main(), QStringLiteral("presupuesto-solo-lectura"));
        }
        if (nivel == core::SoloLectura) {
            // Whatever the user presses in it changes no table: the record keys, a value typed
            // into the box with the focus, a double click on its grid.
            const auto antes = tablas(f);
            QPointer<TMdiChild> vivo(w);
            apptest::alFrente(w);
            for (int i = 0; i < 8; ++i)
                f.answers.answer(data::Answer::No);
            for (auto [key, mods] : {std::pair{Qt::Key_N, Qt::ControlModifier}, std::pair{Qt::Key_D, Qt::ControlModifier},
                                     std::pair{Qt::Key_Delete, Qt::ControlModifier}, std::pair{Qt::Key_Insert, Qt::NoModifier}}) {
                if (!vivo)
                    break;
                apptest::tecla(key, Qt::KeyboardModifiers(mods));
            }
            if (vivo) {
                apptest::teclea(QStringLiteral("7"));
                apptest::tecla(Qt::Key_Return);
                apptest::tecla(Qt::Key_G, Qt::ControlModifier);
            }
            if (vivo)
                for (DBGrid *g : vivo->findChildren<DBGrid *>())
                    if (g->isVisible() && vivo) {
                        apptest::dobleClic(g->viewport(), QPoint(30, 12));
                        break;
                    }
            f.answers.clear();
            const auto despues = tablas(f);
            QStringList cambiadas;
            for (auto it = despues.begin(); it != despues.end(); ++it)
                if (antes.value(it.key()) != it.value()) {
                    const QByteArray a = antes.value(it.key()), b = it.value();
                    int k = 0;
                    while (k < a.size() && k < b.size() && a[k] == b[k])
                        ++k;
                    // The file, its sizes and the first byte that differs.
                    cambiadas << QFileInfo(it.key()).fileName() + QString(" %1->%2 @%3").arg(a.size()).arg(b.size()).arg(k);
                }
            EXPECT_TRUE(cambiadas.isEmpty()) << nombre.toStdString() << ": " << cambiadas.join(",").toStdString();
        }
    }
    EXPECT_TRUE(faltas.isEmpty()) << faltas.join(" | ").toStdString();
    // The walk saw the windows of the firm and of its works, not an empty list.
    EXPECT_GE(vistas.size(), 30) << vistas.join(",").toStdString();
    for (const char *obra : {"FichadeObra", "ConfeccionarPresupuesto", "ConfeccionarCertificacion"})
        EXPECT_TRUE(vistas.contains(QLatin1String(obra))) << obra << ": " << vistas.join(",").toStdString();
    for (QMdiSubWindow *w : f.main().MdiArea->subWindowList())
        w->close();
    settle();
}

INSTANTIATE_TEST_SUITE_P(Levels, RightsInWindows, ::testing::Values(1, 2, 3),
                         [](const auto &info) { return "Nivel" + std::to_string(info.param); });

namespace {

int filas(ReadyFirm &f, data::Dataset *ds)
{
    data::Table t(*f.dm().BravonettaGeneral, ds->store()->fileName());
    t.open();
    return t.recordCount();
}

} // namespace

// The invoice register under "Solo Lectura" and "Acceso Modificación": the issued invoice is
// neither deleted nor unlocked, whatever the user tries (the pop-up menu, the tool button, the
// navigation bar's key); "Acceso Modificación" may lock it. "Acceso Total" offers both.
TEST(RightsInWindows, TheInvoiceRegisterKeepsAnIssuedInvoiceFromAUserWhoMayNotDeleteIt)
{
    for (int nivel : {1, 2, 3}) {
        ReadyFirm f;
        ASSERT_TRUE(f.listo());
        anaConNivel(f, nivel);
        entraAna(f);
        apptest::tecla(Qt::Key_F7);
        ASSERT_TRUE(FrmControlFacturas);
        TFrmControlFacturas &w = *FrmControlFacturas;
        w.TabSet->setCurrentIndex(w.TabSet->count() - 2);   // "TODAS"
        settle();
        ASSERT_FALSE(f.dm().Facturas->isEmpty());
        const int facturas = filas(f, f.dm().Facturas);
        const int vencimientos = filas(f, f.dm().VencimientosFactura);
        const QPoint fila(40, w.FacturasGrd->rowViewportPosition(0) + 4);
        auto bloqueada = [&] { return f.dm().Facturas->fieldByName("LCK").asBoolean(); };
        auto menu = [&](const QString &entrada) {
            return apptest::menuContextual(w.FacturasGrd->viewport(), entrada, fila);
        };
        if (nivel == 3) {
            EXPECT_TRUE(w.BorrarFactBtn->isEnabled());
            EXPECT_TRUE(w.Permite(data::Operacion::Desbloquear));
        } else {
            if (nivel == 1)
                bvtest::Screenshot(f.main(), QStringLiteral("control-facturas-solo-lectura"));
            // A disabled entry of the pop-up menu cannot be chosen.
            EXPECT_FALSE(menu("Eliminar Factura...")) << nivel;
            EXPECT_FALSE(w.BorrarFactBtn->isEnabled()) << nivel;
            apptest::clic(w.BorrarFactBtn);
            if (!bloqueada()) {
                // Locking is a change "Acceso Modificación" makes; the question says yes.
                f.answers.answer(data::Answer::Yes);
                EXPECT_EQ(menu("Bloquear Factura..."), nivel == 2) << nivel;
                EXPECT_EQ(bloqueada(), nivel == 2) << nivel;
                f.answers.clear();
            }
            if (bloqueada()) {
                f.answers.answer(data::Answer::Yes);
                EXPECT_FALSE(menu("Desbloquear Factura...")) << nivel;
                EXPECT_TRUE(bloqueada()) << nivel;
                f.answers.clear();
            }
            // The navigation bar's Delete is closed too, and its key does nothing.
            EXPECT_FALSE(apptest::barraNavegacion(f.main()).AcBorrarRegistre->isEnabled());
            f.answers.answer(data::Answer::Yes).answer(data::Answer::Yes);
            apptest::tecla(Qt::Key_D, Qt::ControlModifier);
            f.answers.clear();
        }
        EXPECT_EQ(filas(f, f.dm().Facturas), facturas) << nivel;
        EXPECT_EQ(filas(f, f.dm().VencimientosFactura), vencimientos) << nivel;
        w.close();
        settle();
    }
}

// A dialog a command opens directly and a pop-up delete of a window, under each level:
// "Descuentos..." shows under "Solo Lectura" but its "Aceptar" is closed and stores nothing;
// the supplies' "Eliminar de Factura..." needs "Acceso Total", checking them "Acceso
// Modificación".
TEST(RightsInWindows, ACommandsDialogAndAPopUpDeleteFollowTheLevel)
{
    for (int nivel : {1, 2, 3}) {
        ReadyFirm f;
        ASSERT_TRUE(f.listo());
        anaConNivel(f, nivel);
        entraAna(f);

        const auto antes = tablas(f);
        bool vista = false, aceptar = false;
        QTimer t;
        t.setInterval(20);
        QObject::connect(&t, &QTimer::timeout, [&] {
            QWidget *d = QApplication::activeModalWidget();
            if (!d || vista || d->windowTitle() != QStringLiteral("Descuentos por naturalezas"))
                return;
            vista = true;
            auto *b = d->findChild<QAbstractButton *>(QStringLiteral("AceptarBtn"));
            ASSERT_TRUE(b);
            aceptar = b->isEnabled();
            apptest::clic(b);
            if (d->isVisible())
                apptest::tecla(Qt::Key_Escape);
        });
        t.start();
        f.main().Acciones->Trigger(QStringLiteral("Descuentos"));
        settle();
        t.stop();
        ASSERT_TRUE(vista) << nivel;
        EXPECT_EQ(aceptar, nivel >= core::Modificacion) << nivel;
        if (nivel == core::SoloLectura)
            EXPECT_TRUE(tablas(f) == antes);

        TMdiChild *w = abre(f, QStringLiteral("Suministrosdemateriales"));
        ASSERT_TRUE(w) << nivel;
        DBGrid *grid = nullptr;
        for (DBGrid *g : w->findChildren<DBGrid *>())
            if (QWidget *bajo = w->window()->childAt(g->viewport()->mapTo(w->window(), g->viewport()->rect().center()));
                !grid && g->isVisible() && bajo && (bajo == g->viewport() || g->viewport()->isAncestorOf(bajo)))
                grid = g;
        ASSERT_TRUE(grid);
        auto accion = [&](const QString &texto) -> QAction * {
            for (QAction *a : w->findChildren<QAction *>())
                if (a->text() == texto)
                    return a;
            return nullptr;
        };
        QAction *eliminar = accion(QStringLiteral("Eliminar de Factura..."));
        QAction *marcar = accion(QStringLiteral("Marcar como Comprobados Factura..."));
        ASSERT_TRUE(eliminar && marcar);
        // A works and every state chosen: the pop-up offers taking supplies off their invoice,
        // as far as the level lets it (the question it asks is told no).
        auto *sum = qobject_cast<TFrmSuministros *>(w);
        ASSERT_TRUE(sum);
        sum->ObraBox->setCurrentIndex(0);
        sum->EstadoBox->setCurrentIndex(3);
        settle();
        for (int i = 0; i < 4; ++i)
            f.answers.answer(data::Answer::No);
        EXPECT_EQ(apptest::menuContextual(grid->viewport(), QStringLiteral("Eliminar de Factura...")), nivel == core::AccesoTotal)
            << nivel;
        f.answers.clear();
        EXPECT_EQ(marcar->isEnabled(), nivel >= core::Modificacion) << nivel;
        if (nivel < core::AccesoTotal)
            EXPECT_FALSE(eliminar->isEnabled()) << nivel;
        for (QMdiSubWindow *s : f.main().MdiArea->subWindowList())
            s->close();
        settle();
    }
}

// Every entry under "Facturación" denied (the menu itself left open): the menu and its
// "Condiciones de Facturación" submenu are closed, as there is nothing in them to open; the
// calculator denied closes its tool-bar button as well as its menu entry.
TEST(RightsInWindows, MenusLeftEmptyAndTheCalculatorButtonFollowTheRights)
{
    ReadyFirm f;
    ASSERT_TRUE(f.listo());
    anaConNivel(f, core::AccesoTotal);
    core::RightsTree arbol(ClassicRightsMenu(), core::UserRights::Load(*f.dm().BravonettaGeneral, "001"));
    int facturacion = -1;
    for (size_t i = 0; i < arbol.Nodes().size(); ++i) {
        const auto &n = arbol.Nodes()[i];
        if (n.depth == 0)
            facturacion = n.menu == QStringLiteral("&Facturación") ? int(i) : -1;
        else if (facturacion >= 0)
            arbol.SetLevel(int(i), core::SinAcceso);
        if (n.menu == QStringLiteral("Calculadora..."))
            arbol.SetLevel(int(i), core::SinAcceso);
    }
    arbol.Save(*f.dm().BravonettaGeneral, QStringLiteral("001"));
    entraAna(f);

    QMenu *menu = f.main().TopMenu(QStringLiteral("&Facturación"));
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->menuAction()->isEnabled());
    QMenu *condiciones = nullptr;
    for (QAction *a : menu->actions())
        if (a->menu() && texto(a->text()) == QStringLiteral("Condiciones de Facturación"))
            condiciones = a->menu();
    ASSERT_TRUE(condiciones);
    EXPECT_FALSE(condiciones->menuAction()->isEnabled());
    // The other menus keep opening.
    EXPECT_TRUE(f.main().TopMenu(QStringLiteral("C&ostes"))->menuAction()->isEnabled());

    QToolButton *calc = f.main().OpcionesBar->findChild<QToolButton *>(QStringLiteral("CalculadoraBtn"));
    ASSERT_TRUE(calc);
    EXPECT_FALSE(calc->isEnabled());
    EXPECT_FALSE(f.main().Acciones->Find(QStringLiteral("Calculadora"))->isEnabled());

    // The administrator logs in again: everything opens.
    entra(f, "ADMINISTRADOR", "adm");
    EXPECT_TRUE(menu->menuAction()->isEnabled());
    EXPECT_TRUE(calc->isEnabled());
}

namespace {

// A command that opens a dialog of its own and the button of it that does the work.
struct BotonDeComando {
    const char *comando;
    const char *titulo;   // the dialog's title
    const char *boton;    // the button's caption, without "&"
    data::Operacion op;
    bool intro = true;    // Enter tried too (not where the default button prints)
};

// The visible button of `d` whose caption is `caption`.
QAbstractButton *boton(QWidget *d, const QString &caption)
{
    for (QAbstractButton *b : d->findChildren<QAbstractButton *>())
        if (b->isVisible() && texto(b->text()) == caption)
            return b;
    return nullptr;
}

} // namespace

// The dialogs a main-window command opens, under each level: every dialog shows (the user may
// look), and the button that runs its work is open only where the level allows that work.
// Under "Solo Lectura" a click on it and Enter (its default button) change no table file.
TEST(RightsInWindows, ACommandsDialogRunsOnlyWhatTheLevelAllows)
{
    using data::Operacion;
    const std::vector<BotonDeComando> botones = {
        {"RecalcularSaldos", "Recálculo de Saldos Iniciales", "Aceptar", Operacion::Modificar},
        {"ActualizarPrecios", "Actualización de Precios de Partes de Obra", "Aceptar", Operacion::Modificar},
        {"RecalcularPto", "Recálculo Presupuestos", "Aceptar", Operacion::Modificar},
        {"Recalculodocumento", "Recálculo de Documentos de Almacén", "Aceptar", Operacion::Modificar},
        {"ComprobarIntegridad", "Comprobación de Integridad de Datos", "Aceptar", Operacion::Modificar},
        {"ImportarBC3", "Importación FIEBDC", "Importar", Operacion::Anadir},
        {"AbrirObra", "Búsqueda Rápida de Obras", "Nueva", Operacion::Anadir},
        {"EstablecerPreciosObra", "Precios de Obra", "Aplicar", Operacion::Modificar},
        {"EstablecerPreciosObra", "Precios de Obra", "Borrar", Operacion::Borrar},
        {"BorrarPartes", "Borrar Partes de Obra...", "Aceptar", Operacion::Borrar},
        {"TraspasoPartesEntreObras", "Traspaso de Partes de Obra", "Aceptar", Operacion::Renumerar},
        {"ListadodeClientes", "Selección de Informe     [Listado de Clientes...]", "Diseño", Operacion::Modificar, false},
    };
    for (int nivel : {1, 2, 3}) {
        ReadyFirm f;
        ASSERT_TRUE(f.listo());
        anaConNivel(f, nivel);
        entraAna(f);
        // The budget's commands work on the works in course.
        abreObra(f);
        f.main().resize(1366, 768);
        settle();
        for (const BotonDeComando &c : botones) {
            const std::string caso = std::string(c.comando) + " " + c.boton + " nivel " + std::to_string(nivel);
            const auto antes = tablas(f);
            bool visto = false, abierto = false, hallado = false;
            QTimer t;
            t.setInterval(20);
            QObject::connect(&t, &QTimer::timeout, [&] {
                QWidget *d = QApplication::activeModalWidget();
                if (!d || visto)
                    return;
                if (d->windowTitle() != QString::fromUtf8(c.titulo)) {
                    // Another dialog first: the case is wrong, not the program hung.
                    ADD_FAILURE() << caso << ": " << d->windowTitle().toStdString();
                    if (auto *otro = qobject_cast<QDialog *>(d))
                        otro->reject();
                    return;
                }
                visto = true;
                // The works' rates need a works before they can be stored or removed.
                if (auto *precios = dynamic_cast<TFrmPreciosObra *>(d))
                    apptest::escribe(precios->BuscaObras->Caja, ReadyFirm::kObra);
                QAbstractButton *b = boton(d, QString::fromUtf8(c.boton));
                hallado = b != nullptr;
                if (nivel == core::SoloLectura)
                    bvtest::Screenshot(*d, QStringLiteral("solo-lectura-") + QString::fromUtf8(c.comando) + QString::fromUtf8(c.boton));
                if (b) {
                    abierto = b->isEnabled();
                    if (nivel == core::SoloLectura) {
                        // Whatever question comes is told yes: nothing may reach it.
                        for (int i = 0; i < 4; ++i)
                            f.answers.answer(data::Answer::Yes);
                        apptest::clic(b);
                        if (d->isVisible() && c.intro)
                            apptest::tecla(Qt::Key_Return);
                    }
                }
                if (d->isVisible())
                    apptest::tecla(Qt::Key_Escape);
                if (QApplication::activeModalWidget() == d)
                    static_cast<QDialog *>(d)->reject();
            });
            t.start();
            f.main().Acciones->Trigger(QString::fromUtf8(c.comando));
            settle();
            t.stop();
            ASSERT_TRUE(visto) << caso;
            ASSERT_TRUE(hallado) << caso;
            EXPECT_EQ(abierto, core::NivelPermite(nivel, c.op)) << caso;
            if (nivel == core::SoloLectura) {
                EXPECT_TRUE(tablas(f) == antes) << caso;
                EXPECT_FALSE(f.answers.texts().join(" ").contains(QStringLiteral("¿"))) << caso << ": "
                                                                                       << f.answers.texts().join(" | ").toStdString();
            }
            f.answers.clear();
        }
    }
}

// Commands that write after a question alone: below the level they need, the question is not
// asked, the refusal is said ("No tiene Permisos para realizar esta operación.") and no table
// changes; at that level the question comes (and is told no).
TEST(RightsInWindows, ACommandWithOnlyAQuestionAsksTheLevelFirst)
{
    struct Caso {
        const char *comando;
        const char *pregunta;
    };
    const std::vector<Caso> casos = {
        {"Reorganizar", "¿ Desea proceder a la reordenación del presupuesto ?"},
        {"RecalcularTodas", "¿ Desea recalcular los partes de la obra ?"},
        {"RecalcularUnaObra", nullptr},   // the works search comes first, then the question
        {"GeneradorInformes", nullptr},   // the file to design is chosen first
    };
    for (int nivel : {1, 2}) {
        ReadyFirm f;
        ASSERT_TRUE(f.listo());
        anaConNivel(f, nivel);
        entraAna(f);
        abreObra(f);
        ModalCloser closer;
        for (const Caso &c : casos) {
            const std::string caso = std::string(c.comando) + " nivel " + std::to_string(nivel);
            const auto antes = tablas(f);
            f.answers.clear();
            for (int i = 0; i < 4; ++i)
                f.answers.answer(data::Answer::No);
            closer.seen.clear();
            f.main().Acciones->Trigger(QString::fromUtf8(c.comando));
            settle();
            const QString dicho = f.answers.texts().join(" | ");
            if (nivel == core::SoloLectura) {
                EXPECT_EQ(dicho.toStdString(), data::SinPermisos().toStdString()) << caso;
                EXPECT_TRUE(closer.seen.isEmpty()) << caso << ": " << closer.seen.join(",").toStdString();
            } else if (c.pregunta) {
                EXPECT_TRUE(dicho.contains(QString::fromUtf8(c.pregunta).trimmed())) << caso << ": " << dicho.toStdString();
            } else {
                EXPECT_FALSE(closer.seen.isEmpty()) << caso;
            }
            EXPECT_TRUE(tablas(f) == antes) << caso;
        }
        f.answers.clear();
    }
}

// Entries of a window that write after a question or a dialog of their own, under the levels
// around the one they need: below it, the entry cannot be chosen or the refusal comes before
// the question and nothing changes. The client card's label pop-up ("Borrar Etiqueta..." takes
// the delete level, "Generar Etiqueta..." the change level) and the double click on the works
// card's code, which renumbers the works.
TEST(RightsInWindows, AWindowsEntriesThatWriteAfterAQuestionFollowTheLevel)
{
    for (int nivel : {1, 2, 3}) {
        ReadyFirm f;
        ASSERT_TRUE(f.listo());
        anaConNivel(f, nivel);
        entraAna(f);

        TMdiChild *w = abre(f, QStringLiteral("Clientes"));
        ASSERT_TRUE(w && FrmClientes) << nivel;
        DBMemo *memo = FrmClientes->EtiquetaMemo;
        ASSERT_TRUE(memo);
        apptest::alaVista(memo);
        data::Dataset &card = *f.dm().Clientes;
        ASSERT_FALSE(card.isEmpty());
        const QString etiqueta = card.fieldByName("ETIQUETA").asString();
        const int clientes = filas(f, &card);
        for (int i = 0; i < 4; ++i)
            f.answers.answer(data::Answer::No);
        EXPECT_EQ(apptest::menuContextual(memo, QStringLiteral("Borrar Etiqueta...")), nivel == core::AccesoTotal) << nivel;
        f.answers.clear();
        if (nivel < core::AccesoTotal) {
            EXPECT_EQ(card.fieldByName("ETIQUETA").asString(), etiqueta) << nivel;
            for (int i = 0; i < 4; ++i)
                f.answers.answer(data::Answer::No);
            EXPECT_EQ(apptest::menuContextual(memo, QStringLiteral("Generar Etiqueta...")), nivel == core::Modificacion) << nivel;
            f.answers.clear();
        }
        if (nivel == core::SoloLectura)
            EXPECT_EQ(card.fieldByName("ETIQUETA").asString(), etiqueta);
        EXPECT_EQ(filas(f, &card), clientes) << nivel;
        w->close();
        settle();

        abreObra(f);
        w = abre(f, QStringLiteral("FichadeObra"));
        ASSERT_TRUE(w && FrmFichaObra) << nivel;
        const auto antes = tablas(f);
        ModalCloser closer;
        f.answers.clear();
        for (int i = 0; i < 4; ++i)
            f.answers.answer(data::Answer::No);
        // The card of the works itself (its code is changed there, not on a budget's card).
        ASSERT_TRUE(FrmFichaObra->DMObra->FitObra->locate(QStringLiteral("NUMERO"), {QStringLiteral("0000")}));
        apptest::dobleClic(FrmFichaObra->NUMP);
        if (nivel < core::AccesoTotal) {
            // The refusal, and no dialog asking the new code.
            EXPECT_EQ(f.answers.texts().join(" | ").toStdString(), data::SinPermisos().toStdString()) << nivel;
            EXPECT_TRUE(closer.seen.isEmpty()) << nivel << ": " << closer.seen.join(",").toStdString();
        } else {
            EXPECT_FALSE(closer.seen.isEmpty());
        }
        f.answers.clear();
        EXPECT_TRUE(tablas(f) == antes) << nivel;
        for (QMdiSubWindow *s : f.main().MdiArea->subWindowList())
            s->close();
        settle();
    }
}

namespace {

// Stores a row begun elsewhere when the box it watches takes the focus, as a window that
// commits its header when the user moves on to its lines; notes what the store answered.
class GuardaAlEntrar : public QObject {
public:
    GuardaAlEntrar(data::Dataset &fila, QWidget *caja) : m_fila(fila) { caja->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn && m_fila.editing()) {
            try {
                m_fila.post();
                respuesta = QStringLiteral("guardado");
            } catch (const std::exception &ex) {
                respuesta = QString::fromUtf8(ex.what());
                m_fila.cancel();
            }
        }
        return false;
    }
    QString respuesta;

private:
    data::Dataset &m_fila;
};

} // namespace

// Under "Solo Lectura", a row begun while the command opened its window (the command's own
// work) and stored when the user clicks into a box of that window is refused: the click gives
// the focus before the click itself is seen, and the store is made then, for the window the
// focus went to, not for the main window the user clicked last.
TEST(RightsInWindows, ARowStoredWhenAReadOnlyWindowTakesTheFocusIsRefused)
{
    ReadyFirm f;
    ASSERT_TRUE(f.listo());
    anaConNivel(f, core::SoloLectura);
    entraAna(f);
    TMdiChild *w = abre(f, QStringLiteral("Clientes"));
    ASSERT_TRUE(w);
    QLineEdit *caja = nullptr;
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        if (!caja && e->isVisible() && !e->hasFocus())
            caja = e;
    ASSERT_TRUE(caja);

    data::Table clientes(*f.dm().BravonettaGeneral, f.dm().Clientes->store()->fileName());
    clientes.open();
    {
        ComandoEnCurso enCurso(QStringLiteral("Clientes"), true);
        clientes.append();
        clientes.fieldByName("CODI").setAsString(QStringLiteral("99999"));
    }
    GuardaAlEntrar guarda(clientes, caja);
    const auto antes = tablas(f);
    // The user was last on the main window (its status bar), then clicks into the card.
    apptest::clic(f.main().BarraEstado);
    apptest::clic(caja);
    EXPECT_EQ(guarda.respuesta.toStdString(), data::SinPermisos().toStdString());
    EXPECT_TRUE(tablas(f) == antes);
    w->close();
    settle();
}

// Pop-up entries of a window that change a row after a question, under "Solo Lectura": they
// cannot be chosen (the question, told yes, would be asked of no one) and no table changes.
TEST(RightsInWindows, PopUpEntriesThatChangeARowAreClosedUnderSoloLectura)
{
    ReadyFirm f;
    ASSERT_TRUE(f.listo());
    anaConNivel(f, core::SoloLectura);
    entraAna(f);
    abreObra(f);
    TMdiChild *w = abre(f, QStringLiteral("Proyectos"));
    auto *proyectos = qobject_cast<TFrmProyectos *>(w);
    ASSERT_TRUE(proyectos);
    // The works' projects, as the user asks for them: its code typed.
    apptest::escribe(proyectos->BuscaObras, ReadyFirm::kObra);
    ASSERT_FALSE(proyectos->LocPresupMem->isEmpty());
    const QPoint fila(40, proyectos->Grid->rowViewportPosition(0) + 4);
    for (const char *entrada : {"Convertir a Presupuesto...", "Marcar como Anulado...", "Marcar como Bloqueado..."}) {
        const auto antes = tablas(f);
        for (int i = 0; i < 4; ++i)
            f.answers.answer(data::Answer::Yes);
        EXPECT_FALSE(apptest::menuContextual(proyectos->Grid->viewport(), QString::fromUtf8(entrada), fila)) << entrada;
        f.answers.clear();
        EXPECT_TRUE(tablas(f) == antes) << entrada;
    }
    w->close();
    settle();
}
