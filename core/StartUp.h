#pragma once
// The rules of the program's start that need no window: what the splash reads of
// dbfile.ini, the pending update the online update left in UpdateCode.ini, and the
// warehouse-only switch of the command line.

#include "platform/ProgramVersion.h"

#include <QString>
#include <QStringList>

namespace core {

// "-A" as the first argument (exactly, upper case) starts the warehouse-only mode.
// `arguments` are the program's arguments without the program's own name.
bool SoloAlmacenRequested(const QStringList &arguments);

// The splash's title: Name of dbfile.ini (default "Bravonetta") + " " + the major version.
QString SplashTitle(const QString &programFolder, const platform::ProgramVersion &running);

struct PendingUpdate {
    enum Action {
        None,           // nothing pending, or the pending version is not newer
        RunInstaller,   // the installer is there: tell, start it and end
        InformOnly,     // the installer is missing: tell and go on starting
    };
    Action action = None;
    QString version;        // versio as written
    QString installerPath;  // the installer, in the download folder
    QString refusal;        // why the installer there is not started (empty: no reason)
};

// Reads UpdateCode.ini in the data root named by `folder` of dbfile.ini (section
// "Bravonetta", keys "versio" and "updater"). Versions compare number by number, so
// 3.1.0.10 is newer than 3.1.0.9; an empty or malformed versio is no pending update.
// The installer is looked for in the download folder under its bare name and is started
// only when its signed entry and hash check out; otherwise the user is told (refusal).
PendingUpdate CheckPendingUpdate(const QString &programFolder, const platform::ProgramVersion &running);

inline const QString kUpdateRunText =
    QStringLiteral("El programa DEBE atualizarse en este equipo\r\nPulse 'Aceptar' para proceder a la actualización ");
inline const QString kUpdateInformText = QStringLiteral(
    "El programa DEBE actualizarse en este equipo\r\nAcceda a la actualización On Line para realizar el proceso.");

} // namespace core
