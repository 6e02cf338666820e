#pragma once
// "Acerca de Bravonetta...": title and major version, what the program is for, the system,
// the physical memory, the program's date and version, the maker's web site and rights notice.

#include <QDialog>

class QLabel;
class QPushButton;

class TFrmAcerca : public QDialog {
    Q_OBJECT
public:
    // `programPath`: the running program (its date); `tituloPrograma`: the title of the
    // general module's settings.
    TFrmAcerca(const QString &tituloPrograma, const QString &programPath, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Descripcion = nullptr;
    QLabel *WinVer = nullptr;
    QLabel *FreeMem = nullptr;
    QLabel *FechaExeLbl = nullptr;
    QLabel *VersionLbl = nullptr;
    QLabel *WebLbl = nullptr;
    QLabel *Derechos = nullptr;
    QPushButton *AceptarBtn = nullptr;

    // The maker's web address (a setting of the installation: "Acerca/Web").
    static QString WebAddress();
    // Total physical memory in kilobytes (0 when unknown).
    static qint64 PhysicalMemoryKb();

protected:
    void keyPressEvent(QKeyEvent *e) override;
};
