#pragma once
// "Creación de Factura de Compra": the data of one supplier invoice before supply lines are
// attached to it. The caller fills it, shows it modally and reads it back after OK; the dialog
// itself writes nothing. The IRPF and VAT amounts and the total follow the base and the
// percentages (each amount in cents) and may be typed over.

#include "purchasing/Suministros.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDMGeneral;
class TEditorNum;

class TFrmFacturaCompra : public QDialog {
    Q_OBJECT
public:
    explicit TFrmFacturaCompra(TDMGeneral &dm, QWidget *parent = nullptr);

    QLineEdit *ProveedorEdt = nullptr, *NumeroEdt = nullptr, *ConceptoEdt = nullptr;
    QLabel *NombreProveedorLbl = nullptr, *CosteLbl = nullptr;
    QToolButton *ProveedorBtn = nullptr, *ObraBtn = nullptr;
    QDateEdit *FechaEdt = nullptr;
    QComboBox *ObraBox = nullptr, *EmpresaBox = nullptr;
    QPushButton *CosteBtn = nullptr, *VencBtn = nullptr, *AceptarBtn = nullptr, *CancelarBtn = nullptr;
    TEditorNum *BaseEdt = nullptr, *IrpfPctEdt = nullptr, *IrpfEdt = nullptr, *IvaPctEdt = nullptr, *IvaEdt = nullptr,
               *TotalEdt = nullptr;
    QCheckBox *ApunteChk = nullptr;
    QLabel *EmpresaLbl = nullptr;

    // The caller's values (the supplier read-only unless `proveedorEditable`).
    void Rellena(const purchasing::FacturaProveedor &f, bool proveedorEditable);
    // What the dialog holds now (after OK: what the user accepted).
    purchasing::FacturaProveedor Factura();

    // The invoice amounts from the base and the percentages.
    void CalculaImportes();
    // "&Aceptar": an empty or unknown supplier, or an amount that is no number, keeps the
    // dialog open with its message.
    void Aceptar();
    // "Coste ": the cost chapters of the works.
    void EligeCoste();

private:
    void muestraProveedor();
    TDMGeneral &m_dm;
    QString m_presupuesto, m_capitulo;
};

namespace purchasing {
// The cost-chapter choice of a works ("C" mode, items hidden, works panel shown), set by the cost
// windows' wiring: true when a chapter was chosen (left in TDMGeneral::CostePresup, CosteCap,
// CosteDesc). Without it the dialog's "Coste " button stays disabled.
extern std::function<bool(QWidget *parent, TDMGeneral &dm, const QString &obra)> EligeCapituloCoste;
} // namespace purchasing
