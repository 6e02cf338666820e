// Fields typed on a budget row: an item code that brings its price from the price base or
// from the concepts already used in the budget, prices and quantities typed over a
// decomposition or a measurement, and the auxiliary-means percentage.

#include "works/TDMObra.h"
#include "works/TDMObraPresupComun.h"

#include "data/Bulk.h"
#include "data/Prompt.h"

#include <QDate>

using namespace works::presup;

namespace {

// Writes `text` as the field's number: empty is 0; a text that is no number is refused
// with the conversion error.
void storeNumber(data::Field &fl, const QString &text)
{
    // Blanks alone count as empty, so "  " stores 0. The trimming serves this test alone; other
    // text reaches the field as typed.
    if (text.trimmed().isEmpty())
        fl.setValue(0.0);
    else
        fl.setText(text);
}

} // namespace

// Answers false whenever the setting can't be read: no configuration dataset, a closed or empty
// one, or no SOLO1PREC column.
bool TDMObra::soloUnPrecio() const
{
    data::Dataset *config = m_enlaces.configuracion;
    if (!config || !config->active() || config->isEmpty())
        return false;
    data::Field *fl = config->findField(QStringLiteral("SOLO1PREC"));
    return fl && fl->asBoolean();
}

// PREMOB's tag steers this handler: at 1 the typed code is dropped without being stored, and while
// the row is being filled here it is held at -1, which makes PresupPREMOBSetText ignore text.
void TDMObra::PresupCODIGOSetText(data::Field &fl, const QString &text)
{
    data::Dataset &ds = fl.dataSet();
    data::Field &premob = ds.fieldByName(QStringLiteral("PREMOB"));
    if (premob.tag() == 1)
        return;

    // The price base first.
    const EnlacesBasePrecios &base = BasePrecios;
    // An empty code skips the lookup, so clearing the field never pulls in an item.
    if (!text.isEmpty() && base.partidas && base.partidasBase && base.partidas->active() &&
        base.partidas->locate(QStringLiteral("CODIGO"), {text})) {
        if (base.capitulos && base.capitulos->active())
            base.capitulos->locate(QStringLiteral("CAP"), {base.partidas->fieldByName(QStringLiteral("CAP")).value()});
        data::Dataset &item = *base.partidasBase;
        // The values below are read from this dataset, not from the one searched above, so its
        // cursor has to be moved to the same code first.
        item.locate(QStringLiteral("CODIGO"), {text});
        fl.setText(text);
        data::TagGuard<data::Field> filling(premob, -1);
        if (base.copiaTexto)
            ds["DESC1"].setValue(item["DESC1"].value());
        for (const char *name : {"CODIGO", "DENOMPRE", "PREMOB", "PREMAT", "MEDAUX", "DATA"})
            ds[name].setValue(item[name].value());
        if (base.copiaDesc && base.descompBase && base.descompBase->active() && !base.descompBase->isEmpty()) {
            data::Dataset &src = *base.descompBase;
            rellenaDescompuesto(src);
        }
        // A match in the price base ends the search; the budget's own concepts are consulted only
        // without one.
        return;
    }

    // The code is kept even if no concept matches, which lets a new code be typed with the rest of
    // the row left as it was.
    fl.setText(text);
    if (!Totales->active())
        return;
    bool found = false;
    {
        data::Table &t = *Totales;
        // Range and filter are lifted so that the search covers the whole table, and the index
        // fields must stand in the same order as the key values: budget number, then code. A
        // successful findKey leaves the cursor on the concept that is read below.
        t.cancelRange();
        t.setFiltered(false);
        t.setIndexFieldNames(QStringLiteral("NUMPRE;CODIGO"));
        found = !text.isEmpty() && t.findKey({ds.fieldByName(QStringLiteral("NUMPRE")).asString(), text});
    }
    if (!found)
        return;
    data::TagGuard<data::Field> filling(premob, -1);
    if (BasePrecios.copiaTexto)
        ds["DESC1"].setValue((*Totales)["DESC"].value());
    ds["CODIGO"].setValue((*Totales)["CODIGO"].value());
    ds["DENOMPRE"].setValue((*Totales)["DESCLINEA"].value());
    ds["PREMOB"].setValue((*Totales)["PRECIO"].value());
    ds["PREMAT"].setValue((*Totales)["PCOST"].value());
    // A concept's price is dated today, whereas an item from the price base brings its own DATA.
    ds["DATA"].setValue(QDate::currentDate());
    // The concept's template lines follow the code list (detail on CODIGO).
    if (ConcDescomp->active() && !ConcDescomp->isEmpty())
        rellenaDescompuesto(*ConcDescomp);
}

