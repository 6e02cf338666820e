#pragma once
// The main program's start-up, apart from main() so that tests start the very same program:
// the options StartUp() runs with (the reports module, the table of subsystems) and what is
// tied to the session once it runs.
//
//     StartUpOptions options = BravonettaStartUpOptions(programFolder, arguments);
//     StartUpSession session = StartUp(options);
//     if (session.outcome == StartUpSession::Outcome::Running)
//         BravonettaSessionStarted(session);

#include "core/ui/TFrmMainStartUp.h"

#include <QString>
#include <QStringList>

StartUpOptions BravonettaStartUpOptions(const QString &programFolder, const QStringList &arguments);

// Ties the program's global hooks to a running session: opening a works frees its reports
// module, the reindex commands let go of the reports module's tables.
void BravonettaSessionStarted(StartUpSession &session);
