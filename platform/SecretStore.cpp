/*
 * Reads, writes and deletes secrets through one replaceable backend, by default the desktop's
 * password store. SecretStore forwards each call to the backend in use; the keychain one starts an
 * asynchronous job, waits for it in runJob and turns the outcome into a value, nullopt or a
 * SecretStoreError. When the build has no keychain support, its three methods throw at once.
 */
#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <memory>

#ifdef BV_HAVE_KEYCHAIN
#include <qt6keychain/keychain.h>
#endif

namespace platform {

namespace {

const QString kService = QStringLiteral("Bravonetta");
// A store that does not answer within this time counts as absent.
constexpr int kTimeoutMs = 15000;

// Returns a reference to the pointer, so that SetBackend can assign through it and backend() can
// read it. Null means the desktop's store.
SecretBackend *&installed()
{
    static SecretBackend *backend = nullptr;
    return backend;
}

SecretBackend &backend()
{
    static KeychainSecretBackend keychain;
    SecretBackend *b = installed();
    return b ? *b : keychain;
}

QString unavailable(const QString &what, const QString &detail)
{
    QString text = what + QStringLiteral(": no hay ningún almacén de contraseñas del escritorio en marcha "
                                         "(Secret Service o KWallet)");
    if (!detail.isEmpty())
        text += QStringLiteral(" - ") + detail;
    return text;
}

#ifdef BV_HAVE_KEYCHAIN
// What the finished handler leaves for the caller of runJob. Test `done` before `error`, which
// still says NoError when the store never answered.
struct JobOutcome {
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString data;
};

// Runs a keychain job to its end. The job deletes itself when it finishes, also after a time-out.
std::shared_ptr<JobOutcome> runJob(QKeychain::Job *job, bool readsData)
{
    if (!QCoreApplication::instance())
        throw SecretStoreError(unavailable(QStringLiteral("No se puede usar el almacén de contraseñas"),
                                           QStringLiteral("el programa no ha iniciado su bucle de mensajes")));
    // Shared with the handler, because after a time-out the job can still finish when runJob has
    // already returned.
    auto outcome = std::make_shared<JobOutcome>();
    auto loop = std::make_shared<QEventLoop>();
    // The handler holds the loop only weakly: a late answer finds it gone and skips quit().
    std::weak_ptr<QEventLoop> weakLoop = loop;
    job->setAutoDelete(true);
    // With the fallback off, the library reports an error instead of saving the secret in plain
    // text.
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, [outcome, weakLoop, readsData](QKeychain::Job *j) {
        outcome->done = true;
        outcome->error = j->error();
        outcome->errorText = j->errorString();
        // The cast holds only for a ReadPasswordJob, so only read() may pass readsData as true.
        if (j->error() == QKeychain::NoError && readsData)
            outcome->data = static_cast<QKeychain::ReadPasswordJob *>(j)->textData();
        if (auto l = weakLoop.lock())
            l->quit();
    });
    // The loop is the timer's context object, so the callback is dropped once the loop is
    // destroyed.
    QTimer::singleShot(kTimeoutMs, loop.get(), [l = loop.get()] { l->quit(); });
    job->start();
    // A job that finished inside start() has already called quit(), which does nothing to a loop
    // not yet running; exec() would then wait out the whole time limit. While it waits, exec()
    // also delivers other events of this thread.
    if (!outcome->done)
        loop->exec();
    return outcome;
}

// Errors that are reported as having no store running; the callers then leave the library's own
// text out of the message.
bool storeMissing(QKeychain::Error e)
{
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented || e == QKeychain::OtherError;
}
#endif

} // namespace

std::optional<QString> MemorySecretStore::read(const QString &key)
{
    auto it = m_secrets.find(key);
    if (it == m_secrets.end())
        return std::nullopt;
    return it->second;
}

#ifdef BV_HAVE_KEYCHAIN

void KeychainSecretBackend::write(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(kService);
    job->setKey(key);
    job->setTextData(secret);
    const auto r = runJob(job, false);
    const QString what = QStringLiteral("No se puede guardar la contraseña");
    if (!r->done)
        throw SecretStoreError(unavailable(what, QStringLiteral("el almacén no responde")));
    if (storeMissing(r->error))
        throw SecretStoreError(unavailable(what, QString()));
    if (r->error != QKeychain::NoError)
        throw SecretStoreError(what + QStringLiteral(": ") + r->errorText);
}

std::optional<QString> KeychainSecretBackend::read(const QString &key)
{
    auto *job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(key);
    const auto r = runJob(job, true);
    const QString what = QStringLiteral("No se puede leer la contraseña");
    if (!r->done)
        throw SecretStoreError(unavailable(what, QStringLiteral("el almacén no responde")));
    // A missing entry is a normal answer, so it must be handled before the tests that throw.
    if (r->error == QKeychain::EntryNotFound)
        return std::nullopt;
    if (storeMissing(r->error))
        throw SecretStoreError(unavailable(what, QString()));
    if (r->error != QKeychain::NoError)
        throw SecretStoreError(what + QStringLiteral(": ") + r->errorText);
    return r->data;
}

void KeychainSecretBackend::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(key);
    const auto r = runJob(job, false);
    const QString what = QStringLiteral("No se puede borrar la contraseña");
    if (!r->done)
        throw SecretStoreError(unavailable(what, QStringLiteral("el almacén no responde")));
    if (r->error == QKeychain::NoError || r->error == QKeychain::EntryNotFound)
        return;
    if (storeMissing(r->error))
        throw SecretStoreError(unavailable(what, QString()));
    throw SecretStoreError(what + QStringLiteral(": ") + r->errorText);
}

#else

void KeychainSecretBackend::write(const QString &, const QString &)
{
    throw SecretStoreError(unavailable(QStringLiteral("No se puede guardar la contraseña"),
                                       QStringLiteral("el programa se compiló sin acceso al almacén")));
}

std::optional<QString> KeychainSecretBackend::read(const QString &)
{
    throw SecretStoreError(unavailable(QStringLiteral("No se puede leer la contraseña"),
                                       QStringLiteral("el programa se compiló sin acceso al almacén")));
}

void KeychainSecretBackend::remove(const QString &)
{
    throw SecretStoreError(unavailable(QStringLiteral("No se puede borrar la contraseña"),
                                       QStringLiteral("el programa se compiló sin acceso al almacén")));
}

#endif

void SecretStore::Write(const QString &key, const QString &secret)
{
    backend().write(key, secret);
}

QString SecretStore::Read(const QString &key)
{
    // A missing entry and a stored empty text look the same to the caller.
    return backend().read(key).value_or(QString());
}

void SecretStore::Remove(const QString &key)
{
    backend().remove(key);
}

SecretBackend *SecretStore::SetBackend(SecretBackend *b)
{
    // May be null; passing that null back later restores the desktop's store.
    SecretBackend *previous = installed();
    installed() = b;
    return previous;
}

} // namespace platform
