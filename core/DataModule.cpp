/*
 * Builds a module's table datasets, wires their order, filter and master, and opens or closes them
 * together. The module's list of QObject children is the only record of its datasets, so creation
 * order is also the order of opening and closing. Membership in the program's register ends at
 * destruction at the latest.
 */
#include "core/DataModule.h"

#include "core/TDMGeneralModules.h"

namespace core {

namespace {
bool isEmptyText(const char *s)
{
    return !s || !*s;
}
} // namespace

DataModule::DataModule(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

DataModule::~DataModule()
{
    Unregister();
}

data::Table *DataModule::buildTable(data::Connection &connection, const char *name, const char *file, const char *order,
                                    const char *master, const char *masterFields, const char *filter, int tag,
                                    QHash<QString, data::Dataset *> &byName)
{
    const QString n = QString::fromLatin1(name);
    auto *t = new data::Table(connection, QString::fromLatin1(file), n, this);
    // Entered by name so that rows built later can name this table as their master.
    byName.insert(n, t);
    t->setTag(tag);
    const QString o = QString::fromLatin1(order ? order : "");
    // "tag:NAME" selects the index tag "NAME", the four-character prefix being cut off; other
    // text, such as "NUMPRE;MASTER", is taken as a field list.
    if (o.startsWith(QLatin1String("tag:")))
        t->setIndexName(o.mid(4));
    else if (!o.isEmpty())
        t->setIndexFieldNames(o);
    if (!isEmptyText(filter)) {
        t->setFilter(QString::fromLatin1(filter));
        t->setFiltered(true);
    }
    // The lookup finds only datasets already built; an unknown name gives a null master.
    if (!isEmptyText(master))
        t->setMasterSource(byName.value(QString::fromLatin1(master)), QString::fromLatin1(masterFields));
    return t;
}

std::vector<data::Table *> DataModule::TableDatasets() const
{
    std::vector<data::Table *> out;
    for (QObject *c : children())
        if (auto *t = dynamic_cast<data::Table *>(c))
            out.push_back(t);
    return out;
}

std::vector<data::Dataset *> DataModule::Datasets() const
{
    std::vector<data::Dataset *> out;
    for (QObject *c : children())
        if (auto *d = qobject_cast<data::Dataset *>(c))
            out.push_back(d);
    return out;
}

void DataModule::OpenTableDatasets()
{
    for (data::Table *t : TableDatasets())
        t->open();
}

void DataModule::CloseTableDatasets()
{
    for (data::Table *t : TableDatasets())
        t->close();
}

void DataModule::CloseAllQuietly() noexcept
{
    // Covers the in-memory datasets too, and each close has its own try, so one failure does not
    // keep the rest open.
    for (data::Dataset *ds : Datasets()) {
        try {
            ds->close();
        } catch (...) {
        }
    }
}

void DataModule::Register()
{
    DataModuleRegister::instance().add(this);
}

void DataModule::Unregister()
{
    // The test lets this run again from the destructor after an explicit call, or for a module
    // that was never registered.
    if (DataModuleRegister::instance().modules().contains(this))
        DataModuleRegister::instance().remove(this);
}

} // namespace core
