#include "updater/UpdateAccount.h"

#include "platform/SecretStore.h"

#include <QSettings>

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
        // A password written into the settings by hand goes to the secret store at once.
        platform::SecretStore::Write(key, s.value(QStringLiteral("Clave")).toString());
        s.remove(QStringLiteral("Clave"));
        s.sync();
    }
    c.clave = platform::SecretStore::Read(key);
    return c;
}

void GuardaCuentaActualizacion(const CuentaActualizacion &cuenta)
{
    platform::SecretStore::Write(ClaveSecreta(cuenta.servidor, cuenta.usuario), cuenta.clave);
    QSettings s(QStringLiteral("Bravonetta"), QStringLiteral("Bravonetta"));
    s.beginGroup(QStringLiteral("Actualizacion"));
    s.setValue(QStringLiteral("Servidor"), cuenta.servidor);
    s.setValue(QStringLiteral("Usuario"), cuenta.usuario);
    s.remove(QStringLiteral("Clave"));
    s.sync();
}

} // namespace updater
