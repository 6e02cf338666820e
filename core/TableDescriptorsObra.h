#pragma once
// The descriptor of a works folder and of the template folder Defs_Fox: 19 tables.

#include "core/TableDescriptorsBuilder.h"

class TableDescriptorsObra : public TableDescriptorsBuilder {
public:
    static constexpr int Count = 19;

    TableDescriptorsObra();

    void BeginTableDescObra(const QString &fileName, quint16 memoBlockSize, quint16 tagCount,
                            const QString &fieldList)
    {
        begin(fileName, memoBlockSize, tagCount, fieldList);
    }
    void AddIndexDescObra(const QString &tagName, const QString &keyExpression, bool compound,
                          bool custom, bool descending, bool unique)
    {
        addIndex(tagName, keyExpression, compound, custom, descending, unique);
    }
    // Leaves works table `number` (0 to 18) in Desc().
    void BuildTableDescObra(int number) { build(number); }
};
