/*
 * Runs one update from check to hand-over: Timer1Timer reads the server's list,
 * terminaComprobacion compares it and keeps the chosen entry in m_entrada, ActualizarBtnClick
 * downloads that entry's installer, and terminaDescarga asks what to do with it and closes the
 * window. Both network steps go through lanza, which runs the slow part on a thread and posts the
 * ending back to the window's thread. The worker touches neither widgets nor state members: it
 * reads the cancel flag, fills a shared result and posts everything else with enVentana. So
 * m_ocupada, m_descargando and m_conectado need no lock, and they keep a check and a download from
 * overlapping.
 */
#include "updater/ui/TFrmActualiza.h"
#include "platform/CheckedSaveFile.h"

#include "core/PimbrelError.h"
#include "core/SignedUpdate.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "platform/ProgramVersion.h"
#include "widgets/HourglassGuard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStringDecoder>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <climits>
#include <optional>

// Null except while MuestraActualizacion has its window open; the updater program's own window is
// not registered here.
TFrmActualiza *FrmActualiza = nullptr;

namespace {

QString kb(qint64 bytes)
{
    return data::FormatFloat(QStringLiteral("###,###,##0"), double(bytes)) + QStringLiteral(" Kb");
}

// Decodes the list as UTF-8 and, when any byte sequence is invalid, decodes all of it again byte
// by byte as Latin-1, which cannot fail. One list is therefore never read in a mixture of both.
QString listText(const QByteArray &bytes)
{
    // The list is plain text; older ones were written in the Windows code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoding is forced into a QString here because hasError() only knows about bytes already
    // decoded.
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The desktop theme's icon when it has one of that name, otherwise the style's own, so that a
// button is not left blank on systems without icon themes.
QIcon themeIcon(QStyle *style, const char *name, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
}

TFrmActualiza::Identidad runningProgram()
{
    TFrmActualiza::Identidad id;
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    id.nombre = exe.completeBaseName();
    const platform::ProgramVersion v = platform::compiledVersion();
    id.versionMS = v.highWord();
    id.versionLS = v.lowWord();
    id.fecha = exe.lastModified();
    return id;
}

} // namespace

TFrmActualiza::TFrmActualiza(Programa programa, const QString &programFolder, QWidget *parent)
    : QDialog(parent), m_programa(programa)
{
    setObjectName(QStringLiteral("FrmActualiza"));
    setWindowTitle(QStringLiteral("Actualización On Line"));
    setWindowIcon(themeIcon(style(), "system-software-update", QStyle::SP_BrowserReload));

    // The header: the product and what the suite is for.
    auto *header = new QFrame(this);
    header->setObjectName(QStringLiteral("Cabecera"));
    // Without this the frame would leave its background to the parent and the blue set in the
    // palette would not show.
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, QColor(43, 87, 154));
    pal.setColor(QPalette::WindowText, Qt::white);
    header->setPalette(pal);
    auto *headerLay = new QHBoxLayout(header);
    auto *picture = new QLabel(header);
    picture->setPixmap(themeIcon(style(), "system-software-update", QStyle::SP_BrowserReload).pixmap(48, 48));
    TituloLbl = new QLabel(QStringLiteral("Bravonetta"), header);
    QFont big = TituloLbl->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    TituloLbl->setFont(big);
    DescripcionLbl = new QLabel(QStringLiteral("Presupuestos, certificaciones y control de costes de obra"), header);
    QFont italic = DescripcionLbl->font();
    italic.setItalic(true);
    DescripcionLbl->setFont(italic);
    auto *titles = new QVBoxLayout;
    titles->addWidget(TituloLbl);
    titles->addWidget(DescripcionLbl);
    headerLay->addWidget(picture);
    headerLay->addLayout(titles, 1);

    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setAcceptRichText(false);

