#pragma once
// "Control de Facturas": every sales invoice, one kind per tab, of a year and a company (or of
// all companies), with the totals of what is shown; from it an invoice is opened, deleted,
// locked, printed, its header changed, its due dates and receipts reached, and the list is
// filtered, searched, printed as a relation and exported.

#include "core/ui/TMdiChild.h"
#include "sales/InvoiceRegister.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <functional>

class DBGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QMdiArea;
class QMenu;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabBar;
class QToolButton;
class TDMGeneral;

class TFrmControlFacturas : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmControlFacturas(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmControlFacturas() override;

    // Applies the tab, year and company: the list, its totals and the panes.
    void AplicaPestana();
    sales::SeleccionRegistro Seleccion() const;
    void Borrar();
    void Bloqueo();
    void Modificar();
    void CambiarDatos();
    void NuevaFactura();
    void ImprimirFactura();
    void Relacion();
    void Filtrar();
    void Buscar();
    void VencimientosFactura();
    void ExtractoCliente();
    void ImprimirRecibo();
    // Writes the list as a workbook "Facturas.xlsx" into `carpeta` (empty: the user picks it).
    void Exportar(const QString &carpeta = QString());
    void VerDetalleClick();
    void VencBtnClick();
    // Opens the work report of the detail pane's current row (its double click), through the
    // work-report windows' service.
    void AbreParteFacturado();

    sales::TotalesRegistro Totales;

    QTabBar *TabSet = nullptr;
    DBGrid *FacturasGrd = nullptr;
    DBGrid *DetalleFacGrd = nullptr;
    DBGrid *VencimientosGrd = nullptr;
    QSplitter *Splitter = nullptr;
    QToolButton *BorrarFactBtn = nullptr;
    QToolButton *VerDetalle = nullptr;
    QToolButton *VencBtn = nullptr;
    QToolButton *ExportXLS = nullptr;
    QToolButton *NuevaFacturaBtn = nullptr;
    QSpinBox *AnyEdt = nullptr;
    QComboBox *EmpresaCombo = nullptr;
    QCheckBox *TodasChk = nullptr;
    QPushButton *BuscarBtn = nullptr;
    QPushButton *BitBtn3 = nullptr;
    QPushButton *ImprimirBtn = nullptr;
    QCheckBox *IncProfChk = nullptr;
    QPushButton *CerrarBtn = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void menuFacturas(const QPoint &p);
    void menuVencimientos(const QPoint &p);
    void pie();
    void panes();
    QMdiArea *area() const;

    TDMGeneral &m_dm;
    // The year box and its caption sit on the tool bar, which shows and hides its widgets
    // through their actions (hiding the widget itself lasts only until the bar lays out again).
    QList<QAction *> m_ejercicio;
    bool m_cargando = true;
    data::Bookmark m_recordada = 0;
    bool m_hayRecordada = false;
};

// Makes the register (or brings it forward); a kind's first letter ("A", "C", "D", "R", "P")
// chooses its tab.
void MuestraControlFacturas(QMdiArea *area, TDMGeneral &dm, const QString &tipo = QString());

extern QPointer<TFrmControlFacturas> FrmControlFacturas;
