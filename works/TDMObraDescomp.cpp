// Decomposition lines of a budget item (DESCOMP.DBF through Descompuesto, the detail of
// Presup), the budget's code list (TOTALES.DBF), the concept templates (CONCDESCOMP.DBF) and
// the summary concepts of a budget (CONCEPT.DBF).

#include "works/TDMObra.h"
#include "works/TDMObraCampos.h"

#include "core/PimbrelText.h"
#include "data/Currency.h"
#include "data/Prompt.h"

#include <QDate>

using namespace works::campos;

namespace {

// A factor of 0 means the line has none.
double factorOf(const data::Dataset &ds)
{
    const double f = num(ds, "FACTOR");
    return f == 0 ? 1.0 : f;
}

void lineTotals(data::Dataset &ds)
{
    const double k = factorOf(ds) * num(ds, "CANT");
    ds.fieldByName(QStringLiteral("TOTLIN")).setAsFloat(num(ds, "PRECIO") * k);
    ds.fieldByName(QStringLiteral("TOTLINCOST")).setAsFloat(num(ds, "PCOST") * k);
}

// "0".."3" as a number; anything else is no type.
int typeOf(const QString &tipo)
{
    bool ok = false;
    const int t = tipo.trimmed().toInt(&ok);
    return ok ? t : -1;
}

QVariantList itemKey(const data::Dataset &line)
{
    return {str(line, "NPRE"), str(line, "NUMPRE"), str(line, "MASTER"), str(line, "SUBCAP")};
}

// Sale and cost sums of an item's lines.
struct ItemSums {
    double venta = 0, coste = 0;
};

} // namespace

bool TDMObra::configuracionBool(const char *field) const
{
    data::Dataset *c = m_enlaces.configuracion;
    if (!c || !c->active() || c->isEmpty() || !c->findField(QLatin1String(field)))
        return false;
    return c->fieldByName(QLatin1String(field)).asBoolean();
}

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
    DescompuestoAux->addCalcField(QStringLiteral("TOTLIN"), FieldType::Float);
    DescompuestoAux->addCalcField(QStringLiteral("TOTLINCOST"), FieldType::Float);
    Totales->addCalcField(QStringLiteral("INDEXTIPO"), FieldType::Integer).setDisplayLabel(QStringLiteral("TIP"));
    Totales->addCalcField(QStringLiteral("TOTVENTA"), FieldType::Float).setDisplayLabel(QStringLiteral("TOT.VENTA"));
    Totales->addCalcField(QStringLiteral("TOTCOST"), FieldType::Float).setDisplayLabel(QStringLiteral("TOT.COSTE"));

    Descompuesto->afterOpen = [this](data::Dataset &ds) { DescompuestoAfterOpen(ds); };
    Descompuesto->beforeInsert = [this](data::Dataset &ds) { DescompuestoBeforeInsert(ds); };
    Descompuesto->onNewRecord = [this](data::Dataset &ds) { DescompuestoNewRecord(ds); };
    Descompuesto->onCalcFields = [this](data::Dataset &ds) { DescompuestoCalcFields(ds); };
    Descompuesto->afterPost = [this](data::Dataset &ds) { DescompuestoAfterPost(ds); };
    Descompuesto->beforeDelete = [this](data::Dataset &ds) { DescompuestoBeforeDelete(ds); };
    Descompuesto->afterDelete = [this](data::Dataset &ds) { DescompuestoAfterDelete(ds); };
    DescompuestoAux->onCalcFields = [this](data::Dataset &ds) { DescompuestoAuxCalcFields(ds); };
    Totales->onCalcFields = [this](data::Dataset &ds) { TotalesCalcFields(ds); };
    Conceptos->onNewRecord = [this](data::Dataset &ds) { ConceptosNewRecord(ds); };
    Conceptos->afterOpen = [](data::Dataset &ds) {
        data::SetDisplayLabels(ds, {{"DESCRIP", "DESCRIPCION"}, {"PORCEN", "% "}, {"ACUMULA", "AC."}, {"IMPORT", "IMPORTE"}});
    };
    Conceptos->beforeDelete = [this](data::Dataset &ds) { ConceptosBeforeDelete(ds); };
}

