#include "costs/ui/CostsUiWiring.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "costs/ui/TFrmHistorico.h"
#include "costs/ui/TFrmImputaCostePersonal.h"

#include <QPointer>

namespace costs {

void WireMainWindow(TFrmMain &main, TDMGeneral &dm)
{
    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    main.EnableCommand(QStringLiteral("ControlCostesManodeObra"), [m, g] {
        if (m)
            MuestraImputaCostePersonal(m->MdiArea, *g);
    });
    main.EnableCommand(QStringLiteral("HistoricoObra"), [m, g] {
        if (m)
            MuestraHistorico(m->MdiArea, *g);
    });
}

} // namespace costs
