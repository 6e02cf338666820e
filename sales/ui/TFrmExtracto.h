#pragma once
// "Extracto de Cuentas": the ledger of one client or supplier of one company from 1 January
// of a year, with the balance brought forward from the earlier years, running balances per
// entry and the totals; entries added, edited and deleted through the entry dialog; notes,
// due dates and cost chapters of an entry; print and export.

#include "core/ui/TMdiChild.h"
#include "data/Currency.h"
#include "reports/BudgetReportData.h"

#include <QDate>

#include <QPointer>
#include <memory>

class DBGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QSpinBox;
class QToolButton;
class QPushButton;
class TDMGeneral;

namespace data {
class Table;
}

class TFrmExtracto : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmExtracto(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmExtracto() override;

    // The kind ("C" clients, "P" suppliers) and, when given, the account shown at once with
    // the code box disabled.
    void Abre(const QString &tipoCuenta, const QString &cuenta);

    // Leaving the code box (also the search, the year and the company).
    void EligeCuenta();
    void NuevoApunte();
    void EditaApunte();
    void BorraApunte();
    void BuscaApunte();
    void BuscaCuenta();
    void FichaContacto();
    void RecalculaSaldoInicial();
    void VencimientosApunte();
    void InsertaNota();
    void SeleccionaCoste();
    // "Ver Factura de Venta...": the print of the invoice behind the client entry shown.
    void VerFactura();
    // "&Buscar...": the entry shown whose value of `campo`, as shown, begins with `valor` (any
    // case); false, and the cursor where it was, when none does.
    bool LocalizaValor(const QString &campo, const QString &valor);
    void BuscaValor();
    void FiltraPorObra();
    void CancelaFiltros();
    // The statement print of catalogue row `nombre` (0 preview, 1 printer).
    void Imprime(const QString &nombre, int modo);
    void Exporta();

    QString TipoCuenta;
    data::Currency SaldoAnterior;
    double TotalDebe = 0, TotalHaber = 0, Saldo = 0, SaldoContable = 0, TotalRetencion = 0;

    QLineEdit *CodiEdt = nullptr;
    QToolButton *BuscaCodiBtn = nullptr;
    QLabel *NomLbl = nullptr;
    QLabel *SaldoAntLbl = nullptr;
    QSpinBox *AnyEdt = nullptr;
    QComboBox *EmpresaCombo = nullptr;
    DBGrid *ExtractoGrd = nullptr;
    QLabel *TotalSaldoLbl = nullptr;
    QLabel *TotalSaldoContlbl = nullptr;
    QToolButton *FiltroBtn = nullptr;
    QToolButton *FichaBtn = nullptr;
    QToolButton *RecSaldoBtn = nullptr;
    QToolButton *BuscaFacturaBtn = nullptr;
    QToolButton *ImprimirBtn = nullptr;
    QToolButton *ExportarBtn = nullptr;
    QMenu *ImprimirMenu = nullptr;
    QMenu *OpcionesMenu = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QString empresa() const;
    void calculaSaldos();
    void reconstruye();
    void pie();
    void ordenaDatasets();
    void menuOpciones(const QPoint &p);
    QString titulo() const;

    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_recorrido;   // walks the shown entries without computing
    QString m_codigo;
    int m_hookPost = 0, m_hookDelete = 0;
    bool m_dentro = false;
    bool m_rebuildPendiente = false;
};

// The rows the statement prints: the account of company `numEmp` with its entries from `desde`
// to `hasta`, its balance brought forward computed as the window computes it.
reports::InformePresupuesto InformeExtractoCuenta(TDMGeneral &dm, const QString &numEmp, const QString &tipo,
                                                  const QString &codi, const QString &nombre, const QDate &desde,
                                                  const QDate &hasta);

// The statement of account `codi` (kind `tipo`, company `numEmp`, name `nombre`) printed with the
// statement report `informe` of the catalogue (0 preview, 1 printer), between the dates the date
// dialog asks for, preset to `desde` and `hasta`. False when cancelled or the report is unknown.
bool ImprimeExtractoCuenta(QWidget *parent, TDMGeneral &dm, const QString &numEmp, const QString &tipo, const QString &codi,
                           const QString &nombre, const QString &informe, int modo, const QDate &desde, const QDate &hasta);

// Shows the statement of kind `tipoCuenta` ("C" or "P"), on account `cuenta` when given.
bool MuestraExtractoCuentas(QMdiArea *area, TDMGeneral &dm, const QString &tipoCuenta, const QString &cuenta);

extern QPointer<TFrmExtracto> FrmExtracto;
