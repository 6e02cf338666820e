#pragma once
// Field access by name for the rules of the works module: the value of a column of the
// current row as text or number, and setting one. The names are the tables' own column names.

#include "data/Dataset.h"

#include <QString>
#include <QVariant>

namespace works::campos {

inline QString str(const data::Dataset &ds, const char *field)
{
    return ds.fieldByName(QLatin1String(field)).asString();
}

inline double num(const data::Dataset &ds, const char *field)
{
    return ds.fieldByName(QLatin1String(field)).asFloat();
}

inline QVariant get(const data::Dataset &ds, const char *field)
{
    return ds.fieldByName(QLatin1String(field)).value();
}

inline void set(data::Dataset &ds, const char *field, const QVariant &v)
{
    ds.fieldByName(QLatin1String(field)).setValue(v);
}

} // namespace works::campos