    DetallesPnl = new QWidget(this);
    DetallesPnl->setObjectName(QStringLiteral("DetallesPnl"));
    auto *detLay = new QVBoxLayout(DetallesPnl);
    detLay->setContentsMargins(0, 0, 0, 0);
    auto *bytesLay = new QHBoxLayout;
    CurrBytesLbl = new QLabel(kb(0), DetallesPnl);
    TotalBytesLbl = new QLabel(kb(0), DetallesPnl);
    bytesLay->addWidget(new QLabel(QStringLiteral("Descargado "), DetallesPnl));
    bytesLay->addWidget(CurrBytesLbl);
    bytesLay->addWidget(new QLabel(QStringLiteral("de "), DetallesPnl));
    bytesLay->addWidget(TotalBytesLbl);
    bytesLay->addStretch(1);
    Progress = new QProgressBar(DetallesPnl);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setTextVisible(false);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    detLay->addLayout(bytesLay);
    detLay->addWidget(Progress);
    DetallesPnl->hide();

    ComprobarBtn = new QPushButton(themeIcon(style(), "view-refresh", QStyle::SP_BrowserReload), QStringLiteral("Comprobar"), this);
    ComprobarBtn->setObjectName(QStringLiteral("ComprobarBtn"));
    // Keeps Enter from pressing this button when it has the focus, so the key stays with
    // ActualizarBtn, the default; CancelBtn does the same.
    ComprobarBtn->setAutoDefault(false);
    ComprobarBtn->hide();
    ActualizarBtn = new QPushButton(themeIcon(style(), "document-save", QStyle::SP_ArrowDown), QStringLiteral("&Actualizar"), this);
    ActualizarBtn->setObjectName(QStringLiteral("ActualizarBtn"));
    ActualizarBtn->setDefault(true);
    // Stays disabled until terminaComprobacion finds an update on offer; before that m_entrada
    // holds no entry to download.
    ActualizarBtn->setEnabled(false);
    CancelBtn = new QPushButton(themeIcon(style(), "process-stop", QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ComprobarBtn);
    buttons->addStretch(1);
    buttons->addWidget(ActualizarBtn);
    buttons->addWidget(CancelBtn);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(header);
    lay->addWidget(Memo1, 1);
    lay->addWidget(DetallesPnl);
    lay->addLayout(buttons);
    resize(560, 420);

    Timer1 = new QTimer(this);
    // The first check comes a second after the window is shown, and a failed one is tried again at
    // the following tick.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmActualiza::Timer1Timer);
    connect(ComprobarBtn, &QPushButton::clicked, this, &TFrmActualiza::ComprobarBtnClick);
    connect(ActualizarBtn, &QPushButton::clicked, this, &TFrmActualiza::ActualizarBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TFrmActualiza::CancelBtnClick);

    // FormCreate
    m_programFolder = core::AddBackslash(programFolder);
    // With the tag at 9 from the start, CancelBtnClick closes the updater's window directly, even
    // when no check has been made.
    if (m_programa == Programa::Actualizador) {
        m_cancelTag = 9;
        CancelBtn->setText(QStringLiteral("&Cerrar"));
    }
    IdentificaPrograma = runningProgram;
}

// Order matters: the flag is raised before the join, or the wait could last as long as the
// transfer. The join must come before the members go, because a std::thread destroyed while
// joinable ends the process.
TFrmActualiza::~TFrmActualiza()
{
    // A transfer still under way stops at its next look at the flag; the thread is waited for
    // so that nothing of it outlives the window.
    if (m_cancelar)
        m_cancelar->store(true);
    if (m_hilo.joinable())
        m_hilo.join();
}

void TFrmActualiza::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can be shown more than once, for instance after being minimised; only the first
    // time starts the timer.
    if (!m_activada) {
        m_activada = true;
        FormActivate();
    }
}

void TFrmActualiza::FormActivate()
{
    if (m_programa == Programa::Principal)
        Timer1->start();
    // Whoever has no timer gets the button: in the updater nothing is checked until it is pressed.
    ComprobarBtn->setVisible(!Timer1->isActive());
}

void TFrmActualiza::log(const QString &line)
{
    Memo1->append(line);
}

