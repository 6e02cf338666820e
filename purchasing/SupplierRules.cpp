/*
 * Works the supplier register, the supplier price list and the figures drawn from supply lines, on
 * datasets that TDMGeneral shares with the windows. A new supplier row gets its code from
 * SiguienteCodigoProveedor, may have it replaced through ProveedoresCODISetText, and has it
 * checked again in ProveedoresBeforePost. Code searches run on ProveedoresAux, so the supplier
 * shown in the register does not move while they look. Where a range is used, the index is set
 * first, because the range values are matched to the index fields in order. A refused save or
 * delete shows its message and then calls data::Abort().
 */
#include "purchasing/SupplierRules.h"

#include "core/CodigoLibre.h"
#include "core/PimbrelError.h"
#include "core/PimbrelIdent.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Prompt.h"
#include "data/Table.h"

namespace purchasing {

namespace {

// Every scan of the register sees all of it, whatever order, range or filter a window left.
void todoElRegistro(data::Dataset &aux)
{
    // A filter or range left on would hide codes: a taken one would look free, and the last row
    // would not be the highest code.
    aux.setFiltered(false);
    aux.cancelRange();
    // Both users of this order depend on it: findKey looks its value up in CODI, and last() must
    // land on the highest code.
    aux.setIndexFieldNames(QStringLiteral("CODI"));
}

// Blank text fails the conversion and so is no number: "00041" passes, "A12" and "" do not.
bool esNumero(const QString &code)
{
    bool ok = false;
    code.trimmed().toLongLong(&ok);
    return ok;
}

// The discount is a percentage: 200 with a discount of 15 gives 200 - 0.15 * 200 = 170. The sum is
// done in double and turned into currency once, at the end.
data::Currency neto(double precio, double dto)
{
    return data::Currency::fromDouble(precio - dto / 100.0 * precio);
}

// A missing value the table needs: said as the data layer says it, naming the field as the
// user sees it (`caption`), and the row stays in edit.
void requerido(data::Dataset &ds, const char *field, const QString &caption)
{
    // Text of spaces alone counts as missing.
    if (ds[field].asString().trimmed().isEmpty()) {
        data::prompt().error(QStringLiteral("El campo '") + caption + QStringLiteral("' debe tener un valor."));
        data::Abort();
    }
}

// Whether the firm has any category, read from the table itself (the list the card's combo
// shows may not have been read again since another workstation added one).
bool hayCategorias(TDMGeneral &dm)
{
    // A table object of its own is opened here, so the check moves no cursor that a window is
    // showing.
    data::Table t(*dm.BravonettaGeneral, QStringLiteral("Categorias.dbf"), QStringLiteral("CategoriasProveedor"));
    t.open();
    return !t.isEmpty();
}

} // namespace

SupplierCardHooks &supplierCardHooks()
{
    // Built at the first call and shared by the whole program. It starts with both functions
    // empty, so callers test them before calling.
    static SupplierCardHooks hooks;
    return hooks;
}

// Takes the highest code in text order and steps back until one is a number. With "00001", "00041"
// and "A12" the walk starts at "A12", skips it, and "00041" gives "00042". Gaps lower down are not
// filled; PrimerCodigoProveedorLibre does that.
QString SiguienteCodigoProveedor(data::Dataset &aux)
{
    data::CursorGuard keep(aux);
    todoElRegistro(aux);
    if (aux.isEmpty())
        return QStringLiteral("00001");
    // Codes with letters are stepped over; none that is a number starts the count again. The
    // walk ends at the first row whatever the codes hold.
    for (aux.last();; aux.prior()) {
        // The code is trimmed before it is read, so padding blanks from the table do not matter.
        const QString code = aux["CODI"].asString().trimmed();
        if (esNumero(code))
            return core::PadZeros(QString::number(code.toLongLong() + 1), 5);
        // Tested after the row has been read, so the first row is tried too before the count
        // starts again at "00001".
        if (aux.position() <= 1)
            break;
    }
    return QStringLiteral("00001");
}

// Tries the codes from 1 upwards. With "00001", "00002" and "00004" stored the limit is 4, and the
// third try returns "00003". Three suppliers cannot fill four codes, so one within the limit is
// free.
QString PrimerCodigoProveedorLibre(TDMGeneral &dm)
{
    data::Dataset &aux = *dm.ProveedoresAux;
    data::CursorGuard keep(aux);
    todoElRegistro(aux);
    // There are never more suppliers than codes to try, so the walk ends.
    const int limit = aux.recordCount() + 1;
    // The second bound keeps the tries within five digits.
    for (int n = 1; n <= limit && n <= 99999; ++n) {
        const QString code = core::PadZeros(QString::number(n), 5);
        if (!aux.findKey({code}))
            return code;
    }
    return core::PadZeros(QString::number(limit), 5);
}

// Reads the text as a request whose meaning depends on the state of the register. Empty text asks
// for the next code, a known code moves to its supplier, and an unknown one names a new supplier.
// Typing "42" looks for "00042".
void ProveedoresCODISetText(TDMGeneral &dm, data::Field &field, const QString &text)
{
    data::Dataset &prov = field.dataSet();
    data::Dataset &aux = *dm.ProveedoresAux;
    aux.setIndexFieldNames(QStringLiteral("CODI"));
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        const QString code = SiguienteCodigoProveedor(aux);
        // A row already in edit or insert takes the code itself; one is appended just when the
        // register is browsing.
        if (!prov.editing())
            prov.append();
        field.setText(code);
        return;
    }
    const QString code = core::PadZeros(typed, 5);
    bool exists = false;
    {
        // The block ends the guard on the auxiliary dataset before the register itself is moved
        // below.
        data::CursorGuard keep(aux);
        aux.setFiltered(false);
        aux.cancelRange();
        exists = aux.findKey({code});
    }
    if (exists) {
        // The edit is dropped before the move, so that leaving the row does not try to save it.
        if (prov.editing())
            prov.cancel();
        prov.locate(QStringLiteral("CODI"), {code});
        return;
    }
    // The stored supplier must keep its own code, so its edit is cancelled and the typed code goes
    // to a fresh row.
    if (prov.state() == data::DatasetState::Edit) {
        prov.cancel();
        prov.append();
        // The new supplier takes the code typed, not the one a new row would be given.
        field.setText(code);
        return;
    }
    // A row being inserted just changes its code and keeps what was typed in its other fields.
    // While browsing, an unknown code changes nothing.
    if (prov.state() == data::DatasetState::Insert)
        field.setText(code);
}

