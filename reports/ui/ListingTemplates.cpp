#include "reports/ui/ListingTemplates.h"

#include "reports/ui/TemplateKit.h"

namespace reports {

namespace {

using namespace kit;

constexpr double W = 190;

// Company and title on every page, with the selection texts of the header row below.
void cabecera(Builder &b, const QString &titulo, const QString &seleccion, const QList<ReportObject> &columnas)
{
    QList<ReportObject> objs = {
        T(0, 0, 120, 6, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(11),
        T(120, 0, 70, 6, titulo).right().bold().size(11).color(kTitleFill),
        T(0, 6, 120, 4, QStringLiteral("[frEmpresa.DIRECC]  [frEmpresa.CP] [frEmpresa.POBLACION]")).size(7),
        T(120, 6, 70, 4, QStringLiteral("C.I.F.: [frEmpresa.CIF]")).right().size(7),
        T(0, 11, W, 5, seleccion).size(8).italic(),
    };
    objs << columnas;
    b.band(BandType::PageHeader, QStringLiteral("CabeceraPagina"), columnas.isEmpty() ? 18 : 23, objs);
    b.band(BandType::PageFooter, QStringLiteral("PiePagina"), 8,
           {line(0, 1, W), T(120, 2, 70, 5, QStringLiteral("Página [PAGE#] de [TOTALPAGES]")).right().size(7)});
}

ReportObject titulo(double x, double w, const QString &t, bool derecha = false)
{
    T o(x, 17, w, 5, t);
    o.bold().size(7).fill(kTitleFill).color(Qt::white);
    if (derecha)
        o.right();
    return o;
}

// Per works, its cost and billing by concept, and the totals of the listing.
ReportTemplate posicionGlobal()
{
    Builder b;
    cabecera(b, QStringLiteral("POSICIÓN GLOBAL"), QStringLiteral("[Cabecera.COL2]    [Cabecera.COL3]"),
             {titulo(0, 100, QStringLiteral("OBRA / CONCEPTO")), titulo(100, 30, QStringLiteral("COSTE"), true),
              titulo(130, 30, QStringLiteral("VENTA"), true), titulo(160, 30, QStringLiteral("DIFERENCIA"), true)});
    b.data(QStringLiteral("Obras"), QStringLiteral("FrListaObras"), QString(), 7,
           {T(0, 1, W, 6, QStringLiteral("[FrListaObras.NUMP]   [FrListaObras.DENOM]")).bold().fill(kChapterFill)});
    b.data(QStringLiteral("Resumen"), QStringLiteral("frResumen"), QStringLiteral("Obras"), 5,
           {T(6, 0, 94, 5, QStringLiteral("[frResumen.CONCEPTO]")),
            T(100, 0, 30, 5, QStringLiteral("[frResumen.PCOSTE]")).fmt(kMoney).right(),
            T(130, 0, 30, 5, QStringLiteral("[frResumen.PVENTA]")).fmt(kMoney).right(),
            T(160, 0, 30, 5, QStringLiteral("[frResumen.PVENTA - frResumen.PCOSTE]")).fmt(kMoney).right()});
    b.band(BandType::ReportSummary, QStringLiteral("Totales"), 10,
           {line(0, 1, W), T(0, 2, 100, 6, QStringLiteral("TOTAL")).bold(),
            T(100, 2, 30, 6, QStringLiteral("[Cabecera.NUM1]")).fmt(kMoney).right().bold(),
            T(130, 2, 30, 6, QStringLiteral("[Cabecera.NUM2]")).fmt(kMoney).right().bold(),
            T(160, 2, 30, 6, QStringLiteral("[Cabecera.NUM2 - Cabecera.NUM1]")).fmt(kMoney).right().bold()});
    return b.t;
}

// Supplier due dates in bank and date order, with their total.
ReportTemplate vencimientos()
{
    Builder b;
    cabecera(b, QStringLiteral("VENCIMIENTOS"), QStringLiteral("[Cabecera.COL1]    [Cabecera.COL2]"),
             {titulo(0, 20, QStringLiteral("VENCIM.")), titulo(20, 62, QStringLiteral("PROVEEDOR")),
              titulo(82, 58, QStringLiteral("CONCEPTO")), titulo(140, 22, QStringLiteral("BANCO")),
              titulo(162, 28, QStringLiteral("IMPORTE"), true)});
    b.data(QStringLiteral("Vencimientos"), QStringLiteral("frVencimientos"), QString(), 5,
           {T(0, 0, 20, 5, QStringLiteral("[frVencimientos.DATAVTO]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(20, 0, 62, 5, QStringLiteral("[frVencimientos.CODIPRO] [frVencimientos.NOMPROV]")),
            T(82, 0, 58, 5, QStringLiteral("[frVencimientos.DESCRIP]")).size(7),
            T(140, 0, 22, 5, QStringLiteral("[frVencimientos.BANC]")).size(7),
            T(162, 0, 28, 5, QStringLiteral("[frVencimientos.IMPORT]")).fmt(kMoney).right()});
    b.footer(QStringLiteral("Total"), QStringLiteral("Vencimientos"), 9,
             {line(0, 1, W), T(0, 2, 140, 6, QStringLiteral("TOTAL VENCIMIENTOS")).bold(),
              T(162, 2, 28, 6, QStringLiteral("[SUM(frVencimientos.IMPORT)]")).fmt(kMoney).right().bold()});
    return b.t;
}

// Each account with its balance before the start date, its entries from it with the running
// balance, and its balance; `entradas` false: one line per account.
ReportTemplate extractos(const QString &tituloInforme, bool entradas)
{
    Builder b;
    QList<ReportObject> cols;
    if (entradas)
        cols = {titulo(0, 20, QStringLiteral("FECHA")), titulo(20, 86, QStringLiteral("CONCEPTO")),
                titulo(106, 28, QStringLiteral("DEBE"), true), titulo(134, 28, QStringLiteral("HABER"), true),
                titulo(162, 28, QStringLiteral("SALDO"), true)};
    else
        cols = {titulo(0, 106, QStringLiteral("CUENTA")), titulo(106, 28, QStringLiteral("SALDO ANTERIOR"), true),
                titulo(162, 28, QStringLiteral("SALDO"), true)};
    cabecera(b, tituloInforme, QStringLiteral("[Cabecera.COL2]"), cols);
    if (!entradas) {
        b.data(QStringLiteral("Cuentas"), QStringLiteral("frListaSaldos"), QString(), 5,
               {T(0, 0, 106, 5, QStringLiteral("[frListaSaldos.CODI]  [frListaSaldos.NOM]")),
                T(106, 0, 28, 5, QStringLiteral("[frListaSaldos.SALDOANT]")).fmt(kMoney).right(),
                T(162, 0, 28, 5, QStringLiteral("[frListaSaldos.SALDO]")).fmt(kMoney).right()});
        b.footer(QStringLiteral("Total"), QStringLiteral("Cuentas"), 9,
                 {line(0, 1, W), T(0, 2, 106, 6, QStringLiteral("TOTAL")).bold(),
                  T(162, 2, 28, 6, QStringLiteral("[SUM(frListaSaldos.SALDO)]")).fmt(kMoney).right().bold()});
        return b.t;
    }
    b.data(QStringLiteral("Cuentas"), QStringLiteral("frListaSaldos"), QString(), 13,
           {T(0, 1, W, 6, QStringLiteral("[frListaSaldos.CODI]   [frListaSaldos.NOM]")).bold().fill(kChapterFill),
            T(20, 7, 114, 5, QStringLiteral("Saldo anterior")).italic(),
            T(162, 7, 28, 5, QStringLiteral("[frListaSaldos.SALDOANT]")).fmt(kMoney).right().italic()});
    b.data(QStringLiteral("Apuntes"), QStringLiteral("FrSaldos"), QStringLiteral("Cuentas"), 5,
           {T(0, 0, 20, 5, QStringLiteral("[FrSaldos.DATAFAC]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(20, 0, 86, 5, QStringLiteral("[FrSaldos.CONCEPTO]")).size(7),
            T(106, 0, 28, 5, QStringLiteral("[FrSaldos.DEBSAL]")).fmt(kMoney).right(),
            T(134, 0, 28, 5, QStringLiteral("[FrSaldos.HABSAL]")).fmt(kMoney).right(),
            T(162, 0, 28, 5, QStringLiteral("[FrSaldos.SALDO]")).fmt(kMoney).right()});
    b.footer(QStringLiteral("SaldoCuenta"), QStringLiteral("Apuntes"), 8,
             {line(106, 1, 84), T(20, 2, 86, 5, QStringLiteral("Saldo")).bold(),
              T(162, 2, 28, 5, QStringLiteral("[frListaSaldos.SALDO]")).fmt(kMoney).right().bold()});
    return b.t;
}

} // namespace

QList<PlantillaServida> PlantillasListados()
{
    return {
        {20, QStringLiteral("Posición Global"), QStringLiteral("PosicionGlobal.frf"), posicionGlobal()},
        {17, QStringLiteral("Vencimientos de Proveedores"), QStringLiteral("VencimientosProveedores.frf"), vencimientos()},
        {16, QStringLiteral("Extractos de Cuentas"), QStringLiteral("ExtractosCuentas.frf"),
         extractos(QStringLiteral("EXTRACTO DE CUENTAS"), true)},
        {10, QStringLiteral("Extractos de Proveedores"), QStringLiteral("ExtractosProveedores.frf"),
         extractos(QStringLiteral("EXTRACTO DE PROVEEDORES"), true)},
        {10, QStringLiteral("Saldos de Proveedores"), QStringLiteral("SaldosProveedores.frf"),
         extractos(QStringLiteral("SALDOS DE PROVEEDORES"), false)},
        {11, QStringLiteral("Extractos de Clientes"), QStringLiteral("ExtractosClientes.frf"),
         extractos(QStringLiteral("EXTRACTO DE CLIENTES"), true)},
        {11, QStringLiteral("Saldos de Clientes"), QStringLiteral("SaldosClientes.frf"),
         extractos(QStringLiteral("SALDOS DE CLIENTES"), false)},
    };
}

} // namespace reports
