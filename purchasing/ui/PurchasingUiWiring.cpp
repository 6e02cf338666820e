#include "purchasing/ui/PurchasingUiWiring.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "purchasing/ui/TFrmProveedores.h"

#include <QPointer>

namespace purchasing {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    // The card shows the supplier DMGeneral.Proveedores stands on: the works card, the client
    // card and the supplier searches move it there before they run this command.
    main.EnableCommand(QStringLiteral("Proveedores"), [m, g] {
        if (m)
            MuestraProveedores(m->MdiArea, *g);
    });
}

} // namespace purchasing
