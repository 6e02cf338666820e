#pragma once
// The online update's rules, shared by the main program's update window and the updater
// program: reading the program's entry of the list and deciding whether it is newer, the
// download of the installer into the one download folder with its checks, the pending
// update recorded in UpdateCode.ini, and the start of a checked installer.

#include "core/PimbrelFiles.h"
#include "updater/UpdateTransfer.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace updater {

// The main program's name as the update list and the program folder know it.
inline const QString kProgramaPrincipal = QStringLiteral("Bravonetta");
// The list on the server and its local copy (in the download folder).
inline const QString kListaServidor = QStringLiteral("update.txt");
inline const QString kListaLocal = QStringLiteral("Local_update.txt");
// The largest list and installer taken from the server.
inline constexpr qint64 kMaxLista = 1 << 20;
inline constexpr qint64 kMaxInstalador = qint64(2) << 30;

// "a.b.c.d" of the two version words.
QString TextoVersion(uint32_t versionMS, uint32_t versionLS);
// True when the listed version is higher, comparing major, minor, release and build as
// numbers in that order (1.10.0.0 is higher than 1.9.0.0).
bool VersionMasNueva(uint32_t nuevaMS, uint32_t nuevaLS, uint32_t actualMS, uint32_t actualLS);

struct Comprobacion {
    bool encontrada = false;   // the list holds the program's entry
    bool ofrecida = false;     // newer and signed: "&Actualizar" is enabled
    core::TUpdate entrada;
    QStringList lineas;        // what the log shows of it
};

// Reads the program's entry of `lista` and compares it with the program's own version.
// A date that does not convert is said in the log and ignored; a newer entry whose
// signature does not hold is said and not offered. A version that does not convert raises
// core::ConversionError.
Comprobacion ComprobarLista(const QString &lista, const QString &programa, uint32_t actualMS, uint32_t actualLS);

// Downloads the entry's installer into the download folder after checking the entry's
// signature and the name (a bare file name), then checks the file's SHA-256, keeps the
// checked entry beside it and lets its owner run it. `log` receives the lines the window
// shows. Returns the installer's path, or an empty text when `progress` stopped the
// download. Raises core::Error or TransferError with the reason; in every case but
// success no file of the download is left.
QString DescargaInstalador(UpdateTransfer &transfer, const core::TUpdate &entrada, const QString &programa,
                           const UpdateTransfer::Progress &progress, const std::function<void(const QString &)> &log);

// Where UpdateCode.ini lies: the data root of the program folder's dbfile.ini, where the
// main program's start looks for it.
QString CarpetaUpdateCode(const QString &programFolder);
// Writes Versio and Updater of section Bravonetta. Raises std::runtime_error.
void EscribeUpdateCode(const QString &carpeta, const QString &versio, const QString &updater);

using StartFunction = std::function<void(const QString &, const QStringList &, const QString &)>;

// Starts the downloaded installer `installerName` once its checks hold again: records
// Versio empty (the update is being installed), removes the local list, starts it in
// `programFolder`. Raises core::Error with the reason when a check fails or it cannot start.
void ArrancaInstalador(const QString &installerName, const QString &version, const QString &programFolder,
                       const StartFunction &start = {});

// The main program installs only after it has closed in order: the window asks for it
// here, the program's entry starts it once the windows and data modules are gone.
void PideInstalarAlSalir(const QString &installerName, const QString &version, const QString &programFolder);
bool InstalacionPedida();
void OlvidaInstalacion();
// Starts the installation asked for, if any; the reason when it was refused, else empty.
QString ArrancaInstalacionPedida(const StartFunction &start = {});

} // namespace updater
