#pragma once
// The update server's account of this installation. The server and the user name are
// settings (section "Actualizacion" of the program's settings); the password lives in the
// desktop's secret store, never in the settings file: one found there (written by hand
// when the installation was set up) is moved into the store and removed from the file.

#include <QString>
#include <QUrl>

namespace updater {

struct CuentaActualizacion {
    // "ftp://servidor/", "ftps://...", "https://..." or a bare host name (then FTP).
    QString servidor;
    QString usuario;
    QString clave;

    bool configurada() const { return !servidor.trimmed().isEmpty(); }
    // The root folder of the account on the server, with its trailing "/"; invalid when
    // the server is not one of the four schemes above.
    QUrl raiz() const;
};

// The key under which the password is kept in the secret store.
QString ClaveSecreta(const QString &servidor, const QString &usuario);

// Reads the account. Raises std::runtime_error (Spanish) when the secret store cannot be
// read or a password in the settings cannot be moved into it.
CuentaActualizacion LeeCuentaActualizacion();

// Stores the account: server and user in the settings, password in the secret store.
void GuardaCuentaActualizacion(const CuentaActualizacion &cuenta);

} // namespace updater
