/*
 * Copies a price item between the price base and the current budget row, in both directions.
 * InsertaPrecioBase overwrites the budget item with a base item's code, prices and date,
 * optionally its texts and decomposition, then reprices it once from its lines. CopiaPrecioABase
 * writes the budget item over the base item with the same code, or appends it to a chosen chapter,
 * and then copies its lines. Both work on the modules' shared datasets, so field tags, pending
 * edits and cursor positions matter to whatever runs after them.
 */
#include "works/IntercambioBasePrecios.h"

#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/TDMObra.h"

#include <QDateTime>
#include <vector>

namespace works {

namespace {

constexpr int kPorPrograma = -1;  // lines deleted by the program: no questions, no repricing
constexpr int kBulk = 99;         // price base bulk work

// Copies like-named fields from the current row of `de` to that of `a`. The caller must already
// have `a` in edit or append, and posts it afterwards.
void copia(data::Dataset &de, data::Dataset &a, std::initializer_list<const char *> campos)
{
    for (const char *f : campos)
        a.fieldByName(QLatin1String(f)).setValue(de[f].value());
}

} // namespace

// `item` is a bookmark of the base's item table. Gives true when the item and its lines went in,
// and false when an AbortError stopped the work; other exceptions pass on to the caller.
bool InsertaPrecioBase(TDMObra &obra, TDMGeneral &dm, data::Bookmark item)
{
    // The chosen base item with its chapter, and its lines.
    data::Table base(*dm.BravonettaGeneral, QStringLiteral("DBCodpre.DBF"), QStringLiteral("DBPartidas"));
    base.open();
    base.gotoBookmark(item);
    const QString cap = base.fieldByName(QStringLiteral("CAP")).asString();
    const QString subcap = base.fieldByName(QStringLiteral("SUBCAP")).asString();
    // The chapter is placed before the item, because the item is looked up by SUBCAP alone.
    dm.DBCapitulos->locate(QStringLiteral("CAP"), {cap});
    dm.DBPartidas->locate(QStringLiteral("SUBCAP"), {subcap});
    struct LineaBase {
        QString codigo, tipo, desclinea;
        double cant, factor, precio, pcost;
    };
    // The base lines are held in memory, so the writing loop below does not depend on a base
    // cursor while it posts into the budget.
    std::vector<LineaBase> lineasBase;
    {
        data::Table l(*dm.BravonettaGeneral, QStringLiteral("DBDESCOMP.DBF"), QStringLiteral("DBDescomp"));
        l.setIndexFieldNames(QStringLiteral("CAP;SUBCAP;ORDEN"));
        l.open();
        // The range fixes the first two index fields, so the lines come out by ORDEN, the third.
        l.setRange({cap, subcap});
        for (l.first(); !l.eof(); l.next())
            lineasBase.push_back({l.fieldByName(QStringLiteral("CODIGO")).asString(), l.fieldByName(QStringLiteral("TIPO")).asString(),
                                  l.fieldByName(QStringLiteral("DESCLINEA")).asString(), l.fieldByName(QStringLiteral("CANT")).asFloat(),
                                  l.fieldByName(QStringLiteral("FACTOR")).asFloat(), l.fieldByName(QStringLiteral("PRECIO")).asFloat(),
                                  l.fieldByName(QStringLiteral("PCOST")).asFloat()});
    }

    data::Table &p = *obra.Presup;
    data::Table &desc = *obra.Descompuesto;
    data::Field &premob = p.fieldByName(QStringLiteral("PREMOB"));
    // The item's prices are the base's: the lines posted below leave them alone until the end.
    premob.setTag(-1);
    bool hecho = false;
    try {
        if (!p.editing())
            p.edit();
        // Without CopiaTexto the item keeps its own texts, while the code, prices and date below
        // are still replaced.
        if (dm.CopiaTexto) {
            p.fieldByName(QStringLiteral("DESC1")).setValue(base["DESC1"].value());
            p.fieldByName(QStringLiteral("DENOMPRE")).setValue(base["DENOMPRE"].value());
        }
        p.fieldByName(QStringLiteral("CODIGO")).setValue(base.fieldByName(QStringLiteral("CODIGO")).asString());
        // Prices enter the budget with four decimals: 12.34567 becomes 12.3457.
        p.fieldByName(QStringLiteral("PREMOB")).setAsFloat(data::RoundDec(base.fieldByName(QStringLiteral("PREMOB")).asFloat(), 4));
        p.fieldByName(QStringLiteral("PREMAT")).setAsFloat(data::RoundDec(base.fieldByName(QStringLiteral("PREMAT")).asFloat(), 4));
        p.fieldByName(QStringLiteral("DATA")).setValue(base["DATA"].value());
        p.post();

        // A base item without lines leaves the budget item's lines as they are, and no question is
        // asked.
        if (dm.CopiaDesc && !lineasBase.empty()) {
            desc.refresh();
            bool llenar = desc.isEmpty();
            // An item with lines gets the base's lines in their place when the user says so,
            // never an empty decomposition.
            if (!llenar
                && data::prompt().confirm(QStringLiteral("El descompuesto del precio no está vacío.\r\n¿ Desea sobreescribirlo ?"))) {
                data::TagGuard<data::Dataset> porPrograma(desc, kPorPrograma);
                data::deleteRows(desc);
                llenar = true;
            }
            if (llenar) {
                const QString numpre = p.fieldByName(QStringLiteral("NUMPRE")).asString();
                data::Table &totales = *obra.Totales;
                // Lines are renumbered in tens whatever their ORDEN in the base: three lines get
                // 10, 20 and 30.
                int orden = 10;
                for (const LineaBase &l : lineasBase) {
                    double precio = l.precio, pcost = l.pcost;
                    if (!l.codigo.trimmed().isEmpty()) {
                        data::CursorGuard keep(totales);
                        // A range or filter left on the totals could hide the resource and make it
                        // look unpriced.
                        totales.cancelRange();
                        totales.setFiltered(false);
                        // A resource the budget already prices keeps the budget's price.
                        if (totales.findKey({numpre, l.codigo})) {
                            // Price and cost are taken together: with 12.50 in the base and 13.20
                            // in the budget, the line gets 13.20 and the budget's cost too. A line
                            // with a blank code skips the lookup and keeps the base's figures.
                            precio = data::RoundDec(totales.fieldByName(QStringLiteral("PRECIO")).asFloat(), 4);
                            pcost = data::RoundDec(totales.fieldByName(QStringLiteral("PCOST")).asFloat(), 4);
                        }
                    }
                    desc.append();
                    desc.fieldByName(QStringLiteral("ORDEN")).setAsFloat(orden);
                    desc.fieldByName(QStringLiteral("CODIGO")).setValue(l.codigo);
                    desc.fieldByName(QStringLiteral("TIPO")).setValue(l.tipo);
                    desc.fieldByName(QStringLiteral("DESCLINEA")).setValue(l.desclinea);
                    desc.fieldByName(QStringLiteral("CANT")).setAsFloat(l.cant);
                    desc.fieldByName(QStringLiteral("FACTOR")).setAsFloat(l.factor);
                    desc.fieldByName(QStringLiteral("PRECIO")).setAsFloat(precio);
                    desc.fieldByName(QStringLiteral("PCOST")).setAsFloat(pcost);
                    desc.post();
                    orden += 10;
                }
            }
        }
        // Reached only when every step above went through; it decides both the repricing below and
        // the result.
        hecho = true;
    } catch (const data::AbortError &) {
        // The price-change question answered No: the edit is already undone.
        if (p.editing())
            p.cancel();
    } catch (...) {
        // The field belongs to the shared dataset, so the tag has to be cleared on this way out as
        // well, or it would outlast the call.
        premob.setTag(0);
        throw;
    }
    premob.setTag(0);
    // The item's prices from the lines it holds, once.
    desc.refresh();
    if (hecho && !desc.isEmpty()) {
        // The line handler is called by hand, after the tag is back to 0. An item without lines
        // skips this and keeps the prices copied from the base.
        desc.first();
        obra.DescompuestoAfterPost(desc);
    }
    return hecho;
}

// `capitulo` matters only for a new item. A No to either question, or a base item that cannot be
// located, gives false before anything is written.
bool CopiaPrecioABase(TDMObra &obra, TDMGeneral &dm, data::Bookmark capitulo)
{
    if (!data::prompt().confirm(QStringLiteral("¿ Desea copiar el precio a la base de datos ?")))
        return false;
    data::Table &p = *obra.Presup;
    const QString codigo = p.fieldByName(QStringLiteral("CODIGO")).asString().trimmed();
    data::Table &caps = *dm.DBCapitulos;
    data::Table &items = *dm.DBPartidas;
    data::Table &lineas = *dm.DBDescomp;

    bool sobreescribe = false;
    QString cap, subcap;
    // A blank code matches nothing, so such an item is appended as new.
    if (!codigo.isEmpty()) {
        data::Table &porCodigo = *dm.Partidas;
        data::CursorGuard keep(porCodigo);
        // The code is searched in the whole base, not just in the rows a range or filter lets
        // through.
        porCodigo.cancelRange();
        porCodigo.setFiltered(false);
        if (porCodigo.locate(QStringLiteral("CODIGO"), {codigo})) {
            if (!data::prompt().confirm(QStringLiteral("El código de partida ya existe en la base de datos\r\n")
                                        + porCodigo.fieldByName(QStringLiteral("CODIGO")).asString().trimmed() + QLatin1Char('.')
                                        + porCodigo.fieldByName(QStringLiteral("DENOMPRE")).asString().trimmed()
                                        + QStringLiteral("\r\n¿ Desea sobreescribirlo ?")))
                return false;
            sobreescribe = true;
            cap = porCodigo.fieldByName(QStringLiteral("CAP")).asString();
            subcap = porCodigo.fieldByName(QStringLiteral("SUBCAP")).asString();
        }
    }

    if (sobreescribe) {
        // The base item stays in its own chapter.
        if (!caps.locate(QStringLiteral("CAP"), {cap}) || !items.locate(QStringLiteral("SUBCAP"), {subcap})) {
            data::prompt().message(data::MessageKind::Error, QStringLiteral("Error de Base de datos"),
                                   QStringLiteral("Error. Partida no encotrada en la base de datos..."), data::Buttons::Ok);
            return false;
        }
        {
            // The item's old lines go first, since the loop further down only appends and would
            // otherwise add to them.
            data::TagGuard<data::Dataset> bulk(lineas, kBulk);
            lineas.refresh();
            data::deleteRows(lineas);
        }
        items.edit();
    } else {
        caps.gotoBookmark(capitulo);
        items.last();
        items.append();
    }
    try {
        items.fieldByName(QStringLiteral("CAP")).setValue(caps.fieldByName(QStringLiteral("CAP")).asString());
        copia(p, items, {"CODIGO", "DENOMPRE", "DESC1"});
        // The item is posted before its lines: the loop below writes no CAP or SUBCAP of its own.
        items.post();
    } catch (...) {
        if (items.editing())
            items.cancel();
        throw;
    }

    data::Table &desc = *obra.Descompuesto;
    data::ControlsGuard quiet(desc);
    // 0 stands for an empty decomposition, with no row to return to.
    const data::Bookmark here = desc.isEmpty() ? 0 : desc.bookmark();
    try {
        for (desc.first(); !desc.eof(); desc.next()) {
            lineas.append();
            copia(desc, lineas, {"CODIGO", "DESCLINEA", "CANT", "FACTOR", "PRECIO", "PCOST"});
            // The type is normalised through a number: "03" is stored as "3", and a blank one as
            // "0".
            lineas.fieldByName(QStringLiteral("TIPO")).setValue(QString::number(desc.fieldByName(QStringLiteral("TIPO")).asString().toInt()));
            // Each line carries the day of the copy, not a date from the budget.
            lineas.fieldByName(QStringLiteral("DATA")).setValue(QDateTime::currentDateTime().date());
            lineas.post();
        }
    } catch (...) {
        // A half-entered line is dropped and the budget cursor put back before the error goes on.
        if (lineas.editing())
            lineas.cancel();
        if (here)
            desc.gotoBookmark(here);
        throw;
    }
    if (here)
        desc.gotoBookmark(here);
    return true;
}

} // namespace works
