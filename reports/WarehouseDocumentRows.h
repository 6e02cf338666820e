#pragma once
// The rows a warehouse document prints from its window's print menu:
//
//   frCabExistencias   the document (one row); FACTOR, TIPODOCUMENTO and DENOMIN, the works'
//                      name
//   frDetExistencias   its lines in record order; TIPLIN, the material's UNIDAD and DESCMAT,
//                      the supplier's NOMPROVEEDOR and the line's IMPORTE (quantity times the
//                      net cost)
//   FrObras            the card of the document's works, read from its folder (no row for an
//                      entry, or when the folder or its card cannot be read)
//
// Nothing is written.

#include "reports/BudgetReportData.h"

#include <QString>

namespace data {
class Connection;
}

namespace reports {

struct OpcionesDocumentoAlmacen {
    // Warehouse-only workstations print no cost or sale price: the price fields go out null.
    bool sinPrecios = false;
    QString carpetaDatos;   // data root the works folders hang from
};

// Document `num` of CabExistencias.dbf; frCabExistencias is empty when there is no such
// document.
InformePresupuesto PreparaInformeDocumentoAlmacen(data::Connection &general, int num,
                                                  const OpcionesDocumentoAlmacen &opciones);

} // namespace reports