void TDMObra::DescompuestoAfterOpen(data::Dataset &ds)
{
    data::SetDisplayLabels(ds, {{"DESCLINEA", "DESCRIPCION"}, {"PCOST", "COSTE"}, {"DATA", "FECHA"}, {"CODPROV", "C.PROV"}});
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
    if (prov && prov->active() && prov->lookup(QStringLiteral("CODI"), {code}, QStringLiteral("CODI")).isNull())
        throw data::DataError(QStringLiteral("El Proveedor no existe"));
    f.setText(code);
}

void TDMObra::DescompuestoCalcFields(data::Dataset &ds)
{
    lineTotals(ds);
    ds.fieldByName(QStringLiteral("POS")).setAsInteger(int(ds.recNo()));
    data::Field &indexTipo = ds.fieldByName(QStringLiteral("INDEXTIPO"));
    const int t = typeOf(str(ds, "TIPO"));
    if (t >= 0)
        indexTipo.setAsInteger(t);
    else
        indexTipo.clear();
    const double itemCant = Presup->active() && !Presup->isEmpty() ? num(*Presup, "CANT") : 0;
    ds.fieldByName(QStringLiteral("CANTPART"))
        .setAsFloat(data::RoundDec(itemCant * num(ds, "CANT"), configuracionInt("REDCANT", 2)));
}

void TDMObra::DescompuestoAuxCalcFields(data::Dataset &ds)
{
    lineTotals(ds);
}

void TDMObra::TotalesCalcFields(data::Dataset &ds)
{
    data::Field &indexTipo = ds.fieldByName(QStringLiteral("INDEXTIPO"));
    const int t = typeOf(str(ds, "TIPO"));
    if (t >= 0)
        indexTipo.setAsInteger(t);
    else
        indexTipo.clear();
    ds.fieldByName(QStringLiteral("TOTVENTA")).setAsFloat(num(ds, "PRECIO") * num(ds, "CANT"));
    ds.fieldByName(QStringLiteral("TOTCOST")).setAsFloat(num(ds, "PCOST") * num(ds, "CANT"));
}

void TDMObra::DescompuestoBeforeInsert(data::Dataset &ds)
{
    // A new line goes above the current one when the cursor stands on a line that has others
    // after it; on the last line, or past it, it goes at the end. So lines appended one after
    // another by a program keep the order they were added in.
    InsertaLinea = false;
    if (ds.isEmpty() || ds.eof())
        return;
    const double current = num(ds, "ORDEN");
    data::ControlsGuard quiet(*DescompuestoAux);
    data::CursorGuard keep(*DescompuestoAux);
    DescompuestoAux->setFiltered(false);
    DescompuestoAux->setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
    DescompuestoAux->setRange(itemKey(ds));
    double before = 0;
    bool after = false;
    for (DescompuestoAux->first(); !DescompuestoAux->eof(); DescompuestoAux->next()) {
        const double o = num(*DescompuestoAux, "ORDEN");
        if (o < current)
            before = o;
        else if (o > current) {
            after = true;
            break;
        }
    }
    InsertaLinea = after;
    if (InsertaLinea) {
        OrdenSiguiente = current;
        OrdenAnterior = before;
    }
}

void TDMObra::DescompuestoNewRecord(data::Dataset &ds)
{
    set(ds, "NPRE", str(*Presup, "NOBRA"));
    for (const char *f : {"NUMPRE", "CAP", "MASTER", "SUBCAP"})
        set(ds, f, str(*Presup, f));
    set(ds, "PRECIO", 0.0);
    set(ds, "FACTOR", 1.0);
    set(ds, "CANT", 1.0);
    set(ds, "TIPO", QStringLiteral("0"));
    set(ds, "PCOST", 0.0);
    set(ds, "DATA", QDate::currentDate());

    double orden = 0;
    if (InsertaLinea) {
        orden = OrdenAnterior + (OrdenSiguiente - OrdenAnterior) / 2;
    } else {
        data::ControlsGuard quiet(*DescompuestoAux);
        data::CursorGuard keep(*DescompuestoAux);
        DescompuestoAux->setFiltered(false);
        DescompuestoAux->setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
        DescompuestoAux->setRange(itemKey(ds));
        DescompuestoAux->last();
        orden = (DescompuestoAux->isEmpty() ? 0 : num(*DescompuestoAux, "ORDEN")) + 10;
    }
    set(ds, "ORDEN", orden);
    InsertaLinea = false;
    if (Presup->findField(QStringLiteral("PREMOB"))) {
        data::Field &premob = Presup->fieldByName(QStringLiteral("PREMOB"));
        if (premob.tag() != -1)
            premob.setTag(0);
    }
}

