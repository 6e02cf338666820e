// Measurement lines of a budget item (MEDIC.DBF through Medicion, the detail of Presup): the
// line total, the order of a new line, the item's quantity kept equal to the sum of its lines,
// and the deletion of one or several lines.

#include "works/TDMObra.h"
#include "works/TDMObraPresupComun.h"

#include "data/FormatFloat.h"
#include "data/Prompt.h"

#include <cmath>

namespace {

// The mask is 15 characters long, the size given to TOTAGRUP, whose text is made with it.
const QString kCantFormat = QStringLiteral("###,###,##0.000");

// A dimension of 0 does not count; the units do (0 units total 0).
double lineTotal(const data::Dataset &ds)
{
    // Two units of 3.5 by 0 by 2 give 2 * 3.5 * 1 * 2 = 14: the empty width drops out instead of
    // making the line zero.
    auto dim = [&](const char *f) {
        const double d = ds[f].asFloat();
        return d == 0 ? 1.0 : d;
    };
    return ds["CANT"].asFloat() * dim("DIM1") * dim("DIM2") * dim("DIM3");
}

// Runs `restore` when the scope ends, also on exceptions.
template <class F>
struct Finally {
    F f;
    // Destructors are noexcept by default, so an exception from the restore step would end the
    // program. With noexcept(false) it reaches the caller, unless another exception is already
    // unwinding the stack.
    ~Finally() noexcept(false) { f(); }
};
template <class F>
Finally(F) -> Finally<F>;

} // namespace

// Adds the calculated fields and connects the events. MedicionAux gets TOTLIN alone:
// MedicionCalcFields walks that table to add up a group, and its rows need nothing beyond the line
// total.
void TDMObra::wireMedicion()
{
    using data::FieldType;
    Medicion->addCalcField(QStringLiteral("POS"), FieldType::String, 3).setDisplayLabel(QStringLiteral("NUM"));
    Medicion->addCalcField(QStringLiteral("TOTLIN"), FieldType::Float).setDisplayLabel(QStringLiteral("TOTAL"));
    Medicion->addCalcField(QStringLiteral("TOTAGRUP"), FieldType::String, 15).setDisplayLabel(QStringLiteral("SUBTOTAL"));
    Medicion->addCalcField(QStringLiteral("TOTALMED"), FieldType::Float);
    MedicionAux->addCalcField(QStringLiteral("TOTLIN"), FieldType::Float);

    Medicion->afterOpen += [this](data::Dataset &ds) { MedicionAfterOpen(ds); };
    Medicion->beforeInsert += [this](data::Dataset &ds) { MedicionBeforeInsert(ds); };
    Medicion->onNewRecord += [this](data::Dataset &ds) { MedicionNewRecord(ds); };
    Medicion->beforePost += [this](data::Dataset &ds) { MedicionBeforePost(ds); };
    Medicion->afterPost += [this](data::Dataset &ds) { MedicionAfterPost(ds); };
    // A deleted line changes the item's quantity just as a posted one does, so both events share
    // one handler.
    Medicion->afterDelete += [this](data::Dataset &ds) { MedicionAfterPost(ds); };
    Medicion->beforeDelete += [this](data::Dataset &ds) { MedicionBeforeDelete(ds); };
    Medicion->onCalcFields += [this](data::Dataset &ds) { MedicionCalcFields(ds); };
    MedicionAux->onCalcFields += [this](data::Dataset &ds) { MedicionAuxCalcFields(ds); };
}

void TDMObra::MedicionAfterOpen(data::Dataset &ds)
{
    data::SetDisplayLabels(ds, {{"DESC", "DESCRIPCION"}, {"CANT", "UNIDADES"}, {"DIM1", "LONGITUD"}, {"DIM2", "ANCHURA"},
                                {"DIM3", "ALTURA"}});
    for (const char *f : {"CANT", "DIM1", "DIM2", "DIM3"}) {
        data::Field &field = ds.fieldByName(QLatin1String(f));
        field.setDisplayFormat(kCantFormat);
        field.setEditFormat(kCantFormat);
    }
    // The line's total reads as the quantities it multiplies.
    ds.fieldByName(QStringLiteral("TOTLIN")).setDisplayFormat(kCantFormat);
}

