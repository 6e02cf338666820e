#include "sales/ui/SalesForms.h"

#include "core/TDMGeneral.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"

#include <QApplication>
#include <algorithm>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace sales {

void CierraVentana(QWidget *window)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        sub->close();
    else
        window->window()->close();
}

AccionesMantenimiento BarraMantenimiento(QToolBar *bar, QWidget *window, data::Dataset *ds, const TextosMantenimiento &textos,
                                         std::function<void()> borrar, std::function<void()> buscar)
{
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto act = [bar](const QString &icon, int fallback, const QString &hint, std::function<void()> fn) {
        QAction *a = bar->addAction(IconoTema(icon, fallback), hint);
        a->setToolTip(hint);
        if (fn)
            QObject::connect(a, &QAction::triggered, bar, [fn] { RunDataAction(fn); });
        else
            a->setEnabled(false);
        return a;
    };
    act(QStringLiteral("go-first"), QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"), [ds] { ds->checkBrowseMode(); ds->first(); });
    act(QStringLiteral("go-previous"), QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"), [ds] { ds->checkBrowseMode(); ds->prior(); });
    act(QStringLiteral("go-next"), QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"), [ds] { ds->checkBrowseMode(); ds->next(); });
    act(QStringLiteral("go-last"), QStyle::SP_MediaSkipForward, QStringLiteral("Último"), [ds] { ds->checkBrowseMode(); ds->last(); });
    act(QStringLiteral("edit-undo"), QStyle::SP_DialogCancelButton, QStringLiteral("Cancelar"), [ds] { if (ds->editing()) ds->cancel(); });
    act(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload, QStringLiteral("Refrescar"), [ds] { ds->refresh(); });
    bar->addSeparator();
    AccionesMantenimiento a;
    a.nuevo = act(QStringLiteral("document-new"), QStyle::SP_FileIcon, textos.nuevo, [ds] { ds->append(); });
    a.nuevo->setText(QStringLiteral("&Nuevo"));
    a.guardar = act(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton, textos.guardar, [ds] { ds->post(); });
    a.borrar = act(QStringLiteral("edit-delete"), QStyle::SP_TrashIcon, textos.borrar, std::move(borrar));
    a.buscar = act(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, textos.buscar, std::move(buscar));
    a.imprimir = act(QStringLiteral("document-print"), QStyle::SP_DialogYesButton, QStringLiteral("&Imprimir"), {});
    a.salir = act(QStringLiteral("application-exit"), QStyle::SP_DialogCloseButton, textos.salir, [window] { CierraVentana(window); });
    auto estado = [a, ds] {
        const bool editing = ds->active() && ds->editing();
        a.nuevo->setEnabled(!editing);
        a.guardar->setEnabled(editing);
    };
    QObject::connect(ds, &data::Dataset::changed, bar, [estado](data::Dataset::Change) { estado(); });
    estado();
    return a;
}

QStringList PaisesIBAN()
{
    return {"AD", "AT", "BE", "CY", "CZ", "DK", "EE", "ES", "FI", "FR", "DE", "GI", "HU", "IS",
            "IE", "IT", "LV", "LT", "LU", "NL", "NO", "PL", "PT", "SK", "SI", "SE", "CH", "GB"};
}

} // namespace sales
