#pragma once
// "Facturación de Partes de Trabajo": the open work reports of a works (and one of its budgets)
// listed with a tick each; the ticked reports' total becomes an invoice with the percentages
// of the works card, issued with its client entry and the reports' marks in one operation
// (sales/FacturaPartes.h). Opened in its closing mode ("Bloquear Partes de Trabajo") the same
// window closes the ticked reports on a date, without an invoice. "&Recálculo" rebuilds the
// stored totals of the listed reports.

#include "core/ui/TMdiChild.h"
#include "reports/ui/ReportLauncher.h"
#include "sales/FacturaPartes.h"

#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class DBGrid;
class DateEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMdiArea;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class QToolButton;
class TDMGeneral;
class TEditorNum;

namespace data {
class MemTable;
}

namespace widgets {
class DocumentWindow;
}

class TFrmFacturaPartes : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmFacturaPartes(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmFacturaPartes() override;

    // 0 invoicing, 2 closing: captions, groups and the main button follow.
    void PonModo(int modo);
    int Modo() const { return m_modo; }
    bool Cierre() const { return m_modo == 2; }

    void BuscaObrasCustomDlg();
    // The works typed (or chosen): its budgets, client, percentages and reports.
    void BuscaObrasExit();
    void NumPresupComboChange();
    void BuscaBtnClick();
    void FiltroFechaBtnClick();
    void SelTotBtnClick();
    void RecalculaBtnClick();
    void PorIVAEdtChange();
    // The invoice calculations folded to their caption (room for the list on a low screen), and
    // unfolded again.
    void PlegaBtnClick();
    void DesplegaBtnClick();
    bool CalculosPlegados() const;
    // True when a screen `alto` pixels high opens the window with its calculations folded.
    static bool PliegaAlAbrir(int alto);
    // The window becomes the active one again (back from a report, the works card...): the
    // invoice totals are worked out again on the same selection.
    void Activada();
    void TipoFactClick();
    void EmpresaComboChange();
    void CodClienteEdtChange();
    void FacturarBtnClick();
    void IrAlParte();
    void ImprimirParteSeleccionado();
    void FichaObraBtnClick();
    void VerDatosFichaParte();
    // The works has header cards on its reports (the works register's VARIOS).
    bool ConFichaParte() const;

    // Ticks the report of `numPart` (or clears it) as a click on its box does.
    void Marca(int numPart, bool on);
    // The reports ticked, in list order.
    QList<int> Marcados() const;
    data::Currency TotalSeleccion() const { return m_totalSel; }
    const sales::TotalesFactura &Totales() const { return m_totales; }
    data::MemTable &Lista() const { return *m_lista; }

    // Origin.
    QLineEdit *BuscaObras = nullptr;
    QToolButton *BuscaObrasBtn = nullptr;
    QLabel *NombreObraLbl = nullptr;
    QToolButton *FichaObraBtn = nullptr;
    QComboBox *NumPresupCombo = nullptr;
    QToolButton *BuscaBtn = nullptr;
    DateEdit *DesdeEdt = nullptr;
    DateEdit *HastaEdt = nullptr;
    QPushButton *FiltroFechaBtn = nullptr;

    // Reports.
    QLabel *SinParteLbl = nullptr;
    DBGrid *PartesaFacturarGrd = nullptr;
    QLineEdit *NotasParteEdt = nullptr;
    QPlainTextEdit *TrabajoRealizado = nullptr;
    QLabel *TotMObraLbl = nullptr;
    QLabel *TotMaterialLbl = nullptr;
    QLabel *TotIndustLbl = nullptr;
    QLabel *TotParteLbl = nullptr;
    QPushButton *SelTotBtn = nullptr;
    QPushButton *RecalculaBtn = nullptr;
    QProgressBar *Progreso = nullptr;

    // Invoice calculations.
    QGroupBox *CalculosGrp = nullptr;
    QToolButton *PlegaBtn = nullptr;
    QToolButton *DesplegaBtn = nullptr;
    QLabel *TotalSelLbl = nullptr;
    TEditorNum *PorDtoEdt = nullptr;
    QLabel *TotDtoLbl = nullptr;
    TEditorNum *PorBenIndEdt = nullptr;
    QLabel *TotBenIndLbl = nullptr;
    QLabel *SumanLbl = nullptr;
    TEditorNum *PorRetEdt = nullptr;
    QLabel *TotRetLbl = nullptr;
    TEditorNum *PorIrpfEdt = nullptr;
    QLabel *TotIrpfLbl = nullptr;
    QLabel *BaseLbl = nullptr;
    TEditorNum *PorIVAEdt = nullptr;
    QLabel *TotIvaLbl = nullptr;
    QLabel *TotalFacturaLbl = nullptr;
    QLineEdit *RefEdt = nullptr;

    // Invoice data.
    QGroupBox *DatFacturaGrp = nullptr;
    QRadioButton *ProformaRb = nullptr;
    QRadioButton *FirmeRb = nullptr;
    QComboBox *EmpresaCombo = nullptr;
    QComboBox *FormaPagoCombo = nullptr;
    QCheckBox *ImprimirDirectoChk = nullptr;
    QCheckBox *AgrupaGrp = nullptr;
    QDateEdit *FechaFraEdt = nullptr;
    QLineEdit *NumFraEdt = nullptr;
    QLineEdit *SerieEdt = nullptr;
    QLineEdit *CodClienteEdt = nullptr;
    QLabel *NomClienteLbl = nullptr;
    QPlainTextEdit *NotasFacturaEdt = nullptr;

    QMenu *ImprimirMenu = nullptr;
    QPushButton *FacturarBtn = nullptr;
    QPushButton *CerrarBtn = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void construyeOrigen();
    // The reports' list with the current report's details under it; returns the column at
    // its right.
    QVBoxLayout *construyePartes();
    // The list, or "(Ningún parte Seleccionado)" in its place.
    void muestraPartes(bool on);
    void buscaCliente();
    QWidget *construyeCalculos();
    QWidget *construyeDatosFactura();
    void cargaListas();
    // The works code typed; empty while the mask holds no digit.
    QString obra() const;
    QString presupuesto() const;
    bool agrupa() const;
    // Lists the reports of the works (and budget and dates chosen) with nothing ticked.
    void cargaPartes();
    void filaCambiada();
    // The selection total summed again over the ticked reports.
    void resumaSeleccion();
    void limpiaSeleccion();
    void colorIva();
    // Leaving the works code empty: the works search, within the window.
    void dejaCodigoObra();
    void menuPartes(const QPoint &p);
    const sales::ParteOfrecido *parteActual() const;
    const sales::ParteOfrecido *parte(int numPart) const;
    void imprimeParte(const QString &nombre, bool imprimir);
    QList<int> marcadosAFacturar();
    void facturar();
    void bloquear();

    TDMGeneral &m_dm;
    widgets::DocumentWindow *m_doc = nullptr;
    int m_modo = 0;
    QWidget *m_cuerpoCalculos = nullptr;
    bool m_buscandoObra = false;
    std::unique_ptr<data::MemTable> m_lista;
    QVector<sales::ParteOfrecido> m_partes;
    QSet<int> m_marcados;
    data::Currency m_totalSel;
    sales::TotalesFactura m_totales;
    bool m_retIva = false;
    bool m_cargando = false;
    QString m_obraCargada;
    sales::DatosObraFactura m_datosObra;
};

// Makes the window once (or brings it forward) in mode `modo` (0 invoicing, 2 closing), with
// the current works typed in when there is one.
TFrmFacturaPartes *MuestraFacturaPartes(QMdiArea *area, TDMGeneral &dm, int modo);

extern QPointer<TFrmFacturaPartes> FrmFacturaPartes;
