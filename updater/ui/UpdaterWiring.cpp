#include "updater/ui/UpdaterWiring.h"

#include "core/TDMGeneral.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "updater/OnlineUpdate.h"
#include "updater/ui/TFrmActualiza.h"

#include <QPointer>

namespace updater {

void EnlazaVentanaPrincipal(TFrmMain &main, TDMGeneral &dm)
{
    QPointer<TFrmMain> window(&main);
    const QString programFolder = dm.ProgramFolder();
    main.EnableCommand(QStringLiteral("ActualizacionOnLine"), [window, programFolder] {
        if (!MuestraActualizacion(programFolder) || !window)
            return;
        // The installer replaces this program: it starts only after the program closed in
        // order. A close the user turned down keeps the update pending for the next start.
        if (!window->close())
            OlvidaInstalacion();
    });
}

void ArrancaInstalacionAlSalir()
{
    const QString why = ArrancaInstalacionPedida();
    if (!why.isEmpty())
        data::prompt().message(data::MessageKind::Error, data::caption::Error,
                               why + QStringLiteral("\r\nEl instalador no se ejecutará."), data::Buttons::Ok);
}

} // namespace updater
