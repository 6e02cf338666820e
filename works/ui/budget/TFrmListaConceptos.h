#pragma once
// "Listado de Conceptos de la obra": every concept the budgets of the current works consume,
// with its total quantity, prices and totals, summed by kind; restricted to one kind, split by
// budget, searched. Built in memory each time it opens or is recalculated
// (works/ListaConceptos.h).

#include "core/ui/TMdiChild.h"
#include "works/ListaConceptos.h"

#include <QPointer>
#include <functional>
#include <memory>

class DBGrid;
class QCheckBox;
class QLabel;
class QTabBar;
class QToolButton;
class TDMGeneral;
class TDMObra;

namespace data {
class MemTable;
}

class TFrmListaConceptos : public TMdiChild {
    Q_OBJECT
public:
    TFrmListaConceptos(TDMGeneral &dm, TDMObra &obra, QWidget *parent = nullptr);
    ~TFrmListaConceptos() override;

    std::unique_ptr<data::MemTable> TotTotales;
    DBGrid *MaterialesGrd = nullptr;
    QToolButton *MObraBtn = nullptr, *MatBtn = nullptr, *MaqBtn = nullptr, *OfiBtn = nullptr, *TotBtn = nullptr;
    QToolButton *RecalcualBtn = nullptr, *BuscaBtn = nullptr, *ImprimirBtn = nullptr;
    QCheckBox *SeparaPresupChk = nullptr;
    QTabBar *NumPresupTab = nullptr;
    // Sale and cost of each kind (0 to 3), without decomposition (4) and the totals (5).
    QLabel *VentaLbl[6] = {}, *CosteLbl[6] = {};

    // Builds the list again (as "Recalcular").
    void Recalcula();
    // A kind button pressed (0 to 3), or -1 for "Mostrar todos los conceptos...".
    void TipoBtnClick(int kind);
    void SeparaPresupChkClick();
    void NumPresupTabChange();
    // "Búsqueda de conceptos": the first row whose description begins with the text.
    void BuscaTotales();
    bool Busca(const QString &texto);

    // Asks the search text (an input box unless a test answers); false when cancelled.
    std::function<bool(QString &)> PideBusqueda;
    const works::SumasConceptos &Sumas() const { return m_sumas; }
    TDMObra *DMObra() const { return m_obra; }

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void construye();
    void carga(const works::ListaConceptos &lista);
    void muestraSumas();
    void aplicaFiltro();
    QString presupuestoPestana() const;

    TDMGeneral &m_dm;
    QPointer<TDMObra> m_obra;
    works::SumasConceptos m_sumas;
    int m_tipo = -1;
    bool m_filtrando = false;
};

extern QPointer<TFrmListaConceptos> FrmListaConceptos;

// Makes the window's one instance for works module `obra` (or brings it forward).
TFrmListaConceptos *MuestraListaConceptos(QMdiArea *area, TDMGeneral &dm, TDMObra &obra);
