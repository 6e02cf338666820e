#pragma once
// "Mantenimiento de Clientes": the client card. One client at a time of the general module's
// Clientes under the table rules (codes, tax id, delete), with its further addresses, its
// account entries of the year and the balance before it, its invoices, its works and notes.
//
// While the card exists, new client rows take the next code (the new-record rule asks the
// card). Web and mail links open only as http/https or mailto addresses.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBEditNum;
class BarraEstadoDatos;
class DBGrid;
class DBLookupCombo;
class DBMemo;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;
class QToolBar;
class QWidget;
class TDMGeneral;

namespace data {
class Table;
}

class TFrmClientes : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmClientes(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmClientes() override;

    // Opens a checked link with the desktop; false when it could not (tests replace it).
    static std::function<bool(const QUrl &)> AbrirUrl;

    // --- Controls -------------------------------------------------------------------------
    DBEdit *CodigoEdt = nullptr;
    QPushButton *BuscaBtn = nullptr;
    DBEdit *NombreEdt = nullptr;
    QTabWidget *Paginas = nullptr;
    DBEdit *CifEdt = nullptr;
    QPushButton *CheckCifBtn = nullptr;
    DBEdit *CpEdt = nullptr;
    DBEdit *PoblacionEdt = nullptr;
    DBEdit *EmailEdt = nullptr;
    DBEdit *UrlEdt = nullptr;
    QPushButton *EmailBtn = nullptr;
    QPushButton *WebBtn = nullptr;
    DBMemo *EtiquetaMemo = nullptr;
    DBGrid *DireccionesGrd = nullptr;
    DBEdit *TituloEdt = nullptr;
    DBEdit *DirCpEdt = nullptr;
    DBEdit *DirPoblacionEdt = nullptr;
    DBEdit *DirEmailEdt = nullptr;
    QPushButton *DirEmailBtn = nullptr;
    DBEdit *CuentaContableEdt = nullptr;
    DBLookupCombo *FormaPagoCombo = nullptr;
    DBComboBox *IBANPaisEdt = nullptr;
    DBEdit *IBANDCEdt = nullptr;
    DBEdit *BancoEdt = nullptr;
    DBEdit *SucursalEdt = nullptr;
    DBEdit *DcEdt = nullptr;
    DBEdit *CCCEdt = nullptr;
    QPushButton *VerificaCCCBtn = nullptr;
    DBGrid *ExtractoGrd = nullptr;
    DBGrid *FacturasGrd = nullptr;
    QLineEdit *SaldoAnteriorEdt = nullptr;
    QLineEdit *SaldoActualEdt = nullptr;
    DBGrid *ObrasGrd = nullptr;
    QToolBar *ToolBar = nullptr;
    QComboBox *OrdenCombo = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;

    // --- Behaviour ------------------------------------------------------------------------
    void CodigoEdtChange();     // balances, invoice sums, addresses of the client shown
    void CodigoEdtExit();
    void BuscaBtnClick();
    void NuevoCliente();        // F2
    void CheckCifClick();
    void VerificaCCCClick();
    void GenerarEtiqueta1Click();
    void BorrarEtiqueta1Click();
    void AbreCorreo(DBEdit *edit);
    void AbreWeb();
    void SegundoTitularClick();
    // The header dialog on the invoice chosen in the "Facturas" list.
    void CambiarDatosFactura();
    // Double click on the "Facturas" list: the invoice chosen, printed through the chooser of
    // its kind's reports.
    void ImprimeFacturaActual();
    // "Anticipos": the client's prices window on the client shown.
    void PreciosClick();
    // A supplier with the client's data, in a category chosen from the categories.
    void CrearProveedorClick();
    double SaldoAnterior() const { return m_saldoAnterior; }
    double SaldoActual() const { return m_saldoActual; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QMdiArea *areaMdi() const;
    QWidget *paginaDatos();
    QWidget *paginaContabilidad();
    QWidget *paginaObras();
    QWidget *paginaNotas();
    void postcode(DBEdit *cp, data::Dataset *ds);

    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_obras;
    double m_saldoAnterior = 0;
    double m_saldoActual = 0;
    int m_orden = 0;
    QString m_codigoMostrado;
};

extern QPointer<TFrmClientes> FrmClientes;
