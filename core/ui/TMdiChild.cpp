#include "core/ui/TMdiChild.h"

#include "data/Dataset.h"
#include "core/PimbrelData.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>

TMdiChild::TMdiChild(QWidget *parent) : QWidget(parent) {}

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

QMdiSubWindow *AddMdiChild(QMdiArea *area, QWidget *w, const std::function<void(QMdiSubWindow *)> &place)
{
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(w, &QObject::destroyed, sub, &QMdiSubWindow::close);
    if (place)
        place(sub);
    else
        sub->resize(area->viewport()->size());
    sub->show();
    area->setActiveSubWindow(sub);
    return sub;
}
