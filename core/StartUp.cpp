#include "core/StartUp.h"

#include "core/DbFileIni.h"
#include "core/PimbrelFiles.h"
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
    out.installerPath = QFileInfo(updater).isAbsolute() || updater.isEmpty() ? updater : root + updater;
    out.action = !updater.isEmpty() && QFileInfo(out.installerPath).isFile() ? PendingUpdate::RunInstaller
                                                                               : PendingUpdate::InformOnly;
    return out;
}

} // namespace core
