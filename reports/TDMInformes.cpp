#include "reports/TDMInformes.h"

#include "core/TDMGeneral.h"

TDMInformes *DMInformes = nullptr;

TDMInformes::TDMInformes(TDMGeneral &general, QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DMInformes"));
    Config = new data::Table(*general.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("Config"), this);
    Config->setTag(1);
    OpenTables();
    DMInformes = this;
    core::setReportsModule(this);
    core::DataModuleRegister::instance().add(this);
}

TDMInformes::~TDMInformes()
{
    try {
        DataModuleDestroy();
    } catch (...) {
        // Freeing goes on whatever the tables say; the close query ignores these errors too.
    }
}

std::vector<data::Table *> TDMInformes::TableDatasets() const
{
    std::vector<data::Table *> out;
    for (QObject *c : children())
        if (auto *t = dynamic_cast<data::Table *>(c))
            out.push_back(t);
    return out;
}

void TDMInformes::CloseTables()
{
    for (data::Table *t : TableDatasets())
        t->close();
}

void TDMInformes::OpenTables()
{
    for (data::Table *t : TableDatasets())
        t->open();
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
    core::DataModuleRegister::instance().remove(this);
    CloseTables();
}
