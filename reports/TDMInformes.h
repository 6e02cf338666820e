#pragma once
// TDMInformes, the reports data module: one instance that may be absent (DMInformes). The
// start-up creates it right after the general module; every print path creates it again
// when it is missing. Its tables with Tag 0 are per-works tables that a print rebinds to the
// works' connection; Tag 1 marks a general table.
//
// So far it holds what the core relies on: its company dataset on Config.DBF, closing and
// opening its tables around a rebuild, and its destroy handler. The report component and the
// datasets the templates print from come with the report printing.

#include "core/DataModule.h"
#include "core/TDMGeneralModules.h"
#include "data/Table.h"

#include <QObject>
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

    data::Table *Config = nullptr;

    void CloseTables() override;
    void OpenTables() override;
    // Closes every table and forgets the global; run whenever the module is freed.
    void DataModuleDestroy() override;

private:
    bool m_destroyed = false;
};
