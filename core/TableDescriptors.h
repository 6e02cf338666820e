#pragma once
// The descriptor of the general database (General_Fox): 78 tables.

#include "core/TableDescriptorsBuilder.h"

class TableDescriptors : public TableDescriptorsBuilder {
public:
    static constexpr int Count = 78;

    TableDescriptors();

    void BeginTableDesc(const QString &fileName, quint16 memoBlockSize, quint16 tagCount,
                        const QString &fieldList)
    {
        begin(fileName, memoBlockSize, tagCount, fieldList);
    }
    void AddIndexDesc(const QString &tagName, const QString &keyExpression, bool compound,
                      bool custom, bool descending, bool unique)
    {
        addIndex(tagName, keyExpression, compound, custom, descending, unique);
    }
    // Leaves general table `number` (0 to 77) in Desc().
    void BuildTableDesc(int number) { build(number); }
};
