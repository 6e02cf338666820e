/*
 * Keeps one process-wide list of live data modules and, apart from it, a pointer to the reports
 * module. Modules enter through add() and leave through remove() or their own destruction, with
 * changed() emitted each time. The list holds weak pointers and owns nothing; modules() returns a
 * copy without dead entries.
 */
#include "core/TDMGeneralModules.h"

namespace core {

namespace {
ReportsDataModule *g_reports = nullptr;
}

DataModuleRegister &DataModuleRegister::instance()
{
    static DataModuleRegister reg;
    return reg;
}

void DataModuleRegister::add(QObject *module)
{
    if (!module || m_modules.contains(module))
        return;
    m_modules.append(module);
    // A module freed without remove() (a works module deleted with its owner) still leaves.
    connect(module, &QObject::destroyed, this, [this, module] {
        // QObject clears its QPointers before it emits destroyed(), so the entry already reads
        // null here and a search by address alone would miss it.
        m_modules.removeAll(nullptr);
        m_modules.removeAll(module);
        emit changed();
    });
    emit changed();
}

void DataModuleRegister::remove(QObject *module)
{
    if (!module)
        return;
    // Otherwise the module's later deletion would emit changed() once more.
    disconnect(module, &QObject::destroyed, this, nullptr);
    m_modules.removeAll(module);
    m_modules.removeAll(nullptr);
    emit changed();
}

void DataModuleRegister::rename(QObject *module, const QString &name)
{
    module->setObjectName(name);
    emit changed();
}

QList<QObject *> DataModuleRegister::modules() const
{
    QList<QObject *> out;
    for (const auto &m : m_modules)
        if (m)
            out << m.data();
    return out;
}

int DataModuleRegister::openWorksCount() const
{
    int n = 0;
    for (QObject *m : modules()) {
        const QString name = m->objectName().trimmed();
        if (name != QLatin1String("DMGeneral") && name != QLatin1String("DMInformes"))
            ++n;
    }
    return n;
}

ReportsDataModule *reportsModule()
{
    return g_reports;
}

void setReportsModule(ReportsDataModule *module)
{
    g_reports = module;
}

} // namespace core
