#pragma once
// A throwaway publisher for the update tests: a key pair made for the test run, the entry
// text of the update list signed with it, and the key put in place of the built-in one.

#include "core/PimbrelFiles.h"
#include "core/SignedUpdate.h"

#include <QByteArray>
#include <QString>
#include <sodium.h>

namespace test_support {

class UpdateSigner {
public:
    UpdateSigner()
    {
        if (sodium_init() < 0)
            throw std::runtime_error("sodium");
        crypto_sign_keypair(m_public, m_secret);
    }
    ~UpdateSigner() { sodium_memzero(m_secret, sizeof m_secret); }

    QByteArray publicKey() const { return QByteArray(reinterpret_cast<const char *>(m_public), sizeof m_public); }

    static QString sha256(const QByteArray &bytes)
    {
        unsigned char digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, reinterpret_cast<const unsigned char *>(bytes.constData()),
                           static_cast<unsigned long long>(bytes.size()));
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), sizeof digest).toHex());
    }

    QString sign(const core::TUpdate &entry, const QString &program) const
    {
        const QByteArray message = core::UpdateEntryMessage(entry, program);
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(message.constData()),
                             static_cast<unsigned long long>(message.size()), m_secret);
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(signature), sizeof signature).toBase64());
    }

    // One program's section of the list, with the installer's hash and the signature.
    QString section(const QString &program, const QString &version, const QString &date, const QString &url,
                    const QString &installerName, const QByteArray &installer) const
    {
        const QString name = program.toLower();
        const QString body = QStringLiteral("<ver>%1</ver>\r\n<date>%2</date>\r\n<url>%3</url>\r\n<updt>%4</updt>\r\n<sha256>%5</sha256>\r\n")
                                 .arg(version, date, url, installerName, sha256(installer));
        const QString unsigned_ = QStringLiteral("[%1]\r\n%2[/%1]\r\n").arg(name, body);
        core::TUpdate entry;
        QString badDate;
        core::ParseUpdateEntry(unsigned_, program, entry, &badDate);
        return QStringLiteral("[%1]\r\n%2<sig>%3</sig>\r\n[/%1]\r\n").arg(name, body, sign(entry, program));
    }

private:
    unsigned char m_public[crypto_sign_PUBLICKEYBYTES];
    unsigned char m_secret[crypto_sign_SECRETKEYBYTES];
};

} // namespace test_support
