#pragma once
// TDMInformes, the reports data module: one instance that may be absent (DMInformes). The
// start-up creates it right after the general module; every print path creates it again
// when it is missing. Its tables with Tag 0 are per-works tables that a print rebinds to the
// works' connection; Tag 1 marks a general table.
//
// It holds what every print path sets before a report runs (the works and budget printed,
// the print switches), the run-time header table Cabecera, and the rows of the last prepared
// budget report (BudgetReportData.h), which the report windows hand to the engine under the
// names templates use.
//
// Its work tables live in the run's own temporary folder (TDMGeneral::CarpetaTemporal), never
// in the shared general folder, so that one workstation's clean-up cannot touch another's.

#include "core/DataModule.h"
#include "core/TDMGeneralModules.h"
#include "data/Table.h"
#include "reports/BudgetReportData.h"

#include <QDate>
#include <QObject>
#include <memory>
#include <vector>

class TDMGeneral;
class TDMInformes;
extern TDMInformes *DMInformes;

class TDMInformes : public core::DataModule, public core::ReportsDataModule {
    Q_OBJECT
public:
    // Needs the general module (its connection is the general tables' one).
    explicit TDMInformes(TDMGeneral &general, QObject *parent = nullptr);
    ~TDMInformes() override;

    TDMGeneral &General() const { return m_general; }

    data::Table *Config = nullptr;
    // The run-time header table ("tmpCab" + three digits + ".dbf" in the run's temporary
    // folder): COL1..COL10, NUM1..NUM10, FEC1..FEC3.
    data::Table *Cabecera = nullptr;
    QString CabeceraFichero() const { return m_cabeceraFile; }

    // --- What print paths set -----------------------------------------------------------
    QString CarpetaObra;
    QString NumPresup;
    QString PresupFicha;
    bool MostrarPrecios = true;
    bool MostrarDescripcion = true;
    bool TodasPartidas = false;
    bool TodasCertificaciones = false;
    bool SoloCertSeleccionada = false;
    bool SoloConExistencias = false;
    QDate FechaDesde, FechaHasta;

    // Decimals for printing: 1 quantities, 2 unit prices, 3 totals, from the works card row of
    // PresupFicha of the works bound last, else the company's; any other kind 0.
    int Decimales(int tipo) const;
    // The company's decimals of budgets (Config: DECCANTPRE, DECPRPRE, DECTOTPRE; 2 when unset).
    reports::DecimalesInforme DecimalesEmpresa() const;
    // The current company row, field name -> value (what templates print as frEmpresa).
    QVariantHash Empresa() const;

    // The rows of the report being prepared (budget, works card or concept list).
    reports::InformePresupuesto Informe;

    void CloseTables() override;
    void OpenTables() override;
    // Closes every table, drops the header table and forgets the global; runs once, whenever
    // the module is freed.
    void DataModuleDestroy() override;

private:
    void creaCabecera();

    TDMGeneral &m_general;
    QString m_cabeceraFile;
    bool m_destroyed = false;
};
