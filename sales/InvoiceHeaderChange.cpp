#include "sales/InvoiceHeaderChange.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "sales/InvoiceCompose.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"

#include <QFileInfo>
#include <QVariantHash>
#include <memory>

namespace sales {

namespace {

// Fields of `ds` take the holder's values: (field of ds, field of the client) pairs.
void copiaCampos(data::Dataset &ds, const QVariantHash &cliente,
                 std::initializer_list<std::pair<const char *, const char *>> pares)
{
    for (const auto &[campo, delCliente] : pares)
        ds[campo].setValue(cliente.value(QLatin1String(delCliente)));
}

[[noreturn]] void refusa(const QString &text)
{
    data::prompt().error(text, data::caption::Error);
    data::Abort();
}

// The invoice as the file holds it: the dialog edits holder, date, payment method and notes
// straight into the row, so the row itself no longer tells what was stored.
struct Guardada {
    QString numEmp, serie, numero, cliente, tipo, nobra, numPre;
    bool bloqueada = false;
};

Guardada leeGuardada(TDMGeneral &dm)
{
    data::Dataset &f = *dm.Facturas;
    data::Dataset &aux = *dm.FacturasAux;
    data::CursorGuard keep(aux);
    aux.setFiltered(false);
    aux.cancelRange();
    aux.setIndexName(QString());
    const uint32_t recno = f.recNo();
    if (recno == 0 || !aux.bookmarkValid(recno))
        refusa(QStringLiteral("La factura ") + f["NUMFAC"].asString() + QLatin1Char('/') + f["SERIE"].asString() +
               QStringLiteral(" No Existe."));
    aux.gotoBookmark(recno);
    Guardada g;
    g.numEmp = aux["NUMEMP"].asString();
    g.serie = aux["SERIE"].asString();
    g.numero = aux["NUMFAC"].asString();
    g.cliente = aux["CLIENFAC"].asString().trimmed();
    g.tipo = aux["TIPFACT"].asString().trimmed();
    g.nobra = aux["NOBRA"].asString().trimmed();
    g.numPre = aux["NUMPRE"].asString().trimmed();
    g.bloqueada = aux.fieldByName(QStringLiteral("LCK")).asBoolean();
    return g;
}

// The invoice (company, series, number) of kind `tipo` is made of lines stored with it, whose
// sum is its gross. Certification and work-report invoices make their gross by their own
// rules, whatever lines they carry.
bool grossDeLineas(TDMGeneral &dm, const QString &tipo, const QString &numEmp, const QString &serie, const QString &numero)
{
    if (tipo == QLatin1String("C") || tipo == QLatin1String("A") || !dm.DetFraCli || !dm.DetFraCli->active())
        return false;
    data::Dataset &l = *dm.DetFraCli;
    data::CursorGuard keep(l);
    data::ControlsGuard controls(l);
    l.setFiltered(false);
    l.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC;ORD"));
    l.setRange({numEmp, serie, numero});
    return !l.isEmpty();
}

// The holder's data the invoice and the works card copy.
QVariantHash leeCliente(TDMGeneral &dm, const QString &codigo)
{
    data::Dataset &c = *dm.ClientesAux;
    data::CursorGuard keep(c);
    c.setFiltered(false);
    c.cancelRange();
    c.setIndexFieldNames(QStringLiteral("CODI"));
    if (!c.findKey({codigo}))
        refusa(QStringLiteral("El Cliente ") + codigo + QStringLiteral(" No Existe"));
    QVariantHash out;
    for (const char *f : {"CODI", "NOM", "CIF", "DIRECCIO", "CP", "POBLACIO", "TEL1", "TEL2", "MOVIL1", "EMAIL", "CONTACTO",
                          "NOM2", "NIF2"})
        out.insert(QLatin1String(f), c[f].asString());
    return out;
}

// The folder of the invoice's works, when the register has it and it is there; empty otherwise.
QString carpetaObra(TDMGeneral &dm, const QString &nobra)
{
    if (nobra.isEmpty() || !dm.DenomObras || !dm.DenomObras->active())
        return {};
    const QVariant ubicacion = dm.DenomObras->lookup(QStringLiteral("NUMP"), {nobra}, QStringLiteral("UBICACION"));
    if (ubicacion.isNull() || ubicacion.toString().trimmed().isEmpty())
        return {};
    const QString carpeta = core::RutaCarpetaObra(dm.CarpetaObras, ubicacion.toString());
    return QFileInfo(carpeta).isDir() ? carpeta : QString();
}

// Runs `work` with `ds` ranged on the invoice's stored key (in `orden`, whose leading fields
// are company, series and number). The cursor is put back afterwards.
void enClaveGuardada(data::Dataset &ds, const QString &orden, const Guardada &g, const std::function<void()> &work)
{
    data::CursorGuard keep(ds);
    data::ControlsGuard controls(ds);
    ds.setFiltered(false);
    ds.setIndexFieldNames(orden);
    ds.setRange({g.numEmp, g.serie, g.numero});
    for (int guard = ds.recordCount() + 1; !ds.isEmpty() && guard > 0; --guard) {
        ds.first();
        work();
    }
}

void renumeraLineas(TDMGeneral &dm, const Guardada &g, const QString &serie, const QString &numero)
{
    data::Dataset &l = *dm.DetFraCli;
    enClaveGuardada(l, QStringLiteral("NUMEMP;SERIE;NUMFAC;ORD"), g, [&] {
        data::rekeyRows(l, [&](data::Dataset &) {
            l["SERIE"].setValue(serie);
            l["NUMFAC"].setValue(numero);
        });
    });
}

// The invoice's entries (its charge and what was paid against it) follow the number; the
// charge's text names the new number.
void renumeraApuntes(TDMGeneral &dm, const Guardada &g, const QString &serie, const QString &numero)
{
    const QString antes = QStringLiteral("N/Fra. ") + g.numero + QLatin1Char('/') + g.serie;
    const QString ahora = QStringLiteral("N/Fra. ") + numero + QLatin1Char('/') + serie;
    data::Dataset &s = *dm.FacturasSaldos;
    enClaveGuardada(s, QStringLiteral("NUMEMP;SERIE;NUMFACT"), g, [&] {
        data::rekeyRows(s, [&](data::Dataset &) {
            s["SERIE"].setValue(serie);
            s["NUMFACT"].setValue(numero);
            const QString concepto = s["CONCEPTO"].asString();
            if (concepto.startsWith(antes))
                s["CONCEPTO"].setValue(ahora + concepto.mid(antes.size()));
        });
    });
}

// The work reports the invoice bills name it by its number: they follow it.
void renumeraPartes(TDMGeneral &dm, const Guardada &g, const QString &serie, const QString &numero)
{
    // A cursor of its own: the work-report rules on the module's cursors are not for this.
    data::Table p(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("PartesFacturados"));
    p.open();
    enClaveGuardada(p, QStringLiteral("NUMEMP;SERIE;NUMFACT;DATA"), g, [&] {
        data::rekeyRows(p, [&](data::Dataset &) {
            p["SERIE"].setValue(serie);
            p["NUMFACT"].setValue(numero);
        });
    });
}

// The due dates follow the number as they are, paid marks included; the invoice's save then
// makes them again under it, keeping what they held when their dates and amounts stay.
void renumeraVencimientos(TDMGeneral &dm, const Guardada &g, const QString &serie, const QString &numero)
{
    data::Dataset &v = *dm.VencimientosFacturaAux;
    enClaveGuardada(v, QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"), g, [&] {
        data::rekeyRows(v, [&](data::Dataset &) {
            v["SERIE"].setValue(serie);
            v["NUMFACT"].setValue(numero);
        });
    });
}

// The invoice's charge in the entries of holder `cliente` (invoice `numero`/`serie`): whether
// it is marked paid, and what it charges; and how many of the invoice's due dates are paid.
struct Cargo {
    bool existe = false, pagado = false;
    data::Currency debe;
    int vencimientosPagados = 0;
};

int vencimientosPagados(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numero)
{
    data::Dataset &v = *dm.VencimientosFacturaAux;
    data::CursorGuard keep(v);
    v.setFiltered(false);
    v.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"));
    v.setRange({numEmp, serie, numero});
    int n = 0;
    for (v.first(); !v.eof(); v.next())
        n += v.fieldByName(QStringLiteral("PAGAT")).asBoolean() ? 1 : 0;
    return n;
}

Cargo leeCargo(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numero, const QString &cliente)
{
    Cargo c;
    if (cliente.isEmpty())
        return c;
    data::Dataset &s = *dm.Saldos;
    data::CursorGuard keep(s);
    s.setFiltered(false);
    s.setIndexFieldNames(QStringLiteral("NUMEMP;TIPCUEN;CODI;DATAFAC"));
    s.setRange({numEmp, QStringLiteral("C"), cliente});
    for (s.first(); !s.eof(); s.next())
        if (s["NUMFACT"].asString() == numero && s["SERIE"].asString() == serie &&
            s.fieldByName(QStringLiteral("DEBSAL")).asCurrency().raw() != 0) {
            c.existe = true;
            c.pagado = s.fieldByName(QStringLiteral("PAGAT")).asBoolean();
            c.debe = s.fieldByName(QStringLiteral("DEBSAL")).asCurrency();
            break;
        }
    c.vencimientosPagados = vencimientosPagados(dm, numEmp, serie, numero);
    return c;
}

// The new holder's charge is marked paid when the old one was, for the same amount, and the
// due dates kept their paid marks.
void conservaCargoPagado(TDMGeneral &dm, const Cargo &antes, const QString &numEmp, const QString &serie,
                         const QString &numero, const QString &cliente)
{
    if (!antes.pagado || vencimientosPagados(dm, numEmp, serie, numero) < antes.vencimientosPagados)
        return;
    data::Dataset &s = *dm.Saldos;
    data::CursorGuard keep(s);
    s.setFiltered(false);
    s.setIndexFieldNames(QStringLiteral("NUMEMP;TIPCUEN;CODI;DATAFAC"));
    s.setRange({numEmp, QStringLiteral("C"), cliente});
    if (!s.locate(QStringLiteral("NUMEMP;NUMFACT;SERIE"), {numEmp, numero, serie}))
        return;
    if (s.fieldByName(QStringLiteral("DEBSAL")).asCurrency() != antes.debe || s.fieldByName(QStringLiteral("PAGAT")).asBoolean())
        return;
    s.edit();
    s.fieldByName(QStringLiteral("PAGAT")).setAsBoolean(true);
    s.post();
}

// The certification the invoice bills points at the invoice's new number.
void renumeraCertificacion(TDMGeneral &dm, const QString &carpeta, const Guardada &g, const QString &serie,
                           const QString &numero)
{
    data::Connection conn(carpeta, dm.BravonettaGeneral->tipoConn());
    if (!conn.tableExists(QStringLiteral("TABCERT.DBF")))
        return;
    data::Table cert(conn, QStringLiteral("TABCERT.DBF"), QStringLiteral("TabCert"));
    cert.open();
    cert.setIndexFieldNames(QStringLiteral("SERIEA;NUMFRAA"));
    for (int guard = cert.recordCount(); guard > 0 && cert.findKey({g.serie, g.numero}); --guard) {
        cert.edit();
        cert["SERIEA"].setValue(serie);
        cert["NUMFRAA"].setValue(numero);
        cert.post();
    }
}

} // namespace

