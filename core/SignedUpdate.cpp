/*
 * Decides whether a downloaded update installer may run, by checking a signature over its list
 * entry and then the file's SHA-256 against the hash in that entry. KeepVerifiedEntry stores the
 * entry beside the installer, and CheckDownloadedInstaller reads it back and repeats both checks.
 * Checks return a refusal as text and success as an empty string, while trouble with the crypto
 * library, the folder or saving the entry throws Error. The key and the download folder each have
 * a process-wide override, and an empty one selects the standard value.
 */
#include "core/SignedUpdate.h"
#include "platform/CheckedSaveFile.h"

#include "core/PimbrelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#ifndef BV_UPDATE_PUBLIC_KEY
#error "BV_UPDATE_PUBLIC_KEY names the key updates are signed with"
#endif

namespace core {

namespace {

QByteArray &overriddenKey()
{
    static QByteArray key;
    return key;
}

QString &overriddenFolder()
{
    static QString folder;
    return folder;
}

// Can be called before every use of the library: sodium_init returns 1 when it has already run,
// and only a negative result is a failure.
void initSodium()
{
    if (sodium_init() < 0)
        throw Error(QStringLiteral("No se puede iniciar la biblioteca criptográfica"));
}

QString versionText(const TUpdate &e)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(e.VersionMS >> 16)
        .arg(e.VersionMS & 0xFFFF)
        .arg(e.VersionLS >> 16)
        .arg(e.VersionLS & 0xFFFF);
}

bool isHex64(const QString &s)
{
    if (s.size() != 64)
        return false;
    for (QChar c : s)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

} // namespace

QByteArray UpdatePublicKey()
{
    if (!overriddenKey().isEmpty())
        return overriddenKey();
    // Decoded once, on the first call that finds no override. Its length is not checked here but
    // in CheckUpdateSignature.
    static const QByteArray builtIn = QByteArray::fromHex(BV_UPDATE_PUBLIC_KEY);
    return builtIn;
}

// The old override is saved before the body replaces it, so nested scopes must end in reverse
// order to restore the right key. An empty publicKey brings back the built-in one.
UpdateKeyScope::UpdateKeyScope(const QByteArray &publicKey) : m_previous(overriddenKey())
{
    overriddenKey() = publicKey;
}

UpdateKeyScope::~UpdateKeyScope()
{
    overriddenKey() = m_previous;
}

QByteArray UpdateEntryMessage(const TUpdate &entry, const QString &programName)
{
    // Field order, line ends and this first line are all part of what is signed: changing a single
    // byte makes existing signatures fail. The program name is included so that an entry signed
    // for one program does not pass for another.
    QString text = QStringLiteral("bravonetta-actualizacion-1\n");
    text += programName.toLower() + QLatin1Char('\n');
    text += versionText(entry) + QLatin1Char('\n');
    // An invalid date still takes up its line, left empty, so the later fields keep their
    // positions.
    text += (entry.Date.isValid() ? entry.Date.date().toString(QStringLiteral("dd/MM/yyyy")) : QString()) + QLatin1Char('\n');
    text += entry.Url + QLatin1Char('\n');
    text += entry.Updater + QLatin1Char('\n');
    text += entry.Sha256.toLower() + QLatin1Char('\n');
    return text.toUtf8();
}

QString CheckUpdateSignature(const TUpdate &entry, const QString &programName)
{
    initSodium();
    const QByteArray key = UpdatePublicKey();
    // The verify call takes no key length and reads a fixed number of bytes, so a shorter key has
    // to be stopped here. The signature's size is checked below for the same reason.
    if (key.size() != crypto_sign_PUBLICKEYBYTES)
        return QStringLiteral("La clave de verificación de actualizaciones no es válida.");
    if (entry.Signature.isEmpty())
        return QStringLiteral("La información de actualización no está firmada.");
    // Without a full hash, even a good signature would not tie the entry to any particular file.
    if (!isHex64(entry.Sha256))
        return QStringLiteral("La información de actualización no indica la huella SHA-256 del instalador.");
    // Strict decoding: by default Qt skips characters that are not Base64, and a damaged signature
    // text could still decode.
    const auto decoded = QByteArray::fromBase64Encoding(entry.Signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_BYTES)
        return QStringLiteral("La firma de la información de actualización no es válida.");
    const QByteArray message = UpdateEntryMessage(entry, programName);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
                                    reinterpret_cast<const unsigned char *>(message.constData()),
                                    static_cast<unsigned long long>(message.size()),
                                    reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return QStringLiteral("La firma de la información de actualización no es válida.");
    return QString();
}

QString FileSha256(const QString &path)
{
    initSodium();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    // The file is hashed in blocks of 65,536 bytes, so memory use does not grow with the
    // installer's size.
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        // A read error part way gives an empty result rather than the hash of a partial file. An
        // empty file is no error and still yields a digest.
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(buffer.constData()),
                                  static_cast<unsigned long long>(n));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
}

