#include "costs/ui/CostsUiWiring.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "costs/ui/TFrmHistorico.h"
#include "costs/ui/TFrmImputaCostePersonal.h"
#include "workreports/ui/TFrmPartes.h"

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
    // A labour line of the cost window opens its work report.
    TFrmImputaCostePersonal::AbreParte = [m, g](const QString &obra, const QString &presup, const QString &tipo,
                                                const QDate &fecha) {
        if (m)
            workreports::AbreParte(m->MdiArea, *g, obra, presup, tipo, fecha);
    };
    QObject::connect(&main, &QObject::destroyed, [] { TFrmImputaCostePersonal::AbreParte = nullptr; });
}

} // namespace costs
