// Decomposition lines of a budget item (DESCOMP.DBF through Descompuesto, the detail of
// Presup), the budget's code list (TOTALES.DBF), the concept templates (CONCDESCOMP.DBF) and
// the summary concepts of a budget (CONCEPT.DBF).

#include "works/TDMObra.h"
#include "works/TDMObraPresupComun.h"

#include "core/PimbrelText.h"
#include "data/Currency.h"
#include "data/Prompt.h"

#include <QDate>

namespace {

// A factor of 0 means the line has none.
double factorOf(const data::Dataset &ds)
{
    const double f = ds["FACTOR"].asFloat();
    return f == 0 ? 1.0 : f;
}

// Works out a line's sale and cost totals, both from the same factor and quantity. With CANT 3,
// PRECIO 10 and PCOST 8, a FACTOR of 0 gives k = 3 and totals of 30 and 24; a FACTOR of 0.5 gives
// k = 1.5 and totals of 15 and 12.
void lineTotals(data::Dataset &ds)
{
    const double k = factorOf(ds) * ds["CANT"].asFloat();
    ds.fieldByName(QStringLiteral("TOTLIN")).setAsFloat(ds["PRECIO"].asFloat() * k);
    ds.fieldByName(QStringLiteral("TOTLINCOST")).setAsFloat(ds["PCOST"].asFloat() * k);
}

// "0".."3" as a number; anything else is no type.
int typeOf(const QString &tipo)
{
    // Blank or non-numeric text leaves ok false and gives -1, which the calculated-field rules
    // turn into a null INDEXTIPO rather than type 0.
    bool ok = false;
    const int t = tipo.trimmed().toInt(&ok);
    return ok ? t : -1;
}

// The key of the item a line belongs to. Lines hold in NPRE what budget rows hold in NOBRA; the
// order of the four values must match both the line indexes used for ranges here and the key
// enPartida expects.
QVariantList itemKey(const data::Dataset &line)
{
    return {line["NPRE"].asString(), line["NUMPRE"].asString(), line["MASTER"].asString(), line["SUBCAP"].asString()};
}

// Sale and cost sums of an item's lines.
struct ItemSums {
    double venta = 0, coste = 0;
};

} // namespace

// A missing, closed or empty settings table, or one without the column, reads as false, so a
// module built without company settings behaves as if the option were off.
bool TDMObra::configuracionBool(const char *field) const
{
    data::Dataset *c = m_enlaces.configuracion;
    if (!c || !c->active() || c->isEmpty() || !c->findField(QLatin1String(field)))
        return false;
    return c->fieldByName(QLatin1String(field)).asBoolean();
}

// The fallback also covers a null value, but a stored 0 is returned as 0.
int TDMObra::configuracionInt(const char *field, int fallback) const
{
    data::Dataset *c = m_enlaces.configuracion;
    if (!c || !c->active() || c->isEmpty() || !c->findField(QLatin1String(field)))
        return fallback;
    const data::Field &f = c->fieldByName(QLatin1String(field));
    return f.isNull() ? fallback : f.asInteger();
}