void TDMObra::DescompuestoCODIGOSetText(data::Field &f, const QString &text)
{
    if (text.isEmpty())
        return;
    data::Dataset &line = f.dataSet();
    data::Dataset *mat = m_enlaces.materialesAux;
    data::Dataset *precProv = EnlacesFichaObra.preciosProveedorAux;

    QString code;
    bool fromSupplier = false;
    if (mat && mat->active() && mat->locate(QStringLiteral("CODI2"), {text})) {
        code = str(*mat, "CODI");
    } else if (mat && mat->active() && mat->locate(QStringLiteral("EAN"), {text})) {
        code = str(*mat, "CODI");
    } else if (precProv && precProv->active() && precProv->locate(QStringLiteral("REFPRO"), {text})) {
        code = str(*precProv, "CODMAT");
        fromSupplier = true;
    } else {
        const QString padded = core::PadZeros(text, 15);
        code = core::IsInteger(padded) ? padded : text;
    }

    const QString numpre = str(line, "NUMPRE");
    auto fromList = [&](const char *field) {
        return Totales->lookup(QStringLiteral("NUMPRE;CODIGO"), {numpre, code}, QLatin1String(field));
    };
    const bool inList = Totales->active() && fromList("CODIGO").isValid();

    if (!mat || !mat->active() || !mat->locate(QStringLiteral("CODI"), {code})) {
        if (inList) {
            f.setText(code);
            set(line, "TIPO", fromList("TIPO"));
            set(line, "DESCLINEA", fromList("DESCLINEA"));
            set(line, "PCOST", fromList("PCOST"));
            set(line, "PRECIO", fromList("PRECIO"));
        } else {
            f.setText(text);
        }
        return;
    }
    if (!line.editing())
        return;
    f.setText(code);
    set(line, "TIPO", str(*mat, "TIPO"));
    set(line, "DESCLINEA", str(*mat, "DESCRIPCIO"));
    if (inList) {
        set(line, "PCOST", fromList("PCOST"));
        set(line, "PRECIO", fromList("PRECIO"));
    } else if (fromSupplier) {
        set(line, "PRECIO", num(*mat, "PVP1"));
        set(line, "PCOST", num(*precProv, "PCOST"));
        set(line, "CODPROV", str(*precProv, "CODIPRO"));
        set(line, "DATA", precProv->fieldByName(QStringLiteral("DATA")).value());
    } else {
        set(line, "PCOST", num(*mat, "PCOSTE"));
        set(line, "PRECIO", num(*mat, "PVP1"));
    }
}

namespace {

ItemSums sumItem(data::Dataset &aux, const QVariantList &key)
{
    ItemSums s;
    data::ControlsGuard quiet(aux);
    data::CursorGuard keep(aux);
    aux.refresh();
    aux.setFiltered(false);
    aux.setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP"));
    aux.setRange(key);
    for (aux.first(); !aux.eof(); aux.next()) {
        s.venta += num(aux, "TOTLIN");
        s.coste += num(aux, "TOTLINCOST");
    }
    return s;
}

} // namespace

void TDMObra::actualizaPreciosPartida(const QVariantList &key)
{
    if (!Presup->active() || Presup->isEmpty())
        return;
    const ItemSums s = sumItem(*DescompuestoAux, key);
    enPartida(key, [&] {
        data::Field &premob = Presup->fieldByName(QStringLiteral("PREMOB"));
        if (!Presup->editing())
            Presup->edit();
        data::TagGuard<data::Field> mark(premob, 1);
        premob.setAsFloat(s.venta);
        set(*Presup, "PREMAT", s.coste);
        // The item's before-post derives its amounts by resource type from these same lines.
        Presup->post();
        premob.setTag(0);
    });
}

