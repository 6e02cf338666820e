#pragma once
// "Seleccionar Origen": where a picture comes from. The scanners the system's scanning tool
// offers (platform/Escaner.h) are listed as they are found, without holding up the program; a
// picture file is always offered too. A missing scanning tool, or a scanner-less computer, is
// said in the dialog.

#include "platform/Escaner.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class ScannerSourceDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScannerSourceDialog(QWidget *parent = nullptr);

    QListWidget *OrigenesLst = nullptr;
    QLabel *EstadoLbl = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    // After "&Aceptar": a picture file was chosen rather than a scanner.
    bool EsFichero() const;
    // After "&Aceptar": the scanner chosen (empty for a file).
    platform::Escaner Escaner() const;
    // The list of scanners is still being asked for.
    bool Buscando() const;

    static QString TextoFichero() { return QStringLiteral("Fichero de imagen..."); }

private:
    void escaneresEncontrados(const QList<platform::Escaner> &escaneres, const QString &error);

    platform::BusquedaEscaneres *m_busqueda = nullptr;
    QList<platform::Escaner> m_escaneres;
    bool m_elegido = false;   // the user picked a row before the scanners were found
};
