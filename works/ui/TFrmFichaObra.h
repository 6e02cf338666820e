#pragma once
// "Ficha de Obra": the descriptive data of one open works (its works card FITPRE.DBF, the
// safety plan, subcontracts and closing concepts), an MDI child owned by the works'
// navigator and bound to the works' module by EnlazarFichaObra. One card window at a time,
// re-bound to whichever works asks for it. Double-clicking the works code on the base card
// ("0000") changes the works' code everywhere (works/CambioCodigoObra).

#include "core/ui/TMdiChild.h"

#include <QPointer>

class DBGrid;
class DBText;
class FormBinding;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TDMGeneral;
class TDMObra;

class TFrmFichaObra : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmFichaObra(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmFichaObra() override;

    QPointer<TDMObra> DMObra;
    QString CarpetaObra;

    // Header.
    QLabel *NUMP = nullptr;
    QLabel *NUMERO = nullptr;
    QLineEdit *DENOM = nullptr;
    QDateEdit *DATAP = nullptr;
    // Client panel.
    QLineEdit *NOM1 = nullptr, *NOM2 = nullptr, *NIF1 = nullptr, *NIF2 = nullptr, *DIR = nullptr, *CP = nullptr,
              *POBLACIO = nullptr, *TELEF1 = nullptr, *TELEF2 = nullptr, *EMAIL = nullptr;
    QComboBox *TipoObraGrp = nullptr;
    QToolButton *BuscaClientesBtn = nullptr;
    QToolButton *AddClientBtn = nullptr;
    QToolButton *FichaClienteBtn = nullptr;
    QToolButton *BorraDatosCliBtn = nullptr;
    QTabWidget *Paginas = nullptr;
    // Works page.
    QLineEdit *OBRA = nullptr, *EMPLA = nullptr, *TERM = nullptr, *DUROBRA = nullptr, *TotalSupEdt = nullptr,
              *NumVivEdt = nullptr;
    QDateEdit *DATENT = nullptr, *DATAPRINI = nullptr, *DATAACC = nullptr;
    QCheckBox *ACEPT = nullptr;
    QComboBox *TipoFactCombo = nullptr;
    QToolButton *DetalleSupBtn = nullptr;
    QLabel *ImportePresupLbl = nullptr;
    // The amount's caption: "Total OBRA " on the base card, "Total Presupuesto" on a budget's.
    QLabel *ImporteCaptionLbl = nullptr;
    // "Acceso a Ficha Base en Partes" (ACCBASE of the base card) and the conversion of the
    // works' blank work reports to the base card, both on the base card only.
    QCheckBox *FichaBaseChkObra = nullptr;
    QPushButton *ConvertBtn = nullptr;
    // Technical page.
    QLineEdit *CodiPersonal = nullptr, *ARQ = nullptr, *TELARQ = nullptr, *DIRARQ = nullptr, *APAR = nullptr,
              *TELAPAR = nullptr, *DIRAPAR = nullptr, *LICMUN = nullptr;
    QDateEdit *FECINI = nullptr, *FECFIN = nullptr;
    DBText *NomPersonal = nullptr;   // the person in charge's full name
    QToolButton *BuscaPersonalBtn = nullptr;
    // Subcontracts, safety plan, percentages.
    DBGrid *SubContratosGrid = nullptr;
    // The main contractor among the firm's companies (shown only when there are several).
    QWidget *EmpresaPnl = nullptr;
    QComboBox *NomEmpresaCombo = nullptr;
    QLineEdit *NOMSSOBRA = nullptr, *NOMSSPROY = nullptr, *NUMPERS = nullptr, *NUMCONT = nullptr, *CONFPLAN = nullptr;
    QDateEdit *FECHAPLAN = nullptr, *FECHAACC = nullptr;
    QCheckBox *ACEPTAT = nullptr;
    QLineEdit *IVAEdt = nullptr, *GarantiaEdt = nullptr, *BenIndEdt = nullptr, *ValorMonedaEdt = nullptr,
              *RedPUEdt = nullptr, *RedTotEdt = nullptr, *RedCantEdt = nullptr;
    QCheckBox *RetIvaChk = nullptr, *BenIndPtoChk = nullptr, *ExentaIVAChk = nullptr;
    QComboBox *MonedaCombo = nullptr;
    QPushButton *AplicarBIBtn = nullptr;
    DBGrid *PorcentajesFinal = nullptr;
    // Bottom bar.
    QPushButton *AceptarBtn = nullptr;
    QPushButton *NotasBtn = nullptr;
    QPushButton *CarpetaBtn = nullptr;
    QPushButton *AgendaBtn = nullptr;

    FormBinding *Ficha() const { return m_ficha; }

    // Handlers.
    void AceptarBtnClick();
    // Client search: `codigo` chosen (empty: the search dialog asks).
    void BuscaClientesBtnClick(const QString &codigo = {});
    void AddClientBtnClick();
    void BorraDatosCliBtnClick();
    void FichaClienteBtnClick();
    void NUMPDblClick();
    void NotasBtnClick();
    // The surfaces per floor; the built surface follows them.
    void DetalleSupBtnClick();
    // The person in charge chosen among the active workers (F3 or the search button).
    void CodiPersonalBuscar();
    // "Aplicar": the card's industrial benefit on every row of the shown budget.
    void AplicarBIBtnClick();
    // A currency chosen by the user brings its rate.
    void MonedaComboChange();
    // "&Carpeta": the works' documents folder (asked for first when none is set).
    void CarpetaBtnClick();
    // The subcontract card on the grid's row, or on a new subcontract.
    void SubContratosGridDblClick();
    void InsertarSubcontrataClick();
    // "Ir a Ficha del Proveedor": the supplier card on the subcontract's supplier, or a message
    // when no supplier has its code.
    void IraFichadelProveedor1Click();
    QString CodigoProveedorSubcontrata() const;
    // Double click on the amount: the shown budget totalled into IMPO.
    void ImporteDblClick();
    // "Covertir Partes en blanco a "0000"": after asking, the works' work reports without a
    // budget (and their lines) go to the base card.
    void ConvertBtnClick();
    // Shows and enables the client buttons by CODICLI.
    void ActualizaBotonesCliente();

protected:
    void closeEvent(QCloseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    friend void EnlazarFichaObra(TFrmFichaObra &w, TDMObra *dm);
    void enlaza(TDMObra *dm);
    void filaCambiada();
    QString campo(const char *f) const;

    void muestraBeneficioIndustrial(bool usarBI);

    TDMGeneral &m_dm;
    class QFormLayout *m_porcentajes = nullptr;
    bool m_accesoBaseEmpresa = false;   // the company's ACCBASE: every card reaches the base card
    FormBinding *m_ficha = nullptr;
    FormBinding *m_segur = nullptr;
};

extern QPointer<TFrmFichaObra> FrmFichaObra;

// Binds the card window to a works module (once after it is made, again when another works
// asks for the card).
void EnlazarFichaObra(TFrmFichaObra &w, TDMObra *dm);

// The client search over the clients table: the chosen code, empty when cancelled.
QString BuscaClienteDialogo(TDMGeneral &dm, QWidget *parent);
