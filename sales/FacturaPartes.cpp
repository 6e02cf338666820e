/*
 * Lists the work reports of a works that are still open, values a selection of them, and either
 * issues an invoice from them or closes them without one. Issue and closing both go through
 * conPartesAbiertos, which locks the reports' table, checks that each chosen report is still open
 * and hands the header and totals tables to the caller's work. An issue also values the selection
 * again under that lock before it composes the invoice and marks the reports. Each operation has
 * one write scope, committed after its last write, and the module's views are refreshed after
 * that. Rebuilding stored totals from the report lines is a separate operation.
 */
#include "sales/FacturaPartes.h"

#include "core/CarpetaObra.h"
#include "core/CodigoLibre.h"
#include "core/ServiciosPartes.h"
#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/RowLock.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "reports/InvoiceSummary.h"
#include "sales/InvoiceCompose.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace sales {

namespace {

// Ties a report to its lines and totals row. It holds no report number, so two headers can share
// it; RecalculaPartes deals with that case.
const QString kClaveParte = QStringLiteral("NOBRA;NUMPRE;TIPO;DATA");

// The kinds of report an invoice of reports bills.
bool tipoFacturable(const QString &tipo)
{
    // Compared as trimmed text. Reports of other kinds are offered only for closing, where
    // PartesOfrecidos skips this test.
    static const QSet<QString> tipos = {QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                        QStringLiteral("4")};
    return tipos.contains(tipo.trimmed());
}

// Reads the field as a double and turns it into Currency at once, so that amounts are added up as
// Currency and not as binary fractions.
Currency moneda(const data::Dataset &t, const char *campo)
{
    return Currency::fromDouble(t[QLatin1String(campo)].asFloat());
}

QString nombreParte(int numPart, const QDate &fecha)
{
    return QString::number(numPart) + QStringLiteral(" de ") + fecha.toString(QStringLiteral("dd/MM/yyyy"));
}

// Under the lock of the reports' table: every report of `partes` is still open. The reports
// somebody billed or closed meanwhile (or deleted) refuse the whole operation.
void compruebaAbiertos(data::Table &cab, const QList<int> &partes)
{
    // The refused reports are gathered before throwing, so the user gets the whole list in one
    // message.
    QStringList tomados;
    // This order stays set on return. marcaParte finds its reports by number through it, and
    // BloqueaPartes sets no other in between.
    cab.setIndexFieldNames(QStringLiteral("NUMPART"));
    for (int num : partes) {
        if (!cab.findKey({num}))
            tomados << QString::number(num) + QStringLiteral(" (no existe)");
        else if (cab[QStringLiteral("FACT")].asBoolean())
            tomados << nombreParte(num, cab.fieldByName(QStringLiteral("DATA")).asDate());
    }
    if (!tomados.isEmpty())
        throw data::DataError(QStringLiteral("Los partes siguientes ya no están pendientes de facturación "
                                             "(se han facturado o bloqueado en otro puesto):\n")
                              + tomados.join(QLatin1Char('\n')) + QStringLiteral("\nNo se ha grabado nada."));
}

// The report at `cab`'s row with its stored totals (`tot` ordered by NUMPART).
ParteOfrecido leeOfrecido(data::Table &cab, data::Table &tot)
{
    ParteOfrecido p;
    p.numPart = cab[QStringLiteral("NUMPART")].asInteger();
    p.nobra = cab[QStringLiteral("NOBRA")].asString().trimmed();
    p.numPre = cab[QStringLiteral("NUMPRE")].asString().trimmed();
    p.tipo = cab[QStringLiteral("TIPO")].asString().trimmed();
    p.fecha = cab.fieldByName(QStringLiteral("DATA")).asDate();
    p.notas = cab[QStringLiteral("NOTES")].asString().trimmed();
    // Without a totals row the amounts stay at zero, and conTotales tells that case from a row
    // whose totals are really zero.
    if (tot.findKey({p.numPart})) {
        p.conTotales = true;
        p.manoObra = moneda(tot, "TOTALMOBRA");
        p.materiales = moneda(tot, "TOTMAT");
        p.auxiliares = moneda(tot, "TOTALMAUX");
        p.industriales = moneda(tot, "TOTALIND");
    }
    return p;
}

// Under the lock of the reports' table: the reports amount to what the selection showed. A
// line is written only under its report's header lock, which that table lock excludes, so the
// reports' lines and totals stand still now; one written on another workstation since the
// reports were listed makes another amount, and the invoice is refused whole rather than
// billed for other figures than its reports hold.
void compruebaImportes(TDMGeneral &dm, data::Table &cab, data::Table &tot, const QList<int> &partes, const FacturaDePartes &f)
{
    Currency suma;
    // The totals rows are read from the file under their table's lock: rows another
    // workstation rewrote in place are seen as they are now.
    core::ConBloqueoTabla(
        tot,
        [&] {
            // Built here, under the locks, so its labour cursors are opened now and not carried
            // over from the moment the selection was shown.
            ImportesPartes importes(*dm.BravonettaGeneral);
            cab.setIndexFieldNames(QStringLiteral("NUMPART"));
            for (int num : partes)
                if (cab.findKey({num}))
                    suma += importes.Importe(leeOfrecido(cab, tot), f.agrupa);
        },
        data::kRowLockWaitMs);
    // The total on screen is rounded to cents, so this sum must be too before the exact
    // comparison: 150,004 counts as 150,00 and matches. Only the final sum is rounded; rounding
    // each report could add up to a different figure.
    suma = Currency::fromDouble(data::RoundDec(suma.toDouble(), 2));
    if (suma != f.bruto)
        throw data::DataError(QStringLiteral("Los partes seleccionados han cambiado en otro puesto desde que se mostraron: "
                                             "ahora suman %1, no %2.\nVuelva a seleccionarlos. No se ha grabado nada.")
                                  .arg(data::FormatFloat(QStringLiteral("###,###,##0.00"), suma.toDouble()),
                                       data::FormatFloat(QStringLiteral("###,###,##0.00"), f.bruto.toDouble())));
}

// Marks report `num` and its totals row as billed (or closed) on `fecha`; `clave` empty: closed.
void marcaParte(data::Table &cab, data::Table &tot, int num, const QDate &fecha, const ClaveFactura *clave)
{
    // Needs `cab` and `tot` both in NUMPART order.
    if (!cab.findKey({num}))
        return;
    cab.edit();
    // When closing, the three key fields are left as they are, not cleared; FACT and DATAFACT
    // alone mark the report as no longer open.
    if (clave) {
        cab[QStringLiteral("SERIE")].setValue(clave->serie);
        cab[QStringLiteral("NUMFACT")].setValue(clave->numero);
        cab[QStringLiteral("NUMEMP")].setValue(clave->numEmp);
    }
    cab.fieldByName(QStringLiteral("DATAFACT")).setAsDateTime(fecha);
    cab[QStringLiteral("FACT")].setAsBoolean(true);
    cab.post();
    // The totals row repeats the mark and the date. A report without one is still marked in its
    // header.
    if (tot.findKey({num})) {
        tot.edit();
        tot[QStringLiteral("FACT")].setAsBoolean(true);
        tot.fieldByName(QStringLiteral("DATAFACT")).setAsDateTime(fecha);
        tot.post();
    }
}

// The module's views over the tables an issue or a closing writes show the new rows.
void refrescaVistas(TDMGeneral &dm)
{
    // The casts give the list one element type. A view that is null or closed is skipped, and so
    // is one being edited, so that the user's unsaved changes are not disturbed.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(dm.Partes), static_cast<data::Dataset *>(dm.TotalParte),
                              static_cast<data::Dataset *>(dm.PartesAux), static_cast<data::Dataset *>(dm.DetFraCli),
                              static_cast<data::Dataset *>(dm.PartesPersonal), static_cast<data::Dataset *>(dm.ParteMaterial),
                              static_cast<data::Dataset *>(dm.ParteIndustriales)})
        if (ds && ds->active() && !ds->editing())
            ds->refresh();
}