void TDMObra::wireDescompuesto()
{
    using data::FieldType;
    Descompuesto->addCalcField(QStringLiteral("POS"), FieldType::Integer).setDisplayLabel(QStringLiteral("NUM"));
    Descompuesto->addCalcField(QStringLiteral("INDEXTIPO"), FieldType::Integer).setDisplayLabel(QStringLiteral("TIP"));
    Descompuesto->addCalcField(QStringLiteral("TOTLIN"), FieldType::Float).setDisplayLabel(QStringLiteral("TOTAL PVP"));
    Descompuesto->addCalcField(QStringLiteral("TOTLINCOST"), FieldType::Float).setDisplayLabel(QStringLiteral("TOTAL COSTE"));
    Descompuesto->addCalcField(QStringLiteral("CANTPART"), FieldType::Float).setDisplayLabel(QStringLiteral("CANT.TOT. PARTIDA"));
    // The auxiliary view needs these two totals as well: sumItem adds them up and pushPrice
    // compares them before and after a price change.
    DescompuestoAux->addCalcField(QStringLiteral("TOTLIN"), FieldType::Float);
    DescompuestoAux->addCalcField(QStringLiteral("TOTLINCOST"), FieldType::Float);
    Totales->addCalcField(QStringLiteral("INDEXTIPO"), FieldType::Integer).setDisplayLabel(QStringLiteral("TIP"));
    Totales->addCalcField(QStringLiteral("TOTVENTA"), FieldType::Float).setDisplayLabel(QStringLiteral("TOT.VENTA"));
    Totales->addCalcField(QStringLiteral("TOTCOST"), FieldType::Float).setDisplayLabel(QStringLiteral("TOT.COSTE"));

    Descompuesto->afterOpen += [this](data::Dataset &ds) { DescompuestoAfterOpen(ds); };
    Descompuesto->beforeInsert += [this](data::Dataset &ds) { DescompuestoBeforeInsert(ds); };
    Descompuesto->onNewRecord += [this](data::Dataset &ds) { DescompuestoNewRecord(ds); };
    Descompuesto->onCalcFields += [this](data::Dataset &ds) { DescompuestoCalcFields(ds); };
    Descompuesto->afterPost += [this](data::Dataset &ds) { DescompuestoAfterPost(ds); };
    Descompuesto->beforeDelete += [this](data::Dataset &ds) { DescompuestoBeforeDelete(ds); };
    Descompuesto->afterDelete += [this](data::Dataset &ds) { DescompuestoAfterDelete(ds); };
    DescompuestoAux->onCalcFields += [this](data::Dataset &ds) { DescompuestoAuxCalcFields(ds); };
    Totales->onCalcFields += [this](data::Dataset &ds) { TotalesCalcFields(ds); };
    Conceptos->onNewRecord += [this](data::Dataset &ds) { ConceptosNewRecord(ds); };
    Conceptos->afterOpen += [](data::Dataset &ds) {
        data::SetDisplayLabels(ds, {{"DESCRIP", "DESCRIPCION"}, {"PORCEN", "% "}, {"ACUMULA", "AC."}, {"IMPORT", "IMPORTE"}});
    };
    Conceptos->beforeDelete += [this](data::Dataset &ds) { ConceptosBeforeDelete(ds); };
}

void TDMObra::DescompuestoAfterOpen(data::Dataset &ds)
{
    data::SetDisplayLabels(ds, {{"DESCLINEA", "DESCRIPCION"}, {"PCOST", "COSTE"}, {"DATA", "FECHA"}, {"CODPROV", "C.PROV"}});
    // The format is worked out when the table opens, so this rule applies a later change in the
    // price decimals only at the next opening.
    const QString format = FormatoDecimales(2);
    for (const char *f : {"PRECIO", "PCOST"}) {
        ds.fieldByName(QLatin1String(f)).setDisplayFormat(format);
        ds.fieldByName(QLatin1String(f)).setEditFormat(format);
    }
    ds.fieldByName(QStringLiteral("CODIGO")).onSetText = [this](data::Field &f, const QString &text) {
        DescompuestoCODIGOSetText(f, text);
    };
    ds.fieldByName(QStringLiteral("CODPROV")).onSetText = [this](data::Field &f, const QString &text) {
        DescompuestoCODPROVSetText(f, text);
    };
}

void TDMObra::DescompuestoCODPROVSetText(data::Field &f, const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        f.setText(QString());
        return;
    }
    const QString code = core::PadZeros(typed, 5);
    data::Dataset *prov = m_enlaces.proveedoresAux;
    // Without an open supplier table the code is taken unchecked. The error is raised before the
    // field is written, so a rejected code leaves the previous one in place.
    if (prov && prov->active() && prov->lookup(QStringLiteral("CODI"), {code}, QStringLiteral("CODI")).isNull())
        throw data::DataError(QStringLiteral("El Proveedor no existe"));
    f.setText(code);
}

