#pragma once
// The look-up dialog of a code ("Búsqueda de ..."): a grid over a look-up dataset, chosen by
// OK or a double click.

#include "widgets/DatasetModel.h"

#include <QList>
#include <QString>
#include <QVariant>

class QWidget;

namespace data {
class Dataset;
}

// A grid over `aux` (ordered by `orden` while open, its previous order, range and filter put
// back after) with the columns given; OK or a double click gives the `keyField` of the chosen
// row, an invalid QVariant on cancel. `filtro`, when given, limits the rows offered. The grid
// opens on the row whose `keyField` is `inicial`, on the first row when none is. With
// `avanzada` (the title of its filter dialog) an "&Avanzada" button narrows the rows by the
// values of the table's text fields (widgets/AdvancedFilterDialog.h); that filter goes when the
// search closes.
QVariant BuscaCodigo(QWidget *parent, const QString &caption, data::Dataset &aux, const QList<GridColumn> &columns,
                     const QString &keyField, const QString &orden, const QString &filtro = {},
                     const QVariant &inicial = {}, const QString &avanzada = {});
