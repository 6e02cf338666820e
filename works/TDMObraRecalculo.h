#pragma once
// Recalculation of a budget: the items' unit prices and amounts by resource type rebuilt
// from their decompositions, then the amounts by resource type kept on the chapters. It works
// on tables of its own opened on the works folder, so no budget rule runs while it writes;
// open windows see the new values when they refresh. The dialog that chooses the works and
// the budget calls these routines.

#include "data/Prompt.h"

#include <QString>
#include <QStringList>

namespace works {

// The budgets of a works folder that may be recalculated (neither closed nor certified,
// works/PresupuestosCerrados.h), as the list shows them: NUMPRE + "-" + DENOMPRE. With
// `soloAbiertos` false, every budget whose root is not locked (the adjustment lists those and
// refuses a certified one when it is chosen).
QStringList PresupuestosRecalculables(const QString &carpetaObra, bool soloAbiertos = true);
// What the dialog says of the budgets it leaves out: empty when there are none, else
// "No se recalculan los presupuestos cerrados o certificados: 0002 (bloqueado), ...".
QString AvisoPresupuestosNoRecalculables(const QString &carpetaObra);

struct OpcionesRecalculo {
    bool mediciones = true;   // "Recalcular Mediciones": prices and amounts from the lines
    bool precios = true;      // "Recalcular Precios": writes nothing
};

// Recalculates budget `numPre` of the works in `carpetaObra` (empty: every budget of the
// table but the closed and certified ones, which are left untouched). Rows whose NOBRA is not
// `codigoObra` take it. A closed or certified budget named in `numPre` is refused
// (data::DataError) before anything is written. `progress`, when given, runs from 0 to the
// number of rows and may stop the work between rows (OperationCancelled).
void RecalculaPresupuesto(const QString &carpetaObra, const QString &codigoObra, const QString &numPre,
                          const OpcionesRecalculo &opciones, data::Progress *progress = nullptr);

// The dialog's accept: asks "¿ Desea proceder al Recálculo del presupuesto seleccionado ?";
// on Yes recalculates the budget of the list entry `entradaLista` (its first four characters)
// with a progress and tells "Proceso de Recálculo finalizado". False when the user said No.
bool RecalculaPresup(const QString &carpetaObra, const QString &codigoObra, const QString &entradaLista,
                     const OpcionesRecalculo &opciones);

} // namespace works
