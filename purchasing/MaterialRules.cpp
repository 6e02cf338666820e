/*
 * Holds the rules of the materials card, its decomposition lines and the family and sub-family
 * registers: proposing and checking codes, deriving prices, recounting stock and clearing
 * dependent rows on delete. WireMateriales ties them to the datasets' events, so typing in a
 * field, saving or deleting a row leads here. Code searches run on the shared auxiliary cursors,
 * held under a CursorGuard while their order and range change. Two pieces of state link the
 * handlers: dm.PrecioMaterialCambiado, raised by the price validators and used up at the save, and
 * the dataset's tag, which silences questions and totals when it is not zero.
 */
#include "purchasing/MaterialRules.h"

#include "core/CodigoLibre.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "purchasing/ReglasAlmacen.h"

#include <QDate>
#include <QRegularExpression>

namespace purchasing {

// Lets the user choose a family and returns true when one was chosen; the choice is then read from
// the current row of dm.Familias. While it is not set, a new material row is cancelled.
std::function<bool(TDMGeneral &, const QString &)> EligeFamiliaMaterial;
// Called once a new material has its code and family. It may be left empty.
std::function<void()> MaterialCodificado;
// Called when a new family row starts, before its code is proposed. It may be left empty.
std::function<void()> FamiliaNueva;

namespace {

// Numeric codes are padded to this one width, so that their order as text is also their order as
// numbers. NuevoCodigoMaterial relies on it when it starts from the last row.
constexpr int kCodeWidth = 15;

// True only for one or more of the digits 0 to 9: a sign, an inner space, a letter or an empty
// text gives false.
bool soloDigitos(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(text).hasMatch();
}

// The cursor `aux` on its whole table, in `order`, re-read from the file.
void enTodaLaTabla(data::Dataset &aux, const QString &order)
{
    // Changes the filter, range and order of a cursor that others share, so each caller takes a
    // CursorGuard on it first.
    aux.setFiltered(false);
    aux.cancelRange();
    aux.setIndexFieldNames(order);
    aux.refresh();
}

bool existeMaterial(TDMGeneral &dm, const QString &code)
{
    data::Table &aux = *dm.MaterialesAux;
    data::CursorGuard keep(aux);
    enTodaLaTabla(aux, QStringLiteral("CODI"));
    return aux.findKey({code});
}

QString descripcionMaterial(TDMGeneral &dm, const QString &code)
{
    data::Table &aux = *dm.MaterialesAux;
    data::CursorGuard keep(aux);
    enTodaLaTabla(aux, QStringLiteral("CODI"));
    return aux.findKey({code}) ? aux["DESCRIPCIO"].asString() : QString();
}

// A 32-bit whole number, leading zeros allowed.
bool aEntero(const QString &text, qint64 &value)
{
    bool ok = false;
    // A number beyond 2147483647 fails even if it is all digits, and `value` then keeps what it
    // had. "000000000000123" gives 123.
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

// The code after `n` at full width: 41 gives "000000000000042".
QString siguienteNumero(qint64 n)
{
    return core::PadZeros(QString::number(n + 1), kCodeWidth);
}

// A percentage from the settings row. A closed or empty table, or a field it does not have, gives
// 0, which the price formulas read as no increase.
double configuracion(TDMGeneral &dm, const char *field)
{
    data::Table &c = *dm.Configuracion;
    if (!c.active() || c.isEmpty() || !c.findField(QLatin1String(field)))
        return 0;
    return c[field].asFloat();
}

// The next code of a family or sub-family register: the last code plus one, "001" on an
// empty register or after a code that is not a number.
QString siguienteCodigoTres(data::Dataset &aux)
{
    data::CursorGuard keep(aux);
    enTodaLaTabla(aux, QStringLiteral("CODI"));
    if (aux.isEmpty())
        return QStringLiteral("001");
    // In CODI order the last row holds the highest code as text: after "007" comes "008".
    aux.last();
    qint64 n = 0;
    if (!aEntero(aux["CODI"].asString(), n))
        return QStringLiteral("001");
    return core::PadZeros(QString::number(n + 1), 3);
}

// The typed code of a family or sub-family (both registers behave alike).
void codigoTresSetText(data::Dataset &ds, data::Dataset &aux, data::Field &field, const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        // An empty entry asks for the next code. If no row is being edited a new one is started to
        // receive it.
        const QString code = siguienteCodigoTres(aux);
        if (!ds.editing())
            ds.append();
        if (ds.editing())
            field.setText(code);
        return;
    }
    // Padded before the search, so that "7" finds the stored "007".
    const QString code = core::PadZeros(typed, 3);
    bool existe = false;
    {
        data::CursorGuard keep(aux);
        enTodaLaTabla(aux, QStringLiteral("CODI"));
        existe = aux.findKey({code});
    }
    if (existe) {
        // A code that exists is a jump to its row, not a change of code: the pending edit is
        // dropped and the cursor goes there. When nothing is being edited the entry is ignored.
        if (!ds.editing())
            return;
        ds.cancel();
        ds.locate(QStringLiteral("CODI"), {code});
        return;
    }
    // A new code typed over a stored row starts a new row; the stored one stays as it was.
    if (ds.state() == data::DatasetState::Edit) {
        ds.cancel();
        ds.append();
    }
    if (ds.editing())
        field.setText(code);
}

// A family's or sub-family's new row: the next code.
void codigoTresNewRecord(data::Dataset &ds, data::Dataset &aux)
{
    data::Field &codi = ds.fieldByName(QStringLiteral("CODI"));
    codi.clear();
    codi.setText(siguienteCodigoTres(aux));
}

// Some material has `value` in `field`.
bool materialCon(TDMGeneral &dm, const char *field, const QString &value)
{
    data::Table &aux = *dm.MaterialesAux;
    data::CursorGuard keep(aux);
    enTodaLaTabla(aux, QStringLiteral("CODI"));
    // The lookup returns an invalid value when no row matches, so the answer does not depend on
    // what the material's code looks like.
    return aux.lookup(QLatin1String(field), {value}, QStringLiteral("CODI")).isValid();
}

// Shows which material holds the code, then aborts. The callers count on data::Abort not
// returning: the field must not be written after a refusal.
void refusaCodigo(const QString &code, const QString &descripcion)
{
    data::prompt().error(QStringLiteral("El código de material ya existe. \r\n") + code + QLatin1Char('-') + descripcion,
                         data::caption::Error);
    data::Abort();
}

void materialesCalcFields(data::Dataset &ds)
{
    const QString tipo = ds["TIPO"].asString().trimmed();
    data::Field &indexTipo = ds.fieldByName(QStringLiteral("INDEXTIPO"));
    bool ok = false;
    const int t = tipo.toInt(&ok);
    // INDEXTIPO is left without a value when the kind is blank or not a number, rather than
    // showing 0.
    if (!tipo.isEmpty() && ok)
        indexTipo.setAsInteger(t);
    ds.fieldByName(QStringLiteral("STOCKFIJO")).setAsFloat(ds["STOCK"].asFloat());
    const QDate f = ds.fieldByName(QStringLiteral("FECHASTOCK")).asDate();
    ds.fieldByName(QStringLiteral("FSTOCKFIJO")).setAsString(f.isValid() ? f.toString(QStringLiteral("dd/MM/yyyy")) : QString());
}

void descMaterialesCalcFields(TDMGeneral &dm, data::Dataset &ds)
{
    const int dec = dm.DecPrecio;
    // Each line's total is rounded by itself to DecPrecio decimals: 3 × 1.234 = 3.702 becomes 3.70
    // with two.
    ds.fieldByName(QStringLiteral("TOTCOST"))
        .setAsFloat(data::RoundDec(ds["CANT"].asFloat() * ds["PCOST"].asFloat(), dec));
    ds.fieldByName(QStringLiteral("TOTPVP"))
        .setAsFloat(data::RoundDec(ds["CANT"].asFloat() * ds["PVP"].asFloat(), dec));
}

void label(data::Dataset &ds, const char *field, const char *text)
{
    // A field the table does not have is skipped, so the label lists may name more than is there.
    if (data::Field *f = ds.findField(QLatin1String(field)))
        f->setDisplayLabel(QString::fromUtf8(text));
}

} // namespace

// Declared ahead for codigoLibreFamilia, which starts from its proposal, while its definition
// below uses the helpers above.
QString NuevoCodigoMaterial(TDMGeneral &dm, const QString &familia);

namespace {

// The next code of the family that no material has: another code of the block may be taken
// (a family that ran out of numbers).
QString codigoLibreFamilia(TDMGeneral &dm, const QString &familia)
{
    QString code = NuevoCodigoMaterial(dm, familia);
    // Steps one number at a time past codes in use, whichever family they belong to. If the
    // family's last code ends in 300005 but 300006 is taken, the proposal is the one ending in
    // 300007.
    for (qint64 n = 0; existeMaterial(dm, code) && aEntero(code, n);)
        code = siguienteNumero(n);
    return code;
}

} // namespace

// Proposes the code after the highest numeric one of the family. It looks only inside the family,
// so the result may already belong to a material of another one; codigoLibreFamilia checks that.
QString NuevoCodigoMaterial(TDMGeneral &dm, const QString &familia)
{
    data::Table &aux = *dm.MaterialesAux;
    data::CursorGuard keep(aux);
    enTodaLaTabla(aux, QStringLiteral("FAMILIA;CODI"));
    aux.setRange({familia});
    // The first code of a family is its own code followed by 00001: family "003" gives
    // "000000000300001".
    if (aux.isEmpty())
        return core::PadZeros(familia.trimmed() + QStringLiteral("00001"), kCodeWidth);
    aux.last();
    QString primero;
    // Goes back from the last row over codes that are not numbers, such as ones with letters,
    // until a numeric one is found.
    for (;;) {
        const QString code = aux["CODI"].asString();
        qint64 n = 0;
        if (aEntero(code, n))
            return siguienteNumero(n);
        // Holds the code just passed over, so when the loop reaches the start it is the family's
        // first code, the one named in the error.
        primero = code;
        aux.prior();
        if (aux.bof())
            break;
    }
    throw data::DataError(QStringLiteral("'") + primero.trimmed() +
                          QStringLiteral("' no es un valor entero válido: no hay código numérico en la familia ") +
                          familia.trimmed());
}

void MaterialesNewRecord(TDMGeneral &dm, data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("FECHAMOD")).setAsDateTime(QDate::currentDate());
    ds.fieldByName(QStringLiteral("CONTEXIST")).setAsBoolean(true);
    ds.fieldByName(QStringLiteral("TIPO")).setAsString(QStringLiteral("1"));
    // Without a family there is no code to propose, so the new row is abandoned together with the
    // defaults set above.
    if (!EligeFamiliaMaterial || !EligeFamiliaMaterial(dm, QStringLiteral("Selección de la familia del Material..."))) {
        ds.cancel();
        return;
    }
    const QString familia = (*dm.Familias)["CODI"].asString();
    // The proposed code goes in as it is: the typed-code rule would take a code another
    // workstation stored meanwhile for a jump to that material.
    ds.fieldByName(QStringLiteral("CODI")).setText(codigoLibreFamilia(dm, familia));
    ds.fieldByName(QStringLiteral("FAMILIA")).setAsString(familia);
    if (MaterialCodificado)
        MaterialCodificado();
}

