#include "core/ui/TMdiChild.h"

#include "data/Dataset.h"
#include "core/PimbrelData.h"
#include "core/Rights.h"
#include "core/ui/TFrmUsuariosPermisos.h"
#include "widgets/MaintenanceWindow.h"
#include "widgets/WindowAccess.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

TMdiChild::TMdiChild(QWidget *parent) : QWidget(parent)
{
    InstalaControlEscrituras();
    if (const QString comando = ComandoActual(); !comando.isEmpty()) {
        SetDerecho(comando);
    } else if (data::Acceso desde = widgets::AccessOf(widgets::UserWindow())) {
        // Opened from another window (a card from a list): no more than that one allows.
        widgets::SetWindowAccess(this, desde);
    }
}

void TMdiChild::SetDerecho(const QString &actionId)
{
    widgets::SetWindowAccess(this, core::AccesoDeNivel(NivelComando(actionId)));
}

bool TMdiChild::Permite(data::Operacion op) const
{
    return widgets::Allows(this, op);
}

bool TMdiChild::ExigePermiso(data::Operacion op)
{
    return widgets::Require(this, op);
}

void TMdiChild::SetDataSource(data::Dataset *ds)
{
    m_dataSource = ds;
    emit dataSourceChanged(ds);
}

void TMdiChild::AddEditDataset(data::Dataset *ds)
{
    m_editDatasets.emplace_back(ds);
}

void TMdiChild::SetPrintMenu(QMenu *menu)
{
    m_printMenu = menu;
    emit printMenuChanged(menu);
}

void TMdiChild::UseMaintenance(widgets::MaintenanceWindow *maintenance)
{
    SetDataSource(maintenance->DataSource());
    AddEditDataset(maintenance->DataSource());
    if (maintenance->HasSearch())
        SearchHandler = [maintenance] { maintenance->Search(); };
    DeleteHandler = [maintenance] { maintenance->Delete(); };
}

bool TMdiChild::ConfirmPendingEdits()
{
    for (const auto &ds : m_editDatasets)
        if (ds && !core::ConfirmSaveChanges(*ds))
            return false;
    return true;
}

void TMdiChild::closeEvent(QCloseEvent *e)
{
    if (!ConfirmPendingEdits()) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TMdiChild::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Esc offers the pending edits; the window stays open.
        ConfirmPendingEdits();
        return;
    }
    QWidget::keyPressEvent(e);
}

namespace {

// Keeps a sub-window inside its area when the area shrinks (a tool bar grows a row, the main
// window is made smaller): moved back in, and made smaller when it no longer fits, so that the
// area needs no scroll bars to show it whole. A side window (`fullHeight`) instead stays as
// high as the area's room, whatever the area's size becomes.
class KeepInsideArea : public QObject {
public:
    KeepInsideArea(QMdiArea *area, QMdiSubWindow *sub, bool fullHeight = false)
        : QObject(sub), m_area(area), m_sub(sub), m_fullHeight(fullHeight)
    {
        area->installEventFilter(this);
    }

    void fit()
    {
        if (!m_area || m_sub->isMinimized())
            return;
        // The room without scroll bars: the bars are what a window reaching past the edge brings.
        const QSize room = m_area->maximumViewportSize();
        if (m_fullHeight) {
            const int high = std::max(room.height(), 1);
            if (m_sub->height() != high || m_sub->y() != 0) {
                m_sub->setFixedHeight(high);
                m_sub->move(m_sub->x(), 0);
            }
            return;
        }
        if (!m_sub->isVisible() || m_sub->isMaximized())
            return;
        QRect g = m_sub->geometry();
        const QSize least = m_sub->minimumSize().expandedTo(m_sub->minimumSizeHint());
        const auto clamp = [](int pos, int len, int space, int min, int &newPos, int &newLen) {
            newPos = pos;
            newLen = len;
            if (pos >= 0 && pos + len <= space)
                return;
            newLen = std::max(std::min(len, space), min);
            newPos = std::clamp(pos, 0, std::max(0, space - newLen));
        };
        int x, w, y, h;
        clamp(g.x(), g.width(), room.width(), least.width(), x, w);
        clamp(g.y(), g.height(), room.height(), least.height(), y, h);
        const QRect fitted(x, y, w, h);
        if (fitted != g)
            m_sub->setGeometry(fitted);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_area && e->type() == QEvent::Resize)
            fit();
        return false;
    }

private:
    QPointer<QMdiArea> m_area;
    QMdiSubWindow *m_sub;
    bool m_fullHeight;
};

// Marks a side window: windows opened later start beside it, not under it.
constexpr const char *kSideWindow = "bvSideWindow";

// The left edge a new window starts from: right of the side windows showing at the area's left.
int besideSideWindows(QMdiArea *area, const QMdiSubWindow *sub)
{
    int left = 0;
    for (QMdiSubWindow *other : area->subWindowList())
        if (other != sub && other->isVisible() && !other->isMinimized() && other->property(kSideWindow).toBool()
            && other->x() <= left)
            left = std::max(left, other->geometry().right() + 1);
    return left;
}

} // namespace

void KeepAsHighAsArea(QMdiArea *area, QMdiSubWindow *sub)
{
    sub->setProperty(kSideWindow, true);
    (new KeepInsideArea(area, sub, true))->fit();
}

QMdiSubWindow *AddMdiChild(QMdiArea *area, QWidget *w, const std::function<void(QMdiSubWindow *)> &place)
{
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(w, &QObject::destroyed, sub, &QMdiSubWindow::close);
    if (place)
        place(sub);
    else {
        // At the area's corner, or right of a side window (a works' navigator) that stays there:
        // placed by the area beside another window, it would reach past the edge and bring up
        // scroll bars that take room from every window.
        const int left = besideSideWindows(area, sub);
        const QSize room = area->viewport()->size();
        sub->setGeometry(QRect(left, 0, std::max(room.width() - left, 1), room.height()));
    }
    sub->show();
    (new KeepInsideArea(area, sub))->fit();
    area->setActiveSubWindow(sub);
    return sub;
}
