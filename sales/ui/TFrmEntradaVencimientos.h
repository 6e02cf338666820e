#pragma once
// "Entrada de Vencimientos de Factura": the due dates of the entry under DMGeneral.Saldos,
// edited in a grid or made at once from its pop-up menu.

#include "sales/AccountEntry.h"

#include <QDialog>

class DBGrid;
class DBEditNum;
class QComboBox;
class QMenu;
class QPushButton;
class TDMGeneral;

class TFrmEntradaVencimientos : public QDialog {
    Q_OBJECT
public:
    // `lado` is the side whose amount the entry shows ("Total Apunte").
    TFrmEntradaVencimientos(TDMGeneral &dm, sales::LadoApunte lado, QWidget *parent = nullptr);
    ~TFrmEntradaVencimientos() override;

    // The pop-up entry of kind `tipo` (0, 30, 60, 90, -1).
    void Genera(int tipo);
    void AceptarBtnClick();

    QComboBox *ApunteTipo = nullptr;
    DBEditNum *ImporteEdt = nullptr;
    DBGrid *VencimientoGrd = nullptr;
    QMenu *GeneraMenu = nullptr;
    QPushButton *AceptarBtn = nullptr;

protected:
    void reject() override;

private:
    TDMGeneral &m_dm;
    sales::LadoApunte m_lado;
};
