/*
 * Issues, loads and fills the invoices typed directly in a window. A FacturaDirecta carries the
 * header and a working dataset carries the lines, which are typed, loaded from a stored invoice or
 * copied from a budget. Issuing checks both, adds up the lines, and then either rewrites the
 * stored invoice under its own key or composes a new one and removes the one it replaces, all
 * within one write scope. The accounting entry is written from the stored row, after header and
 * lines. The readers of clients, materials, items and works return a record whose `existe` tells
 * whether the code was found.
 */
#include "sales/DirectInvoice.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/MemTable.h"
#include "data/RecordCodec.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "sales/InvoiceCompose.h"
#include "sales/InvoiceHeaderChange.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"

#include "works/PrecioUnitario.h"
#include "works/ProyectosObra.h"

#include <QFileInfo>

namespace sales {

namespace {

// Searches by this key give their values in the same order: company, series, number.
const QString kClave = QStringLiteral("NUMEMP;SERIE;NUMFAC");

// Hands `lee` the row of code `codigo` (field CODI) of `t`, whatever its filter and range, and
// puts its cursor back; false when there is no such row.
bool leeCodigo(data::Dataset *t, const QString &codigo, const std::function<void(data::Dataset &)> &lee)
{
    // A blank code or a table that is missing or closed counts as not found.
    if (codigo.trimmed().isEmpty() || !t || !t->active())
        return false;
    data::CursorGuard keep(*t);
    t->setFiltered(false);
    t->cancelRange();
    if (!t->locate(QStringLiteral("CODI"), {codigo.trimmed()}))
        return false;
    // The row is current only during this call, because the guard moves the cursor back on return.
    // The callback has to copy the values it wants to keep.
    lee(*t);
    return true;
}

// A blank type counts as taxed, as does I; any other value makes the line exempt. Sums and the
// text shown both depend on this one test.
bool lineaGravada(const QString &tipLin)
{
    const QString t = tipLin.trimmed();
    return t.isEmpty() || t == QLatin1String("I");
}

// The header fields the window decides, on the row `r` is inserting or editing.
void escribeCabecera(TDMGeneral &dm, data::Dataset &r, const FacturaDirecta &f, const TotalesFactura &t,
                     const SumasLineas &s)
{
    // The key and the kind of invoice are not written here, so the same code serves a new row and
    // a stored one being rewritten.
    r["NUMPRE"].setValue(f.numPre);
    r["NOBRA"].setValue(f.nobra);
    r["MONEDA"].setValue(f.moneda);
    r.fieldByName(QStringLiteral("VALOR")).setAsFloat(f.valor);
    r["NOTAS"].setValue(f.notas);
    r["CLIENFAC"].setValue(f.cliente);
    r["DENOMPRE"].setValue(f.referencia);
    r.fieldByName(QStringLiteral("DATAFAC")).setAsDateTime(f.fecha);
    // The payment method is written only if its code is found, and always together with its
    // description. Otherwise the row keeps the pair it had.
    if (!f.formaPago.trimmed().isEmpty()) {
        const QVariant desc =
            dm.FormaPagoAux->lookup(QStringLiteral("CODIGO"), {f.formaPago.trimmed()}, QStringLiteral("DESC"));
        if (desc.isValid() && !desc.isNull()) {
            r["FORMAPAGO"].setValue(f.formaPago.trimmed());
            r["DESCFP"].setValue(desc.toString());
        }
    }
    // Stored as shown, with two decimals.
    r.fieldByName(QStringLiteral("IMPBRUT")).setAsCurrency(RedondeaMoneda(s.gravadas, 2));
    r.fieldByName(QStringLiteral("BASIMP")).setAsCurrency(RedondeaMoneda(t.base, 2));
    // Exempt lines are kept apart from the taxed gross: a taxed line of 100 and an exempt one of
    // 20 store 100 in IMPBRUT and 20 in SUPLIDOS.
    r.fieldByName(QStringLiteral("SUPLIDOS")).setAsCurrency(RedondeaMoneda(s.exentas, 2));
    r.fieldByName(QStringLiteral("PORDTO")).setAsFloat(f.p.dto);
    r.fieldByName(QStringLiteral("PORBENIND")).setAsFloat(f.p.benInd);
    r.fieldByName(QStringLiteral("PORIVA")).setAsFloat(f.p.iva);
    r.fieldByName(QStringLiteral("PORRET")).setAsFloat(f.p.ret);
    r.fieldByName(QStringLiteral("PORIRPF")).setAsFloat(f.p.irpf);
    r.fieldByName(QStringLiteral("LRETIVA")).setAsBoolean(f.retIva);
    // An exempt invoice given a VAT rate here is no longer exempt: its print would say
    // "exento" over a total with VAT in it.
    if (f.p.iva != 0)
        r.fieldByName(QStringLiteral("EXENTAIVA")).setAsBoolean(false);
    r.fieldByName(QStringLiteral("IMPACTA")).setAsCurrency(RedondeaMoneda(f.aCuenta, 2));
    r["DESCACTA"].setValue(f.descACuenta);
}

// The invoice's stored lines are replaced by the working ones, numbered 1, 2, 3...
void escribeLineas(TDMGeneral &dm, data::Dataset &lineas, const FacturaDirecta &f, const ClaveFactura &clave)
{
    data::Dataset &l = *dm.DetFraCli;
    data::CursorGuard keep(l);
    data::ControlsGuard controls(l);
    // With a filter left on, hidden old lines would escape the delete and stay mixed with the new
    // ones.
    l.setFiltered(false);
    l.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC;ORD"));
    // Three values for a four-field index select all the lines of the invoice, whatever their ORD.
    l.setRange({clave.numEmp, clave.serie, clave.numero});
    data::deleteRows(l);
    l.cancelRange();

    data::CursorGuard keepLineas(lineas);
    lineas.setFiltered(false);
    // Reading in ORD order puts inserted lines in their place.
    lineas.setIndexFieldNames(QStringLiteral("ORD"));
    int ord = 0;
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        l.append();
        // Works and key come from the header and not from the working line, which may still carry
        // those of the invoice it was loaded from.
        l["NOBRA"].setValue(f.nobra);
        l["SERIE"].setValue(clave.serie);
        l["NUMFAC"].setValue(clave.numero);
        l["NUMEMP"].setValue(clave.numEmp);
        // Fractional orders end here: lines at 1, 2, 2.999 and 3 are stored as 1, 2, 3 and 4.
        l.fieldByName(QStringLiteral("ORD")).setAsFloat(++ord);
        const QDate d = lineas.fieldByName(QStringLiteral("DATA")).asDate();
        // A line without a valid date is stored with its date unset.
        if (d.isValid())
            l.fieldByName(QStringLiteral("DATA")).setAsDateTime(d);
        for (const char *campo : {"TEXT", "CODIMAT", "TIPLIN"})
            l[campo].setValue(lineas[campo].asString());
        for (const char *campo : {"CANT", "PCOST", "PVP"})
            l.fieldByName(QLatin1String(campo)).setAsFloat(lineas[campo].asFloat());
        l.post();
    }
}

// Removes the stored invoice `clave` through the invoice delete rule (entry, lines and due
// dates go with it); a lock put on it at its issue is taken off first.
void borraFactura(TDMGeneral &dm, const ClaveFactura &clave)
{
    data::Dataset &r = *dm.Facturas;
    data::CursorGuard keep(r);
    r.setFiltered(false);
    r.cancelRange();
    // An invoice that is no longer stored needs no removal, so this is not an error.
    if (!r.locate(kClave, {clave.numEmp, clave.serie, clave.numero}))
        return;
    if (r.fieldByName(QStringLiteral("LCK")).asBoolean()) {
        r.edit();
        r.fieldByName(QStringLiteral("LCK")).setAsBoolean(false);
        r.post();
    }
    r.deleteRecord();
}

// The stored invoice `clave` is there and is no proforma.
bool emitidaNoProforma(TDMGeneral &dm, const ClaveFactura &clave)
{
    // Asked of the second invoices dataset, so the current row of Facturas stays put. A missing
    // invoice, or one with no kind stored, gives false.
    data::Dataset &aux = *dm.FacturasAux;
    data::CursorGuard keep(aux);
    aux.setFiltered(false);
    aux.cancelRange();
    const QVariant tipo = aux.lookup(kClave, {clave.numEmp, clave.serie, clave.numero}, QStringLiteral("TIPFACT"));
    return tipo.isValid() && !tipo.isNull() && tipo.toString().trimmed() != QLatin1String("P");
}

// Does the issue inside the scope its caller has opened. A key equal to the stored one leads to a
// rewrite in place; any other case composes a new invoice.
FacturaEmitida emite(TDMGeneral &dm, const FacturaDirecta &f, data::Dataset &lineas, const QDate &hoy)
{
    const SumasLineas s = SumaLineas(lineas, dm.DecPrecio);
    FacturaEmitida out;
    out.totales = CalculaTotalesFactura(s.gravadas, s.exentas, f.p, f.retIva, f.aCuenta);
    {
        // Amounts the invoice or its entry cannot hold stop the issue before anything is set.
        FilaFactura fila;
        // The amounts are rounded just as escribeCabecera will round them, so the check sees the
        // figures that would be stored.
        fila.impBrut = RedondeaMoneda(s.gravadas, 2);
        fila.basImp = RedondeaMoneda(out.totales.base, 2);
        fila.suplidos = RedondeaMoneda(s.exentas, 2);
        fila.impActa = RedondeaMoneda(f.aCuenta, 2);
        fila.p = f.p;
        fila.lRetIva = f.retIva;
        CompruebaImportesCabenFactura(dm, fila, f.clave.numero, f.clave.serie.trimmed().isEmpty() ? SerieFactura(f.tipFact, hoy) : f.clave.serie);
    }

    ClaveFactura clave = f.clave;
    clave.numEmp = clave.numEmp.trimmed();
    clave.serie = clave.serie.trimmed();
    // A blank series is derived from the kind of invoice and the day, as in the check above, so
    // both speak of the same series.
    if (clave.serie.isEmpty())
        clave.serie = SerieFactura(f.tipFact, hoy);
    // A typed number is brought to six characters, 57 becoming 000057. A blank number is left
    // blank.
    if (!clave.numero.trimmed().isEmpty())
        clave.numero = core::PadZeros(clave.numero.trimmed(), 6);

    data::Dataset &r = *dm.Facturas;
    // True only for an invoice that was stored before and whose company, series and number have
    // not been changed since.
    const bool enSuSitio = !f.guardada.vacia() && clave == f.guardada;
    if (enSuSitio) {
        // Saved again under its own key: the stored row is rewritten and keeps its kind.
        CompruebaClienteFactura(dm, f.cliente);
        data::CursorGuard keep(r);
        r.setFiltered(false);
        r.cancelRange();
        if (!r.locate(kClave, {clave.numEmp, clave.serie, clave.numero}))
            throw data::DataError(QStringLiteral("La factura ") + clave.numero + QLatin1Char('/') + clave.serie +
                                  QStringLiteral(" No Existe."));
        // Read before the header is rewritten, because afterwards the row names the new client and
        // the old holder could not be found.
        const QString titularAntes = r["CLIENFAC"].asString().trimmed();
        r.edit();
        escribeCabecera(dm, r, f, out.totales, s);
        DatosClienteFactura(dm, r, f.cliente);
        r.post();
        escribeLineas(dm, lineas, f, clave);
        // A holder no longer owes the invoice.
        if (!titularAntes.isEmpty() && titularAntes != f.cliente.trimmed())
            QuitaCargosFactura(dm, clave.numEmp, clave.serie, clave.numero, {titularAntes});
        // Comes after the row and its lines are stored, so the entry is made from the final
        // figures.
        GuardaApunteFactura(dm, r);
        out.clave = clave;
        return out;
    }

    // Only a proforma becomes another invoice (its conversion), and an invoice moves only to
    // another company: an issued invoice of the same company is never deleted to stand again
    // under another number (that would leave a gap and drop its entry and due dates).
    if (!f.guardada.vacia() && f.guardada.numEmp.trimmed() == clave.numEmp && emitidaNoProforma(dm, f.guardada))
        throw data::DataError(QStringLiteral("La factura ") + f.guardada.numero.trimmed() + QLatin1Char('/') +
                              f.guardada.serie.trimmed() +
                              QStringLiteral(" ya está emitida: no se puede sustituir por otra con otro número."));

    FacturaAComponer a;
    a.numEmp = clave.numEmp;
    a.cliente = f.cliente.trimmed();
    // Tells the composing step that the number was typed by the user and not just proposed.
    a.numeroFijo = f.numeroTecleado;
    // Both callbacks hold references to this function's locals, so they must not be kept beyond
    // the call to ComponeFactura.
    a.cabecera = [&](data::Dataset &row) {
        row["NUMEMP"].setValue(clave.numEmp);
        row["SERIE"].setValue(clave.serie);
        // This is the number asked for. The one the invoice really gets is returned in `hecho`,
        // and all that follows uses that one.
        row["NUMFAC"].setValue(clave.numero);
        row["TIPFACT"].setValue(f.tipFact);
        escribeCabecera(dm, row, f, out.totales, s);
    };
    // The lines are filed under the number and series handed over here, not under the proposed
    // ones, which may differ.
    a.lineas = [&](const QString &numero, const QString &serie) {
        escribeLineas(dm, lineas, f, ClaveFactura{clave.numEmp, serie, numero});
    };
    FacturaCompuesta hecho;
    try {
        ComponeFactura(dm, a, hecho);
    } catch (...) {
        // A new row left half entered would stay pending in the shared dataset, so it is dropped
        // before the error goes on. The caller's scope is then left without a commit.
        if (r.state() == data::DatasetState::Insert)
            r.cancel();
        throw;
    }
    {
        // The entry as every issuing window writes it, from the row just stored.
        data::CursorGuard keep(r);
        r.setFiltered(false);
        r.cancelRange();
        // Searched by the key the composing step returned, so the entry is made from the row as
        // stored and not from the values typed.
        if (!r.locate(kClave, {clave.numEmp, hecho.serie, hecho.numero}))
            throw data::DataError(QStringLiteral("La factura ") + hecho.numero + QLatin1Char('/') + hecho.serie +
                                  QStringLiteral(" No Existe."));
        GuardaApunteFactura(dm, r);
    }
    // The caller must take this key as the invoice's own from now on, since its series and number
    // may not be those it passed in.
    out.clave = ClaveFactura{clave.numEmp, hecho.serie, hecho.numero};
    out.nueva = true;
    out.avisoVencimientos = hecho.avisoVencimientos;
    // The invoice it replaces goes only now that the new one stands.
    if (!f.guardada.vacia())
        borraFactura(dm, f.guardada);
    return out;
}

} // namespace

