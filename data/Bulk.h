#pragma once
// Work over every row of a dataset's view, and the table lock taken while another workstation
// may hold it for a moment.
//
//     ds.setIndexFieldNames("NUMPRE;MASTER");
//     ds.setRange({numpre});
//     data::deleteRows(ds);                       // the budget's rows go, rules and all
//
// Both row routines work from the top of the view until it is empty, so the dataset's own
// delete and post rules run for each row as if the user had done it. A row that stays in the
// view afterwards (a connection that shows deleted rows, a change that kept the key) is passed
// over, and however the rules behave they stop after as many rounds as the view had rows:
// they never run for ever nor do one row again and again while the rest wait.

#include <functional>

namespace data {

class Dataset;

// Deletes every row of the view (range, filter and master applied), from the top, calling
// `before` on each row first when given. Returns how many rows were deleted.
int deleteRows(Dataset &ds, const std::function<void(Dataset &)> &before = {});

// Re-keys every row of the view: edits the top row, lets `change` write it, posts it, until the
// view is empty. `change` must take the row out of the view (a key outside the range, a value
// the filter refuses). Returns how many rows were changed.
int rekeyRows(Dataset &ds, const std::function<void(Dataset &)> &change);

// lockTable, waiting up to `waitMs` milliseconds while another user holds a record or the
// table; after that its LockConflictError is raised.
void lockTableWaiting(Dataset &ds, int waitMs);

} // namespace data
