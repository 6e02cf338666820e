/*
 * Works out start-up choices from the command line, dbfile.ini and UpdateCode.ini, and leaves
 * acting on them to the caller. CheckPendingUpdate first asks whether a newer version is pending,
 * then whether its installer can be run, and any obstacle in that second stage lowers the result
 * to InformOnly.
 */
#include "core/StartUp.h"

#include "core/DbFileIni.h"
#include "core/PimbrelError.h"
#include "core/PimbrelFiles.h"
#include "core/SignedUpdate.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace core {

bool SoloAlmacenRequested(const QStringList &arguments)
{
    return !arguments.isEmpty() && arguments.first() == QLatin1String("-A");
}

QString SplashTitle(const QString &programFolder, const platform::ProgramVersion &running)
{
    const DbFileIni ini = DbFileIni::read(programFolder);
    return ini.name + QLatin1Char(' ') + QString::number(running.major);
}

PendingUpdate CheckPendingUpdate(const QString &programFolder, const platform::ProgramVersion &running)
{
    PendingUpdate out;
    const DbFileIni ini = DbFileIni::read(programFolder);
    const QString root = AddBackslash(ini.folder);
    const platform::IniFile update(root + QStringLiteral("UpdateCode.ini"));
    if (!update.exists())
        return out;
    out.version = update.readString(QStringLiteral("Bravonetta"), QStringLiteral("versio"));
    const QString updater = update.readString(QStringLiteral("Bravonetta"), QStringLiteral("updater"));
    const auto pending = platform::ProgramVersion::parse(out.version.trimmed());
    if (!pending || !(running < *pending))
        return out;
    // Only an installer the online update downloaded, checked again here, is started: a
    // bare name in the download folder whose signed entry and hash still hold.
    if (updater.isEmpty()) {
        out.action = PendingUpdate::InformOnly;
        return out;
    }
    if (!IsBareFileName(updater)) {
        out.action = PendingUpdate::InformOnly;
        out.refusal = QStringLiteral("El nombre del instalador \"%1\" no es un nombre de fichero válido.").arg(updater);
        return out;
    }
    // Asking for the folder may create it, and a failure there becomes a refusal text so that the
    // program can still start.
    try {
        out.installerPath = UpdateDownloadFolder() + updater;
    } catch (const Error &e) {
        out.action = PendingUpdate::InformOnly;
        out.refusal = e.message();
        return out;
    }
    // An installer not yet downloaded is an ordinary case, so refusal stays empty.
    if (!QFileInfo(out.installerPath).isFile()) {
        out.action = PendingUpdate::InformOnly;
        return out;
    }
    // Passing the pending version makes the signed entry agree with UpdateCode.ini, which is not
    // signed itself. Only an empty answer leads to RunInstaller.
    out.refusal = CheckDownloadedInstaller(updater, QStringLiteral("Bravonetta"), out.version.trimmed());
    out.action = out.refusal.isEmpty() ? PendingUpdate::RunInstaller : PendingUpdate::InformOnly;
    return out;
}

} // namespace core
