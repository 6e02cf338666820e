/*
 * Writes budget and chapter tags on labour lines, or empties the tags of a row. The public
 * functions test the dataset, then pass field names and values to one routine that edits, writes
 * and posts the current row. The loop over a whole view puts those posts in one write scope,
 * committed after the last line.
 */
#include "costs/Imputacion.h"

#include "core/PimbrelError.h"
#include "data/Dataset.h"
#include "data/WriteScope.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace costs {

namespace {

// Writes `campos` of the current row and posts it; a row that cannot be posted is cancelled,
// so that the window's view does not keep showing values the table never got.
void escribe(data::Dataset &ds, const std::vector<std::pair<QString, QString>> &campos)
{
    // A row already being edited keeps its other pending values, and they are posted together with
    // the tags.
    if (!ds.editing())
        ds.edit();
    try {
        for (const auto &[campo, valor] : campos)
            ds[campo].setValue(valor);
        ds.post();
    } catch (...) {
        if (ds.editing())
            ds.cancel();
        throw;
    }
}

void imputa(data::Dataset &l, const QString &numPre, const QString &cap)
{
    escribe(l, {{QStringLiteral("NUMPRE"), numPre}, {QStringLiteral("CAPCOST"), cap}});
}

} // namespace

void ImputaLineaPersonal(data::Dataset &lineas, const QString &numPre, const QString &cap)
{
    if (!lineas.active() || lineas.isEmpty())
        throw core::Refusal(QStringLiteral("No hay ninguna línea de mano de obra que imputar."));
    imputa(lineas, numPre, cap);
}

int ImputaLineasParte(data::Dataset &lineas, const QString &numPre, const QString &cap)
{
    // A closed view is no error here, unlike in ImputaLineaPersonal; an open one without lines
    // also gives 0.
    if (!lineas.active())
        return 0;
    data::WriteScope scope(QStringLiteral("Imputación de costes de personal"));
    data::ControlsGuard quiet(lineas);
    int n = 0;
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        imputa(lineas, numPre, cap);
        ++n;
    }
    scope.commit();
    lineas.first();
    return n;
}

void BorraImputacion(data::Dataset &ds, const QString &tipoLinea)
{
    if (!ds.active() || ds.isEmpty())
        throw core::Refusal(QStringLiteral("No hay ninguna imputación que eliminar."));
    // The chapter is CAP on an account entry but CAPCOST on a line. Any type other than empty or
    // "O" takes the last branch.
    QStringList nombres;
    if (tipoLinea.isEmpty())
        nombres = {QStringLiteral("OBRA"), QStringLiteral("NUMPRE"), QStringLiteral("CAP")};
    else if (tipoLinea == QLatin1String("O"))
        nombres = {QStringLiteral("CAPCOST"), QStringLiteral("PARTCOST"), QStringLiteral("MASTERCOST")};
    else
        nombres = {QStringLiteral("CAPCOST"), QStringLiteral("PARTCOST")};
    std::vector<std::pair<QString, QString>> campos;
    for (const QString &n : nombres)
        campos.emplace_back(n, QString());
    escribe(ds, campos);
}

} // namespace costs
