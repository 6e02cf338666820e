#pragma once
// The rows a certification report prints, read once from a works folder's certification
// tables (CODCERT.DBF, RESCERT.dbf, TABCERT.DBF, MEDICERT.DBF, DESCOMP.DBF) and the budget
// (CODPRE.DBF), computed by the certification report rules, under the engine names templates
// use:
//
//   FrObras, frEmpresa, frConceptos   the works card, the company, the closing concepts
//   frCapitulosCert           first-level chapters; POSCAP, TOTCAP (budget), SUPCAPS, PORCAP,
//                             TOTCAPCERT (certified); IMPANTERIOR, IMPACTUAL, TOTORIGEN: what its
//                             printed items certify before, in this certification, to origin;
//                             PORORIGEN: TOTORIGEN as a percentage of TOTCAP (0 without budget)
//   frPartidasCertificacion   rows directly below a chapter; POS, POSPRESUP, POSPRE, PRECIO,
//                             TOTPARTIDA, TOTPARTCOST, CANTPRE, CANPEND, CANTCERTANT, CANTREAL,
//                             TOTCAPCERT, TOTPRESUP, PORCERT, TOTPARTCERT, EXTRA; CANTACTUAL,
//                             IMPANTERIOR, IMPACTUAL: this certification's own quantity, and the
//                             amount before it and of it
//   frSubPartidasCert         rows below those; the same with TOTPARTPRESUP
//   frCertFinal               rows further down; CANTOFICIAL for the real quantity
//   FrMedicionesCertific      certified measurement lines of the items; TOTLIN
//   frDescompuestosCert       decomposition lines of the items; TOTLIN, TOTLINCOST
//   frTabCert                 the certification printed (the chosen one), with NOTAFIN
//   frResumCert               a summary by chapters only: the budget's certifications numbered
//                             below the one printed, in number order (issued or not)
//   DBResumenConceptos        the summary lines: CONCEPTO, IMPORTE
//   Cabecera                  COL1/NUM1 the amount certified before, COL3/NUM2 this
//                             certification's amount and its words
//
// An earlier certification is printed from the quantities of the certifications up to it,
// summed here in memory: the works' stored quantities are never rewritten for a print.

#include "reports/BudgetReportData.h"
#include "reports/CertificationReportCalc.h"

namespace reports {

struct OpcionesCertificacion {
    QString numPre;                     // budget of the certification
    int numero = 1;                     // certification chosen
    bool emitidas = true;               // only issued certifications
    bool medicion = false;              // the certified measurement lines
    bool soloMedicionActual = false;    // only the measurement lines of the chosen certification
    bool reales = false;                // only real certifications count (proformas nothing)
    bool todasPartidas = false;         // every item, certified or not
    bool descripciones = true;          // the items' long descriptions
    bool soloSeleccionada = false;      // only the chosen certification's own quantities
    bool resumenCapitulos = false;      // a summary by chapters (the template's RESUMCAP)
    DecimalesInforme decimalesEmpresa;
    QVariantHash empresa;
};

struct InformeCertificacion : InformePresupuesto {
    double importe = 0;                 // this certification's amount (Cabecera.NUM2)
    bool resumado = false;              // quantities re-summed for an earlier certification
};

InformeCertificacion PreparaInformeCertificacion(data::Connection &obra, const OpcionesCertificacion &opciones);

// The last certification number of budget `numPre` (0 without certifications).
int UltimaCertificacion(data::Connection &obra, const QString &numPre);

} // namespace reports