void TFrmActualiza::enVentana(std::function<void()> f)
{
    // Queued to this window: dropped when the window is gone by then.
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

// Callers must have seen m_ocupada false first: only one job exists at a time. `trabajo` runs on
// the new thread and must not touch widgets; `fin` runs later on the window's thread, once the
// worker has been joined, so it can read whatever the job wrote without a lock.
void TFrmActualiza::lanza(Trabajo trabajo, std::function<void(std::exception_ptr)> fin)
{
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (m_hilo.joinable())
        m_hilo.join();
    // Each job gets a new flag, so a cancel meant for the previous one cannot stop this one.
    m_cancelar = std::make_shared<std::atomic_bool>(false);
    m_ocupada = true;
    setCursor(Qt::BusyCursor);
    // The worker holds its own reference, read-only, so the flag lives as long as the job needs
    // it.
    std::shared_ptr<const std::atomic_bool> cancelar = m_cancelar;
    m_hilo = std::thread([this, cancelar, trabajo = std::move(trabajo), fin = std::move(fin)]() mutable {
        std::exception_ptr error;
        // An exception leaving a thread's function would end the process, so whatever is thrown is
        // caught here.
        try {
            trabajo(cancelar);
        } catch (...) {
            // Carried to the window's thread, which tells it.
            error = std::current_exception();
        }
        enVentana([this, fin = std::move(fin), error] {
            // This is the worker's last act, so the join only waits for it to return. The busy
            // state is cleared before `fin`, which may close the window or show a question that
            // lets other events in.
            if (m_hilo.joinable())
                m_hilo.join();
            m_ocupada = false;
            unsetCursor();
            fin(error);
        });
    });
}

void TFrmActualiza::setCarpetaEjecutable(const QString &folder)
{
    // Empty is kept as empty, since Timer1Timer takes it to mean that the program folder is to be
    // used.
    m_exeFolder = folder.isEmpty() ? QString() : core::AddBackslash(folder);
}

updater::CuentaActualizacion TFrmActualiza::leeCuenta()
{
    // Read here, on the window's thread: the secret store answers through its event loop.
    updater::CuentaActualizacion cuenta = LeeCuenta ? LeeCuenta() : updater::LeeCuentaActualizacion();
    if (!cuenta.aviso.isEmpty())
        log(cuenta.aviso);
    return cuenta;
}

void TFrmActualiza::Timer1Timer()
{
    // Ticks keep arriving while a check is running and after it has succeeded; without this each
    // one would start another.
    if (m_conectado || m_descargando || m_ocupada)
        return;
    // 1. The program to update.
    if (m_programa == Programa::Principal) {
        m_identidad = IdentificaPrograma ? IdentificaPrograma() : runningProgram();
    } else {
        // Both folders were stored with their trailing separator, so the file name can be appended
        // as it is.
        const QString exe = (m_exeFolder.isEmpty() ? m_programFolder : m_exeFolder) + updater::kProgramaPrincipal;
        if (!QFileInfo::exists(exe)) {
            data::prompt().message(data::MessageKind::Warning, data::caption::Aviso,
                                   QStringLiteral("No existe el fichero Bravonetta. \r\nCompruebe que el programa de "
                                                  "Actualización se encuentra en \r\nla carpeta de Instalación del Programa.\r\n"),
                                   data::Buttons::Ok);
            return;
        }
        m_identidad.nombre = updater::kProgramaPrincipal;
        core::GetFileVersionNumbers(exe, m_identidad.versionMS, m_identidad.versionLS);
        m_identidad.fecha = QFileInfo(exe).lastModified();
        m_cancelTag = 9;
        CancelBtn->setText(QStringLiteral("&Cerrar"));
    }
    // 2. to 6., the list read on the transfer thread.
    Memo1->clear();
    log(QStringLiteral("Iniciando Comprobación..."));
    updater::CuentaActualizacion cuenta;
    // A failure here happens before any thread is started: m_conectado stays false, so the main
    // program's next tick asks for the account again.
    try {
        cuenta = leeCuenta();
    } catch (const std::exception &e) {
        log(QString::fromUtf8(e.what()));
        ActualizarBtn->setEnabled(false);
        return;
    }
    QFile::remove(core::UpdateDownloadFolder() + updater::kListaLocal);
    // Shared by both functions: the worker fills it and the ending reads it after the join,
    // whichever of the two is destroyed first.
    auto lista = std::make_shared<QByteArray>();
    // Connection status lines are shown in the updater only; the main program's log gets just the
    // check's own lines.
    const bool estado = m_programa == Programa::Actualizador;
    lanza(
        [this, cuenta, lista, estado](const std::shared_ptr<const std::atomic_bool> &cancelar) {
            updater::UpdateTransfer transfer(cuenta);
            transfer.setCancel(cancelar);
            if (estado)
                transfer.setStatus([this](const QString &line) { enVentana([this, line] { log(line); }); });
            // Only a missing list is reworded, to name the file that was looked for; other
            // transfer errors, a cancel among them, reach terminaComprobacion as they are.
            try {
                *lista = transfer.fetch(updater::kListaServidor, updater::kMaxLista);
            } catch (const updater::TransferNotFound &) {
                throw updater::TransferError(QStringLiteral("El servidor de actualizaciones no tiene la lista de actualizaciones (%1)")
                                                 .arg(updater::kListaServidor));
            }
        },
        [this, lista](std::exception_ptr error) { terminaComprobacion(error, *lista); });
}

void TFrmActualiza::terminaComprobacion(std::exception_ptr error, const QByteArray &bytes)
{
    try {
        // The worker's error is thrown again here so that it shares one failure path with errors
        // raised while reading the list.
        if (error)
            std::rethrow_exception(error);
        // The local copy of the list, whole or the old one kept; the check goes on either way.
        QString why;
        if (!platform::saveWholeFile(core::UpdateDownloadFolder() + updater::kListaLocal, bytes, &why))
            log(QStringLiteral("No se puede guardar la copia de la lista de actualizaciones: %1").arg(why));
        log(QString());
        // Compares against the identity taken when this check began. c.entrada is kept because
        // ActualizarBtnClick downloads exactly that entry, without reading the list again.
        const updater::Comprobacion c =
            updater::ComprobarLista(listText(bytes), m_identidad.nombre, m_identidad.versionMS, m_identidad.versionLS);
        for (const QString &line : c.lineas)
            log(line);
        m_entrada = c.entrada;
        ActualizarBtn->setEnabled(c.ofrecida);
        // 7. The check ran to its end: further ticks do nothing.
        m_conectado = true;
    } catch (const std::exception &e) {
        // The log says how far it got and why; in the main program the next tick tries again.
        log(QString::fromUtf8(e.what()));
        ActualizarBtn->setEnabled(false);
        m_conectado = false;
    }
}

void TFrmActualiza::muestraProgreso(qint64 received, qint64 total)
{
    // The bar counts in int, so sizes are cut to INT_MAX: for 3,000,000,000 bytes the maximum
    // becomes 2,147,483,647, and the bar stands full from that point on while the label goes on
    // counting. With a total of 5,000,000 and 1,250,000 received it stands at a quarter. An
    // unknown total (0) leaves the maximum alone.
    if (total > 0 && Progress->maximum() != int(qMin<qint64>(total, INT_MAX)))
        Progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    Progress->setValue(int(qMin<qint64>(received, Progress->maximum())));
    CurrBytesLbl->setText(kb(received));
}

void TFrmActualiza::ActualizarBtnClick()
{
    // A download cannot start during a check, which would still be due to replace m_entrada.
    if (m_descargando || m_ocupada)
        return;
    // 1.
    DetallesPnl->show();
    ActualizarBtn->setEnabled(false);
    // No check runs while the download and its question are under way.
    Timer1->stop();
    updater::CuentaActualizacion cuenta;
    try {
        cuenta = leeCuenta();
    } catch (const std::exception &) {
        // Ends as a failed download does, with the error shown and the window closed; no thread
        // has been started, so there is none to wait for.
        terminaDescarga(std::current_exception(), QString());
        return;
    }
    // Set before lanza so that, from the first moment, cancelling or closing the window asks
    // first. m_conectado also holds off Timer1Timer for the length of the download.
    m_descargando = true;
    m_conectado = true;
    m_descargaCancelada = false;
    // 2. and 3. on the transfer thread; what they show goes to the window.
    const core::TUpdate entrada = m_entrada;
    const bool estado = m_programa == Programa::Actualizador;
    auto ruta = std::make_shared<QString>();
    lanza(
        [this, cuenta, entrada, estado, ruta](const std::shared_ptr<const std::atomic_bool> &cancelar) {
            updater::UpdateTransfer transfer(cuenta);
            transfer.setCancel(cancelar);
            if (estado)
                transfer.setStatus([this](const QString &line) { enVentana([this, line] { log(line); }); });
            // With Url "v5" and Updater "setup.bin" this gives "v5/setup.bin"; with an empty Url,
            // just "setup.bin", without a leading slash.
            const QString remoto = entrada.Url.isEmpty() ? entrada.Updater : entrada.Url + QLatin1Char('/') + entrada.Updater;
            // A name that is not a bare file name is not asked about at all. Its total stays at
            // -1, which the window shows as 0 and which leaves the bar's range unchanged.
            const qint64 total = core::IsBareFileName(entrada.Updater) ? transfer.size(remoto) : -1;
            enVentana([this, total] {
                if (total > 0)
                    Progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
                TotalBytesLbl->setText(kb(qMax<qint64>(total, 0)));
            });
            // Progress is shown every so often, not for every block received.
            qint64 mostrado = -1;
            *ruta = updater::DescargaInstalador(
                transfer, entrada, updater::kProgramaPrincipal,
                [this, cancelar, &mostrado](qint64 received, qint64 all) {
                    // The start and the end are shown whatever the step. After 0, a call at 40,000
                    // is skipped, one at 65,536 is shown and the next is due at 131,072. Posting
                    // every block would flood the window's event queue.
                    if (received == 0 || received == all || received - mostrado >= 64 * 1024) {
                        mostrado = received;
                        enVentana([this, received, all] { muestraProgreso(received, all); });
                    }
                    // False is how the progress callback asks the transfer to stop.
                    return !cancelar->load();
                },
                [this](const QString &line) { enVentana([this, line] { log(line); }); });
        },
        [this, ruta](std::exception_ptr error) { terminaDescarga(error, *ruta); });
}

// Reached once the worker is done, or directly when the account could not be read. Every path that
// gets past the pending question ends by closing the window: installed, left pending, cancelled or
// failed. An empty `ruta` without an error counts as cancelled.
void TFrmActualiza::terminaDescarga(std::exception_ptr error, const QString &ruta)
{
    // The cancel question is on screen: its answer decides first.
    if (m_preguntando) {
        // CancelBtnClick runs this once the question is answered. Going on now would put a second
        // question on top of the first and settle the file before the user had decided.
        m_finPendiente = [this, error, ruta] { terminaDescarga(error, ruta); };
        return;
    }
    // Cleared before the messages below, which let other events in: a close arriving then must not
    // ask about cancelling a download that is already over.
    m_conectado = false;
    m_descargando = false;
    try {
        if (error) {
            // Only a cancel is absorbed here; any other error passes on to the outer handler,
            // which shows it.
            try {
                std::rethrow_exception(error);
            } catch (const updater::TransferCancelled &) {
                // Stopped before the file came in (asking for its size): nothing of it is left.
                m_descargaCancelada = true;
            }
        }
        // 4.
        Progress->setValue(Progress->maximum());
        const QString version = updater::TextoVersion(m_entrada.VersionMS, m_entrada.VersionLS);
        // Both tests are needed: the user may say yes to cancelling just after the file has come
        // in whole. `ruta` then names a finished installer, which is removed along with its kept
        // entry.
        if (ruta.isEmpty() || m_descargaCancelada) {
            // 5. Nothing of the download stays.
            if (!ruta.isEmpty()) {
                QFile::remove(ruta);
                QFile::remove(core::KeptEntryPath(ruta));
            }
            data::prompt().message(data::MessageKind::Warning, data::caption::Error,
                                   QStringLiteral("Proceso de Actualización cancelado por el usuario"), data::Buttons::Ok);
        } else if (data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                                          QStringLiteral("¿ Desea proceder a realizar la actualización del programa ?"),
                                          data::Buttons::YesNo)
                   == data::Answer::Yes) {
            // 6. Yes.
            instala(m_entrada.Updater, version);
        } else {
            // 6. No: the update stays pending.
            updater::EscribeUpdateCode(updater::CarpetaUpdateCode(m_programFolder), version, m_entrada.Updater);
        }
    } catch (const std::exception &e) {
        data::prompt().message(data::MessageKind::Error, data::caption::Error, QString::fromUtf8(e.what()), data::Buttons::Ok);
    }
    // 7.
    m_cerrando = true;
    done(QDialog::Rejected);
}

