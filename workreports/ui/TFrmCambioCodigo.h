#pragma once
// "Traspaso de Partes de Obra": the reports of one works (all, or those of a date interval)
// moved to another works, or copied there as new reports. Modal; "&Aceptar" runs the transfer
// and closes the dialog.

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TDMGeneral;

namespace workreports {
class CajaObra;
}

class TFrmCambioCodigo : public QDialog {
    Q_OBJECT
public:
    TFrmCambioCodigo(TDMGeneral &dm, QWidget *parent = nullptr);

    workreports::CajaObra *ObraOrigen = nullptr, *ObraDesti = nullptr;
    QCheckBox *FechasChk = nullptr, *BorraOrigenChk = nullptr;
    QLabel *DesdeLbl = nullptr, *HastaLbl = nullptr;
    QDateEdit *DesdeFecha = nullptr, *HastaFecha = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    // "&Aceptar": a destination that cannot receive the reports is told and the dialog stays
    // open; otherwise the question, the transfer and its outcome, and the dialog closes.
    void BitBtn1Click();

private:
    TDMGeneral &m_dm;
};
