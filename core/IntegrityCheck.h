#pragma once
// Integrity check of the general database: fills empty values, gives missing company numbers,
// brings the works register in step with the works cards, widens price-base item numbers,
// copies invoice dates to invoiced work reports and mends work-report lines whose report
// header was lost.
//
// The repairs run over the general data module's own datasets, so every change posts through
// their rules. The window passes them in the module's component order; the check finds the
// ones it needs by name.

#include <QString>

#include <functional>
#include <vector>

namespace data {
class Connection;
class Dataset;
}

namespace core {

// The groups of repairs the user ticked.
struct IntegrityOptions {
    bool Contactos = false;
    bool Partes = false;
    bool Facturas = false;
    bool Configuracion = false;
    bool Obras = false;
    bool Inventario = false;
    bool DetPartes = false;
};

// What the progress window shows; any hook may be left empty.
struct IntegrityHooks {
    std::function<void(const QString &)> datasetText;   // "Comprobando : <dataset>"
    std::function<void(const QString &)> detailText;    // the line being looked at
    std::function<void(int)> setMaximum;                 // also puts the bar back at 0
    std::function<void()> step;
    std::function<void()> processEvents;                 // let window messages through
};

class IntegrityCheck {
public:
    // `datasets`: the table datasets of the general data module, in its component order.
    // `general`: the general database's connection (its show-deleted setting is used to find
    // deleted report headers).
    IntegrityCheck(std::vector<data::Dataset *> datasets, data::Connection &general);

    // Runs the ticked repairs in one pass and tells the user when it is over. An error while a
    // repair posts ends the run; rows already posted stay repaired.
    void run(const IntegrityOptions &options, const IntegrityHooks &hooks = {});

    static constexpr int kSubcapWidth = 15;

private:
    data::Dataset *find(const QString &name) const;
    data::Dataset &need(const QString &name) const;

    void repairEmptyValues(data::Dataset &ds);
    void repairCompanyNumbers(data::Dataset &ds);
    void repairNumEmp(data::Dataset &ds);
    void repairWorksRegister(data::Dataset &ds);
    void repairGrossAmounts(data::Dataset &ds);
    void repairStockLines(data::Dataset &ds);
    void repairReportInvoiceDates(data::Dataset &ds);
    void repairSubcap(data::Dataset &ds);
    void repairOrphanLines(data::Dataset &lines, const QString &numberField, bool showEachLine);
    void repairTotalsInvoiceDates();

    // Visits every row of `ds` (opened when closed) with the progress bar; rows are visited by
    // record number so that a posting that moves a row in the order neither skips nor repeats
    // one.
    void forEachRow(data::Dataset &ds, const std::function<void(data::Dataset &)> &visit);

    std::vector<data::Dataset *> m_datasets;
    data::Connection &m_general;
    IntegrityHooks m_hooks;
};

// The closing message of a completed check.
inline const QString kIntegrityDone = QStringLiteral("Proceso de comprobación realizado correctamente.");

} // namespace core
