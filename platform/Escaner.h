#pragma once
// The scanners of this computer, through the system's scanning tool: on Linux SANE's
// command-line program "scanimage", looked up on PATH when it is needed. Both the list of
// scanners and a scan run as separate processes: the program keeps answering while a scanner
// warms up or a page goes through, and the user may stop either at any time.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace platform {

// One scanner as the scanning tool names it: the device to ask for, and the make and model
// to show.
struct Escaner {
    QString dispositivo;
    QString nombre;
};

// The scanning tool's full path; empty when it is not installed.
QString ProgramaEscaneo();
// What the user is told when the scanning tool is not installed.
QString FaltaProgramaEscaneo();

// The scanners found in the output of "scanimage -L" (lines "device `X' is a Y").
QList<Escaner> LeeListaEscaneres(const QByteArray &salida);

// One run of the scanning tool, the part the list and the scan share: started, watched, and
// stopped (killed and forgotten: nothing is told after Cancela).
class ProcesoEscaneo : public QObject {
    Q_OBJECT
public:
    ~ProcesoEscaneo() override;
    void Cancela();
    bool EnMarcha() const;

protected:
    explicit ProcesoEscaneo(QObject *parent);
    // Runs the tool with `args`. `fin` gets its end (true for a normal exit with code 0) and
    // the process, to read; `falla` the message when the tool is missing or does not start.
    void arranca(const QStringList &args, std::function<void(bool bien, QProcess &p)> fin,
                 std::function<void(const QString &error)> falla);
    QProcess *proceso() const { return m_proceso; }

private:
    QProcess *m_proceso = nullptr;
};

// The list of scanners, asked of the scanning tool. Terminada comes once, with the scanners
// found and an error text (empty when the tool answered); never after Cancela.
class BusquedaEscaneres : public ProcesoEscaneo {
    Q_OBJECT
public:
    explicit BusquedaEscaneres(QObject *parent = nullptr);
    void Empieza();

signals:
    void Terminada(const QList<platform::Escaner> &escaneres, const QString &error);
};

// One page from scanner `dispositivo`, as a PNG picture. Progreso tells the percentage the
// tool reports; Terminado comes once, with the picture or an error text; never after Cancela.
class Escaneo : public ProcesoEscaneo {
    Q_OBJECT
public:
    explicit Escaneo(QObject *parent = nullptr);
    void Empieza(const QString &dispositivo);

signals:
    void Progreso(int porcentaje);
    void Terminado(const QByteArray &imagen, const QString &error);

private:
    void leeProgreso();

    QByteArray m_errores;
};

} // namespace platform
