#include "app/ProgramStartUp.h"

#include "app/Subsystems.h"
#include "core/TDMGeneral.h"
#include "reports/TDMInformes.h"
#include "works/OpenWorks.h"

StartUpOptions BravonettaStartUpOptions(const QString &programFolder, const QStringList &arguments)
{
    StartUpOptions options;
    options.programFolder = programFolder;
    options.arguments = arguments;
    options.createReports = [](TDMGeneral &general) -> std::unique_ptr<QObject> {
        return std::make_unique<TDMInformes>(general);
    };
    // The subsystems above the core tie themselves to the general module and the main window.
    options.wireGeneral = WireSubsystemsGeneral;
    options.wireMainWindow = WireSubsystemsMainWindow;
    return options;
}

void BravonettaSessionStarted(StartUpSession &session)
{
    // Opening a works frees the reports module; the next print makes it again for that works.
    StartUpSession *s = &session;
    works::openWorksContext().modulo.liberaInformes = [s] { s->reports.reset(); };
}
