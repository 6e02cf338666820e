#pragma once
// A user's hands on the running program: keys go to whatever has the focus (as the X server
// sends them), text is typed key by key, clicks land on what is on screen, and a right click
// opens a menu whose entry is chosen with the arrow keys and Enter.

#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWindow>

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

// A left click on `w`, at its centre unless `en` is given.
inline void clic(QWidget *w, QPoint en = {})
{
    activa(w);
    QTest::mouseClick(w, Qt::LeftButton, {}, en.isNull() ? w->rect().center() : en);
    settle();
}

// A right click on `sobre` at `en` (its centre when null), through the window system as a mouse
// gives it, and the entry `entrada` of the menu it opens chosen with the arrow keys and Enter.
// False when no menu opened or it has no such entry (the menu is then closed with Esc).
inline bool menuContextual(QWidget *sobre, const QString &entrada, QPoint en = {})
{
    QWidget *top = sobre->window();
    const QPoint punto = sobre->mapTo(top, en.isNull() ? sobre->rect().center() : en);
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
        for (qsizetype i = 0; i < menu->actions().size() && !elegida; ++i) {
            QTest::keyClick(menu, Qt::Key_Down);
            elegida = menu->activeAction() && menu->activeAction()->text() == entrada;
        }
        QTest::keyClick(menu, elegida ? Qt::Key_Return : Qt::Key_Escape);
    });
    espera.start();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {}, punto);
    // A menu shown by popup() is chosen from once the events are run; the look goes on until
    // it has chosen or given up, however quickly the events ran.
    while (espera.isActive())
        QTest::qWait(5);
    settle();
    return elegida;
}

} // namespace apptest