void MaterialesCODISetText(TDMGeneral &dm, data::Field &field, const QString &text)
{
    const QString typed = text.trimmed();
    // An empty entry leaves the material's code as it was.
    if (typed.isEmpty())
        return;
    // "123" becomes "000000000000123"; a code with letters is kept as typed, apart from outer
    // spaces.
    const QString code = soloDigitos(typed) ? core::PadZeros(typed, kCodeWidth) : typed;
    data::Dataset &mat = field.dataSet();
    // Typing a code on file moves to that material and drops what was being edited, including the
    // case where the code is the current material's own.
    if (existeMaterial(dm, code)) {
        if (mat.editing())
            mat.cancel();
        mat.locate(QStringLiteral("CODI"), {code});
        return;
    }
    // A stored material never has its code overwritten: the edit is dropped and the typed code
    // goes into a new row.
    if (mat.state() == data::DatasetState::Edit) {
        mat.cancel();
        mat.append();
    }
    if (mat.editing())
        field.setText(code);
}

// Accepts a manufacturer's code or supplier's reference only if no other material uses it. Both
// registers are searched whichever of the two fields was typed, since WireMateriales hangs this on
// CODI2 and on REFPRO alike.
void MaterialesCODI2SetText(TDMGeneral &dm, data::Field &field, const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        field.setText(QString());
        return;
    }
    // Rows of the current material are not a clash, so it may repeat its own reference with
    // several suppliers. With the materials table closed `actual` is empty.
    const QString actual = dm.Materiales->active() ? (*dm.Materiales)["CODI"].asString() : QString();
    // A supplier's reference that belongs to another material.
    {
        data::Table &pp = *dm.PreciosProveedorAux;
        data::CursorGuard keep(pp);
        enTodaLaTabla(pp, QStringLiteral("REFPRO"));
        pp.setRange({typed});
        for (pp.first(); !pp.eof(); pp.next()) {
            const QString otro = pp["CODMAT"].asString();
            if (otro != actual) {
                const QString desc = descripcionMaterial(dm, otro);
                refusaCodigo(otro, desc);
            }
        }
    }
    // A manufacturer's code of another material.
    {
        data::Table &aux = *dm.MaterialesAux;
        // The clash is copied out of the cursor so that the guard has ended before the error
        // message is shown.
        QString otro, desc;
        {
            data::CursorGuard keep(aux);
            enTodaLaTabla(aux, QStringLiteral("CODI2"));
            aux.setRange({typed});
            for (aux.first(); !aux.eof(); aux.next())
                if (aux["CODI"].asString() != actual) {
                    otro = aux["CODI"].asString();
                    desc = aux["DESCRIPCIO"].asString();
                    break;
                }
        }
        if (!otro.isEmpty())
            refusaCodigo(otro, desc);
    }
    field.setText(text);
}