void TFrmActualiza::instala(const QString &installerName, const QString &version)
{
    // `version` is the text form of m_entrada's version words. Errors raised here are left to
    // terminaDescarga, which calls this inside its try block.
    if (m_programa == Programa::Actualizador) {
        // The updater holds nothing open: it starts the installer and ends.
        updater::ArrancaInstalador(installerName, version, m_programFolder, Arranca);
        return;
    }
    // The main program records the update as pending, in case its close is refused or
    // interrupted, and starts the installer only after it has closed in order.
    updater::EscribeUpdateCode(updater::CarpetaUpdateCode(m_programFolder), version, installerName);
    // An empty answer means the installer passed; any other text is the reason it did not, and
    // throwing it keeps the request below from being made.
    if (const QString why = core::CheckDownloadedInstaller(installerName, updater::kProgramaPrincipal, version);
        !why.isEmpty())
        throw core::Error(why);
    updater::PideInstalarAlSalir(installerName, version, m_programFolder);
}

// Serves the button, Esc and the closing of the window. During a download it only asks and raises
// the flag, leaving terminaDescarga to close the window; otherwise it stops any check and closes.
void TFrmActualiza::CancelBtnClick()
{
    if (m_descargando) {
        // Asked now, while the download goes on; a yes stops it at once.
        if (m_preguntando)
            return;
        // The question runs its own event loop, so the download can finish, or this handler be
        // called again, before it is answered. The mark makes terminaDescarga wait and a second
        // call return at once.
        m_preguntando = true;
        const bool stop = data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                                                 QStringLiteral("¿ Desea cancelar la descarga ?"), data::Buttons::YesNo)
                          == data::Answer::Yes;
        // Must be cleared before the waiting ending is run, or terminaDescarga would put itself
        // off again.
        m_preguntando = false;
        m_cancelTag = 9;
        if (stop) {
            // Set as well as the flag, because a download that has already finished no longer
            // looks at the flag; terminaDescarga still has to discard its file.
            m_descargaCancelada = true;
            if (m_cancelar)
                m_cancelar->store(true);
        }
        if (m_finPendiente) {
            // Moved out and emptied first, so the ending is run once only and the member is clear
            // while it shows its own messages.
            auto fin = std::move(m_finPendiente);
            m_finPendiente = nullptr;
            fin();
        }
        return;
    }
    // A check under way stops at once.
    if (m_ocupada && m_cancelar)
        m_cancelar->store(true);
    // In the main program the tag is 0 until a download's cancel question has been answered, so a
    // cancel after a good check records -1 here and then closes below. In the updater the tag is 9
    // and the window closes at once.
    if (m_conectado && m_cancelTag == 0) {
        m_cancelTag = -1;
    } else if (m_cancelTag == 9) {
        m_cerrando = true;
        done(QDialog::Rejected);
        return;
    }
    if (m_programa == Programa::Principal) {
        m_cerrando = true;
        done(QDialog::Rejected);
    }
}

