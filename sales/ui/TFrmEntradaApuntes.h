#pragma once
// "Introducción de Apuntes en Cuenta de Contacto": one account entry typed or edited with its
// base, VAT, withholding, retention and outlays, its due dates and its side. The opener
// positions DMGeneral.Saldos on the entry (or appends it) and reads the result.

#include "sales/AccountEntry.h"

#include <QDialog>

class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBEditNum;
class DBText;
class QComboBox;
class QLabel;
class QPushButton;
class TDMGeneral;

class TFrmEntradaApuntes : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEntradaApuntes(TDMGeneral &dm, QWidget *parent = nullptr);

    // The side shown: rebinds "Total Apunte".
    void SetTipo(sales::LadoApunte lado);
    sales::LadoApunte Tipo() const;

    // Set by the opener of a new entry.
    QString TipoCuenta, Cuenta;

    void AceptarBtnClick();
    void CancelarBtnClick();
    void VencBtnClick();
    void CostesBtnClick();

    DBDateEdit *FechaEdt = nullptr;
    DBEdit *ConceptoEdt = nullptr;
    QComboBox *TipoApunte = nullptr;
    DBEditNum *ImporteEdt = nullptr;
    DBCheckBox *PagadaChk = nullptr;
    DBEditNum *BaseImponibleEdt = nullptr;
    DBEditNum *IvaEdt = nullptr;
    DBEditNum *ImporteIVAEdt = nullptr;
    DBEditNum *IrpfEdt = nullptr;
    DBEditNum *ImporteIRPFEdt = nullptr;
    DBEditNum *PorRetEdt = nullptr;
    DBEditNum *ImporteRetEdt = nullptr;
    DBEditNum *SuplidosEdt = nullptr;
    QLabel *TotalLbl = nullptr;
    DBText *ContactoLbl = nullptr;
    QLabel *SaldoLbl = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;
    QPushButton *CostesBtn = nullptr;
    QPushButton *VencBtn = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void reject() override;
    void showEvent(QShowEvent *e) override;

private:
    void porcentajeDejado(DBEditNum *porcentaje, DBEditNum *importe, const QString &campoPorcentaje,
                          const QString &campoImporte);
    void bloqueaImportes();
    void muestraTotal();
    void escribeCajas();

    TDMGeneral &m_dm;
};