void TDMObra::DescompuestoCalcFields(data::Dataset &ds)
{
    lineTotals(ds);
    ds.fieldByName(QStringLiteral("POS")).setAsInteger(int(ds.recNo()));
    data::Field &indexTipo = ds.fieldByName(QStringLiteral("INDEXTIPO"));
    const int t = typeOf(ds["TIPO"].asString());
    if (t >= 0)
        indexTipo.setAsInteger(t);
    else
        indexTipo.clear();
    // The quantity comes from the row Presup stands on, not from the line's own key, and counts as
    // 0 when there is no item. An item quantity of 12.5 and a line quantity of 0.333 give 4.1625,
    // shown as 4.16 with two decimals.
    const double itemCant = Presup->active() && !Presup->isEmpty() ? (*Presup)["CANT"].asFloat() : 0;
    ds.fieldByName(QStringLiteral("CANTPART"))
        .setAsFloat(data::RoundDec(itemCant * ds["CANT"].asFloat(), configuracionInt("REDCANT", 2)));
}

void TDMObra::DescompuestoAuxCalcFields(data::Dataset &ds)
{
    lineTotals(ds);
}

void TDMObra::TotalesCalcFields(data::Dataset &ds)
{
    data::Field &indexTipo = ds.fieldByName(QStringLiteral("INDEXTIPO"));
    const int t = typeOf(ds["TIPO"].asString());
    if (t >= 0)
        indexTipo.setAsInteger(t);
    else
        indexTipo.clear();
    // No factor is applied here because CANT in the code list already includes it: usoCodigo
    // multiplies it in when it adds up the lines.
    ds.fieldByName(QStringLiteral("TOTVENTA")).setAsFloat(ds["PRECIO"].asFloat() * ds["CANT"].asFloat());
    ds.fieldByName(QStringLiteral("TOTCOST")).setAsFloat(ds["PCOST"].asFloat() * ds["CANT"].asFloat());
}

void TDMObra::DescompuestoBeforeInsert(data::Dataset &ds)
{
    // A new line goes above the current one when the cursor stands on a line that has others
    // after it; on the last line, or past it, it goes at the end. So lines appended one after
    // another by a program keep the order they were added in.
    InsertaLinea = false;
    // Leaving InsertaLinea false makes DescompuestoNewRecord append the line at the end.
    if (ds.isEmpty() || ds.eof())
        return;
    // The order has to be read now, while the dataset still stands on the line above which the new
    // one goes. The neighbours are then sought on the auxiliary view, so this cursor doesn't move.
    const double current = ds["ORDEN"].asFloat();
    data::ControlsGuard quiet(*DescompuestoAux);
    data::CursorGuard keep(*DescompuestoAux);
    DescompuestoAux->setFiltered(false);
    DescompuestoAux->setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
    DescompuestoAux->setRange(itemKey(ds));
    double before = 0;
    bool after = false;
    for (DescompuestoAux->first(); !DescompuestoAux->eof(); DescompuestoAux->next()) {
        const double o = (*DescompuestoAux)["ORDEN"].asFloat();
        if (o < current)
            before = o;
        else if (o > current) {
            after = true;
            break;
        }
    }
    InsertaLinea = after;
    // These members carry the gap over to DescompuestoNewRecord, which runs next for the same
    // insertion.
    if (InsertaLinea) {
        OrdenSiguiente = current;
        OrdenAnterior = before;
    }
}

