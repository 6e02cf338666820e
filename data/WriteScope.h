#pragma once
// A write over several tables, all or nothing.
//
// A rule that writes more than one row or table as one user action opens a WriteScope named
// after the operation (in Spanish, as the user knows it) and commits it at the end:
//
//     data::WriteScope scope(QStringLiteral("Ajuste del presupuesto"));
//     ... posts, appends and deletes through any dataset ...
//     scope.commit();
//
// While a scope is open, every row a dataset posts, appends or deletes (and every row written
// through RowAccess) keeps its before-image: the row as it was before the scope first touched
// it, with the memo texts the scope changes. A scope left without commit (an exception, an
// early return) puts the rows back in reverse order: changed and deleted rows get their
// before-image, appended rows are deleted. A row that cannot be put back does not stop the
// rest; the user is told, through prompt() and the program's log, that the operation was
// undone only in part, naming the tables and rows still as the failed operation left them.
// A row of a table file that no longer holds what the scope wrote (another workstation wrote
// it since) is not put back: it keeps that work and is named to the user.
//
// A scope opened while another is open on the same thread joins it: its commit does nothing
// and the outer scope decides.
//
// A scope over table files also keeps a journal in each folder it writes (see
// docs/ARCHITECTURE.md): every before-image reaches it before the write it protects, and it goes
// when the scope commits or is put back whole. A program killed in the middle leaves it
// behind, and the folder's next open (recoverInterruptedWrites) puts the rows back.
//
// Table creation, pack, zap and reindex are not covered: they are not undone. A folder rename
// is, when the operation names it first (beforeRename).

#include "data/Store.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>

namespace data {

class Dataset;

class WriteScope {
public:
    explicit WriteScope(const QString &operation);
    ~WriteScope();
    WriteScope(const WriteScope &) = delete;
    WriteScope &operator=(const WriteScope &) = delete;

    // The operation is complete: what it wrote stays. Rows a table lock keeps back in memory
    // are written first (a failure there puts everything back and raises the error).
    void commit();
    // Puts back what the scope wrote so far and closes it; true when every row went back.
    // (What the destructor does when commit was not called; the failure report is the same.)
    bool rollback();

    QString operation() const { return m_operation; }
    // True when this object joined an outer scope.
    bool joined() const { return !m_state; }

    // The scope open on this thread (the outermost), or null.
    static WriteScope *current();

    // Called by the dataset layer right before it writes: the row `recno` of `store` about to
    // be rewritten (or deleted), with the memo fields the write replaces; an append about to
    // be made of `record`, and the number it got.
    // `current`, when the caller has just read the row under its lock, spares reading it again.
    // `after` is the record about to be written (its new memo texts in `memoEdits`).
    static void beforeWrite(const std::shared_ptr<Store> &store, uint32_t recno, const MemoMap &memoEdits,
                            const uint8_t *current, const uint8_t *after);
    static void beforeAppend(const std::shared_ptr<Store> &store, const uint8_t *record);
    // ... and before it takes a lock to write a row of `store` (or the whole table), in or out
    // of a scope: an operation a killed program left half-done in the table's folder (a
    // journal nobody holds) is put back first, and told, so that no workstation writes over
    // its half state; one that cannot be put back raises DataError and nothing is written.
    // Cheap when there is none: the folder is listed again only when its entries change.
    static void beforeLocking(const std::shared_ptr<Store> &store);
    // ... and before a dataset over `store` opens or is refreshed, the same: a workstation
    // that only reads never shows a killed operation's half state either. As cheap.
    static void beforeReading(const std::shared_ptr<Store> &store);
    // After a rollback, the datasets an operation went through read their tables again (those
    // open and not being edited). Where the undo was left in part, the user has been told and
    // the read tries to put it back once more; if that fails again the table stays as the undo
    // left it, and the operation's own error is the one that goes on, not the second failure.
    static void rereadAfterRollback(std::initializer_list<Dataset *> datasets);
    static void afterAppend(const std::shared_ptr<Store> &store, uint32_t recno);
    // An operation about to write most rows of `store`'s table (a recalculation) holds the
    // whole table from now to the scope's end: one lock instead of one per row kept, and what
    // it writes waits in memory until the commit writes it in one go. An operation left
    // half-done in the folder is put back first. False when no scope is open, the table is
    // in memory, or another workstation holds a row or the table: the rows are then kept one
    // by one, as any scope keeps them.
    static bool holdTable(const std::shared_ptr<Store> &store);

    // Called by a dataset that begins an edit or an insert, posts or deletes while a scope is
    // open. When the scope puts its rows back, an edit or insert begun under it is cancelled
    // (its next move would post it outside the operation) and every other one reads its
    // current row again (it may show what was undone); an edit begun before the scope is the
    // user's and stays. Returns the open scope's number, 0 when none.
    static uint64_t enlist(Dataset &ds);
    // The open scope's number (0 when none): a post that fails under the scope its edit began
    // in drops that edit at once, since the operation will not write it.
    static uint64_t openNumber();

    // A folder rename the operation is about to make (absolute paths), put back with the rows:
    // kept in the journal of `journalFolder`, a folder whose next open puts killed operations
    // back. Nothing is kept without a scope. Rows the scope writes inside the renamed folder
    // must come after the rename.
    static void beforeRename(const QString &journalFolder, const QString &from, const QString &to);

    // Tests: called before every write a scope records and every write of a restore (with
    // `restoring` true), naming the table's file; it may throw to stand for a failed write.
    using WriteProbe = std::function<void(const QString &table, bool restoring)>;
    static WriteProbe setWriteProbe(WriteProbe probe);

    struct State;

private:
    bool rollbackState();
    void settleDatasets();

    QString m_operation;
    std::unique_ptr<State> m_state; // null when joined
    bool m_closed = false;
};

// Run by the works and general modules' open, before their tables are read (and by any write
// that finds a journal nobody holds, see beforeLocking): every journal of the connection's
// folder left by a killed operation is put back, under the locks of its tables, and told to
// the user once ("Se han reparado las tablas CODPRE.DBF y MEDIC.DBF: se ha deshecho la
// operación «Ajuste del presupuesto», que quedó a medias."). An operation over several
// folders goes back whole, in all of them, at the first open of any, in one message that
// names each folder's tables. Rows written since by someone else stay, and are named.
// A journal being written by a live operation is left alone; one another workstation is
// putting back is waited for a few seconds, then refused with a message. A restore that fails
// raises DataError and keeps the journal: nothing opens on the half state; so does a journal
// this system user cannot open for writing (the message names the file). Returns the
// operations undone.
class Connection;
QStringList recoverInterruptedWrites(Connection &connection);

// The text told when a restore failed: "<operation>" undone in part, with the rows left.
QString partlyUndoneText(const QString &operation, const QStringList &leftRows, const QString &firstError);
// The text told when a scope was put back but for rows another workstation wrote since.
QString changedRowsText(const QString &operation, const QStringList &rows);

} // namespace data
