#pragma once
// Base of every window that lives inside the main window's MDI area.
//
// Each window class has one global instance made by its show routine (ShowMdiChild):
// created when absent, restored when minimised, sized to the main window's client area,
// freed on close. On close and on Esc, pending edits of the window's datasets are offered
// for saving (the dataset's name, a line break and "¿ Desea Guardar los cambios ?").
// The active child lends its data source, search handler and print menu to the main
// window's navigation bar.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "data/Access.h"
#include "data/Dataset.h"

#include <QMenu>

namespace widgets {
class MaintenanceWindow;
}

class TMdiChild : public QWidget {
    Q_OBJECT
public:
    explicit TMdiChild(QWidget *parent = nullptr);

    // -1 tells the window that the program is closing (the main window sets it).
    int Tag = 0;

    // What the window lets its user do: the right of the command that guards it (an action
    // id of the main window). A window takes the right of the command that opens it, or else
    // what the window it was opened from allows; a window reached from others names its own.
    void SetDerecho(const QString &actionId);
    bool Permite(data::Operacion op) const;
    // Permite; otherwise the refusal is told (a beep and "No tiene Permisos para realizar esta
    // operación.") and false.
    bool ExigePermiso(data::Operacion op);

    // The data source the navigation bar works on while this window is active.
    data::Dataset *DataSource() const { return m_dataSource; }
    void SetDataSource(data::Dataset *ds);

    // Datasets whose pending edits are offered for saving on close and Esc.
    void AddEditDataset(data::Dataset *ds);

    // The navigation bar's Search button and Print drop-down while this window is active.
    std::function<void()> SearchHandler;
    QMenu *PrintMenu() const { return m_printMenu; }
    void SetPrintMenu(QMenu *menu);
    // The navigation bar's New button as a drop-down of this menu, and its Delete button running
    // this handler, while this window is active; without them they append and delete rows of the
    // data source.
    QMenu *NewMenu() const { return m_newMenu; }
    void SetNewMenu(QMenu *menu) { m_newMenu = menu; }
    std::function<void()> DeleteHandler;

    // A maintenance window's dataset, search and delete serve the navigation bar; its pending
    // edits are offered for saving.
    void UseMaintenance(widgets::MaintenanceWindow *maintenance);

    // Asks about pending edits of every edit dataset; false keeps the window open.
    bool ConfirmPendingEdits();

signals:
    void dataSourceChanged(data::Dataset *ds);
    void printMenuChanged(QMenu *menu);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QPointer<data::Dataset> m_dataSource;
    std::vector<QPointer<data::Dataset>> m_editDatasets;
    QPointer<QMenu> m_printMenu;
    QPointer<QMenu> m_newMenu;
};

// Puts `w` into `area` in a sub-window of its own that goes when the window closes, as big as
// the area's client part; `place` may set the sub-window's flags and geometry instead. Shown
// and made active.
QMdiSubWindow *AddMdiChild(QMdiArea *area, QWidget *w, const std::function<void(QMdiSubWindow *)> &place = {});

// Makes a side window (one at the area's edge, such as a works' navigator) as high as the area
// leaves room for, now and whenever the area is resized, so that it never brings scroll bars.
void KeepAsHighAsArea(QMdiArea *area, QMdiSubWindow *sub);

// Makes the window's one instance inside `area` or brings the existing one forward.
template <class T, class... Args>
T *ShowMdiChild(QMdiArea *area, QPointer<T> &global, Args &&...args)
{
    if (!global) {
        global = new T(std::forward<Args>(args)...);
        AddMdiChild(area, global);
    }
    QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(global->parentWidget());
    if (sub && sub->isMinimized())
        sub->showNormal();
    if (sub)
        area->setActiveSubWindow(sub);
    global->setFocus();
    return global.data();
}
