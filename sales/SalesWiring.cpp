/*
 * Connects the sales rules to the shared data module: it declares calculated and lookup fields,
 * hooks the rule functions to the events of the module's tables, sets how fields are displayed,
 * and puts the sales functions in the global services object. From then on control comes from
 * outside, as a table event or a service call runs a small lambda that hands over to the rule.
 * Fields are declared before their display settings, since the helpers ignore names they do not
 * find. When the module is destroyed, the services tied to it are emptied.
 */
#include "sales/SalesWiring.h"

#include "core/TDMGeneral.h"
#include "data/Currency.h"
#include "data/Table.h"
#include "core/Servicios.h"
#include "sales/ClientPrices.h"
#include "sales/ClientRules.h"
#include "sales/InvoiceCompose.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceOfReports.h"
#include "sales/InvoiceRules.h"
#include "sales/LedgerRules.h"
#include "sales/ReferenceRules.h"

#include <memory>
#include <utility>

namespace sales {

namespace {

using data::FieldType;

// Marks the named fields as currency and gives them one format. A name the dataset lacks is passed
// over without an error, so one list can serve several tables, but a misspelt or not yet declared
// field just stays unformatted.
void money(data::Dataset &ds, std::initializer_list<const char *> fields, const QString &format = data::kMoneyFormat)
{
    for (const char *f : fields)
        if (data::Field *fld = ds.findField(QLatin1String(f))) {
            fld->setCurrency(true);
            fld->setDisplayFormat(format);
        }
}

// Sets only the mask and leaves the currency flag alone, for percentages and counts; missing names
// are passed over as in money.
void format(data::Dataset &ds, std::initializer_list<const char *> fields, const QString &fmt)
{
    for (const char *f : fields)
        if (data::Field *fld = ds.findField(QLatin1String(f)))
            fld->setDisplayFormat(fmt);
}

void label(data::Dataset &ds, const char *field, const QString &text)
{
    if (data::Field *f = ds.findField(QLatin1String(field)))
        f->setDisplayLabel(text);
}

// Adds the calculated totals for the onCalcFields handlers to fill. TOTFACTURA stands for the
// whole set: if it is there, nothing is added, so it must not be declared separately beforehand.
// With `completo` nine fields are declared; without it five, leaving out LCKIM, IMPDTO, TOTAPAGAR
// and IMPIRPF.
void declaraTotalesFactura(data::Dataset &ds, bool completo)
{
    if (ds.findField(QStringLiteral("TOTFACTURA")))
        return;
    if (completo)
        ds.addCalcField(QStringLiteral("LCKIM"), FieldType::Integer);
    ds.addCalcField(QStringLiteral("DENOM"), FieldType::String, 80);
    ds.addCalcField(QStringLiteral("TOTBEN"), FieldType::Currency);
    if (completo)
        ds.addCalcField(QStringLiteral("IMPDTO"), FieldType::Currency);
    ds.addCalcField(QStringLiteral("TOTIVA"), FieldType::Currency);
    ds.addCalcField(QStringLiteral("TOTRET"), FieldType::Currency);
    ds.addCalcField(QStringLiteral("TOTFACTURA"), FieldType::Currency);
    if (completo) {
        ds.addCalcField(QStringLiteral("TOTAPAGAR"), FieldType::Currency);
        ds.addCalcField(QStringLiteral("IMPIRPF"), FieldType::Currency);
    }
}

} // namespace

// Call it once for each module, with its tables already created. Field declarations are skipped
// when the field exists, but handlers are added with +=, so a second call would make them run
// twice.
void WireGeneral(TDMGeneral &dm)
{
    TDMGeneral *g = &dm;

    // --- Invoices and their due dates ---------------------------------------------------
    declaraTotalesFactura(*dm.Facturas, true);
    // The key lists pair up by position, so NUMFAC here is matched with NUMFACT in FacturasSaldos;
    // P then shows that row's PAGAT.
    if (!dm.Facturas->findField(QStringLiteral("P")))
        dm.Facturas->addLookupField(QStringLiteral("P"), FieldType::Boolean, 0, QStringLiteral("NUMEMP;NUMFAC;SERIE"),
                                    *dm.FacturasSaldos, QStringLiteral("NUMEMP;NUMFACT;SERIE"), QStringLiteral("PAGAT"));
    // Takes COLOR from the ConfiguracionAux row whose NUMERO equals the invoice's NUMEMP.
    if (!dm.Facturas->findField(QStringLiteral("COLOR")))
        dm.Facturas->addLookupField(QStringLiteral("COLOR"), FieldType::Integer, 0, QStringLiteral("NUMEMP"),
                                    *dm.ConfiguracionAux, QStringLiteral("NUMERO"), QStringLiteral("COLOR"));
    dm.Facturas->onNewRecord += [g](data::Dataset &ds) { FacturasNewRecord(*g, ds); };
    dm.Facturas->onCalcFields += [g](data::Dataset &ds) { FacturasCalcFields(*g, ds); };
    // What the due dates come from, as stored before each save: a save that leaves it alone
    // leaves the due dates (and their paid marks) alone.
    auto antes = std::make_shared<BaseVencimientos>();
    // An amount the invoice's fields or its entry's cannot hold stops the save before its first
    // row is written, whichever window issues or changes it, with the amount in figures.
    dm.Facturas->beforePost += [g](data::Dataset &ds) { CompruebaImportesCabenFactura(*g, ds); };
    // Has to run before the save, while the stored values can still be read. It is added after the
    // amount check, so a save refused there takes no snapshot.
    dm.Facturas->beforePost += [g, antes](data::Dataset &ds) { *antes = BaseVencimientosGuardada(*g, ds); };
    dm.Facturas->afterPost += [g, antes](data::Dataset &ds) {
        // Emptied as it is taken, so the values of one save cannot be mistaken for those of the
        // next.
        const BaseVencimientos a = std::exchange(*antes, BaseVencimientos());
        FacturasAfterPost(*g, ds, a);
    };
    dm.Facturas->beforeDelete += [g](data::Dataset &ds) { FacturasBeforeDelete(*g, ds); };

    // FacturasCli gets the short set, which is why its money list below has no IMPDTO, TOTAPAGAR
    // or IMPIRPF.
    declaraTotalesFactura(*dm.FacturasCli, false);
    dm.FacturasCli->onCalcFields += [g](data::Dataset &ds) { FacturasCliCalcFields(*g, ds); };

    if (!dm.VencimientosFactura->findField(QStringLiteral("NUMVTO")))
        dm.VencimientosFactura->addCalcField(QStringLiteral("NUMVTO"), FieldType::Integer);
    dm.VencimientosFactura->onCalcFields += [g](data::Dataset &ds) { VencimientosFacturaCalcFields(*g, ds); };
    // NUMEROFACT answers for all three fields, which are added together.
    if (!dm.VencimientosFacturaAux->findField(QStringLiteral("NUMEROFACT"))) {
        dm.VencimientosFacturaAux->addCalcField(QStringLiteral("NUMEROFACT"), FieldType::String, 12);
        dm.VencimientosFacturaAux->addCalcField(QStringLiteral("NOMCLIFAC"), FieldType::String, 90);
        dm.VencimientosFacturaAux->addCalcField(QStringLiteral("CIFFACT"), FieldType::String, 20);
    }
    dm.VencimientosFacturaAux->onCalcFields += [g](data::Dataset &ds) { VencimientosFacturaAuxCalcFields(*g, ds); };

    // --- Ledger -------------------------------------------------------------------------
    if (!dm.Saldos->findField(QStringLiteral("TOTALCONTA"))) {
        // TOTALCONTA answers for the eight fields added here, the DENOMOBRA lookup included.
        data::Dataset &s = *dm.Saldos;
        s.addCalcField(QStringLiteral("POS"), FieldType::Integer);
        s.addCalcField(QStringLiteral("TOTALCONTA"), FieldType::Currency).setDisplayLabel(QStringLiteral("TOTAL"));
        // Declared as plain Float, like SALDOCONT; the money call further down is what makes both
        // display as amounts.
        s.addCalcField(QStringLiteral("TOTALFACTURA"), FieldType::Float).setDisplayLabel(QStringLiteral("TOT. FACTURA"));
        s.addCalcField(QStringLiteral("SALDO"), FieldType::Currency).setDisplayLabel(QStringLiteral("SALDO A PAGAR"));
        s.addCalcField(QStringLiteral("SALDOCONT"), FieldType::Float).setDisplayLabel(QStringLiteral("SALDO CONTABLE"));
        s.addCalcField(QStringLiteral("NOMPROVEEDOR"), FieldType::String, 50).setDisplayLabel(QStringLiteral("NOM.PROVEEDOR"));
        s.addCalcField(QStringLiteral("FECVENC"), FieldType::Date).setDisplayLabel(QStringLiteral("FECHA VENC."));
        s.addLookupField(QStringLiteral("DENOMOBRA"), FieldType::String, 40, QStringLiteral("OBRA"), *dm.DenomObras,
                         QStringLiteral("NUMP"), QStringLiteral("DENOM"))
            .setDisplayLabel(QStringLiteral("DENOMINACION"));
    }
    // Reads BancosAux rather than Bancos, so finding a name does not move the bank record being
    // worked on.
    if (!dm.Vencimientos->findField(QStringLiteral("NOMBANC")))
        dm.Vencimientos->addLookupField(QStringLiteral("NOMBANC"), FieldType::String, 40, QStringLiteral("BANC"),
                                        *dm.BancosAux, QStringLiteral("BANC"), QStringLiteral("NOMBANC"))
            .setDisplayLabel(QStringLiteral("BANCO"));
    dm.Saldos->onNewRecord += [g](data::Dataset &ds) { SaldosNewRecord(*g, ds); };
    dm.Saldos->onCalcFields += [g](data::Dataset &ds) { SaldosCalcFields(*g, ds); };
    dm.Saldos->beforeDelete += [g](data::Dataset &ds) { SaldosBeforeDelete(*g, ds); };
    dm.Vencimientos->onNewRecord += [g](data::Dataset &ds) { VencimientosNewRecord(*g, ds); };
    dm.Vencimientos->beforeDelete += [g](data::Dataset &ds) { VencimientosBeforeDelete(*g, ds); };
    // The due-date control lists suppliers' and clients' due dates: the name is the account's.
    if (!dm.VencimientosAux->findField(QStringLiteral("NOMPROVEEDOR"))) {
        dm.VencimientosAux->addCalcField(QStringLiteral("NOMPROVEEDOR"), FieldType::String, 80)
            .setDisplayLabel(QStringLiteral("NOMBRE"));
        dm.VencimientosAux->addLookupField(QStringLiteral("NOMBANC"), FieldType::String, 40, QStringLiteral("BANC"),
                                           *dm.BancosAux, QStringLiteral("BANC"), QStringLiteral("NOMBANC"))
            .setDisplayLabel(QStringLiteral("BANCO"));
    }
    dm.VencimientosAux->onCalcFields += [g](data::Dataset &ds) { VencimientosAuxCalcFields(*g, ds); };
    // A field event is assigned, not added to: this replaces any handler set before, unlike the +=
    // of the table events. PAGAT must already exist, as fieldByName is used without a test.
    dm.VencimientosAux->fieldByName(QStringLiteral("PAGAT")).onChange = [g](data::Field &f) {
        VencimientosAuxPAGATChange(*g, f);
    };

    // Display of amounts, percentages and labels.
    money(*dm.Facturas, {"IMPBRUT", "BASIMP", "SUPLIDOS", "IMPACTA", "TOTBEN", "IMPDTO", "TOTIVA", "TOTRET", "TOTFACTURA",
                         "TOTAPAGAR", "IMPIRPF"});
    format(*dm.Facturas, {"PORRET", "PORDTO", "PORBENIND", "PORIVA", "PORIRPF"}, QStringLiteral("#0.00"));
    // VALOR keeps three decimals, so 1.125 shows in full where a two-decimal mask would round it.
    format(*dm.Facturas, {"VALOR"}, QStringLiteral("#,##0.000"));
    money(*dm.FacturasCli, {"IMPBRUT", "BASIMP", "SUPLIDOS", "IMPACTA", "TOTBEN", "TOTIVA", "TOTRET", "TOTFACTURA"});
    format(*dm.FacturasCli, {"PORRET", "PORDTO", "PORBENIND", "PORIVA", "PORIRPF"}, QStringLiteral("#0.00"));
    for (data::Dataset *v : {dm.Vencimientos, dm.VencimientosAux, dm.VencimientosFactura, dm.VencimientosFacturaAux})
        money(*v, {"IMPORT"});
    for (data::Dataset *s : {dm.Saldos, dm.SaldosAux}) {
        // One list for both tables. The calculated totals were declared above on Saldos alone, so
        // on SaldosAux those it lacks are passed over.
        money(*s, {"DEBSAL", "HABSAL", "IMPORTE", "IMPORTEIVA", "IMPORTIRPF", "IMPORTRET", "SUPLIDOS", "TOTALCONTA",
                   "TOTALFACTURA", "SALDO", "SALDOCONT"});
        format(*s, {"IVA", "RETIRPF", "RETGAR"}, QStringLiteral("##0.00"));
        format(*s, {"NUMAP"}, QStringLiteral("###,###"));
        label(*s, "CONCEPTO", QStringLiteral("Descripción Asiento"));
        label(*s, "DEBSAL", QStringLiteral("IMPORTE DEBE"));
        label(*s, "HABSAL", QStringLiteral("IMPORTE HABER"));
        label(*s, "DATAFAC", QStringLiteral("FECHA"));
        label(*s, "PAGAT", QStringLiteral("P"));
        label(*s, "IVA", QStringLiteral("% IVA"));
        label(*s, "SUPLIDOS", QStringLiteral("Suplidos"));
        label(*s, "RETIRPF", QStringLiteral("% RET.IRPF"));
        label(*s, "RETGAR", QStringLiteral("% RET.GAR."));
        label(*s, "IMPORTEIVA", QStringLiteral("IMP. I.V.A."));
        label(*s, "IMPORTIRPF", QStringLiteral("IMP. IRPF"));
        label(*s, "IMPORTRET", QStringLiteral("IMP. RET."));
    }

    // --- Banks, payment methods, currencies ------------------------------------------------
    dm.Bancos->beforeDelete += [g](data::Dataset &ds) { BancosBeforeDelete(*g, ds); };
    label(*dm.Bancos, "NOMBANC", QStringLiteral("BANCO"));
    dm.FormaPago->beforeDelete += [g](data::Dataset &ds) { FormaPagoBeforeDelete(*g, ds); };
    // A typed code goes to the rule instead of straight into the field, because it may mean moving
    // to another method rather than renaming this one.
    dm.FormaPago->fieldByName(QStringLiteral("CODIGO")).onSetText = [g](data::Field &f, const QString &text) {
        FormaPagoCODIGOSetText(*g, f, text);
    };
    // FormaPagoAux, which the code rule searches, shares the display settings but gets no
    // handlers.
    for (data::Dataset *f : {dm.FormaPago, dm.FormaPagoAux}) {
        format(*f, {"NUMVTOS", "DIASINI", "DIAS"}, QStringLiteral("##0"));
        label(*f, "DESC", QStringLiteral("DESCRIPCION"));
    }
    // Acts on openings after this point; a table that is already open is checked only when it is
    // opened again.
    dm.Monedas->afterOpen += [g](data::Dataset &ds) { MonedasAfterOpen(*g, ds); };

    // --- Clients, addresses, categories ----------------------------------------------------
    dm.Clientes->onNewRecord += [g](data::Dataset &ds) { ClientesNewRecord(*g, ds); };
    dm.Clientes->beforePost += [g](data::Dataset &ds) { ClientesBeforePost(*g, ds); };
    dm.Clientes->beforeDelete += [g](data::Dataset &ds) { ClientesBeforeDelete(*g, ds); };
    dm.Clientes->afterScroll += [g](data::Dataset &ds) { ClientesAfterScroll(*g, ds); };
    // CODI and CIF have one handler each, so assigning onSetText again elsewhere would silence the
    // rule.
    dm.Clientes->fieldByName(QStringLiteral("CODI")).onSetText = [g](data::Field &f, const QString &text) {
        ClientesCODISetText(*g, f, text);
    };
    dm.Clientes->fieldByName(QStringLiteral("CIF")).onSetText = [g](data::Field &f, const QString &text) {
        ClientesCIFSetText(*g, f, text);
    };
    label(*dm.Clientes, "CODI", QStringLiteral("CODIGO"));
    label(*dm.Clientes, "NOM", QStringLiteral("NOMBRE CLIENTE"));
    format(*dm.Clientes, {"DIAPAGO"}, QStringLiteral("##"));
    format(*dm.Clientes, {"IVADEF"}, QStringLiteral("##0.00"));
    // Both address tables share these rules; `ds` tells the rule which one raised the event.
    for (data::Dataset *d : {dm.Direcciones, dm.DireccionesProv}) {
        d->onNewRecord += [g](data::Dataset &ds) { DireccionesNewRecord(*g, ds); };
        d->beforeDelete += [g](data::Dataset &ds) { DireccionesBeforeDelete(*g, ds); };
        label(*d, "TITULO", QStringLiteral("DIRECCION"));
    }
    dm.Categorias->beforeDelete += [g](data::Dataset &ds) { CategoriasBeforeDelete(*g, ds); };
    label(*dm.Categorias, "CATEG", QStringLiteral("COD."));
    label(*dm.Categorias, "DESCRIP", QStringLiteral("DESCRIPCION"));

    // --- What the sales rules offer the other subsystems -----------------------------------
    core::ServiciosVentas &servicios = core::servicios().ventas;
    // Each service is a single slot in a global object, so wiring another module would replace the
    // ones set here.
    servicios.preciosCliente = [g](const QString &codCli) { return PreciosDelCliente(*g, codCli); };
    servicios.guardaPreciosCliente = [g](const QString &codCli, const QVector<PrecioCategoria> &precios) {
        GuardaPreciosCliente(*g, codCli, precios);
    };
    servicios.componeFactura = [g](const FacturaAComponer &factura, FacturaCompuesta &hecho) {
        ComponeFactura(*g, factura, hecho);
    };
    // Works on the two tables passed in and captures no module, yet it is emptied with the others
    // on destruction.
    servicios.guardaApunteNuevo = [](data::Dataset &saldos, data::Dataset &saldosAux) {
        return GuardaApunteNuevo(saldos, saldosAux);
    };
    servicios.refacturaPartes = [g](const QString &numEmp, const QString &serie, const QString &numFac, data::Currency bruto) {
        RefacturaPartes(*g, numEmp, serie, numFac, bruto);
    };
    // Plain calculations: they hold on to no module.
    servicios.importesFactura = [](const data::Dataset &factura) { return CalculaImportesFactura(LeeFilaFactura(factura)); };
    // Not among the services emptied below, so this one and importesFactura can still be called
    // after the module is gone.
    servicios.importeLinea = [](double cant, double pvp, int decPrecio) { return ImporteLinea(cant, pvp, decPrecio); };
    // They name this module: they go with it.
    QObject::connect(&dm, &QObject::destroyed, [] {
        // When destroyed is emitted, the TDMGeneral part of the object is already torn down, so
        // this captures nothing and touches only the global services. Callers that may outlive the
        // module have to test a service for empty before calling it.
        core::ServiciosVentas &s = core::servicios().ventas;
        s.preciosCliente = nullptr;
        s.guardaPreciosCliente = nullptr;
        s.componeFactura = nullptr;
        s.guardaApunteNuevo = nullptr;
        s.refacturaPartes = nullptr;
    });
}

} // namespace sales
