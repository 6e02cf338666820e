#include "costs/ui/CostsUiWiring.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "costs/ui/TFrmCosteFacturas.h"
#include "costs/ui/TFrmCostePartidas.h"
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
    // Cost by chapters: the "Costes" menu entry, the "Control de Coste" summary and its tool button.
    for (const char *id : {"Costeporindustriales", "ResumenCoste", "ToolButton22"})
        main.EnableCommand(QLatin1String(id), [m, g] {
            if (m)
                MuestraCosteFacturas(m->MdiArea, *g);
        });
    main.EnableCommand(QStringLiteral("CostePorPartidas"), [m, g] {
        if (m)
            MuestraCostePartidas(m->MdiArea, *g);
    });
    TFrmCosteFacturas::AbreParte = [m, g](const QString &obra, const QString &presup, const QString &tipo,
                                          const QDate &fecha) {
        return m && workreports::AbreParte(m->MdiArea, *g, obra, presup, tipo, fecha);
    };
    // A labour line of the cost window opens its work report.
    TFrmImputaCostePersonal::AbreParte = [m, g](const QString &obra, const QString &presup, const QString &tipo,
                                                const QDate &fecha) {
        if (m)
            workreports::AbreParte(m->MdiArea, *g, obra, presup, tipo, fecha);
    };
    QObject::connect(&main, &QObject::destroyed, [] {
        TFrmImputaCostePersonal::AbreParte = nullptr;
        TFrmCosteFacturas::AbreParte = nullptr;
    });
}

} // namespace costs
