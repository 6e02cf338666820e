/*
 * Takes an update from the list's text to a started installer. ComprobarLista parses the entry,
 * compares versions and offers only a newer, signed one; DescargaInstalador fetches it through an
 * UpdateTransfer and keeps the checked entry beside the file; ArrancaInstalador checks the file
 * again, records the update and starts it. A request to install on exit waits in one process-wide
 * slot, which ArrancaInstalacionPedida empties. The check functions of core return a reason as
 * text, and an empty text means the check passed.
 */
#include "updater/OnlineUpdate.h"

#include "core/DbFileIni.h"
#include "core/PimbrelError.h"
#include "core/SignedUpdate.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace updater {

namespace {

struct PendingInstall {
    QString installer;
    QString version;
    QString programFolder;
};

// A single slot for the whole process, empty until PideInstalarAlSalir fills it; nothing of it is
// written to disk.
std::optional<PendingInstall> &pendingInstall()
{
    static std::optional<PendingInstall> pending;
    return pending;
}

// The installer and its kept entry go together, so an entry never stays behind to describe a later
// file of the same name. A file that does not exist is no error here.
void removeInstaller(const QString &path)
{
    QFile::remove(path);
    QFile::remove(core::KeptEntryPath(path));
}

} // namespace

QString TextoVersion(uint32_t versionMS, uint32_t versionLS)
{
    return QStringLiteral("%1.%2.%3.%4").arg(versionMS >> 16).arg(versionMS & 0xFFFF).arg(versionLS >> 16).arg(versionLS & 0xFFFF);
}

bool VersionMasNueva(uint32_t nuevaMS, uint32_t nuevaLS, uint32_t actualMS, uint32_t actualLS)
{
    // Each word holds two parts of 16 bits, the more significant one high: comparing the
    // words is comparing the four numbers in order.
    if (nuevaMS != actualMS)
        return nuevaMS > actualMS;
    // Equal versions give false, so the version already running is not offered again.
    return nuevaLS > actualLS;
}

Comprobacion ComprobarLista(const QString &lista, const QString &programa, uint32_t actualMS, uint32_t actualLS)
{
    Comprobacion c;
    QString fechaMala;
    c.encontrada = core::ParseUpdateEntry(lista, programa, c.entrada, &fechaMala);
    if (!c.encontrada) {
        c.lineas << QStringLiteral("No se ha encontrado información de actualizacion");
        return c;
    }
    // Null, not merely empty, is what stands for "no bad date" here.
    if (!fechaMala.isNull())
        c.lineas << QStringLiteral("La fecha \"%1\" de la información de actualización no es válida; no se tiene en cuenta.")
                        .arg(fechaMala);
    const QString nueva = TextoVersion(c.entrada.VersionMS, c.entrada.VersionLS);
    const QString actual = TextoVersion(actualMS, actualLS);
    if (VersionMasNueva(c.entrada.VersionMS, c.entrada.VersionLS, actualMS, actualLS)) {
        // The signature matters only for an entry that would be offered. When it fails, encontrada
        // stays true and ofrecida false, and the log gets the reason.
        const QString firma = core::CheckUpdateSignature(c.entrada, programa);
        if (!firma.isEmpty()) {
            c.lineas << firma << QStringLiteral("La actualización %1 no se ofrece porque no se puede comprobar su origen.").arg(nueva);
            return c;
        }
        c.ofrecida = true;
        c.lineas << QStringLiteral("Existe una nueva actualización del programa.") << QStringLiteral("Versión Actual : ") + actual
                 << QStringLiteral("Nueva Versión  : ") + nueva
                 << QStringLiteral("Pulse 'Actualizar' para proceder a la descarga de la actualización");
    } else {
        c.lineas << QStringLiteral("Programa : ") + programa << QStringLiteral("Versión Actual : ") + actual
                 << QStringLiteral("No hay actualizaciones pendientes del programa.");
    }
    return c;
}

