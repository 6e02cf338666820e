#pragma once
// The proforma of the work done on a works: what its un-invoiced work reports of a period add
// up to, printed as an invoice that is never stored. The rows the template prints are made in
// memory; no table is written and no report is marked, so a report printed here stays pending
// and can be printed again or invoiced.

#include "reports/BudgetReportData.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>

class TDMGeneral;

namespace sales {

// What the window shows for a works when it opens on it or another one is chosen.
struct ObraProforma {
    bool existe = false;       // the works is in the register
    QString nobra, denom;
    double porIva = 0;         // the VAT of its card
    // The first and the last report of the works (of its pending ones with `soloPendientes`,
    // or of all of them when none is pending); invalid without reports.
    QDate desde, hasta;
    bool hayPendientes = false;
    struct Presupuesto {
        QString numPre, denomPre;
    };
    QList<Presupuesto> presupuestos;   // in NUMPRE order, annulled ones left out ("0000" first with ACCBASE)
};
ObraProforma LeeObraProforma(TDMGeneral &dm, const QString &nobra, bool soloPendientes);

// The company's percentages the window starts with and colours its VAT against.
struct PorcentajesEmpresaProforma {
    bool usarBi = false;      // the overheads box is shown
    double porBi = 0;         // the default overheads (0 when they are not used)
    double ivaGeneral = 0, ivaReducido = 0;
    bool agruparSiempre = false;   // FACTAG: labour is always grouped
};
PorcentajesEmpresaProforma LeePorcentajesEmpresaProforma(TDMGeneral &dm);
// True when `iva` is neither the company's general nor its reduced rate.
bool IvaProformaInusual(const PorcentajesEmpresaProforma &e, double iva);

struct PeticionProforma {
    QString nobra;
    QString numPre;            // the budget shown; empty: the reports without budget
    QDate desde, hasta;        // report dates, both included
    QString numero;            // free text
    QDate fecha;
    QString cabecera;          // the heading printed under the period
    QString cliente;           // typed client code; the budget's card client wins over it
    double porDto = 0, porBenInd = 0, porIva = 0;
    bool agrupar = false;      // labour by category group
};

struct Proforma {
    int partes = 0;            // reports summed; 0: nothing to print
    bool cancelado = false;    // the progress callback stopped it
    double total = 0;          // sum of the summary's sale totals
    QString cliente;           // the client it is made out to (the budget's card client first)
    reports::InformePresupuesto informe;
};

// Sums the pending reports of types "A", "1", "2" and "3" of the works and budget in the
// period, the labour by category (or group) and the materials at their first line's prices,
// and makes the tables the proforma template prints:
//   frFacturas           the proforma (Facturas.dbf fields; NOMFACT... from the client, else from
//                        the budget's works card; AGMOB grouped or FACTAG) with BRUTO, IMPDTO,
//                        TOTBEN, IMPIVA, TOTRET, TOTIRPF, TOTFACTURA and DENOMIN
//   frTotalesFactura     its amounts down to the total
//   frPartesdeFactura    the reports summed, in date order
//   frResumenCategorias  labour; frResumenMaterial materials and machinery; frResumen auxiliary
//                        means, by description; frResumenIndustriales subcontract work
//   Cabecera             COL1 "Trabajos realizados entre <desde> y <hasta>", COL2 the heading,
//                        COL3 the total in words, NUM2 the total
//   frDetFraCli          its lines, as an invoice of these reports grouped into lines has them:
//                        labour by category or group, materials, machinery and auxiliary means
//                        by kind and description, subcontract work; TOTFACT adds up to the total
//   frClientes, FrObras and frVencimientosFactura (empty), as other invoice templates of the
//                        type expect them
// `avance` is told each report before it is summed and stops the sum by returning false.
Proforma PreparaProforma(TDMGeneral &dm, const PeticionProforma &p,
                         const std::function<bool(const QString &linea, int hechos, int total)> &avance = {});

} // namespace sales
