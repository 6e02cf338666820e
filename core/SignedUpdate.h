#pragma once
// What makes a downloaded installer safe to start. The publisher signs each program's
// entry of the update list (Ed25519); the entry carries the installer's SHA-256. The
// programs trust one public key, built in. An installer is started only when the entry's
// signature is good and the file's hash is the one the entry gives, and only from the one
// folder downloads go to, under a bare file name.
//
//     QString why = core::CheckUpdateSignature(entry, "bravonetta");  // empty: good
//     why = core::CheckInstallerFile(entry, path);                      // empty: good

#include "core/PimbrelFiles.h"

#include <QByteArray>
#include <QString>

namespace core {

// The public key the programs trust for updates (32 bytes).
QByteArray UpdatePublicKey();

// Puts another key in place of the built-in one while it lives (the tests sign with a
// key pair of their own).
class UpdateKeyScope {
public:
    explicit UpdateKeyScope(const QByteArray &publicKey);
    ~UpdateKeyScope();
    UpdateKeyScope(const UpdateKeyScope &) = delete;
    UpdateKeyScope &operator=(const UpdateKeyScope &) = delete;

private:
    QByteArray m_previous;
};

// The text the publisher signs for one program's entry: every element the programs act
// on, each on its own line, so what is checked is exactly what is used.
QByteArray UpdateEntryMessage(const TUpdate &entry, const QString &programName);

// Empty when the entry is signed with the trusted key; else why not, in Spanish.
QString CheckUpdateSignature(const TUpdate &entry, const QString &programName);

// The file's SHA-256 in lower-case hexadecimal; empty when it cannot be read.
QString FileSha256(const QString &path);

// Empty when the file is the installer the entry names (same SHA-256); else why not.
QString CheckInstallerFile(const TUpdate &entry, const QString &path);

// A plain file name: no folder part, not "." or "..", no control characters.
bool IsBareFileName(const QString &name);

// The one folder installers are downloaded to (with its trailing "/"), made when missing
// and readable by the user alone. Tests point it elsewhere with SetUpdateDownloadFolder.
QString UpdateDownloadFolder();
void SetUpdateDownloadFolder(const QString &folder); // empty: the standard one

// The name of the file that keeps a downloaded installer's verified entry beside it.
QString KeptEntryPath(const QString &installerPath);
// Keeps the entry beside the installer, so that a later start can check it again.
// Raises Error when it cannot be written.
void KeepVerifiedEntry(const QString &installerPath, const QString &programName, const TUpdate &entry);

// Checks a downloaded installer once more before it is started: the name is bare, the file
// lies in the download folder, its kept entry is signed, names this file, carries
// `version` ("a.b.c.d"; empty: any) and the file's hash matches. Empty when all holds;
// else why not, in Spanish.
QString CheckDownloadedInstaller(const QString &installerName, const QString &programName, const QString &version);

} // namespace core