// Runs `trabajo` on the reports' header and totals tables holding the headers' lock, once
// `partes` are checked still open there.
void conPartesAbiertos(TDMGeneral &dm, const QList<int> &partes, const std::function<void(data::Table &, data::Table &)> &trabajo)
{
    // Refused before any table is opened; otherwise an empty selection would go through as a
    // successful closing of nothing.
    if (partes.isEmpty())
        throw data::DataError(QStringLiteral("No se ha seleccionado ningún parte de Trabajo"));
    data::Connection &con = *dm.BravonettaGeneral;
    data::Table cab(con, QStringLiteral("Partes.dbf"), QStringLiteral("PartesMarca"));
    cab.open();
    data::Table tot(con, QStringLiteral("TotalParte.dbf"), QStringLiteral("TotalParteMarca"));
    tot.open();
    // leeOfrecido and marcaParte look up totals rows by number alone, so this order must hold
    // while `trabajo` runs.
    tot.setIndexFieldNames(QStringLiteral("NUMPART"));
    // Check and work share one lock. With the check outside it, another workstation could bill a
    // report between the two. An exception from either leaves through here to the caller, which
    // then never reaches its commit.
    core::ConBloqueoTabla(cab, [&] {
        compruebaAbiertos(cab, partes);
        trabajo(cab, tot);
    });
}

} // namespace

