#pragma once
// The data modules of the running program: the general module, the reports module and one
// module per open works. The main window counts the open works from here (every module
// whose name, trimmed, is neither "DMGeneral" nor "DMInformes") and hears of each change
// instead of polling.
//
// The reports module lives in the reports subsystem, above this one; the general module
// and the start-up reach it through ReportsDataModule.

#include <QList>
#include <QObject>
#include <QPointer>

namespace core {

class DataModuleRegister : public QObject {
    Q_OBJECT
public:
    static DataModuleRegister &instance();

    void add(QObject *module);
    void remove(QObject *module);
    QList<QObject *> modules() const;
    // Modules that are neither the general nor the reports module: the open works.
    int openWorksCount() const;

signals:
    // A module came or went, or a module's name changed through rename().
    void changed();

public:
    void rename(QObject *module, const QString &name);

private:
    QList<QPointer<QObject>> m_modules;
};

// What the core relies on of the reports data module.
class ReportsDataModule {
public:
    virtual ~ReportsDataModule() = default;
    // Closes every table of the module (before a rebuild of the tables).
    virtual void CloseTables() = 0;
    // Opens every table again (after the rebuild).
    virtual void OpenTables() = 0;
    // The destroy handler: closes the tables, drops the run-time header table, forgets the
    // global. Errors raised here are the caller's to ignore.
    virtual void DataModuleDestroy() = 0;
};

// The reports module now alive, or null. Set by the module itself.
ReportsDataModule *reportsModule();
void setReportsModule(ReportsDataModule *module);

} // namespace core
