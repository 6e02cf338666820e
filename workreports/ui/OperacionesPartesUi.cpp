/*
 * Connects main-window commands to the operations on work reports. Each handler holds the window
 * through a guarded pointer and the data module through a plain one, and does nothing once the
 * window is gone. Some handlers call a function that takes the window or its MDI area, others run
 * a modal dialog.
 */
#include "workreports/ui/OperacionesPartesUi.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "workreports/ui/TFrmActualizaPrecios.h"
#include "workreports/ui/TFrmBorraPartes.h"
#include "workreports/ui/TFrmCambioCodigo.h"
#include "workreports/ui/TFrmControlPersonal.h"
#include "workreports/ui/TFrmPartesPendientes.h"
#include "workreports/ui/TFrmPreciosObra.h"

#include <QPointer>

namespace workreports {

void WireOperacionesPartes(TFrmMain &main, TDMGeneral &dm)
{
    // QPointer turns null when the window is destroyed, which the handlers test before use. The
    // data module has no such guard and must outlive the commands.
    QPointer<TFrmMain> m(&main);
    TDMGeneral *g = &dm;
    main.EnableCommand(QStringLiteral("BorrarPartes"), [m, g] {
        if (m)
            BorrarPartesdeObra(m, *g);
    });
    // This command and RecalcularTodas share one function; the last argument, false here and true
    // there, chooses between one works and all.
    main.EnableCommand(QStringLiteral("RecalcularUnaObra"), [m, g] {
        if (m)
            RecalcularPartesdeObra(m, *g, false);
    });
    main.EnableCommand(QStringLiteral("RecalcularTodas"), [m, g] {
        if (m)
            RecalcularPartesdeObra(m, *g, true);
    });
    main.EnableCommand(QStringLiteral("PartesPendientes"), [m, g] {
        // ControPartes opens through the same function, but with every type and every state
        // instead of type 0 and the pending state.
        if (m)
            MuestraPartesPendientes(m->MdiArea, *g, 0, kEstadoPendiente);
    });
    main.EnableCommand(QStringLiteral("ControPartes"), [m, g] {
        if (m)
            MuestraPartesPendientes(m->MdiArea, *g, kTipoTodos, kEstadoTodos);
    });
    main.EnableCommand(QStringLiteral("ControlPersonal"), [m, g] {
        if (m)
            MuestraControlPersonal(m->MdiArea, *g);
    });
    // Modal dialogs, made for each use and freed when closed.
    auto preciosObra = [m, g] {
        if (!m)
            return;
        TFrmPreciosObra dlg(*g, m);
        dlg.exec();
    };
    // Both price commands share one handler, so they open the same dialog in the same way.
    main.EnableCommand(QStringLiteral("EstablecerPreciosMO"), preciosObra);
    main.EnableCommand(QStringLiteral("EstablecerPreciosObra"), preciosObra);
    main.EnableCommand(QStringLiteral("ActualizarPrecios"), [m, g] {
        if (!m)
            return;
        TFrmActualizaPrecios dlg(*g, m);
        dlg.exec();
    });
    main.EnableCommand(QStringLiteral("TraspasoPartesEntreObras"), [m, g] {
        if (!m)
            return;
        // exec blocks until the dialog is closed, and the local object is then destroyed on
        // leaving the handler.
        TFrmCambioCodigo dlg(*g, m);
        dlg.exec();
    });
}

} // namespace workreports
