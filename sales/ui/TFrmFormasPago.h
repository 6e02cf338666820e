#pragma once
// "Mantenimiento de Formas de Pago": one payment method at a time of the general module's
// FormaPago: its due-date terms, accounting account and bank account. Typing a code finds
// that method or starts a new one (the code rule of the table).

#include "core/ui/TMdiChild.h"

#include <QPointer>

class BankAccountBox;
class BarraEstadoDatos;
class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBEditNum;
class QPushButton;
class TDMGeneral;
namespace widgets {
class MaintenanceWindow;
}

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
    BankAccountBox *CuentaBancaria = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;
    widgets::MaintenanceWindow *Mantenimiento = nullptr;

    void BuscaFormasPagoClick();
    void VerificNumCCBtnClick();
};

extern QPointer<TFrmFormasPago> FrmFormasPago;
