/*
 * Resolves table names to shared open stores and hands storage work to one backend, either in
 * memory or over a folder's table files. The open-store map keeps only weak pointers under a
 * normalised name, so it never keeps a table open by itself: a store lives while a cursor, or the
 * memory backend, holds it. Creating and deleting tables first check that map for users, while
 * tag, pack and reindex calls pass the open store along. Undeleting a row also reports to the
 * current write scope before the backend acts.
 */
#include "data/Connection.h"

#include "data/ConnectionBackend.h"
#include "data/WriteScope.h"
#include "data/DataError.h"

#include <QDir>

namespace data {

Connection::Connection() : m_backend(makeMemoryBackend()) {}

Connection::Connection(const QString &folder, int tipoConn)
    : m_folder(folder), m_tipoConn(tipoConn), m_backend(makeXbaseBackend(folder))
{
}

Connection::~Connection() = default;

// Forgets the open stores so that the same name is next opened from the new backend. Cursors
// already holding a store keep it through their own pointers, and field formats survive the
// switch.
void Connection::setFolder(const QString &folder)
{
    m_folder = folder;
    m_open.clear();
    m_backend = folder.isEmpty() ? makeMemoryBackend() : makeXbaseBackend(folder);
}

QString Connection::key(const QString &table) const
{
    // " Partes" and "PARTES.DBF" both become "partes.dbf". This form only indexes the maps here;
    // the backend gets the name as the caller wrote it.
    QString k = table.trimmed().toLower();
    if (!k.endsWith(QLatin1String(".dbf")))
        k += QLatin1String(".dbf");
    return k;
}

void Connection::setFieldFormat(const QString &table, const QString &field, const QString &display, const QString &edit)
{
    m_formats[key(table)][field.toUpper()] = FieldFormat{display, edit};
}

const std::map<QString, Connection::FieldFormat> *Connection::fieldFormats(const QString &table) const
{
    // The returned pointer stays valid while formats for other tables are added, since std::map
    // does not move its nodes.
    auto it = m_formats.find(key(table));
    return it == m_formats.end() ? nullptr : &it->second;
}

std::shared_ptr<Store> Connection::openStore(const QString &table)
{
    const QString k = key(table);
    auto it = m_open.find(k);
    // An entry whose store has expired falls through to a fresh open, which overwrites it.
    if (it != m_open.end())
        if (auto s = it->second.lock())
            return s;
    auto s = m_backend->open(table, false);
    m_open[k] = s;
    return s;
}

std::shared_ptr<Store> Connection::openExclusive(const QString &table)
{
    const QString k = key(table);
    auto it = m_open.find(k);
    // lock() itself adds one reference, so a file table with one cursor counts 2 and is refused,
    // while a memory table held only by its backend also counts 2 and passes.
    if (it != m_open.end())
        if (auto open = it->second.lock(); open && open.use_count() > (inMemory() ? 2 : 1))
            throw DataError(QStringLiteral("La tabla %1 está abierta; no se puede abrir en modo exclusivo").arg(table));
    auto s = m_backend->open(table, true);
    m_open[k] = s;
    return s;
}

// Operations that rewrite a file need it closed by every cursor of this connection.
// (In memory the backend itself holds one reference to each table.)
static void requireClosed(const std::map<QString, std::weak_ptr<Store>> &open, const QString &k, const QString &table,
                          bool inMemory)
{
    // Sees only stores opened through this connection; a name absent from the map, or whose store
    // has expired, passes.
    auto it = open.find(k);
    if (it == open.end())
        return;
    auto s = it->second.lock();
    if (s && s.use_count() > (inMemory ? 2 : 1))
        throw DataError(QStringLiteral("La tabla %1 está en uso").arg(table));
}

bool Connection::tableExists(const QString &table) const { return m_backend->exists(table); }
QString Connection::tablePath(const QString &table) const { return m_backend->path(table); }

void Connection::createTable(const QString &table, const QString &fieldList, int memoBlockSize)
{
    createTable(table, parseFieldList(fieldList), memoBlockSize);
}

void Connection::createTable(const QString &table, const xbase::Schema &schema, int memoBlockSize)
{
    requireClosed(m_open, key(table), table, inMemory());
    m_backend->create(table, schema, memoBlockSize);
}

void Connection::deleteTable(const QString &table)
{
    requireClosed(m_open, key(table), table, inMemory());
    m_backend->remove(table);
}

std::vector<TagInfo> Connection::tags(const QString &table)
{
    return openStore(table)->tags();
}

void Connection::createTag(const QString &table, const QString &tagName, const QString &expression,
                           const QString &forExpression, int options)
{
    TagInfo t;
    t.name = tagName;
    t.expression = expression;
    t.forExpression = forExpression;
    // Options 5 (TagCompound + TagDescending) sets descending and leaves unique off; the
    // TagCompound and TagCustom bits are not passed on.
    t.descending = options & TagDescending;
    t.unique = options & TagUnique;
    // count() comes first because operator[] alone would insert an empty entry. The backend gets
    // null when no store is alive.
    m_backend->createTag(table, t, m_open.count(key(table)) ? m_open[key(table)].lock() : nullptr);
}

void Connection::dropTag(const QString &table, const QString &tagName)
{
    m_backend->dropTag(table, tagName, m_open.count(key(table)) ? m_open[key(table)].lock() : nullptr);
}

void Connection::pack(const QString &table)
{
    m_backend->pack(table, m_open.count(key(table)) ? m_open[key(table)].lock() : nullptr);
}

void Connection::reindex(const QString &table)
{
    m_backend->reindex(table, m_open.count(key(table)) ? m_open[key(table)].lock() : nullptr);
}

void Connection::recall(const QString &table, uint32_t recno)
{
    const std::shared_ptr<Store> store = openStore(table);
    WriteScope::beforeLocking(store);
    // The scope needs the row's bytes before and after the change, and must have them before the
    // backend writes. Byte 0 is the deletion mark: '*' for deleted, blank for live.
    if (WriteScope::current()) {
        std::vector<uint8_t> was(store->schema().recordLength());
        store->readRecord(recno, was.data());
        std::vector<uint8_t> recalled(was);
        recalled[0] = ' ';
        WriteScope::beforeWrite(store, recno, {}, was.data(), recalled.data());
    }
    m_backend->recall(table, recno, store);
}

xbase::Schema Connection::parseFieldList(const QString &fieldList)
{
    std::vector<xbase::FieldDesc> fields;
    for (const QString &entry : fieldList.split(';', Qt::SkipEmptyParts)) {
        if (entry.trimmed().isEmpty())
            continue;
        const QStringList p = entry.split(',');
        auto bad = [&]() {
            return DataError(QStringLiteral("Definición de campo incorrecta: '%1'").arg(entry));
        };
        // All four parts are required even where the type fixes its own length: "FECHA,DATE,0,0"
        // is accepted and stored with length 8.
        if (p.size() != 4)
            throw bad();
        xbase::FieldDesc f;
        f.name = p[0].trimmed().toUpper().toStdString();
        // The limit counts UTF-8 bytes, so an accented letter uses two of the ten.
        if (f.name.empty() || f.name.size() > 10)
            throw bad();
        bool ok1 = false, ok2 = false;
        const int len = p[2].trimmed().toInt(&ok1);
        const int dec = p[3].trimmed().toInt(&ok2);
        if (!ok1 || !ok2 || len < 0 || dec < 0)
            throw bad();
        const QString t = p[1].trimmed().toUpper();
        f.length = uint16_t(len);
        f.decimals = uint8_t(dec);
        if (t == QLatin1String("CHARACTER") || t == QLatin1String("CHAR")) {
            f.type = xbase::FieldType::Character;
            if (len < 1 || len > 255)
                throw bad();
            f.decimals = 0;
        } else if (t == QLatin1String("NUMERIC")) {
            f.type = xbase::FieldType::Numeric;
            // Decimals need room for the point and one digit before it: length 5 allows 3 decimals
            // and refuses 4. Without decimals, length 1 is enough.
            if (len < 1 || len > 20 || (dec > 0 && dec > len - 2))
                throw bad();
        } else if (t == QLatin1String("DATE")) {
            f.type = xbase::FieldType::Date, f.length = 8, f.decimals = 0;
        } else if (t == QLatin1String("LOGICAL")) {
            f.type = xbase::FieldType::Logical, f.length = 1, f.decimals = 0;
        } else if (t == QLatin1String("INTEGER")) {
            f.type = xbase::FieldType::Integer, f.length = 4, f.decimals = 0;
        } else if (t == QLatin1String("DOUBLE")) {
            f.type = xbase::FieldType::Double, f.length = 8;
        } else if (t == QLatin1String("MEMO")) {
            f.type = xbase::FieldType::Memo, f.length = 10, f.decimals = 0;
        } else if (t == QLatin1String("BINARY")) {
            f.type = xbase::FieldType::Binary, f.length = 10, f.decimals = 0;
        } else if (t == QLatin1String("IMAGE")) {
            f.type = xbase::FieldType::Image, f.length = 10, f.decimals = 0;
        } else {
            throw bad();
        }
        // Names are already in capitals here, so "categ" and "CATEG" count as a repeat.
        for (const auto &g : fields)
            if (g.name == f.name)
                throw DataError(QStringLiteral("Campo repetido: '%1'").arg(entry));
        fields.push_back(f);
    }
    if (fields.empty())
        throw DataError(QStringLiteral("La lista de campos está vacía"));
    return xbase::Schema(std::move(fields));
}

} // namespace data
