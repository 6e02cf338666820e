/*
 * Holds the rules that keep an invoice's calculated fields, due dates, client entry and lines in
 * step with its row. LeeFilaFactura gathers the stored amounts and percentages, and the totals,
 * due dates, entry and size checks are worked out from that one reading. After a post,
 * GeneraVencimientosFactura rebuilds the due dates, unless BaseVencimientosGuardada, called before
 * the post, shows that nothing they depend on has changed. GuardaApunteFactura then writes the
 * client entry and links the due dates to it. FacturasBeforeDelete undoes these links and rows.
 */
#include "sales/InvoiceRules.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/DueDates.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceTotals.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace sales {

namespace {

// An empty result stands for no works code, a works table that is not open, or a name not found;
// the calculated fields then leave DENOM alone.
QString nombreObra(TDMGeneral &dm, const QString &nobra)
{
    if (nobra.isEmpty() || !dm.DenomObras || !dm.DenomObras->active())
        return {};
    return dm.DenomObras->lookup(QStringLiteral("NUMP"), {nobra}, QStringLiteral("DENOM")).toString().trimmed();
}

} // namespace

// A missing, closed or empty configuration reads as an empty text, so callers can treat it as a
// setting left blank.
QString ConfigTexto(TDMGeneral &dm, const QString &field)
{
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return {};
    return c->fieldByName(field).asString();
}

// Gives 0 when there is no configuration row, so an unset value and a stored zero look the same to
// the caller.
double ConfigNumero(TDMGeneral &dm, const QString &field)
{
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return 0;
    return c->fieldByName(field).asFloat();
}

void FacturasNewRecord(TDMGeneral &dm, data::Dataset &ds)
{
    // A new invoice starts locked, and FacturasBeforeDelete refuses it until the lock is taken
    // off.
    ds["LCK"].setValue(true);
    for (const char *f : {"BASIMP", "IMPBRUT", "SUPLIDOS", "IMPACTA", "PORRET", "PORDTO", "PORBENIND", "PORIVA", "PORIRPF"})
        ds[f].setValue(0.0);
    ds["MONEDA"].setValue(QStringLiteral("EUR"));
    ds["VALOR"].setValue(1.0);
    // The voucher counter is proposed when the configuration field NUMNFC holds something, the
    // same test that EmiteFactura makes.
    if (!ConfigTexto(dm, QStringLiteral("NUMNFC")).isEmpty()) {
        // A provisional value; EmiteFactura takes the definitive one under the lock.
        data::CursorGuard keep(*dm.FacturasAux);
        dm.FacturasAux->setFiltered(false);
        dm.FacturasAux->cancelRange();
        dm.FacturasAux->setIndexName(QStringLiteral("NUMNCF"));
        // In NUMNCF order the last row holds the highest counter. An empty table counts as 0, so
        // the first value is 1.
        dm.FacturasAux->last();
        const int ultimo = dm.FacturasAux->isEmpty() ? 0 : dm.FacturasAux->fieldByName(QStringLiteral("NUMNCF")).asInteger();
        ds["NUMNCF"].setValue(ultimo + 1);
    }
}

void FacturasCalcFields(TDMGeneral &dm, data::Dataset &ds)
{
    const TotalesCalculados t = TotalesFacturaGuardada(LeeFilaFactura(ds), dm.DecPrecio);
    ds["TOTBEN"].setAsCurrency(t.totBen);
    ds["IMPDTO"].setAsCurrency(t.impDto);
    ds["TOTIVA"].setAsCurrency(t.totIva);
    ds["TOTRET"].setAsCurrency(t.totRet);
    ds["TOTFACTURA"].setAsCurrency(t.totFactura);
    ds["TOTAPAGAR"].setAsCurrency(t.totAPagar);
    ds["IMPIRPF"].setAsCurrency(t.impIrpf);
    ds["LCKIM"].setValue(ds.fieldByName(QStringLiteral("LCK")).asBoolean() ? 4 : 146);
    const QString denom = nombreObra(dm, ds["NOBRA"].asString());
    // DENOM keeps what it had when no works name is found.
    if (!denom.isEmpty())
        ds["DENOM"].setValue(denom);
}

