#pragma once
// "Recálculo de Saldos Iniciales": the opening balances of a range of suppliers for one
// company and year.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TDMGeneral;

class TFrmRecSaldoInicial : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRecSaldoInicial(TDMGeneral &dm, QWidget *parent = nullptr);

    void AceptarBtnClick();

    QSpinBox *AnyEdt = nullptr;
    QComboBox *EmpresaCombo = nullptr;
    QLineEdit *DesdeEdt = nullptr;
    QLineEdit *HastaEdt = nullptr;
    QLabel *DesdeNomLbl = nullptr;
    QLabel *HastaNomLbl = nullptr;

private:
    void codigoTecleado(QLineEdit *edt, QLabel *nombre);

    TDMGeneral &m_dm;
};
