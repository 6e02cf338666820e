#pragma once
// Table: a dataset over one table file of a connection. Most of its interface is Dataset's
// (Dataset.h); MemTable (MemTable.h) offers the same over rows in memory.
//
// How a data module wires a rule, and how a test drives it:
//
//     // In the data module's constructor: the dataset, its order and its events.
//     Partes = new data::Table(*BravonettaGeneral, "Partes.dbf", "Partes", this);
//     Partes->setIndexFieldNames("NOBRA;DATA");
//     Partes->beforePost += [this](data::Dataset &ds) { workreports::PartesBeforePost(*this, ds); };
//     Partes->fieldByName("NOBRA").onValidate = [this](data::Field &f) { PartesNOBRAValidate(f); };
//     Partes->open();
//
//     // In the rule: read and write fields; refuse with a message and a silent Abort, which
//     // leaves the dataset as it was (still in insert or edit state).
//     if (ds.fieldByName("NUMPART").asInteger() == 0) {
//         data::prompt().error("Error en el número del parte de obra (0)");
//         data::Abort();
//     }
//
//     // In a test: a connection on a temporary folder (or data::Connection() in memory), the
//     // data module, a scripted prompt, and the dataset driven as a window would drive it.
//     data::ScriptedPrompt answers;
//     data::PromptScope scope(answers);
//     dm.Partes->append();
//     dm.Partes->fieldByName("NOBRA").setAsString("001/2024");
//     EXPECT_THROW(dm.Partes->post(), data::AbortError);
//     EXPECT_EQ(answers.texts().value(0), "Error en el número del parte de obra (0)");
//
// Lock conflicts come out of Edit, Post and Delete as data::LockConflictError,
// "<dataset name>: Error 5035 - Registro bloqueado por otro usuario".

#include "data/Connection.h"
#include "data/Dataset.h"

namespace data {

class Table : public Dataset {
public:
    explicit Table(QObject *parent = nullptr) : Dataset(parent) {}
    // `name` is the dataset's name in messages (default: the file name without extension).
    Table(Connection &connection, const QString &tableName, const QString &name = {}, QObject *parent = nullptr);

    Connection *connection() const { return m_connection; }
    // Closed datasets only. Fields keep their settings and events when the new table has them.
    void setConnection(Connection *connection);
    QString tableName() const { return m_tableName; }
    void setTableName(const QString &tableName);
    // Reads the table's structure now, so that its fields exist (and rules can be hooked on
    // them) before it opens; nothing when the table is not there (yet). Closed datasets only.
    void attach()
    {
        if (!active() && !m_attached)
            tryAttach();
    }

    // Takes the number formats the connection gives this table's fields (Connection::
    // setFieldFormat) where the cursor has none of its own; done whenever the structure is read.
    void takeConnectionFormats();

protected:
    bool showDeleted() const override { return m_connection && m_connection->showDeleted(); }
    void beforeOpenStore() override;

private:
    void tryAttach();

    Connection *m_connection = nullptr;
    QString m_tableName;
    bool m_attached = false;
};

} // namespace data
