/*
 * Totals two amount fields over the items below one node of a budget tree in a single walk. The
 * cursor is first cleared of what earlier users left on it, then narrowed to the budget by a range
 * and to the chapter by a filter callback. Guards taken at the start give the cursor back on
 * return or on an exception.
 */
#include "works/RamaPresupuesto.h"

namespace works {

std::pair<data::Currency, data::Currency> SumaRama(data::Table &c, const NodoRama &nodo, const char *campoA,
                                                   const char *campoB)
{
    data::CursorGuard keep(c);
    data::ControlsGuard quiet(c);
    // Other sums leave their filter text on the cursor (switched off); switched on with the
    // callback below it would narrow the branch to theirs.
    c.setFiltered(false);
    c.setFilter(QString());
    c.cancelRange();
    c.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    c.setRange({nodo.numpre});
    if (nodo.nivel != 0) {
        // Copied so that the callbacks own their texts and do not refer to the caller's node.
        const QString codigo = nodo.codigo, cap = nodo.cap;
        if (nodo.subcap == QLatin1String("0000"))
            c.setFilterCallback([codigo, cap](data::Dataset &r) {
                return r.fieldByName(QStringLiteral("CAP")).asString().startsWith(cap) &&
                       r.fieldByName(QStringLiteral("MASTER")).asString().startsWith(codigo);
            });
        else
            c.setFilterCallback([codigo](data::Dataset &r) {
                return r.fieldByName(QStringLiteral("MASTER")).asString().startsWith(codigo);
            });
        c.setFiltered(true);
    }
    data::Currency a, b;
    const QString fa = QLatin1String(campoA), fb = QLatin1String(campoB);
    try {
        for (c.first(); !c.eof(); c.next()) {
            // Only items count; chapter rows also pass the range and filter, and their amounts
            // must not be added on top.
            if (c.fieldByName(QStringLiteral("NIVEL")).asInteger() != 9)
                continue;
            a = a + data::Currency::fromDouble(c.fieldByName(fa).asFloat());
            b = b + data::Currency::fromDouble(c.fieldByName(fb).asFloat());
        }
    } catch (...) {
        // Both exits remove the callback before the guards restore the cursor, so it cannot act on
        // later walks.
        c.setFiltered(false);
        c.setFilterCallback(nullptr);
        throw;
    }
    c.setFiltered(false);
    c.setFilterCallback(nullptr);
    return {a, b};
}

} // namespace works
