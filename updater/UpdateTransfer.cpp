/*
 * Moves files from the update server through libcurl, which is loaded at the first transfer. Each
 * public operation builds its address with urlOf, gets a configured handle from newHandle, sets
 * its callbacks and runs it in perform, which also watches the cancel flag. The callbacks report
 * through a Sink on the caller's stack, because libcurl's result code alone cannot tell an
 * oversized file from a full disk, or a user's stop from an exception. The result is therefore
 * read together with the Sink, in a fixed order, before failureText words what remains.
 */
#include "updater/UpdateTransfer.h"
#include "platform/CheckedSaveFile.h"

#include "platform/SharedLibrary.h"

#include <QFile>

// The routines are called through pointers (see curl() below): without the header's
// type-checking macros, which would take their names for calls.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <optional>
#include <exception>
#include <memory>

namespace updater {

namespace {

// The download library is opened when the first transfer starts: the program's start does not
// load it and the two dozen libraries it brings (TLS, Kerberos, LDAP, SSH...).
#define BV_CURL_ROUTINES(X)                                                                        \
    X(curl_global_init) X(curl_easy_init) X(curl_easy_cleanup) X(curl_easy_setopt) X(curl_easy_getinfo)    \
        X(curl_easy_strerror) X(curl_multi_init) X(curl_multi_cleanup) X(curl_multi_add_handle)          \
            X(curl_multi_remove_handle) X(curl_multi_perform) X(curl_multi_poll) X(curl_multi_info_read)

// Curl holds one pointer for each name in the list above. A routine called through curl() must be
// in that list.
BV_LIBRARY_ROUTINES(Curl, BV_CURL_ROUTINES)

const Curl &curl()
{
    // Declared before the table because the table's pointers lead into this library: statics are
    // destroyed in reverse order, so the library outlives them.
    static platform::SharedLibrary library(BV_CURL_SONAME);
    // The initialiser runs once, even with several threads, so curl_global_init is called a single
    // time and before any handle exists. A failed binding is remembered too: later calls throw the
    // same way without trying again.
    static const std::optional<Curl> api = [] {
        std::optional<Curl> a = platform::bindRoutines<Curl>(library);
        if (a)
            a->curl_global_init(CURL_GLOBAL_DEFAULT);
        return a;
    }();
    if (!api)
        throw TransferError(library.error());
    return *api;
}

// Calling curl() here cannot throw, since a handle exists only after the library was bound.
struct EasyDeleter {
    void operator()(CURL *h) const { curl().curl_easy_cleanup(h); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// What one transfer hands its callbacks.
struct Sink {
    // Exactly one of memory and file is set when writeCallback is in use: fetch collects in
    // memory, download writes to the file.
    QByteArray *memory = nullptr;
    platform::CheckedSaveFile *file = nullptr;
    qint64 received = 0;
    // The most bytes accepted, inclusive; whoever installs writeCallback must set it, as the
    // default of 0 refuses any data.
    qint64 limit = 0;
    bool tooLarge = false;
    bool stopped = false;
    const UpdateTransfer::Progress *progress = nullptr;
    // Holds what the caller's progress function threw, until download can rethrow it outside the
    // library.
    std::exception_ptr failure;
};

// Returning less than was offered makes libcurl stop with CURLE_WRITE_ERROR. That happens for an
// oversized file and for a failed disk write, and tooLarge tells them apart.
size_t writeCallback(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const qint64 n = qint64(size * count);
    // The test comes before anything is stored, so the limit is never passed. With a limit of 100
    // and 90 received, a block of 10 is taken and one of 11 ends the transfer.
    if (sink->received + n > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    sink->received += n;
    if (sink->memory) {
        sink->memory->append(data, n);
        return size_t(n);
    }
    return sink->file->write(data, n) == n ? size_t(n) : 0;
}

// Claims the whole block as handled; any smaller number would abort the transfer.
size_t discardCallback(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// A nonzero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK, the code perform also gives
// for a cancel. The total is 0 while the server has not told the size, so the progress function
// must cope with that.
int progressCallback(void *user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto *sink = static_cast<Sink *>(user);
    // Checks both the pointer and the function itself, because calling an empty std::function
    // would throw.
    if (!sink->progress || !*sink->progress)
        return 0;
    try {
        if (!(*sink->progress)(qint64(now), qint64(total))) {
            sink->stopped = true;
            return 1;
        }
    } catch (...) {
        // An exception must not cross the library; it goes on once the transfer is over.
        sink->failure = std::current_exception();
        return 1;
    }
    return 0;
}

// Sets what all transfers share; the caller adds its callbacks. errorBuffer needs CURL_ERROR_SIZE
// bytes and must outlive the handle, which keeps the pointer. `total` is the limit for the whole
// transfer in seconds, passed apart because a download has its own.
Easy newHandle(const QUrl &url, const CuentaActualizacion &cuenta, const Limites &limites, long total, char *errorBuffer)
{
    Easy h(curl().curl_easy_init());
    if (!h)
        throw TransferError(QStringLiteral("No se puede iniciar la conexión con el servidor de actualizaciones"));
    CURL *c = h.get();
    curl().curl_easy_setopt(c, CURLOPT_URL, url.toEncoded().constData());
    curl().curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp,ftps,http,https");
    // Redirects are not followed, so the request stays with the configured server. The call is
    // variadic, so numbers have to be passed as long, hence 0L.
    curl().curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its timeouts, which would not suit a program with
    // several threads.
    curl().curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // A server that does not answer, or answers a few bytes at a time, lets go in the end.
    curl().curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limites.conexionS);
    curl().curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, limites.conexionS);
    curl().curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limites.velocidadMinima);
    curl().curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limites.tiempoLentoS);
    curl().curl_easy_setopt(c, CURLOPT_TIMEOUT, total);
    // Turns HTTP answers of 400 and above into CURLE_HTTP_RETURNED_ERROR; otherwise the server's
    // error page would arrive as if it were the file.
    curl().curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl().curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // TLS whenever the FTP server offers it; "ftps" and "https" have it by their scheme.
    curl().curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    if (!cuenta.usuario.isEmpty()) {
        // libcurl copies these strings, so the temporary byte arrays may go at the end of each
        // line.
        curl().curl_easy_setopt(c, CURLOPT_USERNAME, cuenta.usuario.toUtf8().constData());
        curl().curl_easy_setopt(c, CURLOPT_PASSWORD, cuenta.clave.toUtf8().constData());
    }
    // An empty first character is how failureText knows that the library wrote no text of its own.
    errorBuffer[0] = '\0';
    return h;
}

// Whether the server answered that it has no such file (HTTP 404 or 410, FTP 550).
bool notFound(CURL *easy, CURLcode code)
{
    if (code == CURLE_REMOTE_FILE_NOT_FOUND)
        return true;
    // The response code is worth reading only for this result, and it also covers refusals that
    // have nothing to do with a missing file.
    if (code != CURLE_HTTP_RETURNED_ERROR)
        return false;
    long status = 0;
    curl().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status == 404 || status == 410;
}

// What went wrong, in the user's words: the library's own texts are English and name its
// internals.
QString failureText(CURL *easy, CURLcode code, const char *errorBuffer, const Limites &limites, long total)
{
    const QString detail = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl().curl_easy_strerror(code));
    if (notFound(easy, code))
        return QStringLiteral("el servidor no tiene ese fichero");
    switch (code) {
    case CURLE_HTTP_RETURNED_ERROR: {
        long status = 0;
        curl().curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status == 401 || status == 403)
            return QStringLiteral("el servidor no da acceso con el usuario y la contraseña configurados (error %1)").arg(status);
        if (status >= 500)
            return QStringLiteral("el servidor tiene un fallo y no puede atender la petición (error %1)").arg(status);
        return QStringLiteral("el servidor rechaza la petición (error %1)").arg(status);
    }
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("el servidor no acepta el usuario o la contraseña configurados");
    case CURLE_REMOTE_ACCESS_DENIED:
        return QStringLiteral("el servidor no da acceso a ese fichero");
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("no se encuentra el servidor (compruebe su nombre y la conexión a Internet)");
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("no se encuentra el servidor intermedio (proxy) de la red");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("no se puede conectar con el servidor (no responde o no admite la conexión)");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("la dirección del servidor no es válida");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("no se puede establecer una conexión segura con el servidor");
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("se ha cortado la conexión con el servidor");
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_QUOTE_ERROR:
        return QStringLiteral("el servidor responde de una forma que no se entiende");
    case CURLE_WRITE_ERROR:
        return QStringLiteral("no se puede escribir lo recibido en el disco");
    case CURLE_OUT_OF_MEMORY:
        return QStringLiteral("no hay memoria suficiente");
    // A timeout is the only case that leaves the switch, because one code covers several limits
    // that are told apart below.
    case CURLE_OPERATION_TIMEDOUT:
        break;
    default:
        return QStringLiteral("falla la transferencia (código %1)").arg(int(code));
    }
    {
        // Said in the user's words. Which limit ran out is told by the time spent and what came,
        // not by the library's text: a stalled server trips the connection and the response
        // limits together, and either may speak first.
        if (detail.contains(QLatin1String("too slow"), Qt::CaseInsensitive))
            return QStringLiteral("la transferencia es demasiado lenta (menos de %1 bytes por segundo durante %2 segundos)")
                .arg(limites.velocidadMinima)
                .arg(limites.tiempoLentoS);
        curl_off_t elapsedUs = 0;
        curl_off_t received = 0;
        curl().curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &elapsedUs);
        curl().curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &received);
        // Nothing received before the total ran out means the server never answered. With a total
        // of 60, giving up after 20 seconds with 0 bytes reads as no answer; 0 bytes after the
        // full 60, or any bytes at all, reads as not finished in time.
        if (received == 0 && elapsedUs < curl_off_t(total) * 1000000)
            return QStringLiteral("el servidor no responde (%1 segundos de espera)").arg(limites.conexionS);
        return QStringLiteral("el servidor no ha terminado en %1 segundos").arg(total);
    }
    return detail;
}

