#include "works/ui/WorksUiWiring.h"

#include "core/ui/TFrmMain.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmRecalculaPresup.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QPointer>

namespace works {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    EnlazaVentanaPrincipal(main, dm);
    RegistraVentanaPresupuesto();
    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    main.EnableCommand(QStringLiteral("RecalcularPto"), [m, g] {
        if (!m)
            return;
        TFrmRecalculaPresup dlg(*g, m);
        dlg.exec();
    });
}

} // namespace works
