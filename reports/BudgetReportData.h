#pragma once
// The rows a budget report prints, read once from a works folder's tables (budget tree,
// measurement and decomposition lines, resource totals, closing concepts, notes, works card)
// and computed by the budget report rules, under the engine names templates use:
//
//   FrObras                 the budget's works card row (FITPRE)
//   frEmpresa               the company row (Config)
//   frCapitulos             first-level chapters in the chosen chapter range; POSCAP, TOTCAP,
//                           SUPCAPS, PORCAP (share of the printed budget), TOTCAPDIVISA
//   frPartidas              rows directly below a chapter (sub-chapters and items); POS,
//                           PRECIO, TOTPARTIDA, TOTPARTCOST, PRECIODIVISA, TOTALDIVISA, TOTCAP
//   frSubPartidas, frSubFinal, frFinal
//                           rows below a row of the band above, same fields
//   frMediciones, frSubMediciones, frSubFinalMediciones, frFinalMediciones
//                           measurement lines of the items of each band; TOTLIN
//   frDescompuestos, frSubDescompuestos, frSubFinalDescompuestos, frFinalDescompuestos
//                           decomposition lines of the items of each band; TOTLIN, TOTLINCOST
//   frSubCapitulosDB        every chapter and sub-chapter with POS and TOTCAP
//   frCuadroDescompuestos   every item, POSPRESUP its position in the budget listing, with
//   frDescompuestosCuadro   its decomposition lines
//   FrTotales               resource totals of the budget; TOTAL, TOTALCOST, TIPOMAT
//   frConceptos             closing concepts; TOTCONCEPT, TOTPRESUP, TITULO
//   DBResumenConceptos      summary lines: CONCEPTO, IMPORTE
//   FrNotas                 notes of a chapter
//
// Nothing is written: a preview never changes the works' tables.

#include "reports/BudgetReportCalc.h"
#include "reports/ReportTable.h"

#include <QHash>
#include <QString>
#include <QVariantHash>
#include <map>

namespace data {
class Connection;
}

namespace reports {

struct OpcionesPresupuesto {
    QString numPre;                 // budget printed (NUMPRE)
    QString presupFicha;            // budget whose works card row gives the decimals; empty: numPre
    QString capInicial = QStringLiteral("01");
    QString capFinal = QStringLiteral("99");
    int nivelMaximo = 8;            // deepest chapter level printed (the template's NIVEL)
    bool soloCapitulos = false;     // summary by chapters (the template's RESUMCAP)
    bool precios = true;            // print prices and amounts
    bool medicion = true;           // print measurement lines
    bool descripcion = false;       // print the items' long descriptions
    // Decomposition kinds printed ("0" labour, "1" materials, "2" machinery, "3" industrial);
    // only when prices print and not all four are chosen.
    bool manoObra = true, materiales = true, maquinaria = true, industriales = true;
    DecimalesInforme decimalesEmpresa;  // the company's, when the works card sets none
    QVariantHash empresa;               // the company row, field name -> value
};

struct InformePresupuesto {
    std::map<QString, ReportTable> tablas;   // by engine name
    DecimalesInforme decimales;
    double ejecucion = 0;        // "IMPORTE EJECUCION MATERIAL" of the printed chapters
    double totalPresupuesto = 0; // sum of the summary lines
    int partidas = 0;            // items printed

    ReportTable &tabla(const QString &name) { return tablas.at(name); }
    const ReportTable &tabla(const QString &name) const { return tablas.at(name); }
};

// frEmpresa: the company row `empresa` (field name -> value), as every report prints it.
ReportTable TablaEmpresa(const QVariantHash &empresa);

// Reads the works folder's tables through `obra` (the works module's connection) and builds
// every table above for budget `opciones.numPre`. Raises data::DataError on a table that
// cannot be read.
InformePresupuesto PreparaInformePresupuesto(data::Connection &obra, const OpcionesPresupuesto &opciones);

// Only the works card tables (FrObras, frEmpresa, frConceptos, FrSubContratas) for a works
// card report of budget `numPre`.
InformePresupuesto PreparaInformeFichaObra(data::Connection &obra, const QString &numPre, const QVariantHash &empresa);

// Resource totals of a works (FrTotales) for the list of a budget's concepts; `numPre` empty:
// every budget.
InformePresupuesto PreparaInformeConceptos(data::Connection &obra, const QString &numPre, const QVariantHash &empresa);

// The price base of the general database: frBaseCapitulos (CAP, DESCAP) and, below each chapter,
// frBasePartidas (CODIGO, UD, DENOMPRE, PREMOB, PREMAT, MEDAUX), in code order.
InformePresupuesto PreparaInformeBasePrecios(data::Connection &general, const QVariantHash &empresa);

} // namespace reports