void TFrmActualiza::reject()
{
    // Esc works as the cancel button.
    if (m_cerrando)
        QDialog::reject();
    else
        CancelBtnClick();
}

void TFrmActualiza::closeEvent(QCloseEvent *event)
{
    // The close is refused for now: if the user agrees to cancel, terminaDescarga closes the
    // window once the worker has stopped; if not, the download goes on.
    if (m_descargando) {
        event->ignore();
        CancelBtnClick();
        return;
    }
    // No tick may start a new check in a window that is closing.
    Timer1->stop();
    if (m_ocupada && m_cancelar)
        m_cancelar->store(true);
    QDialog::closeEvent(event);
}

namespace updater {

// Blocks until the window closes. The window only records the wish to install; the answer is read
// back at the end, after the destructor has joined any worker still running.
bool MuestraActualizacion(const QString &programFolder)
{
    // Clears a request left by an earlier opening, which would otherwise be returned as this one's
    // answer.
    OlvidaInstalacion();
    {
        // The hourglass covers only the building of the window; it is released before exec(), or
        // it would stay on while the user works in the dialog.
        std::optional<HourglassGuard> busy(std::in_place);
        FrmActualiza = new TFrmActualiza(TFrmActualiza::Programa::Principal, programFolder);
        busy.reset();
        FrmActualiza->exec();
    }
    delete FrmActualiza;
    FrmActualiza = nullptr;
    return InstalacionPedida();
}

} // namespace updater
