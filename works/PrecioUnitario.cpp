/*
 * Finds how many decimals a budget's unit prices round to by reading the card table of a works
 * folder straight from its connection.
 */
#include "works/PrecioUnitario.h"

#include "data/Connection.h"
#include "data/Table.h"

namespace works {

int DecimalesPrecioPresupuesto(data::Connection &obra, const QString &numPre, int decimalesEmpresa)
{
    if (!obra.tableExists(QStringLiteral("FITPRE.DBF")))
        return DecimalesPresupuesto(0, decimalesEmpresa);
    data::Table card(obra, QStringLiteral("FITPRE.DBF"), QStringLiteral("DecimalesPresupuesto"));
    card.setIndexFieldNames(QStringLiteral("NUMP;NUMERO"));
    card.open();
    if (card.isEmpty())
        return DecimalesPresupuesto(0, decimalesEmpresa);
    // The table has rows here, so the first one in NUMP;NUMERO order can stand in.
    if (!card.locate(QStringLiteral("NUMERO"), {numPre.trimmed().left(4)}))
        card.first();
    const data::Field &f = card.fieldByName(QStringLiteral("REDPREC"));
    return DecimalesPresupuesto(f.isNull() ? 0 : f.asInteger(), decimalesEmpresa);
}

} // namespace works
