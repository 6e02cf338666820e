#pragma once
// The re-pricing dialog: a material card's current prices, or a worker's current hourly
// prices, carried into the lines of the work reports not yet invoiced, for a range of dates
// (purchasing/ActualizaPrecios.h does the work).

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TDMGeneral;

class TFrmActualizaMateriales : public QDialog {
    Q_OBJECT
public:
    TFrmActualizaMateriales(TDMGeneral &dm, const QString &codigo, bool personal, QWidget *parent = nullptr);

    QListWidget *PartesLst = nullptr;
    QCheckBox *CosteChk = nullptr, *VentaChk = nullptr, *SoloCerosChk = nullptr;
    QDateEdit *DesdeEdt = nullptr, *HastaEdt = nullptr;
    QProgressBar *Gauge = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    // "&Aceptar": false while the dialog stays open (no price kind chosen).
    bool Ejecuta();

private:
    TDMGeneral &m_dm;
    QString m_codigo;
    bool m_personal;
};

namespace purchasing {
// The dialog for material `codigo`, or for worker `codigo` with `personal`, shown modally.
bool MuestraActualizaMateriales(TDMGeneral &dm, const QString &codigo, bool personal, QWidget *parent = nullptr);
} // namespace purchasing
