#pragma once
// "Impresión de relación de Facturas": what a relation of invoices and the register's filter
// select — company, kind, dates, client, works and budget — and the order of the list.

#include "sales/InvoiceRegister.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TDMGeneral;

class TFrmParamRelFacturas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmParamRelFacturas(TDMGeneral &dm, QWidget *parent = nullptr);

    // Fills the dialog as the register shows: its company (the panel only when one company is
    // shown), the year's dates and the kind of its tab.
    void Rellena(const sales::SeleccionRegistro &registro);
    // What the user chose.
    sales::ParametrosRelacion Parametros() const;

    void ObraCambiada();
    void BuscaObra();
    void BuscaPresupuesto();
    void ClienteCambiado();
    void BuscaCliente();

    QWidget *EmpresaPnl = nullptr;
    QComboBox *EmpresaComboParam = nullptr;
    QComboBox *TipoFraCombo = nullptr;
    QDateEdit *DesdeFechaEdt = nullptr;
    QDateEdit *HastaFechaEdt = nullptr;
    QLineEdit *CodClienteEdt = nullptr;
    QLabel *NomClienteLbl = nullptr;
    QLineEdit *BuscaObras = nullptr;
    QLabel *NombreObra = nullptr;
    QComboBox *NumPresupCombo = nullptr;
    QToolButton *BuscaBtn = nullptr;
    QButtonGroup *TipoOrdenGrp = nullptr;

private:
    TDMGeneral &m_dm;
};
