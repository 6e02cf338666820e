#pragma once
// The rows a work-report print reads, made in memory under the engine names templates use,
// from the general tables (and the works folders for budget names and client texts):
//
//   FrPartes                  the reports, in NOBRA;NUMPRE;TIPO;DATA order; TOTALMOBRA,
//                             TOTALMATERIALES, TOTALMAUX, TOTALIND, TOTPARTE, TOTFACT (billed
//                             reports), TOTCOSTMOBRA, TOTCOSTMAT, TOTCOSTMAUX, TOTALCOSTIND,
//                             TOTCOSTPARTE, the client and site texts (NOMCLI1, DNICLI1, NOMCLI2,
//                             DNICLI2, DIRCLI, CP, POBLACIO, TIPOBRA, UBOBRA, POBOBRA, TEL1CLI,
//                             TEL2CLI), NOMPRESUP and RUPTURA
//   FrPartesPersonal          labour lines of each report; PVPNET, TOTLINCOST, TOTLINCOSTREAL,
//                             TOTLINFACT, PORBEN, NOMCATEGORIA
//   FrPartesMaterial          material and machinery lines; PCOSTNET, PVPNET, TOTLINCOST,
//   FrPartesMediosAuxiliares  TOTLINFACT, PORBEN (auxiliary means the same)
//   FrPartesIndustrial        subcontract lines; TOTLINCOST, TOTLINFACT, PORBEN, DESCTREB
//   frDataParte               the report's own client data
//   FrTrabajoInd              subcontract work descriptions of the reports; NOMPRESUP
//   TotalParte                the stored totals (TotalParte.dbf) of the reports listed, in
//                             NOBRA;NUMPRE;TIPO;DATA order; IMOBRA, IMATERIAL, IMAUX, IIND (billing)
//                             and IMOBRACOST, IMATERIALCOST, IMAUXCOST, IINDCOST (cost) when the
//                             row's NUMPART is its report's, else 0; TOTPARTPVP and TOTPARTCOST
//
// Supplies of a works (frSuministros, frSuministrosIndustriales) have their own builder.
// Nothing is written.

#include "reports/BudgetReportData.h"
#include "reports/WorkReportSelection.h"

#include <QDate>
#include <QList>
#include <QString>

namespace data {
class Connection;
}

namespace reports {

struct OpcionesPartes {
    QString nobra;            // works; empty: every works
    QDate desde, hasta;       // report dates; invalid: no limit
    QList<int> numPartes;     // only these reports; empty: every report of the selection
    // The stored totals of each report (TotalParte) instead of the sums of its lines: what was
    // billed prints as it was billed, even when its lines changed since.
    bool totalesGuardados = false;
    QString carpetaDatos;     // data root the works register's folders hang from
    // The reports and lines of a listing's selection (reports/WorkReportSelection.h).
    SeleccionPartes seleccion;
    // Reports in NOBRA;NUMPRE;TIPO;DATA order; false: NOBRA;NUMPRE;DATA.
    bool porTipo = true;
};

InformePresupuesto PreparaInformePartes(data::Connection &general, const OpcionesPartes &opciones);

// The material and subcontract supplies of works `nobra` dated from `desde` to `hasta`
// (invalid: no limit): frSuministros (ParteMaterial; TOTCOST, TOTPVP) and
// frSuministrosIndustriales (ParteIndustrial; TOTCOST, TOTPVP), in date order.
InformePresupuesto PreparaInformeSuministros(data::Connection &general, const QString &nobra, const QDate &desde,
                                             const QDate &hasta);

// The budget name, works name and the works card of every works a print meets, read once.
class NombresObras {
public:
    NombresObras(data::Connection &general, QString carpetaDatos);
    ~NombresObras();
    struct Ficha {
        bool enRegistro = false;    // the works register has it
        bool carpeta = false;       // its folder exists
        QString ruta;               // the folder's path
        QString denom;              // works name of the register
        QVariantHash ficha;         // works card row of the budget asked (first row else)
    };
    const Ficha &obra(const QString &nobra, const QString &numPre);
    // NOMPRESUP: empty when the works is not registered or `numPre` is empty; the folder's path
    // when the folder is missing; else the budget's name.
    QString nombrePresupuesto(const QString &nobra, const QString &numPre);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace reports