void TDMObra::DescompuestoAfterPost(data::Dataset &ds)
{
    const QString codigo = str(ds, "CODIGO");
    const QVariantList key = itemKey(ds);
    const data::Bookmark current = ds.bookmark();

    // Template mirror. The row is sought over the whole template table: the window's
    // template view only shows the concept it stands on, and a row missed there would be
    // appended again at every post of the line.
    if (!codigo.isEmpty()) {
        data::Table tpl(*DBObra, QStringLiteral("CONCDESCOMP.DBF"), QStringLiteral("ConcDescomp"));
        tpl.setIndexFieldNames(QStringLiteral("MASTER;CODIGO"));
        tpl.open();
        const QString master = str(ds, "MASTER");
        if (tpl.findKey({master, codigo})) {
            tpl.edit();
        } else {
            tpl.append();
            set(tpl, "MASTER", master);
            set(tpl, "CODIGO", codigo);
        }
        for (const char *f : {"CANT", "ORDEN", "TIPO", "DESCLINEA", "FACTOR", "PRECIO", "PCOST", "DATA", "FORMULA", "CODPROV",
                              "NOTALIN"})
            set(tpl, f, ds.fieldByName(QLatin1String(f)).value());
        tpl.post();
        if (ConcDescomp->active())
            ConcDescomp->refresh();
    }
    // A failing template write stops here, before any price is written; a failing code list
    // still lets the item's prices follow its lines before the error goes on.
    std::exception_ptr listFailure;
    try {
        if (!codigo.isEmpty()) {
            const QString numpre = str(ds, "NUMPRE");
            const bool solo1 = configuracionBool("SOLO1PREC");
            // The row is recounted from the budget's lines, so posting a line again or changing
            // its quantity never counts it twice.
            const UsoCodigo uso = usoCodigo(numpre, codigo);
            const double linePrecio = num(ds, "PRECIO"), lineCost = num(ds, "PCOST");
            double listPrecio = 0, listCost = 0;
            {
                data::CursorGuard keep(*Totales);
                Totales->setFiltered(false);
                Totales->cancelRange();
                if (Totales->findKey({numpre, codigo})) {
                    Totales->edit();
                } else {
                    Totales->append();
                    set(*Totales, "TIPO", str(ds, "TIPO"));
                    set(*Totales, "CODIGO", codigo);
                    set(*Totales, "NUMPRE", numpre);
                }
                set(*Totales, "DESCLINEA", str(ds, "DESCLINEA"));
                set(*Totales, "DESC", ds.fieldByName(QStringLiteral("NOTALIN")).value());
                set(*Totales, "CANT", uso.cant);
                if (solo1) {
                    if (num(*Totales, "PRECIO") != linePrecio)
                        set(*Totales, "PRECIO", linePrecio);
                    if (num(*Totales, "PCOST") != lineCost)
                        set(*Totales, "PCOST", lineCost);
                } else {
                    set(*Totales, "PRECIO", uso.cant != 0 ? uso.venta / uso.cant : linePrecio);
                    set(*Totales, "PCOST", uso.cant != 0 ? uso.coste / uso.cant : lineCost);
                }
                Totales->post();
                listPrecio = num(*Totales, "PRECIO");
                listCost = num(*Totales, "PCOST");
            }
            if (solo1 && codigo != QString(15, QLatin1Char('0')))
                pushPrice(numpre, codigo, listPrecio, listCost);
        }
    } catch (...) {
        listFailure = std::current_exception();
    }

    // Item prices, unless a typed item code is filling the item.
    data::Field *premob = Presup->findField(QStringLiteral("PREMOB"));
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

void TDMObra::pushPrice(const QString &numpre, const QString &codigo, double precio, double coste)
{
    data::ControlsGuard quiet(*DescompuestoAux);
    data::CursorGuard keep(*DescompuestoAux);
    DescompuestoAux->setFiltered(false);
    DescompuestoAux->setIndexFieldNames(QStringLiteral("NUMPRE;CODIGO"));
    DescompuestoAux->setRange({numpre, codigo});
    for (DescompuestoAux->first(); !DescompuestoAux->eof(); DescompuestoAux->next()) {
        const double oldV = num(*DescompuestoAux, "TOTLIN"), oldC = num(*DescompuestoAux, "TOTLINCOST");
        const data::Bookmark b = DescompuestoAux->bookmark();
        DescompuestoAux->edit();
        set(*DescompuestoAux, "PRECIO", precio);
        set(*DescompuestoAux, "PCOST", coste);
        DescompuestoAux->post();
        if (DescompuestoAux->bookmarkValid(b))
            DescompuestoAux->gotoBookmark(b);
        const double dV = num(*DescompuestoAux, "TOTLIN") - oldV, dC = num(*DescompuestoAux, "TOTLINCOST") - oldC;
        if (dV == 0 && dC == 0)
            continue;
        data::CursorGuard keepItems(*PresupAux);
        PresupAux->setFiltered(false);
        PresupAux->setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        PresupAux->setRange({str(*DescompuestoAux, "NUMPRE"), str(*DescompuestoAux, "MASTER")});
        if (!PresupAux->locate(QStringLiteral("SUBCAP"), {str(*DescompuestoAux, "SUBCAP")}))
            continue;
        PresupAux->edit();
        set(*PresupAux, "PREMOB", num(*PresupAux, "PREMOB") + dV);
        set(*PresupAux, "PREMAT", num(*PresupAux, "PREMAT") + dC);
        PresupAux->post();
    }
}

void TDMObra::DescompuestoBeforeDelete(data::Dataset &ds)
{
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
                    if (!ds.bookmarkValid(b))
                        continue;
                    ds.gotoBookmark(b);
                    const QString numpre = str(ds, "NUMPRE"), codigo = str(ds, "CODIGO");
                    ds.deleteRecord();
                    const UsoCodigo uso = usoCodigo(numpre, codigo);
                    data::CursorGuard keep(*Totales);
                    Totales->setFiltered(false);
                    Totales->cancelRange();
                    if (!Totales->findKey({numpre, codigo}))
                        continue;
                    if (uso.cant == 0) {
                        Totales->deleteRecord();
                        continue;
                    }
                    Totales->edit();
                    set(*Totales, "CANT", uso.cant);
                    // With one price per code the row keeps its price; otherwise the average
                    // follows the lines that are left.
                    if (!solo1) {
                        set(*Totales, "PRECIO", uso.venta / uso.cant);
                        set(*Totales, "PCOST", uso.coste / uso.cant);
                    }
                    Totales->post();
                }
            }
            if (LineasVentana->limpiaSeleccionDescompuesto)
                LineasVentana->limpiaSeleccionDescompuesto();
            if (Presup->afterPost && Presup->active() && !Presup->isEmpty())
                Presup->afterPost(*Presup);
        }
    } catch (...) {
        wayOut();
        throw;
    }
    wayOut();
    data::Abort();
}

