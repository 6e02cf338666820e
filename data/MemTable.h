#pragma once
// MemTable: a dataset over rows in memory, with the interface of every dataset (events,
// orders, ranges, filters, calculated and lookup fields). Used for selections and work lists.
//
//     data::MemTable sel("Selected");
//     sel.createFrom(*dm.Obras);            // or addField(...) ... createTable()
//     sel.open();
//     sel.setIndexFieldNames("DENOM");      // sortable like any dataset

#include "data/Connection.h"
#include "data/Dataset.h"

namespace data {

class MemTable : public Dataset {
public:
    explicit MemTable(const QString &name = {}, QObject *parent = nullptr);

    // Declares a field before createTable(); lengths implied by the type are fixed
    // (D 8, L 1, I 4, B 8, M/W/P 10).
    void addField(const QString &name, xbase::FieldType type, int length = 0, int decimals = 0);
    // Creates the (empty) table from the declared fields. Closed datasets only.
    void createTable();
    // The structure of `source`'s table fields (not its calculated ones); the table is empty.
    void createFrom(const Dataset &source);
    // Deletes every row (the dataset stays open).
    void emptyTable();
    // Copies every row of `source`'s view, field by field by name.
    void loadFrom(Dataset &source);

private:
    std::vector<xbase::FieldDesc> m_defs;
};

// Creates `tableName` in `target` with the structure of `source`'s table (a free table:
// fields only, no tags).
void copyStructure(const Dataset &source, Connection &target, const QString &tableName);

} // namespace data
