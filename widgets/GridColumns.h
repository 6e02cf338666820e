#pragma once
// Short ways to declare a grid's design columns and keep only those its dataset has.

#include "data/Dataset.h"
#include "widgets/DatasetModel.h"

#include <QList>
#include <initializer_list>
#include <tuple>

// One column of `field`, `width` characters wide; without a title (UTF-8) it shows the
// field's display label.
inline GridColumn Column(const char *field, int width, const char *title = nullptr)
{
    GridColumn c(QLatin1String(field), width);
    if (title)
        c.title = QString::fromUtf8(title);
    return c;
}

// The same, shown but never edited from the grid.
inline GridColumn ReadOnlyColumn(const char *field, int width, const char *title = nullptr)
{
    GridColumn c = Column(field, width, title);
    c.readOnly = true;
    return c;
}

// Columns from (field, width in characters, title) triples; titles are UTF-8.
inline QList<GridColumn> GridColumns(std::initializer_list<std::tuple<const char *, int, const char *>> defs)
{
    QList<GridColumn> out;
    for (const auto &[field, width, title] : defs)
        out << Column(field, width, title);
    return out;
}

// Only the columns whose fields the dataset has (all of them without a dataset).
inline QList<GridColumn> ExistingColumns(const QList<GridColumn> &cols, data::Dataset *ds)
{
    QList<GridColumn> out;
    for (const GridColumn &c : cols)
        if (!ds || ds->findField(c.fieldName))
            out << c;
    return out;
}
