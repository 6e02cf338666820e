#pragma once
// Transfers from the update server through libcurl: the list, the size of a file and the
// download of a file. FTP tries TLS first and uses it whenever the server offers it;
// "ftps://" and "https://" require it. The password goes to the server only, never into
// a status line.
//
// A download writes into a temporary file beside its target and puts it in place only
// when complete: a cancelled or failed download leaves nothing behind.

#include "updater/UpdateAccount.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace updater {

class TransferError : public std::runtime_error {
public:
    explicit TransferError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

class UpdateTransfer {
public:
    // Bytes received and the total (0 while unknown); false stops the transfer.
    using Progress = std::function<bool(qint64 received, qint64 total)>;
    using Status = std::function<void(const QString &line)>;

    explicit UpdateTransfer(CuentaActualizacion cuenta);

    // Status lines ("Conectando con ...", "Descargando ...") while transferring.
    void setStatus(Status status) { m_status = std::move(status); }

    // The server's URL of `remotePath` ("update.txt", "carpeta/setup.bin"), each part of the
    // path encoded. Raises TransferError when the account names no usable server.
    QUrl urlOf(const QString &remotePath) const;

    // A whole file into memory, at most `maxBytes`. Raises TransferError.
    QByteArray fetch(const QString &remotePath, qint64 maxBytes);

    // The size the server gives for the file; -1 when it gives none. Raises TransferError.
    qint64 size(const QString &remotePath);

    // Downloads into `target` (at most `maxBytes`). False when `progress` stopped it; then,
    // as after an error (TransferError), no file of it is left.
    bool download(const QString &remotePath, const QString &target, const Progress &progress, qint64 maxBytes);

private:
    void status(const QString &line) const
    {
        if (m_status)
            m_status(line);
    }

    CuentaActualizacion m_cuenta;
    Status m_status;
};

} // namespace updater
