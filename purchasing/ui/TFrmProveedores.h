#pragma once
// "Mantenimiento de Proveedores": the supplier card. One supplier at a time of the general
// module's Proveedores under the register's rules (codes, new rows, deletes, addresses), with
// its account entries of the year and the balance before it, notes, its price list, what it
// has supplied, and its occupational-safety certificates; it also makes a client of it.
//
// Callers open a given supplier by moving DMGeneral.Proveedores to it before showing the card
// (MuestraProveedores).

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class DBCheckBox;
class DBEdit;
class DBGrid;
class DBLookupCombo;
class DBComboBox;
class DBMemo;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QToolBar;
class TDMGeneral;

namespace data {
class MemTable;
class Table;
} // namespace data

class TFrmProveedores : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmProveedores(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmProveedores() override;

    // Opens a checked link with the desktop; false when it could not (tests replace it).
    static std::function<bool(const QUrl &)> AbrirUrl;
    // Runs a command of the main window (the client card after a supplier became a client, the
    // material card); false when the command is not available.
    static std::function<bool(QWidget *from, const QString &command)> EjecutaComando;

    // --- Controls -------------------------------------------------------------------------
    DBEdit *CodigoEdt = nullptr;
    QPushButton *BuscaBtn = nullptr;
    DBEdit *NombreEdt = nullptr;
    DBLookupCombo *CategoriaCombo = nullptr;
    QTabWidget *Paginas = nullptr;
    DBEdit *CifEdt = nullptr;
    QPushButton *CheckCifBtn = nullptr;
    DBEdit *EmailEdt = nullptr;
    DBEdit *UrlEdt = nullptr;
    QPushButton *EmailBtn = nullptr;
    QPushButton *WebBtn = nullptr;
    DBMemo *EtiquetaMemo = nullptr;
    DBGrid *DireccionesGrd = nullptr;
    DBEdit *TituloEdt = nullptr;
    DBEdit *DirEmailEdt = nullptr;
    QPushButton *DirEmailBtn = nullptr;
    DBEdit *CuentaContableEdt = nullptr;
    DBLookupCombo *FormaPagoCombo = nullptr;
    DBComboBox *IBANPaisEdt = nullptr;
    DBEdit *IBANDCEdt = nullptr;
    DBEdit *EntidadEdt = nullptr;
    DBEdit *SucursalEdt = nullptr;
    DBEdit *DcEdt = nullptr;
    DBEdit *CCCEdt = nullptr;
    QPushButton *VerificaCCCBtn = nullptr;
    DBGrid *SaldosGrd = nullptr;
    QLineEdit *SaldoAnteriorEdt = nullptr;
    QLineEdit *SaldoActualEdt = nullptr;
    DBGrid *MaterialesGrd = nullptr;
    QLabel *TotalMaterialesLbl = nullptr;
    DBGrid *SuministrosGrd = nullptr;
    QWidget *PaginaMateriales = nullptr;
    QWidget *PaginaSuministros = nullptr;
    QComboBox *OrdenCombo = nullptr;
    QPushButton *DuplicarEnClienteBtn = nullptr;
    QStatusBar *BarraEstado = nullptr;
    QList<DBCheckBox *> GruposPRL;

    // --- Behaviour ------------------------------------------------------------------------
    void CodigoEdtChange();     // status, balances and supplies of the supplier shown
    void CodigoEdtExit();
    void BuscaBtnClick();
    void NuevoProveedor();      // F2
    void CheckCifClick();
    void VerificaCCCClick();
    void GenerarEtiqueta1Click();
    void BorrarEtiqueta1Click();
    void AbreCorreo(DBEdit *edit);
    void AbreWeb();
    void DuplicarEnClienteBtnClick();
    void CargaSuministros();
    void MaterialesGrdDblClick();
    double SaldoAnterior() const { return m_saldoAnterior; }
    double SaldoActual() const { return m_saldoActual; }
    data::Table *Materiales() const { return m_materiales.get(); }
    data::MemTable *MemSuministros() const { return m_suministros.get(); }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QWidget *paginaDatos();
    QWidget *paginaContabilidad();
    QWidget *paginaNotas();
    QWidget *paginaMateriales();
    QWidget *paginaSuministros();
    QWidget *paginaPRL();
    void actualizaEstado();
    void actualizaTotalMateriales();

    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_materiales;
    std::unique_ptr<data::MemTable> m_suministros;
    QLabel *m_registro = nullptr;
    QLabel *m_icono = nullptr;
    QLabel *m_estado = nullptr;
    double m_saldoAnterior = 0;
    double m_saldoActual = 0;
    QString m_codigoMostrado;
};

extern QPointer<TFrmProveedores> FrmProveedores;

class QMdiArea;
// Shows the one supplier card in `area` (created when absent) on the supplier
// DMGeneral.Proveedores stands on.
TFrmProveedores *MuestraProveedores(QMdiArea *area, TDMGeneral &dm);
