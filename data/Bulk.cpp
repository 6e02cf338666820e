#include "data/Bulk.h"

#include "data/DataError.h"
#include "data/Dataset.h"

#include <QElapsedTimer>
#include <QThread>

namespace data {

namespace {

// One round per row the view had: `work` takes the current row out of the view (deleting or
// re-keying it), so the next row to do is the first one again. A row that stays in the view
// (a connection that shows deleted rows, a change that kept the key) is passed over instead
// of being done again.
int eachRowLeaving(Dataset &ds, const std::function<void(Dataset &)> &work)
{
    int done = 0;
    ds.first();
    for (int left = ds.recordCount(); left > 0 && !ds.eof(); --left) {
        const Bookmark row = ds.bookmark();
        work(ds);
        ++done;
        if (!ds.eof() && ds.bookmark() == row)
            ds.next();
        else
            ds.first();
    }
    return done;
}

} // namespace

int deleteRows(Dataset &ds, const std::function<void(Dataset &)> &before)
{
    return eachRowLeaving(ds, [&](Dataset &d) {
        if (before)
            before(d);
        d.deleteRecord();
    });
}

int rekeyRows(Dataset &ds, const std::function<void(Dataset &)> &change)
{
    return eachRowLeaving(ds, [&](Dataset &d) {
        d.edit();
        try {
            change(d);
            d.post();
        } catch (...) {
            if (d.editing())
                d.cancel();
            throw;
        }
    });
}

void lockTableWaiting(Dataset &ds, int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        try {
            ds.lockTable();
            return;
        } catch (const LockConflictError &) {
            if (timer.elapsed() >= waitMs)
                throw;
            QThread::msleep(10);
        }
    }
}

} // namespace data
