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

// The offers on budget chapters and items of the works in folder `carpetaObra`, added to
// `inf`:
//
//   frCabOferta      one row per offer (NUMPRE;CODOFERTA), with DENOMPRESUP (the budget's
//                    name) and NOMPROVEEDOR (the contractor's)
//   frDetOferta      its lines in the offer's order, detail of frCabOferta, with IMPORTE
//                    (CANTPRE x PRECIO)
//   frPreciosOferta  each line's supplier prices, detail of frDetOferta: CODPROV, NOMPROV,
//                    PRECIO and IMPORTE (CANTPRE x PRECIO), one row per supplier column
//   frTotalesOferta  each offer's total per supplier, detail of frCabOferta: CODPROV, NOMPROV,
//                    IMPORTE
//
// An empty folder name, or a folder without the offer tables, gives the tables without rows.
void AnadeOfertasCapitulos(InformePresupuesto &inf, data::Connection &general, const QString &carpetaObra);

// TotResumen: the rows of the summary table Resumen.dbf as they stand, with TOTCOST
// (CANT x PCOSTE) and TOTFACT (CANT x PVENTA).
ReportTable TablaTotResumen(data::Connection &general);

} // namespace reports