void TDMObra::DescompuestoAfterDelete(data::Dataset &ds)
{
    if (ds.tag() == 1 || ds.tag() == -1)
        return;
    // The item of the line the dataset now stands on; with no line left, the item itself.
    const QVariantList key = !ds.isEmpty()
                                 ? itemKey(ds)
                                 : QVariantList{str(*Presup, "NOBRA"), str(*Presup, "NUMPRE"), str(*Presup, "MASTER"), str(*Presup, "SUBCAP")};
    const data::Bookmark current = ds.bookmark();
    actualizaPreciosPartida(key);
    if (current && ds.active() && ds.bookmarkValid(current))
        ds.gotoBookmark(current);
    if (LineasVentana && LineasVentana->DescompuestoGridUpdateFooter)
        LineasVentana->DescompuestoGridUpdateFooter();
}

void TDMObra::ConceptosNewRecord(data::Dataset &ds)
{
    // The table keeps six characters of the works code (the file's layout, which other
    // programs read); the link to the card compares that much.
    data::Field &obra = ds.fieldByName(QStringLiteral("OBRA"));
    obra.setValue(str(*FitObra, "NUMP").left(obra.size() > 0 ? obra.size() : 8));
    set(ds, "NUMPRE", str(*FitObra, "NUMERO"));
    set(ds, "ORDEN", ds.recordCount() + 1);
}

void TDMObra::ConceptosBeforeDelete(data::Dataset &ds)
{
    if (ds.tag() == 1)
        return;
    if (!data::prompt().confirm(QStringLiteral("¿ Desea borrar la linea de concepto de la obra ?")))
        data::Abort();
}