void TDMObra::DescompuestoNewRecord(data::Dataset &ds)
{
    // This must come first: itemKey below reads the item's key from the new row itself, so the row
    // has to carry it by then.
    works::presup::valoresLineaNueva(ds, Presup);

    double orden = 0;
    if (InsertaLinea) {
        // Takes the midpoint of the gap, so no other line has to be renumbered: between 10 and 20
        // the new line gets 15. Above a first line at 10 the lower bound is 0 and the result is 5.
        orden = OrdenAnterior + (OrdenSiguiente - OrdenAnterior) / 2;
    } else {
        data::ControlsGuard quiet(*DescompuestoAux);
        data::CursorGuard keep(*DescompuestoAux);
        DescompuestoAux->setFiltered(false);
        DescompuestoAux->setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
        DescompuestoAux->setRange(itemKey(ds));
        DescompuestoAux->last();
        // Appended lines go in steps of 10, which leaves room for later insertions: the first line
        // of an item gets 10, and after a last line at 30 the next gets 40.
        orden = (DescompuestoAux->isEmpty() ? 0 : (*DescompuestoAux)["ORDEN"].asFloat()) + 10;
    }
    ds["ORDEN"].setValue(orden);
    InsertaLinea = false;
    if (Presup->findField(QStringLiteral("PREMOB"))) {
        data::Field &premob = Presup->fieldByName(QStringLiteral("PREMOB"));
        // A Tag of -1 says that a typed item code is filling the item and must survive the lines
        // it adds, since DescompuestoAfterPost reads it to leave the item's prices alone. Other
        // values go back to 0.
        if (premob.tag() != -1)
            premob.setTag(0);
    }
}

// Turns what was typed into a material code and fills the line from it. The text is tried as
// CODI2, then as EAN, then as a supplier's reference, and the first match wins; failing these it
// is taken as the code itself. Prices come from the budget's code list when the code is already
// there, otherwise from the supplier's row or the material.
void TDMObra::DescompuestoCODIGOSetText(data::Field &f, const QString &text)
{
    // An empty text is ignored, so the line keeps the code it had.
    if (text.isEmpty())
        return;
    data::Dataset &line = f.dataSet();
    data::Dataset *mat = m_enlaces.materialesAux;
    data::Dataset *precProv = EnlacesFichaObra.preciosProveedorAux;

    QString code;
    bool fromSupplier = false;
    if (mat && mat->active() && mat->locate(QStringLiteral("CODI2"), {text})) {
        code = (*mat)["CODI"].asString();
    } else if (mat && mat->active() && mat->locate(QStringLiteral("EAN"), {text})) {
        code = (*mat)["CODI"].asString();
    } else if (precProv && precProv->active() && precProv->locate(QStringLiteral("REFPRO"), {text})) {
        code = (*precProv)["CODMAT"].asString();
        fromSupplier = true;
    } else {
        const QString padded = core::PadZeros(text, 15);
        // Codes made of digits are padded to fifteen characters before the searches below; a code
        // that isn't an integer is sought exactly as typed.
        code = core::IsInteger(padded) ? padded : text;
    }

    const QString numpre = line["NUMPRE"].asString();
    // Looks up a column of the code list row for this budget and code. An invalid result for
    // CODIGO itself is how the next statement knows that the code isn't in the list.
    auto fromList = [&](const char *field) {
        return Totales->lookup(QStringLiteral("NUMPRE;CODIGO"), {numpre, code}, QLatin1String(field));
    };
    const bool inList = Totales->active() && fromList("CODIGO").isValid();

    // This search also places the materials table on the row that the assignments further down
    // read. A supplier reference leads here only through its CODMAT, so the material has yet to be
    // found.
    if (!mat || !mat->active() || !mat->locate(QStringLiteral("CODI"), {code})) {
        if (inList) {
            f.setText(code);
            line["TIPO"].setValue(fromList("TIPO"));
            line["DESCLINEA"].setValue(fromList("DESCLINEA"));
            line["PCOST"].setValue(fromList("PCOST"));
            line["PRECIO"].setValue(fromList("PRECIO"));
        } else {
            // Known neither as a material nor in the code list: the text is stored as typed,
            // without the padding, and the line's other fields stay as they are.
            f.setText(text);
        }
        return;
    }
    if (!line.editing())
        return;
    f.setText(code);
    line["TIPO"].setValue((*mat)["TIPO"].asString());
    line["DESCLINEA"].setValue((*mat)["DESCRIPCIO"].asString());
    // The budget's own prices win over the material's, so using a code again doesn't bring a
    // second price into the same budget.
    if (inList) {
        line["PCOST"].setValue(fromList("PCOST"));
        line["PRECIO"].setValue(fromList("PRECIO"));
    } else if (fromSupplier) {
        // The sale price still comes from the material; only the cost, the supplier and the date
        // are taken from the supplier's row found above.
        line["PRECIO"].setValue((*mat)["PVP1"].asFloat());
        line["PCOST"].setValue((*precProv)["PCOST"].asFloat());
        line["CODPROV"].setValue((*precProv)["CODIPRO"].asString());
        line["DATA"].setValue(precProv->fieldByName(QStringLiteral("DATA")).value());
    } else {
        line["PCOST"].setValue((*mat)["PCOSTE"].asFloat());
        line["PRECIO"].setValue((*mat)["PVP1"].asFloat());
    }
}

