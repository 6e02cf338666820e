/*
 * Turns the flat node list of a cost tree into QTreeWidget items and leads from an item back to
 * its node. The link is the node's index, kept as item data when the tree is drawn, so a drawn
 * tree and its ArbolCostes belong together and have to be replaced together. Searching by caption
 * uses the widget alone and needs no node list.
 */
#include "costs/ui/ArbolCostesVista.h"

#include "works/ui/BudgetTree.h"

#include <QTreeWidget>

namespace costs {

namespace {
constexpr int kNodoRole = Qt::UserRole + 1;
}

QIcon IconoNodoCoste(IconoCoste i)
{
    using works::BudgetTree;
    switch (i) {
    case IconoCoste::Raiz: return BudgetTree::Picture(BudgetTree::Budget);
    case IconoCoste::Capitulo: return BudgetTree::Picture(BudgetTree::Chapter);
    case IconoCoste::Partida: return BudgetTree::Picture(BudgetTree::Item);
    case IconoCoste::Anulado: return BudgetTree::Picture(BudgetTree::Annulled);
    case IconoCoste::Facturado: return BudgetTree::Picture(BudgetTree::Certified);
    case IconoCoste::Administracion: return BudgetTree::Picture(BudgetTree::Administration);
    }
    return {};
}

std::vector<QTreeWidgetItem *> DibujaArbolCostes(QTreeWidget &tree, const ArbolCostes &arbol)
{
    tree.clear();
    std::vector<QTreeWidgetItem *> items;
    items.reserve(arbol.nodos.size());
    for (size_t i = 0; i < arbol.nodos.size(); ++i) {
        const NodoCoste &n = arbol.nodos[i];
        auto *item = new QTreeWidgetItem(QStringList{n.titulo});
        item->setIcon(0, IconoNodoCoste(n.icono));
        // Long codes and names do not fit the tree's panel: the whole caption on hover.
        item->setToolTip(0, n.titulo);
        item->setData(0, kNodoRole, int(i));
        // A parent's item exists only if this loop has already made it, so `padre` must be below
        // `i`: node 5 with parent 2 hangs from items[2], while a parent of -1 or 7 leaves it at
        // the top level.
        if (n.padre >= 0 && size_t(n.padre) < i)
            items[size_t(n.padre)]->addChild(item);
        else
            tree.addTopLevelItem(item);
        items.push_back(item);
    }
    return items;
}

const NodoCoste *NodoDeItem(const ArbolCostes &arbol, const QTreeWidgetItem *item)
{
    if (!item)
        return nullptr;
    const int i = item->data(0, kNodoRole).toInt();
    // The pointer goes into `arbol.nodos`, so it holds only until that vector is changed or
    // destroyed.
    return i >= 0 && size_t(i) < arbol.nodos.size() ? &arbol.nodos[size_t(i)] : nullptr;
}

QTreeWidgetItem *BuscaItemCoste(const QTreeWidget &tree, const QString &titulo)
{
    const auto found = tree.findItems(titulo, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace costs