void TDMObra::MedicionCalcFields(data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("POS")).setAsString(QString::number(ds.recNo()).rightJustified(3, QLatin1Char('0')));
    const double total = lineTotal(ds);
    ds.fieldByName(QStringLiteral("TOTLIN")).setAsFloat(total);

    // A grouping mark closes a group: its subtotal is the sum of the item's lines since the
    // previous mark, this one included. Unmarked lines show nothing.
    data::Field &agrup = ds.fieldByName(QStringLiteral("TOTAGRUP"));
    // A line being inserted has no subtotal yet, because MedicionBeforePost gives it its ORDEN
    // only when it is posted and until then it has no place among the others.
    if (ds["TIPAG"].asString().isEmpty() || ds.state() == data::DatasetState::Insert || !MedicionAux->active()) {
        agrup.clear();
        return;
    }
    const double orden = ds["ORDEN"].asFloat();
    double sum = 0;
    {
        data::ControlsGuard quiet(*MedicionAux);
        data::CursorGuard keep(*MedicionAux);
        MedicionAux->setFiltered(false);
        MedicionAux->setRange(
            {ds["NPRE"].asString(), ds["NUMPRE"].asString(), ds["MASTER"].asString(), ds["SUBCAP"].asString()});
        for (MedicionAux->first(); !MedicionAux->eof(); MedicionAux->next()) {
            const double o = (*MedicionAux)["ORDEN"].asFloat();
            if (o >= orden)
                break;
            if (!(*MedicionAux)["TIPAG"].asString().isEmpty())
                sum = 0;
            else
                sum += (*MedicionAux)["TOTLIN"].asFloat();
        }
    }
    // The current line's own total comes from ds and not from MedicionAux, so values typed but not
    // yet posted are counted.
    agrup.setAsString(data::FormatFloat(kCantFormat, sum + total));
}

void TDMObra::MedicionAuxCalcFields(data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("TOTLIN")).setAsFloat(lineTotal(ds));
}

// Chooses the ORDEN of the coming line while the cursor still stands on the current one;
// MedicionBeforePost writes it later. Tag -1 asks for a place just before the current line (20
// gives 19). Otherwise the line goes to the end: three lines give 3 * 10 + 10 = 40.
void TDMObra::MedicionBeforeInsert(data::Dataset &ds)
{
    if (ds.isEmpty()) {
        OrdenMedicion = 10;
        return;
    }
    if (ds.tag() == -1)
        OrdenMedicion = int(std::nearbyint(ds["ORDEN"].asFloat())) - 1;
    else
        OrdenMedicion = ds.recordCount() * 10 + 10;
    {
        data::ControlsGuard quiet(*MedicionAux);
        data::CursorGuard keep(*MedicionAux);
        MedicionAux->cancelRange();
        MedicionAux->setFiltered(false);
        const QVariantList item{ds["NPRE"].asString(), ds["NUMPRE"].asString(), ds["MASTER"].asString(),
                                ds["SUBCAP"].asString()};
        // Steps down until the item has no line with that order: if 40 is taken the new line gets
        // 39. The search runs on MedicionAux without range or filter, so lines outside the current
        // view count too.
        for (;;) {
            QVariantList key = item;
            key << double(OrdenMedicion);
            if (!MedicionAux->findKey(key))
                break;
            --OrdenMedicion;
        }
    }
    if (ds.tag() == -1)
        ds.setTag(0);
}

// Copies the item's key from the current Presup row, where the works code is called NOBRA and not
// NPRE. One unit with all dimensions at 0 totals 1, since zero dimensions do not count.
void TDMObra::MedicionNewRecord(data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("NPRE")).setAsString((*Presup)["NOBRA"].asString());
    for (const char *f : {"NUMPRE", "CAP", "SUBCAP", "MASTER"})
        ds.fieldByName(QLatin1String(f)).setAsString((*Presup)[f].asString());
    ds.fieldByName(QStringLiteral("CANT")).setAsFloat(1);
    for (const char *f : {"DIM1", "DIM2", "DIM3"})
        ds.fieldByName(QLatin1String(f)).setAsFloat(0);
    if (LineasVentana && LineasVentana->medicionEnDescripcion)
        LineasVentana->medicionEnDescripcion();
}

void TDMObra::MedicionBeforePost(data::Dataset &ds)
{
    // Just a new line takes the order kept in OrdenMedicion; an edited one keeps its place.
    if (ds.state() == data::DatasetState::Insert)
        ds.fieldByName(QStringLiteral("ORDEN")).setAsFloat(OrdenMedicion);
}

void TDMObra::MedicionAfterPost(data::Dataset &)
{
    // Tag 1 on CANT holds the update back. MedicionBeforeDelete sets it while it deletes several
    // lines and recalculates once at the end.
    if (Presup->findField(QStringLiteral("CANT")) && Presup->fieldByName(QStringLiteral("CANT")).tag() == 1)
        return;
    actualizaCantidadPartida();
}

