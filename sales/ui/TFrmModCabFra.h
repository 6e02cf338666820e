#pragma once
// "Cambiar Datos de Factura": the header of an issued sales invoice. The holder, date,
// payment method and notes edit the current row of the general module's Facturas; the
// amounts and percentages are loaded by the caller, recomputed live and read back after OK.

#include "data/Currency.h"
#include "sales/InvoiceHeaderChange.h"

#include <QDialog>
#include <QPointer>

class DBDateEdit;
class DBEdit;
class DBLookupCombo;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class TDMGeneral;
class TEditorNum;

class TFrmModCabFra : public QDialog {
    Q_OBJECT
public:
    explicit TFrmModCabFra(TDMGeneral &dm, QWidget *parent = nullptr);

    void Carga(const DatosCabeceraFactura &d);
    // The values as the dialog holds them; the base as last computed.
    DatosCabeceraFactura Resultado() const;
    // The certification issue shows the dialog without the client group.
    void OcultaCliente();

    // Recomputes the totals (any change of a figure).
    void Calcula();

    QGroupBox *ClienteGrp = nullptr;
    DBEdit *CodClienteEdt = nullptr;
    QLabel *NomClienteLbl = nullptr;
    DBDateEdit *FechaFraEdt = nullptr;
    QLineEdit *NumFraEdt = nullptr;
    QLineEdit *SerieEdt = nullptr;
    DBLookupCombo *FormaPagoCombo = nullptr;
    TEditorNum *BaseImpEdt = nullptr;
    TEditorNum *EntACtaEdt = nullptr;
    QLineEdit *EntActaDescEdt = nullptr;
    TEditorNum *PorDescuento = nullptr;
    QLabel *TotDescuento = nullptr;
    TEditorNum *PorBenInd = nullptr;
    QLabel *TotBenInd = nullptr;
    QCheckBox *RetIVAChk = nullptr;
    TEditorNum *PorRetGarantiaEdt = nullptr;
    QLabel *totRetLbl = nullptr;
    TEditorNum *PorIVAEdt = nullptr;
    QLabel *BaseIVALbl = nullptr;
    QLabel *TotIvaLbl = nullptr;
    QCheckBox *ExentaIVAChk = nullptr;
    TEditorNum *PorIRPFEdt = nullptr;
    QLabel *BaseIRPFLbl = nullptr;
    QLabel *TotIRPFLbl = nullptr;
    QLabel *TotFacturaLbl = nullptr;
    QComboBox *MonedaCombo = nullptr;
    TEditorNum *ValorCambioEdt = nullptr;
    DBEdit *NotasEdt = nullptr;

protected:
    void accept() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void clienteCambiado();
    // The figures that make the base are still those loaded from a stored invoice.
    bool baseComoGuardada() const;
    TDMGeneral &m_dm;
    DatosCabeceraFactura m_cargado;
    data::Currency m_base;
    data::Currency m_suplidos;
    bool m_cargando = false;
};

// "&Cambiar Datos de la Factura...": the dialog on the current row of dm.Facturas; on OK the
// invoice takes the new header and holder (sales/InvoiceHeaderChange.h). A locked invoice is
// refused before the dialog opens. False when cancelled or refused.
bool CambiaDatosFactura(TDMGeneral &dm, QWidget *parent);