namespace {

// Adds up an item's lines on the auxiliary view and puts its cursor back afterwards. An item
// without lines gives 0 for both sums.
ItemSums sumItem(data::Dataset &aux, const QVariantList &key)
{
    ItemSums s;
    data::ControlsGuard quiet(aux);
    data::CursorGuard keep(aux);
    // The lines were written through another dataset, so the view is refreshed before it is
    // summed.
    aux.refresh();
    aux.setFiltered(false);
    aux.setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP"));
    aux.setRange(key);
    for (aux.first(); !aux.eof(); aux.next()) {
        s.venta += aux["TOTLIN"].asFloat();
        s.coste += aux["TOTLINCOST"].asFloat();
    }
    return s;
}

} // namespace

// Sets the item's prices from scratch instead of adding differences, so running it twice gives the
// same result. PREMOB takes the sale sum and PREMAT the cost sum. When no item has the key,
// enPartida doesn't run the block and nothing is written.
void TDMObra::actualizaPreciosPartida(const QVariantList &key)
{
    if (!Presup->active() || Presup->isEmpty())
        return;
    const ItemSums s = sumItem(*DescompuestoAux, key);
    enPartida(key, [&] {
        data::Field &premob = Presup->fieldByName(QStringLiteral("PREMOB"));
        if (!Presup->editing())
            Presup->edit();
        // The Tag is 1 during the assignment and the post, so a rule run by either can tell this
        // write from a typed price.
        data::TagGuard<data::Field> mark(premob, 1);
        premob.setAsFloat(s.venta);
        (*Presup)["PREMAT"].setValue(s.coste);
        // The item's before-post derives its amounts by resource type from these same lines.
        Presup->post();
        premob.setTag(0);
    });
}