// Walks one works in NOBRA;DATA order, which gives the date order of the result, and drops the
// rows that fail a filter. No lock is held, so the list may be out of date by the time the user
// acts on it; that is why issue and closing check the reports again.
QVector<ParteOfrecido> PartesOfrecidos(data::Connection &general, const SeleccionPartes &s)
{
    QVector<ParteOfrecido> out;
    const QString obra = s.obra.trimmed();
    // A blank works gives an empty list instead of a range over rows with a blank NOBRA.
    if (obra.isEmpty())
        return out;
    data::Table cab(general, QStringLiteral("Partes.dbf"), QStringLiteral("PartesAFact"));
    cab.open();
    cab.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
    // Only the first field of the index is fixed, so the range takes in all dates of the works.
    cab.setRange({obra});
    data::Table tot(general, QStringLiteral("TotalParte.dbf"), QStringLiteral("Totales"));
    tot.open();
    tot.setIndexFieldNames(QStringLiteral("NUMPART"));
    const QString numPre = s.numPre.trimmed();
    for (cab.first(); !cab.eof(); cab.next()) {
        if (cab[QStringLiteral("FACT")].asBoolean())
            continue;
        const QString tipo = cab[QStringLiteral("TIPO")].asString().trimmed();
        if (!s.cierre && !tipoFacturable(tipo))
            continue;
        if (!numPre.isEmpty() && cab[QStringLiteral("NUMPRE")].asString().trimmed() != numPre)
            continue;
        const QDate fecha = cab.fieldByName(QStringLiteral("DATA")).asDate();
        // Each limit applies only when it is valid, and a report dated on the limit itself stays
        // in. With `desde` invalid and `hasta` on the 31st, everything up to and including the
        // 31st is offered.
        if ((s.desde.isValid() && fecha < s.desde) || (s.hasta.isValid() && fecha > s.hasta))
            continue;
        out.push_back(leeOfrecido(cab, tot));
    }
    return out;
}

// --- Amounts of the selection ---------------------------------------------------------------

struct ImportesPartes::Cursores {
    // These cursors live as long as the ImportesPartes object, so valuing many reports one after
    // another does not open the tables again each time.
    explicit Cursores(data::Connection &con)
        : personal(con, QStringLiteral("PartePersonal.dbf"), QStringLiteral("PersonalImporte")), manoObra(con)
    {
        personal.open();
        // Importe sets its range with the four values of this key, in this order.
        personal.setIndexFieldNames(kClaveParte);
    }
    data::Table personal;
    // What each labour line bills, as the invoice's printed summary counts it.
    reports::ManoObraFacturada manoObra;
};

ImportesPartes::ImportesPartes(data::Connection &general) : m_c(std::make_unique<Cursores>(general)) {}

// Defined here because Cursores is an incomplete type in the header, and unique_ptr needs the full
// type to destroy it.
ImportesPartes::~ImportesPartes() = default;

