#pragma once
// "Reorganizar...": repairs and renumbers every budget of a works. Items are numbered 0001,
// 0002, ... within each first-level chapter in tree order, and their measurement and
// decomposition lines follow them; keys left empty by older versions are filled in.

#include "works/TDMObraFwd.h"

#include <QString>

namespace works {

struct ReorganizacionResultado {
    int filas = 0;    // budget rows read
    int lineas = 0;   // measurement and decomposition lines moved with their item
};

// `versionPrincipal`: the running program's main version number, given to rows of an older
// layout. Asks nothing; shows its progress through data::prompt(); an error ends it and is
// passed on, leaving the rows done so far changed.
ReorganizacionResultado ReorganizaPresupuestos(TDMObra &obra, const QString &versionPrincipal);

} // namespace works
