#pragma once
// What the general and the per-works descriptors share: one table's description at a
// time, started by a file name and filled tag by tag.

#include "core/AdsTBLDesc.h"
#include "core/TableDescriptorsData.h"

#include <span>

class TableDescriptorsBuilder {
public:
    // The description of the table last built.
    const AdsTBLDesc &Desc() const { return m_desc; }
    int TableCount() const { return int(m_tables.size()); }
    // Drops the tag array once a table has been processed.
    void ReleaseTags();

    // "NAME,TYPE,len,dec;" for each field, in order.
    static QString FieldListText(std::span<const tabledesc::FieldSpec> fields);
    // Option bits of a tag: unique wins over custom; compound and descending add on.
    static quint8 TagOptions(bool compound, bool custom, bool descending, bool unique);

protected:
    explicit TableDescriptorsBuilder(std::span<const tabledesc::TableSpec> tables);

    void begin(const QString &fileName, quint16 memoBlockSize, quint16 tagCount,
               const QString &fieldList);
    void addIndex(const QString &tagName, const QString &keyExpression, bool compound,
                  bool custom, bool descending, bool unique);
    void build(int number);

private:
    std::span<const tabledesc::TableSpec> m_tables;
    AdsTBLDesc m_desc;
    int m_tagPos = 0;
};
