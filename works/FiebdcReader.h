#pragma once
// Reads a FIEBDC-3 (".bc3") file into a FiebdcBudget.
//
// Real files come from many programs, so the reader takes them as they are: records start at
// "~" and a letter wherever they fall and may run over several lines, with LF or CRLF ends;
// the text is decoded by the ~V charset ("850" when absent, "437", "ANSI" as Windows-1252),
// except that bytes that are valid UTF-8 with non-ASCII text are read as UTF-8 whatever the
// file declares. ~V ~K ~C ~D ~Y ~T ~M are read; every other record is skipped.
//
// A code defined twice by ~C makes two concepts: the records that follow a definition refer to
// it, and the n-th time a decomposition lists the code it means the n-th definition (the last
// one when there are fewer).
//
// Errors are data::DataError with a Spanish message: a file that cannot be read, a record cut
// by the end of the file, a number that is not one, a file without a root or whose root has no
// decomposition (its chapters would hang from nothing).

#include "works/FiebdcBudget.h"

#include <QByteArray>
#include <QString>

namespace data {
class Progress;
}

class FiebdcReader {
public:
    static FiebdcBudget ReadFile(const QString &path, data::Progress *progress = nullptr);
    // `fileName` names the file in messages.
    static FiebdcBudget Read(const QByteArray &bytes, const QString &fileName,
                             data::Progress *progress = nullptr);
};
