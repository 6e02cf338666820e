/*
 * Prepares the view of subcontract lines, narrows it to a search, and marks or unmarks its lines
 * as checked. The wiring attaches handlers that compute totals, refuse changes to an invoiced
 * report's sale side and rewrite report totals after an edit. Those last two act only while the
 * view's Tag is 0; the marking functions write through EscribeLineas with another Tag and so pass
 * them by. Marking and unmarking each hold one WriteScope and commit it as their last write step.
 */
#include "purchasing/SuministrosIndustriales.h"

#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/DeclaraCampos.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "xbase/FilterText.h"

#include <memory>

namespace purchasing {

namespace {

using data::FieldType;

// A range needs both ends, so these stand in for a date left open: with only hasta given as 31 May
// 2024, the range runs from 1 January 1980 to that day.
const QDate kDesdeAbierto(1980, 1, 1);
const QDate kHastaAbierto(2099, 12, 31);

double num(data::Dataset &ds, const char *campo)
{
    return ds.fieldByName(QLatin1String(campo)).asFloat();
}


// Quoted year-month-day text compares in date order, which lets the filter set it against
// DTOS(DATA): 5 March 2024 becomes '20240305'.
QString dtos(const QDate &d)
{
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('\'');
}

// Quantity and sale price as they stood when the edit began, shared by the handlers below. While
// valida is false no edit has been recorded, and both the lock and the totals rewrite are skipped.
struct Anterior {
    bool valida = false;
    double cant = 0, pfact = 0;
};

} // namespace

void WireSuministrosIndustriales(TDMGeneral &dm)
{
    data::Table *s = dm.SuministrosIndustriales;
    if (!s)
        return;
    // Declared before the column loop, which finds fields by name and passes over those it does
    // not find; declared later, the totals would get no label or format.
    data::declaraCalculado(s, "TOTCOST", FieldType::Float);
    data::declaraCalculado(s, "TOTPVP", FieldType::Float);
    // The lock in beforePost reads this flag, found by matching the line's NUMPARTE to NUMPART in
    // ContadorPartes.
    data::declaraBusqueda(s, "FACT", FieldType::Boolean, 0, "NUMPARTE", dm.ContadorPartes, "NUMPART", "FACT");
    struct Col {
        const char *campo, *titulo, *formato;
        int tag;
    };
    for (const Col &c : {Col{"NOBRA", "OBRA", "", 0}, Col{"DATA", "FECHA", "", 0}, Col{"CODPROV", "PROV.", "", 0},
                         Col{"DESCIND", "DESCRIPCION", "", 0}, Col{"CANT", "CANT.", "###,###,##0.00", 1},
                         Col{"PCOST", "P. COSTE", "###,###,##0.00", 2}, Col{"DTO", "DTO", "#0.00", 1},
                         Col{"PFACT", "P. FACT.", "###,###,##0.00", 2}, Col{"TOTCOST", "TOT. COSTE", "###,###,##0.00", 0},
                         Col{"TOTPVP", "TOT. P.V.P.", "###,###,##0.00", 0}, Col{"NUMPRE", "NUMPRE", "", 0}}) {
        data::Field *f = s->findField(QLatin1String(c.campo));
        if (!f)
            continue;
        f->setDisplayLabel(QString::fromUtf8(c.titulo));
        if (*c.formato)
            f->setDisplayFormat(QLatin1String(c.formato));
        f->setTag(c.tag);
    }
    for (const char *c : {"NUMPARTE", "NUMFRA", "CAPCOST", "PARTCOST", "COMP", "NUMAP", "TEXTLIN", "TIPO", "DTOVTA", "MASTERCOST", "FACT"})
        if (data::Field *f = s->findField(QLatin1String(c)))
            f->setVisible(false);

    s->onCalcFields += [](data::Dataset &ds) {
        const double cant = num(ds, "CANT");
        // The net unit cost is rounded to four decimals before it is multiplied, as the
        // report's own line totals do.
        ds.fieldByName(QStringLiteral("TOTCOST")).setAsFloat(cant * PrecioCosteNeto(num(ds, "PCOST"), num(ds, "DTO")));
        // The sale total takes no discount: DTO lowers only the cost. With CANT 1000, PCOST 1.23
        // and DTO 33.33, the net cost 0.820041 is rounded to 0.82 and TOTCOST is 820.00, not
        // 820.04.
        ds.fieldByName(QStringLiteral("TOTPVP")).setAsFloat(num(ds, "PFACT") * cant);
    };

    // The sale side of an invoiced report is what the client was invoiced: quantity and sale
    // price stay, also when a write comes past the grid's lock.
    auto anterior = std::make_shared<Anterior>();
    s->beforeEdit += [anterior](data::Dataset &ds) { *anterior = {true, num(ds, "CANT"), num(ds, "PFACT")}; };
    s->beforePost += [anterior](data::Dataset &ds) {
        if (!anterior->valida || ds.tag() != 0)
            return;
        // Values are compared before FACT is read, so an edit that leaves both alone posts even on
        // an invoiced report. The recorded values survive a refusal, and a second attempt is still
        // measured against the originals.
        if ((num(ds, "CANT") != anterior->cant || num(ds, "PFACT") != anterior->pfact)
            && ds.fieldByName(QStringLiteral("FACT")).asBoolean()) {
            data::prompt().error(QStringLiteral("No se puede modificar la cantidad ni el precio de venta de un parte Facturado."),
                                 data::caption::ErrorDatos);
            data::Abort();
        }
    };
    // A corrected quantity or price changes what the report cost: its totals row follows.
    s->afterPost += [anterior](data::Dataset &ds) {
        // Kept aside because the record is cleared before any early return; otherwise a later post
        // without an edit of its own would be compared with this row's values.
        const bool editada = anterior->valida;
        *anterior = {};
        // Report 0 means the line belongs to no report, so there are no totals to rewrite.
        const int numParte = ds.fieldByName(QStringLiteral("NUMPARTE")).asInteger();
        if (!editada || ds.tag() != 0 || numParte == 0)
            return;
        if (const auto &totales = serviciosPartes().reescribeTotales)
            totales(numParte);
    };
    s->afterCancel += [anterior](data::Dataset &) { *anterior = {}; };
}

QString CondicionEstadoIndustriales(EstadoSuministros e)
{
    switch (e) {
    case EstadoSuministros::Pendientes:
        return QStringLiteral("(NOT COMP)");
    case EstadoSuministros::ComprobadosAlbaran:
        return QStringLiteral("COMP");
    default:
        return {};
    }
}

bool FiltraSuministrosIndustriales(TDMGeneral &dm, const CriteriosSuministros &c)
{
    // A state, budget or delivery-note text alone is not enough to filter by; the view is left
    // untouched.
    if (c.clave.isEmpty() && c.obra.isEmpty() && !c.desde.isValid() && !c.hasta.isValid())
        return false;
    data::Dataset &s = *dm.SuministrosIndustriales;
    const QDate desde = c.desde.isValid() ? c.desde : kDesdeAbierto;
    const QDate hasta = c.hasta.isValid() ? c.hasta : kHastaAbierto;
    QString filtro = CondicionEstadoIndustriales(c.estado);
    data::ControlsGuard quiet(s);
    // The old filter and range go first, since the range was set on the key of the previous order.
    s.setFiltered(false);
    s.cancelRange();
    if (!c.clave.isEmpty() && !c.obra.isEmpty()) {
        s.setIndexFieldNames(QStringLiteral("CODPROV;NOBRA;NUMPRE;DATA"));
        if (!c.presupuesto.isEmpty()) {
            s.setRange({c.clave, c.obra, c.presupuesto, desde}, {c.clave, c.obra, c.presupuesto, hasta});
        } else {
            // Every budget: the dates lie behind the budget in the key, so they filter instead
            // of bounding a range that would cut the budgets between.
            s.setRange({c.clave, c.obra}, {c.clave, c.obra});
            // With both dates open no condition is added, so this branch, unlike the ranges that
            // end in DATA, sets no date limits at all.
            if (c.desde.isValid() || c.hasta.isValid())
                filtro = UneCondiciones(filtro, QStringLiteral("DTOS(DATA) >= ") + dtos(desde) + QStringLiteral(" AND DTOS(DATA) <= ") + dtos(hasta));
        }
    } else if (!c.clave.isEmpty()) {
        // The budget is not applied here: it counts only together with a works.
        s.setIndexFieldNames(QStringLiteral("CODPROV;DATA"));
        s.setRange({c.clave, desde}, {c.clave, hasta});
    } else if (!c.obra.isEmpty()) {
        s.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
        s.setRange({c.obra, desde}, {c.obra, hasta});
        // This order has no NUMPRE in its key, so the budget joins the state condition as a filter
        // while the range holds works and dates.
        if (!c.presupuesto.isEmpty())
            filtro = UneCondiciones(filtro, QString::fromStdString(xbase::filterEquals("NUMPRE", c.presupuesto.toStdString())));
    } else {
        s.setIndexFieldNames(QStringLiteral("DATA"));
        s.setRange({desde}, {hasta});
    }
    s.setFilter(filtro);
    // For the states without a condition the text may be empty, and then the range alone decides
    // what is listed.
    s.setFiltered(!filtro.isEmpty());
    s.first();
    return true;
}

int MarcaIndustrialesLineas(TDMGeneral &dm, MarcaSuministros marca, const FacturaProveedor &f,
                            const QString &presupuestoDefecto, const QVector<uint32_t> &lineas)
{
    data::Dataset &s = *dm.SuministrosIndustriales;
    const bool adjunta = marca == MarcaSuministros::Adjuntar;
    if (adjunta)
        CompruebaProveedorLineas(s, lineas, "CODPROV", "DESCIND", f.proveedor);
    data::WriteScope scope(adjunta ? QStringLiteral("Adjuntar industriales a la factura del proveedor")
                                   : QStringLiteral("Marcar industriales como comprobados"));
    // Written inside the scope, as EscribeApunteProveedor requires, and before the lines because
    // they store its number. Without an entry the number is 0, and attached lines get NUMAP 0.
    const int numAp = adjunta && f.apunte ? EscribeApunteProveedor(dm, f, presupuestoDefecto) : 0;
    const QString presupuesto = adjunta && !f.presupuesto.isEmpty() ? f.presupuesto : presupuestoDefecto;
    // Tag 1 keeps the invoiced-report lock and the totals rewrite out of these posts, which touch
    // neither quantity nor prices.
    EscribeLineas(s, 1, lineas, [&](data::Dataset &ds) {
        ds["COMP"].setValue(true);
        if (marca == MarcaSuministros::Factura)
            return;
        // A budget already on the line wins: a line with budget 2 attached to an invoice for
        // budget 3 keeps 2.
        if (ds.fieldByName(QStringLiteral("NUMPRE")).asString().trimmed().isEmpty())
            ds["NUMPRE"].setValue(presupuesto);
        // Marking keeps the line's cost chapter: only an invoice names another one.
        if (!adjunta)
            return;
        // Written even when the invoice names no chapter, which clears the one the line had.
        ds["CAPCOST"].setValue(f.capitulo);
        ds["NUMAP"].setValue(numAp);
    });
    scope.commit();
    return numAp;
}

void EliminaDeFacturaIndustriales(TDMGeneral &dm, const QVector<uint32_t> &lineas)
{
    data::WriteScope scope(QStringLiteral("Eliminar industriales de la factura del proveedor"));
    // Budget and cost chapter stay as they are. The budget may have been filled in by the marking,
    // so unmarking does not restore the line exactly.
    EscribeLineas(*dm.SuministrosIndustriales, -1, lineas, [](data::Dataset &ds) {
        ds["COMP"].setValue(false);
        ds["NUMAP"].setValue(0);
    });
    scope.commit();
}

} // namespace purchasing
