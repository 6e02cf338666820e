#include "works/ui/WorksUiWiring.h"

#include "core/PimbrelFiles.h"
#include "core/ui/TFrmMain.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "widgets/HourglassGuard.h"
#include "works/ReorganizaPresupuestos.h"
#include "works/ui/MainWindowWiring.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmRecalculaPresup.h"
#include "works/ui/budget/TFrmPresup.h"

#include <QCoreApplication>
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
    main.EnableCommand(QStringLiteral("Reorganizar"), [] { ReorganizarObraEnCurso(); });
}

void ReorganizarObraEnCurso()
{
    TFrmDatos *nav = NavegadorEnCurso();
    TDMObra *obra = nav ? nav->DMObra() : nullptr;
    if (!obra) {
        data::prompt().inform(QStringLiteral("No hay ninguna obra abierta."));
        return;
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea proceder a la reordenación del presupuesto ? ")))
        return;
    HourglassGuard hourglass;
    try {
        ReorganizaPresupuestos(*obra, core::FileVersionText(QCoreApplication::applicationFilePath(), 1));
    } catch (const data::AbortError &) {
    } catch (const std::exception &e) {
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
    }
    if (FrmPresup && FrmPresup->DMObra() == obra)
        FrmPresup->ActBtnPnlClick();
}

} // namespace works
