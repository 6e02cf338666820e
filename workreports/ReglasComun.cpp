#include "workreports/ReglasComun.h"

#include "data/Bulk.h"
#include "data/Dataset.h"

namespace workreports {

ClaveParte claveDe(const data::Dataset &ds, const char *tipo)
{
    return {ds.fieldByName(QStringLiteral("NOBRA")).asString(), ds.fieldByName(QStringLiteral("NUMPRE")).asString(),
            ds.fieldByName(QLatin1String(tipo)).asString(), ds.fieldByName(QStringLiteral("DATA")).asDate()};
}

void abreVista(data::Dataset &ds, const QString &order)
{
    ds.setFiltered(false);
    if (ds.indexFieldNames() != order)
        ds.setIndexFieldNames(order);
    else if (ds.hasRange() && !ds.masterSource())
        ds.cancelRange();
}

void situaEnClave(data::Dataset &ds, const ClaveParte &clave)
{
    if (ds.locate(kClaveParte, clave.valores()))
        return;
    const QString fields = ds.indexFieldNames(), tag = ds.indexName();
    ds.setIndexFieldNames(kClaveParte);
    ds.findKey(clave.valores());
    if (!fields.isEmpty())
        ds.setIndexFieldNames(fields);
    else
        ds.setIndexName(tag);
}

namespace {

// Runs `work` with `ds` on the range `values` of `order`; the cursor comes back after.
void enRango(data::Dataset &ds, const QString &order, const QVariantList &values, const std::function<void()> &work)
{
    if (!ds.active())
        return;
    data::CursorGuard keep(ds);
    data::ControlsGuard quiet(ds);
    abreVista(ds, order);
    ds.setRange(values);
    work();
}

} // namespace

void recorreRango(data::Dataset &ds, const QString &order, const QVariantList &values,
                  const std::function<void(data::Dataset &)> &work)
{
    enRango(ds, order, values, [&] {
        for (ds.first(); !ds.eof(); ds.next())
            work(ds);
    });
}

void borraRango(data::Dataset &ds, const QString &order, const QVariantList &values,
                const std::function<void(data::Dataset &)> &antes)
{
    enRango(ds, order, values, [&] { data::deleteRows(ds, antes); });
}

bool tieneFilas(data::Dataset &ds, const QString &order, const QVariantList &values)
{
    if (ds.masterSource()) {
        // A detail answers within its master's rows.
        data::CursorGuard keep(ds);
        abreVista(ds, order);
        return ds.findKey(values);
    }
    // Asked for every row a grid paints (a report's status): the shared dataset is neither
    // moved nor re-ranged, so that whatever follows it (the window's lines grid, its
    // after-scroll steps) is not told of a search.
    const QStringList campos = order.split(QLatin1Char(';')).mid(0, values.size());
    return ds.tableHasRow(campos.join(QLatin1Char(';')), values);
}

} // namespace workreports
