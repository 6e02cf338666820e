/*
 * Turns one entry of a static table list into the description that Desc() returns. build() starts
 * it with begin(), which clears the previous table's tags, and addIndex() then appends tags one by
 * one up to the announced count. A single m_desc is reused, so a caller must finish with one table
 * before building the next.
 */
#include "core/TableDescriptorsBuilder.h"

#include <stdexcept>

TableDescriptorsBuilder::TableDescriptorsBuilder(std::span<const tabledesc::TableSpec> tables)
    : m_tables(tables)
{
}

void TableDescriptorsBuilder::ReleaseTags()
{
    // clear() may keep the allocated capacity; squeeze() gives it back. TagCount and the other
    // members stay as they were.
    m_desc.Tags.clear();
    m_desc.Tags.squeeze();
}

QString TableDescriptorsBuilder::FieldListText(std::span<const tabledesc::FieldSpec> fields)
{
    QString text;
    // Each field ends in a semicolon, the last one too: the first field of ACCESOS.dbf gives
    // CODIGO,CHARACTER,3,0;
    for (const auto &f : fields)
        text += QStringLiteral("%1,%2,%3,%4;")
                    .arg(QLatin1String(f.name), QLatin1String(f.type))
                    .arg(f.length)
                    .arg(f.decimals);
    return text;
}

quint8 TableDescriptorsBuilder::TagOptions(bool compound, bool custom, bool descending, bool unique)
{
    quint8 options = 0;
    if (unique)
        options = ADS_UNIQUE;
    else if (custom)
        options = ADS_CUSTOM;
    if (compound)
        options |= ADS_COMPOUND;
    if (descending)
        options |= ADS_DESCENDING;
    return options;
}

void TableDescriptorsBuilder::begin(const QString &fileName, quint16 memoBlockSize,
                                    quint16 tagCount, const QString &fieldList)
{
    m_desc.FileName = fileName;
    m_desc.MemoBlockSize = memoBlockSize;
    m_desc.FieldList = fieldList;
    m_desc.TagCount = tagCount;
    m_desc.Tags.clear();
    m_tagPos = 0;
    m_desc.Tags.reserve(tagCount);
}

void TableDescriptorsBuilder::addIndex(const QString &tagName, const QString &keyExpression,
                                       bool compound, bool custom, bool descending, bool unique)
{
    // A builder that adds more tags than it announced is a programming error; the
    // rebuild would otherwise create a table with tags nobody listed.
    if (m_tagPos >= m_desc.TagCount)
        throw std::logic_error("Descriptor de " + m_desc.FileName.toStdString()
                               + ": más índices de los declarados");
    AdsTagDesc tag;
    tag.TagIndex = quint16(m_tagPos);
    tag.TagName = tagName;
    tag.KeyExpression = keyExpression;
    tag.Options = TagOptions(compound, custom, descending, unique);
    m_desc.Tags.append(tag);
    ++m_tagPos;
}

// The number is a position in the list and TableSpec::number is not consulted, so the entries must
// stand in number order. In the general list, 0 gives ACCESOS.dbf with four fields and one tag.
void TableDescriptorsBuilder::build(int number)
{
    if (number < 0 || number >= int(m_tables.size()))
        throw std::out_of_range("Número de tabla fuera de rango: " + std::to_string(number));
    const tabledesc::TableSpec &t = m_tables[size_t(number)];
    // The announced count comes from the same tags the loop below walks, so addIndex() does not
    // hit its limit here.
    begin(QString::fromLatin1(t.fileName), t.memoBlockSize, quint16(t.tags.size()),
          FieldListText(t.fields));
    for (const auto &tag : t.tags)
        addIndex(QString::fromLatin1(tag.name), QString::fromLatin1(tag.key), tag.compound,
                 tag.custom, tag.descending, tag.unique);
}