void FacturasCliCalcFields(TDMGeneral &dm, data::Dataset &ds)
{
    // This view uses the client's own totals calculation and fills fewer fields than
    // FacturasCalcFields: no discount, IRPF or payable amount.
    const TotalesCalculados t = TotalesFacturaCliente(LeeFilaFactura(ds), dm.DecPrecio);
    ds["TOTBEN"].setAsCurrency(t.totBen);
    ds["TOTIVA"].setAsCurrency(t.totIva);
    ds["TOTRET"].setAsCurrency(t.totRet);
    ds["TOTFACTURA"].setAsCurrency(t.totFactura);
    const QString denom = nombreObra(dm, ds["NOBRA"].asString());
    if (!denom.isEmpty())
        ds["DENOM"].setValue(denom);
}

namespace {

// What a due date holds beyond what the invoice makes of it: whether it was paid, its receipt
// printed, the bank it goes through.
struct VencimientoGuardado {
    // Date and amount serve to recognise the same due date after a rebuild; the fields below them
    // are what is carried over.
    QDate fecha;
    Currency importe;
    bool pagado = false, impreso = false;
    QString banco;
};

// Reads the view in its current order, so the caller must set order and range first and call it
// before the rows are deleted.
QList<VencimientoGuardado> leeVencimientos(data::Dataset &v)
{
    QList<VencimientoGuardado> out;
    for (v.first(); !v.eof(); v.next())
        out.push_back({v.fieldByName(QStringLiteral("DATAVTO")).asDate(), v.fieldByName(QStringLiteral("IMPORT")).asCurrency(),
                       v.fieldByName(QStringLiteral("PAGAT")).asBoolean(), v.fieldByName(QStringLiteral("IMP")).asBoolean(),
                       v["BANC"].asString()});
    return out;
}

// The due dates just made (`v`, in date order) take over what the ones they replace (`antes`)
// held when they fall on the same dates for the same amounts: a new number or holder does not
// make a collected invoice unpaid. When they do not, a payment marked before is lost, and the
// user is told so.
void conservaCobros(data::Dataset &v, const QList<VencimientoGuardado> &antes, const QString &factura)
{
    // Adds up what was marked as paid, for the warning in case the marks cannot be carried over.
    Currency pagado;
    int pagados = 0;
    for (const VencimientoGuardado &a : antes)
        if (a.pagado) {
            pagado += a.importe;
            ++pagados;
        }
    // Old and new due dates must agree in count, then in date and amount place by place. If two of
    // 50.00 become 50.00 and 50.01, none of the marks is carried over. The equal count also keeps
    // i inside antes.
    bool iguales = v.recordCount() == antes.size();
    if (iguales) {
        int i = 0;
        for (v.first(); !v.eof() && iguales; v.next(), ++i)
            iguales = v.fieldByName(QStringLiteral("DATAVTO")).asDate() == antes[i].fecha &&
                      v.fieldByName(QStringLiteral("IMPORT")).asCurrency() == antes[i].importe;
    }
    if (iguales) {
        int i = 0;
        for (v.first(); !v.eof(); v.next(), ++i) {
            const VencimientoGuardado &a = antes[i];
            // A row with nothing to carry over is not written again.
            if (!a.pagado && !a.impreso && a.banco.isEmpty())
                continue;
            v.edit();
            v.fieldByName(QStringLiteral("PAGAT")).setAsBoolean(a.pagado);
            v.fieldByName(QStringLiteral("IMP")).setAsBoolean(a.impreso);
            v["BANC"].setValue(a.banco);
            v.post();
        }
        return;
    }
    // Without a lost payment there is no warning, even if printed marks or banks are gone.
    if (pagados == 0)
        return;
    const QString importe = data::FormatFloat(QStringLiteral("###,###,##0.00"), pagado.toDouble());
    data::prompt().warn(QStringLiteral("Los vencimientos de la factura ") + factura +
                        QStringLiteral(" han cambiado de fecha o de importe.\r\n") +
                        (pagados == 1 ? QStringLiteral("El vencimiento cobrado (") + importe +
                                            QStringLiteral(") ya no consta como pagado: márquelo de nuevo")
                                      : QString::number(pagados) + QStringLiteral(" vencimientos cobrados (") + importe +
                                            QStringLiteral(") ya no constan como pagados: márquelos de nuevo")) +
                        QStringLiteral(" en los vencimientos de la factura."));
}

// The largest and smallest amounts, in cents, that a numeric field of the table stores: a
// negative amount gives one of its places to the sign.
struct LimitesCampo {
    double maximo = 0, minimo = 0;
};

LimitesCampo limitesCampo(const data::Field &campo)
{
    // The field size counts the decimal point and the decimals. Size 10 with 2 decimals leaves 7
    // whole digits, so the largest amount is 9999999.99; the sign takes one digit and the smallest
    // is -999999.99.
    const int enteros = campo.size() - (campo.decimals() > 0 ? campo.decimals() + 1 : 0);
    return {std::pow(10.0, std::max(enteros, 0)) - 0.01, -(std::pow(10.0, std::max(enteros - 1, 0)) - 0.01)};
}

QString importeEnCifras(double importe)
{
    return data::FormatFloat(QStringLiteral("###,###,##0.00"), importe);
}

// The message of an amount `que` ("El total") of the document `de` ("de la factura 000001/2026")
// that its table cannot hold, naming the largest (or, negative, the smallest) that `quien`
// ("una factura") admits.
QString textoNoCabe(const QString &que, const QString &de, double importe, const LimitesCampo &l, const QString &quien,
                    const QString &final)
{
    // The limit quoted is the one that was passed: the smallest for a negative amount, the largest
    // otherwise.
    return que + QLatin1Char(' ') + de + QStringLiteral(" (") + importeEnCifras(importe) +
           QStringLiteral(") es demasiado grande: ") + quien + QStringLiteral(" admite como mucho ") +
           importeEnCifras(importe < 0 ? l.minimo : l.maximo) + QStringLiteral(". ") + final;
}

bool cabe(double importe, const LimitesCampo &l)
{
    // The two limits themselves still fit.
    return !(importe > l.maximo || importe < l.minimo);
}

} // namespace

