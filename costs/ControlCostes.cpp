/*
 * Builds a works' cost structure, sums what was spent and budgeted against it, and works out unit
 * costs and the dates a listing may cover. The tables arrive from the caller as cursors, and where
 * one is only read for the totals a guard puts it back afterwards. The structure has to be filled
 * before the totals are taken, because budget items count only for chapters found in it. Totals go
 * into hash maps keyed by budget and chapter, and a tree node's figures are then read from those
 * maps without touching the tables. No result is kept between calls, so changed rows show only
 * after a new calculation.
 */
#include "costs/ControlCostes.h"

#include "core/CodigoLibre.h"
#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/Dataset.h"
#include "data/Prompt.h"
#include "data/WriteScope.h"
#include "purchasing/SupplierRules.h"
#include "workreports/ReglasPartes.h"
#include "workreports/ReglasVentanaPartes.h"
#include "works/PrecioUnitario.h"

#include <QSet>
#include <algorithm>
#include <map>

namespace costs {

namespace {

// CAP comes right after NUMPRE, so within a range of one works and budget the last row carries the
// highest chapter code. NuevoCapituloCoste numbers from that row.
const QString kOrdenCostes = QStringLiteral("NOBRA;NUMPRE;CAP;SUBCAP");
const QString kOrdenArbol = QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN");

// The one key for the chapter maps and sets, so a figure stored from one table is found again from
// another. Only the budget code is trimmed: " 0001 " with "01" gives "0001|01". The chapter goes
// in as it stands and has to be written alike in all the tables.
QString clave(const QString &numpre, const QString &cap)
{
    return numpre.trimmed() + QLatin1Char('|') + cap;
}

QString txt(const data::Dataset &ds, const char *campo)
{
    return ds[QLatin1String(campo)].asString();
}

double num(const data::Dataset &ds, const char *campo)
{
    return ds[QLatin1String(campo)].asFloat();
}

} // namespace

// --- Building the structure ------------------------------------------------------------------

ResultadoCostes CopiaEstructuraPresupuesto(data::Dataset &capCost, data::Dataset &presupuesto, const QString &obra)
{
    ResultadoCostes r;
    // Range and filter are dropped first so that the emptiness test judges the whole table and not
    // just the rows in view.
    capCost.cancelRange();
    capCost.setFiltered(false);
    if (!capCost.isEmpty())
        return r;
    data::WriteScope scope(QStringLiteral("Creación de la estructura de costes"));
    {
        data::CursorGuard keep(presupuesto);
        data::ControlsGuard quiet(capCost);
        presupuesto.cancelRange();
        presupuesto.setFiltered(false);
        presupuesto.setIndexFieldNames(kOrdenArbol);
        // The roots and chapters are gathered before any is copied, which gives the progress
        // display its total.
        std::vector<data::Bookmark> filas;
        for (presupuesto.first(); !presupuesto.eof(); presupuesto.next())
            if (presupuesto["NIVEL"].asInteger() <= 1)
                filas.push_back(presupuesto.bookmark());
        const std::unique_ptr<data::Progress> progreso =
            data::prompt().beginProgress(QStringLiteral("Creado estructura de costes..."), int(filas.size()));
        for (const data::Bookmark b : filas) {
            presupuesto.gotoBookmark(b);
            if (CopiaFilaCoste(capCost, presupuesto, obra, r.fuera))
                ++r.copiadas;
            progreso->step();
        }
    }
    // The commit comes after the guards have closed and before the notice of rows left out, so
    // that message does not hold the write open while the user reads it.
    scope.commit();
    capCost.first();
    AvisaFilasFuera(r.fuera);
    return r;
}

QString NuevoCapituloCoste(data::Dataset &capCost, const QString &obra, const QString &numPre, const QString &nombre)
{
    const QString denom = nombre.trimmed();
    if (denom.isEmpty())
        throw core::Refusal(QStringLiteral("Escriba el nombre del capítulo."));
    const QString presup = numPre.trimmed();
    capCost.cancelRange();
    capCost.setFiltered(false);
    capCost.setIndexFieldNames(kOrdenCostes);
    QString cap;
    // The number is read and the row appended under the table's lock: two workstations adding
    // a chapter at once would otherwise both take the same next number.
    core::ConBloqueoTabla(capCost, [&] {
        // The range narrows the table to this budget, and last() then lands on its highest
        // chapter. Codes compare as text, which agrees with their numeric order because they are
        // two digits wide: "09" sorts before "10".
        capCost.setRange({obra, presup});
        capCost.last();
        if (capCost.isEmpty())
            throw core::Refusal(QStringLiteral("El presupuesto %1 no tiene filas en la estructura de costes.").arg(presup));
        bool ok = false;
        const int ultimo = capCost["CAP"].asString().trimmed().toInt(&ok);
        // A code that does not convert would leave 0 in `ultimo` and number the new chapter "01",
        // perhaps a second time, so it is refused instead.
        if (!ok)
            throw core::Refusal(QStringLiteral("El último capítulo del presupuesto %1 (%2) no es un número: no se puede "
                                               "numerar el nuevo capítulo.")
                                    .arg(presup, capCost["CAP"].asString()));
        if (ultimo >= 99)
            throw core::Refusal(QStringLiteral("El presupuesto %1 ya tiene el capítulo 99: no caben más capítulos.").arg(presup));
        // Padded to two digits to keep the text order above: after "07" comes 8, stored as "08".
        // From 99 the result would need three digits, hence the check before this line.
        cap = QStringLiteral("%1").arg(ultimo + 1, 2, 10, QLatin1Char('0'));
        capCost.cancelRange();
        capCost.append();
        try {
            capCost["NOBRA"].setValue(obra);
            capCost["NUMPRE"].setValue(presup);
            capCost["DENOMPRE"].setValue(denom.left(80));
            capCost["CAP"].setValue(cap);
            capCost["NIVEL"].setValue(1);
            // PRESUP false marks the chapter as made by hand, which is what BorraCapituloCoste
            // requires before it deletes one.
            capCost["PRESUP"].setValue(false);
            capCost.post();
        } catch (...) {
            // A post that fails can leave the new row pending. It is cancelled here so the cursor
            // is not left in edit state, and the error still reaches the caller.
            if (capCost.editing())
                capCost.cancel();
            throw;
        }
    });
    return cap;
}

bool BorraCapituloCoste(data::Dataset &capCost)
{
    if (!capCost.active() || capCost.isEmpty() || capCost.eof())
        return false;
    // Tested before the question, so the user is never asked about a row that may not be deleted.
    if (capCost["NIVEL"].asInteger() <= 0 || capCost["PRESUP"].asBoolean())
        return false;
    if (data::prompt().ask(QStringLiteral("¿ Desea eliminar el capítulo ") + capCost["DENOMPRE"].asString().trimmed() +
                               QStringLiteral(" del coste ?"),
                           data::Buttons::YesNo, data::caption::Confirmacion) != data::Answer::Yes)
        return false;
    capCost.deleteRecord();
    return true;
}

void RenombraCapituloCoste(data::Dataset &capCost, const QString &nombre)
{
    if (!capCost.active() || capCost.isEmpty() || capCost.eof())
        throw core::Refusal(QStringLiteral("No hay capítulo que modificar."));
    capCost.edit();
    capCost["DENOMPRE"].setValue(nombre.left(80));
    capCost.post();
}

// --- Chapter totals ------------------------------------------------------------------------

data::Currency ImportePresupuesto(const data::Dataset &p, int decPrecio)
{
    return data::Currency::fromDouble(
        works::ImportePartidaVenta(num(p, "PREMOB"), num(p, "MEDAUX"), num(p, "BENIND"), num(p, "CANT"), decPrecio));
}

data::Currency TotalApunteCoste(const data::Dataset &s)
{
    // VAT and withholding are both percentages of the base, not of each other's result. A base of
    // 1000 with IVA 21 and RETIRPF 15 gives 1210 less 150, that is 1060.
    const data::Currency base = data::Currency::fromDouble(num(s, "IMPORTE"));
    const data::Currency conIva = base * (1 + num(s, "IVA") / 100);
    return conIva - base * (num(s, "RETIRPF") / 100);
}

bool EsApunteDeCoste(const data::Dataset &s)
{
    const QString tipo = txt(s, "TIPCUEN");
    return tipo == QLatin1String("P") || tipo == QLatin1String("X");
}

// Makes four passes, one per table. The structure must be read first because the budget pass
// filters by the chapters found there; ledger entries and labour are added whether or not their
// chapter is in the structure.
TotalesCostes CalculaTotalesCostes(data::Dataset &capCost, data::Dataset &presupuesto, data::Dataset &saldos,
                                   data::Dataset &personal, const QString &obra,
                                   const std::function<int(const QString &numPre)> &decPrecio)
{
    TotalesCostes t;
    // The chapters present: the budget figures count the items of these chapters only.
    QSet<QString> presentes;
    {
        data::CursorGuard keep(capCost);
        data::ControlsGuard quiet(capCost);
        capCost.setFiltered(false);
        capCost.setIndexFieldNames(kOrdenCostes);
        capCost.setRange({obra});
        for (capCost.first(); !capCost.eof(); capCost.next()) {
            const int nivel = capCost["NIVEL"].asInteger();
            if (nivel == 1) {
                ++t.numCapitulos;
                presentes.insert(clave(txt(capCost, "NUMPRE"), txt(capCost, "CAP")));
            }
        }
    }
    {
        data::CursorGuard keep(saldos);
        data::ControlsGuard quiet(saldos);
        saldos.setFiltered(false);
        saldos.setIndexFieldNames(QStringLiteral("OBRA;NUMPRE;CAP;SUBCAP;DATAFAC"));
        saldos.setRange({obra});
        for (saldos.first(); !saldos.eof(); saldos.next()) {
            // Skipped entries reach neither the chapter figures nor the works' total, so the total
            // stays equal to the sum of its chapters.
            if (txt(saldos, "CAP").trimmed().isEmpty() || !EsApunteDeCoste(saldos))
                continue;
            // This is the bare IMPORTE, without the VAT and withholding that TotalApunteCoste
            // applies, so the two amounts differ for an entry that carries either.
            const data::Currency importe = data::Currency::fromDouble(num(saldos, "IMPORTE"));
            t.capitulos[clave(txt(saldos, "NUMPRE"), txt(saldos, "CAP"))].entradas += importe;
            t.entradas += importe;
        }
    }
    {
        data::CursorGuard keep(presupuesto);
        data::ControlsGuard quiet(presupuesto);
        // No range by works is set on the budgets: all rows are walked, so the cursor has to hold
        // those of this works alone.
        presupuesto.cancelRange();
        presupuesto.setFiltered(false);
        presupuesto.setIndexFieldNames(kOrdenArbol);
        // State carried from a budget's root row to the rows after it, which relies on the tree
        // order bringing the root before its items.
        bool anulado = false;
        QString raiz;
        QHash<QString, int> decimales;
        for (presupuesto.first(); !presupuesto.eof(); presupuesto.next()) {
            const QString numpre = txt(presupuesto, "NUMPRE").trimmed();
            const int nivel = presupuesto["NIVEL"].asInteger();
            if (nivel == 0) {
                raiz = numpre;
                anulado = txt(presupuesto, "ESTAT").trimmed() == QLatin1String("A");
            }
            // Only level 9 rows carry amounts to add. Comparing with `raiz` keeps an annulment to
            // its own budget: after an annulled root "0003", items of "0003" are skipped, but
            // those of a "0004" without a root row are not.
            if (nivel != 9 || (anulado && numpre == raiz))
                continue;
            const QString k = clave(numpre, txt(presupuesto, "CAP"));
            if (!presentes.contains(k))
                continue;
            // Decimals are asked for once per budget and remembered, and only when a budget has an
            // item that counts.
            if (!decimales.contains(numpre))
                decimales.insert(numpre, decPrecio ? decPrecio(numpre) : 2);
            const data::Currency importe = ImportePresupuesto(presupuesto, decimales.value(numpre));
            t.capitulos[k].presupuesto += importe;
            t.presupuesto += importe;
        }
    }
    {
        data::CursorGuard keep(personal);
        data::ControlsGuard quiet(personal);
        personal.setFiltered(false);
        personal.setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;CAPCOST;DATA"));
        personal.setRange({obra});
        for (personal.first(); !personal.eof(); personal.next()) {
            const data::Currency coste =
                workreports::TotalLineaPersonalCoste(num(personal, "CANTHN"), num(personal, "CANTHE"), num(personal, "PREUCOSTHN"));
            const QString numpre = txt(personal, "NUMPRE").trimmed();
            // A labour line without a chapter still counts for its budget and for the works. It
            // lands under a key such as "0001|", so a budget's labour can exceed the sum of its
            // chapters' labour.
            t.manoObraPresup[numpre] += coste;
            t.manoObraCap[clave(numpre, txt(personal, "CAPCOST"))] += coste;
            t.manoObra += coste;
        }
    }
    return t;
}

// Reads the maps through value(), so a node with no movements gives zeros and `t` is left
// unchanged.
FigurasNodo FigurasDeNodo(const TotalesCostes &t, const QString &numPre, const QString &cap)
{
    FigurasNodo f;
    const QString presup = numPre.trimmed();
    if (!cap.isEmpty()) {
        const TotalCapitulo c = t.capitulos.value(clave(presup, cap));
        f.entradas = c.entradas;
        f.presupuesto = c.presupuesto;
        f.manoObra = t.manoObraCap.value(clave(presup, cap));
        return f;
    }
    // The separator belongs to the prefix: "0001|" matches "0001|01" but not "00010|01".
    const QString prefijo = presup + QLatin1Char('|');
    for (auto it = t.capitulos.cbegin(); it != t.capitulos.cend(); ++it)
        if (it.key().startsWith(prefijo)) {
            f.entradas += it->entradas;
            f.presupuesto += it->presupuesto;
        }
    // Taken from the budget's own map, not summed from the chapters, so that lines without a
    // chapter are included.
    f.manoObra = t.manoObraPresup.value(presup);
    return f;
}

// --- Budget items ----------------------------------------------------------------------------

CostesPartes CalculaCostesPartes(data::Dataset &personal, data::Dataset &materiales, data::Dataset *categorias,
                                 int decPrecio, int decTotal)
{
    CostesPartes r;
    {
        data::ControlsGuard quiet(personal);
        // Holds each category's position in the result vector, not a pointer, because push_back
        // may move the elements. Categories stay in the order they first appear, and the name is
        // looked up only then.
        QHash<QString, int> porCategoria;
        for (personal.first(); !personal.eof(); personal.next()) {
            const double hn = num(personal, "CANTHN"), he = num(personal, "CANTHE");
            const data::Currency coste = workreports::TotalLineaPersonalCoste(hn, he, num(personal, "PREUCOSTHN"));
            r.manoObra += coste;
            const QString cat = txt(personal, "CODCATE");
            auto it = porCategoria.find(cat);
            if (it == porCategoria.end()) {
                ResumenCategoria c;
                c.codCate = cat;
                if (categorias) {
                    const QVariant nombre = categorias->lookup(QStringLiteral("CODI"), {cat}, QStringLiteral("DESCCURTA"));
                    c.nomCate = nombre.toString().trimmed();
                }
                r.categorias.push_back(c);
                it = porCategoria.insert(cat, int(r.categorias.size()) - 1);
            }
            ResumenCategoria &c = r.categorias[size_t(*it)];
            c.horas += hn + he;
            c.coste += coste;
        }
        personal.first();
    }
    {
        data::ControlsGuard quiet(materiales);
        struct Linea {
            QDate fecha;
            uint32_t recno;
            data::Currency precio;
        };
        QHash<QString, int> porMaterial;
        // Runs parallel to r.resumenMateriales: both grow together, so one index serves the
        // summary and its price lines.
        std::vector<std::vector<Linea>> lineas;
        for (materiales.first(); !materiales.eof(); materiales.next()) {
            const double cant = num(materiales, "CANT");
            const double precio = num(materiales, "PREUCOST");
            const data::Currency coste =
                workreports::TotalLineaMaterial(cant, precio, num(materiales, "DTO"), decPrecio, decTotal);
            r.materiales += coste;
            const QString cod = txt(materiales, "CODMAT");
            auto it = porMaterial.find(cod);
            if (it == porMaterial.end()) {
                ResumenMaterial m;
                m.codMat = cod;
                // Unit and description come from the first line seen of each material; later lines
                // add only quantity, cost and price.
                m.ud = txt(materiales, "UD");
                m.desc = txt(materiales, "DESC");
                r.resumenMateriales.push_back(m);
                lineas.emplace_back();
                it = porMaterial.insert(cod, int(r.resumenMateriales.size()) - 1);
            }
            ResumenMaterial &m = r.resumenMateriales[size_t(*it)];
            m.cant += cant;
            m.coste += coste;
            // The price kept is PREUCOST before discount. A line at 5 with DTO 20 contributes 5 to
            // the mean, while the discount goes into its cost, so quantity times mean price need
            // not give `coste`.
            lineas[size_t(*it)].push_back({materiales["DATA"].asDate(), materiales.recNo(), data::Currency::fromDouble(precio)});
        }
        // The material's price is the running mean of its supplied prices in date order, as the
        // supplier windows show it.
        for (size_t i = 0; i < lineas.size(); ++i) {
            auto &ls = lineas[i];
            // Lines of the same date fall back on their record number, so the mean does not depend
            // on the order in which the view lists them.
            std::stable_sort(ls.begin(), ls.end(), [](const Linea &a, const Linea &b) {
                return a.fecha != b.fecha ? a.fecha < b.fecha : a.recno < b.recno;
            });
            purchasing::MediaEncadenada media;
            for (const Linea &l : ls)
                media.add(l.precio);
            r.resumenMateriales[i].precio = media.value();
        }
        materiales.first();
    }
    return r;
}

PresupuestoUnidad PresupuestoPorUnidad(data::Dataset &d, int decPrecio)
{
    PresupuestoUnidad p;
    data::ControlsGuard quiet(d);
    for (d.first(); !d.eof(); d.next()) {
        const QString tipo = txt(d, "TIPO").trimmed();
        if (tipo.isEmpty())
            continue;
        // Each line is rounded before it is added. With two decimals, three lines of 1 x 0.333 x 1
        // give 0.33 each and 0.99 together, where rounding the sum would give 1.00.
        const data::Currency linea =
            data::Currency::fromDouble(data::RoundDec(num(d, "CANT") * num(d, "FACTOR") * num(d, "PCOST"), decPrecio));
        // Lines of other kinds are added to neither figure.
        if (tipo == QLatin1String("0"))
            p.manoObra += linea;
        else if (tipo == QLatin1String("1"))
            p.materiales += linea;
    }
    d.first();
    return p;
}

// A cost of 1200 over 100 certified units is 12 per unit; against a budget of 10 that is 20
// percent over. With nothing certified the unit cost stays 0, and a budget other than 0 then
// yields -100.
Comparacion Compara(data::Currency coste, double cantCert, data::Currency presupuestoUnidad)
{
    Comparacion c;
    if (cantCert != 0)
        c.porUnidad = coste / cantCert;
    c.presupuesto = presupuestoUnidad;
    if (presupuestoUnidad.raw() != 0) {
        c.hayPorcentaje = true;
        c.porcentaje = (c.porUnidad.toDouble() / presupuestoUnidad.toDouble() - 1) * 100;
    }
    return c;
}

// --- Cost listings ----------------------------------------------------------------------------

std::optional<QDate> LimiteFechaCostes(TDMGeneral &dm, const QDate &hoy)
{
    data::Dataset *usuarios = dm.Usuarios;
    // A users or settings table that is absent or not open gives no limit, the same answer as for
    // an exempt user.
    if (!usuarios || !usuarios->active())
        return std::nullopt;
    const core::UsuarioActual u = core::UsuarioActual::De(*usuarios);
    if (!u.hayUsuarios || u.seguro)
        return std::nullopt;
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return std::nullopt;
    return workreports::FechaSeguridad((*c)["SEGURO"].asBoolean(), (*c)["MESLIMIT"].asInteger(), (*c)["FECHALIMIT"].asDate(),
                                       hoy);
}

PeriodoListado PeriodoListadoCostes(const QDate &desde, const QDate &hasta, const std::optional<QDate> &limite)
{
    PeriodoListado p{desde.isValid() ? desde : QDate(1980, 1, 1), hasta.isValid() ? hasta : QDate(2100, 12, 31)};
    // Applied after the defaults, so an empty start is raised to the limit too. The end is not
    // moved: a limit later than `hasta` leaves a period with no day in it.
    if (limite && p.desde < *limite)
        p.desde = *limite;
    return p;
}

} // namespace costs