// A stale charge of the new holder under the same number goes too: a holder owes an invoice once.
void QuitaCargosFactura(TDMGeneral &dm, const QString &numEmp, const QString &serie, const QString &numero,
                        const QStringList &clientes)
{
    data::Dataset &s = *dm.Saldos;
    data::CursorGuard keep(s);
    data::TagGuard<data::Dataset> quiet(s, 9);
    data::ControlsGuard controls(s);
    s.setFiltered(false);
    s.setIndexFieldNames(QStringLiteral("NUMEMP;TIPCUEN;CODI;DATAFAC"));
    for (const QString &cliente : clientes) {
        if (cliente.isEmpty())
            continue;
        s.setRange({numEmp, QStringLiteral("C"), cliente});
        for (int guard = s.recordCount() + 1; guard > 0; --guard) {
            bool borrado = false;
            for (s.first(); !s.eof(); s.next()) {
                if (s["NUMFACT"].asString() == numero && s["SERIE"].asString() == serie &&
                    s.fieldByName(QStringLiteral("DEBSAL")).asCurrency().raw() != 0) {
                    s.deleteRecord();
                    borrado = true;
                    break;
                }
            }
            if (!borrado)
                break;
        }
    }
}

namespace {

// The works card row of the invoice's budget takes the new holder.
void titularEnFichaObra(TDMGeneral &dm, const QString &carpeta, const Guardada &g, const QVariantHash &cli)
{
    data::Connection conn(carpeta, dm.BravonettaGeneral->tipoConn());
    if (!conn.tableExists(QStringLiteral("FITPRE.DBF")))
        return;
    data::Table ficha(conn, QStringLiteral("FITPRE.DBF"), QStringLiteral("FichaObraFactura"));
    ficha.open();
    if (!ficha.locate(QStringLiteral("NUMP;NUMERO"), {g.nobra, g.numPre.isEmpty() ? QStringLiteral("0001") : g.numPre}))
        return;
    auto v = [&](const char *f) { return cli.value(QLatin1String(f)).toString(); };
    ficha.edit();
    copiaCampos(ficha, cli,
                {{"CODICLI", "CODI"}, {"NOM1", "NOM"}, {"NIF1", "CIF"}, {"DIR", "DIRECCIO"}, {"CP", "CP"},
                 {"POBLACIO", "POBLACIO"}, {"TELEF1", "TEL1"}, {"EMAIL", "EMAIL"}});
    ficha["TELEF2"].setValue(v("TEL2").trimmed().isEmpty() ? v("MOVIL1") : v("TEL2"));
    ficha.post();
}

void guardaCabecera(TDMGeneral &dm, const DatosCabeceraFactura &d)
{
    data::Dataset &f = *dm.Facturas;
    // --- What the change needs, checked before anything is written. ---------------------
    const Guardada g = leeGuardada(dm);
    if (g.bloqueada)
        refusa(kFacturaBloqueada);
    const QString serie = d.serie.trimmed().isEmpty() ? g.serie : d.serie.trimmed();
    const QString numero = d.numero.trimmed().isEmpty() ? g.numero : core::PadZeros(d.numero.trimmed(), 6);
    const bool renumerada = serie != g.serie || numero != g.numero;
    if (renumerada && ExisteFactura(*dm.FacturasAux, g.numEmp, serie, numero))
        refusa(QStringLiteral("El Número de Factura YA Existe"));
    // The gross of an invoice made of lines is their sum: a typed one would leave its printed
    // lines adding up to another figure.
    if (grossDeLineas(dm, g.tipo, g.numEmp, g.serie, g.numero) &&
        RedondeaMoneda(d.bruto, 2) != RedondeaMoneda(f.fieldByName(QStringLiteral("IMPBRUT")).asCurrency(), 2))
        refusa(kBrutoDeLineas);
    try {
        FilaFactura fila;
        fila.impBrut = d.bruto;
        fila.basImp = d.base;
        fila.suplidos = d.suplidos;
        fila.impActa = d.aCuenta;
        fila.p = {d.dto, d.benInd, d.iva, d.ret, d.irpf};
        fila.lRetIva = d.retIva;
        CompruebaImportesCabenFactura(dm, fila, numero, serie);
    } catch (const data::DataError &e) {
        refusa(e.message());
    }
    const QString cliente = f["CLIENFAC"].asString().trimmed();
    const bool otroTitular = cliente != g.cliente;
    // An invoice is always someone's: its holder can be changed, not taken away.
    if (otroTitular && cliente.isEmpty())
        refusa(kFacturaSinCliente);
    const QVariantHash titular = cliente.isEmpty() ? QVariantHash() : leeCliente(dm, cliente);
    const Cargo cargo = otroTitular ? leeCargo(dm, g.numEmp, g.serie, g.numero, g.cliente) : Cargo();
    const bool certificacion = g.tipo == QLatin1String("C");
    const QString carpeta = (otroTitular || (renumerada && certificacion)) ? carpetaObra(dm, g.nobra) : QString();
    QString descFp;
    if (const QString fp = f["FORMAPAGO"].asString().trimmed(); !fp.isEmpty())
        descFp = dm.FormaPagoAux->lookup(QStringLiteral("CODIGO"), {fp}, QStringLiteral("DESC")).toString();

    // --- The change (all of it or nothing: the caller's write scope). ------------------------
    {
        if (renumerada) {
            renumeraLineas(dm, g, serie, numero);
            renumeraApuntes(dm, g, serie, numero);
            renumeraPartes(dm, g, serie, numero);
            renumeraVencimientos(dm, g, serie, numero);
            if (certificacion && !carpeta.isEmpty())
                renumeraCertificacion(dm, carpeta, g, serie, numero);
        }
        if (!f.editing())
            f.edit();
        f.fieldByName(QStringLiteral("LRETIVA")).setAsBoolean(d.retIva);
        f["SERIE"].setValue(serie);
        f["NUMFAC"].setValue(numero);
        f.fieldByName(QStringLiteral("IMPBRUT")).setAsCurrency(d.bruto);
        f.fieldByName(QStringLiteral("PORDTO")).setAsFloat(d.dto);
        f.fieldByName(QStringLiteral("BASIMP")).setAsCurrency(d.base);
        f.fieldByName(QStringLiteral("PORRET")).setAsFloat(d.ret);
        f.fieldByName(QStringLiteral("PORIVA")).setAsFloat(d.iva);
        f.fieldByName(QStringLiteral("PORBENIND")).setAsFloat(d.benInd);
        f["DESCACTA"].setValue(d.descACuenta);
        f.fieldByName(QStringLiteral("IMPACTA")).setAsCurrency(d.aCuenta);
        f["MONEDA"].setValue(d.moneda);
        f.fieldByName(QStringLiteral("VALOR")).setAsFloat(d.valor);
        f.fieldByName(QStringLiteral("EXENTAIVA")).setAsBoolean(d.exenta);
        f.fieldByName(QStringLiteral("PORIRPF")).setAsFloat(d.irpf);
        if (!descFp.trimmed().isEmpty())
            f["DESCFP"].setValue(descFp);
        if (!titular.isEmpty())
            copiaCampos(f, titular,
                        {{"NOMFACT", "NOM"}, {"NIFFACT", "CIF"}, {"DIRFACT", "DIRECCIO"}, {"CPFACT", "CP"},
                         {"POBFACT", "POBLACIO"}, {"TELFACT", "TEL1"}, {"CONTACTO", "CONTACTO"}, {"NOMCLI2", "NOM2"},
                         {"NIFCLI2", "NIF2"}});
        f.post();

        // The client entry: the new holder owes the invoice, the old one no longer does.
        if (otroTitular)
            QuitaCargosFactura(dm, g.numEmp, serie, numero, {g.cliente, cliente});
        GuardaApunteFactura(dm, f);
        if (otroTitular)
            conservaCargoPagado(dm, cargo, g.numEmp, serie, numero, cliente);
        // The due dates point at the entry as it is now.
        EnlazaVencimientosApunte(dm, f);
        if (otroTitular && !titular.isEmpty() && !carpeta.isEmpty())
            titularEnFichaObra(dm, carpeta, g, titular);
    }
}

} // namespace