void GeneraVencimientosFactura(TDMGeneral &dm, data::Dataset &ds)
{
    const QString fp = ds["FORMAPAGO"].asString();
    // Without a payment form nothing is rebuilt, and due dates already stored stay as they are. A
    // code not found below ends the same way.
    if (fp.isEmpty())
        return;
    PlazosPago plazos;
    QString descFp;
    {
        data::Dataset &formas = *dm.FormaPagoAux;
        data::CursorGuard keep(formas);
        formas.setFiltered(false);
        formas.cancelRange();
        formas.setIndexFieldNames(QStringLiteral("CODIGO"));
        if (!formas.findKey({fp}))
            return;
        plazos.numVtos = formas.fieldByName(QStringLiteral("NUMVTOS")).asInteger();
        plazos.diasIni = formas.fieldByName(QStringLiteral("DIASINI")).asInteger();
        plazos.dias = formas.fieldByName(QStringLiteral("DIAS")).asInteger();
        plazos.vtoMes = formas.fieldByName(QStringLiteral("VTOMES")).asBoolean();
    }
    descFp = ds["DESCFP"].asString();
    const QString cliente = ds["CLIENFAC"].asString();
    // The payment day stays 0 when the invoice has no client or the client has no day stored.
    int diaPago = 0;
    if (!cliente.isEmpty())
        diaPago = dm.ClientesAux->lookup(QStringLiteral("CODI"), {cliente}, QStringLiteral("DIAPAGO")).toInt();

    const QString numEmp = ds["NUMEMP"].asString();
    const QString serie = ds["SERIE"].asString();
    const QString numFac = ds["NUMFAC"].asString();
    const QDate fecha = ds.fieldByName(QStringLiteral("DATAFAC")).asDate();
    // What the client pays now, in cents: the last date takes what the others leave.
    const Currency total = CalculaImportesFactura(LeeFilaFactura(ds)).aPagar;
    const QList<QDate> fechas = FechasVencimiento(fecha, plazos, diaPago);
    // One amount is made for each date, so importes[i] belongs to fechas[i] in the loop below.
    const QVector<Currency> importes = ReparteEnCentimos(total, int(fechas.size()));
    // On a first save the client entry may not exist yet. The lookup then gives 0, and
    // EnlazaVencimientosApunte writes the real number afterwards.
    const int apunte = dm.FacturasSaldos
                           ->lookup(QStringLiteral("NUMEMP;SERIE;NUMFACT"), {numEmp, serie, numFac}, QStringLiteral("NUMAP"))
                           .toInt();

    data::Dataset &v = *dm.VencimientosFacturaAux;
    data::CursorGuard keep(v);
    data::TagGuard<data::Dataset> noQuestion(v, -1);
    data::ControlsGuard controls(v);
    v.setFiltered(false);
    v.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"));
    // The range limits the delete and the date search below to this invoice. Without it, due dates
    // of other invoices would be removed.
    v.setRange({numEmp, serie, numFac});
    // An amount the due dates' table cannot hold refuses the save whole, saying which.
    {
        // The sizes are checked before the old rows are deleted, so a refusal comes while they are
        // still in place.
        const LimitesCampo l = limitesCampo(v.fieldByName(QStringLiteral("IMPORT")));
        for (const Currency &c : importes)
            if (!cabe(c.toDouble(), l))
                throw data::DataError(textoNoCabe(QStringLiteral("El importe de un vencimiento"),
                                                  QStringLiteral("de la factura ") + numFac.trimmed() + QLatin1Char('/') +
                                                      serie.trimmed(),
                                                  c.toDouble(), l, QStringLiteral("un vencimiento"),
                                                  QStringLiteral("La factura no se ha guardado.")));
    }
    // The old due dates must be copied before the delete, because conservaCobros compares the new
    // ones with them.
    const QList<VencimientoGuardado> antes = leeVencimientos(v);
    data::deleteRows(v);
    for (qsizetype i = 0; i < fechas.size(); ++i) {
        const QDate &d = fechas[i];
        // Nothing to collect is no due date: a share of 0,00 (an invoice of nothing, or of
        // fewer cents than payments) is not made; the others still add up to the total.
        if (importes[i].raw() == 0)
            continue;
        // Two payments on one day are one due date for both amounts.
        Currency importe = importes[i];
        // If two shares of 50.00 fall on the same day, the first makes a row and the second finds
        // it and raises it to 100.00. The rows still add up to the total.
        if (v.locate(QStringLiteral("DATAVTO"), {d})) {
            importe += v.fieldByName(QStringLiteral("IMPORT")).asCurrency();
            v.edit();
        } else {
            v.append();
        }
        v["TIPCUEN"].setValue(QStringLiteral("C"));
        v["CODIPRO"].setValue(cliente);
        v["DATAFRA"].setValue(fecha);
        v["APUNT"].setValue(apunte);
        // Rows start unpaid; conservaCobros puts the mark back when dates and amounts have not
        // changed.
        v["PAGAT"].setValue(false);
        v["NUMEMP"].setValue(numEmp);
        v["SERIE"].setValue(serie);
        v["NUMFACT"].setValue(numFac);
        v["DATAVTO"].setValue(d);
        v["IMPORT"].setAsCurrency(importe);
        v["DESCRIP"].setValue(descFp);
        v.post();
    }
    // Runs while the range is still on this invoice and in date order, the same order in which
    // antes was read.
    conservaCobros(v, antes, numFac + QLatin1Char('/') + serie);
}