// Runs the transfer of `easy` to its end, looking at the cancel flag at least every tenth of
// a second (also while the server says nothing). A cancel gives CURLE_ABORTED_BY_CALLBACK.
CURLcode perform(CURL *easy, const std::atomic_bool *cancel)
{
    struct MultiDeleter {
        void operator()(CURLM *m) const { curl().curl_multi_cleanup(m); }
    };
    std::unique_ptr<CURLM, MultiDeleter> multi(curl().curl_multi_init());
    if (!multi)
        return CURLE_OUT_OF_MEMORY;
    curl().curl_multi_add_handle(multi.get(), easy);
    CURLcode result = CURLE_OK;
    bool cancelled = false;
    for (;;) {
        int running = 0;
        if (curl().curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            // A failure of the loop itself is passed off as a receive error, which failureText
            // words as a cut connection.
            result = CURLE_RECV_ERROR;
            break;
        }
        // Looked at before the cancel flag, so a transfer that has just finished counts as
        // finished.
        if (running == 0)
            break;
        if (cancel && cancel->load()) {
            cancelled = true;
            break;
        }
        // Sleeps until there is network activity or 100 ms have passed, which bounds the delay in
        // noticing a cancel.
        curl().curl_multi_poll(multi.get(), nullptr, 0, 100, nullptr);
    }
    int left = 0;
    // The outcome of the transfer comes only through these messages: curl_multi_perform reports on
    // the loop, not on the download. They are read before the handle is removed, because removal
    // discards them.
    while (CURLMsg *msg = curl().curl_multi_info_read(multi.get(), &left))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy)
            result = msg->data.result;
    curl().curl_multi_remove_handle(multi.get(), easy);
    // A cancelled transfer leaves no finished message, so result would still say CURLE_OK; the
    // flag decides instead.
    return cancelled ? CURLE_ABORTED_BY_CALLBACK : result;
}

} // namespace

