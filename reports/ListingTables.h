#pragma once
// What the listing row builders share: a report table with a stored table's fields plus the
// calculated ones, a stored row copied into it, and the small look-ups they all make.

#include "reports/ReportRows.h"
#include "reports/ReportTable.h"

#include <QDate>
#include <QHash>

namespace reports {

// A report table named `name` with the fields of `rows` followed by `calculados`.
inline ReportTable TablaListado(const QString &name, const Rows &rows, const QStringList &calculados,
                                const QString &master = QString())
{
    QStringList campos = rows.fields;
    for (const QString &c : calculados)
        if (!campos.contains(c))
            campos << c;
    return ReportTable(name, campos, master);
}

// Stored row `r` of `rows` into row `row` of `t`: texts trimmed, blanks null.
inline void CopiaFila(const Rows &rows, size_t r, ReportTable &t, int row)
{
    const QVariantList &from = rows.rows[r];
    for (int i = 0; i < rows.fields.size(); ++i) {
        const int c = t.column(rows.fields[i]);
        if (c < 0)
            t.set(row, rows.fields[i], from[i]);   // names the field the table lacks
        else
            t.set(row, c, from[i]);
    }
}

// The row of each key (the first one in record order) of `rows` by field `campo`.
inline QHash<QString, size_t> IndicePor(const Rows &rows, const char *campo)
{
    QHash<QString, size_t> out;
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        const QString k = rows.s(r, campo);
        if (!out.contains(k))
            out.insert(k, r);
    }
    return out;
}

inline bool EnFechas(const QDate &d, const QDate &desde, const QDate &hasta)
{
    if (!d.isValid())
        return !desde.isValid() && !hasta.isValid();
    return (!desde.isValid() || d >= desde) && (!hasta.isValid() || d <= hasta);
}

} // namespace reports