// Proforma wins over the rest: an invoice marked both as corrective and as proforma gets P.
// Otherwise corrective gives R, series letters 1 to 3 give their digit, and any other value gives
// D.
QString LetraTipoFactura(const TipoFacturaDirecta &t)
{
    if (t.rectificativa && !t.proforma)
        return QStringLiteral("R");
    if (t.proforma)
        return QStringLiteral("P");
    switch (t.serieLetra) {
    case 1:
        return QStringLiteral("1");
    case 2:
        return QStringLiteral("2");
    case 3:
        return QStringLiteral("3");
    default:
        return QStringLiteral("D");
    }
}

// Works out a number to show and writes nothing, so the number is not reserved: another
// workstation may take it before the invoice is issued.
ClaveFactura NumeroPropuesto(TDMGeneral &dm, const QString &numEmp, const QString &tipFact, const QDate &hoy)
{
    ClaveFactura c;
    c.numEmp = numEmp;
    c.serie = SerieFactura(tipFact, hoy);
    c.numero = SiguienteNumeroFactura(*dm.FacturasAux, numEmp, c.serie, tipFact);
    return c;
}

void CreaLineasFactura(TDMGeneral &dm, data::MemTable &lineas)
{
    // The working table can be prepared again for another invoice; it is closed before its
    // structure is taken anew from the stored lines.
    if (lineas.active())
        lineas.close();
    lineas.createFrom(*dm.DetFraCli);
    // TOTFACT marks that the calculated fields are there already. Adding the handler a second time
    // would work out every line twice.
    if (!lineas.findField(QStringLiteral("TOTFACT"))) {
        lineas.addCalcField(QStringLiteral("POS"), data::FieldType::Integer);
        lineas.addCalcField(QStringLiteral("TOTFACT"), data::FieldType::Currency);
        lineas.addCalcField(QStringLiteral("TOTCOST"), data::FieldType::Currency);
        lineas.addCalcField(QStringLiteral("TIPOLINEA"), data::FieldType::String, 12);
        // The handler keeps its own copy of the number of decimals, so a later change in the data
        // module does not reach a table already prepared.
        const int dec = dm.DecPrecio;
        lineas.onCalcFields += [dec](data::Dataset &ds) {
            const int row = ds.currentViewRow();
            // Rows count from 0 in the view, so the first shows 1. A line not yet in the view
            // shows the place it would take: 5 when there are four.
            ds["POS"].setValue(row >= 0 ? row + 1 : ds.recordCount() + 1);
            const double cant = ds["CANT"].asFloat();
            ds["TOTFACT"].setAsCurrency(TotalLinea(cant, ds["PVP"].asFloat(), dec));
            ds["TOTCOST"].setAsCurrency(TotalLinea(cant, ds["PCOST"].asFloat(), dec));
            ds["TIPOLINEA"].setValue(TextoTipoLinea(ds["TIPLIN"].asString()));
        };
    }
    lineas.open();
    lineas.setIndexFieldNames(QStringLiteral("ORD"));
    // The words typed in the VAT column are stored as the line's TIPLIN.
    // A quantity, price or cost typed beyond what the stored lines hold is refused in figures,
    // with the largest that fits, before the working table's own check names its fields.
    const std::pair<const char *, const char *> cifras[] = {{"CANT", "La cantidad"}, {"PVP", "El precio"}, {"PCOST", "El coste"}};
    for (const auto &[campo, que] : cifras) {
        data::Field &f = lineas.fieldByName(QLatin1String(campo));
        const data::Field *destino = dm.DetFraCli->findField(QLatin1String(campo));
        // A field that has a handler keeps it, so preparing the table twice does not stack checks.
        // A field the stored lines lack has no limit to check against.
        if (f.onSetText || !destino)
            continue;
        // The handler keeps a pointer to the field of the stored lines' dataset, so that dataset
        // must outlive the working table.
        f.onSetText = [destino, nombre = QString::fromUtf8(que)](data::Field &f, const QString &texto) {
            double valor = 0;
            // Text that is not a number skips the check and goes to setText as typed.
            if (data::codec::parseNumber(texto, valor)) {
                data::Dataset &ds = f.dataSet();
                const int row = ds.currentViewRow();
                // The message names the line as the user sees it: the third row has index 2 and is
                // called 3, and a line being inserted takes the count plus one.
                CompruebaCifraLineaCabe(*destino, valor, nombre,
                                        row >= 0 && ds.state() != data::DatasetState::Insert ? row + 1 : ds.recordCount() + 1);
            }
            // Reached only when the check has not thrown, so a refused figure leaves the field as
            // it was.
            f.setText(texto);
        };
    }
    // The column is calculated, so the typed words cannot be kept in it. They go to TIPLIN, from
    // which the calculation makes the text again.
    lineas.fieldByName(QStringLiteral("TIPOLINEA")).onSetText = [](data::Field &f, const QString &texto) {
        f.dataSet().fieldByName(QStringLiteral("TIPLIN")).setValue(TipoLineaDeTexto(texto));
    };
}

