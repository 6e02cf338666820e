/*
 * Loads, stores, deletes and applies the labour rates of a works, by professional category.
 * CargaTarifasObra and GeneraTarifas fill rows from the stored rates or from the professions table
 * and write nothing. GuardaTarifas replaces stored rates with the caller's rows, while
 * AplicaTarifasPartes carries such rows straight to the labour lines without reading the stored
 * ones. The three writing operations check the user's right and then the works before they open a
 * write scope, and refresh the module's datasets after the commit.
 */
#include "workreports/TarifasObra.h"

#include "core/PimbrelError.h"
#include "core/Rights.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "workreports/OperacionesPartes.h"
#include "workreports/ReglasPartes.h"

#include <QHash>
#include <QStringList>
#include <QSet>

#include <algorithm>

namespace workreports {

namespace {

// These texts are what PermiteOperacion is asked about, ampersand and dots included, so changing
// one changes the right that is looked up.
const QStringList kMenuTarifas = {QStringLiteral("&Establecer Precios de Mano de obra..."),
                                   QStringLiteral("&Establecer Precios de Obra...")};

// Stops an operation before it writes: a blank works and an unknown one raise separate messages.
void exigeObra(TDMGeneral &dm, const QString &obra)
{
    if (obra.trimmed().isEmpty())
        throw core::Error(QStringLiteral("No se ha indicado la obra"));
    if (!ExisteObra(dm, obra))
        throw core::Error(QStringLiteral("No existe la obra ") + obra.trimmed());
}

// Codes are trimmed because the caller looks them up trimmed; a code missing here simply yields an
// empty description.
QHash<QString, QString> descripciones(TDMGeneral &dm)
{
    QHash<QString, QString> out;
    data::Table t(*dm.BravonettaGeneral, QStringLiteral("Profesiones.dbf"));
    t.open();
    for (t.first(); !t.eof(); t.next())
        out.insert(t.fieldByName(QStringLiteral("CODI")).asString().trimmed(),
                   t.fieldByName(QStringLiteral("DESCRIPCIO")).asString().trimmed());
    return out;
}

} // namespace

// Gives one row per category, although the table may hold several by date. Rows come in date order
// and each overwrites the prices before it: a cost of 15 in 2023 and 16 in 2024 gives 16.
// Categories stay in the order they first appear.
QVector<TarifaCategoria> CargaTarifasObra(TDMGeneral &dm, const QString &obra)
{
    QVector<TarifaCategoria> out;
    const QHash<QString, QString> desc = descripciones(dm);
    data::Table t(*dm.BravonettaGeneral, QStringLiteral("Tarifas.dbf"));
    t.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
    t.open();
    // Only the first field of the order is given, so the range covers the works at every date.
    t.setRange({obra.trimmed()});
    for (t.first(); !t.eof(); t.next()) {
        const QString cat = t.fieldByName(QStringLiteral("CATPROF")).asString().trimmed();
        auto it = std::find_if(out.begin(), out.end(), [&](const TarifaCategoria &c) { return c.catProf == cat; });
        if (it == out.end()) {
            out.push_back({cat, desc.value(cat)});
            // push_back may move the vector's storage, so the iterator is taken again before the
            // prices are written through it.
            it = out.end() - 1;
        }
        it->pCost = t.fieldByName(QStringLiteral("PCOST")).asFloat();
        it->pFact = t.fieldByName(QStringLiteral("PFACT")).asFloat();
        it->pHExt = t.fieldByName(QStringLiteral("PHEXT")).asFloat();
    }
    return out;
}

// Proposes a row for each profession, in code order, with the prices of the professions table;
// nothing is stored until the rows are passed to GuardaTarifas.
QVector<TarifaCategoria> GeneraTarifas(TDMGeneral &dm)
{
    QVector<TarifaCategoria> out;
    data::Table t(*dm.BravonettaGeneral, QStringLiteral("Profesiones.dbf"));
    t.setIndexFieldNames(QStringLiteral("CODI"));
    t.open();
    for (t.first(); !t.eof(); t.next())
        out.push_back({t.fieldByName(QStringLiteral("CODI")).asString().trimmed(),
                       t.fieldByName(QStringLiteral("DESCRIPCIO")).asString().trimmed(),
                       t.fieldByName(QStringLiteral("PCOST")).asFloat(), t.fieldByName(QStringLiteral("PFACT")).asFloat(),
                       t.fieldByName(QStringLiteral("PHEXT")).asFloat()});
    return out;
}

// Replaces rather than merges: the rows in range are deleted and one is appended for each entry of
// `filas`, so an empty list leaves that range without rates.
void GuardaTarifas(TDMGeneral &dm, const OpcionesTarifas &o, const QVector<TarifaCategoria> &filas)
{
    if (!PermiteOperacion(dm, kMenuTarifas, core::Modificacion))
        data::Abort();
    exigeObra(dm, o.obra);
    const QString obra = o.obra.trimmed();
    data::WriteScope scope(QStringLiteral("Tarifas de la obra"));
    data::Table t(*dm.BravonettaGeneral, QStringLiteral("Tarifas.dbf"));
    if (o.separaPresupuesto) {
        t.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;TIPPART;DATA"));
        t.open();
        // With the project kept apart, the delete reaches this project's rates alone, of whatever
        // type and date. In the other branch it reaches every rate of the works, those with a
        // project included.
        t.setRange({obra, o.presup});
    } else {
        t.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
        t.open();
        t.setRange({obra});
    }
    data::deleteRows(t);
    // The range served the delete; it is lifted so that the appends work on the whole table.
    t.cancelRange();
    for (const TarifaCategoria &f : filas) {
        t.append();
        t.fieldByName(QStringLiteral("NOBRA")).setAsString(obra);
        if (o.separaPresupuesto)
            t.fieldByName(QStringLiteral("NUMPRE")).setAsString(o.presup);
        // An invalid date is not written, so the field stays as append() left it; the same goes
        // for the end date below.
        if (o.desde.isValid())
            t.fieldByName(QStringLiteral("DATA")).setAsDateTime(o.desde);
        if (o.hasta.isValid())
            t.fieldByName(QStringLiteral("HASTADATA")).setAsDateTime(o.hasta);
        if (o.aplicaPartes)
            t.fieldByName(QStringLiteral("TIPPART")).setAsString(o.tipoParte);
        t.fieldByName(QStringLiteral("CATPROF")).setAsString(f.catProf);
        t.fieldByName(QStringLiteral("PCOST")).setAsFloat(f.pCost);
        t.fieldByName(QStringLiteral("PFACT")).setAsFloat(f.pFact);
        t.fieldByName(QStringLiteral("PHEXT")).setAsFloat(f.pHExt);
        t.post();
    }
    scope.commit();
    // The rows were written through a private cursor, so the module's dataset is read again,
    // unless it is closed or being edited.
    if (dm.Tarifas->active() && !dm.Tarifas->editing())
        dm.Tarifas->refresh();
}

// Deletes the rates of the works for all projects, types and dates, since the range is on the
// works alone.
void BorraTarifas(TDMGeneral &dm, const QString &obra)
{
    if (!PermiteOperacion(dm, kMenuTarifas, core::Modificacion))
        data::Abort();
    exigeObra(dm, obra);
    data::WriteScope scope(QStringLiteral("Tarifas de la obra"));
    data::Table t(*dm.BravonettaGeneral, QStringLiteral("Tarifas.dbf"));
    t.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
    t.open();
    t.setRange({obra.trimmed()});
    data::deleteRows(t);
    scope.commit();
    if (dm.Tarifas->active() && !dm.Tarifas->editing())
        dm.Tarifas->refresh();
}

// Gives the labour lines of the works, or of one project, the prices of their category, then
// rebuilds the totals of the reports touched. Lines of invoiced reports, and those whose category
// is not in `filas`, stay as they are. `barra` may be null.
ResultadoAplicaTarifas AplicaTarifasPartes(TDMGeneral &dm, const OpcionesTarifas &o, const QVector<TarifaCategoria> &filas,
                                           data::Progress *barra)
{
    ResultadoAplicaTarifas r;
    if (!PermiteOperacion(dm, kMenuTarifas, core::Modificacion))
        data::Abort();
    exigeObra(dm, o.obra);
    // Holds pointers into `filas`, which must stay unchanged during the run. If a category comes
    // twice, the later row wins.
    QHash<QString, const TarifaCategoria *> porCategoria;
    for (const TarifaCategoria &f : filas)
        porCategoria.insert(f.catProf, &f);

    data::Connection &con = *dm.BravonettaGeneral;
    data::Table partes(con, QStringLiteral("Partes.dbf"));
    partes.setIndexFieldNames(QStringLiteral("NUMPART"));
    partes.open();
    data::Table lineas(con, QStringLiteral("PartePersonal.dbf"));
    // The two prices written below are not in this order, so a posted line keeps its place in the
    // walk.
    lineas.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;DATA;CAPCOST"));
    lineas.open();
    if (o.separaPresupuesto)
        lineas.setRange({o.obra.trimmed(), o.presup});
    else
        lineas.setRange({o.obra.trimmed()});
    if (barra) {
        barra->setMaximum(lineas.recordCount());
        barra->setPosition(0);
    }
    QSet<int> cambiados;
    QHash<int, bool> pendiente;   // report number: not invoiced
    data::WriteScope scope(QStringLiteral("Recálculo de Resumenes de Partes de Obra"));
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        const int num = lineas.fieldByName(QStringLiteral("NUMPART")).asInteger();
        if (barra) {
            barra->setText(QStringLiteral("Parte [%1] %2 / %3")
                               .arg(o.obra.trimmed())
                               .arg(num)
                               .arg(lineas.fieldByName(QStringLiteral("DATA")).asDate().toString(QStringLiteral("dd/MM/yyyy"))));
            // Checked before the line is touched and ahead of the commit, so a cancelled run does
            // not reach it.
            barra->checkCancelled();
        }
        // The header is looked up once per report and the answer kept for its other lines. A
        // number without a header counts as not pending, so its lines are left alone.
        if (!pendiente.contains(num))
            pendiente.insert(num, partes.findKey({num}) && !partes.fieldByName(QStringLiteral("FACT")).asBoolean());
        const TarifaCategoria *t = porCategoria.value(lineas.fieldByName(QStringLiteral("CODCATE")).asString().trimmed());
        if (pendiente.value(num) && t) {
            data::Field &coste = lineas.fieldByName(QStringLiteral("PREUCOSTHN"));
            data::Field &venta = lineas.fieldByName(QStringLiteral("PREUFACT"));
            // A line at 15 and 22 with a rate of 16 and 22 is written and counted; on a second run
            // it matches and is skipped.
            if (coste.asFloat() != t->pCost || venta.asFloat() != t->pFact) {
                lineas.edit();
                coste.setAsFloat(t->pCost);
                venta.setAsFloat(t->pFact);
                lineas.post();
                ++r.lineas;
                cambiados.insert(num);
            }
        }
        if (barra)
            barra->step();
    }
    // The reports whose lines changed add up to their new prices.
    ReglasPartes &reglas = *Reglas(dm);
    // The set holds each number once, so a report with five changed lines is added up once, after
    // all its lines have their new prices.
    for (int num : cambiados)
        reglas.ReescribeTotales(num);
    r.partes = int(cambiados.size());
    scope.commit();
    // Refreshed after the commit, so that these datasets show the new prices and totals; one being
    // edited is left alone.
    for (data::Dataset *d : {static_cast<data::Dataset *>(dm.PartesPersonal), static_cast<data::Dataset *>(dm.PartesPersonalAux),
                             static_cast<data::Dataset *>(dm.TotalParte)})
        if (d->active() && !d->editing())
            d->refresh();
    return r;
}

} // namespace workreports