// Numbers the row just for the supplier card. Without the card's hook, or with the card not open,
// the new row is left as it is, and the code that appended it must give it a code.
void ProveedoresNewRecord(TDMGeneral &dm, data::Dataset &ds)
{
    SupplierCardHooks &h = supplierCardHooks();
    if (!h.fichaAbierta || !h.fichaAbierta())
        return;
    ds.fieldByName(QStringLiteral("CODI")).setText(SiguienteCodigoProveedor(*dm.ProveedoresAux));
    if (h.focoNombre)
        h.focoNombre();
}

void ProveedoresBeforePost(TDMGeneral &dm, data::Dataset &ds)
{
    // A firm's first suppliers come before its first category: the category is asked for
    // once there is one to choose.
    if (hayCategorias(dm))
        requerido(ds, "CATEG", QStringLiteral("Categoría"));
    // The code a new card shows is checked free again at the save, under the table lock.
    data::Dataset &aux = *dm.ProveedoresAux;
    // The next code is passed as a function, not as a value, so it is worked out at the moment the
    // save asks for it.
    core::GuardaConCodigoLibre(ds, aux, QStringLiteral("CODI"), [&aux] { return SiguienteCodigoProveedor(aux); });
}

// The order matters: both refusals come before the question, and the question before the addresses
// are deleted, so a supplier that stays keeps its addresses.
void ProveedoresBeforeDelete(TDMGeneral &dm, data::Dataset &ds)
{
    const QString code = ds.fieldByName(QStringLiteral("CODI")).asString();
    {
        data::Dataset &s = *dm.Saldos;
        data::CursorGuard keep(s);
        s.setFiltered(false);
        s.setIndexFieldNames(QStringLiteral("TIPCUEN;CODI;DATAFAC"));
        // Account entries are keyed by kind and code; "P" keeps out the entries of other accounts
        // that share the same code.
        s.setRange({QStringLiteral("P"), code});
        if (!s.isEmpty()) {
            data::prompt().error(QStringLiteral("No se puede eliminar el proveedor. Tiene Saldos Asociados."));
            data::Abort();
        }
    }
    {
        data::Dataset &m = *dm.Suministros;
        data::CursorGuard keep(m);
        m.setFiltered(false);
        m.setIndexFieldNames(QStringLiteral("CODIPRO;NOBRA;DATA"));
        m.setRange({code});
        if (!m.isEmpty()) {
            data::prompt().error(QStringLiteral("No se puede eliminar el proveedor. Tiene Suministros Asociados."));
            data::Abort();
        }
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el Proveedor ") + ds["NOM"].asString().trimmed()
                                + QStringLiteral("?")))
        data::Abort();
    data::Dataset &d = *dm.DireccionesProv;
    if (!d.active())
        d.open();
    // The addresses go without a question each; the dataset keeps its own mark afterwards
    // (it tells supplier addresses from client ones).
    data::TagGuard<data::Dataset> silent(d, 9);
    data::ControlsGuard controls(d);
    d.setFiltered(false);
    d.setIndexFieldNames(QStringLiteral("CODI;TIPO"));
    // This range confines the deletion to the supplier's own addresses; without it the rows of
    // other owners would go as well. The range stays set afterwards, and ProveedoresAfterScroll
    // replaces it when another supplier is shown.
    d.setRange({code, QStringLiteral("P")});
    data::deleteRows(d);
}

