#pragma once
// The cost trees (costs/ArbolCostes.h) drawn in a QTreeWidget: one item a node, under its
// parent's item, pictured by its kind; each item knows its node by index, so the windows go from
// the item the user chose back to the rows behind it.

#include "costs/ArbolCostes.h"

#include <QIcon>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace costs {

// The budget tree's picture for a node: a budget by its state, a chapter, an item.
QIcon IconoNodoCoste(IconoCoste i);

// Empties `tree` and draws the nodes of `arbol` in it (nothing expanded). The items, by node index.
std::vector<QTreeWidgetItem *> DibujaArbolCostes(QTreeWidget &tree, const ArbolCostes &arbol);

// The node of `arbol` that `item` (drawn by DibujaArbolCostes) stands for; null for none.
const NodoCoste *NodoDeItem(const ArbolCostes &arbol, const QTreeWidgetItem *item);

// The first item of `tree`, at any depth, whose caption is `titulo`; null when none.
QTreeWidgetItem *BuscaItemCoste(const QTreeWidget &tree, const QString &titulo);

} // namespace costs