void FacturasAfterPost(TDMGeneral &dm, data::Dataset &ds)
{
    // This form compares nothing and rebuilds the due dates at every call.
    GeneraVencimientosFactura(dm, ds);
}

namespace {

BaseVencimientos baseDe(TDMGeneral &dm, const data::Dataset &r)
{
    BaseVencimientos b;
    // Marks a base that was really read; an empty one has to be told apart from a row with empty
    // fields.
    b.valida = true;
    // Texts are trimmed on both sides of the comparison, so padding does not pass for a change.
    b.numEmp = r["NUMEMP"].asString().trimmed();
    b.serie = r["SERIE"].asString().trimmed();
    b.numero = r["NUMFAC"].asString().trimmed();
    b.formaPago = r["FORMAPAGO"].asString().trimmed();
    b.cliente = r["CLIENFAC"].asString().trimmed();
    b.fecha = r["DATAFAC"].asDate();
    // The amount to pay stands for the amounts and percentages behind it: a change that leaves it
    // equal does not call for new due dates.
    b.total = CalculaImportesFactura(LeeFilaFactura(r)).aPagar;
    return b;
}

// Runs `work` with the invoice's due dates as the view of VencimientosFacturaAux.
void enVencimientos(TDMGeneral &dm, const BaseVencimientos &b, const std::function<void(data::Dataset &)> &work)
{
    data::Dataset &v = *dm.VencimientosFacturaAux;
    // The guard puts the cursor back when work ends or throws, so callers may use the view inside
    // the callback but not after it.
    data::CursorGuard keep(v);
    data::ControlsGuard controls(v);
    v.setFiltered(false);
    v.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"));
    v.setRange({b.numEmp, b.serie, b.numero});
    work(v);
}

} // namespace

