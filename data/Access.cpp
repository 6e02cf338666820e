/*
 * Holds one write check for the whole program and calls it with each named file; a refusal travels
 * to the writer as its exception.
 */
#include "data/Access.h"

namespace data {

namespace {
WriteCheck &writeCheck()
{
    // Built on first use, so it can be set during start-up.
    static WriteCheck check;
    return check;
}
} // namespace

QString SinPermisos()
{
    return QStringLiteral("No tiene Permisos para realizar esta operación.");
}

void setWriteCheck(WriteCheck check)
{
    writeCheck() = std::move(check);
}

void checkWrite(const QString &file)
{
    if (file.isEmpty())
        return;
    if (const WriteCheck &check = writeCheck())
        check(file);
}

} // namespace data
