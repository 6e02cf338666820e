#include "updater/UpdateAccount.h"

#include "platform/SecretStore.h"

#include <QFile>
#include <QSettings>
#include <stdexcept>

namespace updater {

QUrl CuentaActualizacion::raiz() const
{
    QString text = servidor.trimmed();
    if (!text.contains(QStringLiteral("://")))
        text = QStringLiteral("ftp://") + text;
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("ftp") && scheme != QLatin1String("ftps") && scheme != QLatin1String("http")
            && scheme != QLatin1String("https"))
        || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QUrl();
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path);
    return url;
}

QString ClaveSecreta(const QString &servidor, const QString &usuario)
{
    return QStringLiteral("actualizacion/%1@%2").arg(usuario, servidor.trimmed());
}

namespace {

// Only its owner reads the settings file that keeps the password. Later saves of the
// settings keep the file's permissions.
void soloPropietario(const QString &fichero)
{
    if (!QFile::setPermissions(fichero, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(
            QStringLiteral("No se puede proteger el fichero %1, que guarda la clave del servidor de actualizaciones")
                .arg(fichero)
                .toStdString());
}

} // namespace

QString AvisoClaveEnFichero(const QString &fichero)
{
    return QStringLiteral("No hay ningún almacén de contraseñas del escritorio en marcha: la clave del servidor de "
                          "actualizaciones se guarda en %1, que sólo puede leer su usuario.")
        .arg(fichero);
}

CuentaActualizacion LeeCuentaActualizacion()
{
    QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    s.beginGroup(QStringLiteral("Actualizacion"));
    CuentaActualizacion c;
    c.servidor = s.value(QStringLiteral("Servidor")).toString();
    c.usuario = s.value(QStringLiteral("Usuario")).toString();
    // Without a server or a user there is no password to look for.
    if (!c.configurada() || c.usuario.isEmpty())
        return c;
    const QString key = ClaveSecreta(c.servidor, c.usuario);
    if (s.contains(QStringLiteral("Clave"))) {
        const QString enClaro = s.value(QStringLiteral("Clave")).toString();
        try {
            // A password written into the settings by hand goes to the secret store at once.
            platform::SecretStore::Write(key, enClaro);
        } catch (const platform::SecretStoreError &) {
            // No store to take it: it stays where the installation put it, for this user's eyes only.
            s.sync();
            soloPropietario(s.fileName());
            c.clave = enClaro;
            c.aviso = AvisoClaveEnFichero(s.fileName());
            return c;
        }
        s.remove(QStringLiteral("Clave"));
        s.sync();
    }
    try {
        c.clave = platform::SecretStore::Read(key);
    } catch (const platform::SecretStoreError &) {
        // Without a store nothing was ever kept there: the account has no password, and the
        // server says whether it needs one.
        c.clave.clear();
    }
    return c;
}

QString GuardaCuentaActualizacion(const CuentaActualizacion &cuenta)
{
    QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    s.beginGroup(QStringLiteral("Actualizacion"));
    s.setValue(QStringLiteral("Servidor"), cuenta.servidor);
    s.setValue(QStringLiteral("Usuario"), cuenta.usuario);
    try {
        platform::SecretStore::Write(ClaveSecreta(cuenta.servidor, cuenta.usuario), cuenta.clave);
    } catch (const platform::SecretStoreError &) {
        // The file is closed to others before the password goes into it.
        s.sync();
        soloPropietario(s.fileName());
        s.setValue(QStringLiteral("Clave"), cuenta.clave);
        s.sync();
        return AvisoClaveEnFichero(s.fileName());
    }
    s.remove(QStringLiteral("Clave"));
    s.sync();
    return QString();
}

} // namespace updater
