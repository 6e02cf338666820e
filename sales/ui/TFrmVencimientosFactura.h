#pragma once
// "Vencimientos de Factura ": the receipts (due dates) of one sales invoice, added, changed and
// deleted by hand, spread over the invoice total ("Recalculo"), checked against it and printed
// with a receipt report of the invoice's company.

#include "core/ui/TMdiChild.h"
#include "sales/InvoiceReceipts.h"

#include <QPointer>
#include <memory>

class DBGrid;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QToolButton;
class TDMGeneral;

namespace data {
class Table;
}

class TFrmVencimientosFactura : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmVencimientosFactura(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmVencimientosFactura() override;

    // Shows the receipts of invoice (company, series, number).
    void Carga(const QString &numEmp, const QString &serie, const QString &numero);
    // Sums the receipts: the warning and the print button follow.
    void CompruebaRecibos();
    void ReajustarClick();
    void ImprimirBtnClick();

    data::Table &Recibos() const { return *m_recibos; }
    const sales::EstadoRecibos &Estado() const { return m_estado; }

    QLineEdit *EmpresaCombo = nullptr;
    QLineEdit *FechaFraEdt = nullptr;
    QLineEdit *NumFraEdt = nullptr;
    QLineEdit *SerieEdt = nullptr;
    QLineEdit *CodClienteEdt = nullptr;
    QLabel *NomClienteLbl = nullptr;
    QLineEdit *BuscaObras = nullptr;
    QLabel *NombreObra = nullptr;
    QLineEdit *RefEdt = nullptr;
    QLineEdit *TotalFacturaLbl = nullptr;
    QLabel *AvisoLbl = nullptr;
    QToolButton *FichaClienteBtn = nullptr;
    QToolButton *FichaObraBtn = nullptr;
    DBGrid *RecibosGrd = nullptr;
    QPushButton *Reajustar = nullptr;
    QPushButton *ImprimirBtn = nullptr;
    QPushButton *CerrarBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool puedeImprimir();

    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_recibos;
    sales::FacturaRecibos m_factura;
    sales::EstadoRecibos m_estado;
    QString m_nobra, m_numPre, m_tipFact;
};

// Makes the window once (or reuses it) on the receipts of invoice (company, series, number).
bool MuestraVencimientosFactura(QMdiArea *area, TDMGeneral &dm, const QString &numEmp, const QString &serie,
                                const QString &numero);

extern QPointer<TFrmVencimientosFactura> FrmVencimientosFactura;
