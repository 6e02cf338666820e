#pragma once
// "Control de Costes de Obra [Industriales]": the cost of one works against its budget, chapter
// by chapter. Left, the works' cost structure as a tree of budgets and chapters; right, for the
// node chosen, the cost entries charged to it (supplier invoices and direct costs) with the
// supply lines of the entry chosen, its labour lines, and cost against budget.
//
// The window builds the structure from the budget when it is empty, adds, renames and deletes
// hand-made chapters, rebuilds it ("Reestruct."), enters and deletes direct costs, charges
// entries and labour lines to chapters and exports the entries. The totals are summed from the
// tagged rows at every rebuild (costs/ControlCostes.h); nothing of them is stored.

#include "costs/ControlCostes.h"
#include "costs/ui/VentanaCosteObra.h"
#include "data/Table.h"
#include "reports/ui/ReportLauncher.h"

#include <QPointer>
#include <functional>
#include <memory>

class DBGrid;
class QLabel;
class QMdiArea;
class QPushButton;
class QToolButton;
class TDMGeneral;
class TFrmImputaCostes;

class TFrmCosteFacturas : public VentanaCosteObra {
    Q_OBJECT
public:
    explicit TFrmCosteFacturas(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmCosteFacturas() override;

    // Shows works `obra`: its tables, a first structure when it has none, the tree and the
    // totals. `cambio`: a change of works inside the window (no "COSTES" root is added then).
    // False (told) when the works cannot be shown; the window keeps what it showed.
    bool PonObra(const QString &obra, bool cambio = false);
    QString NumPresup() const { return m_numPresup; }
    int NumCapitulos() const { return m_totales.numCapitulos; }

    // --- The window's steps (buttons, keys, tree) ---------------------------------------------
    void CargarArbol() override;
    void MuestraNodo(QTreeWidgetItem *item) override;
    void RenombraCapitulo(QTreeWidgetItem *item);
    void CambiaObra();
    void VerManoDeObra(bool on);
    void VerTrabajo();
    void AbreParteLinea();
    void SeleccionarCapituloCoste();
    void Exporta();
    // Direct costs and entries.
    void NuevoCosteDirecto();
    void EditaApunte();
    void BorraApunte(bool soloDirectos);
    void AsignaCapituloApunte();
    // The chapter totals summed again from the tables and the figures of the node shown (or of
    // the works, before any node is chosen) shown from them: after every change of an entry or
    // a labour line made in the window.
    void RecalculaCifras();
    // The print button and F12: the chooser of cost listings, then the listing chosen.
    void Imprimir();
    bool ImprimirCoste(const reports::FilaCatalogo &fila, reports::AccionInforme accion);

    // Tests answer the cost chooser of a labour line through `AntesDeElegir` (the window's other
    // dialogs through RespondeDialogo).
    std::function<void(TFrmImputaCostes &)> AntesDeElegir;

    // --- Data sets (own cursors; the labour list is the general module's PartesPersonalAux) ----
    data::Table *Facturas = nullptr;
    data::Table *DetFactura = nullptr;
    data::Table *Trabajo = nullptr;

    // --- Controls ----------------------------------------------------------------------------
    QToolButton *BuscaObraBtn = nullptr;
    DBGrid *FacturasGrd = nullptr;
    QLabel *CabeceraFacturaLbl = nullptr;
    DBGrid *DetFacturaGrd = nullptr;
    QWidget *ManoObraPanel = nullptr;
    DBGrid *ManoObraGrd = nullptr;
    QWidget *TrabajoMemo = nullptr;
    QPushButton *TrabajoBtn = nullptr;
    QLabel *NumPresupLbl = nullptr;
    QLabel *TotalCosteCapLbl = nullptr;       // "Total Coste Capítulo"
    QLabel *TotalManoObraCapLbl = nullptr;    // "Total Coste Mano de Obra Capítulo"
    QLabel *TotalPresupCapLbl = nullptr;      // "Total Presupuesto/Capítulo "
    QLabel *TotalCosteLbl = nullptr;          // "Total Coste "
    QLabel *TotalPresupObraLbl = nullptr;     // "Total Presupuesto OBRA "
    QLabel *TotalCosteObraLbl = nullptr;      // "Total Coste OBRA "
    QPushButton *ImprimirBtn = nullptr;
    QPushButton *VerManodeObraBtn = nullptr;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void cambioLinea();
    void cambioFactura();
    void muestraLineas();
    void calculaTotales();
    void muestraTotalesObra();
    // The selection's figures of the node last shown (m_numPresup, m_capitulo).
    void muestraCifrasNodo();
    QString textoCapitulo() const;
    void suelta();

    QString m_numPresup;
    QString m_capitulo;
    // A node was shown since the last rebuild: its figures are the ones on view.
    bool m_nodoMostrado = false;
    std::unique_ptr<data::Table> m_facturas, m_detFactura, m_trabajo;
    costs::TotalesCostes m_totales;
    QPointer<data::Table> m_personal;
};

extern QPointer<TFrmCosteFacturas> FrmCosteFacturas;

// Opens (or brings forward) the window inside `area` on the program's current works, or on one
// the works search asks for; nothing when the search is cancelled.
TFrmCosteFacturas *MuestraCosteFacturas(QMdiArea *area, TDMGeneral &dm);