BaseVencimientos BaseVencimientosGuardada(TDMGeneral &dm, data::Dataset &ds)
{
    // An invoice being inserted has no earlier version, so the empty base makes FacturasAfterPost
    // build the due dates.
    if (ds.state() != data::DatasetState::Edit || ds.recNo() == 0)
        return {};
    data::Dataset &aux = *dm.FacturasAux;
    data::CursorGuard keep(aux);
    // Filter, range and index are taken off so that the record number can be reached whatever view
    // the cursor had.
    aux.setFiltered(false);
    aux.cancelRange();
    aux.setIndexName(QString());
    if (!aux.bookmarkValid(ds.recNo()))
        return {};
    // The second cursor reads the row as stored, while ds already holds the values being edited.
    // This works before the post; afterwards both would show the same.
    aux.gotoBookmark(ds.recNo());
    return baseDe(dm, aux);
}

void FacturasAfterPost(TDMGeneral &dm, data::Dataset &ds, const BaseVencimientos &antes)
{
    const BaseVencimientos ahora = baseDe(dm, ds);
    // With an equal base the existing rows are left untouched, along with payments marked and
    // amounts changed by hand. If the invoice has no due dates they are made all the same.
    if (antes.valida && antes == ahora) {
        bool tiene = false;
        enVencimientos(dm, ahora, [&](data::Dataset &v) { tiene = !v.isEmpty(); });
        if (tiene)
            return;
    }
    GeneraVencimientosFactura(dm, ds);
}

void EnlazaVencimientosApunte(TDMGeneral &dm, data::Dataset &factura)
{
    // Takes the entry number from the stored client entry; without one the due dates are given 0.
    const BaseVencimientos b = baseDe(dm, factura);
    EnlazaVencimientosApunte(dm, factura,
                             dm.FacturasSaldos
                                 ->lookup(QStringLiteral("NUMEMP;SERIE;NUMFACT"), {b.numEmp, b.serie, b.numero},
                                          QStringLiteral("NUMAP"))
                                 .toInt());
}

void EnlazaVencimientosApunte(TDMGeneral &dm, data::Dataset &factura, int apunte)
{
    const BaseVencimientos b = baseDe(dm, factura);
    enVencimientos(dm, b, [&](data::Dataset &v) {
        for (v.first(); !v.eof(); v.next()) {
            // Rows that already carry the number are not written. APUNT is not part of the order,
            // so changing it does not move the row during the walk.
            if (v["APUNT"].asInteger() == apunte)
                continue;
            v.edit();
            v["APUNT"].setValue(apunte);
            v.post();
        }
    });
}