Currency ImportesPartes::Importe(const ParteOfrecido &p, bool agrupa)
{
    // Grouping changes only the labour part. With stored labour of 200,00, materials of 50,00 and
    // lines that count 180,00, the report adds 250,00 ungrouped and 230,00 grouped.
    if (!agrupa)
        return p.total();
    Currency manoObra;
    data::Table &l = m_c->personal;
    // Restricts the cursor to the lines of this report's key. A report without labour lines gives
    // an empty range, so its labour counts nothing whatever its stored total says.
    l.setRange({p.nobra, p.numPre, p.tipo, p.fecha});
    for (l.first(); !l.eof(); l.next())
        manoObra += m_c->manoObra.Importe(l, true);
    return manoObra + p.materiales + p.auxiliares + p.industriales;
}

// --- The works card ---------------------------------------------------------------------------

FichaPresupuesto LeeFichaPresupuesto(TDMGeneral &dm, const QString &obra, const QString &numPre, bool primeraFila)
{
    // Each early return hands back this default, with `existe` false: no folder for the works, no
    // card file or no suitable row.
    FichaPresupuesto f;
    const DatosObraFactura d = LeeDatosObraFactura(dm, obra);
    // With neither a budget nor leave to use the first row there is nothing to look for, so the
    // folder is not opened.
    if (d.carpeta.isEmpty() || (numPre.trimmed().isEmpty() && !primeraFila))
        return f;
    // The card is in the works' own folder, so it needs a connection of its own, of the same type
    // as the general one. It is local and goes away on return; that is why the fields are copied
    // into `f`.
    data::Connection conn(d.carpeta, dm.BravonettaGeneral->tipoConn());
    if (!conn.tableExists(QStringLiteral("FITPRE.DBF")))
        return f;
    data::Table ficha(conn, QStringLiteral("FITPRE.DBF"), QStringLiteral("FichaPresupFactura"));
    ficha.open();
    // A blank budget number never reaches locate, so it cannot match a card row whose NUMERO is
    // blank.
    const bool delPresupuesto = !numPre.trimmed().isEmpty() && ficha.locate(QStringLiteral("NUMERO"), {numPre.trimmed()});
    if (!delPresupuesto) {
        if (!primeraFila)
            return f;
        // Stands in both for a missing budget and for one without a row of its own. At eof
        // straight after first() the card is empty.
        ficha.first();
        if (ficha.eof())
            return f;
    }
    f.existe = true;
    f.cliente = ficha[QStringLiteral("CODICLI")].asString().trimmed();
    f.retIva = ficha[QStringLiteral("RETIVA")].asBoolean();
    f.nom1 = ficha[QStringLiteral("NOM1")].asString().trimmed();
    f.nif1 = ficha[QStringLiteral("NIF1")].asString().trimmed();
    f.dir = ficha[QStringLiteral("DIR")].asString().trimmed();
    f.cp = ficha[QStringLiteral("CP")].asString().trimmed();
    f.poblacio = ficha[QStringLiteral("POBLACIO")].asString().trimmed();
    f.telef1 = ficha[QStringLiteral("TELEF1")].asString().trimmed();
    f.nom2 = ficha[QStringLiteral("NOM2")].asString().trimmed();
    return f;
}

// --- Issue ------------------------------------------------------------------------------------

