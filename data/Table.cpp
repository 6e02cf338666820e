/*
 * Binds a dataset to one table file of a connection. The store is attached as early as the table
 * can be found, on construction or a change of connection or table name, and otherwise when the
 * dataset opens. m_attached tells the opening step whether that early attach still holds.
 */
#include "data/Table.h"

#include <QFileInfo>

namespace data {

Table::Table(Connection &connection, const QString &tableName, const QString &name, QObject *parent)
    : Dataset(parent), m_connection(&connection), m_tableName(tableName)
{
    // With no name given, "datos/Partes.dbf" yields "Partes".
    setName(name.isEmpty() ? QFileInfo(tableName).completeBaseName() : name);
    tryAttach();
}

void Table::setConnection(Connection *connection)
{
    if (active())
        throw DataError(name() + QStringLiteral(": no se puede cambiar la conexión de una tabla abierta"));
    m_connection = connection;
    // The store of the former connection may still be set if tryAttach returns early; the cleared
    // flag makes beforeOpenStore replace it.
    m_attached = false;
    tryAttach();
}

void Table::setTableName(const QString &tableName)
{
    if (active())
        throw DataError(name() + QStringLiteral(": no se puede cambiar la tabla de un conjunto de datos abierto"));
    m_tableName = tableName;
    // A name already set stays, so messages keep it after the table changes.
    if (name().isEmpty())
        setName(QFileInfo(tableName).completeBaseName());
    m_attached = false;
    tryAttach();
}

// Fields exist as soon as the table does, so that a data module can wire field events
// before it opens its datasets.
void Table::tryAttach()
{
    if (!m_connection || m_tableName.isEmpty() || !m_connection->tableExists(m_tableName))
        return;
    attachStore(m_connection->openStore(m_tableName));
    m_attached = true;
    takeConnectionFormats();
}

void Table::beforeOpenStore()
{
    if (!m_connection)
        throw DataError(name() + QStringLiteral(": la tabla no tiene conexión"));
    // Unlike tryAttach, this does not ask first whether the table exists.
    if (!m_attached || !store()) {
        attachStore(m_connection->openStore(m_tableName));
        m_attached = true;
        takeConnectionFormats();
    }
}

void Table::takeConnectionFormats()
{
    const auto *formats = m_connection ? m_connection->fieldFormats(m_tableName) : nullptr;
    if (!formats)
        return;
    for (const auto &[name, format] : *formats) {
        Field *f = findField(name);
        if (!f || f->isCalculated())
            continue;
        // Only an empty format is filled, so one set on the field beforehand wins.
        if (f->displayFormat().isEmpty())
            f->setDisplayFormat(format.display);
        if (f->editFormat().isEmpty())
            f->setEditFormat(format.edit);
    }
}

} // namespace data
