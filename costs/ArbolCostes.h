#pragma once
// The nodes of the cost selection tree, worked out from the tables so that the dialog only
// draws them. Two trees:
// - the cost structure (CAPCOST.DBF): budget roots, chapters and sub-chapters of the structure
//   and, when asked, its items shown by their budget row;
// - the budgets (CODPRE.DBF): roots pictured by their state, chapters numbered by their place,
//   sub-chapters; never items.
// A row whose parent is not in the tree becomes a top node instead of being dropped.

#include "data/Dataset.h"

#include <QString>
#include <vector>

namespace costs {

enum class IconoCoste { Raiz, Capitulo, Partida, Anulado, Facturado, Administracion };

struct NodoCoste {
    QString titulo;
    IconoCoste icono = IconoCoste::Raiz;
    int padre = -1;                      // index of the parent node; -1 at the top
    data::Bookmark filaCoste = 0;        // the cost row (structure roots, chapters, sub-chapters)
    data::Bookmark filaPresupuesto = 0;  // the budget row (budget tree; structure items found)
    QString presupuesto;                 // budget number the node belongs to
    QString capitulo;                    // chapter code of the row (CAP)
    int nivel = 0;
};

struct ArbolCostes {
    std::vector<NodoCoste> nodos;
    int preseleccion = -1;   // the chapter node of the imputation given, -1 when none
};

// The key of a row already imputed (works, budget, chapter), whose chapter node is preselected.
struct ImputacionActual {
    QString obra, presup, cap;
};

// The cost-structure tree of works `obra`: rows of `capCost` (all, or budget `presup` alone),
// items (NIVEL 9) only with `conPartidas`. `presupuesto` (CODPRE.DBF) gives the items' captions
// and the way sub-chapters name their parent. Both datasets are left as they were.
ArbolCostes ArbolEstructura(data::Dataset &capCost, data::Dataset &presupuesto, const QString &obra,
                            const QString &presup, bool conPartidas, const ImputacionActual &actual = {});

// The budget tree of the works: every budget of `presupuesto`, or `presup` alone.
ArbolCostes ArbolPresupuestos(data::Dataset &presupuesto, const QString &presup);

} // namespace costs
