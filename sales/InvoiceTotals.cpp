#include "sales/InvoiceTotals.h"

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

TotalesFactura CalculaTotalesFactura(Currency s, Currency e, const Porcentajes &p, bool retIva)
{
    TotalesFactura t;
    t.descuento = round2(pct(s, p.dto));
    t.neto = round2(s - t.descuento);
    t.benInd = round2(pct(t.neto, p.benInd));
    if (retIva) {
        t.retencion = round2(pct(t.neto + t.benInd, p.ret));
        t.base = t.neto + t.benInd - t.retencion;
        t.iva = pct(t.base, p.iva);
        t.total = t.base + t.iva + e;
    } else {
        t.base = t.neto + t.benInd;
        t.iva = round2(pct(t.base, p.iva));
        t.retencion = round2(pct(t.base, p.ret));
        t.total = t.base + t.iva - t.retencion + e;
    }
    t.irpf = pct(t.base, p.irpf);
    t.total -= t.irpf;
    return t;
}

TotalesCalculados TotalesFacturaGuardada(const FilaFactura &f, int decPrecio)
{
    auto rd = [decPrecio](Currency c) { return RedondeaMoneda(c, decPrecio); };
    TotalesCalculados t;
    t.totBen = rd(pct(f.impBrut, f.p.benInd));
    t.impDto = rd(pct(f.impBrut, f.p.dto)) + rd(pct(t.totBen, f.p.dto));
    t.totIva = rd(pct(f.basImp, f.p.iva));
    Currency q;
    if (f.lRetIva) {
        q = f.impBrut - t.impDto - f.impActa;
        t.totRet = rd(pct(q, f.p.ret));
        t.totFactura = f.basImp + t.totIva + f.suplidos;
    } else {
        q = f.basImp;
        t.totRet = rd(pct(q, f.p.ret));
        t.totFactura = f.impBrut + t.totBen - t.impDto + t.totIva + f.suplidos - f.impActa;
    }
    t.impIrpf = pct(q, f.p.irpf);
    t.totFactura -= t.impIrpf;
    t.totAPagar = f.lRetIva ? t.totFactura : t.totFactura - t.totRet;
    return t;
}

TotalesCalculados TotalesFacturaCliente(const FilaFactura &f, int decPrecio)
{
    auto rd = [decPrecio](Currency c) { return RedondeaMoneda(c, decPrecio); };
    TotalesCalculados t;
    const Currency b0 = f.basImp / (f.p.benInd / 100.0 + 1.0);
    t.totBen = rd(pct(b0, f.p.benInd));
    t.totIva = rd(pct(f.basImp, f.p.iva));
    if (f.lRetIva) {
        t.totRet = rd(pct(f.impBrut, f.p.ret));
        t.totFactura = f.basImp + t.totIva;
    } else {
        t.totRet = rd(pct(f.basImp + t.totIva, f.p.ret));
        t.totFactura = t.totBen + b0 + t.totIva - t.totRet;
    }
    t.totAPagar = t.totFactura;
    return t;
}

TotalesCabecera CalculaTotalesCabecera(Currency bruto, Currency aCuenta, const Porcentajes &p, bool retIva)
{
    TotalesCabecera t;
    t.descuento = pct(bruto, p.dto);
    t.neto = bruto - t.descuento - aCuenta;
    t.benInd = pct(t.neto, p.benInd);
    if (retIva) {
        t.retencion = pct(t.neto + t.benInd, p.ret);
        t.base = t.neto + t.benInd - t.retencion;
        t.iva = pct(t.base, p.iva);
        t.irpf = pct(t.base, p.irpf);
        t.total = t.base + t.iva - t.irpf;
    } else {
        t.base = bruto + t.benInd - aCuenta - t.descuento;
        t.iva = pct(t.base, p.iva);
        t.retencion = pct(t.base, p.ret);
        t.irpf = pct(t.base, p.irpf);
        t.total = t.base + t.iva - t.retencion - t.irpf;
    }
    return t;
}

std::optional<double> CorrigeIva(double iva, double ivaGeneral, double ivaReducido, bool admiteCinco)
{
    if (iva == ivaGeneral || iva == ivaReducido || (admiteCinco && iva == 5))
        return std::nullopt;
    return iva == 7 ? ivaReducido : ivaGeneral;
}

} // namespace sales