DatosCabeceraFactura LeeCabeceraFactura(TDMGeneral &dm)
{
    data::Dataset &f = *dm.Facturas;
    DatosCabeceraFactura d;
    d.bruto = f.fieldByName(QStringLiteral("IMPBRUT")).asCurrency();
    d.aCuenta = f.fieldByName(QStringLiteral("IMPACTA")).asCurrency();
    d.base = f.fieldByName(QStringLiteral("BASIMP")).asCurrency();
    d.suplidos = f.fieldByName(QStringLiteral("SUPLIDOS")).asCurrency();
    d.descACuenta = f["DESCACTA"].asString();
    d.numero = f["NUMFAC"].asString();
    d.serie = f["SERIE"].asString();
    d.dto = f.fieldByName(QStringLiteral("PORDTO")).asFloat();
    d.benInd = f.fieldByName(QStringLiteral("PORBENIND")).asFloat();
    d.ret = f.fieldByName(QStringLiteral("PORRET")).asFloat();
    d.iva = f.fieldByName(QStringLiteral("PORIVA")).asFloat();
    d.irpf = f.fieldByName(QStringLiteral("PORIRPF")).asFloat();
    d.retIva = f.fieldByName(QStringLiteral("LRETIVA")).asBoolean();
    d.exenta = f.fieldByName(QStringLiteral("EXENTAIVA")).asBoolean();
    d.moneda = f["MONEDA"].asString();
    d.valor = f.fieldByName(QStringLiteral("VALOR")).asFloat();
    d.guardada = true;
    d.conLineas = grossDeLineas(dm, f["TIPFACT"].asString().trimmed(), f["NUMEMP"].asString(), d.serie, d.numero);
    return d;
}

void CompruebaFacturaModificable(TDMGeneral &dm)
{
    if (leeGuardada(dm).bloqueada)
        refusa(kFacturaBloqueada);
}

void GuardaCabeceraFactura(TDMGeneral &dm, const DatosCabeceraFactura &d)
{
    // A new number is checked free and saved under the invoices' lock, so that no other
    // workstation saves it meanwhile.
    // The scope ends after the lock is let go, when the lock's deferred writes are in the files.
    data::WriteScope scope(QStringLiteral("Cambio de datos de la factura"));
    try {
        ConBloqueoTabla(*dm.FacturasAux, [&] { guardaCabecera(dm, d); });
        scope.commit();
    } catch (...) {
        // A row still in edit was never written; it stays for the caller as a refusal leaves it.
        scope.rollback();
        for (data::Dataset *ds : std::initializer_list<data::Dataset *>{dm.Facturas, dm.FacturasAux, dm.DetFraCli, dm.Saldos})
            if (ds && ds->active() && !ds->editing())
                ds->refresh();
        throw;
    }
}

} // namespace sales
