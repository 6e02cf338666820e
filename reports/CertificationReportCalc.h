#pragma once
// The figures certification reports print: for every item the quantity certified before the
// chosen certification and up to it (weighting earlier certifications by their percentage when
// only real certifications count), the budget quantity, prices and amounts, the share
// executed, and the closing note of a certification. Plain functions, computed in memory:
// printing an earlier certification never rewrites the certified quantities of the works.

#include "reports/BudgetReportCalc.h"

#include <QList>
#include <QString>

namespace reports {

// A certification row (TABCERT.DBF) as the print sees it.
struct CertificacionImpresa {
    int numCert = 0;
    double porca = 0;     // percentage billed; 0 for a proforma
    double neto = 0;
    double import = 0;
    double totAcum = 0;
    bool emitida = false;
    bool liq = false;
};

// One quantity of an item in one certification (RESCERT.dbf).
struct CantidadCertificacion {
    int numCert = 0;
    double cant = 0;
};

// The band an item row prints in: the item band rounds each quantity, the two lower bands add
// them as stored.
enum class BandaCertificacion { PartidasCert, SubPartidasCert, CertFinal };

struct CantidadesCertificadas {
    double anterior = 0;   // CANTCERTANT
    double real = 0;       // CANTREAL (CANTOFICIAL in the last band)
};

// Previous and real quantities of an item. `certificaciones`: the certifications printed, in
// number order (the last one is the chosen one); `cantidades`: the item's rows in RESCERT.dbf;
// `cantCert`: its CANTCERT; `todas`: every certification counts in full, otherwise earlier ones
// count by their percentage and a proforma counts nothing.
CantidadesCertificadas CalculaCantidadesCertificadas(const QList<CertificacionImpresa> &certificaciones,
                                                     const QList<CantidadCertificacion> &cantidades, double cantCert,
                                                     bool todas, BandaCertificacion banda, const DecimalesInforme &dec);

// What an item prints besides its quantities.
struct ImporteCertificado {
    double precio = 0;        // PRECIO
    double total = 0;         // TOTPARTIDA: amount to origin at the chosen certification
    double coste = 0;         // TOTPARTCOST
    double totalCert = 0;     // TOTPARTCERT: amount of CANTCERT
    double totalPresup = 0;   // TOTPRESUP / TOTPARTPRESUP: amount of the budget quantity
    double porcentaje = 0;    // PORCERT: share executed, item band only
};

// `valMoneda` not zero: the price is printed in the second currency.
ImporteCertificado CalculaImporteCertificado(const DatosPartida &p, double cantReal, double cantCert, double cantPre,
                                             bool enEuros, double valMoneda, BandaCertificacion banda,
                                             const DecimalesInforme &dec);

// A chapter's certified amount: an item's certified quantity at its sale price with auxiliary
// means and profit.
double CertificadoPartida(const DatosPartida &p, double cantCert, const DecimalesInforme &dec);

// NOTAFIN of a certification row.
QString NotaFinalCertificacion(bool liquidacion);

// The summary lines under a certification (the launcher's DBResumenConceptos) and the header
// row's amounts.
struct ResumenCertificacion {
    QList<LineaResumen> lineas;
    double importe = 0;           // C: the certification's amount (NUM2)
    QString importeLetras;        // its words (COL3)
    QString textoDeducir;         // "A Deducir Certificado Anteriormente" or empty (COL1)
    double deducir = 0;           // NUM1
};

struct DatosResumenCertificacion {
    // The certifications printed, in number order; the last one is the chosen one.
    QList<CertificacionImpresa> certificaciones;
    double sumaCapitulos = 0;    // the certified amount of the chapters (TOTCAPCERT)
    bool reales = false;         // only real certifications count
    double valMoneda = 0;
    double benind = 0;
    bool benPto = false;
    QList<ConceptoPresupuesto> conceptos;
};
ResumenCertificacion CalculaResumenCertificacion(const DatosResumenCertificacion &d, const DecimalesInforme &dec);

} // namespace reports
