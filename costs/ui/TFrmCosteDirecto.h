#pragma once
// "Inserción de Coste de Obra": a direct cost of the works, or any entry of the cost window,
// edited in place. Its controls are bound to the cost window's current entry; the window posts
// or cancels it after the dialog closes.

#include <QDialog>

class DBEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TDMGeneral;

namespace data {
class Dataset;
}

class TFrmCosteDirecto : public QDialog {
    Q_OBJECT
public:
    // `facturas`: the entry being edited; `capitulo`: the chapter text of the cost window's
    // current cost row.
    TFrmCosteDirecto(TDMGeneral &dm, data::Dataset &facturas, const QString &capitulo, QWidget *parent = nullptr);

    // Leaving the supplier box: the code padded and checked, the supplier's name shown. False
    // (told, "El proveedor no existe") when the code is no supplier: both boxes are emptied.
    bool CompruebaProveedor();
    // Shows the budget and chapter boxes (double click on the chapter).
    void MuestraCapitulo();
    void BuscaProveedor();
    // Ctrl+F10 in an amount box: the calculator on the box's value, which it writes back.

    QLabel *ObraLbl = nullptr;
    QLabel *CapituloLbl = nullptr;
    QWidget *ClavesPanel = nullptr;
    DBEdit *NumPreEdt = nullptr;
    DBEdit *CapEdt = nullptr;
    QWidget *FechaEdt = nullptr;
    DBEdit *ProveedorEdt = nullptr;
    QLineEdit *NombreProveedorEdt = nullptr;
    QWidget *ConceptoEdt = nullptr;
    QWidget *ImporteEdt = nullptr;
    QWidget *IvaEdt = nullptr;
    QWidget *IrpfEdt = nullptr;
    QLabel *TotalLbl = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void accept() override;

private:
    void muestraTotal();

    TDMGeneral &m_dm;
    data::Dataset &m_facturas;
};
