#include "workreports/MaterialesOtroProyecto.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <functional>

namespace workreports {

namespace {

// Walks the lines of report `numPart` kept under another project than `numPre`.
int recorre(TDMGeneral &dm, int numPart, const QString &numPre, const std::function<void(data::Table &)> &trabajo)
{
    if (numPart == 0)
        return 0;
    data::Table t(*dm.BravonettaGeneral, QStringLiteral("ParteMaterial.dbf"));
    // Ordered before it opens: a cursor opened without an order reads the whole table.
    t.setIndexFieldNames(QStringLiteral("NUMPARTE"));
    t.open();
    t.setRange({numPart});
    int n = 0;
    for (t.first(); !t.eof(); t.next()) {
        if (t.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed() == numPre.trimmed())
            continue;
        ++n;
        if (trabajo)
            trabajo(t);
    }
    return n;
}

} // namespace

int LineasMaterialOtroProyecto(TDMGeneral &dm, int numPart, const QString &numPre)
{
    return recorre(dm, numPart, numPre, {});
}

int IncorporaLineasMaterial(TDMGeneral &dm, int numPart, const QString &numPre)
{
    data::WriteScope scope(QStringLiteral("Incorporar materiales al parte"));
    const int n = recorre(dm, numPart, numPre, [&](data::Table &t) {
        t.edit();
        t.fieldByName(QStringLiteral("NUMPRE")).setAsString(numPre);
        t.post();
    });
    scope.commit();
    return n;
}

} // namespace workreports