// Runs at each move of the register, so it opens the address dataset at its first use and then
// just moves the range.
void ProveedoresAfterScroll(TDMGeneral &dm, data::Dataset &ds)
{
    data::Dataset *d = dm.DireccionesProv;
    if (!d)
        return;
    data::ControlsGuard controls(*d);
    if (!d->active())
        d->open();
    d->setIndexFieldNames(QStringLiteral("CODI;TIPO"));
    // With no current supplier the range is set on an empty code, so the addresses of the supplier
    // shown before do not stay on view.
    const QString code = ds.active() && !ds.isEmpty() ? ds.fieldByName(QStringLiteral("CODI")).asString() : QString();
    d->setRange({code, QStringLiteral("P")});
}

// Starts a price row with today's date, the current material and zero amounts. The supplier is
// left blank; PreciosProveedorBeforePost insists on it at the save.
void PreciosProveedorNewRecord(TDMGeneral &dm, data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(QDate::currentDate());
    if (dm.Materiales && dm.Materiales->active() && !dm.Materiales->isEmpty())
        ds.fieldByName(QStringLiteral("CODMAT")).setAsString(dm.Materiales->fieldByName(QStringLiteral("CODI")).asString());
    for (const char *f : {"PCOST", "DTO", "PVP"})
        ds.fieldByName(QLatin1String(f)).setAsFloat(0);
}

void PreciosProveedorBeforePost(TDMGeneral &, data::Dataset &ds)
{
    requerido(ds, "CODIPRO", QStringLiteral("Proveedor"));
}

// A tag of -1 on the dataset lets code delete rows with neither the main supplier check nor the
// question.
void PreciosProveedorBeforeDelete(TDMGeneral &dm, data::Dataset &ds)
{
    if (ds.tag() == -1)
        return;
    if (dm.Materiales && dm.Materiales->active() && !dm.Materiales->isEmpty()) {
        // Both codes are trimmed, so a difference in padding does not let the main supplier's row
        // go.
        const QString principal = (*dm.Materiales)["CODPROV"].asString().trimmed();
        if (!principal.isEmpty() && principal == ds["CODIPRO"].asString().trimmed()) {
            data::prompt().error(QStringLiteral("No se puede borrar el proveedor Principal de la lista."));
            data::Abort();
        }
    }
    const data::Answer a = data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                                                  QStringLiteral("¿ Desea eliminar el precio del Proveedor ?"),
                                                  data::Buttons::YesNoCancel);
    // No and Cancel both stop the delete.
    if (a != data::Answer::Yes)
        data::Abort();
}

data::Currency PrecioNeto(double coste, double dto)
{
    return neto(coste, dto);
}

void PreciosProveedorCalcFields(TDMGeneral &, data::Dataset &ds)
{
    // PNETO is optional: a dataset opened without that field is left alone.
    if (data::Field *f = ds.findField(QStringLiteral("PNETO")))
        f->setAsCurrency(neto(ds.fieldByName(QStringLiteral("PCOST")).asFloat(), ds.fieldByName(QStringLiteral("DTO")).asFloat()));
}

SaldosProveedor CargaSaldosProveedor(TDMGeneral &dm, const QString &codigo, int year)
{
    return core::CargaSaldosCuenta(dm, QStringLiteral("P"), codigo, year);
}

