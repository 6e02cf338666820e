#pragma once
// "Precios por Proveedor": the price list of one material, one row per supplier, with the
// material's main supplier and, for the row chosen, what that supplier has supplied of the
// material and at what average prices. Opened on a material by MuestraPreciosProveedor.

#include "core/ui/TMdiChild.h"

#include <QPointer>

class DBEdit;
class DBGrid;
class QLabel;
class QMdiArea;
class TDMGeneral;

class TFrmPreusProveedor : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmPreusProveedor(TDMGeneral &dm, QWidget *parent = nullptr);

    DBEdit *ProveedorEdt = nullptr;     // the material's main supplier
    QLabel *NomProveedorLbl = nullptr;
    DBGrid *PreciosGrd = nullptr;
    QLabel *TotalUdsLbl = nullptr;
    QLabel *MedioCosteLbl = nullptr;
    QLabel *MedioVentaLbl = nullptr;

    // The main supplier's row, on creation and on every activation.
    void FilaProveedorPrincipal();
    // The supply figures of the row chosen.
    void CalculaSuministros();
    void ProveedorEdtExit();
    // The grid's supplier box was left with `text`.
    void ProveedorGridExit(const QString &text);
    void BuscaProveedorGrid();

protected:
    bool event(QEvent *e) override;

private:
    void actualizaNombre();

    TDMGeneral &m_dm;
};

extern QPointer<TFrmPreusProveedor> FrmPreusProveedor;

// Shows the one prices window in `area` on the material `codigo` (empty: the current one).
// An unknown code is said and the window closes. Always true.
bool MuestraPreciosProveedor(QMdiArea *area, TDMGeneral &dm, const QString &codigo);
