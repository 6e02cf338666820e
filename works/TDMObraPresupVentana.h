#pragma once
// What the budget rules of the works module need of the budget window (TFrmPresup): the
// level and budget of the next new row, the tree of the budget, the totals labels and a few
// refreshes. The window implements it and hands itself to its module (TDMObra::FrmPresup);
// without one the rules do what they do for bulk work: defaults only, no tree, no labels.
//
// Tree nodes are known by the record number of their row (the node's StateIndex); their
// Data is a bookmark of the row in PointerPresup.

#include "data/Dataset.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace works {

class VentanaPresup {
public:
    virtual ~VentanaPresup() = default;

    // Level of the next new row: 0 budget, 1 first-level chapter, 2 to 8 deeper chapter,
    // 9 item.
    int NivelNuevo = 0;
    // Budget being edited (read and written by the rules).
    QString NumPresup;
    // Budget of the reference position of an insertion.
    QString CodigoNodo;

    // Column view of the items grid for the current row.
    virtual void TipoVistaComboChange() {}
    // The items grid is refreshed / made editable.
    virtual void RefrescaPartidas() {}
    virtual void PartidasEditables() {}

    // Asks the name of a new budget; false when the user cancels.
    virtual bool PideNombre(const QString &caption, const QString &prompt, QString &answer) = 0;
    // Opens the works card window on the card being added for a new budget.
    virtual void AbreFichaObra() {}

    // Bookmarks (PointerPresup) of the selected tree node and of its ancestors, the selected
    // one first; empty when no node is selected.
    virtual std::vector<data::Bookmark> RamaSeleccionada() { return {}; }
    // True while the tree is being built (the tree's Tag is not 0).
    virtual bool ConstruyendoArbol() const { return false; }
    // Shows the selected node's rows again.
    virtual void EstructuraTreeChange() {}
    // Sets the text of the node of row `recno` below the top node whose text begins with
    // `prefijo`; false when there is no such node.
    virtual bool ActualizaNodo(const QString &prefijo, uint32_t recno, const QString &texto) { return false; }
    // Adds a node for a new row: under the selected node (moved up past item nodes), or as a
    // top node for a budget (image 0). Images: 0 budget, 1 chapter, 2 item.
    virtual void AnadeNodo(uint32_t recno, data::Bookmark bookmark, const QString &texto, int imagen) {}
    virtual bool NodoTieneHijos(uint32_t recno) { return false; }
    virtual void QuitaNodo(uint32_t recno) {}

    // TotalLbl's text, and the labels TotalLbl and TotalCostLbl set (the items grid's "TOTAL"
    // footer takes TotalLbl's text).
    virtual QString TotalLbl() const { return {}; }
    virtual void MuestraTotales(const QString &total, const QString &coste) {}
};

} // namespace works
