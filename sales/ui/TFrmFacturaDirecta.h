#pragma once
// "Factura Directa": a sales invoice written line by line — a proforma, a firm invoice (plain
// numbering or letter series A, B, C) or a rectifying invoice — optionally tied to a client,
// a works and one of its budgets. The lines live in memory until "Facturar" issues the
// invoice (sales/DirectInvoice.h): row, lines and client entry, all or nothing. The same
// window saves again ("Modificar") an invoice loaded into it, converts a loaded proforma into
// a firm invoice, prints the invoice and opens its receipts.

#include "core/ui/TMdiChild.h"
#include "data/EventList.h"
#include "sales/DirectInvoice.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TDMGeneral;
class TEditorNum;

namespace data {
class Field;
class MemTable;
} // namespace data

namespace widgets {
class DocumentWindow;
}

class TFrmFacturaDirecta : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmFacturaDirecta(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmFacturaDirecta() override;

    // Kind, company or rectifying box changed: buttons, number and series of the kind.
    void TipoFactClick();
    void SerieComboChange();
    void ClienteCambiado();
    // The works in the works box: holder lines, client, VAT and its budgets.
    void ObraCambiada();
    void CalculaTotales();
    // A new working line after the last one, or (`antes`) before the current one.
    void NuevaLinea(bool antes);
    void FacturarBtnClick();
    void ImprimirBtnClick();
    void VencBtnClick();
    void NuevaFacturaClick();
    // A new invoice asked for from outside (the main menu, the invoice register) while the
    // window holds a stored one: the window starts a new document, after "¿ Desea crear una
    // nueva factura ?" when it shows lines. False when the user keeps what it shows.
    bool EmpiezaNueva();
    // "Buscar": a new invoice here, and the invoice register (BuscaFacturas).
    void BuscaBtnClick();
    // The invoice register, which stands above this window and opens it, hooks "Buscar" here
    // (sales::WireMainWindow): it shows the invoices of kind `tipo` in `area`.
    static data::EventList<QMdiArea *, TDMGeneral &, const QString &> BuscaFacturas;
    void ConvertirBtnClick();
    // "Presup": a budget of the works, chosen in the cost selection, copied into the lines.
    void FacturaPresupBtnClick();
    void BitBtn1Click();
    // A code typed in the code column: a written line may take the price-base item of that
    // code, after asking; otherwise the code is kept as typed.
    void CodigoTecleado(data::Field &f, const QString &texto);
    // F3 in the lines (or the code cell's button): the material chosen fills the line.
    void BuscaMaterialLinea();

    // Loads the stored invoice `clave` (the invoice register and the client card open invoices
    // through this): its header, lines and notes, saved again by "Modificar". False, with
    // "La factura n/serie No Existe." told, when it is not stored.
    bool CargaFactura(const sales::ClaveFactura &clave);

    // The invoice on screen has been saved and not changed since.
    bool Emitida() const { return m_emitida; }
    // The working lines.
    data::MemTable &Lineas() const { return *m_lineas; }
    // What the header shows, as the issue takes it.
    sales::FacturaDirecta Cabecera() const;
    // The totals as last computed.
    const sales::TotalesFactura &Totales() const { return m_totales; }

    // Header.
    QRadioButton *ProformaRb = nullptr;
    QRadioButton *FirmeRb = nullptr;
    QButtonGroup *TipoFact = nullptr;
    QCheckBox *RectificaChk = nullptr;
    QComboBox *SerieCombo = nullptr;
    QComboBox *EmpresaCombo = nullptr;
    QDateEdit *FechaFraEdt = nullptr;
    QLineEdit *NumFraEdt = nullptr;
    QLineEdit *SerieEdt = nullptr;
    QLineEdit *CodClienteEdt = nullptr;
    QLabel *NomClienteLbl = nullptr;
    QLineEdit *BuscaObras = nullptr;
    QLabel *NombreObraLbl = nullptr;
    QComboBox *FormaPagoCombo = nullptr;
    QComboBox *MonedaCombo = nullptr;
    QToolButton *MonedasBtn = nullptr;
    QLineEdit *RefEdt = nullptr;
    QComboBox *NumPresupCombo = nullptr;
    QToolButton *BuscaSubObraBtn = nullptr;
    QPlainTextEdit *DatosCliente = nullptr;
    QLabel *NumNCFPnl = nullptr;
    QCheckBox *ImprimirDirectoChk = nullptr;
    QToolButton *FichaClienteBtn = nullptr;
    QToolButton *FichaObraBtn = nullptr;

    // Lines.
    DBGrid *FacturaGrd = nullptr;

    // Totals.
    QLabel *SumConceptos = nullptr;
    TEditorNum *PorDescuento = nullptr;
    QLabel *TotDescuento = nullptr;
    QLabel *NetoLbl = nullptr;
    TEditorNum *PorBenInd = nullptr;
    QLabel *TotBenInd = nullptr;
    TEditorNum *PorRetGarantiaEdt = nullptr;
    QLabel *TotRetLbl = nullptr;
    QCheckBox *AntesIvachk = nullptr;
    QLabel *BaseImponible = nullptr;
    TEditorNum *PorIVAEdt = nullptr;
    QLabel *TotIVALbl = nullptr;
    QLabel *BaseExentaLbl = nullptr;
    TEditorNum *CalcRetIRPF = nullptr;
    QLabel *TotRetIRPFLbl = nullptr;
    QLabel *TotalFacturaLbl = nullptr;
    // "Entregado a Cuenta ": the amount on account an invoice holds (shown only then).
    QLabel *EntACtaLbl = nullptr;

    // Buttons.
    QPushButton *FacturarBtn = nullptr;
    QPushButton *ImprimirBtn = nullptr;
    QPushButton *VencBtn = nullptr;
    QPushButton *NuevaFactura = nullptr;
    QPushButton *FacturaPresupBtn = nullptr;
    QPushButton *BuscaBtn = nullptr;
    QPushButton *ConvertirBtn = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *CerrarBtn = nullptr;

    // 0 new invoice, 1 stored invoice (the button reads "Modificar").
    int FacturarTag = 0;
    // After issuing a firm invoice, ask whether to print it.
    bool PreguntaImprimir = true;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void construyeCabecera();
    void construyeTotales();
    void cargaListas();
    void ponNumero(const sales::ClaveFactura &c);
    QString empresa() const;
    // The works code in the works box; empty when none is typed.
    QString obra() const;
    QString tipoActual() const;
    void buscaCliente();
    void buscaObra();
    void eligePresupuesto();
    void borraLinea();
    void numeroEditable(bool on);
    void salirNumero();
    void marcaCambio();
    bool emite(bool preguntar);
    void nuevaFactura();
    void muestraIrpf(double irpf);
    void muestraACuenta(data::Currency aCuenta, const QString &desc);

    TDMGeneral &m_dm;
    widgets::DocumentWindow *m_doc = nullptr;
    std::unique_ptr<data::MemTable> m_lineas;
    std::unique_ptr<data::MemTable> m_memNotas;   // the notes while their editor is open
    sales::TotalesFactura m_totales;
    sales::ClaveFactura m_guardada;   // the stored invoice the window holds
    sales::ClaveFactura m_anterior;   // its key before a change of company
    QString m_notas;
    QString m_tipoGuardado;           // kind of the stored invoice
    data::Currency m_aCuenta;         // its amount on account, and the text of it
    QString m_descACuenta;
    QString m_monedaGuardada;         // its currency and the rate it was issued at
    double m_valorGuardado = 0;
    bool m_emitida = false;
    bool m_cambiada = false;
    bool m_cargando = false;
    bool m_numeroTecleado = false;
    bool m_insertando = false;
    bool m_desdeEmpresa = false;
};

// Makes the window once (or brings it forward) for a new invoice: `rectificativa` ticks the
// rectifying box, `tipo` 0 proforma, 1 firm invoice. True once shown.
bool MuestraFacturaDirecta(QMdiArea *area, TDMGeneral &dm, bool rectificativa, int tipo);

// Opens the invoice on which dm.Facturas stands in the window, as the invoice register and
// the client card do: certification invoices and others not written here open nothing, nor
// an administration invoice without lines (`registroDirectas`: the register's "Directas" tab,
// from which letter-series invoices open too).
void AbreFactura(QMdiArea *area, TDMGeneral &dm, bool registroDirectas = false);

extern QPointer<TFrmFacturaDirecta> FrmFacturaDirecta;