// Carries a posted line outwards in a fixed order: the concept template, the budget's code list,
// the other lines with the code when there is one price per code, and last the item's own prices.
// A line without a code skips straight to the item's prices.
void TDMObra::DescompuestoAfterPost(data::Dataset &ds)
{
    const QString codigo = ds["CODIGO"].asString();
    const QVariantList key = itemKey(ds);
    // Kept because posting the item further down can move the line dataset.
    const data::Bookmark current = ds.bookmark();

    // Template mirror. The row is sought over the whole template table: the window's
    // template view only shows the concept it stands on, and a row missed there would be
    // appended again at every post of the line.
    if (!codigo.isEmpty()) {
        data::Table tpl(*DBObra, QStringLiteral("CONCDESCOMP.DBF"), QStringLiteral("ConcDescomp"));
        tpl.setIndexFieldNames(QStringLiteral("MASTER;CODIGO"));
        tpl.open();
        const QString master = ds["MASTER"].asString();
        // The template holds one row per concept and code, so two lines of an item with the same
        // code share it and the one posted last decides its contents.
        if (tpl.findKey({master, codigo})) {
            tpl.edit();
        } else {
            tpl.append();
            tpl["MASTER"].setValue(master);
            tpl["CODIGO"].setValue(codigo);
        }
        for (const char *f : {"CANT", "ORDEN", "TIPO", "DESCLINEA", "FACTOR", "PRECIO", "PCOST", "DATA", "FORMULA", "CODPROV",
                              "NOTALIN"})
            tpl[f].setValue(ds.fieldByName(QLatin1String(f)).value());
        tpl.post();
        if (ConcDescomp->active())
            ConcDescomp->refresh();
    }
    // A failing template write stops here, before any price is written; a failing code list
    // still lets the item's prices follow its lines before the error goes on.
    std::exception_ptr listFailure;
    try {
        if (!codigo.isEmpty()) {
            const QString numpre = ds["NUMPRE"].asString();
            const bool solo1 = configuracionBool("SOLO1PREC");
            // The row is recounted from the budget's lines, so posting a line again or changing
            // its quantity never counts it twice.
            const UsoCodigo uso = usoCodigo(numpre, codigo);
            const double linePrecio = ds["PRECIO"].asFloat(), lineCost = ds["PCOST"].asFloat();
            double listPrecio = 0, listCost = 0;
            {
                data::CursorGuard keep(*Totales);
                Totales->setFiltered(false);
                Totales->cancelRange();
                // The search passes budget and code in that order and sets no index, so it relies
                // on Totales being indexed that way.
                if (Totales->findKey({numpre, codigo})) {
                    Totales->edit();
                } else {
                    Totales->append();
                    (*Totales)["TIPO"].setValue(ds["TIPO"].asString());
                    (*Totales)["CODIGO"].setValue(codigo);
                    (*Totales)["NUMPRE"].setValue(numpre);
                }
                (*Totales)["DESCLINEA"].setValue(ds["DESCLINEA"].asString());
                (*Totales)["DESC"].setValue(ds.fieldByName(QStringLiteral("NOTALIN")).value());
                (*Totales)["CANT"].setValue(uso.cant);
                // With one price per code the list takes this line's prices; otherwise it takes
                // the average weighted by quantity. Lines of 2 at 10 and 3 at 20 give cant 5 and
                // venta 80, so PRECIO becomes 16. When the quantities add up to 0 there is no
                // average and the line's own prices are used.
                if (solo1) {
                    if ((*Totales)["PRECIO"].asFloat() != linePrecio)
                        (*Totales)["PRECIO"].setValue(linePrecio);
                    if ((*Totales)["PCOST"].asFloat() != lineCost)
                        (*Totales)["PCOST"].setValue(lineCost);
                } else {
                    (*Totales)["PRECIO"].setValue(uso.cant != 0 ? uso.venta / uso.cant : linePrecio);
                    (*Totales)["PCOST"].setValue(uso.cant != 0 ? uso.coste / uso.cant : lineCost);
                }
                Totales->post();
                // Read back after the post, so the other lines receive the prices as the list row
                // holds them.
                listPrecio = (*Totales)["PRECIO"].asFloat();
                listCost = (*Totales)["PCOST"].asFloat();
            }
            // The code of fifteen zeros is the exception to one price per code: its lines keep
            // their own prices.
            if (solo1 && codigo != QString(15, QLatin1Char('0')))
                pushPrice(numpre, codigo, listPrecio, listCost);
        }
    } catch (...) {
        listFailure = std::current_exception();
    }

    // Item prices, unless a typed item code is filling the item.
    data::Field *premob = Presup->findField(QStringLiteral("PREMOB"));
    // While a typed code is filling the item, recomputing after each line would post the item
    // halfway through.
    if (premob && premob->tag() != -1) {
        actualizaPreciosPartida(key);
        if (current && ds.active() && ds.bookmarkValid(current))
            ds.gotoBookmark(current);
    }
    if (LineasVentana && LineasVentana->DescompuestoGridUpdateFooter)
        LineasVentana->DescompuestoGridUpdateFooter();
    if (listFailure)
        std::rethrow_exception(listFailure);
}