// Makes one summary for each material in a single pass. The index puts a material's lines together
// and in date order, so comparing with the last summary is enough to see where a new material
// starts. Prices are taken as written on the line, before discounts.
QVector<ResumenSuministro> ResumenSuministrosProveedor(TDMGeneral &dm, const QString &codigo)
{
    QVector<ResumenSuministro> out;
    data::Dataset &m = *dm.Suministros;
    data::CursorGuard keep(m);
    data::ControlsGuard controls(m);
    m.setFiltered(false);
    m.setIndexFieldNames(QStringLiteral("CODIPRO;CODMAT;DATA"));
    m.setRange({codigo});
    MediaEncadenada coste, venta;
    for (m.first(); !m.eof(); m.next()) {
        const QString codmat = m.fieldByName(QStringLiteral("CODMAT")).asString();
        if (out.isEmpty() || out.last().codigo != codmat) {
            ResumenSuministro r;
            r.codigo = codmat;
            // The description is that of the material's oldest line with this supplier.
            r.descripcion = m.fieldByName(QStringLiteral("DESC")).asString();
            // While the auxiliary materials dataset is closed, the card's two prices stay at zero.
            if (dm.MaterialesAux && dm.MaterialesAux->active()) {
                const QVariant pc = dm.MaterialesAux->lookup(QStringLiteral("CODI"), {codmat}, QStringLiteral("PCOSTE"));
                const QVariant pv = dm.MaterialesAux->lookup(QStringLiteral("CODI"), {codmat}, QStringLiteral("PVP1"));
                r.pcoste = data::Currency::fromDouble(pc.toDouble());
                r.pventa = data::Currency::fromDouble(pv.toDouble());
            }
            out << r;
        }
        // Taken after the append, because adding to the vector may move its elements and leave an
        // earlier reference dangling.
        ResumenSuministro &r = out.last();
        const QDate fecha = m.fieldByName(QStringLiteral("DATA")).asDate();
        const data::Currency pc = data::Currency::fromDouble(m.fieldByName(QStringLiteral("PREUCOST")).asFloat());
        const data::Currency pv = data::Currency::fromDouble(m.fieldByName(QStringLiteral("PREUFACT")).asFloat());
        // The comparison is strict, so when a highest price repeats, the date kept is that of the
        // first time.
        if (r.pmaxcoste < pc) {
            r.pmaxcoste = pc;
            r.fecpcmax = fecha;
        }
        // A new summary starts at zero, which here means that no minimum has been set; otherwise
        // no positive price could ever get below it.
        if (r.pmincoste > pc || r.pmincoste == data::Currency()) {
            r.pmincoste = pc;
            r.fecpcmin = fecha;
        }
        // Later lines weigh more than in a plain mean: costs of 10, 20 and 40 give 10, then 15,
        // then 27.5, where the mean would be 23.33.
        r.pmcost = r.pmcost == data::Currency() ? pc : (r.pmcost + pc) / 2.0;
        if (r.pmaxventa < pv) {
            r.pmaxventa = pv;
            r.fecpvmax = fecha;
        }
        if (r.pminventa > pv || r.pminventa == data::Currency()) {
            r.pminventa = pv;
            r.fecpvmin = fecha;
        }
        r.pmventa = r.pmventa == data::Currency() ? pv : (r.pmventa + pv) / 2.0;
    }
    return out;
}

// Takes the discount off each line before averaging. Costs of 100 less 10% and then 80 without
// discount enter as 90 and 80 and give 85. With no lines, the units and both averages stay at
// zero.
SuministrosMaterial SuministrosProveedorMaterial(TDMGeneral &dm, const QString &codipro, const QString &codmat)
{
    SuministrosMaterial out;
    data::Dataset &m = *dm.Suministros;
    data::CursorGuard keep(m);
    data::ControlsGuard controls(m);
    m.setFiltered(false);
    m.setIndexFieldNames(QStringLiteral("CODIPRO;CODMAT;DATA"));
    m.setRange({codipro, codmat});
    MediaEncadenada coste, venta;
    // The averages depend on the order of the lines, so the walk must follow the index, which ends
    // in DATA.
    for (m.first(); !m.eof(); m.next()) {
        out.unidades += m.fieldByName(QStringLiteral("CANT")).asFloat();
        coste.add(neto(m.fieldByName(QStringLiteral("PREUCOST")).asFloat(), m.fieldByName(QStringLiteral("DTO")).asFloat()));
        // The sale price loses the sale discount, as the cost loses the purchase one.
        venta.add(neto(m.fieldByName(QStringLiteral("PREUFACT")).asFloat(), m.fieldByName(QStringLiteral("DTOVTA")).asFloat()));
    }
    out.mediaCoste = coste.value();
    out.mediaVenta = venta.value();
    return out;
}

