#pragma once
// "Barra de Navegación": the main window's shared record navigator with New, Save,
// Delete, Search and Print, bound to the active MDI child's data source.

#include <QPointer>
#include <QToolBar>

class QMdiArea;
class QMdiSubWindow;
class QToolButton;
class QMenu;
#include "data/Dataset.h"
#include "core/ui/TMdiChild.h"

class NavigationBar : public QToolBar {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget *parent = nullptr);

    // Follows the active child of `area` from now on.
    void Follow(QMdiArea *area);
    // Binds the bar to a dataset directly (nullptr: nothing to navigate).
    void Bind(data::Dataset *ds);
    data::Dataset *Bound() const { return m_ds; }

    QAction *First = nullptr, *Prior = nullptr, *Next = nullptr, *Last = nullptr;
    QAction *Post = nullptr, *Cancel = nullptr, *Refresh = nullptr;
    QAction *AcNuevo = nullptr, *AcGuardar = nullptr, *AcBorrarRegistre = nullptr;
    QAction *BuscarBtn = nullptr;
    QToolButton *ImprimirBtn = nullptr;
    QAction *AyudaBtn = nullptr;

private:
    void childActivated(QMdiSubWindow *sub);
    void setPrintMenu(QMenu *menu);
    void updateState();
    void run(const std::function<void(data::Dataset &)> &op);

    QPointer<data::Dataset> m_ds;
    QPointer<TMdiChild> m_child;
    QMetaObject::Connection m_dsConnection;
};
