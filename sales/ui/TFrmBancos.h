#pragma once
// "Mantenimiento de Bancos": one bank at a time of the general module's Bancos, with its
// account code check. Its code box finds a bank through the look-up dialog (F3, Ctrl+B, the
// main window's search button).

#include "core/ui/TMdiChild.h"

#include <QPointer>

class BarraEstadoDatos;
class DBComboBox;
class DBEdit;
class QPushButton;
class TDMGeneral;


class TFrmBancos : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmBancos(TDMGeneral &dm, QWidget *parent = nullptr);

    DBEdit *CodigoEdt = nullptr;
    QPushButton *BuscaBtn = nullptr;
    DBEdit *NombreEdt = nullptr;
    DBEdit *BancoEdt = nullptr;
    DBEdit *SucursalEdt = nullptr;
    DBEdit *DcEdt = nullptr;
    DBEdit *CCCEdt = nullptr;
    QPushButton *VerificaCCCBtn = nullptr;
    DBComboBox *IBANPaisEdt = nullptr;
    DBEdit *IBANDCEdt = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;

    void BuscaBancoClick();
    void VerificaCCCBtnClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TDMGeneral &m_dm;
};

extern QPointer<TFrmBancos> FrmBancos;
