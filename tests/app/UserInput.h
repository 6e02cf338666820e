#pragma once
// A user's hands on the running program: keys go to whatever has the focus (as the X server
// sends them), text is typed key by key, clicks land on what is on screen, and a right click
// or a button's drop-down opens a menu whose entry is chosen with the arrow keys and Enter.
// A box is filled as a user fills it: a click on it, what it holds selected, the text typed
// over it and the box left with Tab; a grid's cell is clicked where it shows.

#include "RunningProgram.h"

#include <gtest/gtest.h>

#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "widgets/ActionRegistry.h"
#include "widgets/DBGrid.h"
#include "widgets/DatasetModel.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>

namespace apptest {

// Makes `w`'s window the active one, as the window manager does for a click on it or when the
// dialog above it closes; the window system grants it a moment later, and this waits for it.
inline void activa(QWidget *w)
{
    QWidget *ventana = w->window();
    if (ventana->isActiveWindow())
        return;
    ventana->activateWindow();
    QElapsedTimer espera;
    espera.start();
    while (!ventana->isActiveWindow() && espera.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The widget a key goes to: the one with the focus, or the active window when none has it. A
// window just shown is made active by the window system a moment later, and when a dialog
// closes the window manager gives the activation back to the window under it (the modal one
// still open, or the main window): keys pressed meanwhile wait for it, as the display's would.
inline QWidget *receptor()
{
    auto actual = []() -> QWidget * {
        if (QWidget *f = QApplication::focusWidget())
            return f;
        return QApplication::activeWindow();
    };
    QElapsedTimer espera;
    espera.start();
    while (!actual() && espera.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (QWidget *r = actual())
        return r;
    QWidget *debajo = QApplication::activeModalWidget();
    for (QWidget *t : QApplication::topLevelWidgets())
        if (!debajo && t->isVisible() && qobject_cast<QMainWindow *>(t))
            debajo = t;
    if (debajo)
        activa(debajo);
    return actual();
}

// Alt and a letter underlined on a button press that button the way a mouse would show it: the
// click comes after the button's short pressed-down look.
inline void trasMnemonico(Qt::KeyboardModifiers mods)
{
    if (mods & Qt::AltModifier)
        QTest::qWait(150);
}

// A key as the user presses it: the widget with the focus gets it.
inline void tecla(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *foco = receptor();
    ASSERT_TRUE(foco) << "no widget has the focus";
    QTest::keyClick(foco, Qt::Key(key), mods);
    trasMnemonico(mods);
    settle();
}

// Text typed key by key, each key to whatever has the focus then (a grid opens its cell's
// editor at the first key, and the editor takes the rest).
inline void teclea(const QString &texto)
{
    for (const QChar c : texto) {
        QWidget *foco = receptor();
        ASSERT_TRUE(foco) << "no widget has the focus";
        if (c.unicode() < 128) {
            QTest::keyClick(foco, c.toLatin1());
            continue;
        }
        // A letter the keyboard gives through a dead key or a compose sequence: its text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(foco, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(foco, &release);
    }
    settle();
}

// The widget a click at `en` of `w` (its centre when null) lands on, as the window system finds
// it: the deepest child on screen under that point of the window `w` is on; `local` gets the
// point in that widget. A click meant for `w` that something else covers (another window of
// the work area in front of it) fails the test: on screen it would land on that other thing.
inline QWidget *bajoElPunto(QWidget *w, QPoint en, QPoint &local)
{
    QWidget *top = w->window();
    const QPoint p = w->mapTo(top, en.isNull() ? w->rect().center() : en);
    QWidget *destino = top->childAt(p);
    if (!destino)
        destino = top;
    if (destino != w && !w->isAncestorOf(destino))
        ADD_FAILURE() << "a click on " << w->metaObject()->className() << " " << w->objectName().toStdString()
                      << " lands on " << destino->metaObject()->className() << " " << destino->objectName().toStdString()
                      << ", which is in front of it";
    local = destino->mapFrom(top, p);
    return destino;
}

// A left click on `w`, at its centre unless `en` is given, landing where the window system
// would land it: on whatever child lies under that point (the text of a date box, the viewport
// of a grid). What is not on screen cannot be clicked: a hidden widget fails the test (a click
// on a disabled one does nothing, as on screen).
inline void clic(QWidget *w, QPoint en = {})
{
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << "a click on a widget not on screen: " << w->metaObject()->className() << " "
                                << w->objectName().toStdString();
    activa(w);
    QPoint local;
    QWidget *destino = bajoElPunto(w, en, local);
    QTest::mouseClick(destino, Qt::LeftButton, {}, local);
    settle();
}

// A double click on `w`, at its centre unless `en` is given: the first click, then the second
// one the window system reports as a double click.
inline void dobleClic(QWidget *w, QPoint en = {})
{
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible()) << "a double click on a widget not on screen: " << w->metaObject()->className();
    activa(w);
    QPoint local;
    QWidget *destino = bajoElPunto(w, en, local);
    QTest::mouseClick(destino, Qt::LeftButton, {}, local);
    QTest::mouseDClick(destino, Qt::LeftButton, {}, local);
    settle();
}

// The box a click on `caja` lands in: an editable list's text box, a date box's text.
inline QWidget *cajaDeTexto(QWidget *caja)
{
    if (auto *lista = qobject_cast<QComboBox *>(caja); lista && lista->lineEdit())
        return lista->lineEdit();
    return caja;
}

// A box filled as a user fills it: a click on it, Ctrl+A over what it holds, `texto` typed
// (Delete when it is empty) and the box left with Tab (the rules that run on leaving a box run
// then).
inline void escribe(QWidget *caja, const QString &texto)
{
    clic(cajaDeTexto(caja));
    ASSERT_TRUE(caja->hasFocus() || caja->isAncestorOf(QApplication::focusWidget()))
        << "the click gave no focus to " << caja->metaObject()->className() << " " << caja->objectName().toStdString();
    tecla(Qt::Key_A, Qt::ControlModifier);
    if (texto.isEmpty())
        tecla(Qt::Key_Delete);   // the box emptied
    teclea(texto);
    tecla(Qt::Key_Tab);
}

// A date typed into a date box as a clerk types it: a click on its day, the digits of the
// day, month and year, and the box left with Tab.
inline void escribeFecha(QDateEdit *caja, const QDate &fecha)
{
    auto *texto = caja->findChild<QLineEdit *>();
    ASSERT_TRUE(texto);
    clic(texto, QPoint(6, texto->height() / 2));
    ASSERT_TRUE(caja->hasFocus() || caja->isAncestorOf(QApplication::focusWidget()));
    teclea(fecha.toString(QStringLiteral("ddMMyyyy")));
    tecla(Qt::Key_Tab);
}

// A click on the cell of `campo` in row `fila` of the grid (the grid scrolled to it first, as
// a user scrolls).
inline void celda(DBGrid *g, int fila, const char *campo)
{
    const int col = g->Model()->ColumnOfField(QLatin1String(campo));
    ASSERT_GE(col, 0) << "no column " << campo;
    g->scrollTo(g->model()->index(fila, col));
    const QRect r = g->visualRect(g->model()->index(fila, col));
    ASSERT_TRUE(r.isValid()) << "the cell of " << campo << " is not on screen";
    clic(g->viewport(), r.center());
}

// A click on the cell of `campo` in the grid's current row (the first row when none is).
inline void celda(DBGrid *g, const char *campo)
{
    celda(g, std::max(0, g->Model()->CurrentRow()), campo);
}

// A click on the node `nodo` of a tree (its branches opened and the tree scrolled to it
// first, as a user does).
inline void nodo(QTreeWidget *arbol, QTreeWidgetItem *nodo)
{
    ASSERT_TRUE(nodo);
    for (QTreeWidgetItem *p = nodo->parent(); p; p = p->parent())
        p->setExpanded(true);
    arbol->scrollToItem(nodo);
    const QRect r = arbol->visualItemRect(nodo);
    ASSERT_TRUE(r.isValid()) << "the node is not on screen";
    clic(arbol->viewport(), QPoint(r.left() + std::min(r.width() / 2, 40), r.center().y()));
    EXPECT_EQ(arbol->currentItem(), nodo);
}

// Runs `abre` (what opens a menu: a right click, a button's drop-down) and chooses the entry
// `entrada` (its "&" may be left out) of the menu it opens with the arrow keys and Enter; an
// entry of a submenu is named by its path, "Estado > Revisar Medición...", each submenu opened
// with the right arrow. A disabled entry cannot be chosen. False when no menu opened or it has
// no such entry (the menus are then closed with Esc).
inline bool eligeEnMenu(const std::function<void()> &abre, const QString &entrada)
{
    const QStringList camino = entrada.split(QStringLiteral(" > "));
    auto es = [](const QString &texto, const QString &buscada) {
        return texto == buscada || (!buscada.contains(QLatin1Char('&')) && QString(texto).remove(QLatin1Char('&')) == buscada);
    };
    bool elegida = false;
    int intentos = 0;
    QTimer espera;
    espera.setInterval(5);
    QObject::connect(&espera, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            if (++intentos > 400)
                espera.stop();
            return;
        }
        espera.stop();
        int abiertos = 1;
        for (int nivel = 0; nivel < camino.size() && menu; ++nivel) {
            bool hallada = false;
            for (qsizetype i = 0; i < menu->actions().size() && !hallada; ++i) {
                QTest::keyClick(menu, Qt::Key_Down);
                hallada = menu->activeAction() && es(menu->activeAction()->text(), camino[nivel]);
            }
            if (!hallada)
                break;
            if (nivel + 1 == camino.size()) {
                elegida = true;
                break;
            }
            QMenu *submenu = menu->activeAction()->menu();
            if (!submenu)
                break;
            QTest::keyClick(menu, Qt::Key_Right);
            QElapsedTimer abre;
            abre.start();
            while (QApplication::activePopupWidget() != submenu && abre.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (QApplication::activePopupWidget() != submenu)
                break;
            menu = submenu;
            ++abiertos;
        }
        if (elegida) {
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        for (int i = 0; i < abiertos; ++i)
            if (auto *m = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                QTest::keyClick(m, Qt::Key_Escape);
    });
    espera.start();
    abre();
    // A menu shown by popup() is chosen from once the events are run; the look goes on until
    // it has chosen or given up, however quickly the events ran.
    while (espera.isActive())
        QTest::qWait(5);
    settle();
    return elegida;
}

// A click on the tool button that shows `accion` on screen (a window's tool bar, the main
// window's): an action no visible button shows cannot be pressed, and fails the test.
inline void pulsa(QAction *accion)
{
    ASSERT_TRUE(accion);
    QToolButton *boton = nullptr;
    for (QObject *o : accion->associatedObjects())
        if (auto *b = qobject_cast<QToolButton *>(o); b && b->isVisible())
            boton = b;
    ASSERT_TRUE(boton) << "no button on screen shows " << accion->text().toStdString();
    clic(boton);
}

// Brings the work-area window `ventana` in front of the others, as a click on its frame or its
// entry of the "Ventanas" menu does.
inline void alFrente(QWidget *ventana)
{
    auto *sub = qobject_cast<QMdiSubWindow *>(ventana->parentWidget());
    ASSERT_TRUE(sub) << "not a window of the work area";
    if (QMdiArea *area = sub->mdiArea())
        area->setActiveSubWindow(sub);
    settle();
}

// The main window's navigation bar (navigator, New, Save, Delete, Search, Print); when it is
// hidden, first shown from its entry of the "Ver" menu, as a user brings it up.
inline NavigationBar &barraNavegacion(TFrmMain &main)
{
    if (!main.DBNavegacionBar->isVisible()) {
        QAction *entrada = main.Acciones->Find(QStringLiteral("BarraNav"));
        EXPECT_TRUE(entrada && entrada->isEnabled());
        if (entrada)
            entrada->trigger();   // as the menu entry is chosen: its check mark turns, the bar follows
        settle();
    }
    EXPECT_TRUE(main.DBNavegacionBar->isVisible());
    return *main.DBNavegacionBar;
}

// The entry `texto` of a list (a combo box that is not typed into) chosen as a user chooses it:
// a click opens the list, the arrow keys move to the entry and Enter takes it.
inline void eligeEnLista(QComboBox *lista, const QString &texto)
{
    const int i = lista->findText(texto);
    ASSERT_GE(i, 0) << "no entry " << texto.toStdString();
    clic(lista);
    QAbstractItemView *vista = lista->view();
    QElapsedTimer espera;
    espera.start();
    while (!vista->isVisible() && espera.elapsed() < 2000)
        QTest::qWait(10);
    ASSERT_TRUE(vista->isVisible()) << "the list did not open";
    const Qt::Key paso = vista->currentIndex().row() <= i ? Qt::Key_Down : Qt::Key_Up;
    for (int n = 0; n < lista->count() && vista->currentIndex().row() != i; ++n)
        tecla(paso);
    ASSERT_EQ(vista->currentIndex().row(), i);
    tecla(Qt::Key_Return);
    EXPECT_EQ(lista->currentText(), texto);
}

// A click on the tab of `pagina` in `paginas`, as a user turns to a page.
inline void pestana(QTabWidget *paginas, QWidget *pagina)
{
    const int i = paginas->indexOf(pagina);
    ASSERT_GE(i, 0) << "no such page";
    ASSERT_TRUE(paginas->isTabVisible(i) && paginas->isTabEnabled(i)) << "the page's tab is not there to be clicked";
    clic(paginas->tabBar(), paginas->tabBar()->tabRect(i).center());
    EXPECT_EQ(paginas->currentIndex(), i);
}

// Brings `w` into sight as a user does: the tabs it lies on turned to with clicks, the
// outermost first.
inline void alaVista(QWidget *w)
{
    QList<QWidget *> cadena;
    for (QWidget *p = w; p; p = p->parentWidget())
        cadena << p;
    QList<QPair<QTabWidget *, QWidget *>> pestanas;
    for (int k = 1; k < cadena.size(); ++k)
        if (auto *tabs = qobject_cast<QTabWidget *>(cadena[k]))
            for (int j = k - 1; j >= 0; --j)
                if (tabs->indexOf(cadena[j]) >= 0) {
                    pestanas.prepend({tabs, cadena[j]});
                    break;
                }
    for (const auto &[tabs, pagina] : pestanas)
        if (tabs->currentWidget() != pagina)
            pestana(tabs, pagina);
    EXPECT_TRUE(w->isVisible()) << "not in sight: " << w->metaObject()->className();
}

// A right click on `sobre` at `en` (its centre when null) as a mouse gives it: the press on the
// widget under that point (a list's row becomes the current one), the context menu asked of
// it, the release; the entry `entrada` of the menu it opens chosen with the arrow keys and Enter.
inline bool menuContextual(QWidget *sobre, const QString &entrada, QPoint en = {})
{
    if (!sobre || !sobre->isVisible()) {
        ADD_FAILURE() << "a right click on a widget not on screen";
        return false;
    }
    activa(sobre);
    QPoint local;
    QWidget *destino = bajoElPunto(sobre, en, local);
    QPointer<QWidget> vivo(destino);
    return eligeEnMenu(
        [&] {
            QTest::mousePress(destino, Qt::RightButton, {}, local);
            if (vivo) {
                QContextMenuEvent menu(QContextMenuEvent::Mouse, local, destino->mapToGlobal(local));
                QApplication::sendEvent(destino, &menu);
            }
            if (vivo)
                QTest::mouseRelease(destino, Qt::RightButton, {}, local);
        },
        entrada);
}

// The entry `entrada` of a tool button's drop-down (the print button's list of reports):
// the button's arrow clicked (the whole button when it has no arrow of its own) and the entry
// chosen with the arrow keys and Enter.
inline bool menuDeBoton(QToolButton *boton, const QString &entrada)
{
    if (!boton || !boton->isVisible() || !boton->isEnabled()) {
        ADD_FAILURE() << "the button is not there to be pressed";
        return false;
    }
    activa(boton);
    const QPoint punto = boton->popupMode() == QToolButton::MenuButtonPopup ? QPoint(boton->width() - 4, boton->height() / 2)
                                                                             : boton->rect().center();
    QPoint local;
    QWidget *destino = bajoElPunto(boton, punto, local);
    return eligeEnMenu([&] { QTest::mouseClick(destino, Qt::LeftButton, {}, local); }, entrada);
}

// "Búsqueda de Obras" answered as a user answers it: a double click on the works' row.
inline void eligeObraEnBusqueda(QWidget &d, const QString &nump)
{
    EXPECT_EQ(d.windowTitle(), "Búsqueda de Obras");
    auto *g = d.findChild<DBGrid *>();
    ASSERT_TRUE(g);
    const int col = g->Model()->ColumnOfField(QStringLiteral("NUMP"));
    ASSERT_GE(col, 0);
    int fila = -1;
    for (int r = 0; r < g->model()->rowCount() && fila < 0; ++r)
        if (g->model()->index(r, col).data().toString().trimmed() == nump)
            fila = r;
    ASSERT_GE(fila, 0) << "the search does not list " << nump.toStdString();
    g->scrollTo(g->model()->index(fila, col));
    dobleClic(g->viewport(), g->visualRect(g->model()->index(fila, col)).center());
    EXPECT_FALSE(d.isVisible());
}

} // namespace apptest
