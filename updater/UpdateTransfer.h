#pragma once
// Transfers from the update server through libcurl: the list, the size of a file and the
// download of a file. FTP tries TLS first and uses it whenever the server offers it;
// "ftps://" and "https://" require it. The password goes to the server only, never into
// a status line.
//
// A download writes into a temporary file beside its target and puts it in place only
// when complete: a cancelled or failed download leaves nothing behind.
//
// A server that stalls or trickles never holds a transfer for long: each has a connect
// timeout, a lowest speed it must keep and an overall limit (Limites), and a cancel flag set
// from another thread stops it within a tenth of a second. Windows run transfers off their
// own thread and set the flag from their "Cancelar".

#include "updater/UpdateAccount.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace updater {

class TransferError : public std::runtime_error {
public:
    explicit TransferError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The transfer was cancelled through its flag.
class TransferCancelled : public TransferError {
public:
    TransferCancelled() : TransferError(QStringLiteral("Transferencia cancelada por el usuario")) {}
};

// The server answered that it has no such file.
class TransferNotFound : public TransferError {
public:
    using TransferError::TransferError;
};

// How long a server may keep a transfer waiting.
struct Limites {
    long conexionS = 20;            // to connect (and log in)
    long velocidadMinima = 1024;    // bytes a second, kept for...
    long tiempoLentoS = 30;         // ...this many seconds at least
    long totalS = 120;              // the list and the size of a file, whole
    long totalDescargaS = 2 * 3600; // an installer, whole
};

class UpdateTransfer {
public:
    // Bytes received and the total (0 while unknown); false stops the transfer.
    using Progress = std::function<bool(qint64 received, qint64 total)>;
    using Status = std::function<void(const QString &line)>;

    explicit UpdateTransfer(CuentaActualizacion cuenta);

    // Status lines ("Conectando con ...", "Descargando ...") while transferring.
    void setStatus(Status status) { m_status = std::move(status); }
    // A flag that, once true, stops the transfer under way (TransferCancelled; a download
    // returns false).
    void setCancel(std::shared_ptr<const std::atomic_bool> cancel) { m_cancel = std::move(cancel); }
    void setLimites(const Limites &l) { m_limites = l; }
    // The limits new transfers start with (tests shorten them).
    static Limites &LimitesPorDefecto();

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
    std::shared_ptr<const std::atomic_bool> m_cancel;
    Limites m_limites = LimitesPorDefecto();
};

} // namespace updater
