#pragma once
// TFrmEmiteCert, "Emisión de Certificación": closes the open certification of a budget of
// the current works and bills it with a firm invoice or a proforma, the client's account
// entry and the issued mark (certifications/EmisionCertificacion.h holds the rules). One
// instance, an MDI child of the main window (MuestraEmiteCert).

#include "certifications/EmisionCertificacion.h"
#include "core/ui/TMdiChild.h"
#include "works/TDMObra.h"

#include <QPointer>
#include <functional>

class DBDateEdit;
class DBGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDMGeneral;
class TFrmModCabFra;

class TFrmEmiteCert : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmEmiteCert(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmEmiteCert() override;

    // Binds the window to the works module `obra` (activation): labels, grid, budgets.
    void Enlaza(TDMObra *obra);
    TDMObra *DMObra() const { return m_obra; }

    // --- Window state ----------------------------------------------------------------------
    QString CodigoObra;
    double PorIVA = 0, PorRetencion = 0, PorIRPF = 0, PorBenInd = 0, PorDescuento = 0;
    double ValorCambio = 1;
    QString Moneda;
    bool ExentaIVA = false;
    double ImporteACuenta = 0;
    QString DescACuenta;
    certifications::Preparacion Preparada;

    // --- Components ------------------------------------------------------------------------
    QLabel *NumeroObraLbl = nullptr, *DenominacionObraLbl = nullptr, *NumPresupLbl = nullptr;
    QToolButton *FichaObraBtn = nullptr, *BuscaBtn = nullptr, *BuscaClienteBtn = nullptr;
    QComboBox *PresupCombo = nullptr;
    DBGrid *ResumenCert = nullptr;
    DBDateEdit *FechaCierreEdt = nullptr, *FechaFraEdt = nullptr;
    QCheckBox *LiquidaChk = nullptr, *GenerarApuntChk = nullptr;
    QRadioButton *ProformaRb = nullptr, *FirmeRb = nullptr;
    QLineEdit *NumFraEdt = nullptr, *SerieEdt = nullptr, *CodClienteEdt = nullptr;
    QLabel *NomClienteLbl = nullptr;
    QPlainTextEdit *DatosCliente = nullptr;
    QComboBox *EmpresaCombo = nullptr, *FormaPagoCombo = nullptr;
    QPushButton *FacturarBtn = nullptr, *GuardarCertBtn = nullptr, *ImportesBtn = nullptr, *CerrarBtn = nullptr,
                *ImprimirBtn = nullptr;

    // --- Commands --------------------------------------------------------------------------
    // The budget chosen: prepares its open certification.
    void PresupComboChange();
    void BuscaBtnClick();
    void TipoFactClick();
    void ClienteCambiado();
    void BuscaClienteClick();
    // Double click on a summary row: its amount from its own quantities.
    void RecalculaClick();
    // "Importes": the invoice-data dialog; false when cancelled.
    bool ImportesClick();
    void GuardarCertBtnClick();
    void FacturarBtnClick();
    void FichaObraBtnClick();

    QString PresupuestoElegido() const;
    bool Firme() const;

    // The invoice-data dialog is shown through this (tests fill it instead of running it).
    std::function<int(TFrmModCabFra &dialogo)> EjecutaDatosFactura;
    // Prints the invoice just issued (empresa, serie, número, tipo, obra, presupuesto).
    static std::function<void(const QString &, const QString &, const QString &, const QString &, const QString &,
                              const QString &, QWidget *)>
        ImprimeFactura;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void construye();
    void cargaPresupuestos();
    void cargaEmpresas();
    void cargaFormasPago();
    void proponeNumero();
    void muestraDatosObra();
    void estadoTabCert();
    certifications::DatosEmision datos() const;
    void desenlaza();

    TDMGeneral &m_dm;
    QPointer<TDMObra> m_obra;
    bool m_cargando = false;
    QString m_numeroPropuesto;
};

// The issue window made or brought forward last (null when none is alive).
extern QPointer<TFrmEmiteCert> FrmEmiteCert;

// Opens the issue window on the works module `obra` inside `area`.
TFrmEmiteCert *MuestraEmiteCert(QMdiArea *area, TDMGeneral &dm, TDMObra *obra);
