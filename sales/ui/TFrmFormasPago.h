#pragma once
// "Mantenimiento de Formas de Pago": one payment method at a time of the general module's
// FormaPago: its due-date terms, accounting account and bank account. Typing a code finds
// that method or starts a new one (the code rule of the table).

#include "core/ui/TMdiChild.h"

#include <QPointer>

class DBCheckBox;
class BarraEstadoDatos;
class DBComboBox;
class DBEdit;
class DBEditNum;
class QPushButton;
class TDMGeneral;


class TFrmFormasPago : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmFormasPago(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmFormasPago() override;

    DBEdit *CodigoEdt = nullptr;
    QPushButton *BuscaBtn = nullptr;
    DBEdit *NombreEdt = nullptr;
    DBEditNum *NumVtosEdt = nullptr;
    DBEditNum *DiasIniEdt = nullptr;
    DBEditNum *DiasEdt = nullptr;
    DBCheckBox *VtoMesChk = nullptr;
    DBEdit *CuentaContableEdt = nullptr;
    DBEdit *BancoEdt = nullptr;
    DBEdit *SucursalEdt = nullptr;
    DBEdit *DcEdt = nullptr;
    DBEdit *CCCEdt = nullptr;
    QPushButton *VerificNumCCBtn = nullptr;
    DBComboBox *IBANPaisEdt = nullptr;
    DBEdit *IBANDCEdt = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;

    void BuscaFormasPagoClick();
    void VerificNumCCBtnClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TDMGeneral &m_dm;
};

extern QPointer<TFrmFormasPago> FrmFormasPago;
