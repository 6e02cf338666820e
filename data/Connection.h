#pragma once
// A connection to a data folder: the stand-in for the database client's connection.
//
// Tables are opened by file name without regard to case; every cursor that opens the same
// table through one connection shares one open store. A connection made without a folder
// keeps its tables in memory (tests, temporary work tables).
//
// Schema operations are what the table descriptors and the rebuild need: whether a table
// exists, create it from a field-list text ("CATEG,CHARACTER,3,0;DESCRIP,CHARACTER,50,0;"),
// list, create and drop tags, pack, reindex, delete a table, recall a deleted row.

#include "data/Store.h"

#include <QString>
#include <map>
#include <memory>
#include <vector>

namespace data {

// Option bits of a tag in the table descriptors.
enum TagOption : int { TagCompound = 1, TagUnique = 2, TagDescending = 4, TagCustom = 8 };

class Connection {
public:
    // In memory.
    Connection();
    // On a data folder. `tipoConn` 0 is the local server, anything else the remote one (the
    // same engine on a shared folder).
    explicit Connection(const QString &folder, int tipoConn = 0);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool inMemory() const { return m_folder.isEmpty(); }
    QString folder() const { return m_folder; }
    // Points the connection at another folder; tables opened afterwards come from there.
    void setFolder(const QString &folder);
    int tipoConn() const { return m_tipoConn; }
    void setTipoConn(int tipoConn) { m_tipoConn = tipoConn; }
    bool showDeleted() const { return m_showDeleted; }
    void setShowDeleted(bool on) { m_showDeleted = on; }
    QString tempFolder() const { return m_tempFolder; }
    void setTempFolder(const QString &folder) { m_tempFolder = folder; }

    // The shared store of `table` ("Partes.dbf"; any case; ".dbf" may be left out).
    std::shared_ptr<Store> openStore(const QString &table);
    // The same, refusing when any other cursor or process has the table open.
    std::shared_ptr<Store> openExclusive(const QString &table);

    bool tableExists(const QString &table) const;
    // Path of the table's file as it exists on disk (empty in memory or when missing).
    QString tablePath(const QString &table) const;
    void createTable(const QString &table, const QString &fieldList, int memoBlockSize = 64);
    void createTable(const QString &table, const xbase::Schema &schema, int memoBlockSize = 64);
    void deleteTable(const QString &table);
    std::vector<TagInfo> tags(const QString &table);
    // `options` as in the descriptors (TagOption bits).
    void createTag(const QString &table, const QString &tagName, const QString &expression,
                   const QString &forExpression = {}, int options = TagCompound);
    void dropTag(const QString &table, const QString &tagName);
    void pack(const QString &table);
    void reindex(const QString &table);
    void recall(const QString &table, uint32_t recno);

    // The display and edit formats of a table's number field for every cursor on this
    // connection (the company's decimals of quantities and prices), so that a window's own
    // cursor over the table shows the figures the data module's cursor shows. A cursor takes
    // them when it reads the table's structure, where it has no format of its own.
    struct FieldFormat {
        QString display;
        QString edit;
    };
    void setFieldFormat(const QString &table, const QString &field, const QString &display, const QString &edit = {});
    // The formats given for `table`'s fields (upper-case names), or null.
    const std::map<QString, FieldFormat> *fieldFormats(const QString &table) const;

    // "NAME,TYPE,LENGTH,DECIMALS;..." to field descriptors. Types CHARACTER, NUMERIC, DATE,
    // LOGICAL, INTEGER, MEMO, BINARY, IMAGE, DOUBLE. Errors name the entry.
    static xbase::Schema parseFieldList(const QString &fieldList);

    class Backend;

private:
    QString key(const QString &table) const;

    QString m_name;
    QString m_folder;
    int m_tipoConn = 0;
    bool m_showDeleted = false;
    QString m_tempFolder;
    std::unique_ptr<Backend> m_backend;
    std::map<QString, std::weak_ptr<Store>> m_open;
    std::map<QString, std::map<QString, FieldFormat>> m_formats;
};

} // namespace data