// Writes the prices on every line of the budget with this code and moves each item by the change
// in its line's totals. For a line with CANT 2 and no factor, going from 10 to 12 changes the
// total from 20 to 24, so an item with PREMOB 50 ends at 54. The posts go through the auxiliary
// view, to which DescompuestoAfterPost isn't wired, so they don't start another push.
void TDMObra::pushPrice(const QString &numpre, const QString &codigo, double precio, double coste)
{
    data::ControlsGuard quiet(*DescompuestoAux);
    data::CursorGuard keep(*DescompuestoAux);
    DescompuestoAux->setFiltered(false);
    DescompuestoAux->setIndexFieldNames(QStringLiteral("NUMPRE;CODIGO"));
    DescompuestoAux->setRange({numpre, codigo});
    for (DescompuestoAux->first(); !DescompuestoAux->eof(); DescompuestoAux->next()) {
        const double oldV = (*DescompuestoAux)["TOTLIN"].asFloat(), oldC = (*DescompuestoAux)["TOTLINCOST"].asFloat();
        const data::Bookmark b = DescompuestoAux->bookmark();
        DescompuestoAux->edit();
        (*DescompuestoAux)["PRECIO"].setValue(precio);
        (*DescompuestoAux)["PCOST"].setValue(coste);
        DescompuestoAux->post();
        // The new totals must be read from the same line as the old ones, so the cursor returns to
        // it after the post.
        if (DescompuestoAux->bookmarkValid(b))
            DescompuestoAux->gotoBookmark(b);
        const double dV = (*DescompuestoAux)["TOTLIN"].asFloat() - oldV,
                     dC = (*DescompuestoAux)["TOTLINCOST"].asFloat() - oldC;
        // Lines already at these prices leave their item alone. That includes the line whose post
        // started the push; DescompuestoAfterPost recomputes its item afterwards.
        if (dV == 0 && dC == 0)
            continue;
        data::CursorGuard keepItems(*PresupAux);
        PresupAux->setFiltered(false);
        PresupAux->setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        // SUBCAP isn't part of this index, so the range narrows to the budget and MASTER and the
        // item is then located inside it.
        PresupAux->setRange({(*DescompuestoAux)["NUMPRE"].asString(), (*DescompuestoAux)["MASTER"].asString()});
        if (!PresupAux->locate(QStringLiteral("SUBCAP"), {(*DescompuestoAux)["SUBCAP"].asString()}))
            continue;
        PresupAux->edit();
        (*PresupAux)["PREMOB"].setValue((*PresupAux)["PREMOB"].asFloat() + dV);
        (*PresupAux)["PREMAT"].setValue((*PresupAux)["PREMAT"].asFloat() + dC);
        PresupAux->post();
    }
}

