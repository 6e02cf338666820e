#pragma once
// The relation of work reports through a template of the catalogue (type 4): the reports it
// lists with their lines and totals, the four summaries of their lines (labour by category or
// group, materials, auxiliary means, subcontract work) and the relation's dates in the header.
// The summaries are built with a progress that can be cancelled: a cancelled build prints
// nothing.

#include "reports/ui/ReportLauncher.h"
#include "workreports/RelacionPartes.h"

#include <QVector>

class QWidget;

namespace workreports {

// `numeros`: the reports listed, in the relation's order. False when nothing was shown.
bool ImprimeRelacion(QWidget *parent, const reports::FilaCatalogo &fila, const CriteriosRelacion &criterios,
                     const QVector<int> &numeros, reports::AccionInforme accion);

} // namespace workreports