void FacturasBeforeDelete(TDMGeneral &dm, data::Dataset &ds)
{
    // The lock is tested before any linked row is touched, so a refused invoice keeps its entry,
    // lines and due dates.
    if (ds.fieldByName(QStringLiteral("LCK")).asBoolean()) {
        data::prompt().error(QStringLiteral("No se puede borrar la Factura. Está Bloqueada."), data::caption::Error);
        data::Abort();
    }
    const QString numEmp = ds["NUMEMP"].asString();
    const QString serie = ds["SERIE"].asString();
    const QString numFac = ds["NUMFAC"].asString();
    const QString cliente = ds["CLIENFAC"].asString();

    // The client entry. Matching the company too: another company's invoice may carry the
    // same series and number.
    {
        data::Dataset &s = *dm.Saldos;
        data::CursorGuard keep(s);
        data::TagGuard<data::Dataset> onlyUnlink(s, -1);
        s.setFiltered(false);
        s.setIndexFieldNames(QStringLiteral("TIPCUEN;CODI;DATAFAC"));
        s.setRange({QStringLiteral("C"), cliente});
        // The range narrows the search to this client; an invoice without an entry has nothing to
        // remove here.
        if (s.locate(QStringLiteral("NUMFACT;SERIE;NUMEMP"), {numFac, serie, numEmp}))
            s.deleteRecord();
    }
    // The lines.
    {
        data::Dataset &l = *dm.DetFraCli;
        data::CursorGuard keep(l);
        data::ControlsGuard controls(l);
        l.setFiltered(false);
        l.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC;ORD"));
        // The range must be on before the rows are deleted, since the delete takes the whole view.
        l.setRange({numEmp, serie, numFac});
        data::deleteRows(l);
    }
    // Its due dates: receipts of an invoice that no longer exists must not stay to be
    // collected.
    {
        data::Dataset &v = *dm.VencimientosFacturaAux;
        data::CursorGuard keep(v);
        data::TagGuard<data::Dataset> noQuestion(v, -1);
        data::ControlsGuard controls(v);
        v.setFiltered(false);
        v.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"));
        v.setRange({numEmp, serie, numFac});
        data::deleteRows(v);
    }
    // The certification it was issued from becomes free for a new issue.
    const QString nobra = ds["NOBRA"].asString();
    // This is the last step, so the early returns below skip nothing else: an invoice whose works
    // have no location, folder or certification table can still be deleted.
    if (ds["TIPFACT"].asString() == QLatin1String("C") && !nobra.isEmpty()) {
        const QString ubicacion =
            dm.DenomObras->lookup(QStringLiteral("NUMP"), {nobra}, QStringLiteral("UBICACION")).toString().trimmed();
        if (ubicacion.isEmpty())
            return;
        const QString carpeta = core::RutaCarpetaObra(dm.CarpetaObras, ubicacion);
        if (!QFileInfo(carpeta).isDir())
            return;
        // Certifications are kept in a table inside the folder of the works, so that folder needs
        // a connection of its own, of the same type as the general one.
        data::Connection conn(carpeta, dm.BravonettaGeneral->tipoConn());
        if (!conn.tableExists(QStringLiteral("TABCERT.DBF")))
            return;
        data::Table cert(conn, QStringLiteral("TABCERT.DBF"), QStringLiteral("TabCert"));
        cert.open();
        cert.setIndexFieldNames(QStringLiteral("SERIEA;NUMFRAA"));
        // The row is released when it names this series and number; a certification linked to
        // another invoice is not found and stays issued.
        if (cert.findKey({serie, numFac})) {
            cert.edit();
            cert["SERIEA"].setValue(QString());
            cert["NUMFRAA"].setValue(QString());
            cert["EMIT"].setValue(false);
            cert.post();
        }
        cert.close();
    }
}

void VencimientosFacturaCalcFields(TDMGeneral &, data::Dataset &ds)
{
    // Position among the invoice's due dates in date order: the view is the invoice's
    // due dates (detail of the invoice) in that order.
    const int row = ds.currentViewRow();
    // Rows are counted from 0, so the third one, row 2, shows as 3. A row outside the view has a
    // negative position and shows 0.
    ds["NUMVTO"].setValue(row >= 0 ? row + 1 : 0);
}

void VencimientosFacturaAuxCalcFields(TDMGeneral &dm, data::Dataset &ds)
{
    const QString numFact = ds["NUMFACT"].asString();
    const QString serie = ds["SERIE"].asString();
    // Number first, then series: 000012/2026.
    ds["NUMEROFACT"].setValue(numFact + QLatin1Char('/') + serie);
    data::Dataset &f = *dm.FacturasAux;
    const QVariantList key{ds["NUMEMP"].asString(), serie, numFact};
    const QVariant nom = f.lookup(QStringLiteral("NUMEMP;SERIE;NUMFAC"), key, QStringLiteral("NOMFACT"));
    // When the invoice is not found both fields are left as they are, and the second lookup is not
    // made.
    if (nom.isValid() && !nom.isNull()) {
        ds["NOMCLIFAC"].setValue(nom.toString().trimmed());
        ds["CIFFACT"].setValue(
            f.lookup(QStringLiteral("NUMEMP;SERIE;NUMFAC"), key, QStringLiteral("NIFFACT")).toString().trimmed());
    }
}

