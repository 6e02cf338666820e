#pragma once
// Calculated and look-up fields a subsystem adds to a dataset of the general module while it
// wires it. Each is declared once: a field the dataset already has is left as it is, so two
// subsystems (or a second wiring) may declare the same one.

#include "data/Dataset.h"

#include <QLatin1String>

namespace data {

inline void declaraCalculado(Dataset *ds, const char *name, FieldType type, int size = 0)
{
    if (ds && !ds->findField(QLatin1String(name)))
        ds->addCalcField(QLatin1String(name), type, size);
}

inline void declaraBusqueda(Dataset *ds, const char *name, FieldType type, int size, const char *keys, Dataset *from,
                            const char *fromKeys, const char *result)
{
    if (ds && from && !ds->findField(QLatin1String(name)))
        ds->addLookupField(QLatin1String(name), type, size, QLatin1String(keys), *from, QLatin1String(fromKeys),
                           QLatin1String(result));
}

} // namespace data