QString DescargaInstalador(UpdateTransfer &transfer, const core::TUpdate &entrada, const QString &programa,
                           const UpdateTransfer::Progress &progress, const std::function<void(const QString &)> &log)
{
    // Checked before anything of the entry is used, whatever the caller checked earlier.
    if (const QString why = core::CheckUpdateSignature(entrada, programa); !why.isEmpty())
        throw core::Error(why);
    // This has to come before the path is built: removeInstaller deletes whatever that path names,
    // so a name with folders in it could reach outside the download folder.
    if (!core::IsBareFileName(entrada.Updater))
        throw core::Error(QStringLiteral("El nombre del instalador \"%1\" no es un nombre de fichero válido.").arg(entrada.Updater));
    const QString carpeta = core::UpdateDownloadFolder();
    const QString ruta = carpeta + entrada.Updater;
    // An installer left by an earlier attempt goes first, so a stopped or failed download cannot
    // leave the old one looking like the new one.
    removeInstaller(ruta);
    if (log) {
        log(QStringLiteral("Ver. Sistema Operativo :") + core::WindowsVersionName());
        log(QStringLiteral("Descargando Actualización en ") + ruta);
    }
    // With Url "v2" and Updater "setup.exe" the remote path is "v2/setup.exe", which the transfer
    // resolves under the account's root.
    const QString remoto = entrada.Url.isEmpty() ? entrada.Updater : entrada.Url + QLatin1Char('/') + entrada.Updater;
    if (!transfer.download(remoto, ruta, progress, kMaxInstalador))
        return QString();
    if (const QString why = core::CheckInstallerFile(entrada, ruta); !why.isEmpty()) {
        removeInstaller(ruta);
        throw core::Error(why + QStringLiteral("\r\nSe ha borrado y no se instalará."));
    }
    try {
        core::KeepVerifiedEntry(ruta, programa, entrada);
    } catch (...) {
        removeInstaller(ruta);
        throw;
    }
    // The file becomes executable only now, after its check has passed and its entry is kept.
    QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return ruta;
}

QString CarpetaUpdateCode(const QString &programFolder)
{
    return core::AddBackslash(core::DbFileIni::read(programFolder).folder);
}

void EscribeUpdateCode(const QString &carpeta, const QString &versio, const QString &updater)
{
    platform::IniFile ini(core::AddBackslash(carpeta) + QStringLiteral("UpdateCode.ini"));
    ini.writeString(QStringLiteral("Bravonetta"), QStringLiteral("Versio"), versio);
    ini.writeString(QStringLiteral("Bravonetta"), QStringLiteral("Updater"), updater);
    ini.save();
}

// The order matters: a failed check or a failed write of UpdateCode.ini throws before the
// installer is started.
void ArrancaInstalador(const QString &installerName, const QString &version, const QString &programFolder,
                       const StartFunction &start)
{
    if (const QString why = core::CheckDownloadedInstaller(installerName, kProgramaPrincipal, version); !why.isEmpty())
        throw core::Error(why);
    const QString ruta = core::UpdateDownloadFolder() + installerName;
    try {
        EscribeUpdateCode(CarpetaUpdateCode(programFolder), QString(), installerName);
    } catch (const std::exception &e) {
        // Rethrown as core::Error, the one type that ArrancaInstalacionPedida turns into a
        // message.
        throw core::Error(QString::fromUtf8(e.what()));
    }
    QFile::remove(core::UpdateDownloadFolder() + kListaLocal);
    if (start)
        start(ruta, {}, programFolder);
    else
        core::StartProgram(ruta, {}, programFolder);
}

void PideInstalarAlSalir(const QString &installerName, const QString &version, const QString &programFolder)
{
    // A second request replaces the first.
    pendingInstall() = PendingInstall{installerName, version, programFolder};
}

bool InstalacionPedida()
{
    return pendingInstall().has_value();
}

void OlvidaInstalacion()
{
    pendingInstall().reset();
}

QString ArrancaInstalacionPedida(const StartFunction &start)
{
    if (!pendingInstall())
        return QString();
    const PendingInstall p = *pendingInstall();
    // The slot is emptied before the start, so a refused installation is not tried again by a
    // later call.
    pendingInstall().reset();
    try {
        ArrancaInstalador(p.installer, p.version, p.programFolder, start);
    } catch (const core::Error &e) {
        return e.message();
    }
    // Empty both when the installer was started and when nothing was asked for; InstalacionPedida,
    // called beforehand, tells the two apart.
    return QString();
}

} // namespace updater
