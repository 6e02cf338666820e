#include "updater/ui/TFrmActualiza.h"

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

TFrmActualiza *FrmActualiza = nullptr;

namespace {

QString kb(qint64 bytes)
{
    return data::FormatFloat(QStringLiteral("###,###,##0"), double(bytes)) + QStringLiteral(" Kb");
}

QString listText(const QByteArray &bytes)
{
    // The list is plain text; older ones were written in the Windows code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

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
    ComprobarBtn->setAutoDefault(false);
    ComprobarBtn->hide();
    ActualizarBtn = new QPushButton(themeIcon(style(), "document-save", QStyle::SP_ArrowDown), QStringLiteral("&Actualizar"), this);
    ActualizarBtn->setObjectName(QStringLiteral("ActualizarBtn"));
    ActualizarBtn->setDefault(true);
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
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmActualiza::Timer1Timer);
    connect(ComprobarBtn, &QPushButton::clicked, this, &TFrmActualiza::ComprobarBtnClick);
    connect(ActualizarBtn, &QPushButton::clicked, this, &TFrmActualiza::ActualizarBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TFrmActualiza::CancelBtnClick);

    // FormCreate
    m_programFolder = core::AddBackslash(programFolder);
    if (m_programa == Programa::Actualizador) {
        m_cancelTag = 9;
        CancelBtn->setText(QStringLiteral("&Cerrar"));
    }
    IdentificaPrograma = runningProgram;
}

TFrmActualiza::~TFrmActualiza() = default;

void TFrmActualiza::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_activada) {
        m_activada = true;
        FormActivate();
    }
}

void TFrmActualiza::FormActivate()
{
    if (m_programa == Programa::Principal)
        Timer1->start();
    ComprobarBtn->setVisible(!Timer1->isActive());
}

void TFrmActualiza::log(const QString &line)
{
    Memo1->append(line);
}

void TFrmActualiza::Timer1Timer()
{
    if (m_conectado || m_descargando)
        return;
    // 1. The program to update.
    if (m_programa == Programa::Principal) {
        m_identidad = IdentificaPrograma ? IdentificaPrograma() : runningProgram();
    } else {
        const QString exe = m_programFolder + updater::kProgramaPrincipal;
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
    // 2. to 6.
    HourglassGuard busy;
    Memo1->clear();
    log(QStringLiteral("Iniciando Comprobación..."));
    try {
        updater::UpdateTransfer transfer(LeeCuenta ? LeeCuenta() : updater::LeeCuentaActualizacion());
        if (m_programa == Programa::Actualizador)
            transfer.setStatus([this](const QString &line) { log(line); });
        const QString local = core::UpdateDownloadFolder() + updater::kListaLocal;
        QFile::remove(local);
        const QByteArray bytes = transfer.fetch(updater::kListaServidor, updater::kMaxLista);
        QFile copy(local);
        if (copy.open(QIODevice::WriteOnly))
            copy.write(bytes);
        copy.close();
        log(QString());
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

bool TFrmActualiza::descargaProgreso(qint64 received, qint64 total)
{
    if (total > 0 && Progress->maximum() != int(qMin<qint64>(total, INT_MAX)))
        Progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    Progress->setValue(int(qMin<qint64>(received, Progress->maximum())));
    CurrBytesLbl->setText(kb(received));
    QCoreApplication::processEvents();
    if (m_cancelTag != -1)
        return true;
    const bool stop = data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                                             QStringLiteral("¿ Desea cancelar la descarga ?"), data::Buttons::YesNo)
                      == data::Answer::Yes;
    m_cancelTag = 9;
    return !stop;
}

void TFrmActualiza::ActualizarBtnClick()
{
    if (m_descargando)
        return;
    // 1.
    DetallesPnl->show();
    ActualizarBtn->setEnabled(false);
    // No check runs while the download and its question are under way.
    Timer1->stop();
    std::optional<HourglassGuard> busy(std::in_place);
    m_descargando = true;
    try {
        // 2.
        updater::UpdateTransfer transfer(LeeCuenta ? LeeCuenta() : updater::LeeCuentaActualizacion());
        if (m_programa == Programa::Actualizador)
            transfer.setStatus([this](const QString &line) { log(line); });
        m_conectado = true;
        const QString remoto = m_entrada.Url.isEmpty() ? m_entrada.Updater : m_entrada.Url + QLatin1Char('/') + m_entrada.Updater;
        const qint64 total = core::IsBareFileName(m_entrada.Updater) ? transfer.size(remoto) : -1;
        if (total > 0)
            Progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
        TotalBytesLbl->setText(kb(qMax<qint64>(total, 0)));
        // 3.
        const QString ruta = updater::DescargaInstalador(
            transfer, m_entrada, updater::kProgramaPrincipal,
            [this](qint64 received, qint64 all) { return descargaProgreso(received, all); },
            [this](const QString &line) { log(line); });
        // 4.
        Progress->setValue(Progress->maximum());
        m_conectado = false;
        m_descargando = false;
        busy.reset();
        const QString version = updater::TextoVersion(m_entrada.VersionMS, m_entrada.VersionLS);
        if (ruta.isEmpty() || m_cancelTag == -1) {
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
        m_conectado = false;
        m_descargando = false;
        busy.reset();
        data::prompt().message(data::MessageKind::Error, data::caption::Error, QString::fromUtf8(e.what()), data::Buttons::Ok);
    }
    m_descargando = false;
    // 7.
    m_cerrando = true;
    done(QDialog::Rejected);
}

void TFrmActualiza::instala(const QString &installerName, const QString &version)
{
    if (m_programa == Programa::Actualizador) {
        // The updater holds nothing open: it starts the installer and ends.
        updater::ArrancaInstalador(installerName, version, m_programFolder, Arranca);
        return;
    }
    // The main program records the update as pending, in case its close is refused or
    // interrupted, and starts the installer only after it has closed in order.
    updater::EscribeUpdateCode(updater::CarpetaUpdateCode(m_programFolder), version, installerName);
    if (const QString why = core::CheckDownloadedInstaller(installerName, updater::kProgramaPrincipal, version);
        !why.isEmpty())
        throw core::Error(why);
    updater::PideInstalarAlSalir(installerName, version, m_programFolder);
}

void TFrmActualiza::CancelBtnClick()
{
    if (m_descargando) {
        // A download under way is asked about at its next progress report.
        m_cancelTag = -1;
        return;
    }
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
    if (m_descargando) {
        m_cancelTag = -1;
        event->ignore();
        return;
    }
    Timer1->stop();
    QDialog::closeEvent(event);
}

namespace updater {

bool MuestraActualizacion(const QString &programFolder)
{
    OlvidaInstalacion();
    {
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