void MaterialesBeforePost(TDMGeneral &dm, data::Dataset &ds)
{
    // FECHAMOD is the date of the price, so it moves only when a price validator raised the flag.
    // The flag is then lowered, or the next material saved would get today's date too.
    if (dm.PrecioMaterialCambiado)
        ds.fieldByName(QStringLiteral("FECHAMOD")).setAsDateTime(QDate::currentDate());
    dm.PrecioMaterialCambiado = false;
    // The code a new material shows is checked free again at the save, under the table lock:
    // a code taken meanwhile gives way to the next one of the material's family.
    core::GuardaConCodigoLibre(ds, *dm.MaterialesAux, QStringLiteral("CODI"),
                               [&dm, &ds] { return codigoLibreFamilia(dm, ds["FAMILIA"].asString()); });
}

void MaterialesAfterPost(TDMGeneral &dm, data::Dataset &ds)
{
    // Every saved manufacturer's name is offered from then on.
    const QString nombre = ds["FABRICANTE"].asString().left(25);
    data::Table fab(*dm.BravonettaGeneral, QStringLiteral("FABRICANTES.dbf"), QStringLiteral("Fabricantes"));
    fab.open();
    for (fab.first(); !fab.eof(); fab.next())
        if (fab["FABRICANTE"].asString() == nombre)
            return;
    fab.append();
    fab.fieldByName(QStringLiteral("FABRICANTE")).setAsString(nombre);
    fab.post();
    // The row was added through a separate cursor; the shared one, if open, must re-read to show
    // it.
    if (dm.Fabricante->active())
        dm.Fabricante->refresh();
}

