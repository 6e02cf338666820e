#pragma once
// "Actualización de Precios de Partes de Obra": the cost and sale prices of the lines of the
// reports not invoiced yet, of one works or of every works, within a date interval, re-priced
// by kind (labour, materials, subcontracts) from the cards or by a percentage. Modal;
// "&Aceptar" runs the update and closes the window. The percentages, the type of update and
// the report type are kept for the next use.

#include <QDialog>

class DateEdit;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TDMGeneral;

namespace workreports {
class CajaObra;
}

class TFrmActualizaPrecios : public QDialog {
    Q_OBJECT
public:
    TFrmActualizaPrecios(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmActualizaPrecios() override;

    workreports::CajaObra *BuscaObras = nullptr;
    QCheckBox *TodasChk = nullptr, *lTotSubObrasChk = nullptr;
    QComboBox *NumPresupCombo = nullptr, *TipoParteCombo = nullptr, *TipoActCombo = nullptr;
    QLabel *DBText1 = nullptr;
    DateEdit *DesdeFechaEdt = nullptr, *HastaFechaEdt = nullptr;
    QCheckBox *ManoObraChk = nullptr, *MaterialesChk = nullptr, *IndustrialesChk = nullptr;
    QDoubleSpinBox *PorManoObra = nullptr, *PorMateriales = nullptr, *PorIndustriales = nullptr;
    QCheckBox *PrecioCosteChk = nullptr, *PrecioVentaChk = nullptr, *SoloPreciosaCeroChk = nullptr;
    QProgressBar *Progreso = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    // "&Aceptar": refusals keep the window open; the update closes it.
    void BitBtn1Click();

private:
    void obraCambiada();
    void habilita();
    TDMGeneral &m_dm;
};
