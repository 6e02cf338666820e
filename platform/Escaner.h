#pragma once
// The scanners of this computer, through the system's scanning tool: on Linux SANE's
// command-line program "scanimage", looked up on PATH when it is needed. Both the list of
// scanners and a scan run as separate processes: the program keeps answering while a scanner
// warms up or a page goes through, and the user may stop either at any time.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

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

// The list of scanners, asked of the scanning tool. Terminada comes once, with the scanners
// found and an error text (empty when the tool answered); never after Cancela.
class BusquedaEscaneres : public QObject {
    Q_OBJECT
public:
    explicit BusquedaEscaneres(QObject *parent = nullptr);
    ~BusquedaEscaneres() override;
    void Empieza();
    void Cancela();
    bool EnMarcha() const;

signals:
    void Terminada(const QList<platform::Escaner> &escaneres, const QString &error);

private:
    QProcess *m_proceso = nullptr;
};

// One page from scanner `dispositivo`, as a PNG picture. Progreso tells the percentage the
// tool reports; Terminado comes once, with the picture or an error text; never after Cancela.
class Escaneo : public QObject {
    Q_OBJECT
public:
    explicit Escaneo(QObject *parent = nullptr);
    ~Escaneo() override;
    void Empieza(const QString &dispositivo);
    void Cancela();
    bool EnMarcha() const;

signals:
    void Progreso(int porcentaje);
    void Terminado(const QByteArray &imagen, const QString &error);

private:
    void leeProgreso();

    QProcess *m_proceso = nullptr;
    QByteArray m_errores;
};

} // namespace platform
