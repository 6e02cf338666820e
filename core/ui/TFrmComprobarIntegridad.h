#pragma once
// "Comprobación de Integridad de Datos": the user ticks the groups of repairs and runs them.

#include <QDialog>

#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace data {
class Connection;
class Dataset;
}

class TFrmComprobarIntegridad : public QDialog {
    Q_OBJECT
public:
    // `datasets`: the general data module's table datasets in its component order.
    TFrmComprobarIntegridad(std::vector<data::Dataset *> datasets, data::Connection &general,
                            QWidget *parent = nullptr);

    QGroupBox *OpcionesGrp = nullptr;
    QCheckBox *ContactosChk = nullptr;
    QCheckBox *PartesChk = nullptr;
    QCheckBox *FacturasChk = nullptr;
    QCheckBox *ConfiguracionChk = nullptr;
    QCheckBox *ObrasChk = nullptr;
    QCheckBox *InventarioChk = nullptr;
    QCheckBox *DetParteschk = nullptr;
    QLabel *TipoProcesoLbl = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Animate = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *NomObraLbl = nullptr;
    QLabel *LineaDetalleLbl = nullptr;
    QTimer *TimerAnimate = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelBtn = nullptr;

    void AceptarBtnClick();
    void TimerAnimateTimer();

private:
    std::vector<data::Dataset *> m_datasets;
    data::Connection &m_general;
    int m_frame = 1;
};
