/*
 * Closes tables and moves them to a parking connection, then puts them back as they were. free()
 * records each table's connection and open state in m_entries, which takeBack() reads and empties;
 * the destructor takes back whatever is still recorded.
 */
#include "data/FreedTables.h"

#include "data/Store.h"
#include "data/Table.h"

#include <exception>

namespace data {

FreedTables::FreedTables(std::function<void()> pause) : m_pause(std::move(pause)) {}

FreedTables::~FreedTables()
{
    takeBackQuietly();
}

int FreedTables::free(const std::vector<Table *> &tables)
{
    const size_t from = m_entries.size();
    for (Table *t : tables) {
        if (!t)
            continue;
        m_entries.push_back({t, t->connection(), t->active()});
        if (t->active())
            t->close();
        if (m_pause)
            m_pause();
    }
    // Starts after the entries of earlier calls. A table that became active again during the
    // pauses is closed here before it moves.
    for (size_t i = from; i < m_entries.size(); ++i) {
        Entry &e = m_entries[i];
        if (e.table->active())
            e.table->close();
        if (e.connection && !e.connection->inMemory() && e.table->store()) {
            if (!m_parking.tableExists(e.table->tableName()))
                m_parking.createTable(e.table->tableName(), e.table->store()->schema());
            e.table->setConnection(&m_parking);
        } else {
            // A null connection marks a table that was not moved, so takeBack only reopens it.
            e.connection = nullptr;
        }
    }
    return int(m_entries.size() - from);
}

void FreedTables::takeBack(const Table *stayClosed)
{
    std::exception_ptr first;
    auto attempt = [&first](auto &&f) {
        try {
            f();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    // Every connection is restored before tables are reopened, and one failure does not stop the
    // others.
    for (const Entry &e : m_entries)
        if (e.connection)
            attempt([&e] {
                if (e.table->active())
                    e.table->close();
                e.table->setConnection(e.connection);
            });
    for (const Entry &e : m_entries) {
        if (e.wasOpen && e.table != stayClosed && !e.table->active())
            attempt([&e] { e.table->open(); });
        if (m_pause)
            m_pause();
    }
    // Emptied before rethrowing, so the destructor does not repeat the work.
    m_entries.clear();
    if (first)
        std::rethrow_exception(first);
}

void FreedTables::takeBackQuietly(const Table *stayClosed) noexcept
{
    try {
        takeBack(stayClosed);
    } catch (...) {
    }
}

} // namespace data
