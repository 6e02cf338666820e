#include "sales/InvoiceTotals.h"

#include "data/Currency.h"

#include <algorithm>

namespace sales {

namespace {

Currency round2(Currency c)
{
    return RedondeaMoneda(c, 2);
}

Currency pct(Currency base, double percent)
{
    return base * (percent / 100.0);
}

} // namespace

Currency RedondeaMoneda(Currency value, int decimals)
{
    // Money is exact in ten-thousandths: round that, not its nearest double (69.575 is
    // 69.58, half to even, though the double nearest to it lies just below).
    if (decimals >= 4)
        return value;
    int64_t unit = 1;
    for (int i = std::max(decimals, 0); i < 4; ++i)
        unit *= 10;
    const int64_t raw = value.raw();
    int64_t q = raw / unit;
    const int64_t r = raw % unit;
    const int64_t twice = 2 * (r < 0 ? -r : r);
    if (twice > unit || (twice == unit && (q % 2 != 0)))
        q += raw < 0 ? -1 : 1;
    return Currency::fromRaw(q * unit);
}

namespace {

// The base before a retention that came off it: the amount X in cents of which
// X - round2(X * r / 100) is the base, the one nearest to base / (1 - r / 100).
Currency antesDeRetencion(Currency base, double r)
{
    if (r == 0 || r >= 100)
        return base;
    const Currency x0 = round2(base * (100.0 / (100.0 - r)));
    const Currency cent = Currency::fromRaw(100);
    for (const Currency x : {x0, x0 - cent, x0 + cent})
        if (x - round2(pct(x, r)) == base)
            return x;
    return x0;
}

// The cents of an invoice whose base was made from its net and overheads.
TotalesFactura totalesDe(const ImportesFactura &i)
{
    TotalesFactura t;
    t.descuento = i.descuento;
    t.neto = i.neto;
    t.benInd = i.benInd;
    t.base = i.base;
    t.iva = i.iva;
    t.retencion = i.retencion;
    t.irpf = i.irpf;
    t.total = i.aPagar;
    return t;
}

// The base an invoice of gross `bruto`, on account `aCuenta` and percentages `p` is issued
// with: discount and overheads in cents, the retention out of it with `retIva`.
Currency baseDe(Currency bruto, Currency aCuenta, const Porcentajes &p, bool retIva)
{
    const Currency neto = bruto - round2(pct(bruto, p.dto)) - aCuenta;
    const Currency conBen = neto + round2(pct(neto, p.benInd));
    return retIva ? conBen - round2(pct(conBen, p.ret)) : conBen;
}

} // namespace

ImportesFactura CalculaImportesFactura(const FilaFactura &f)
{
    ImportesFactura i;
    i.bruto = round2(f.impBrut);
    i.descuento = round2(pct(i.bruto, f.p.dto));
    i.aCuenta = round2(f.impActa);
    i.neto = i.bruto - i.descuento - i.aCuenta;
    i.base = round2(f.basImp);
    i.suplidos = round2(f.suplidos);
    if (f.lRetIva) {
        i.baseRetencion = antesDeRetencion(i.base, f.p.ret);
        i.retencion = i.baseRetencion - i.base;
    } else {
        i.baseRetencion = i.base;
        i.retencion = round2(pct(i.base, f.p.ret));
    }
    i.benInd = i.baseRetencion - i.neto;
    i.iva = round2(pct(i.base, f.p.iva));
    i.irpf = round2(pct(i.base, f.p.irpf));
    i.total = i.base + i.iva + i.suplidos - i.irpf;
    i.aPagar = f.lRetIva ? i.total : i.total - i.retencion;
    return i;
}

Currency ImporteLinea(double cant, double pvp, int decPrecio)
{
    return round2(Currency::fromDouble(data::RoundDec(pvp, decPrecio)) * cant);
}

QVector<Currency> ReparteEnCentimos(Currency total, int n)
{
    QVector<Currency> out;
    if (n <= 0)
        return out;
    const int64_t centimos = round2(total).raw() / 100;
    const int64_t parte = centimos / n;
    for (int i = 0; i < n; ++i)
        out << Currency::fromRaw((i == n - 1 ? centimos - parte * (n - 1) : parte) * 100);
    return out;
}

TotalesFactura CalculaTotalesFactura(Currency s, Currency e, const Porcentajes &p, bool retIva, Currency aCuenta)
{
    FilaFactura f;
    f.impBrut = round2(s);
    f.suplidos = round2(e);
    f.impActa = round2(aCuenta);
    f.p = p;
    f.lRetIva = retIva;
    f.basImp = baseDe(f.impBrut, f.impActa, p, retIva);
    return totalesDe(CalculaImportesFactura(f));
}

TotalesCalculados TotalesFacturaGuardada(const FilaFactura &f, int)
{
    const ImportesFactura i = CalculaImportesFactura(f);
    TotalesCalculados t;
    t.totBen = i.benInd;
    t.impDto = i.descuento;
    t.totIva = i.iva;
    t.totRet = i.retencion;
    t.totFactura = i.total;
    t.totAPagar = i.aPagar;
    t.impIrpf = i.irpf;
    return t;
}

TotalesCalculados TotalesFacturaCliente(const FilaFactura &f, int decPrecio)
{
    return TotalesFacturaGuardada(f, decPrecio);
}

TotalesCabecera CalculaTotalesCabecera(Currency bruto, Currency aCuenta, const Porcentajes &p, bool retIva, Currency suplidos)
{
    FilaFactura f;
    f.impBrut = round2(bruto);
    f.impActa = round2(aCuenta);
    f.suplidos = suplidos;
    f.p = p;
    f.lRetIva = retIva;
    f.basImp = baseDe(f.impBrut, f.impActa, p, retIva);
    const TotalesFactura t = totalesDe(CalculaImportesFactura(f));
    return TotalesCabecera{t.descuento, t.neto, t.benInd, t.base, t.iva, t.retencion, t.irpf, t.total};
}

bool IvaInusual(double iva, double ivaGeneral, double ivaReducido)
{
    const auto igual = [](double a, double b) { return data::RoundDec(a, 2) == data::RoundDec(b, 2); };
    return !igual(iva, ivaGeneral) && !igual(iva, ivaReducido);
}

} // namespace sales