void MaterialesBeforeDelete(TDMGeneral &dm, data::Dataset &ds)
{
    // A non-zero tag marks a delete driven by code, which is not confirmed. Any answer but Yes
    // aborts before a dependent row is touched.
    if (ds.tag() == 0 &&
        data::prompt().ask(QStringLiteral("¿ Desea eliminar el Material ") + ds["DESCRIPCIO"].asString() +
                               QStringLiteral("\r\ny todos sus datos asociados ?"),
                           data::Buttons::YesNoCancel, data::caption::Confirmacion) != data::Answer::Yes)
        data::Abort();
    const QString code = ds["CODI"].asString();
    {
        // Tag 1 tells the lines' own handlers to skip the question for each line and the adding up
        // after each delete.
        data::TagGuard<data::Dataset> bulk(*dm.DescMateriales, 1);
        // The detail cursor shows the material's lines; deleting through it keeps its rules.
        data::Dataset &desc = *dm.DescMateriales;
        if (desc.active())
            data::deleteRows(desc);
    }
    if (dm.PreciosProveedor->active()) {
        data::TagGuard<data::Dataset> bulk(*dm.PreciosProveedor, -1);
        data::Dataset &pp = *dm.PreciosProveedor;
        // The rows removed are those the shared supplier-price cursor shows, so they are deleted
        // only while the main materials cursor stands on the material being deleted.
        if ((*dm.Materiales)["CODI"].asString() == code)
            data::deleteRows(pp);
    }
}