void TDMObra::DescompuestoBeforeDelete(data::Dataset &ds)
{
    // Tag 1 is a caller deleting without questions; -1 is set below by this same rule, whose own
    // deletions come back through here and must not ask again.
    if (ds.tag() == 1 || ds.tag() == -1)
        return;
    if (!LineasVentana) {
        if (!data::prompt().confirm(QStringLiteral("¿ Desea borrar la linea del Descompuesto ?")))
            data::Abort();
        return;
    }

    // From the budget window: one question for the selected lines; the code list row of each
    // deleted line is recounted from the lines left, and goes when nothing is left of it.
    const data::Bookmark current = ds.bookmark();
    // Closes the operation on success, refusal and error alike. The Tag must be 0 before
    // DescompuestoAfterDelete is called, since that rule returns at once on -1; the item's prices
    // are thus recomputed once for the whole selection.
    auto wayOut = [&] {
        ds.setTag(0);
        DescompuestoAfterDelete(ds);
        if (current && ds.bookmarkValid(current))
            ds.gotoBookmark(current);
    };
    ds.setTag(-1);
    try {
        if (data::prompt().confirm(QStringLiteral("¿ Desea borrar la(s) linea(s) del descompuestos seleccionadas ?"))) {
            std::vector<data::Bookmark> marks;
            if (LineasVentana->seleccionDescompuesto)
                marks = LineasVentana->seleccionDescompuesto();
            if (marks.empty()) {
                ds.deleteRecord();
            } else {
                const bool solo1 = configuracionBool("SOLO1PREC");
                for (data::Bookmark b : marks) {
                    // A selected line may be gone by the time its turn comes; it is skipped.
                    if (!ds.bookmarkValid(b))
                        continue;
                    ds.gotoBookmark(b);
                    // Both values are needed after the deletion, when the dataset no longer stands
                    // on this line.
                    const QString numpre = ds["NUMPRE"].asString(), codigo = ds["CODIGO"].asString();
                    ds.deleteRecord();
                    const UsoCodigo uso = usoCodigo(numpre, codigo);
                    data::CursorGuard keep(*Totales);
                    Totales->setFiltered(false);
                    Totales->cancelRange();
                    if (!Totales->findKey({numpre, codigo}))
                        continue;
                    // A total of 0 removes the row, which also keeps the averages below from
                    // dividing by zero.
                    if (uso.cant == 0) {
                        Totales->deleteRecord();
                        continue;
                    }
                    Totales->edit();
                    (*Totales)["CANT"].setValue(uso.cant);
                    // With one price per code the row keeps its price; otherwise the average
                    // follows the lines that are left.
                    if (!solo1) {
                        (*Totales)["PRECIO"].setValue(uso.venta / uso.cant);
                        (*Totales)["PCOST"].setValue(uso.coste / uso.cant);
                    }
                    Totales->post();
                }
            }
            if (LineasVentana->limpiaSeleccionDescompuesto)
                LineasVentana->limpiaSeleccionDescompuesto();
            // Runs the item's after-post rules by hand, without posting the item here.
            if (Presup->afterPost && Presup->active() && !Presup->isEmpty())
                Presup->afterPost(*Presup);
        }
    } catch (...) {
        wayOut();
        throw;
    }
    wayOut();
    // The lines have already been deleted above, so the deletion that raised this event must be
    // cancelled; otherwise it would go on and remove one more line. A refusal ends here too.
    data::Abort();
}

void TDMObra::DescompuestoAfterDelete(data::Dataset &ds)
{
    // Deletions in a series skip the recomputation on each line; whoever set the Tag has to bring
    // the item's prices up to date at the end.
    if (ds.tag() == 1 || ds.tag() == -1)
        return;
    // The item of the line the dataset now stands on; with no line left, the item itself.
    const QVariantList key = !ds.isEmpty()
                                 ? itemKey(ds)
                                 : QVariantList{(*Presup)["NOBRA"].asString(), (*Presup)["NUMPRE"].asString(),
                                                (*Presup)["MASTER"].asString(), (*Presup)["SUBCAP"].asString()};
    const data::Bookmark current = ds.bookmark();
    actualizaPreciosPartida(key);
    if (current && ds.active() && ds.bookmarkValid(current))
        ds.gotoBookmark(current);
    if (LineasVentana && LineasVentana->DescompuestoGridUpdateFooter)
        LineasVentana->DescompuestoGridUpdateFooter();
}

void TDMObra::ConceptosNewRecord(data::Dataset &ds)
{
    // The whole works code; a folder whose table still keeps six characters (made before the
    // field was widened) keeps what fits, and the link to the card compares that much.
    data::Field &obra = ds.fieldByName(QStringLiteral("OBRA"));
    // The code is cut to the width of the column: in a field of six characters "ABCD1234" is
    // stored as "ABCD12". A field that reports no size is treated as eight wide.
    obra.setValue((*FitObra)["NUMP"].asString().left(obra.size() > 0 ? obra.size() : 8));
    ds["NUMPRE"].setValue((*FitObra)["NUMERO"].asString());
    // The order is the number of rows in the view plus one, so the first concept gets 1 and one
    // added to three gets 4.
    ds["ORDEN"].setValue(ds.recordCount() + 1);
}

void TDMObra::ConceptosBeforeDelete(data::Dataset &ds)
{
    // Tag 1 lets a caller delete concepts without a question for each; otherwise a refusal aborts
    // the deletion.
    if (ds.tag() == 1)
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea borrar la linea de concepto de la obra ?")))
        data::Abort();
}