// The list must already be limited to the current material, because the search for an existing row
// compares just the supplier code.
bool AseguraFilaProveedorPrincipal(TDMGeneral &dm)
{
    data::Dataset &m = *dm.Materiales;
    data::Dataset &pp = *dm.PreciosProveedor;
    if (!m.active() || m.isEmpty() || !pp.active())
        return false;
    const QString principal = m["CODPROV"].asString().trimmed();
    if (principal.isEmpty())
        return false;
    {
        data::Dataset &aux = *dm.ProveedoresAux;
        data::CursorGuard keep(aux);
        todoElRegistro(aux);
        if (!aux.findKey({principal}))
            return false;
    }
    data::ControlsGuard controls(pp);
    // An edit in course in the list is settled first, so that the search and the append start from
    // a browsing dataset.
    pp.checkBrowseMode();
    if (pp.locate(QStringLiteral("CODIPRO"), {principal}))
        return false;
    // CODMAT is not set here; PreciosProveedorNewRecord is the rule that fills it for a new price
    // row.
    pp.append();
    try {
        pp.fieldByName(QStringLiteral("CODIPRO")).setAsString(principal);
        const QDate fecha = m.fieldByName(QStringLiteral("FECHAMOD")).asDate();
        // Replaces today's date, which the new row rule gives, with the date of the material's
        // price.
        pp.fieldByName(QStringLiteral("DATA")).setAsDateTime(fecha);
        pp.fieldByName(QStringLiteral("REFPRO")).setAsString(m.fieldByName(QStringLiteral("CODI2")).asString());
        pp.fieldByName(QStringLiteral("PCOST")).setAsFloat(m.fieldByName(QStringLiteral("PCOSTE")).asFloat());
        pp.fieldByName(QStringLiteral("PVP")).setAsFloat(m.fieldByName(QStringLiteral("PVP1")).asFloat());
        pp.fieldByName(QStringLiteral("DTO")).setAsFloat(0);
        pp.post();
    } catch (...) {
        // A row that could not be saved is dropped before the error goes on, so the list is not
        // left in insert.
        if (pp.editing())
            pp.cancel();
        throw;
    }
    return true;
}

// Always gives six lines: a blank field leaves an empty line, and the town line keeps its " - "
// even when both of its parts are blank.
QString EtiquetaProveedor(data::Dataset &p)
{
    QString out;
    for (const QString &line :
         {p["NOM"].asString().trimmed(), p["CIF"].asString().trimmed(), p["CONTACTO"].asString().trimmed(),
          p["DIRECCIO"].asString().trimmed(),
          p["CP"].asString().trimmed() + QStringLiteral(" - ") + p["POBLACIO"].asString().trimmed(),
          p["PROVINCIA"].asString().trimmed()})
        out += line + QStringLiteral("\r\n");
    return out;
}

// The checks and the question come before the client register is touched, so a refusal leaves it
// as it was. A failure after the append cancels the row and passes the error on.
QString CreaClienteDeProveedor(TDMGeneral &dm)
{
    data::Dataset &p = *dm.Proveedores;
    const QString cif = p["CIF"].asString().trimmed();
    if (cif.isEmpty()) {
        data::prompt().error(QStringLiteral("No se puede convertir en cliente un proveedor sin CIF."));
        return {};
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea crear un nuevo Cliente con los datos del Proveedor ?")))
        return {};
    {
        data::Dataset &aux = *dm.ClientesAux;
        data::CursorGuard keep(aux);
        aux.setFiltered(false);
        aux.cancelRange();
        aux.setIndexFieldNames(QStringLiteral("CIF"));
        if (aux.locate(QStringLiteral("CIF"), {p.fieldByName(QStringLiteral("CIF")).asString()})) {
            data::prompt().error(QStringLiteral("El NIF/CIF ya está asignado a un cliente. No puede darse de alta."));
            return {};
        }
    }
    data::Dataset &c = *dm.Clientes;
    c.checkBrowseMode();
    c.append();
    try {
        // The client code rule numbers the row (an empty text asks for the next code).
        data::Field &codi = c.fieldByName(QStringLiteral("CODI"));
        codi.setAsString(QString());
        for (const char *f : {"NOM", "NOMCOM", "DIRECCIO", "CP", "POBLACIO", "CONTACTO", "CIF", "TEL1", "TEL2", "FAX", "MOVIL1",
                              "MOVIL2", "EMAIL", "URL", "ETIQUETA", "FPAGO", "PROVINCIA", "CATEG"}) {
            // A field the client table does not have is skipped, but the supplier table must have
            // every name in the list.
            data::Field *to = c.findField(QLatin1String(f));
            if (to)
                to->setText(p.fieldByName(QLatin1String(f)).asString());
        }
        // Without the client rules nothing numbers the row: no client without a code.
        if (codi.asString().trimmed().isEmpty())
            throw core::Error(QStringLiteral("No se ha podido asignar un código al nuevo cliente."));
        // Saved under the code the save gives it: another workstation may have taken this one.
        c.post();
        return codi.asString();
    } catch (...) {
        if (c.editing())
            c.cancel();
        throw;
    }
}

} // namespace purchasing
