#pragma once
// "Cambio de aplicación de IVA a Clientes": every client whose default VAT rate is the old
// rate typed here takes the company's rate the caller chose (general or reduced).

#include <QDialog>

class QLineEdit;
class QPushButton;
class TDMGeneral;
class TEditorNum;

class TFrmCambioIVA : public QDialog {
    Q_OBJECT
public:
    // `campo`: "IVAGENERAL" or "IVAREDUCID" of the current company.
    TFrmCambioIVA(TDMGeneral &dm, const QString &campo, QWidget *parent = nullptr);

    TEditorNum *IvaViejoEdt = nullptr;
    QLineEdit *dbIVAGeneral = nullptr;
    QPushButton *AplicarBtn = nullptr;

    void AplicarClick();

private:
    TDMGeneral &m_dm;
    double m_nuevo = 0;
};
