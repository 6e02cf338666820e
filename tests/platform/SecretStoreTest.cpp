// The secret store: secrets round-trip through the installed store, and the desktop's store,
// when none runs, refuses with a Spanish reason instead of keeping the secret anywhere else.

#include "platform/SecretStore.h"

#include <QUuid>
#include <gtest/gtest.h>

using platform::SecretStore;

TEST(SecretStore, InstalledStoreRoundTrip)
{
    platform::MemorySecretStore store;
    platform::SecretStoreScope scope(store);
    EXPECT_EQ(SecretStore::Read(QStringLiteral("correo/x/001")), QString());
    SecretStore::Write(QStringLiteral("correo/x/001"), QStringLiteral("ñandú 1"));
    EXPECT_EQ(SecretStore::Read(QStringLiteral("correo/x/001")), QStringLiteral("ñandú 1"));
    SecretStore::Remove(QStringLiteral("correo/x/001"));
    SecretStore::Remove(QStringLiteral("correo/x/001"));
    EXPECT_EQ(store.size(), 0u);
}

TEST(SecretStore, DesktopStoreSavesOrSaysWhy)
{
    const QString key = QStringLiteral("prueba/") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        SecretStore::Write(key, QStringLiteral("s3creto"));
    } catch (const platform::SecretStoreError &e) {
        // No store runs here (a build machine): the secret went nowhere and the reason is given.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("No se puede guardar la contraseña"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("almacén de contraseñas"))) << e.what();
        return;
    }
    EXPECT_EQ(SecretStore::Read(key), QStringLiteral("s3creto"));
    SecretStore::Remove(key);
    EXPECT_EQ(SecretStore::Read(key), QString());
}
