#pragma once
// The supplier offers of a works as templates print them:
//
//   frOfertas        by supplier (NOBRA;CODPROV;CODMAT)
//   FrCompataviva    by material, to compare suppliers (NOBRA;CODMAT;CODPROV)
//
// both with NomProveedor, DESCRIPCION, UD, PCOSTEMAT, PVPMAT, ProveedorMEMO (the supplier's
// card in lines), REFFAB, REFPROV, PCOSTPROV and PVPPROV (the supplier's list price), TOTLIN
// and TOTLICOST. Supplier prices are read from the table on their own, never through the
// cursor the supplier and material windows share, whose order stays as those windows left it.

#include "reports/BudgetReportData.h"

#include <QString>

namespace data {
class Connection;
}

namespace reports {

// The card of a supplier in lines: name, address, post code and town, province, phone and fax,
// e-mail.
QString TarjetaProveedor(const QVariantHash &proveedor);

// The offers of works `nobra` (empty: every works), with TotResumen.
InformePresupuesto PreparaInformeOfertas(data::Connection &general, const QString &nobra);

// TotResumen: the rows of the summary table Resumen.dbf as they stand, with TOTCOST
// (CANT x PCOSTE) and TOTFACT (CANT x PVENTA).
ReportTable TablaTotResumen(data::Connection &general);

} // namespace reports
