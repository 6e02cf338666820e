/*
 * Keeps a connection's tables in a map from a normalised name to a MemoryStore. open() hands out
 * the stored object itself, so everyone who opens a table shares its rows. Opening, removing,
 * packing, recalling and tag changes reach the table through find(), which throws for an unknown
 * name.
 */
#include "data/ConnectionBackend.h"

#include "data/DataError.h"

namespace data {

namespace {

// In-memory tables live as long as the connection: the backend holds them.
class MemoryBackend : public Connection::Backend {
public:
    std::shared_ptr<Store> open(const QString &table, bool) override { return find(table); }
    bool exists(const QString &table) const override { return m_tables.count(key(table)) > 0; }
    QString path(const QString &) const override { return {}; }
    void create(const QString &table, const xbase::Schema &schema, int) override
    {
        // A table already under that name is replaced; whoever still holds the old store keeps its
        // rows.
        m_tables[key(table)] = std::make_shared<MemoryStore>(displayName(table), schema);
    }
    void remove(const QString &table) override
    {
        // Called for its exception alone, as erase() ignores an unknown name.
        find(table);
        m_tables.erase(key(table));
    }
    void createTag(const QString &table, const TagInfo &tag, std::shared_ptr<Store>) override
    {
        auto s = find(table);
        auto tags = s->tags();
        // A tag of the same name in any letter case goes first, so the new definition replaces it.
        std::erase_if(tags, [&](const TagInfo &t) { return t.name.compare(tag.name, Qt::CaseInsensitive) == 0; });
        tags.push_back(tag);
        s->setTags(tags);
    }
    void dropTag(const QString &table, const QString &tag, std::shared_ptr<Store>) override
    {
        auto s = find(table);
        auto tags = s->tags();
        const auto n = std::erase_if(tags, [&](const TagInfo &t) { return t.name.compare(tag, Qt::CaseInsensitive) == 0; });
        if (n == 0)
            throw DataError(QStringLiteral("%1: el índice '%2' no existe").arg(table, tag));
        s->setTags(tags);
    }
    void pack(const QString &table, std::shared_ptr<Store>) override { find(table)->pack(); }
    // Rebuilds nothing: the call only raises the error for an unknown table.
    void reindex(const QString &table, std::shared_ptr<Store>) override { find(table); }
    void recall(const QString &table, uint32_t recno, std::shared_ptr<Store>) override { find(table)->recall(recno); }

private:
    // "Obras", " obras.DBF " and "obras.dbf" all become "obras.dbf", so they find the same table.
    static QString key(const QString &table)
    {
        QString k = table.trimmed().toLower();
        if (!k.endsWith(QLatin1String(".dbf")))
            k += QLatin1String(".dbf");
        return k;
    }
    static QString displayName(const QString &table)
    {
        return table.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) ? table : table + QLatin1String(".dbf");
    }
    std::shared_ptr<MemoryStore> find(const QString &table) const
    {
        auto it = m_tables.find(key(table));
        if (it == m_tables.end())
            throw DataError(QStringLiteral("No existe la tabla %1").arg(table));
        return it->second;
    }

    std::map<QString, std::shared_ptr<MemoryStore>> m_tables;
};

} // namespace

std::unique_ptr<Connection::Backend> makeMemoryBackend()
{
    return std::make_unique<MemoryBackend>();
}

} // namespace data