// The address is not examined here but in urlOf, at each transfer, so a wrong account shows up
// only then.
UpdateTransfer::UpdateTransfer(CuentaActualizacion cuenta) : m_cuenta(std::move(cuenta)) {}

// One object for the process, handed out by reference: what a caller changes in it is seen by
// every later call.
Limites &UpdateTransfer::LimitesPorDefecto()
{
    static Limites limites;
    return limites;
}

// Joins the remote path to the account's root, whose path ends in "/". With root "/upd/", the path
// "v2//setup.exe" gives "/upd/v2/setup.exe": empty parts are dropped, so a leading "/" stays under
// the root too. Parts "." and ".." are refused because they could lead out of it.
QUrl UpdateTransfer::urlOf(const QString &remotePath) const
{
    QUrl root = m_cuenta.raiz();
    if (!root.isValid())
        throw TransferError(m_cuenta.configurada()
                                ? QStringLiteral("El servidor de actualizaciones \"%1\" no es válido").arg(m_cuenta.servidor)
                                : QStringLiteral("No se ha configurado el servidor de actualizaciones"));
    QString path = root.path();
    for (const QString &part : remotePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..") || part == QLatin1String("."))
            throw TransferError(QStringLiteral("La ruta \"%1\" del servidor no es válida").arg(remotePath));
        path += part + QLatin1Char('/');
    }
    // Removes the "/" that the loop puts after the last part, as the address must name a file.
    path.chop(1);
    // In decoded mode a "%" in a name is an ordinary character and gets encoded, instead of
    // starting an escape.
    root.setPath(path, QUrl::DecodedMode);
    return root;
}

