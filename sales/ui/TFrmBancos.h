#pragma once
// "Mantenimiento de Bancos": one bank at a time of the general module's Bancos, with its
// account code check. Its code box finds a bank through the look-up dialog (F3, Ctrl+B, the
// main window's search button).

#include "core/ui/TMdiChild.h"

#include <QPointer>

class BankAccountBox;
class BarraEstadoDatos;
class DBComboBox;
class DBEdit;
class QPushButton;
class TDMGeneral;
namespace widgets {
class MaintenanceWindow;
}

class TFrmBancos : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmBancos(TDMGeneral &dm, QWidget *parent = nullptr);

    DBEdit *CodigoEdt = nullptr;
    QPushButton *BuscaBtn = nullptr;
    DBEdit *NombreEdt = nullptr;
    BankAccountBox *CuentaBancaria = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;
    widgets::MaintenanceWindow *Mantenimiento = nullptr;

    void BuscaBancoClick();
    void VerificaCCCBtnClick();
};

extern QPointer<TFrmBancos> FrmBancos;