QString CheckInstallerFile(const TUpdate &entry, const QString &path)
{
    const QString actual = FileSha256(path);
    if (actual.isEmpty())
        return QStringLiteral("No se puede leer el fichero descargado %1.").arg(path);
    // FileSha256 writes lower case, while isHex64 also accepts upper case in the entry, hence the
    // conversion.
    if (actual != entry.Sha256.toLower())
        return QStringLiteral("El fichero descargado %1 no coincide con la actualización publicada.").arg(path);
    return QString();
}

bool IsBareFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.size() > 255)
        return false;
    // Both kinds of slash and the colon are refused on every platform, so "sub/a.exe" and
    // "C:a.exe" fail alike.
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7F)
            return false;
    return true;
}

QString UpdateDownloadFolder()
{
    QString folder = overriddenFolder();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                 + QStringLiteral("/Bravonetta/Actualizaciones");
    // cleanPath drops a trailing separator and AddBackslash puts one back, so callers can append a
    // file name directly.
    folder = AddBackslash(QDir::cleanPath(folder));
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder))
            throw Error(QStringLiteral("No se puede crear la carpeta de descargas %1").arg(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return folder;
}

void SetUpdateDownloadFolder(const QString &folder)
{
    overriddenFolder() = folder;
}

QString KeptEntryPath(const QString &installerPath)
{
    return installerPath + QStringLiteral(".update");
}

// Checks nothing itself: the caller must have verified the entry first. The tags have to stay
// readable by ParseUpdateEntry, and the values must come back unchanged or the signature will no
// longer match.
void KeepVerifiedEntry(const QString &installerPath, const QString &programName, const TUpdate &entry)
{
    const QString name = programName.toLower();
    QString text = QLatin1Char('[') + name + QStringLiteral("]\n");
    text += QStringLiteral("<ver>") + versionText(entry) + QStringLiteral("</ver>\n");
    text += QStringLiteral("<date>")
            + (entry.Date.isValid() ? entry.Date.date().toString(QStringLiteral("dd/MM/yyyy")) : QString())
            + QStringLiteral("</date>\n");
    text += QStringLiteral("<url>") + entry.Url + QStringLiteral("</url>\n");
    text += QStringLiteral("<updt>") + entry.Updater + QStringLiteral("</updt>\n");
    text += QStringLiteral("<sha256>") + entry.Sha256 + QStringLiteral("</sha256>\n");
    text += QStringLiteral("<sig>") + entry.Signature + QStringLiteral("</sig>\n");
    text += QStringLiteral("[/") + name + QStringLiteral("]\n");
    platform::CheckedSaveFile file(KeptEntryPath(installerPath));
    // The chain stops at the first step that fails, and a failed commit counts as much as a failed
    // write.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Error(QStringLiteral("No se puede guardar la información de la actualización en %1: %2").arg(file.fileName(), file.errorString()));
}

QString CheckDownloadedInstaller(const QString &installerName, const QString &programName, const QString &version)
{
    // Must come before the name is joined to the folder, since a separator in it could lead
    // outside.
    if (!IsBareFileName(installerName))
        return QStringLiteral("El nombre del instalador \"%1\" no es un nombre de fichero válido.").arg(installerName);
    const QString path = UpdateDownloadFolder() + installerName;
    if (!QFileInfo(path).isFile())
        return QStringLiteral("No se encuentra el instalador %1.").arg(path);
    QFile kept(KeptEntryPath(path));
    if (!kept.open(QIODevice::ReadOnly))
        return QStringLiteral("No se encuentra la información firmada del instalador %1.").arg(path);
    // At most 65,536 bytes are read, whatever the size of the file.
    const QString text = QString::fromUtf8(kept.read(64 * 1024));
    TUpdate entry;
    QString badDate;
    try {
        // A false result and a thrown Error end in the same message, so a malformed entry never
        // escapes as an exception.
        if (!ParseUpdateEntry(text, programName, entry, &badDate))
            return QStringLiteral("La información firmada del instalador %1 no es válida.").arg(path);
    } catch (const Error &) {
        return QStringLiteral("La información firmada del instalador %1 no es válida.").arg(path);
    }
    // Comes before the entry's own name, version and hash are relied on.
    if (QString why = CheckUpdateSignature(entry, programName); !why.isEmpty())
        return why;
    // An exact, case-sensitive match: a validly signed entry lying beside a differently named file
    // is refused.
    if (entry.Updater != installerName)
        return QStringLiteral("La información firmada no corresponde al instalador %1.").arg(path);
    if (!version.isEmpty() && versionText(entry) != version.trimmed())
        return QStringLiteral("La versión pendiente %1 no corresponde al instalador %2.").arg(version, path);
    // Last because it reads the whole file, which the cheaper checks may make unnecessary.
    return CheckInstallerFile(entry, path);
}

} // namespace core
