#include "reports/TDMInformes.h"

#include "core/TDMGeneral.h"

TDMInformes *DMInformes = nullptr;

TDMInformes::TDMInformes(TDMGeneral &general, QObject *parent) : core::DataModule(QStringLiteral("DMInformes"), parent)
{
    Config = new data::Table(*general.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("Config"), this);
    Config->setTag(1);
    OpenTables();
    DMInformes = this;
    core::setReportsModule(this);
    Register();
}

TDMInformes::~TDMInformes()
{
    try {
        DataModuleDestroy();
    } catch (...) {
        // Freeing goes on whatever the tables say; the close query ignores these errors too.
    }
}

void TDMInformes::CloseTables()
{
    CloseTableDatasets();
}

void TDMInformes::OpenTables()
{
    OpenTableDatasets();
}

void TDMInformes::DataModuleDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (DMInformes == this)
        DMInformes = nullptr;
    if (core::reportsModule() == this)
        core::setReportsModule(nullptr);
    Unregister();
    CloseTables();
}
