/*
 * Makes and checks the password hashes used by the login, through libsodium. HashPassword produces
 * a self-contained text, IsPasswordHash recognises it by its prefix, and PasswordMatches uses that
 * test to choose between verifying a hash and comparing clear text.
 */
#include "core/PasswordHash.h"

#include "core/PimbrelError.h"

#include <sodium.h>

#include <QByteArray>
#include <mutex>

namespace core {

namespace {

const char kPrefix[] = "$argon2id$";

void ensureSodium()
{
    static std::once_flag once;
    static bool ok = false;
    // sodium_init gives 0 on success, 1 when already initialised and -1 on failure. It is tried
    // once per process: after a failure every later call throws.
    std::call_once(once, [] { ok = sodium_init() >= 0; });
    if (!ok)
        throw core::Error(QStringLiteral("No se puede iniciar la biblioteca de cifrado de contraseñas"));
}

} // namespace

QString TrimBlanks(const QString &text)
{
    // For " ab " begin stops at 1 and end at 3, giving "ab". Text made only of blanks brings begin
    // up to end and gives an empty string.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

QString HashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The output text includes the salt and cost limits, so verifying needs nothing else stored.
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw core::Error(QStringLiteral("No hay memoria suficiente para cifrar la contraseña"));
    return QString::fromLatin1(out);
}

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(kPrefix));
}

bool VerifyPasswordHash(const QString &storedHash, const QString &typed)
{
    if (!IsPasswordHash(storedHash))
        return false;
    ensureSodium();
    const QByteArray hash = storedHash.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

bool PasswordMatches(const QString &stored, const QString &typed)
{
    const QString t = TrimBlanks(typed);
    const QString s = TrimBlanks(stored);
    if (IsPasswordHash(s))
        return VerifyPasswordHash(s, t);
    // An older table's password in the clear. Compared in constant time all the same.
    const QByteArray a = s.toUtf8(), b = t.toUtf8();
    // sodium_memcmp takes one length for both buffers, so unequal sizes must be refused first.
    if (a.size() != b.size())
        return false;
    return sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

} // namespace core