QString TextoTipoLinea(const QString &tipLin)
{
    return lineaGravada(tipLin) ? QStringLiteral("Aplicar IVA") : QStringLiteral("Exenta IVA");
}

// Takes the full words or the stored letter, in any case. Blank text is refused, although a stored
// line with a blank type counts as taxed.
QString TipoLineaDeTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.compare(QLatin1String("Aplicar IVA"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("I"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("I");
    if (t.compare(QLatin1String("Exenta IVA"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("S");
    throw data::DataError(QStringLiteral("El IVA de la línea ha de ser \"Aplicar IVA\" o \"Exenta IVA\""));
}

PartidaBaseFactura LeePartidaBase(TDMGeneral &dm, const QString &codigoIn)
{
    PartidaBaseFactura p;
    const QString codigo = codigoIn.trimmed();
    // As with an unknown code, a blank code or a closed table returns the empty record with
    // `existe` unset.
    if (codigo.isEmpty() || !dm.Partidas || !dm.Partidas->active())
        return p;
    data::Dataset &b = *dm.Partidas;
    data::CursorGuard keep(b);
    b.setFiltered(false);
    b.cancelRange();
    if (!b.locate(QStringLiteral("CODIGO"), {codigo}))
        return p;
    p.existe = true;
    p.codigo = b["CODIGO"].asString().trimmed();
    p.nombre = b["DENOMPRE"].asString();
    p.desc1 = b["DESC1"].asString();
    p.premob = b["PREMOB"].asFloat();
    p.premat = b["PREMAT"].asFloat();
    return p;
}

MaterialFactura LeeMaterialFactura(TDMGeneral &dm, const QString &codigo)
{
    MaterialFactura m;
    // The callback fills the record only when the row is found; otherwise just `existe` is set, to
    // false, and the rest keeps its defaults.
    m.existe = leeCodigo(dm.MaterialesAux, codigo, [&](data::Dataset &t) {
        m.codigo = t["CODI"].asString().trimmed();
        m.descripcion = t["DESCRIPCIO"].asString();
        m.pvp = t["PVP1"].asFloat();
        m.pcoste = t["PCOSTE"].asFloat();
    });
    return m;
}

ClienteFactura LeeClienteFactura(TDMGeneral &dm, const QString &codigo)
{
    ClienteFactura c;
    // Works like the material reader, on the clients' second dataset, so the client current in its
    // card is not moved.
    c.existe = leeCodigo(dm.ClientesAux, codigo, [&](data::Dataset &t) {
        c.nombre = t["NOM"].asString().trimmed();
        c.formaPago = t["FPAGO"].asString().trimmed();
        c.ivaDefecto = t["IVADEF"].asFloat();
    });
    return c;
}

// The single way from quantity and price to an amount. The column on screen and the invoice's sums
// both go through it, so they agree.
Currency TotalLinea(double cant, double pvp, int decPrecio)
{
    return ImporteLinea(cant, pvp, decPrecio);
}

SumasLineas SumaLineas(data::Dataset &lineas, int decPrecio)
{
    SumasLineas s;
    if (!lineas.active())
        return s;
    data::CursorGuard keep(lineas);
    for (lineas.first(); !lineas.eof(); lineas.next()) {
        const Currency t = TotalLinea(lineas["CANT"].asFloat(), lineas["PVP"].asFloat(), decPrecio);
        (lineaGravada(lineas["TIPLIN"].asString()) ? s.gravadas : s.exentas) += t;
        ++s.lineas;
    }
    return s;
}

// The order for a line added at the end: 5 when there are four, 1 when the table is closed. Ask
// for it before appending, while the count is still that of the existing lines.
double OrdenLineaNueva(data::Dataset &lineas)
{
    return lineas.active() ? lineas.recordCount() + 1 : 1;
}

// Puts a line just before the current one: inserting at 3 gives 2.999, which sorts after 2.
// Issuing turns the orders into whole numbers again.
double OrdenLineaInsertada(double ordActual)
{
    return ordActual - 0.001;
}

// Returns the first reason against issuing, or an empty text when there is none. `campo` gets a
// name for the place at fault and is left untouched when all is well, so the caller should test
// the text.
QString CompruebaFacturaDirecta(const FacturaDirecta &f, data::Dataset &lineas, QString *campo)
{
    auto refusa = [campo](const char *c, const QString &texto) {
        if (campo)
            *campo = QLatin1String(c);
        return texto;
    };
    if (!f.fecha.isValid())
        return refusa("fecha", QStringLiteral("La fecha de la factura no puede estar en blanco"));
    if (f.cliente.trimmed().isEmpty())
        return refusa("cliente", kFacturaSinCliente);
    if (!lineas.active() || lineas.isEmpty())
        return refusa("lineas", QStringLiteral("La factura no tiene ningún detalle"));
    return {};
}

FacturaEmitida EmiteFacturaDirecta(TDMGeneral &dm, const FacturaDirecta &f, data::Dataset &lineas, const QDate &hoy)
{
    // A line still being typed is posted first; otherwise the checks and the sums would miss it.
    if (lineas.editing())
        lineas.post();
    if (const QString no = CompruebaFacturaDirecta(f, lineas); !no.isEmpty())
        throw data::DataError(no);
    // Opened after the checks, so a refusal starts no write operation. An error in the issue skips
    // the commit below.
    data::WriteScope scope(QStringLiteral("Factura Directa"));
    FacturaEmitida out = emite(dm, f, lineas, hoy);
    scope.commit();
    // Other windows read the issued invoice from the invoices' current row.
    dm.Facturas->locate(kClave, {out.clave.numEmp, out.clave.serie, out.clave.numero});
    // The warning waits until the invoice is committed, so an open message does not hold up the
    // writes.
    if (!out.avisoVencimientos.isEmpty())
        data::prompt().warn(out.avisoVencimientos);
    return out;
}

bool CargaFacturaDirecta(TDMGeneral &dm, const ClaveFactura &clave, FacturaDirecta &f, data::Dataset &lineas)
{
    data::Dataset &aux = *dm.FacturasAux;
    {
        data::CursorGuard keep(aux);
        aux.setFiltered(false);
        aux.cancelRange();
        aux.setIndexFieldNames(kClave);
        // When the invoice is not found, neither the header nor the working lines have been
        // touched yet, so the window keeps what it had.
        if (!aux.findKey({clave.numEmp, clave.serie, clave.numero}))
            return false;
        // Starts from a blank header, so nothing of the invoice loaded before remains in fields
        // not read below.
        f = FacturaDirecta();
        f.clave = ClaveFactura{aux["NUMEMP"].asString(), aux["SERIE"].asString(), aux["NUMFAC"].asString()};
        // Remembers the key the invoice is stored under. At the next issue it is compared with the
        // current key to choose between rewriting and composing.
        f.guardada = f.clave;
        f.tipFact = aux["TIPFACT"].asString();
        f.fecha = aux.fieldByName(QStringLiteral("DATAFAC")).asDate();
        f.cliente = aux["CLIENFAC"].asString();
        f.nobra = aux["NOBRA"].asString();
        f.numPre = aux["NUMPRE"].asString();
        f.formaPago = aux["FORMAPAGO"].asString();
        f.referencia = aux["DENOMPRE"].asString();
        f.notas = aux["NOTAS"].asString();
        f.moneda = aux["MONEDA"].asString();
        f.valor = aux.fieldByName(QStringLiteral("VALOR")).asFloat();
        const FilaFactura fila = LeeFilaFactura(aux);
        f.p = fila.p;
        f.retIva = fila.lRetIva;
        f.aCuenta = fila.impActa;
        f.descACuenta = aux["DESCACTA"].asString();
    }
    data::ControlsGuard controls(lineas);
    // A memory table is emptied in one go; another kind of dataset has its rows deleted one by
    // one.
    if (auto *mem = dynamic_cast<data::MemTable *>(&lineas))
        mem->emptyTable();
    else
        data::deleteRows(lineas);
    data::Dataset &l = *dm.DetFraCli;
    data::CursorGuard keep(l);
    l.setFiltered(false);
    l.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC;ORD"));
    // Uses the key as read from the stored row, not as the caller wrote it.
    l.setRange({f.clave.numEmp, f.clave.serie, f.clave.numero});
    for (l.first(); !l.eof(); l.next()) {
        lineas.append();
        for (const char *campo : {"NOBRA", "SERIE", "NUMEMP", "NUMFAC", "TEXT", "CODIMAT", "TIPLIN"})
            lineas[campo].setValue(l[campo].asString());
        // The stored ORD is kept, so a line inserted later can take its place between two of
        // these.
        for (const char *campo : {"ORD", "CANT", "PCOST", "PVP"})
            lineas.fieldByName(QLatin1String(campo)).setAsFloat(l[campo].asFloat());
        const QDate d = l.fieldByName(QStringLiteral("DATA")).asDate();
        if (d.isValid())
            lineas.fieldByName(QStringLiteral("DATA")).setAsDateTime(d);
        lineas.post();
    }
    lineas.first();
    return true;
}

int CopiaPresupuestoEnLineas(const QString &carpetaObra, const QString &numPre, data::Dataset &lineas,
                             const QDate &hoy, const std::function<bool(const QString &)> &paso)
{
    data::Connection con(carpetaObra);
    data::Table codpre(con, QStringLiteral("CODPRE.DBF"), QStringLiteral("PresupFactura"));
    codpre.open();
    codpre.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    // One value for a four-field index: the range holds the whole budget, in the order of its tree
    // fields.
    codpre.setRange({numPre.trimmed()});
    // Settles a working line still in edit before other lines are appended.
    lineas.checkBrowseMode();
    int copiadas = 0;
    for (codpre.first(); !codpre.eof(); codpre.next()) {
        const int nivel = codpre["NIVEL"].asInteger();
        // Rows at level 0 or below are not copied, and the callback is not told of them.
        if (nivel <= 0)
            continue;
        const QString denom = codpre["DENOMPRE"].asString();
        // Called before the row is copied. When it answers false the copy stops, and the lines
        // copied so far stay and are counted.
        if (paso && !paso(denom.trimmed()))
            break;
        // The long description is preferred; the short name stands in when it is blank.
        const QString texto = codpre["DESC1"].asString().trimmed().isEmpty() ? denom : codpre["DESC1"].asString();
        const bool partida = nivel == 9;
        // Read before the append, since the new row would change the count it is based on.
        const double ord = OrdenLineaNueva(lineas);
        lineas.append();
        lineas.fieldByName(QStringLiteral("ORD")).setAsFloat(ord);
        lineas["TIPLIN"].setValue(QStringLiteral("I"));
        lineas["DATA"].setValue(hoy);
        lineas["TEXT"].setValue(texto);
        // Only level 9 rows carry a quantity and a price. Rows of other levels become lines of
        // text with neither.
        if (partida) {
            lineas.fieldByName(QStringLiteral("CANT")).setAsFloat(codpre["CANT"].asFloat());
            lineas.fieldByName(QStringLiteral("PVP"))
                .setAsFloat(works::PrecioUnitarioVenta(codpre["PREMOB"].asFloat(), codpre["MEDAUX"].asFloat(), 0, 2));
        }
        lineas.post();
        ++copiadas;
    }
    return copiadas;
}

// Gathers the data in steps and returns what it has when one fails: first the name from the
// register, then the folder, then the works' sheet and its budgets. So `existe` can be true with
// an empty folder and no budgets.
DatosObraFactura LeeDatosObraFactura(TDMGeneral &dm, const QString &nobraIn)
{
    DatosObraFactura d;
    const QString nobra = nobraIn.trimmed();
    if (nobra.isEmpty() || !dm.DenomObras || !dm.DenomObras->active())
        return d;
    data::Dataset &o = *dm.DenomObras;
    data::CursorGuard keep(o);
    o.setFiltered(false);
    o.cancelRange();
    if (!o.locate(QStringLiteral("NUMP"), {nobra}))
        return d;
    d.existe = true;
    d.denom = o["DENOM"].asString().trimmed();
    const QString ubicacion = o["UBICACION"].asString().trimmed();
    if (ubicacion.isEmpty())
        return d;
    const QString carpeta = core::RutaCarpetaObra(dm.CarpetaObras, ubicacion);
    // A location whose folder is not on this disk or not reachable ends the reading here, with
    // `carpeta` still empty.
    if (!QFileInfo(carpeta).isDir())
        return d;
    d.carpeta = carpeta;
    data::Connection conn(carpeta, dm.BravonettaGeneral->tipoConn());
    // The sheet is optional. Without it, or when it has no row, rates, client and holder keep
    // their defaults and the budgets are still read.
    if (conn.tableExists(QStringLiteral("FITPRE.DBF"))) {
        data::Table ficha(conn, QStringLiteral("FITPRE.DBF"), QStringLiteral("FichaObraFactura"));
        ficha.open();
        if (!ficha.isEmpty()) {
            ficha.first();
            d.benInd = ficha["BENIND"].asFloat();
            d.iva = ficha["IVA"].asFloat();
            d.garantia = ficha["GARANTIA"].asFloat();
            d.retIva = ficha["RETIVA"].asBoolean();
            d.cliente = ficha["CODICLI"].asString().trimmed();
            // Up to two holders, each as name - NIF, with blank names left out. Address and town
            // are added in any case, so the text has two to four lines.
            for (const auto &[nom, nif] : {std::pair{"NOM1", "NIF1"}, std::pair{"NOM2", "NIF2"}})
                if (!ficha[nom].asString().trimmed().isEmpty())
                    d.titular << ficha[nom].asString().trimmed() + QStringLiteral(" - ") + ficha[nif].asString().trimmed();
            d.titular << ficha["DIR"].asString().trimmed();
            d.titular << ficha["CP"].asString().trimmed() + QLatin1Char(' ') + ficha["POBLACIO"].asString().trimmed();
        }
    }
    // A missing, closed or empty configuration counts as false.
    const bool accBase = dm.Configuracion && dm.Configuracion->active() && !dm.Configuracion->isEmpty() &&
                         dm.Configuracion->fieldByName(QStringLiteral("ACCBASE")).asBoolean();
    // Budgets whose state is A are left out of the list offered.
    for (const works::ProyectoObra &p : works::LeeProyectosObra(carpeta, nobra, d.denom, accBase))
        if (p.estat.trimmed() != QLatin1String("A"))
            d.presupuestos.push_back({p.numpre, p.denompre});
    return d;
}

} // namespace sales
