#pragma once
// Supplies of one material: what the by-material supplies window lists by.

#include "purchasing/Suministros.h"

#include <QString>

class TDMGeneral;

namespace purchasing {

// The material a typed text names, as the buyer types it from a delivery note: "0" is the free
// line's code; fifteen characters are a code as they stand; otherwise the first of its
// manufacturer's code, its EAN code, a supplier's reference, and the code itself (padded with
// zeros to fifteen when it is a number). Empty when no material answers to it.
QString ResuelveCodigoMaterial(TDMGeneral &dm, const QString &tecleado);

// The by-material kind: material code in both tables, the key bounds even when empty (the lines
// without material), works first in the report lines' order, the entries alone besides them.
ClaseSuministros ClasePorMaterial();

} // namespace purchasing