void DescMaterialesTotales(TDMGeneral &dm)
{
    data::Dataset &desc = *dm.DescMateriales;
    data::Dataset &mat = *dm.Materiales;
    // A first material still being typed counts as present: the table may be empty while its new
    // row is in edit.
    if (!mat.active() || (mat.isEmpty() && !mat.editing()))
        return;
    data::Currency coste, venta;
    {
        data::ControlsGuard quiet(desc);
        const data::Bookmark donde = desc.bookmark();
        for (desc.first(); !desc.eof(); desc.next()) {
            // Adds the line totals already rounded, so the card agrees with the sum of the figures
            // shown: 3.70 and 1.25 give 4.95.
            coste += data::Currency::fromDouble(desc["TOTCOST"].asFloat());
            venta += data::Currency::fromDouble(desc["TOTPVP"].asFloat());
        }
        // This runs after a delete as well, so the remembered row is checked before going back to
        // it.
        if (donde && desc.bookmarkValid(donde))
            desc.gotoBookmark(donde);
    }
    // The material is put in edit and left unsaved; posting it is up to whoever saves the card.
    if (!mat.editing())
        mat.edit();
    mat.fieldByName(QStringLiteral("PCOSTE")).setAsCurrency(coste);
    // Sale goes after cost because the PCOSTE validator can write PVP1 from the configured
    // increase, and here the sum of the lines has to stand.
    mat.fieldByName(QStringLiteral("PVP1")).setAsCurrency(venta);
}

// Recounts the current material's stock from its warehouse lines, puts it in STOCK without
// posting, and returns it. Lines that lack a date are given their header's on the way, and those
// are saved.
double RecalculaExistencias(TDMGeneral &dm)
{
    data::Dataset &mat = *dm.Materiales;
    const QString code = mat["CODI"].asString();
    // Plain cursors: the warehouse line rules must not run for what is only a count.
    data::Table lineas(*dm.BravonettaGeneral, QStringLiteral("DetExistencias.dbf"), QStringLiteral("DetExistencias"));
    lineas.setIndexName(QStringLiteral("CODART"));
    lineas.open();
    data::Table cab(*dm.BravonettaGeneral, QStringLiteral("CabExistencias.dbf"), QStringLiteral("CabExistencias"));
    cab.setIndexFieldNames(QStringLiteral("NUM"));
    cab.open();
    lineas.setFilterCallback([code](data::Dataset &r) { return r.fieldByName(QStringLiteral("CODART")).asString() == code; });
    lineas.setFiltered(true);
    // A line given its date moves in the order: the lines are taken first, then counted.
    std::vector<data::Bookmark> marcas;
    for (lineas.first(); !lineas.eof(); lineas.next())
        marcas.push_back(lineas.bookmark());
    // The bookmarks now say which rows to visit, so the filter is no longer needed.
    lineas.setFiltered(false);
    data::Currency total;
    bool inicial = false;
    for (data::Bookmark b : marcas) {
        lineas.gotoBookmark(b);
        const QString tipo = lineas["TIPO"].asString();
        if (lineas.fieldByName(QStringLiteral("FECHA")).isNull()) {
            const int num = lineas.fieldByName(QStringLiteral("NUM")).asInteger();
            QVariant fecha;
            cab.setRange({num});
            // The first header with this number gives a date to fall back on; a later one of the
            // same kind as the line replaces it. With no header, or one without a date, the line
            // stays undated.
            for (cab.first(); !cab.eof(); cab.next())
                if (!fecha.isValid() || cab["TIPO"].asString() == tipo)
                    fecha = cab.fieldByName(QStringLiteral("DATA")).value();
            cab.cancelRange();
            if (fecha.isValid() && !fecha.isNull()) {
                lineas.edit();
                lineas.fieldByName(QStringLiteral("FECHA")).setValue(fecha);
                lineas.post();
            }
        }
        const data::Currency ud = data::Currency::fromDouble(lineas["UD"].asFloat());
        // Kind "9" is an opening count and only the first one met is added. An opening of 10, a
        // line whose effect is -3 and a second opening of 8 give 7.
        if (tipo == QLatin1String("9")) {
            if (!inicial)
                total += ud;
            inicial = true;
        } else {
            // Each line counts as its post moved the stock.
            total += data::Currency::fromDouble(EfectoStock(tipo, ud.toDouble()));
        }
    }
    if (!mat.editing())
        mat.edit();
    mat.fieldByName(QStringLiteral("STOCK")).setAsFloat(total.toDouble());
    return total.toDouble();
}

