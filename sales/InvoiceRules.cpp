#include "sales/InvoiceRules.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/DueDates.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceTotals.h"

#include <QDir>
#include <QFileInfo>

namespace sales {

namespace {

QString str(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asString();
}

Currency money(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asCurrency();
}

double num(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asFloat();
}

void set(data::Dataset &ds, const char *f, const QVariant &v)
{
    ds.fieldByName(QLatin1String(f)).setValue(v);
}

void setMoney(data::Dataset &ds, const char *f, Currency c)
{
    ds.fieldByName(QLatin1String(f)).setAsCurrency(c);
}

FilaFactura leeFila(data::Dataset &ds)
{
    FilaFactura f;
    f.impBrut = money(ds, "IMPBRUT");
    f.basImp = money(ds, "BASIMP");
    f.suplidos = money(ds, "SUPLIDOS");
    f.impActa = money(ds, "IMPACTA");
    f.p.dto = num(ds, "PORDTO");
    f.p.benInd = num(ds, "PORBENIND");
    f.p.iva = num(ds, "PORIVA");
    f.p.ret = num(ds, "PORRET");
    f.p.irpf = num(ds, "PORIRPF");
    f.lRetIva = ds.fieldByName(QStringLiteral("LRETIVA")).asBoolean();
    return f;
}

QString nombreObra(TDMGeneral &dm, const QString &nobra)
{
    if (nobra.isEmpty() || !dm.DenomObras || !dm.DenomObras->active())
        return {};
    return dm.DenomObras->lookup(QStringLiteral("NUMP"), {nobra}, QStringLiteral("DENOM")).toString().trimmed();
}

} // namespace

QString ConfigTexto(TDMGeneral &dm, const QString &field)
{
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return {};
    return c->fieldByName(field).asString();
}

double ConfigNumero(TDMGeneral &dm, const QString &field)
{
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return 0;
    return c->fieldByName(field).asFloat();
}

void FacturasNewRecord(TDMGeneral &dm, data::Dataset &ds)
{
    set(ds, "LCK", true);
    for (const char *f : {"BASIMP", "IMPBRUT", "SUPLIDOS", "IMPACTA", "PORRET", "PORDTO", "PORBENIND", "PORIVA", "PORIRPF"})
        set(ds, f, 0.0);
    set(ds, "MONEDA", QStringLiteral("EUR"));
    set(ds, "VALOR", 1.0);
    if (!ConfigTexto(dm, QStringLiteral("NUMNFC")).isEmpty()) {
        // A provisional value; EmiteFactura takes the definitive one under the lock.
        data::CursorGuard keep(*dm.FacturasAux);
        dm.FacturasAux->setFiltered(false);
        dm.FacturasAux->cancelRange();
        dm.FacturasAux->setIndexName(QStringLiteral("NUMNCF"));
        dm.FacturasAux->last();
        const int ultimo = dm.FacturasAux->isEmpty() ? 0 : dm.FacturasAux->fieldByName(QStringLiteral("NUMNCF")).asInteger();
        set(ds, "NUMNCF", ultimo + 1);
    }
}

void FacturasCalcFields(TDMGeneral &dm, data::Dataset &ds)
{
    const TotalesCalculados t = TotalesFacturaGuardada(leeFila(ds), dm.DecPrecio);
    setMoney(ds, "TOTBEN", t.totBen);
    setMoney(ds, "IMPDTO", t.impDto);
    setMoney(ds, "TOTIVA", t.totIva);
    setMoney(ds, "TOTRET", t.totRet);
    setMoney(ds, "TOTFACTURA", t.totFactura);
    setMoney(ds, "TOTAPAGAR", t.totAPagar);
    setMoney(ds, "IMPIRPF", t.impIrpf);
    set(ds, "LCKIM", ds.fieldByName(QStringLiteral("LCK")).asBoolean() ? 4 : 146);
    const QString denom = nombreObra(dm, str(ds, "NOBRA"));
    if (!denom.isEmpty())
        set(ds, "DENOM", denom);
}

void FacturasCliCalcFields(TDMGeneral &dm, data::Dataset &ds)
{
    const TotalesCalculados t = TotalesFacturaCliente(leeFila(ds), dm.DecPrecio);
    setMoney(ds, "TOTBEN", t.totBen);
    setMoney(ds, "TOTIVA", t.totIva);
    setMoney(ds, "TOTRET", t.totRet);
    setMoney(ds, "TOTFACTURA", t.totFactura);
    const QString denom = nombreObra(dm, str(ds, "NOBRA"));
    if (!denom.isEmpty())
        set(ds, "DENOM", denom);
}

void GeneraVencimientosFactura(TDMGeneral &dm, data::Dataset &ds)
{
    const QString fp = str(ds, "FORMAPAGO");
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
    descFp = str(ds, "DESCFP");
    const QString cliente = str(ds, "CLIENFAC");
    int diaPago = 0;
    if (!cliente.isEmpty())
        diaPago = dm.ClientesAux->lookup(QStringLiteral("CODI"), {cliente}, QStringLiteral("DIAPAGO")).toInt();

    const QString numEmp = str(ds, "NUMEMP");
    const QString serie = str(ds, "SERIE");
    const QString numFac = str(ds, "NUMFAC");
    const QDate fecha = ds.fieldByName(QStringLiteral("DATAFAC")).asDate();
    const Currency total = TotalesFacturaGuardada(leeFila(ds), dm.DecPrecio).totFactura;
    const Currency importe = plazos.numVtos > 0 ? total / double(plazos.numVtos) : Currency();
    const int apunte = dm.FacturasSaldos
                           ->lookup(QStringLiteral("NUMEMP;SERIE;NUMFACT"), {numEmp, serie, numFac}, QStringLiteral("NUMAP"))
                           .toInt();

    data::Dataset &v = *dm.VencimientosFacturaAux;
    data::CursorGuard keep(v);
    data::TagGuard<data::Dataset> noQuestion(v, -1);
    data::ControlsGuard controls(v);
    v.setFiltered(false);
    v.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT;DATAVTO"));
    v.setRange({numEmp, serie, numFac});
    data::deleteRows(v);
    for (const QDate &d : FechasVencimiento(fecha, plazos, diaPago)) {
        if (v.locate(QStringLiteral("DATAVTO"), {d}))
            v.edit();
        else
            v.append();
        set(v, "TIPCUEN", QStringLiteral("C"));
        set(v, "CODIPRO", cliente);
        set(v, "DATAFRA", fecha);
        set(v, "APUNT", apunte);
        set(v, "PAGAT", false);
        set(v, "NUMEMP", numEmp);
        set(v, "SERIE", serie);
        set(v, "NUMFACT", numFac);
        set(v, "DATAVTO", d);
        setMoney(v, "IMPORT", importe);
        set(v, "DESCRIP", descFp);
        v.post();
    }
}

void FacturasAfterPost(TDMGeneral &dm, data::Dataset &ds)
{
    GeneraVencimientosFactura(dm, ds);
}

void FacturasBeforeDelete(TDMGeneral &dm, data::Dataset &ds)
{
    if (ds.fieldByName(QStringLiteral("LCK")).asBoolean()) {
        data::prompt().error(QStringLiteral("No se puede borrar la Factura. Está Bloqueada."), data::caption::Error);
        data::Abort();
    }
    const QString numEmp = str(ds, "NUMEMP");
    const QString serie = str(ds, "SERIE");
    const QString numFac = str(ds, "NUMFAC");
    const QString cliente = str(ds, "CLIENFAC");

    // The client entry. Matching the company too: another company's invoice may carry the
    // same series and number.
    {
        data::Dataset &s = *dm.Saldos;
        data::CursorGuard keep(s);
        data::TagGuard<data::Dataset> onlyUnlink(s, -1);
        s.setFiltered(false);
        s.setIndexFieldNames(QStringLiteral("TIPCUEN;CODI;DATAFAC"));
        s.setRange({QStringLiteral("C"), cliente});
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
    const QString nobra = str(ds, "NOBRA");
    if (str(ds, "TIPFACT") == QLatin1String("C") && !nobra.isEmpty()) {
        const QString ubicacion =
            dm.DenomObras->lookup(QStringLiteral("NUMP"), {nobra}, QStringLiteral("UBICACION")).toString().trimmed();
        if (ubicacion.isEmpty())
            return;
        const QString carpeta = core::RutaCarpetaObra(dm.CarpetaObras, ubicacion);
        if (!QFileInfo(carpeta).isDir())
            return;
        data::Connection conn(carpeta, dm.BravonettaGeneral->tipoConn());
        if (!conn.tableExists(QStringLiteral("TABCERT.DBF")))
            return;
        data::Table cert(conn, QStringLiteral("TABCERT.DBF"), QStringLiteral("TabCert"));
        cert.open();
        cert.setIndexFieldNames(QStringLiteral("SERIEA;NUMFRAA"));
        if (cert.findKey({serie, numFac})) {
            cert.edit();
            set(cert, "SERIEA", QString());
            set(cert, "NUMFRAA", QString());
            set(cert, "EMIT", false);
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
    set(ds, "NUMVTO", row >= 0 ? row + 1 : 0);
}

void VencimientosFacturaAuxCalcFields(TDMGeneral &dm, data::Dataset &ds)
{
    const QString numFact = str(ds, "NUMFACT");
    const QString serie = str(ds, "SERIE");
    set(ds, "NUMEROFACT", numFact + QLatin1Char('/') + serie);
    data::Dataset &f = *dm.FacturasAux;
    const QVariantList key{str(ds, "NUMEMP"), serie, numFact};
    const QVariant nom = f.lookup(QStringLiteral("NUMEMP;SERIE;NUMFAC"), key, QStringLiteral("NOMFACT"));
    if (nom.isValid() && !nom.isNull()) {
        set(ds, "NOMCLIFAC", nom.toString().trimmed());
        set(ds, "CIFFACT", f.lookup(QStringLiteral("NUMEMP;SERIE;NUMFAC"), key, QStringLiteral("NIFFACT")).toString().trimmed());
    }
}

void GuardaApunteFactura(TDMGeneral &dm, data::Dataset &fac)
{
    const QString cliente = str(fac, "CLIENFAC");
    if (cliente.isEmpty())
        return;
    const QString numEmp = str(fac, "NUMEMP");
    const QString serie = str(fac, "SERIE");
    const QString numFac = str(fac, "NUMFAC");
    const TotalesCalculados t = TotalesFacturaGuardada(leeFila(fac), dm.DecPrecio);

    data::Dataset &s = *dm.Saldos;
    data::CursorGuard keep(s);
    s.setFiltered(false);
    s.setIndexFieldNames(QStringLiteral("NUMEMP;TIPCUEN;CODI;DATAFAC"));
    s.setRange({numEmp, QStringLiteral("C"), cliente});
    const bool existe = s.locate(QStringLiteral("NUMEMP;NUMFACT;SERIE"), {numEmp, numFac, serie});
    if (existe) {
        s.edit();
    } else {
        s.append();
        set(s, "TIPCUEN", QStringLiteral("C"));
        setMoney(s, "DEBSAL", Currency());
        setMoney(s, "HABSAL", Currency());
        set(s, "CODI", cliente);
        QString ref = nombreObra(dm, str(fac, "NOBRA"));
        if (str(fac, "NOBRA").isEmpty())
            ref = str(fac, "DENOMPRE");
        set(s, "CONCEPTO", QStringLiteral("N/Fra. ") + numFac + QLatin1Char('/') + serie + QStringLiteral(" - ") + ref);
        set(s, "NUMFACT", numFac);
        set(s, "SERIE", serie);
        set(s, "NUMEMP", numEmp);
    }
    set(s, "DATAFAC", fac.fieldByName(QStringLiteral("DATAFAC")).asDate());
    setMoney(s, "DEBSAL", t.totFactura);
    setMoney(s, "IMPORTE", money(fac, "BASIMP") + t.totBen);
    set(s, "IVA", num(fac, "PORIVA"));
    setMoney(s, "IMPORTEIVA", t.totIva);
    setMoney(s, "SUPLIDOS", money(fac, "SUPLIDOS"));
    set(s, "IMPORTIRPF", 0.0);
    set(s, "RETIRPF", 0.0);
    if (existe)
        s.post();
    else
        GuardaApunteNuevo(s, *dm.SaldosAux);
}

QString EmiteFactura(TDMGeneral &dm, const QDate &hoy)
{
    const bool ncf = !ConfigTexto(dm, QStringLiteral("NUMNFC")).isEmpty();
    return GuardaFacturaNueva(*dm.Facturas, *dm.FacturasAux, hoy, ncf);
}

} // namespace sales
