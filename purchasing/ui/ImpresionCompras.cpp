/*
 * Passes what a window shows to the report service, and fills the window's print menu with entries
 * that end in that same call.
 */
#include "purchasing/ui/ImpresionCompras.h"

#include "core/Servicios.h"
#include "core/ui/ReportMenus.h"
#include "core/ui/TMdiChild.h"

#include <QMenu>

namespace purchasing {

void ImprimeAsunto(QWidget *parent, int tipo, const QVariantHash &asunto)
{
    if (const auto &imprime = core::servicios().informes.imprimeAsunto)
        imprime(parent, tipo, asunto);
}

void MenuImpresion(TMdiChild &ventana, int tipo, std::function<QVariantHash()> asunto)
{
    auto *menu = ventana.findChild<QMenu *>(QStringLiteral("ImprimirMenu"), Qt::FindDirectChildrenOnly);
    if (!menu) {
        menu = new QMenu(&ventana);
        menu->setObjectName(QStringLiteral("ImprimirMenu"));
    }
    // The menu is found again by its object name and emptied, so calling this twice does not
    // double the entries.
    menu->clear();
    QWidget *parent = &ventana;
    ventana.SetPrintMenu(CargaMenuInformes(tipo, menu, [parent, tipo, asunto](const QString &nombre) {
        // Asked at the click, so the report follows the row current then.
        QVariantHash a = asunto();
        a.insert(QStringLiteral("informe"), nombre);
        ImprimeAsunto(parent, tipo, a);
    }));
}

} // namespace purchasing
