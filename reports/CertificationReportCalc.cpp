/*
 * Computes the figures a works certification prints: the quantities certified before and up to the
 * chosen certification, the price and amounts of an item, the closing note and the summary lines.
 * The public functions share no state and do not call one another, so the caller carries results
 * from one to the next. They take the last entry of the certification list as the one being
 * printed, so the list's order matters. Amounts are rounded at each step to the decimals in
 * DecimalesInforme, and changing where a rounding happens changes printed totals.
 */
#include "reports/CertificationReportCalc.h"

#include "data/Currency.h"
#include "data/FormatFloat.h"
#include "works/PrecioUnitario.h"

#include <cmath>

namespace reports {

namespace {

// Takes the decimals first, the reverse of RoundDec's argument order.
double r(int decimals, double x)
{
    return data::RoundDec(x, decimals);
}

// Returns the first match, or null when the number is not in the list. The pointer refers into
// certs, so it must not outlive that list.
const CertificacionImpresa *busca(const QList<CertificacionImpresa> &certs, int numero)
{
    for (const CertificacionImpresa &c : certs)
        if (c.numCert == numero)
            return &c;
    return nullptr;
}

} // namespace

// With todas, quantities count in full; otherwise each is weighted by its certification's porca.
// For 10 in certification 1 (porca 50) and 4 in certification 2 (porca 100, the last), the
// weighted result is anterior 5 and real 9, while todas gives 10 and 14. With no certifications,
// real is simply cantCert.
CantidadesCertificadas CalculaCantidadesCertificadas(const QList<CertificacionImpresa> &certs,
                                                     const QList<CantidadCertificacion> &cantidades, double cantCert,
                                                     bool todas, BandaCertificacion banda, const DecimalesInforme &dec)
{
    CantidadesCertificadas out;
    if (certs.isEmpty()) {
        out.real = cantCert;
        return out;
    }
    const bool redondea = banda == BandaCertificacion::PartidasCert;
    const int n = certs.last().numCert;
    double esta = 0;
    for (const CantidadCertificacion &c : cantidades) {
        // Quantities of certifications later than the printed one do not count.
        if (c.numCert > n)
            continue;
        if (c.numCert < n) {
            if (todas) {
                out.anterior += redondea ? r(dec.cantidad, c.cant) : c.cant;
            } else if (const CertificacionImpresa *t = busca(certs, c.numCert); t && t->porca != 0) {
                // A certification left out of the print (not issued, when only issued ones
                // print) counts nothing.
                out.anterior += t->porca / 100 * (redondea ? r(dec.total, c.cant) : c.cant);
            }
        } else {
            const double cant = redondea ? r(dec.cantidad, c.cant) : c.cant;
            if (todas)
                esta = cant;
            else if (certs.last().porca != 0)
                esta = certs.last().porca * cant / 100;
        }
    }
    out.real = out.anterior + esta;
    return out;
}

// The unit price is rounded before it is multiplied, so each amount agrees with the price as
// printed. A zero valMoneda means no currency conversion.
ImporteCertificado CalculaImporteCertificado(const DatosPartida &p, double cantReal, double cantCert, double cantPre,
                                             bool enEuros, double valMoneda, BandaCertificacion banda,
                                             const DecimalesInforme &dec)
{
    const double kAux = 1 + p.medaux / 100;
    ImporteCertificado o;
    // r(2, x): rounded to the unit-price decimals of the works (the item band always; the
    // lower bands to whole units in works not in euros).
    const int dp = (enEuros || banda == BandaCertificacion::PartidasCert) ? dec.precio : 0;
    o.precio = works::PrecioUnitarioVenta(p.premob, p.medaux, p.benind, dp);
    // Converted and rounded here, ahead of the three sale amounts below, so that all of them start
    // from the same converted price.
    if (valMoneda != 0)
        o.precio = r(dec.precio, o.precio * valMoneda);
    o.total = r(dec.precio, o.precio * cantReal);
    // The unit cost is rounded before the quantity applies: premat 1.11 with medaux 5 gives
    // 1.1655, which at two decimals is 1.17, so 100 units cost 117.00 and not 116.55.
    o.coste = r(dec.precio, cantReal * r(dec.precio, p.premat * kAux));
    o.totalCert = r(dec.precio, o.precio * cantCert);
    o.totalPresup = r(dec.precio, o.precio * cantPre);
    // The guard avoids dividing by a zero budget. A total of 50 against a budgeted 200 gives 25.
    if (banda == BandaCertificacion::PartidasCert && o.totalPresup != 0)
        o.porcentaje = (o.total / o.totalPresup - 1) * 100 + 100;
    return o;
}

double CertificadoPartida(const DatosPartida &p, double cantCert, const DecimalesInforme &dec)
{
    const int dp = dec.precio;
    return r(dp, cantCert * works::PrecioUnitarioVenta(p.premob, p.medaux, p.benind, dp));
}

QString NotaFinalCertificacion(bool liquidacion)
{
    if (liquidacion)
        return QStringLiteral("LIQUIDACION");
    return QStringLiteral("NOTA : \r\n   Esta certificación tiene carácter de entrega a cuenta, ya que se practicará la "
                          "correspondiente liquidación al finalizar las obras.");
}

ResumenCertificacion CalculaResumenCertificacion(const DatosResumenCertificacion &d, const DecimalesInforme &dec)
{
    ResumenCertificacion out;
    const double v = d.valMoneda;
    const bool vacia = d.certificaciones.isEmpty();

    // The certification's amount: the issued row's own amount, else what the chapters certify.
    double c = d.sumaCapitulos;
    // Only an issued last certification replaces the chapter sum.
    if (!vacia && d.certificaciones.last().emitida)
        c = d.certificaciones.last().import;
    if (v != 0)
        c = r(dec.total, c * v);
    out.importe = c;
    // Spelled out after conversion and rounding, so the words match the figure.
    out.importeLetras = ImporteEnLetras(c);

    // What was certified before: the last issued certification before the chosen one.
    if (!vacia) {
        // Starts at the entry before the last and walks back, stopping at the first issued one.
        // Its totAcum is used alone; nothing is added up across certifications.
        for (int i = int(d.certificaciones.size()) - 2; i >= 0; --i) {
            if (!d.certificaciones[i].emitida)
                continue;
            out.textoDeducir = QStringLiteral("A Deducir Certificado Anteriormente");
            out.deducir = d.certificaciones[i].totAcum;
            if (v != 0)
                out.deducir = r(dec.precio, out.deducir * v);
            break;
        }
    }

    // The summary lines.
    double a = c;
    // Without certifications the lines start from c, which is already converted. Inside this block
    // a is replaced by unconverted amounts, so the conversion must stay inside too, or c would be
    // converted twice.
    if (!vacia) {
        if (d.reales) {
            a = 0;
            for (const CertificacionImpresa &x : d.certificaciones)
                if (x.porca != 0)
                    a += x.import;
        } else {
            a = d.certificaciones.last().neto;
        }
        if (v != 0)
            a = r(dec.total, a * v);
    }
    out.lineas.append({QStringLiteral("IMPORTE EJECUCION MATERIAL"), a});
    double total = a;
    const bool conceptos = std::llround(d.benind) != 0 || !d.conceptos.isEmpty();
    if (conceptos) {
        // The profit and the concepts as every total of a budget takes them, the issue of the
        // certification included.
        const works::CierrePresupuesto cierre = works::AplicaConceptosCierre(a, d.benind, d.benPto, ConceptosCierre(d.conceptos));
        // With benPto set the profit gets no line of its own, though it is still passed to the
        // closing calculation.
        if (!d.benPto && d.benind != 0)
            out.lineas.append({data::FormatFloat(QStringLiteral("##0.00"), d.benind) + QStringLiteral(" % BENEFICIO INDUSTRIAL"),
                               cierre.beneficio});
        for (qsizetype i = 0; i < d.conceptos.size(); ++i) {
            const ConceptoPresupuesto &k = d.conceptos[i];
            // A concept named with its own sign ("% GASTOS GENERALES", as budgets imported
            // name them) is not given a second one.
            const QString descrip = k.descrip.trimmed();
            const QString texto = k.porcen == 0 ? descrip
                                                : data::FormatFloat(QStringLiteral("##0.00"), k.porcen)
                                                      + (descrip.startsWith(QLatin1Char('%')) ? QStringLiteral(" ") : QStringLiteral(" % ")) + descrip;
            // The amounts are matched to the concepts by position, so cierre.importes must keep
            // the order of d.conceptos.
            out.lineas.append({texto, cierre.importes[size_t(i)]});
        }
        total = cierre.total;
    }
    // Certification number 1 has nothing before it to deduct. The subtotal is repeated only when
    // profit or concepts came after the first line, and the deduction goes in as a negative
    // amount.
    if (!vacia && d.certificaciones.last().numCert > 1) {
        if (conceptos)
            out.lineas.append({QStringLiteral("IMPORTE EJECUCION MATERIAL"), total});
        out.lineas.append({QStringLiteral("A Deducir Certificado Anteriormente"), -out.deducir});
    }
    return out;
}

} // namespace reports
