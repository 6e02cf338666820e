#pragma once
// The account-extract listing frame (report types 10 suppliers, 11 clients, 16 extracts of the
// account kind chosen in it): a range of accounts, optionally one payment method, one company
// and (suppliers) one contact category; each account's balance before the start date and up to
// its last entry, with its entries from the start date.

#include "reports/ui/TFrameListado.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;

class TFrameListExtractos : public TFrameListado {
    Q_OBJECT
public:
    explicit TFrameListExtractos(QWidget *parent = nullptr);

    QLabel *ClienteLbl = nullptr;
    QGroupBox *TipoCuentaGrp = nullptr;   // type 16 only
    QComboBox *TipoCuentaCombo = nullptr; // "Proveedores", "Clientes"
    QDateEdit *DesdeFecha = nullptr, *HastaFecha = nullptr;
    QLineEdit *DesdeEdt = nullptr, *HastaEdt = nullptr;
    QLabel *NomDesde = nullptr, *NomHasta = nullptr;
    QProgressBar *ProgresCalcul = nullptr;
    QCheckBox *FormaPagoChk = nullptr;
    QComboBox *FormaPagoCombo = nullptr;
    QCheckBox *SaldoNoCeroChk = nullptr;
    QComboBox *EmpresaCombo = nullptr;
    QGroupBox *CategoriaGrp = nullptr;
    QCheckBox *CategoriaChk = nullptr;
    QComboBox *CategoriaCombo = nullptr;

    // True when the frame lists suppliers (types 10, and 16 with "Proveedores" chosen).
    bool Proveedores() const;
    void Inicia() override;
    void Accion(int tag) override;

private:
    void cargaCodigos();
};