void GuardaApunteFactura(TDMGeneral &dm, data::Dataset &fac)
{
    const QString cliente = fac["CLIENFAC"].asString();
    // Without a client there is no account to charge, so no entry is written.
    if (cliente.isEmpty())
        return;
    const QString numEmp = fac["NUMEMP"].asString();
    const QString serie = fac["SERIE"].asString();
    const QString numFac = fac["NUMFAC"].asString();

    data::Dataset &s = *dm.Saldos;
    data::CursorGuard keep(s);
    s.setFiltered(false);
    s.setIndexFieldNames(QStringLiteral("NUMEMP;TIPCUEN;CODI;DATAFAC"));
    s.setRange({numEmp, QStringLiteral("C"), cliente});
    // Decides between correcting the existing entry and adding a new one, so saving an invoice
    // again does not charge the client twice.
    const bool existe = s.locate(QStringLiteral("NUMEMP;NUMFACT;SERIE"), {numEmp, numFac, serie});
    if (existe) {
        s.edit();
    } else {
        // Account, concept and invoice key are written when the entry is created; a later save
        // changes the date and the amounts and leaves the concept alone.
        s.append();
        s["TIPCUEN"].setValue(QStringLiteral("C"));
        s["DEBSAL"].setAsCurrency(Currency());
        s["HABSAL"].setAsCurrency(Currency());
        s["CODI"].setValue(cliente);
        // The concept ends with the name of the works, or with the invoice's DENOMPRE when it has
        // no works code: "N/Fra. 000012/2026 - " and then that text.
        QString ref = nombreObra(dm, fac["NOBRA"].asString());
        if (fac["NOBRA"].asString().isEmpty())
            ref = fac["DENOMPRE"].asString();
        s["CONCEPTO"].setValue(QStringLiteral("N/Fra. ") + numFac + QLatin1Char('/') + serie + QStringLiteral(" - ")
                               + ref);
        s["NUMFACT"].setValue(numFac);
        s["SERIE"].setValue(serie);
        s["NUMEMP"].setValue(numEmp);
    }
    s["DATAFAC"].setValue(fac.fieldByName(QStringLiteral("DATAFAC")).asDate());
    // The amounts have to be in the row before either post below.
    ImportesApunteFactura(s, fac);
    int apunte = 0;
    // An existing entry keeps its number. A new one gets it from GuardaApunteNuevo, which also
    // posts the row, so there is no separate post in that branch.
    if (existe) {
        s.post();
        apunte = s.fieldByName(QStringLiteral("NUMAP")).asInteger();
    } else {
        apunte = GuardaApunteNuevo(s, *dm.SaldosAux);
    }
    // The due dates written before the entry point at it, in the same write.
    EnlazaVencimientosApunte(dm, fac, apunte);
}

void ImportesApunteFactura(data::Dataset &s, const data::Dataset &fac)
{
    // Works from the stored percentages and amounts, the same source as the due dates, so that
    // entry and receipts agree.
    const FilaFactura fila = LeeFilaFactura(fac);
    const ImportesFactura i = CalculaImportesFactura(fila);
    // The debit is the invoice's total; a guarantee retention kept out of what is paid now is
    // booked as the entry's retention, so that the entry's total is what the due dates ask.
    // One that came off the base is already out of the entry's base.
    s.fieldByName(QStringLiteral("DEBSAL")).setAsCurrency(i.total);
    s.fieldByName(QStringLiteral("IMPORTE")).setAsCurrency(i.base);
    s.fieldByName(QStringLiteral("IVA")).setAsFloat(fila.p.iva);
    s.fieldByName(QStringLiteral("IMPORTEIVA")).setAsCurrency(i.iva);
    s.fieldByName(QStringLiteral("SUPLIDOS")).setAsCurrency(i.suplidos);
    s.fieldByName(QStringLiteral("RETIRPF")).setAsFloat(fila.p.irpf);
    s.fieldByName(QStringLiteral("IMPORTIRPF")).setAsCurrency(i.irpf);
    // Percentage and amount follow the same flag. With a retention of 50.00, the entry shows 50.00
    // when lRetIva is false and 0 when it is true, and then the percentage is 0 as well.
    s.fieldByName(QStringLiteral("RETGAR")).setAsFloat(fila.lRetIva ? 0.0 : fila.p.ret);
    s.fieldByName(QStringLiteral("IMPORTRET")).setAsCurrency(fila.lRetIva ? Currency() : i.retencion);
}

QString EmiteFactura(TDMGeneral &dm, const QDate &hoy)
{
    // Tells the save whether to take a definitive counter, which replaces the one
    // FacturasNewRecord proposed.
    const bool ncf = !ConfigTexto(dm, QStringLiteral("NUMNFC")).isEmpty();
    return GuardaFacturaNueva(*dm.Facturas, *dm.FacturasAux, hoy, ncf);
}