PartesFacturados FacturaPartes(TDMGeneral &dm, const FacturaDePartes &f, const QList<int> &partes)
{
    // Issues in a fixed order: checks that need no lock, then under the lock the reports' state
    // and amounts, the invoice with its entry, the marks and the optional lines. Commit, refresh
    // and warning follow once the lock is released.
    if (!f.fecha.isValid())
        throw data::DataError(QStringLiteral("La fecha de la factura NO puede estar en blanco"));
    PartesFacturados out;
    out.totales = CalculaTotalesFactura(f.bruto, Currency(), f.p, f.retIva);
    const QString tipFact = f.proforma ? QStringLiteral("P") : QStringLiteral("A");
    const QString cliente = f.cliente.trimmed();
    // Refused before the reports' lock is taken or anything is written.
    CompruebaClienteFactura(dm, cliente);
    {
        // A trial row with the figures the header will store below: the base rounded to cents, and
        // IVA and IRPF at zero for a proforma. Keep it in step with `cabecera`, or the check will
        // test other amounts than those written.
        FilaFactura fila;
        fila.impBrut = f.bruto;
        fila.basImp = Currency::fromDouble(data::RoundDec(out.totales.base.toDouble(), 2));
        fila.p = f.p;
        if (f.proforma)
            fila.p.iva = fila.p.irpf = 0;
        fila.lRetIva = f.retIva;
        CompruebaImportesCabenFactura(dm, fila, f.numero, f.serie.trimmed().isEmpty() ? SerieFactura(tipFact, f.fecha) : f.serie);
    }

    // Opened before the lock is taken and committed after it is released. An exception anywhere in
    // between skips the commit.
    data::WriteScope scope(f.proforma ? QStringLiteral("Factura Proforma de Partes") : QStringLiteral("Facturación de Partes"));
    conPartesAbiertos(dm, partes, [&](data::Table &cab, data::Table &tot) {
        // Comes before the first write, because `f` carries totals worked out from the amounts on
        // screen.
        compruebaImportes(dm, cab, tot, partes, f);
        FacturaAComponer a;
        a.numEmp = f.numEmp.trimmed();
        a.cliente = cliente;
        // ComponeFactura calls this on the row it has just appended, before it adds the client's
        // data and settles the number. It captures locals by reference, `a` among them, so it must
        // not be kept beyond this call.
        a.cabecera = [&](data::Dataset &r) {
            r["NOBRA"].setValue(f.obra.trimmed());
            r["NUMEMP"].setValue(a.numEmp);
            // A blank series falls back to the one SerieFactura gives for the invoice's kind and
            // date, the same choice the check above made.
            r["SERIE"].setValue(f.serie.trimmed().isEmpty() ? SerieFactura(tipFact, f.fecha) : f.serie.trimmed());
            r["NUMFAC"].setValue(f.numero.trimmed());
            r["TIPFACT"].setValue(tipFact);
            r["CLIENFAC"].setValue(cliente);
            r.fieldByName(QStringLiteral("DATAFAC")).setAsDateTime(f.fecha);
            r["FORMAPAGO"].setValue(f.formaPago);
            r["DESCFP"].setValue(f.descFormaPago);
            r.fieldByName(QStringLiteral("IMPBRUT")).setAsCurrency(f.bruto);
            r.fieldByName(QStringLiteral("BASIMP")).setAsFloat(data::RoundDec(out.totales.base.toDouble(), 2));
            r["PORDTO"].setAsFloat(f.p.dto);
            r["PORBENIND"].setAsFloat(f.p.benInd);
            r["PORRET"].setAsFloat(f.p.ret);
            r["PORIVA"].setAsFloat(f.proforma ? 0.0 : f.p.iva);
            r["PORIRPF"].setAsFloat(f.proforma ? 0.0 : f.p.irpf);
            r["LRETIVA"].setAsBoolean(f.retIva);
            r["NOTAS"].setValue(f.notas);
            if (!f.numPre.trimmed().isEmpty())
                r["NUMPRE"].setValue(f.numPre.trimmed());
            r["DENOMPRE"].setValue(f.denomPre);
            // Either flag sets it, since invoice lines written from the summary hold grouped
            // labour too.
            r["AGMOB"].setAsBoolean(f.agrupa || f.lineasAgrupadas);
        };
        a.apunte = true;
        a.fechaApunte = f.fecha;
        a.referenciaApunte = f.denomPre;
        FacturaCompuesta hecho;
        try {
            ComponeFactura(dm, a, hecho);
        } catch (...) {
            // dm.Facturas is shared with the rest of the program, so a failure before the row is
            // stored must not leave it in insert state. Once the row is posted there is nothing to
            // cancel here. The rethrow keeps the scope from being committed.
            if (dm.Facturas->state() == data::DatasetState::Insert)
                dm.Facturas->cancel();
            throw;
        }
        // Takes the series and number actually stored, not those in `f`: a number already in use
        // may have been replaced while saving. The marks and lines below must carry this final
        // key.
        out.clave = ClaveFactura{a.numEmp, hecho.serie, hecho.numero};
        out.apunte = hecho.apunte;
        out.avisoVencimientos = hecho.avisoVencimientos;

        // Must come before the summary, which is asked for by invoice key and so depends on these
        // marks.
        for (int num : partes)
            marcaParte(cab, tot, num, f.fecha, &out.clave);

        if (f.lineasAgrupadas) {
            // The summary of the reports just marked, as the invoice prints it: one line per
            // labour group or category, then one per material, machine or auxiliary means.
            const reports::ResumenFactura r =
                reports::CalculaResumenFactura(*dm.BravonettaGeneral, out.clave.numEmp, out.clave.serie, out.clave.numero,
                                               dm.DecPrecio, dm.DecTotal);
            data::Table det(*dm.BravonettaGeneral, QStringLiteral("DetFraCli.dbf"), QStringLiteral("DetFraCliPartes"));
            det.open();
            // Adds one invoice line and counts it. Key, works, date and TIPLIN are the same for
            // each; only the text, quantity, prices and code vary.
            auto linea = [&](const QString &texto, double cant, double pCost, double pvp, const QString &codi) {
                det.append();
                det[QStringLiteral("NUMEMP")].setValue(out.clave.numEmp);
                det[QStringLiteral("SERIE")].setValue(out.clave.serie);
                det[QStringLiteral("NUMFAC")].setValue(out.clave.numero);
                det[QStringLiteral("NOBRA")].setValue(f.obra.trimmed());
                det.fieldByName(QStringLiteral("DATA")).setAsDateTime(f.fecha);
                det[QStringLiteral("TIPLIN")].setValue(QStringLiteral("I"));
                det[QStringLiteral("TEXT")].setValue(texto);
                det[QStringLiteral("CANT")].setAsFloat(cant);
                det[QStringLiteral("PCOST")].setAsFloat(pCost);
                det[QStringLiteral("PVP")].setAsFloat(pvp);
                det[QStringLiteral("CODIMAT")].setValue(codi);
                det.post();
                ++out.lineas;
            };
            // Labour without a group is described by its category note.
            for (const reports::FilaResumenCategoria &c : r.categorias)
                linea(c.grupo.trimmed().isEmpty() ? c.nota : c.grupo, c.cant, c.pCost, c.pFact, c.codCat);
            // Copied because the summary is const and the rows are sorted in place.
            QList<reports::FilaResumenMaterial> materiales = r.materiales;
            // Orders by kind, then description. The sort is stable, so rows equal in both keep the
            // summary's order.
            std::stable_sort(materiales.begin(), materiales.end(), [](const auto &x, const auto &y) {
                return std::pair(x.tipo, x.desc) < std::pair(y.tipo, y.desc);
            });
            for (const reports::FilaResumenMaterial &m : materiales)
                linea(m.desc, m.cant, m.pCoste, m.pVenta, m.codi);
        }
    });
    scope.commit();
    // Runs after the commit, so the views read the finished rows.
    refrescaVistas(dm);
    // The message waits for the user, so it is shown when the lock is released and the invoice
    // committed; earlier it would hold up other workstations.
    if (!out.avisoVencimientos.isEmpty())
        data::prompt().warn(out.avisoVencimientos);
    return out;
}