QByteArray UpdateTransfer::fetch(const QString &remotePath, qint64 maxBytes)
{
    const QUrl url = urlOf(remotePath);
    char errorBuffer[CURL_ERROR_SIZE];
    Easy h = newHandle(url, m_cuenta, m_limites, m_limites.totalS, errorBuffer);
    QByteArray data;
    Sink sink;
    sink.memory = &data;
    sink.limit = maxBytes;
    curl().curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, writeCallback);
    curl().curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
    status(QStringLiteral("Conectando con %1...").arg(url.host()));
    const CURLcode rc = perform(h.get(), m_cancel.get());
    // No progress function is set here, so this code can only come from the cancel flag.
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        throw TransferCancelled();
    // Asked before the result code, which for an oversized file is a write error and would be
    // reported as a disk problem.
    if (sink.tooLarge)
        throw TransferError(QStringLiteral("El fichero %1 del servidor es demasiado grande").arg(remotePath));
    // A missing file has its own exception type, so a caller can treat it differently from a
    // failed connection.
    if (rc != CURLE_OK && notFound(h.get(), rc))
        throw TransferNotFound(QStringLiteral("El servidor no tiene %1").arg(remotePath));
    if (rc != CURLE_OK)
        throw TransferError(QStringLiteral("No se puede descargar %1 del servidor: %2")
                                .arg(remotePath, failureText(h.get(), rc, errorBuffer, m_limites, m_limites.totalS)));
    status(QStringLiteral("Recibido %1 (%2 bytes)").arg(remotePath).arg(data.size()));
    return data;
}