void TDMObra::actualizaCantidadPartida()
{
    data::Dataset &lines = *Medicion;
    if (!Presup->active() || Presup->isEmpty() || !MedicionAux->active())
        return;
    const data::Bookmark current = lines.bookmark();
    lines.disableControls();
    // Goes back to the line the user was on and turns the controls on again, whichever way the
    // method ends. The bookmark is checked because the line it marks may be the one just deleted.
    Finally restore{[&] {
        if (current && lines.active() && lines.bookmarkValid(current))
            lines.gotoBookmark(current);
        lines.enableControls();
    }};

    // The item's key: the current line's, or the item's own when its last line just went.
    QVariantList key;
    if (!lines.isEmpty())
        key = {lines["NPRE"].asString(), lines["NUMPRE"].asString(), lines["MASTER"].asString(),
               lines["SUBCAP"].asString()};
    else
        key = {(*Presup)["NOBRA"].asString(), (*Presup)["NUMPRE"].asString(), (*Presup)["MASTER"].asString(),
               (*Presup)["SUBCAP"].asString()};

    double sum = 0;
    {
        data::ControlsGuard quiet(*MedicionAux);
        // MedicionAux is a cursor of its own, so it is refreshed to take in the line just posted
        // or deleted through Medicion.
        MedicionAux->refresh();
        MedicionAux->cancelRange();
        MedicionAux->setRange(key);
        for (MedicionAux->first(); !MedicionAux->eof(); MedicionAux->next())
            sum += (*MedicionAux)["TOTLIN"].asFloat();
        MedicionAux->cancelRange();
    }

    enPartida(key, [&] {
        data::Field &cant = Presup->fieldByName(QStringLiteral("CANT"));
        // An unchanged quantity is not written, which spares the item an edit and a post with all
        // their handlers.
        if (cant.asFloat() == sum)
            return;
        if (!Presup->editing())
            Presup->edit();
        // The tag stays at 1 through both the assignment and the post, marking the quantity as set
        // by code and not typed.
        data::TagGuard<data::Field> mark(cant, 1);
        cant.setAsFloat(sum);
        Presup->post();
    });
}

// Runs op with Presup standing on the item whose lines have the key clave, in the order of
// claveLineas: NOBRA, NUMPRE, MASTER, SUBCAP. If the current row is that item, nothing moves.
// Otherwise the item is looked for, op runs there at most once and the guard brings the view back.
// Returns false, without running op, when no level 9 row matches.
bool TDMObra::enPartida(const QVariantList &clave, const std::function<void()> &op)
{
    auto igual = [&clave](data::Dataset &p) {
        const QVariantList k = works::presup::claveLineas(p);
        for (int i = 0; i < k.size() && i < clave.size(); ++i)
            if (k[i].toString().trimmed() != clave[i].toString().trimmed())
                return false;
        return p.fieldByName(QStringLiteral("NIVEL")).asInteger() == 9;
    };
    if (!Presup->isEmpty() && igual(*Presup)) {
        op();
        return true;
    }
    // The row being typed goes first: the view is about to move.
    if (Presup->editing())
        Presup->post();
    data::CursorGuard keep(*Presup);
    Presup->setFiltered(false);
    Presup->cancelRange();
    Presup->setIndexFieldNames(QLatin1String(works::presup::kOrdenArbol));
    // Positions 1 and 2 of clave are NUMPRE and MASTER, the first two parts of the tree order; 9
    // limits the range to items.
    Presup->setRange({clave.value(1), clave.value(2), 9});
    for (Presup->first(); !Presup->eof(); Presup->next())
        if (igual(*Presup)) {
            op();
            return true;
        }
    return false;
}

void TDMObra::MedicionBeforeDelete(data::Dataset &ds)
{
    // The deletions made further down come back through this handler. Tag -1 lets them pass
    // without another question.
    if (ds.tag() == 1 || ds.tag() == -1)
        return;
    if (!LineasVentana) {
        if (!data::prompt().confirm(QStringLiteral("¿ Desea borrar la linea de medición ?")))
            data::Abort();
        return;
    }

    // From the budget window: one question for every selected line, one quantity update.
    data::Field &cant = Presup->fieldByName(QStringLiteral("CANT"));
    // Common end for the normal and the failing path: both tags return to 0 before the quantity is
    // summed, so later posts and deletes behave as usual again.
    auto wayOut = [&] {
        cant.setTag(0);
        ds.setTag(0);
        actualizaCantidadPartida();
    };
    // For three selected lines, tag 1 here makes MedicionAfterPost return at once three times, and
    // wayOut then does the single sum.
    cant.setTag(1);
    ds.setTag(-1);
    try {
        if (data::prompt().confirm(QStringLiteral("¿ Desea borrar la(s) linea(s) de medición seleccionadas ?"))) {
            std::vector<data::Bookmark> marks;
            if (LineasVentana->seleccionMedicion)
                marks = LineasVentana->seleccionMedicion();
            if (marks.empty()) {
                ds.deleteRecord();
            } else {
                for (data::Bookmark b : marks) {
                    // A bookmark may no longer lead to a row, in which case it is passed over and
                    // the rest are still deleted.
                    if (!ds.bookmarkValid(b))
                        continue;
                    ds.gotoBookmark(b);
                    ds.deleteRecord();
                }
            }
            if (LineasVentana->limpiaSeleccionMedicion)
                LineasVentana->limpiaSeleccionMedicion();
        }
    } catch (...) {
        wayOut();
        throw;
    }
    wayOut();
    // The lines are gone already, or the user kept them: the delete that asked stops here.
    data::Abort();
}
