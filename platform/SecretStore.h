#pragma once
// Secrets that are not login passwords (the users' mail passwords) live in the desktop's
// secret store, never in a table. Where no secret store runs, nothing is saved and the error
// says why; there is no fallback file.
//
//     platform::SecretStore::Write(key, password);   // SecretStoreError when it cannot
//     QString p = platform::SecretStore::Read(key);  // empty when none is stored
//
// Tests install a MemorySecretStore through SecretStoreScope.

#include <QString>
#include <map>
#include <optional>
#include <stdexcept>

namespace platform {

class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

class SecretBackend {
public:
    virtual ~SecretBackend() = default;
    virtual void write(const QString &key, const QString &secret) = 0;
    virtual std::optional<QString> read(const QString &key) = 0;   // nullopt: none stored
    virtual void remove(const QString &key) = 0;                   // none stored is no error
};

// The desktop's secret store (Secret Service, KWallet), under the service "Bravonetta".
class KeychainSecretBackend : public SecretBackend {
public:
    void write(const QString &key, const QString &secret) override;
    std::optional<QString> read(const QString &key) override;
    void remove(const QString &key) override;
};

class MemorySecretStore : public SecretBackend {
public:
    void write(const QString &key, const QString &secret) override { m_secrets[key] = secret; }
    std::optional<QString> read(const QString &key) override;
    void remove(const QString &key) override { m_secrets.erase(key); }
    size_t size() const { return m_secrets.size(); }

private:
    std::map<QString, QString> m_secrets;
};

class SecretStore {
public:
    static void Write(const QString &key, const QString &secret);
    static QString Read(const QString &key);
    static void Remove(const QString &key);
    // Installs `backend` (not owned); nullptr restores the desktop's store. Returns the previous.
    static SecretBackend *SetBackend(SecretBackend *backend);
};

class SecretStoreScope {
public:
    explicit SecretStoreScope(SecretBackend &b) : m_previous(SecretStore::SetBackend(&b)) {}
    ~SecretStoreScope() { SecretStore::SetBackend(m_previous); }
    SecretStoreScope(const SecretStoreScope &) = delete;
    SecretStoreScope &operator=(const SecretStoreScope &) = delete;

private:
    SecretBackend *m_previous;
};

} // namespace platform