qint64 UpdateTransfer::size(const QString &remotePath)
{
    const QUrl url = urlOf(remotePath);
    char errorBuffer[CURL_ERROR_SIZE];
    Easy h = newHandle(url, m_cuenta, m_limites, m_limites.totalS, errorBuffer);
    // Asks about the file without fetching its content.
    curl().curl_easy_setopt(h.get(), CURLOPT_NOBODY, 1L);
    // What the server says about the file is read from the handle, not printed.
    curl().curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, discardCallback);
    curl().curl_easy_setopt(h.get(), CURLOPT_HEADERFUNCTION, discardCallback);
    const CURLcode rc = perform(h.get(), m_cancel.get());
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        throw TransferCancelled();
    if (rc != CURLE_OK && notFound(h.get(), rc))
        throw TransferNotFound(QStringLiteral("El servidor no tiene %1").arg(remotePath));
    if (rc != CURLE_OK)
        throw TransferError(QStringLiteral("No se encuentra %1 en el servidor: %2")
                                .arg(remotePath, failureText(h.get(), rc, errorBuffer, m_limites, m_limites.totalS)));
    // The answer is -1 when the server does not state a length, so callers must not take the
    // result as a byte count unchecked.
    curl_off_t length = -1;
    if (curl().curl_easy_getinfo(h.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK)
        return -1;
    return qint64(length);
}

// Returns false when the progress function or the cancel flag stopped it, where fetch and size
// throw TransferCancelled. Until the commit at the end, a file already at `target` stays as it
// was.
bool UpdateTransfer::download(const QString &remotePath, const QString &target, const Progress &progress, qint64 maxBytes)
{
    const QUrl url = urlOf(remotePath);
    char errorBuffer[CURL_ERROR_SIZE];
    Easy h = newHandle(url, m_cuenta, m_limites, m_limites.totalDescargaS, errorBuffer);
    // Written beside the target and renamed into place only when complete; the temporary
    // file goes away with the object otherwise.
    platform::CheckedSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw TransferError(QStringLiteral("No se puede crear el fichero %1: %2").arg(target, file.errorString()));
    Sink sink;
    sink.file = &file;
    sink.limit = maxBytes;
    sink.progress = &progress;
    curl().curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, writeCallback);
    curl().curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
    // libcurl leaves progress reports off by default; without this line progressCallback would
    // never run.
    curl().curl_easy_setopt(h.get(), CURLOPT_NOPROGRESS, 0L);
    curl().curl_easy_setopt(h.get(), CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl().curl_easy_setopt(h.get(), CURLOPT_XFERINFODATA, &sink);
    status(QStringLiteral("Descargando %1 de %2...").arg(remotePath, url.host()));
    const CURLcode rc = perform(h.get(), m_cancel.get());
    // Worded now, because failureText queries the handle that the next line closes.
    const QString why = rc == CURLE_OK ? QString() : failureText(h.get(), rc, errorBuffer, m_limites, m_limites.totalDescargaS);
    // Closed while the Sink, the file and the error buffer it points to still exist, and before
    // the file is cancelled or committed.
    h.reset();
    // Comes first, because an exception in the progress function also ends with
    // CURLE_ABORTED_BY_CALLBACK and would otherwise pass for a stop by the user.
    if (sink.failure) {
        file.cancelWriting();
        std::rethrow_exception(sink.failure);
    }
    if (sink.stopped || rc == CURLE_ABORTED_BY_CALLBACK) {
        file.cancelWriting();
        status(QStringLiteral("Descarga interrumpida"));
        return false;
    }
    if (sink.tooLarge) {
        file.cancelWriting();
        throw TransferError(QStringLiteral("El fichero %1 del servidor es demasiado grande").arg(remotePath));
    }
    if (rc != CURLE_OK) {
        file.cancelWriting();
        throw TransferError(QStringLiteral("No se puede descargar %1 del servidor: %2")
                                .arg(remotePath, why));
    }
    // Only a complete transfer gets here. The commit can still fail, for example on a full disk,
    // and then the download counts as failed.
    if (!file.commit())
        throw TransferError(QStringLiteral("No se puede guardar el fichero %1: %2").arg(target, file.errorString()));
    status(QStringLiteral("Descarga terminada (%1 bytes)").arg(sink.received));
    return true;
}

} // namespace updater
