/*
 * Reads and stores a works' three sale discounts, and on request writes them into the lines of its
 * reports. The storing runs in phases: find the works, list its reports with their invoiced mark,
 * check that the totals service is there, and only then write inside one scope. Each report that
 * is not invoiced has its three kinds of lines rewritten and its totals redone. After the commit
 * the open datasets are refreshed and the invoiced reports are named to the user.
 */
#include "sales/DescuentosObra.h"

#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"

#include <QVector>

namespace sales {

namespace {

// A report as read before the writing starts. The copy holds what is needed to find its lines,
// name it and skip it when invoiced, so Partes.dbf is not read again during the run.
struct Parte {
    int numero = 0;
    QString presup, tipo;
    QDate fecha;
    bool facturado = false;
};

// The report lines of one kind, found by the report's key as the report window shows them.
struct TablaLineas {
    const char *fichero;
    // The index fields, in the order in which the range values are given later: works, budget,
    // kind, date. Changing one side alone would select the wrong lines.
    const char *orden;
    const char *campo;   // the discount written
};

// The order of the rows matters: labour, materials, subcontract work, matching the array of
// discounts they are paired with by position. Material lines name their kind and discount fields
// differently.
const TablaLineas kLineas[] = {
    {"PartePersonal.dbf", "NOBRA;NUMPRE;TIPO;DATA", "DTO"},
    {"ParteMaterial.dbf", "NOBRA;NUMPRE;TIPPART;DATA", "DTOVTA"},
    {"ParteIndustrial.dbf", "NOBRA;NUMPRE;TIPO;DATA", "DTO"},
};

QString nombreParte(const Parte &p)
{
    return QString::number(p.numero) + QStringLiteral(" de ") + p.fecha.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

// Reads through its own table object, so the register's row shown elsewhere does not move. A blank
// code or an unknown works gives no value, and then `denom` is not touched.
std::optional<DescuentosObra> LeeDescuentosObra(TDMGeneral &dm, const QString &obra, QString *denom)
{
    const QString codigo = obra.trimmed();
    if (codigo.isEmpty())
        return std::nullopt;
    data::Table obras(*dm.BravonettaGeneral, QStringLiteral("Obras.DBF"), QStringLiteral("ObrasDescuentos"));
    // findKey searches by the current index, so NUMP has to be set before the search.
    obras.setIndexFieldNames(QStringLiteral("NUMP"));
    obras.open();
    if (!obras.findKey({codigo}))
        return std::nullopt;
    DescuentosObra d;
    d.manoObra = obras[QStringLiteral("DTOMOBRA")].asFloat();
    d.materiales = obras[QStringLiteral("DTOMAT")].asFloat();
    d.industriales = obras[QStringLiteral("DTOIND")].asFloat();
    if (denom)
        *denom = obras[QStringLiteral("DENOM")].asString().trimmed();
    return d;
}

AplicacionDescuentos GuardaDescuentosObra(TDMGeneral &dm, const QString &obra, const DescuentosObra &d, bool aplicar,
                                          const QDate &desde, const QDate &hoy)
{
    AplicacionDescuentos r;
    const QString codigo = obra.trimmed();
    if (codigo.isEmpty())
        return r;
    data::Connection &con = *dm.BravonettaGeneral;
    data::Table obras(con, QStringLiteral("Obras.DBF"), QStringLiteral("ObrasDescuentos"));
    obras.setIndexFieldNames(QStringLiteral("NUMP"));
    obras.open();
    // Leaves with `guardado` false and nothing written, which is how the caller learns that the
    // works is not there.
    if (!obras.findKey({codigo}))
        return r;

    // The reports of the range and which of them are invoiced are known before anything is
    // written, so that an invoiced report never leaves the run half done.
    QVector<Parte> partes;
    if (aplicar) {
        data::Table t(con, QStringLiteral("Partes.dbf"), QStringLiteral("PartesDescuentos"));
        t.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
        t.open();
        // One value for a two-field index: the range covers the works' reports of all dates, and
        // the dates are compared in the loop.
        t.setRange({codigo});
        for (t.first(); !t.eof(); t.next()) {
            const QDate fecha = t[QStringLiteral("DATA")].asDate();
            // Both limits hang on `desde`: when it is null, reports dated after `hoy` are taken
            // too. With a valid `desde`, both end dates are included.
            if (desde.isValid() && (fecha < desde || fecha > hoy))
                continue;
            partes.push_back({t[QStringLiteral("NUMPART")].asInteger(), t[QStringLiteral("NUMPRE")].asString(),
                              t[QStringLiteral("TIPO")].asString(), fecha, t[QStringLiteral("FACT")].asBoolean()});
        }
    }
    // Checked before the first write, because lines with new discounts and old totals would not
    // agree. The service is needed as soon as there is a report in the list, even if all of them
    // are invoiced; storing the defaults alone does not need it.
    const auto &reescribe = serviciosPartes().reescribeTotales;
    if (aplicar && !partes.isEmpty() && !reescribe)
        throw data::DataError(QStringLiteral("Servicio no disponible: totales de los partes de trabajo"));

    // Works row, lines and totals share this scope. An exception on the way leaves before the
    // commit at the end, so the run does not count as done.
    data::WriteScope scope(QStringLiteral("Aplicar Descuentos por naturalezas"));
    obras.edit();
    obras[QStringLiteral("DTOMOBRA")].setAsFloat(d.manoObra);
    obras[QStringLiteral("DTOMAT")].setAsFloat(d.materiales);
    obras[QStringLiteral("DTOIND")].setAsFloat(d.industriales);
    obras.post();
    r.guardado = true;

    if (aplicar) {
        std::unique_ptr<data::Progress> barra =
            data::prompt().beginProgress(QStringLiteral("Aplicando Descuentos en Partes..."), int(partes.size()));
        const double valor[] = {d.manoObra, d.materiales, d.industriales};
        std::unique_ptr<data::Table> lineas[3];
        // The three tables are opened once for the whole run; each report then only moves their
        // ranges.
        for (int i = 0; i < 3; ++i) {
            lineas[i] = std::make_unique<data::Table>(con, QLatin1String(kLineas[i].fichero));
            lineas[i]->setIndexFieldNames(QLatin1String(kLineas[i].orden));
            lineas[i]->open();
        }
        for (const Parte &p : partes) {
            if (barra)
                barra->setText(QStringLiteral("Aplicando dto en parte ") + nombreParte(p));
            // An invoiced report is just noted for the final message. It still takes its step of
            // the progress bar, whose length counts it.
            if (p.facturado) {
                r.facturados << nombreParte(p);
            } else {
                for (int i = 0; i < 3; ++i) {
                    data::Table &t = *lineas[i];
                    t.setRange({codigo, p.presup, p.tipo, p.fecha});
                    // The field belongs to the table and follows its cursor, so one reference
                    // serves all the lines of the range.
                    data::Field &f = t[QLatin1String(kLineas[i].campo)];
                    for (t.first(); !t.eof(); t.next()) {
                        // A line that already has the discount is not written again.
                        if (f.asFloat() == valor[i])
                            continue;
                        t.edit();
                        f.setAsFloat(valor[i]);
                        t.post();
                    }
                }
                // Comes after all three kinds of lines, since the totals depend on them. It runs,
                // and the report is counted, even when no line needed a change.
                reescribe(p.numero);
                ++r.partes;
            }
            if (barra)
                barra->step();
        }
    }
    scope.commit();

    // Other windows may still show the old figures. Datasets that are missing, closed or being
    // edited are passed over, so an edit in progress is not disturbed. The casts give the
    // different table types one common type for the list.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.Obras), static_cast<data::Dataset *>(dm.PartesPersonal),
                              static_cast<data::Dataset *>(dm.ParteMaterial), static_cast<data::Dataset *>(dm.ParteIndustriales),
                              static_cast<data::Dataset *>(dm.PartesPersonalAux), static_cast<data::Dataset *>(dm.ParteMaterialAux),
                              static_cast<data::Dataset *>(dm.ParteIndustrialesAux), static_cast<data::Dataset *>(dm.TotalParte)})
        if (ds && ds->active() && !ds->editing())
            ds->refresh();
    // Shown after the commit, so the writes do not wait for the user to close the message.
    if (!r.facturados.isEmpty())
        data::prompt().error(QStringLiteral("No se puede modificar un parte Facturado.\n"
                                            "Los partes siguientes conservan sus descuentos:\n")
                                 + r.facturados.join(QLatin1Char('\n')),
                             data::caption::Error);
    return r;
}

} // namespace sales
