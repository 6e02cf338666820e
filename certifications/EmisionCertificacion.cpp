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
#include "sales/InvoiceCompose.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"
#include "sales/InvoiceTotals.h"
#include "works/ConceptosCierre.h"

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
        if ((*p)["NIVEL"].asInteger() == 0)
            return (*p)["DENOMPRE"].asString().trimmed();
    return {};
}

// The rows an issue left in insert or edit when it stopped are dropped: the write scope puts
// back what was written, these were never written.
void sueltaFilas(TDMGeneral &dm, TDMObra &obra)
{
    for (data::Dataset *ds : std::initializer_list<data::Dataset *>{static_cast<data::Dataset *>(obra.TabCert), dm.Facturas, dm.DetFraCli, dm.Saldos})
        if (ds && ds->editing())
            ds->cancel();
}

} // namespace

double TotalConConceptos(double neto, double benInd, bool benPto, const std::vector<ConceptoCierre> &conceptos, bool moneda)
{
    std::vector<works::ConceptoCierre> cierre;
    cierre.reserve(conceptos.size());
    for (const ConceptoCierre &c : conceptos)
        cierre.push_back({QString(), c.porcen, c.importe, c.dto, c.acumula});
    return works::AplicaConceptosCierre(neto, benInd, benPto, cierre, moneda).total;
}

std::vector<ConceptoCierre> ConceptosCierre(TDMObra &obra, const QString &numPre)
{
    auto k = cursor(obra, "CONCEPT.DBF", QStringLiteral("OBRA;NUMPRE;ORDEN"));
    std::vector<ConceptoCierre> out;
    for (const works::ConceptoCierre &c : works::LeeConceptosCierre(*k, codigoObra(obra), numPre))
        out.push_back({c.porcen, c.importe, c.dto, c.acumula});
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
            benInd = (*f)["BENIND"].asFloat();
            benPto = (*f)["BENPTO"].asBoolean();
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
        if (t["EMIT"].asBoolean()) {
            p.totalAnterior = t["TOTACUM"].asFloat();
            p.numero = t["NUMCERT"].asInteger() + 1;
        } else {
            p.numero = t["NUMCERT"].asInteger();
            reutiliza = true;
            if (t.position() > 1) {
                t.prior();
                p.totalAnterior = t["TOTACUM"].asFloat();
                t.last();
            }
        }
    }
    p.origen = CalculaTotalOrigen(obra, numpre);
    {
        auto f = fichaPresupuesto(obra, numpre);
        p.cliente = f->isEmpty() ? QString() : (*f)["CODICLI"].asString().trimmed();
    }
    if (r2(p.origen.total) == r2(p.totalAnterior))
        return p;
    if (reutiliza)
        t.edit();
    else
        t.append();
    t["NUMCERT"].setValue(p.numero);
    t["NOBRA"].setValue(codigoObra(obra));
    t["NUMPRE"].setValue(numpre);
    t["NETO"].setValue(r2(p.origen.neto));
    t["IMPORT"].setValue(r2(p.origen.total - p.totalAnterior));
    t["TOTACUM"].setValue(r2(p.origen.total));
    t["DATA"].setValue(cierre);
    t["LIQ"].setValue(false);
    t["EMIT"].setValue(false);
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
        return aux.findKey({numPre.left(4), numCert}) && aux["EMIT"].asBoolean();
    aux.setRange({numPre.left(4)});
    if (aux.isEmpty())
        return false;
    aux.last();
    return aux["NUMCERT"].asInteger() >= numCert;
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
    const QString numPre = tabCert["NUMPRE"].asString().left(4);
    const int numCert = tabCert["NUMCERT"].asInteger();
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

IvaPropuesto PropuestaIva(double porIva, bool exenta, double ivaFicha, bool exentaFicha, double ivaGeneral,
                          double ivaReducido)
{
    IvaPropuesto out;
    if (exenta || (porIva == 0 && (exentaFicha || ivaFicha == 0))) {
        out.exenta = true;
        return out;
    }
    out.iva = porIva != 0 ? porIva : IvaEmision(ivaFicha, ivaGeneral, ivaReducido);
    return out;
}