// Uses the same lock and open check as an issue, but passes no invoice key, so marcaParte sets
// only the flag and the date.
void BloqueaPartes(TDMGeneral &dm, const QList<int> &partes, const QDate &fecha)
{
    if (!fecha.isValid())
        throw data::DataError(QStringLiteral("La fecha de cierre NO puede estar en blanco"));
    data::WriteScope scope(QStringLiteral("Bloquear Partes de Trabajo"));
    conPartesAbiertos(dm, partes, [&](data::Table &cab, data::Table &tot) {
        for (int num : partes)
            marcaParte(cab, tot, num, fecha, nullptr);
    });
    scope.commit();
    refrescaVistas(dm);
}

// --- Rebuilding the totals ---------------------------------------------------------------------

void RecalculaPartes(TDMGeneral &dm, const QVector<ParteOfrecido> &partes, const std::function<void(int)> &avance)
{
    // The routine that writes the totals is supplied from elsewhere and may be unset, so it is
    // tested before any row is deleted.
    const auto &reescribe = serviciosPartes().reescribeTotales;
    if (!reescribe)
        throw data::DataError(QStringLiteral("Servicio no disponible: totales de los partes de trabajo"));
    data::Connection &con = *dm.BravonettaGeneral;
    data::Table cab(con, QStringLiteral("Partes.dbf"), QStringLiteral("PartesRecalculo"));
    cab.open();
    cab.setIndexFieldNames(kClaveParte);
    data::Table tot(con, QStringLiteral("TotalParte.dbf"), QStringLiteral("TotalParteRecalculo"));
    tot.open();
    // By full key and not by number, so that totals rows of the same key stored under another
    // number are found and removed too.
    tot.setIndexFieldNames(kClaveParte);
    // Lines of the report's key, with the field that names their report.
    struct Lineas {
        // Held by pointer so that an opened table can be handed out of `abre` and into the array
        // without being moved itself.
        std::unique_ptr<data::Table> t;
        const char *numero;
    };
    auto abre = [&](const char *tabla, const char *orden) {
        auto t = std::make_unique<data::Table>(con, QLatin1String(tabla));
        t->open();
        t->setIndexFieldNames(QLatin1String(orden));
        return t;
    };
    // The tables name their fields differently: the kind is TIPPART in the material lines, and the
    // report number is NUMPART only in the labour lines. Each order must still list works, budget,
    // kind and date in the sequence of `clave`.
    Lineas lineas[] = {{abre("PartePersonal.dbf", "NOBRA;NUMPRE;TIPO;DATA"), "NUMPART"},
                       {abre("ParteMaterial.dbf", "NOBRA;NUMPRE;TIPPART;DATA"), "NUMPARTE"},
                       {abre("ParteIndustrial.dbf", "NOBRA;NUMPRE;TIPO;DATA"), "NUMPARTE"}};

    // One scope covers the whole list, so a failure on the last report also stops the commit of
    // the earlier ones.
    data::WriteScope scope(QStringLiteral("Recálculo de Partes de Trabajo"));
    int hechos = 0;
    for (const ParteOfrecido &p : partes) {
        const QVariantList clave = {p.nobra, p.numPre, p.tipo, p.fecha};
        // A second header of the same key would bill the same lines twice.
        cab.setRange(clave);
        bool existe = false;
        // The loop has no step of its own because deleteRecord already brings the following row
        // under the cursor; calling next() as well would skip it. With headers 7, 9 and 12 on one
        // key and report 9 being rebuilt, 7 goes, 9 is stepped over and 12 goes.
        for (cab.first(); !cab.eof();) {
            if (cab[QStringLiteral("NUMPART")].asInteger() == p.numPart) {
                existe = true;
                cab.next();
            } else {
                cab.deleteRecord();
            }
        }
        // Totals and lines are touched only when the report's own header was found.
        if (existe) {
            tot.setRange(clave);
            for (tot.first(); !tot.isEmpty();)
                tot.deleteRecord();
            for (Lineas &l : lineas) {
                data::Table &t = *l.t;
                t.setRange(clave);
                // The reference stays valid through the loop and reads whichever row the cursor is
                // on.
                data::Field &num = t[QLatin1String(l.numero)];
                for (t.first(); !t.eof(); t.next()) {
                    // Lines already under the right number are not rewritten.
                    if (num.asInteger() == p.numPart)
                        continue;
                    t.edit();
                    num.setAsInteger(p.numPart);
                    // The number is not part of the index order, so posting leaves the line in its
                    // place and next() neither skips nor repeats one.
                    t.post();
                }
            }
            // Comes last because it is given only the report number: by now the lines of the key
            // carry it and the old totals row is gone.
            reescribe(p.numPart);
        }
        // Called inside the scope, before the commit, with 1 for the first report. A report whose
        // header was not found counts as well.
        if (avance)
            avance(++hechos);
    }
    scope.commit();
    refrescaVistas(dm);
}

} // namespace sales