void CompruebaImportesCabenFactura(TDMGeneral &dm, const data::Dataset &factura)
{
    // Reads the row as it stands in the dataset; the other form serves callers that have the
    // amounts but no row yet.
    CompruebaImportesCabenFactura(dm, LeeFilaFactura(factura), factura["NUMFAC"].asString(), factura["SERIE"].asString());
}

void CompruebaImportesCabenFactura(TDMGeneral &dm, const FilaFactura &fila, const QString &numero, const QString &serie)
{
    // The amounts are worked out here as they will be for the entry, so one that is too large is
    // found before anything is written.
    const ImportesFactura i = CalculaImportesFactura(fila);
    const data::Dataset *facturas = dm.Facturas;
    const data::Dataset *apunte = dm.Saldos;
    // Each amount with the fields it is stored in: the invoice's own and its client entry's.
    const struct {
        const char *que;
        Currency importe;
        // A null name means that the amount is not stored in that table. The base appears twice
        // because the invoice stores its own BASIMP while the entry stores the calculated one.
        const char *campoFactura, *campoApunte;
    } importes[] = {
        {"El importe bruto", fila.impBrut, "IMPBRUT", nullptr},
        {"El importe a cuenta", fila.impActa, "IMPACTA", nullptr},
        {"La base imponible", fila.basImp, "BASIMP", nullptr},
        {"La base imponible", i.base, nullptr, "IMPORTE"},
        {"El IVA", i.iva, nullptr, "IMPORTEIVA"},
        {"Los suplidos", fila.suplidos, "SUPLIDOS", "SUPLIDOS"},
        {"La retención de IRPF", i.irpf, nullptr, "IMPORTIRPF"},
        {"La retención", i.retencion, nullptr, "IMPORTRET"},
        {"El total", i.total, nullptr, "DEBSAL"},
    };
    const QString de = QStringLiteral("de la factura ") + numero.trimmed() + QLatin1Char('/') + serie.trimmed();
    for (const auto &x : importes) {
        for (const char *campo : {x.campoFactura, x.campoApunte}) {
            if (!campo)
                continue;
            const data::Dataset *tabla = campo == x.campoFactura ? facturas : apunte;
            const data::Field *f = tabla ? tabla->findField(QLatin1String(campo)) : nullptr;
            // A table or field that is not there sets no limit, so the amount passes.
            if (!f)
                continue;
            const LimitesCampo l = limitesCampo(*f);
            // The first amount that does not fit stops the check, and the message names that one.
            if (!cabe(x.importe.toDouble(), l))
                throw data::DataError(textoNoCabe(QString::fromUtf8(x.que), de, x.importe.toDouble(), l,
                                                  QStringLiteral("una factura"),
                                                  QStringLiteral("La factura no se ha guardado.")));
        }
    }
}

void CompruebaCifraLineaCabe(const data::Field &destino, double valor, const QString &que, int numero)
{
    // The limits come from the field the figure will be stored in, so they follow its declared
    // size and decimals. The line number is used in the message alone.
    const LimitesCampo l = limitesCampo(destino);
    if (!cabe(valor, l))
        throw data::DataError(textoNoCabe(que, QStringLiteral("de la línea ") + QString::number(numero), valor, l,
                                          QStringLiteral("una línea de factura"), QStringLiteral("La línea no se ha guardado.")));
}

// Takes the row the dataset stands on and changes nothing in it. A percentage or amount added to
// FilaFactura has to be read here too, or the calculations would work with its default.
FilaFactura LeeFilaFactura(const data::Dataset &factura)
{
    FilaFactura f;
    f.impBrut = factura["IMPBRUT"].asCurrency();
    f.basImp = factura["BASIMP"].asCurrency();
    f.suplidos = factura["SUPLIDOS"].asCurrency();
    f.impActa = factura["IMPACTA"].asCurrency();
    f.p.dto = factura["PORDTO"].asFloat();
    f.p.benInd = factura["PORBENIND"].asFloat();
    f.p.iva = factura["PORIVA"].asFloat();
    f.p.ret = factura["PORRET"].asFloat();
    f.p.irpf = factura["PORIRPF"].asFloat();
    // Tells how the guarantee retention is treated; ImportesApunteFactura uses it to decide
    // whether the entry shows one.
    f.lRetIva = factura["LRETIVA"].asBoolean();
    return f;
}

} // namespace sales