ResultadoEmision EmiteCertificacion(TDMGeneral &dm, TDMObra &obra, const QString &numPre, DatosEmision &d,
                                    const InterfazEmision &ui)
{
    ResultadoEmision out;
    const QString numpre = numPre.left(4);
    data::Table &tab = *obra.TabCert;
    if (!tab.active() || (!tab.editing() && (tab.isEmpty() || tab["EMIT"].asBoolean()))) {
        data::prompt().error(QStringLiteral("No hay ninguna certificación pendiente de emitir."));
        return out;
    }
    // 1. The invoice date.
    if (!d.fechaFactura.isValid()) {
        data::prompt().error(QStringLiteral("La Fecha de la factura NO puede estar en blanco."), data::caption::Error);
        return out;
    }
    // 2-4. What the works card and the company give.
    {
        d.porIrpf = sales::ConfigNumero(dm, QStringLiteral("IRPF"));
        auto f = fichaPresupuesto(obra, numpre);
        const bool hay = !f->isEmpty();
        auto fn = [&](const char *c) { return hay ? (*f)[c].asFloat() : 0.0; };
        auto fb = [&](const char *c) { return hay && (*f)[c].asBoolean(); };
        if (d.porRetencion == 0)
            d.porRetencion = fn("GARANTIA");
        const IvaPropuesto iva = PropuestaIva(d.porIva, d.exentaIva, fn("IVA"), fb("EXENTAIVA"),
                                              sales::ConfigNumero(dm, QStringLiteral("IVAGENERAL")),
                                              sales::ConfigNumero(dm, QStringLiteral("IVAREDUCID")));
        d.porIva = iva.iva;
        d.exentaIva = iva.exenta;
        // The card's industrial profit and the budget's closing concepts (discounts included)
        // are in the certification's amount already: the invoice bills that amount, so they are
        // no percentage of the invoice on top of it unless the user gives one in the box.
        d.retIva = fb("RETIVA");
        if (d.moneda.isEmpty() && hay)
            d.moneda = (*f)["MONEDA"].asString().trimmed();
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

    // The amount of this certification as the certification shows it and the invoice-data box
    // showed it: the certified to origin with the industrial profit and the closing concepts,
    // less what was certified before.
    const int numCert = tab["NUMCERT"].asInteger();
    const int dt = dm.DecTotal;
    auto rt = [dt](double x) { return data::RoundDec(x, dt); };
    const double impBrut = rt(tab["IMPORT"].asFloat());
    const QString nombrePre = nombrePresupuesto(obra, numpre);
    const QString nobra = codigoObra(obra);
    // 10. The base: the gross less the discount and the amount on account, with the overheads
    // the user gave in the box (reckoned on the certified gross, part of the base the box
    // showed), less the retention when it comes off the base.
    double basImp = impBrut;
    basImp -= rt(basImp * d.porDescuento / 100);
    basImp -= rt(d.importeACuenta);
    if (d.porBenInd != 0)
        basImp += data::RoundDec(impBrut * d.porBenInd / 100, dm.DecPrecio);
    if (d.retIva)
        basImp = rt(basImp * (1 - d.porRetencion / 100));
    {
        // Amounts the invoice or its entry cannot hold stop the issue before anything is set.
        sales::FilaFactura fila;
        fila.impBrut = data::Currency::fromDouble(impBrut);
        fila.basImp = data::Currency::fromDouble(basImp);
        fila.impActa = data::Currency::fromDouble(rt(d.importeACuenta));
        fila.p = {d.porDescuento, d.porBenInd, d.firme ? d.porIva : 0.0, d.porRetencion, d.porIrpf};
        fila.lRetIva = d.retIva;
        sales::CompruebaImportesCabenFactura(dm, fila, d.firme ? d.numero : QString(),
                                             d.firme ? d.serie : QStringLiteral("PROF"));
    }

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
            // 9-13. The invoice, its client's fields and number, the proforma's line and the
            // client's entry: the sales rules compose it from what the certification gives.
            sales::FacturaAComponer a;
            a.numEmp = d.numEmp;
            a.cliente = d.cliente;
            a.numeroFijo = numeroFijo;
            a.antesDeEscribir = paso;
            a.cabecera = [&](data::Dataset &f) {
                f["NOBRA"].setValue(nobra);
                if (d.firme) {
                    f["SERIE"].setValue(d.serie);
                    f["NUMFAC"].setValue(d.numero);
                    f["TIPFACT"].setValue(QStringLiteral("C"));
                } else {
                    f["SERIE"].setValue(QStringLiteral("PROF"));
                    f["NUMFAC"].setValue(QString());
                    f["TIPFACT"].setValue(QStringLiteral("P"));
                }
                f["NUMEMP"].setValue(d.numEmp);
                if (!d.cliente.isEmpty())
                    f["CLIENFAC"].setValue(d.cliente);
                f["DATAFAC"].setValue(d.fechaFactura);
                if (!d.formaPago.isEmpty()) {
                    f["FORMAPAGO"].setValue(d.formaPago);
                    f["DESCFP"].setValue(d.descFormaPago);
                }
                f["PORIRPF"].setValue(d.porIrpf);
                f["PORRET"].setValue(d.porRetencion);
                f["PORDTO"].setValue(d.porDescuento);
                f["PORBENIND"].setValue(d.porBenInd);
                f["NUMPRE"].setValue(numpre);
                f["DENOMPRE"].setValue(nombrePre);
                f["EXENTAIVA"].setValue(d.exentaIva);
                f["PORIVA"].setValue(d.firme ? d.porIva : 0.0);
                // A works card without a rate keeps the new invoice's 1.
                if (d.valorCambio > 0)
                    f["VALOR"].setValue(d.valorCambio);
                if (!d.moneda.isEmpty())
                    f["MONEDA"].setValue(d.moneda);
                // 10.
                f["IMPBRUT"].setValue(impBrut);
                f["IMPACTA"].setValue(rt(d.importeACuenta));
                f["DESCACTA"].setValue(d.descACuenta);
                f["BASIMP"].setValue(basImp);
                f["LRETIVA"].setValue(d.retIva);
                if (!d.notas.isEmpty())
                    f["NOTAS"].setValue(d.notas);
            };
            // 12. The proforma's line.
            if (!d.firme)
                a.lineas = [&](const QString &numero, const QString &serie) {
                    data::Dataset &l = *dm.DetFraCli;
                    l.append();
                    l["NUMEMP"].setValue(d.numEmp);
                    l["SERIE"].setValue(serie);
                    l["NUMFAC"].setValue(numero);
                    l["NOBRA"].setValue(nobra);
                    l["ORD"].setValue(1);
                    l["DATA"].setValue(d.fechaFactura);
                    l["TEXT"].setValue(QString::number(numCert)
                                       + QStringLiteral("ª Certificación a cuenta de las obras realizadas"));
                    l["CANT"].setValue(1);
                    l["PVP"].setValue(impBrut);
                    l["TIPLIN"].setValue(QStringLiteral("I"));
                    paso("linea");
                    l.post();
                };
            // 13. The client's entry.
            a.apunte = d.generarApunte;
            a.fechaApunte = d.fechaFactura;
            a.referenciaApunte = nombrePre;
            sales::FacturaCompuesta hecho;
            sales::ComponeFactura(dm, a, hecho);
            out.numero = hecho.numero;
            out.serie = hecho.serie;
            out.apunte = hecho.apunte;
            out.avisoVencimientos = hecho.avisoVencimientos;

            // 14. The certification's mark.
            if (!tab.editing())
                tab.edit();
            tab["DATA"].setValue(d.fechaCierre);
            if (d.firme) {
                tab["PORCA"].setValue(100.0);
                tab["NUMFRAA"].setValue(out.numero);
                tab["SERIEA"].setValue(out.serie);
            } else {
                tab["PORCA"].setValue(0.0);
                tab["NUMFRAA"].setValue(QString());
                tab["SERIEA"].setValue(QString());
                tab["NUMFRAB"].setValue(out.numero);
                tab["SERIEB"].setValue(QStringLiteral("PROF"));
            }
            tab["EMIT"].setValue(true);
            tab["LIQ"].setValue(d.liquidacion);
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
        // After the restore the general module's cursors read the tables as they are again.
        data::WriteScope::rereadAfterRollback({obra.TabCert, dm.Facturas, dm.FacturasAux, dm.DetFraCli, dm.Saldos, dm.SaldosAux});
        throw;
    }
    if (tomada) {
        // What this workstation prepared is out of date: nothing of it is kept.
        tab.cancel();
        data::prompt().error(TextoCertificacionTomada(numCert, numpre), data::caption::Error);
        return out;
    }
    out.emitida = true;
    if (!out.avisoVencimientos.isEmpty())
        data::prompt().warn(out.avisoVencimientos);

    // 15.
    if (d.firme && data::prompt().confirm(QStringLiteral("¿ Desea imprimir la factura ?")) && ui.imprime)
        ui.imprime(out);
    return out;
}

} // namespace certifications