// Fills the item's decomposition with the lines of `lineas` (a price-base item's or a
// concept's template), asking first when the item already has lines.
void TDMObra::rellenaDescompuesto(data::Dataset &lineas)
{
    data::Table &d = *Descompuesto;
    if (!d.active())
        return;
    const bool plantilla = &lineas == ConcDescomp;
    if (!d.isEmpty()) {
        const QString pregunta = plantilla ? QStringLiteral("El descompuesto del precio no está vacío. \r\n¿ Desea sobreescribirlo ?")
                                           : QStringLiteral("El descompuesto del precio no está vacío.\r\n¿ Desea sobreescribirlo ?");
        // Declining keeps the old lines only; the caller has already filled the row's code, texts
        // and prices.
        if (!data::prompt().confirm(pregunta))
            return;
        // The mark covers the deletion alone and is released before the new lines are appended.
        data::TagGuard<data::Dataset> byProgram(d, 1);
        data::ControlsGuard quiet(d);
        data::deleteRows(d);
    }
    data::ControlsGuard quiet(d);
    data::CursorGuard keep(lineas);
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        d.append();
        try {
            for (const char *name : {"CODIGO", "TIPO", "DESCLINEA", "CANT", "FACTOR", "PRECIO", "PCOST"})
                d[name].setValue(lineas[name].value());
            // Only a concept's template carries these further columns; for price-base lines they
            // are not set here. A template line without TIPO becomes "2".
            if (plantilla) {
                if (d.fieldByName(QStringLiteral("TIPO")).asString().isEmpty())
                    d["TIPO"].setValue(QStringLiteral("2"));
                for (const char *name : {"ORDEN", "FORMULA", "CODPROV", "NOTALIN", "DATA"})
                    d[name].setValue(lineas[name].value());
            }
            d.post();
        } catch (...) {
            // The half-filled line is discarded before the error goes on to the caller. Lines
            // posted earlier in the loop stay.
            if (d.editing())
                d.cancel();
            throw;
        }
    }
}

void TDMObra::PresupPREMOBSetText(data::Field &fl, const QString &text)
{
    // Any tag other than 0 discards the typed text, both the -1 of a fill and the 1 that blocks
    // typed codes.
    if (fl.dataSet().fieldByName(QStringLiteral("PREMOB")).tag() != 0)
        return;
    storeNumber(fl, text);
}

void TDMObra::PresupPREMOBChange(data::Field &fl)
{
    data::Dataset &ds = fl.dataSet();
    // Only a row in Edit state is checked, so a row being inserted passes without a question. A
    // tag of -1 does not stop this handler; only 1 does.
    if (ds.state() != data::DatasetState::Edit || ds.fieldByName(QStringLiteral("PREMOB")).tag() == 1)
        return;
    if (!tieneLineas(*DescompuestoAux, claveLineas(ds)))
        return;
    if (!data::prompt().confirm(QStringLiteral("Esta partida tiene un descompuesto Asociado. \r\n¿ Desea eliminarlo ?"))) {
        // Refusing cancels every pending change on the row, not just the price.
        ds.cancel();
        data::Abort();
    }
    data::TagGuard<data::Dataset> byProgram(*Descompuesto, 1);
    data::ControlsGuard quiet(*DescompuestoAux);
    data::CursorGuard keep(*DescompuestoAux);
    // The old range and filter go first, then the index that the new range relies on. The range
    // must be in place before deleteRows, since it confines the deletion to this item's lines.
    DescompuestoAux->cancelRange();
    DescompuestoAux->setFiltered(false);
    DescompuestoAux->setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
    DescompuestoAux->setRange(claveLineas(ds));
    data::deleteRows(*DescompuestoAux);
}

// Wired as the quantity's validation, so that a quantity refused (the measurement kept)
// does not stay typed on the item.
void TDMObra::PresupCANTChange(data::Field &fl)
{
    data::Dataset &ds = fl.dataSet();
    // The tag is 1 while the measurement is being deleted below, so a change to the quantity in
    // that time returns here instead of asking again.
    if (fl.tag() == 1)
        return;
    if (!tieneLineas(*MedicionAux, claveLineas(ds)))
        return;
    if (!data::prompt().confirm(QStringLiteral("La partida tiene una medición asociada. \n\n¿ Desea eliminar la medición ?")))
        data::Abort();
    data::TagGuard<data::Field> quantity(fl, 1);
    data::TagGuard<data::Dataset> byProgram(*Medicion, 1);
    data::ControlsGuard quiet(*MedicionAux);
    data::CursorGuard keep(*MedicionAux);
    MedicionAux->cancelRange();
    MedicionAux->setFiltered(false);
    MedicionAux->setIndexFieldNames(QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
    // As with the decomposition, this range is what limits the deletion to the item's own
    // measurement lines.
    MedicionAux->setRange(claveLineas(ds));
    data::deleteRows(*MedicionAux);
}

void TDMObra::PresupMEDAUXSetText(data::Field &fl, const QString &text)
{
    // Clearing the percentage stores 0 rather than leaving it without a value.
    storeNumber(fl, text);
}
