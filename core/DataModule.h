#pragma once
// The base of every data module (TDMGeneral, TDMObra, TDMInformes): it builds the module's
// table datasets from a table of definitions, opens and closes them, and puts the module in
// the program's list of data modules (DataModuleRegister).
//
// A module lists its datasets as rows, in creation order (which is the order they open in,
// so masters come before their details):
//
//     const core::TableDef<TDMObra> kTables[] = {
//         {&TDMObra::Presup, "Presup", "CODPRE.DBF", "NUMPRE;MASTER;NIVEL;ORDEN"},
//         {&TDMObra::Medicion, "Medicion", "MEDIC.DBF", "NPRE;NUMPRE;MASTER;SUBCAP;ORDEN", "Presup",
//          "NOBRA;NUMPRE;MASTER;SUBCAP"},
//     };
//     BuildTables(*DBObra, this, kTables);

#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Table.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <span>
#include <vector>

namespace core {

// One table dataset of a module.
template <class Module>
struct TableDef {
    data::Table *Module::*member;
    const char *name;
    const char *file;
    const char *order = "";         // "A;B" field list, or "tag:NAME"; empty: record order
    const char *master = "";        // name of the master dataset, built before this one
    const char *masterFields = "";  // master fields matched, by position, to the order's fields
    const char *filter = "";        // filter expression, switched on
    int tag = 0;                    // the dataset's Tag mark
};

class DataModule : public QObject {
    Q_OBJECT
public:
    explicit DataModule(const QString &name, QObject *parent = nullptr);
    ~DataModule() override;

    // Every table dataset of the module, in creation order.
    std::vector<data::Table *> TableDatasets() const;
    // Every dataset (tables and in-memory ones), in creation order.
    std::vector<data::Dataset *> Datasets() const;

    // Opens every table dataset in creation order; the first failure is raised (the tables
    // opened stay open).
    void OpenTableDatasets();
    // Closes every table dataset; the first failure is raised.
    void CloseTableDatasets();
    // Closes every dataset, going on past failures: a dataset that cannot close (a post a rule
    // refuses) goes with the module. For destruction and for half-built modules.
    void CloseAllQuietly() noexcept;

    // Puts the module in the program's list of data modules (it leaves it when destroyed).
    void Register();
    void Unregister();

protected:
    // Builds one table dataset per row on `connection`, children of this module, and stores
    // each in its member of `module`. `afterEach` runs after each row is built, with the
    // datasets by name so far (a module places its in-memory datasets between tables).
    template <class Module>
    void BuildTables(data::Connection &connection, Module *module, std::span<const TableDef<Module>> defs,
                     const std::function<void(const QString &name, QHash<QString, data::Dataset *> &byName)> &afterEach = {})
    {
        QHash<QString, data::Dataset *> byName;
        for (const TableDef<Module> &def : defs) {
            data::Table *t = buildTable(connection, def.name, def.file, def.order, def.master, def.masterFields, def.filter,
                                        def.tag, byName);
            module->*def.member = t;
            if (afterEach)
                afterEach(t->name(), byName);
        }
    }

private:
    data::Table *buildTable(data::Connection &connection, const char *name, const char *file, const char *order,
                            const char *master, const char *masterFields, const char *filter, int tag,
                            QHash<QString, data::Dataset *> &byName);
};

} // namespace core
