#pragma once
// The rows a sales-invoice report prints, read once from the general tables (and, for an
// invoice of a works, from the works folder) and computed in memory, under the engine names
// invoice templates use:
//
//   frFacturas              the invoice; BRUTO, IMPDTO, TOTBEN, IMPIVA, TOTRET, TOTIRPF,
//                           TOTFACTURA, BASERET, TIPOFRA, NOMFORMAPAGO, CCCFPAGO, DENOMIN,
//                           NUMNCFSTR, EXENTAIVASN and the amounts in the invoice's currency
//   frTotalesFactura        its amounts down to the total, one row each (CONCEPTO, IMPORTE; TOTAL
//                           true on the last one), those it does not have left out
//   frDetFraCli             its lines; TOTFACT, TOTCOST, PVPBI, TOTPVPBI, PVPMONEDA, TOTPVPMONEDA
//   frVencimientosFactura   its due dates; NUMVTO, IMPLETRAS and the client's bank account
//   frClientes              the invoice's client
//   FrObras                 the works card row of the invoice's budget (none without works)
//   frEmpresa               the invoice's company
//   frTabCert               certification invoices: the certification billed (SERIEA/NUMFRAA
//                           of the works' TABCERT.DBF), with NETOANT and TOTACUMANT, the net
//                           and total to origin of the certification before it
//   frPartesdeFactura       the work reports billed on it, in date order; TOTPARTE their
//                           stored total
//   Cabecera                COL3 the invoice total in words, NUM2 the total
//   frResumen, frResumenMaterial, frResumenIndustriales, frResumenCategorias
//                           the summary of the work reports billed (InvoiceSummary.h)
//
// Nothing is written.

#include "reports/BudgetReportData.h"

#include <QString>
#include <QVariantHash>

namespace data {
class Connection;
class Dataset;
}

namespace reports {

// One sales invoice: company, series, number, kind, works and budget.
struct ClaveFactura {
    QString numEmp, serie, numFac, tipFact, nobra, numPre;
};

struct OpcionesFactura {
    int decPrecio = 2;           // the company's decimals of unit prices
    int decTotal = 2;            // and of totals
    bool resumenPartes = false;  // summarise the work reports billed on it
};

// The report type an invoice of kind `tipFact` prints with: "D", "R", "1", "2", "3" 21
// (direct), "C" 2 (certification), "P" 25 (proforma), any other 3 (administration).
int TipoInformeFactura(const QString &tipFact);

// Text of an invoice kind as printed: "Administración", "Certificación", "Directa",
// "Proforma", "Rectificativa"; empty for other kinds.
QString TextoTipoFactura(const QString &tipFact);

// frTotalesFactura of the first row of `facturas` (an frFacturas table with its printed
// amounts BRUTO, IMPDTO, TOTBEN, IMPIVA, TOTRET, TOTIRPF and TOTFACTURA): each row adds to
// the next, down to the total.
ReportTable TablaTotalesFactura(const ReportTable &facturas);

// The relation of invoices: frFacturas holds the rows of `facturas`' view in its order, each
// with BRUTO, TOTBEN, IMPIVA, TOTRET, TOTFACTURA, TIPOFRA and GRUPO, the group of the order
// chosen (`orden` 0 the client, 1 the kind, 2 the month, 3 the works) the template breaks on;
// Cabecera COL1 is `titulo`. The dataset's position is kept.
InformePresupuesto PreparaRelacionFacturas(data::Dataset &facturas, int orden, const QString &titulo, int decTotal);

// Builds every table above for invoice `clave`. `general` is the general database; `obra` the
// invoice's works folder (null: the invoice has no works, or its folder is missing). Raises
// data::DataError on a table that cannot be read; an invoice that does not exist gives an
// empty frFacturas.
InformePresupuesto PreparaInformeFactura(data::Connection &general, data::Connection *obra, const ClaveFactura &clave,
                                         const OpcionesFactura &opciones);

} // namespace reports
