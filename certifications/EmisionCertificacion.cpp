#include "certifications/EmisionCertificacion.h"

#include "certifications/CertificacionComun.h"
#include "certifications/CertificacionReglas.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Currency.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"
#include "sales/InvoiceTotals.h"

#include <set>

namespace certifications {

using namespace comun;

std::function<void(const char *paso)> AntesDeEscribirEmision;

namespace {

double r2(double x)
{
    return data::RoundDec(x, 2);
}

void paso(const char *nombre)
{
    if (AntesDeEscribirEmision)
        AntesDeEscribirEmision(nombre);
}

bool logico(const data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asBoolean();
}

// The company settings row: a logical setting.
bool ajusteEmpresa(TDMGeneral &dm, const char *f)
{
    data::Dataset *c = dm.Configuracion;
    if (!c || !c->active() || c->isEmpty())
        return false;
    return c->fieldByName(QLatin1String(f)).asBoolean();
}

// The works card row of budget `numPre` (else the first row) on a cursor of our own.
std::unique_ptr<data::Table> fichaPresupuesto(TDMObra &obra, const QString &numPre)
{
    auto f = cursor(obra, "FITPRE.DBF", QStringLiteral("NUMP;NUMERO"));
    if (!f->locate(QStringLiteral("NUMERO"), {numPre.left(4)}))
        f->first();
    return f;
}

// Name of budget `numPre` (its root row of the budget tree).
QString nombrePresupuesto(TDMObra &obra, const QString &numPre)
{
    auto p = cursor(obra, "CODPRE.DBF", kOrdenArbol);
    p->setRange({numPre.left(4)});
    for (p->first(); !p->eof(); p->next())
        if (entero(*p, "NIVEL") == 0)
            return str(*p, "DENOMPRE").trimmed();
    return {};
}

// Saves the invoice dm.Facturas is inserting with its number taken under the table's lock.
// `numeroFijo`: the user typed the number and confirmed it; when another workstation has
// saved it meanwhile the issue stops instead of billing under another number.
QString guardaFactura(TDMGeneral &dm, bool numeroFijo)
{
    data::Dataset &f = *dm.Facturas;
    data::Dataset &aux = *dm.FacturasAux;
    QString numero;
    sales::ConBloqueoTabla(aux, [&] {
        const QString numEmp = str(f, "NUMEMP");
        const QString serie = str(f, "SERIE");
        const QString tipo = str(f, "TIPFACT");
        numero = str(f, "NUMFAC");
        if (!numero.isEmpty())
            numero = core::PadZeros(numero, 6);
        if (numeroFijo) {
            if (numero.isEmpty() || sales::ExisteFactura(aux, numEmp, serie, numero))
                throw data::DataError(QStringLiteral("El Número de Factura YA Existe"));
        } else {
            if (numero.isEmpty() || sales::ExisteFactura(aux, numEmp, serie, numero))
                numero = sales::SiguienteNumeroFactura(aux, numEmp, serie, tipo);
            // A number of this kind is past every stored one; rows of other kinds may still
            // hold it, and a key is never saved twice.
            int guard = 0;
            while (sales::ExisteFactura(aux, numEmp, serie, numero)) {
                if (++guard > 100000)
                    throw data::DataError(QStringLiteral("El Número de Factura YA Existe"));
                numero = core::PadZeros(QString::number(numero.toInt() + 1), 6);
            }
        }
        set(f, "NUMFAC", numero);
        if (!sales::ConfigTexto(dm, QStringLiteral("NUMNFC")).isEmpty()) {
            data::CursorGuard keep(aux);
            aux.setFiltered(false);
            aux.cancelRange();
            aux.setIndexName(QStringLiteral("NUMNCF"));
            aux.last();
            set(f, "NUMNCF", (aux.isEmpty() ? 0 : entero(aux, "NUMNCF")) + 1);
        }
        f.post();
    });
    return numero;
}

sales::FilaFactura filaFactura(const data::Dataset &f)
{
    sales::FilaFactura r;
    r.impBrut = f.fieldByName(QStringLiteral("IMPBRUT")).asCurrency();
    r.basImp = f.fieldByName(QStringLiteral("BASIMP")).asCurrency();
    r.suplidos = f.fieldByName(QStringLiteral("SUPLIDOS")).asCurrency();
    r.impActa = f.fieldByName(QStringLiteral("IMPACTA")).asCurrency();
    r.p.dto = num(f, "PORDTO");
    r.p.benInd = num(f, "PORBENIND");
    r.p.iva = num(f, "PORIVA");
    r.p.ret = num(f, "PORRET");
    r.p.irpf = num(f, "PORIRPF");
    r.lRetIva = logico(f, "LRETIVA");
    return r;
}

// The rows an issue left in insert or edit when it stopped are dropped: the write scope puts
// back what was written, these were never written.
void sueltaFilas(TDMGeneral &dm, TDMObra &obra)
{
    for (data::Dataset *ds : std::initializer_list<data::Dataset *>{static_cast<data::Dataset *>(obra.TabCert), dm.Facturas, dm.DetFraCli, dm.Saldos})
        if (ds && ds->editing())
            ds->cancel();
}

// After a restore the general module's cursors read the tables as they are again.
void releeTablas(TDMGeneral &dm, TDMObra &obra)
{
    for (data::Dataset *ds : std::initializer_list<data::Dataset *>{static_cast<data::Dataset *>(obra.TabCert), dm.Facturas, dm.FacturasAux, dm.DetFraCli, dm.Saldos,
                              dm.SaldosAux})
        if (ds && ds->active() && !ds->editing())
            ds->refresh();
}

} // namespace

double TotalConConceptos(double neto, double benInd, bool benPto, const std::vector<ConceptoCierre> &conceptos, bool moneda)
{
    auto m = [moneda](double x) { return moneda ? q(x) : x; };
    double total = m(neto), base = m(neto);
    if (benInd != 0 && !benPto)
        total = m(total + m(benInd / 100 * base));
    for (const ConceptoCierre &c : conceptos) {
        if (c.porcen != 0)
            total = m(total + (c.dto ? -1 : 1) * m(c.porcen / 100 * base));
        else if (c.dto)
            total = m(total - c.importe);
        if (c.acumula)
            base = total;
    }
    return total;
}

std::vector<ConceptoCierre> ConceptosCierre(TDMObra &obra, const QString &numPre)
{
    const QString nobra = codigoObra(obra);
    std::vector<ConceptoCierre> out;
    auto k = cursor(obra, "CONCEPT.DBF", QStringLiteral("OBRA;NUMPRE;ORDEN"));
    for (k->first(); !k->eof(); k->next()) {
        // OBRA keeps the first characters of the works code.
        if (str(*k, "NUMPRE") != numPre.left(4) || !nobra.startsWith(str(*k, "OBRA")))
            continue;
        out.push_back({num(*k, "PORCEN"), num(*k, "IMPORT"), logico(*k, "DTO"), logico(*k, "ACUMULA")});
    }
    return out;
}

TotalOrigen CalculaTotalOrigen(TDMObra &obra, const QString &numPre)
{
    // The items' certified amounts, as CertificAux shows them, summed in fixed point.
    data::Currency neto;
    auto c = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    c->setRange({numPre.left(4)});
    for (c->first(); !c->eof(); c->next())
        if ((*c)["NIVEL"].asInteger() == 9) {
            const double precio = works::PrecioUnitarioVenta((*c)["PREMOB"].asFloat(), (*c)["MEDAUX"].asFloat(),
                                                             (*c)["BENIND"].asFloat(), obra.DecPrecio);
            neto += data::Currency::fromDouble(data::RoundDec(precio * (*c)["CANTCERT"].asFloat(), obra.DecPrecio));
        }
    TotalOrigen t;
    t.neto = neto.toDouble();
    double benInd = 0;
    bool benPto = false;
    {
        auto f = cursor(obra, "FITPRE.DBF", QStringLiteral("NUMP;NUMERO"));
        if (f->locate(QStringLiteral("NUMERO"), {numPre.left(4)})) {
            benInd = num(*f, "BENIND");
            benPto = logico(*f, "BENPTO");
        }
    }
    t.total = TotalConConceptos(t.neto, benInd, benPto, ConceptosCierre(obra, numPre), true);
    return t;
}

Preparacion PreparaCertificacion(TDMObra &obra, const QString &numPre, const QDate &cierre)
{
    const QString numpre = numPre.left(4);
    // A row left pending by the previous choice is saved, not issued.
    data::Table &t = CertificacionesPresupuesto(obra, numpre);

    Preparacion p;
    bool reutiliza = false;
    if (!t.isEmpty()) {
        t.last();
        if (logico(t, "EMIT")) {
            p.totalAnterior = num(t, "TOTACUM");
            p.numero = entero(t, "NUMCERT") + 1;
        } else {
            p.numero = entero(t, "NUMCERT");
            reutiliza = true;
            if (t.position() > 1) {
                t.prior();
                p.totalAnterior = num(t, "TOTACUM");
                t.last();
            }
        }
    }
    p.origen = CalculaTotalOrigen(obra, numpre);
    {
        auto f = fichaPresupuesto(obra, numpre);
        p.cliente = f->isEmpty() ? QString() : str(*f, "CODICLI").trimmed();
    }
    if (r2(p.origen.total) == r2(p.totalAnterior))
        return p;
    if (reutiliza)
        t.edit();
    else
        t.append();
    set(t, "NUMCERT", p.numero);
    set(t, "NOBRA", codigoObra(obra));
    set(t, "NUMPRE", numpre);
    set(t, "NETO", r2(p.origen.neto));
    set(t, "IMPORT", r2(p.origen.total - p.totalAnterior));
    set(t, "TOTACUM", r2(p.origen.total));
    set(t, "DATA", cierre);
    set(t, "LIQ", false);
    set(t, "EMIT", false);
    p.preparada = true;
    return p;
}

QString TextoCertificacionTomada(int numCert, const QString &numPre)
{
    return QStringLiteral("La certificación ") + QString::number(numCert) + QStringLiteral(" del presupuesto ") + numPre.left(4)
           + QStringLiteral(" la ha guardado o emitido otro puesto mientras se preparaba aquí.\r\n"
                            "No se ha emitido nada: vuelva a elegir el presupuesto para ver la certificación abierta.");
}

bool CertificacionTomada(TDMObra &obra, const QString &numPre, int numCert, bool soloEmitida)
{
    data::Table &aux = *obra.TabCertAux;
    if (!aux.active())
        aux.open();
    data::CursorGuard keep(aux);
    aux.setFiltered(false);
    aux.cancelRange();
    aux.setIndexFieldNames(QStringLiteral("NUMPRE;NUMCERT"));
    aux.refresh();
    if (soloEmitida)
        return aux.findKey({numPre.left(4), numCert}) && logico(aux, "EMIT");
    aux.setRange({numPre.left(4)});
    if (aux.isEmpty())
        return false;
    aux.last();
    return entero(aux, "NUMCERT") >= numCert;
}

void GuardaCertificacionNueva(TDMObra &obra, data::Dataset &tabCert)
{
    // The post made here runs this rule again: it goes through then.
    static std::set<const data::Dataset *> guardando;
    if (tabCert.state() != data::DatasetState::Insert || guardando.count(&tabCert))
        return;
    guardando.insert(&tabCert);
    struct Fin {
        const data::Dataset *ds;
        ~Fin() { guardando.erase(ds); }
    } fin{&tabCert};
    const QString numPre = str(tabCert, "NUMPRE").left(4);
    const int numCert = entero(tabCert, "NUMCERT");
    // Nesting: the issue already holds the lock while it writes; its post then runs here.
    sales::ConBloqueoTabla(*obra.TabCertAux, [&] {
        if (CertificacionTomada(obra, numPre, numCert, false))
            throw data::DataError(TextoCertificacionTomada(numCert, numPre));
        tabCert.post();
    });
}

QString NumeroFirmePropuesto(TDMGeneral &dm, const QString &numEmp, const QString &serie)
{
    return sales::SiguienteNumeroFactura(*dm.FacturasAux, numEmp, serie, QStringLiteral("C"));
}

double IvaEmision(double ivaFicha, double ivaGeneral, double ivaReducido)
{
    if (ivaFicha == ivaGeneral || ivaFicha == ivaReducido)
        return ivaFicha;
    return ivaFicha == 8 ? ivaReducido : ivaGeneral;
}

ResultadoEmision EmiteCertificacion(TDMGeneral &dm, TDMObra &obra, const QString &numPre, DatosEmision &d,
                                    const InterfazEmision &ui)
{
    ResultadoEmision out;
    const QString numpre = numPre.left(4);
    data::Table &tab = *obra.TabCert;
    if (!tab.active() || (!tab.editing() && (tab.isEmpty() || logico(tab, "EMIT")))) {
        data::prompt().error(QStringLiteral("No hay ninguna certificación pendiente de emitir."));
        return out;
    }
    // 1. The invoice date.
    if (!d.fechaFactura.isValid()) {
        data::prompt().error(QStringLiteral("La Fecha de la factura NO puede estar en blanco."), data::caption::Error);
        return out;
    }
    // 2-4. What the works card and the company give.
    const std::vector<ConceptoCierre> conceptos = ConceptosCierre(obra, numpre);
    {
        d.porIrpf = sales::ConfigNumero(dm, QStringLiteral("IRPF"));
        auto f = fichaPresupuesto(obra, numpre);
        const bool hay = !f->isEmpty();
        auto fn = [&](const char *c) { return hay ? num(*f, c) : 0.0; };
        auto fb = [&](const char *c) { return hay && logico(*f, c); };
        if (d.porRetencion == 0)
            d.porRetencion = fn("GARANTIA");
        if (!d.exentaIva)
            d.exentaIva = fb("EXENTAIVA");
        if (d.exentaIva) {
            d.porIva = 0;
        } else {
            if (d.porIva == 0)
                d.porIva = fn("IVA");
            d.porIva = IvaEmision(d.porIva, sales::ConfigNumero(dm, QStringLiteral("IVAGENERAL")),
                                  sales::ConfigNumero(dm, QStringLiteral("IVAREDUCID")));
        }
        if (d.porBenInd == 0 && !fb("BENPTO"))
            d.porBenInd = fn("BENIND");
        if (d.porDescuento == 0)
            for (const ConceptoCierre &c : conceptos)
                if (c.dto) {
                    d.porDescuento = c.porcen;
                    break;
                }
        d.retIva = fb("RETIVA");
        if (d.moneda.isEmpty() && hay)
            d.moneda = str(*f, "MONEDA").trimmed();
    }
    auto sinIva = [&] {
        if (!d.firme || d.porIva != 0 || d.exentaIva)
            return false;
        data::prompt().error(
            QStringLiteral("No se ha definido el tipo de IVA en la ficha de la Obra.\r\nNo se puede emitir la Certificación"),
            data::caption::Error);
        return true;
    };
    // 5.
    if (sinIva())
        return out;
    // 6. The invoice data: Cancel stops the issue; what the user changed there is billed.
    if (ui.datosFactura && !ui.datosFactura(d))
        return out;
    if (d.exentaIva)
        d.porIva = 0;
    if (sinIva())
        return out;
    // 7.
    const QString pregunta = d.firme ? QStringLiteral("¿ Desea Emitir la Factura de Certificacion ?")
                                     : QStringLiteral(" ¿ Desea Emitir la Factura de Certificacion en PROFORMA ?");
    if (!data::prompt().confirm(pregunta))
        return out;
    // 8. A typed firm number that exists: said, and the next free one only when confirmed.
    bool numeroFijo = false;
    if (d.firme) {
        if (d.serie.trimmed().isEmpty())
            d.serie = sales::SerieFactura(QStringLiteral("C"), QDate::currentDate());
        d.numero = d.numero.trimmed().isEmpty() ? QString() : core::PadZeros(d.numero.trimmed(), 6);
        const bool tecleado = !d.numero.isEmpty() && d.numero != d.numeroPropuesto;
        if (tecleado && sales::ExisteFactura(*dm.FacturasAux, d.numEmp, d.serie, d.numero)) {
            const QString siguiente = NumeroFirmePropuesto(dm, d.numEmp, d.serie);
            const data::Answer a = data::prompt().message(
                data::MessageKind::Warning, data::caption::Confirmacion,
                QStringLiteral("El Número de Factura YA Existe") + QStringLiteral("\r\n¿ Desea emitirla con el número ") + siguiente
                    + QStringLiteral(" ?"),
                data::Buttons::YesNo);
            if (a != data::Answer::Yes)
                return out;
            d.numero = siguiente;
            d.numeroPropuesto = siguiente;
        } else {
            numeroFijo = tecleado;
        }
    }

    // The amounts of this certification.
    const int numCert = entero(tab, "NUMCERT");
    const double netoEsta = num(tab, "NETO");
    double netoAnterior = 0;
    if (numCert >= 2) {
        auto prev = cursor(obra, "TabCert.dbf", QStringLiteral("NUMPRE;NUMCERT"));
        if (prev->findKey({numpre, numCert - 1}))
            netoAnterior = num(*prev, "NETO");
    }
    const int dt = dm.DecTotal;
    auto rt = [dt](double x) { return data::RoundDec(x, dt); };
    const double impBrut = numCert < 2 ? rt(netoEsta) : rt(netoEsta - netoAnterior);
    const QString nombrePre = nombrePresupuesto(obra, numpre);
    const QString nobra = codigoObra(obra);

    data::Dataset &f = *dm.Facturas;
    // A new certification row is checked and written under TabCert's table lock, so that two
    // workstations that prepared the same number cannot both bill it; the reused open row is
    // held by its own record lock from here on.
    const bool nueva = tab.state() == data::DatasetState::Insert;
    if (!nueva && !tab.editing())
        tab.edit();
    bool tomada = false;
    // The invoice, its line, due dates and entry and the certification's mark: all or nothing.
    // The scope ends after the table lock is let go, when the lock's deferred writes are in
    // the files: a program killed before then leaves the journal that puts them back.
    data::WriteScope scope(QStringLiteral("Emisión de la certificación"));
    auto escribe = [&] {
        if (CertificacionTomada(obra, numpre, numCert, !nueva)) {
            tomada = true;
            return;
        }
        {
            data::CursorGuard keepFacturas(f);
            f.setFiltered(false);
            f.cancelRange();
            // 9-11. The invoice.
            f.append();
            set(f, "NOBRA", nobra);
            if (d.firme) {
                set(f, "SERIE", d.serie);
                set(f, "NUMFAC", d.numero);
                set(f, "TIPFACT", QStringLiteral("C"));
            } else {
                set(f, "SERIE", QStringLiteral("PROF"));
                set(f, "NUMFAC", QString());
                set(f, "TIPFACT", QStringLiteral("P"));
            }
            set(f, "NUMEMP", d.numEmp);
            if (!d.cliente.isEmpty())
                set(f, "CLIENFAC", d.cliente);
            set(f, "DATAFAC", d.fechaFactura);
            if (!d.formaPago.isEmpty()) {
                set(f, "FORMAPAGO", d.formaPago);
                set(f, "DESCFP", d.descFormaPago);
            }
            set(f, "PORIRPF", d.porIrpf);
            set(f, "PORRET", d.porRetencion);
            set(f, "PORDTO", d.porDescuento);
            set(f, "PORBENIND", d.porBenInd);
            set(f, "NUMPRE", numpre);
            set(f, "DENOMPRE", nombrePre);
            set(f, "EXENTAIVA", d.exentaIva);
            set(f, "PORIVA", d.firme ? d.porIva : 0.0);
            // A works card without a rate keeps the new invoice's 1.
            if (d.valorCambio > 0)
                set(f, "VALOR", d.valorCambio);
            if (!d.moneda.isEmpty())
                set(f, "MONEDA", d.moneda);
            // 10.
            double basImp = impBrut;
            basImp -= rt(basImp * d.porDescuento / 100);
            basImp -= rt(d.importeACuenta);
            set(f, "IMPBRUT", impBrut);
            if (ajusteEmpresa(dm, "USARBI")) {
                sales::FilaFactura fila = filaFactura(f);
                basImp += sales::TotalesFacturaGuardada(fila, dm.DecPrecio).totBen.toDouble();
            }
            set(f, "IMPACTA", rt(d.importeACuenta));
            set(f, "DESCACTA", d.descACuenta);
            if (d.retIva)
                basImp = rt(basImp * (1 - d.porRetencion / 100));
            set(f, "BASIMP", basImp);
            set(f, "LRETIVA", d.retIva);
            if (!d.notas.isEmpty())
                set(f, "NOTAS", d.notas);
            // 11. The holder's copy.
            if (!d.cliente.isEmpty()) {
                data::Dataset &c = *dm.ClientesAux;
                data::CursorGuard keep(c);
                c.setFiltered(false);
                c.cancelRange();
                if (c.locate(QStringLiteral("CODI"), {d.cliente})) {
                    const std::pair<const char *, const char *> copia[] = {
                        {"NOMFACT", "NOM"}, {"NIFFACT", "CIF"},       {"DIRFACT", "DIRECCIO"}, {"CPFACT", "CP"},     {"POBFACT", "POBLACIO"},
                        {"TELFACT", "TEL1"}, {"CONTACTO", "CONTACTO"}, {"NOMCLI2", "NOM2"},     {"NIFCLI2", "NIF2"}};
                    for (const auto &[a, b] : copia)
                        set(f, a, str(c, b));
                }
            }
            paso("factura");
            out.numero = guardaFactura(dm, numeroFijo);
            out.serie = str(f, "SERIE");

            // 12. The proforma's line.
            if (!d.firme) {
                data::Dataset &l = *dm.DetFraCli;
                l.append();
                set(l, "NUMEMP", d.numEmp);
                set(l, "SERIE", out.serie);
                set(l, "NUMFAC", out.numero);
                set(l, "NOBRA", nobra);
                set(l, "ORD", 1);
                set(l, "DATA", d.fechaFactura);
                set(l, "TEXT", QString::number(numCert) + QStringLiteral("ª Certificación a cuenta de las obras realizadas"));
                set(l, "CANT", 1);
                set(l, "PVP", impBrut);
                set(l, "TIPLIN", QStringLiteral("I"));
                paso("linea");
                l.post();
            }

            // 13. The client's entry.
            if (d.generarApunte && !d.cliente.isEmpty()) {
                const sales::TotalesCalculados tot = sales::TotalesFacturaGuardada(filaFactura(f), dm.DecPrecio);
                data::Dataset &s = *dm.Saldos;
                data::CursorGuard keep(s);
                s.setFiltered(false);
                s.cancelRange();
                s.append();
                set(s, "TIPCUEN", QStringLiteral("C"));
                set(s, "NUMEMP", d.numEmp);
                set(s, "DEBSAL", 0.0);
                set(s, "HABSAL", 0.0);
                set(s, "CODI", d.cliente);
                set(s, "DATAFAC", d.fechaFactura);
                set(s, "CONCEPTO", QStringLiteral("N/Fra. ") + out.numero + QLatin1Char('/') + out.serie + QStringLiteral(" - ") + nombrePre);
                set(s, "NUMFACT", out.numero);
                set(s, "SERIE", out.serie);
                s.fieldByName(QStringLiteral("DEBSAL")).setAsCurrency(tot.totFactura);
                set(s, "IMPORTE", num(f, "BASIMP"));
                set(s, "IVA", num(f, "PORIVA"));
                s.fieldByName(QStringLiteral("IMPORTEIVA")).setAsCurrency(tot.totIva);
                set(s, "IMPORTIRPF", 0.0);
                set(s, "RETIRPF", 0.0);
                paso("apunte");
                out.apunte = sales::GuardaApunteNuevo(s, *dm.SaldosAux);
            }

            // 14. The certification's mark.
            if (!tab.editing())
                tab.edit();
            set(tab, "DATA", d.fechaCierre);
            if (d.firme) {
                set(tab, "PORCA", 100.0);
                set(tab, "NUMFRAA", out.numero);
                set(tab, "SERIEA", out.serie);
            } else {
                set(tab, "PORCA", 0.0);
                set(tab, "NUMFRAA", QString());
                set(tab, "SERIEA", QString());
                set(tab, "NUMFRAB", out.numero);
                set(tab, "SERIEB", QStringLiteral("PROF"));
            }
            set(tab, "EMIT", true);
            set(tab, "LIQ", d.liquidacion);
            paso("marca");
            tab.post();
        }
    };
    try {
        if (nueva)
            sales::ConBloqueoTabla(*obra.TabCertAux, escribe);
        else
            escribe();
        scope.commit();
    } catch (...) {
        sueltaFilas(dm, obra);
        // What the issue wrote goes back; a row that cannot is told as undone in part.
        scope.rollback();
        releeTablas(dm, obra);
        throw;
    }
    if (tomada) {
        // What this workstation prepared is out of date: nothing of it is kept.
        tab.cancel();
        data::prompt().error(TextoCertificacionTomada(numCert, numpre), data::caption::Error);
        return out;
    }
    out.emitida = true;

    // 15.
    if (d.firme && data::prompt().confirm(QStringLiteral("¿ Desea imprimir la factura ?")) && ui.imprime)
        ui.imprime(out);
    return out;
}

} // namespace certifications
