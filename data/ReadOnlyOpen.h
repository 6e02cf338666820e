#pragma once
// Tables opened for reading only, for a while.
//
// While a ReadOnlyOpen lives, the tables this thread opens from a folder are opened for reading
// only: a table on a read-only file or share opens, nothing of the file is changed on the way
// (no repair of a dead append), and any write through them is refused. For reading another
// folder's table in passing (a works card the register shows):
//
//     data::ReadOnlyOpen soloLectura;
//     ficha.open();

namespace data {

class ReadOnlyOpen {
public:
    ReadOnlyOpen();
    ~ReadOnlyOpen();
    ReadOnlyOpen(const ReadOnlyOpen &) = delete;
    ReadOnlyOpen &operator=(const ReadOnlyOpen &) = delete;

    // Whether one lives on this thread.
    static bool active();
};

} // namespace data
