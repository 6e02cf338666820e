#pragma once
// Datasets let go of while their folder's files are rebuilt or rewritten, and taken back
// afterwards. A dataset holds its table's file even while closed (its fields stay for the
// events wired on them), and a rebuild or a code change opens those files exclusively: each
// dataset is moved onto an in-memory copy of its layout meanwhile, then back onto its own
// connection, which reads the new file. Only the datasets that were open are opened again.

#include "data/Connection.h"

#include <functional>
#include <vector>

namespace data {

class Table;

class FreedTables {
public:
    // `pause` runs after each dataset closes or opens again (a window keeps its animation
    // and its cancel button alive with it); none by default.
    explicit FreedTables(std::function<void()> pause = {});
    ~FreedTables();
    FreedTables(const FreedTables &) = delete;
    FreedTables &operator=(const FreedTables &) = delete;

    // Returns how many datasets it took. All are closed first, then moved: a dataset's
    // events may reach the others.
    int free(const std::vector<Table *> &tables);
    // Every dataset goes back to its connection; then those that were open open again,
    // except `stayClosed` (opening one may open others). The first failure is raised once
    // every other dataset had its turn.
    void takeBack(const Table *stayClosed = nullptr);
    // On the way out of a failed command: the command's own error is the one reported.
    void takeBackQuietly(const Table *stayClosed = nullptr) noexcept;

private:
    struct Entry {
        Table *table;
        Connection *connection;   // null: not moved
        bool wasOpen;
    };
    std::function<void()> m_pause;
    Connection m_parking;
    std::vector<Entry> m_entries;
};

} // namespace data
