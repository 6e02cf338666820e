/*
 * Runs scanimage as a child process, to list devices or to scan a page, and hands the outcome back
 * through Qt signals. ProcesoEscaneo holds the one current process: arranca stops an earlier run,
 * starts the new one, and calls fin or falla with the outcome. The current process is forgotten
 * before those process callbacks run, so a slot reacting to the signal can start another run at
 * once. The subclasses supply the arguments and turn the output into scanners, a picture or an
 * error text.
 */
#include "platform/Escaner.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace platform {

namespace {

const QString kPrograma = QStringLiteral("scanimage");

// The last line the tool wrote on its error output, for the message.
QString ultimaLinea(const QByteArray &errores)
{
    // Carriage returns split lines too, since progress is rewritten in place: "Progress:
    // 42.7%\rerror X\n" gives two lines, and "error X" is returned.
    const QStringList lineas = QString::fromLocal8Bit(errores).split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (auto it = lineas.crbegin(); it != lineas.crend(); ++it)
        if (!it->startsWith(QLatin1String("Progress:")))
            return it->trimmed();
    return {};
}

QString conDetalle(const QString &texto, const QByteArray &errores)
{
    const QString detalle = ultimaLinea(errores);
    return detalle.isEmpty() ? texto : texto + QStringLiteral("\n") + detalle;
}

// A process that is stopped and let go without telling anyone.
void para(QProcess *&p)
{
    if (!p)
        return;
    // Disconnecting comes first: the wait below can deliver finished, which would report a run the
    // caller gave up.
    p->disconnect();
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(2000);
    }
    // Not a plain delete, because this can run inside a signal of the same process, as when a
    // Progreso slot calls Cancela.
    p->deleteLater();
    p = nullptr;
}

} // namespace

QString ProgramaEscaneo()
{
    return QStandardPaths::findExecutable(kPrograma);
}

QString FaltaProgramaEscaneo()
{
    return QStringLiteral("No se encuentra el programa de escaneo del sistema (scanimage, de SANE).\n"
                          "Sin él no se pueden usar los escáneres de este equipo.");
}

QList<Escaner> LeeListaEscaneres(const QByteArray &salida)
{
    // "device `test:0' is a flatbed scanner" gives "test:0" and "flatbed scanner". Lines of
    // another form are skipped, so an empty list is a valid answer.
    static const QRegularExpression linea(QStringLiteral("^device [`'\"](.+)['\"] is an? (.+)$"));
    QList<Escaner> out;
    for (const QString &l : QString::fromLocal8Bit(salida).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = linea.match(l.trimmed());
        if (m.hasMatch())
            out.push_back({m.captured(1), m.captured(2).trimmed()});
    }
    return out;
}

// --- One run of the tool -------------------------------------------------------------------

ProcesoEscaneo::ProcesoEscaneo(QObject *parent) : QObject(parent) {}

ProcesoEscaneo::~ProcesoEscaneo()
{
    para(m_proceso);
}

bool ProcesoEscaneo::EnMarcha() const
{
    return m_proceso != nullptr;
}

void ProcesoEscaneo::Cancela()
{
    para(m_proceso);
}

void ProcesoEscaneo::arranca(const QStringList &args, std::function<void(bool, QProcess &)> fin,
                             std::function<void(const QString &)> falla)
{
    para(m_proceso);
    const QString programa = ProgramaEscaneo();
    // Here falla runs before arranca returns, so the final signal can arrive inside Empieza;
    // connect to it beforehand.
    if (programa.isEmpty()) {
        falla(FaltaProgramaEscaneo());
        return;
    }
    m_proceso = new QProcess(this);
    QProcess *p = m_proceso;
    connect(p, &QProcess::errorOccurred, this, [this, p, falla](QProcess::ProcessError e) {
        // Only a failed start is answered here. After a crash finished comes as well, and
        // answering both would tell the end twice.
        if (e != QProcess::FailedToStart || p != m_proceso)
            return;
        m_proceso = nullptr;
        p->deleteLater();
        falla(QStringLiteral("No se ha podido ejecutar el programa de escaneo ") + p->program());
    });
    connect(p, &QProcess::finished, this, [this, p, fin](int codigo, QProcess::ExitStatus estado) {
        if (p != m_proceso)
            return;
        m_proceso = nullptr;
        // Deletion waits for the event loop, so fin can still read the output of p.
        p->deleteLater();
        fin(estado == QProcess::NormalExit && codigo == 0, *p);
    });
    p->start(programa, args);
}

// --- The list of scanners ------------------------------------------------------------------

BusquedaEscaneres::BusquedaEscaneres(QObject *parent) : ProcesoEscaneo(parent) {}

void BusquedaEscaneres::Empieza()
{
    arranca(
        {QStringLiteral("-L")},
        [this](bool bien, QProcess &p) {
            const QByteArray salida = p.readAllStandardOutput();
            if (!bien) {
                emit Terminada({}, conDetalle(QStringLiteral("El programa de escaneo no ha podido listar los escáneres."),
                                              p.readAllStandardError()));
                return;
            }
            emit Terminada(LeeListaEscaneres(salida), QString());
        },
        [this](const QString &error) { emit Terminada({}, error); });
}

// --- One scan -----------------------------------------------------------------------------------

Escaneo::Escaneo(QObject *parent) : ProcesoEscaneo(parent) {}

void Escaneo::leeProgreso()
{
    if (!proceso())
        return;
    m_errores += proceso()->readAllStandardError();
    // The tool rewrites one line: "Progress: 42.7%".
    static const QRegularExpression progreso(QStringLiteral("Progress:\\s*([0-9]+(?:\\.[0-9]+)?)%"));
    // -1 means no percentage was found, so a real 0 is still reported.
    int ultimo = -1;
    // The whole kept text is searched because a report may arrive split over two reads. The last
    // match wins, its decimals cut: 42.7 gives 42.
    for (auto it = progreso.globalMatch(QString::fromLatin1(m_errores)); it.hasNext();)
        ultimo = int(it.next().captured(1).toDouble());
    if (ultimo >= 0)
        emit Progreso(std::min(ultimo, 100));
    // Only the tail is needed from here on: the last progress and the last message.
    if (m_errores.size() > 4096)
        m_errores = m_errores.right(1024);
}

void Escaneo::Empieza(const QString &dispositivo)
{
    m_errores.clear();
    QStringList args;
    // With no device named, the choice is left to the tool.
    if (!dispositivo.isEmpty())
        args << QStringLiteral("--device-name=") + dispositivo;
    args << QStringLiteral("--format=png") << QStringLiteral("--progress");
    arranca(
        args,
        [this](bool bien, QProcess &p) {
            // Takes what leeProgreso had not read yet, which may include the final error message.
            m_errores += p.readAllStandardError();
            const QByteArray imagen = p.readAllStandardOutput();
            // A normal exit without any bytes still counts as a failed scan.
            if (!bien || imagen.isEmpty()) {
                emit Terminado({}, conDetalle(QStringLiteral("El escáner no ha entregado ninguna imagen."), m_errores));
                return;
            }
            emit Terminado(imagen, QString());
        },
        [this](const QString &error) { emit Terminado({}, error); });
    // There is no process here when the tool is missing; Terminado has already been emitted by
    // then.
    if (QProcess *p = proceso())
        connect(p, &QProcess::readyReadStandardError, this, [this] { leeProgreso(); });
}

} // namespace platform
