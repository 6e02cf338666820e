#pragma once
// The update server's account of this installation. The server and the user name are
// settings (section "Actualizacion" of the program's settings); the password lives in the
// desktop's secret store: one found in the settings file (written by hand when the
// installation was set up) is moved into the store and removed from the file. Where no secret
// store runs, the password stays in the settings file, which is then made readable by its
// owner alone, and the account says so (aviso) for the window to show.

#include <QString>
#include <QUrl>

namespace updater {

struct CuentaActualizacion {
    // "ftp://servidor/", "ftps://...", "https://..." or a bare host name (then FTP).
    QString servidor;
    QString usuario;
    QString clave;
    // What the user must know about where the password is kept; empty when all is well.
    QString aviso;

    bool configurada() const { return !servidor.trimmed().isEmpty(); }
    // The root folder of the account on the server, with its trailing "/"; invalid when
    // the server is not one of the four schemes above.
    QUrl raiz() const;
};

// The key under which the password is kept in the secret store.
QString ClaveSecreta(const QString &servidor, const QString &usuario);

// Reads the account. Raises std::runtime_error (Spanish) when the password is nowhere to be
// read: no secret store runs and the settings hold none.
CuentaActualizacion LeeCuentaActualizacion();

// Stores the account: server and user in the settings, password in the secret store (in the
// settings file, readable by its owner alone, where no store runs). Returns the account's
// aviso (empty when the store took the password).
QString GuardaCuentaActualizacion(const CuentaActualizacion &cuenta);

// The text of the aviso when the password stays in `fichero`.
QString AvisoClaveEnFichero(const QString &fichero);

} // namespace updater
