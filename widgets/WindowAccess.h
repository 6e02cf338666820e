#pragma once
// What a window's right lets its user do (data::Operacion), carried by the window and asked by
// everything in it: its tool bars and pop-up menus, its data-aware boxes and grids, the dialogs
// it owns and the main window's record bar while it is active.
//
//     widgets::SetWindowAccess(window, core::AccesoDeNivel(nivel));
//     Borrar->setEnabled(widgets::Allows(window, data::Operacion::Borrar) && ...);
//     if (!widgets::Require(this, data::Operacion::Desbloquear)) return;
//
// It also knows the window the user works in: the one that took the last key, click, pop-up
// menu or the focus (a dialog or a message box over it, a menu it opened, leave it the one), so that
// a write made on his behalf can be refused however it was reached.

#include "data/Access.h"

#include <QObject>

class QAbstractButton;
class QAction;
class QWidget;

namespace widgets {

// Gives `window` (and everything in it) what its right allows; tells AccessChanged.
void SetWindowAccess(QWidget *window, data::Acceso acceso);
// What the window holding `w` carries; empty when none does.
data::Acceso AccessOf(const QWidget *w);
// The nearest widget from `w` up (parents; a dialog's owner) that carries an access; null:
// none.
QWidget *AccessWindow(const QWidget *w);
// Whether the window holding `w` allows `op`; true when none carries an access.
bool Allows(const QWidget *w, data::Operacion op);
// Allows; otherwise a beep and data::SinPermisos() ("Error de Datos"), and false.
bool Require(const QWidget *w, data::Operacion op);
// Keeps `action` (or `button`) disabled while the window holding `window` refuses `op`,
// whatever the window's own state sets; the handler should still Require it (a key may call
// it directly).
void GuardAction(QAction *action, QWidget *window, data::Operacion op);
void GuardButton(QAbstractButton *button, data::Operacion op);

// Windows whose access lets nothing change (neither add nor change): counted, so that the
// write check costs nothing while there is none.
int ReadOnlyWindows();

// The window the user works in, as the last input found it (see above); null: none or the
// main window itself.
QWidget *UserWindow();
// While it lives, UserWindow() is `window`: a surface outside the window that works on its
// data (the main window's record bar on the active window) writes on its behalf.
class UserWindowScope {
public:
    explicit UserWindowScope(QWidget *window);
    ~UserWindowScope();
    UserWindowScope(const UserWindowScope &) = delete;
    UserWindowScope &operator=(const UserWindowScope &) = delete;

private:
    QWidget *m_previous;
};
// Watches the application's input for UserWindow(); made once.
void WatchUserWindow();

// Signals a change of any window's access (what shows it looks again).
class AccessNotifier : public QObject {
    Q_OBJECT
public:
    static AccessNotifier &instance();
signals:
    void AccessChanged(QWidget *window);
};

} // namespace widgets
