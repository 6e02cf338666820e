#include "works/ui/WorksNavigation.h"

#include "works/TDMObra.h"
#include "works/WorksRegister.h"
#include "works/ui/TFrmDatos.h"

#include <QMdiArea>
#include <QMdiSubWindow>

// The navigation stands on the navigator alone (its window services reach the main area):
// the main window's wiring, which includes every works window, comes after it.

namespace works {

namespace {

QMdiArea *areaPrincipal()
{
    TFrmDatosHost *host = tfrmDatosHost();
    return host ? host->MdiArea() : nullptr;
}

// Every live navigator of the main area.
QList<TFrmDatos *> navegadores()
{
    QList<TFrmDatos *> out;
    if (QMdiArea *area = areaPrincipal())
        for (QMdiSubWindow *sub : area->subWindowList())
            if (auto *nav = qobject_cast<TFrmDatos *>(sub->widget()))
                out << nav;
    return out;
}

} // namespace

TFrmDatos *NavegadorEnCurso()
{
    if (FrmDatos)
        return FrmDatos.data();
    if (QMdiArea *area = areaPrincipal())
        if (QMdiSubWindow *sub = area->activeSubWindow())
            if (auto *nav = qobject_cast<TFrmDatos *>(sub->widget()))
                return nav;
    return nullptr;
}

bool AbreObraEnCarpeta(const QString &carpeta, int tag)
{
    if (carpeta.isEmpty())
        return false;
    // One module per works: a second would edit the same tables behind the first one's back.
    const QString nombre = NombreModuloObra(carpeta);
    for (TFrmDatos *nav : navegadores())
        if (nav->DMObra() && nav->DMObra()->objectName() == nombre) {
            auto *sub = qobject_cast<QMdiSubWindow *>(nav->parentWidget());
            if (sub) {
                if (sub->isMinimized())
                    sub->showNormal();
                sub->mdiArea()->setActiveSubWindow(sub);
            }
            return true;
        }
    AcAbrir([&carpeta] { return carpeta; }, tag);
    return true;
}

} // namespace works