void FamiliasCODISetText(TDMGeneral &dm, data::Field &field, const QString &text)
{
    codigoTresSetText(*dm.Familias, *dm.FamiliasAux, field, text);
}

void SubFamiliasCODISetText(TDMGeneral &dm, data::Field &field, const QString &text)
{
    codigoTresSetText(*dm.SubFamilias, *dm.SubFamiliasAux, field, text);
}

// Call it once for each TDMGeneral: the handlers are added with +=, so a second call would make
// each of them run twice. They keep a plain pointer to `dm`, which must outlive the datasets' use
// of them.
void WireMateriales(TDMGeneral &dm)
{
    using data::FieldType;
    TDMGeneral *g = &dm;

    data::Table &m = *dm.Materiales;
    // INDEXTIPO stands for the whole group: if it is there, all six fields were added before and
    // adding them again is skipped.
    if (!m.findField(QStringLiteral("INDEXTIPO"))) {
        m.addLookupField(QStringLiteral("NOMFAMILIA"), FieldType::String, 60, QStringLiteral("FAMILIA"), *dm.FamiliasAux,
                         QStringLiteral("CODI"), QStringLiteral("DESC"))
            .setDisplayLabel(QStringLiteral("FAMILIA"));
        m.addLookupField(QStringLiteral("NOMSUBFAM"), FieldType::String, 40, QStringLiteral("SUBFAM"), *dm.SubFamiliasAux,
                         QStringLiteral("CODI"), QStringLiteral("DESC"))
            .setDisplayLabel(QStringLiteral("SUBFAMILIA"));
        m.addLookupField(QStringLiteral("NOMPROVEEDOR"), FieldType::String, 50, QStringLiteral("CODPROV"), *dm.ProveedoresAux,
                         QStringLiteral("CODI"), QStringLiteral("NOM"))
            .setDisplayLabel(QStringLiteral("PROVEEDOR HABITUAL"));
        m.addCalcField(QStringLiteral("INDEXTIPO"), FieldType::Integer).setDisplayLabel(QStringLiteral("TIP"));
        m.addCalcField(QStringLiteral("STOCKFIJO"), FieldType::Float).setDisplayFormat(QStringLiteral("##,###,##0.00"));
        m.addCalcField(QStringLiteral("FSTOCKFIJO"), FieldType::String, 10).setDisplayLabel(QStringLiteral("F.STOCK"));
    }
    data::Table &d = *dm.DescMateriales;
    if (!d.findField(QStringLiteral("TOTCOST"))) {
        d.addCalcField(QStringLiteral("TOTCOST"), FieldType::Float).setDisplayLabel(QStringLiteral("TOTAL COSTE"));
        d.addCalcField(QStringLiteral("TOTPVP"), FieldType::Float).setDisplayLabel(QStringLiteral("TOTAL PVP"));
    }

    // Labels of the material card's fields.
    const std::pair<const char *, const char *> etiquetas[] = {
        {"CODI", "CODIGO"},         {"UNIDAD", "UD"},          {"DESCRIPCIO", "DESCRIPCION"}, {"PCOSTE", "P. COSTE"},
        {"PVP1", "P. VENTA"},       {"PVP2", "P. MERCADO"},    {"CODPROV", "PROV."},          {"CONTEXIST", "EXIST"},
        {"CODI2", "COD.FABRICANTE"}, {"EAN", "COD.EAN"},        {"FECHAMOD", "F.PRECIO"},      {"FECHASTOCK", "F. STOCK"},
        {"UDXMT", "UDxMT"},         {"UDXPALET", "UDxPALET"},  {"PCOMPRA", "P.COMPRA"}};
    for (const auto &[f, t] : etiquetas)
        label(m, f, t);
    label(*dm.Familias, "CODI", "COD.");
    label(*dm.Familias, "DESC", "DESCRIPCION");
    label(*dm.SubFamilias, "DESC", "SUBFAMILIA");
    label(*dm.SubFamilias, "CODI", "CODI");
    label(d, "DESC", "DESCRIPCION");
    label(d, "CANT", "CANT.");
    label(d, "PCOST", "COSTE");
    label(d, "PVP", "PVP");
    // Position, keys and date are kept in the line but not shown; fields not in the table are
    // passed over.
    for (const char *f : {"POS", "TIPO", "CODI", "CODIMAT", "DATA"})
        if (data::Field *fl = d.findField(QLatin1String(f)))
            fl->setVisible(false);
    if (data::Field *f = d.findField(QStringLiteral("CANT")))
        f->setDisplayFormat(QStringLiteral("###,##0.00"));
    for (const char *f : {"TOTCOST", "TOTPVP"})
        d.fieldByName(QLatin1String(f)).setDisplayFormat(dm.FormatoDecimales(3));

    // --- Materials ------------------------------------------------------------------------
    m.onNewRecord += [g](data::Dataset &ds) { MaterialesNewRecord(*g, ds); };
    m.beforePost += [g](data::Dataset &ds) { MaterialesBeforePost(*g, ds); };
    m.afterPost += [g](data::Dataset &ds) { MaterialesAfterPost(*g, ds); };
    m.beforeDelete += [g](data::Dataset &ds) { MaterialesBeforeDelete(*g, ds); };
    m.onCalcFields += [](data::Dataset &ds) { materialesCalcFields(ds); };
    m.fieldByName(QStringLiteral("CODI")).onSetText = [g](data::Field &f, const QString &t) { MaterialesCODISetText(*g, f, t); };
    m.fieldByName(QStringLiteral("CODI2")).onSetText = [g](data::Field &f, const QString &t) { MaterialesCODI2SetText(*g, f, t); };
    // A supplier's reference typed in the price list goes through the same clash check as the
    // manufacturer's code.
    if (data::Field *ref = dm.PreciosProveedor->findField(QStringLiteral("REFPRO")))
        ref->onSetText = [g](data::Field &f, const QString &t) { MaterialesCODI2SetText(*g, f, t); };
    m.fieldByName(QStringLiteral("STOCK")).onSetText = [](data::Field &f, const QString &t) {
        f.setText(t);
        // A stock typed by hand also dates the count as of today.
        f.dataSet().fieldByName(QStringLiteral("FECHASTOCK")).setAsDateTime(QDate::currentDate());
    };
    m.fieldByName(QStringLiteral("PCOMPRA")).onValidate = [g](data::Field &f) {
        data::Dataset &ds = f.dataSet();
        // A decomposed material takes its prices from its lines.
        if (g->DescMateriales->active() && g->DescMateriales->isEmpty()) {
            const double coste = f.asFloat() * (1 + configuracion(*g, "INCCOMCOS") / 100);
            ds.fieldByName(QStringLiteral("PCOSTE")).setAsFloat(data::RoundDec(coste, 4));
            ds.fieldByName(QStringLiteral("PVP1"))
                .setAsFloat(data::RoundDec(ds["PCOSTE"].asFloat() * (1 + configuracion(*g, "INCCOSVTA") / 100), 4));
        }
        g->PrecioMaterialCambiado = true;
    };
    m.fieldByName(QStringLiteral("PCOSTE")).onValidate = [g](data::Field &f) {
        const double inc = configuracion(*g, "INCCOSVTA");
        // With no increase configured the sale price is left as typed, instead of being levelled
        // to the cost.
        if (inc != 0)
            f.dataSet().fieldByName(QStringLiteral("PVP1")).setAsFloat(data::RoundDec(f.asFloat() * (1 + inc / 100), 4));
        g->PrecioMaterialCambiado = true;
    };
    // Sale and market price derive nothing further; they only mark the price as changed, so that
    // the save updates FECHAMOD.
    for (const char *p : {"PVP1", "PVP2"})
        m.fieldByName(QLatin1String(p)).onValidate = [g](data::Field &) { g->PrecioMaterialCambiado = true; };

    // --- Decomposition lines ----------------------------------------------------------------
    d.onNewRecord += [g](data::Dataset &ds) {
        // Ties the new line to the material the main cursor stands on.
        ds.fieldByName(QStringLiteral("CODIMAT")).setAsString((*g->Materiales)["CODI"].asString());
        ds.fieldByName(QStringLiteral("DATA")).setAsDateTime(QDate::currentDate());
    };
    d.onCalcFields += [g](data::Dataset &ds) { descMaterialesCalcFields(*g, ds); };
    d.beforeDelete += [](data::Dataset &ds) {
        if (ds.tag() == 0
            && !data::prompt().confirm(QStringLiteral("¿ Desea eliminar la linea de descompuesto ")
                                       + ds["DESC"].asString() + QStringLiteral(" ?")))
            data::Abort();
    };
    // The material's delete takes its lines (Tag set): the material is going, nothing to add up.
    auto totales = [g](data::Dataset &ds) {
        if (ds.tag() == 0)
            DescMaterialesTotales(*g);
    };
    // Both saving and deleting a line change the sums, so the card's prices are recomputed after
    // either.
    d.afterPost += totales;
    d.afterDelete += totales;

    // --- Families and sub-families ------------------------------------------------------
    data::Table &fam = *dm.Familias;
    fam.onNewRecord += [g](data::Dataset &ds) {
        // The hook comes before the code proposal, so whatever it does to the row cannot replace
        // the code set next.
        if (FamiliaNueva)
            FamiliaNueva();
        codigoTresNewRecord(ds, *g->FamiliasAux);
    };
    fam.fieldByName(QStringLiteral("CODI")).onSetText = [g](data::Field &f, const QString &t) { FamiliasCODISetText(*g, f, t); };
    fam.beforeDelete += [g](data::Dataset &ds) {
        // As with materials, a non-zero tag lets code delete without the check or the question.
        if (ds.tag() != 0)
            return;
        // The check comes before the question, so nobody is asked to confirm a delete that would
        // be refused.
        if (materialCon(*g, "FAMILIA", ds["CODI"].asString())) {
            data::prompt().error(QStringLiteral("La familia tiene materiales Asociados.\r\n  Eliminación de la familia Imposible"),
                                 data::caption::Error);
            data::Abort();
        }
        if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la familia ?")))
            data::Abort();
    };
    data::Table &sub = *dm.SubFamilias;
    sub.onNewRecord += [g](data::Dataset &ds) { codigoTresNewRecord(ds, *g->SubFamiliasAux); };
    sub.fieldByName(QStringLiteral("CODI")).onSetText = [g](data::Field &f, const QString &t) {
        SubFamiliasCODISetText(*g, f, t);
    };
    sub.beforeDelete += [g](data::Dataset &ds) {
        if (ds.tag() != 0)
            return;
        const QString code = ds["CODI"].asString();
        // A blank code is not searched for: it would match the materials that have no sub-family
        // and block the delete of an unfinished row.
        if (!code.trimmed().isEmpty() && materialCon(*g, "SUBFAM", code)) {
            data::prompt().error(
                QStringLiteral("La Familia tiene materiales Asociados.\r\n  Eliminación de la SubFamilia Imposible."),
                data::caption::Error);
            data::Abort();
        }
        if (data::prompt().ask(QStringLiteral("¿ Desea eliminar la Subfamilia ?"), data::Buttons::YesNoCancel,
                               data::caption::Confirmacion) != data::Answer::Yes)
            data::Abort();
    };
}

} // namespace purchasing
