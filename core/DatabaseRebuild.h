#pragma once
// Structure check and rebuild of a database folder against the table descriptors:
// CheckDatabase and RebuildDatabase for the general database, RebuildObra for a works
// folder (and the template folder Defs_Fox).
//
// The rebuild creates missing tables, restructures tables whose fields differ (rows are
// copied by field name), optionally packs, and recreates every index tag. A restructure
// writes the new table and memo files completely beside the old ones and swaps them in by
// rename; the old files stay as ".~DBF" and ".~FPT".

#include "core/DatabaseRebuildCompare.h"
#include "xbase/Field.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace data {
class Connection;
class Store;
}

// (Position, Total, FileName): first (0, Total, "") before any table, then
// (number + 1, Total, FileName) before each table. Returning false stops the routine.
using RebuildProgress = std::function<bool(int position, int total, const QString &fileName)>;
// Called with true when the work starts and with false when it ends, errors included:
// the program shows its busy cursor in between.
using RebuildBusyHook = std::function<void(bool busy)>;

// What one table of a rebuild went through.
struct RebuildTableReport {
    QString fileName;
    bool created = false;        // was missing, created empty
    bool restructured = false;   // fields differed, rows copied into the new layout
    quint32 rowsCopied = 0;
    // Values the new layout could not take (left empty), per field name.
    std::vector<std::pair<QString, int>> lostValues;
};

struct RebuildReport {
    std::vector<RebuildTableReport> tables;   // in the order processed
    bool stopped = false;                     // the progress callback asked to stop

    int lostValueCount() const;
    // One Spanish line per table and field with values lost, for the user.
    QStringList lostValueLines() const;
    // Adds the tables of another rebuild (a reindex runs several).
    void add(const RebuildReport &other);
};

// The notice shown after a rebuild that left values empty (empty when none was): the lines
// of the report, the first 20 of them and how many more there are.
QString LostValuesNotice(const RebuildReport &report);

// True when a general table is missing from `folder` or its fields differ from the descriptor.
bool CheckDatabase(const QString &folder, const RebuildProgress &progress = {},
                   const RebuildBusyHook &busy = {});
// Rebuilds the 78 general tables of `folder`.
RebuildReport RebuildDatabase(const QString &folder, const RebuildProgress &progress, bool pack,
                              const RebuildBusyHook &busy = {});
// Rebuilds the 19 tables of a works folder. The folder must exist. With `only`, just the
// tables of those file names (the others are not opened).
RebuildReport RebuildObra(const QString &folder, const RebuildProgress &progress, bool pack,
                          const RebuildBusyHook &busy = {}, const QStringList &only = {});

// A table whose rows read but whose structural index does not: the table is sound and the
// index, derived from it, can be made again.
struct IndiceDanado {
    QString fileName;   // the table, as the descriptor names it
    QString detalle;    // what the storage engine said
};

// The general (`obra` false) or works tables of `folder` whose structural index cannot be
// read. Quick: the index's header and tag directory and both ends of every tag, which is
// what opening the tables reads. Whole (`completo`): every key of every tag, in order.
// A table that is missing or cannot be read itself is not listed (that is not an index's
// fault).
std::vector<IndiceDanado> IndicesDanados(const QString &folder, bool obra, bool completo);

// The quick check of `tables` of `connection`'s folder, done on the handles the connection
// opens for them: each table is opened once through the connection, the ends of each of its
// tags are read, and the handle is put in `kept`, so that the tables' datasets attached while
// `kept` holds them read nothing again. A table that does not open is looked at on its own to
// tell a damaged index from a table that cannot be read (not listed) or one busy elsewhere.
// Missing tables are not listed. Before a listed index is rebuilt `kept` must be let go.
// The ends are read on a thread of their own while the next tables open (the caller's thread
// reads those it has not begun by then); the list keeps the order of `tables`.
std::vector<IndiceDanado> IndicesDanadosAlAbrir(data::Connection &connection, const QStringList &tables,
                                                std::vector<std::shared_ptr<data::Store>> &kept);

// Makes the structural index of `fileName` in `folder` again from the descriptor's tags; the
// rows are not touched. It needs the table to itself: while another workstation has it open
// the engine's error says so and nothing changes.
void ReconstruyeIndice(const QString &folder, const QString &fileName, bool obra);

// What start-up and the opening of a works do with damaged indexes of `folder`: none found,
// true. Otherwise the user is asked once (naming the tables) whether to rebuild them; on yes
// each is rebuilt and the rebuild told (data::reportRepair), then true. On no, false: the
// caller stops as it would have, with `primero` (when given) set to the first engine message.
bool OfreceReconstruirIndices(const QString &folder, bool obra, bool completo, QString *primero = nullptr);
// The same question and rebuild for the damaged indexes already found.
bool OfreceReconstruirIndices(const QString &folder, bool obra, const std::vector<IndiceDanado> &danados,
                              QString *primero = nullptr);

namespace rebuild {

// The layout a rebuild gives a table: the descriptor's fields, plus, for the offer lines,
// the per-supplier price columns ("PR_" + supplier code) the offer window added.
xbase::Schema ModelSchema(const QString &fileName, const QString &fieldList,
                          const xbase::Schema *stored);

// Tests only: called between the two renames that swap a restructured table in.
extern std::function<void(const QString &tablePath)> g_betweenRenames;

} // namespace rebuild
