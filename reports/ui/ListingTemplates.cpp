/*
 * Builds, in code, the report templates for the accounting, warehouse, staff and works-cost
 * listings. Each builder function fills a local Builder with page bands and data bands, whose
 * texts are bracketed expressions such as [Cabecera.COL2] that the report resolves against the
 * rows supplied at print time; no data is read here. Most builders begin with the shared page
 * header, which takes their column titles, and PlantillasListados calls them all and pairs each
 * result with a number, a title and a file name. Bands, tables and fields are tied together only
 * by strings, so a renamed one must change in every expression that mentions it.
 */
#include "reports/ui/ListingTemplates.h"

#include "reports/ui/TemplateKit.h"

namespace reports {

namespace {

using namespace kit;

// Full width of the printed area, which the column layouts add up to: in the global position 100 +
// 30 + 30 + 30 = 190. Widening one column means narrowing another, or the last one runs past the
// rules drawn with this width.
constexpr double W = 190;

// Company and title on every page, with the selection texts of the header row below.
void cabecera(Builder &b, const QString &titulo, const QString &seleccion, const QList<ReportObject> &columnas)
{
    // Two stacked pairs share the width as 120 on the left and 70 on the right, with the selection
    // text alone below them from 11 to 16. Inside this function `titulo` is the string parameter,
    // not the column title helper declared further down.
    QList<ReportObject> objs = {
        T(0, 0, 120, 6, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(11),
        T(120, 0, 70, 6, titulo).right().bold().size(11).color(kTitleFill),
        T(0, 6, 120, 4, QStringLiteral("[frEmpresa.DIRECC]  [frEmpresa.CP] [frEmpresa.POBLACION]")).size(7),
        T(120, 6, 70, 4, QStringLiteral("C.I.F.: [frEmpresa.CIF]")).right().size(7),
        T(0, 11, W, 5, seleccion).size(8).italic(),
    };
    // The column titles are appended as they come, already placed at height 17 by titulo(), so
    // they fall just under the selection text.
    objs << columnas;
    // The height depends on whether there are titles: they end at 17 + 5 = 22 and need the band of
    // 23, while without them the selection text ends at 16 and 18 is enough. An empty list
    // therefore leaves no blank strip.
    b.band(BandType::PageHeader, QStringLiteral("CabeceraPagina"), columnas.isEmpty() ? 18 : 23, objs);
    // The page number and page count stay as expressions because neither is known while the
    // template is being built.
    b.band(BandType::PageFooter, QStringLiteral("PiePagina"), 8,
           {line(0, 1, W), T(120, 2, 70, 5, QStringLiteral("Página [PAGE#] de [TOTALPAGES]")).right().size(7)});
}

// Makes one column title for the page header. `derecha` aligns it to the right, to sit over the
// amounts and quantities that the data bands also align to the right.
ReportObject titulo(double x, double w, const QString &t, bool derecha = false)
{
    // The height of 17 only suits the header made by cabecera(). Callers that put titles into
    // another band have to move them up afterwards, as the warehouse document and the staff cost
    // report do.
    T o(x, 17, w, 5, t);
    // The result of the chain is dropped and `o` itself is returned, so these calls must change
    // the object in place.
    o.bold().size(7).fill(kTitleFill).color(Qt::white);
    if (derecha)
        o.right();
    return o;
}

// Per works, its cost and billing by concept, and the totals of the listing.
ReportTemplate posicionGlobal()
{
    Builder b;
    // The selection line prints COL2 and COL3 of the Cabecera row, so whoever supplies the rows
    // decides the wording of the filters shown.
    cabecera(b, QStringLiteral("POSICIÓN GLOBAL"), QStringLiteral("[Cabecera.COL2]    [Cabecera.COL3]"),
             {titulo(0, 100, QStringLiteral("OBRA / CONCEPTO")), titulo(100, 30, QStringLiteral("COSTE"), true),
              titulo(130, 30, QStringLiteral("VENTA"), true), titulo(160, 30, QStringLiteral("DIFERENCIA"), true)});
    // The works band has no parent, so it is the outer level; the empty third argument is where a
    // detail band names its master.
    b.data(QStringLiteral("Obras"), QStringLiteral("FrListaObras"), QString(), 7,
           {T(0, 1, W, 6, QStringLiteral("[FrListaObras.NUMP]   [FrListaObras.DENOM]")).bold().fill(kChapterFill)});
    // Naming Obras as the parent makes these rows repeat under each works. The difference is
    // worked out in the expression as sale minus cost, so a cost of 80 against a sale of 100
    // prints 20, and a loss prints negative.
    b.data(QStringLiteral("Resumen"), QStringLiteral("frResumen"), QStringLiteral("Obras"), 5,
           {T(6, 0, 94, 5, QStringLiteral("[frResumen.CONCEPTO]")),
            T(100, 0, 30, 5, QStringLiteral("[frResumen.PCOSTE]")).fmt(kMoney).right(),
            T(130, 0, 30, 5, QStringLiteral("[frResumen.PVENTA]")).fmt(kMoney).right(),
            T(160, 0, 30, 5, QStringLiteral("[frResumen.PVENTA - frResumen.PCOSTE]")).fmt(kMoney).right()});
    // The grand totals are not summed by the template: NUM1 (cost) and NUM2 (sale) must arrive
    // already computed in the Cabecera row, and only their difference is calculated here, in the
    // same order as in the lines.
    b.band(BandType::ReportSummary, QStringLiteral("Totales"), 10,
           {line(0, 1, W), T(0, 2, 100, 6, QStringLiteral("TOTAL")).bold(),
            T(100, 2, 30, 6, QStringLiteral("[Cabecera.NUM1]")).fmt(kMoney).right().bold(),
            T(130, 2, 30, 6, QStringLiteral("[Cabecera.NUM2]")).fmt(kMoney).right().bold(),
            T(160, 2, 30, 6, QStringLiteral("[Cabecera.NUM2 - Cabecera.NUM1]")).fmt(kMoney).right().bold()});
    return b.t;
}

// Supplier (or client) due dates in bank and date order, with their total; the account
// column is titled by the rows (PROVEEDOR or CLIENTE).
ReportTemplate vencimientos()
{
    Builder b;
    // The second title is itself an expression, so the same layout serves suppliers and clients
    // according to what COL3 holds.
    cabecera(b, QStringLiteral("VENCIMIENTOS"), QStringLiteral("[Cabecera.COL1]    [Cabecera.COL2]"),
             {titulo(0, 20, QStringLiteral("VENCIM.")), titulo(20, 62, QStringLiteral("[Cabecera.COL3]")),
              titulo(82, 58, QStringLiteral("CONCEPTO")), titulo(140, 22, QStringLiteral("BANCO")),
              titulo(162, 28, QStringLiteral("IMPORTE"), true)});
    // The rows print in the order they are supplied; no sorting or grouping is set up here, so the
    // bank and date order has to be made by whoever fills frVencimientos.
    b.data(QStringLiteral("Vencimientos"), QStringLiteral("frVencimientos"), QString(), 5,
           {T(0, 0, 20, 5, QStringLiteral("[frVencimientos.DATAVTO]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(20, 0, 62, 5, QStringLiteral("[frVencimientos.CODIPRO] [frVencimientos.NOMPROV]")),
            T(82, 0, 58, 5, QStringLiteral("[frVencimientos.DESCRIP]")).size(7),
            T(140, 0, 22, 5, QStringLiteral("[frVencimientos.BANC]")).size(7),
            T(162, 0, 28, 5, QStringLiteral("[frVencimientos.IMPORT]")).fmt(kMoney).right()});
    // The second argument names the data band this footer closes. The total adds up the IMPORT
    // field of the printed rows, so unlike the global position it needs no precomputed figure.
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
    // The two variants need different titles because the page header is built before any data
    // band. With entries the columns are date, concept, debit, credit and balance; without them
    // the account takes the first 106 and the stretch from 134 to 162 stays empty, which keeps the
    // balance in the same place in both.
    if (entradas)
        cols = {titulo(0, 20, QStringLiteral("FECHA")), titulo(20, 86, QStringLiteral("CONCEPTO")),
                titulo(106, 28, QStringLiteral("DEBE"), true), titulo(134, 28, QStringLiteral("HABER"), true),
                titulo(162, 28, QStringLiteral("SALDO"), true)};
    else
        cols = {titulo(0, 106, QStringLiteral("CUENTA")), titulo(106, 28, QStringLiteral("SALDO ANTERIOR"), true),
                titulo(162, 28, QStringLiteral("SALDO"), true)};
    cabecera(b, tituloInforme, QStringLiteral("[Cabecera.COL2]"), cols);
    // The variant without entries ends inside this block with its own return, so the bands added
    // after it belong only to the detailed extract.
    if (!entradas) {
        // One line per account, with both balances read from the account row. The FrSaldos table
        // is not used in this variant.
        b.data(QStringLiteral("Cuentas"), QStringLiteral("frListaSaldos"), QString(), 5,
               {T(0, 0, 106, 5, QStringLiteral("[frListaSaldos.CODI]  [frListaSaldos.NOM]")),
                T(106, 0, 28, 5, QStringLiteral("[frListaSaldos.SALDOANT]")).fmt(kMoney).right(),
                T(162, 0, 28, 5, QStringLiteral("[frListaSaldos.SALDO]")).fmt(kMoney).right()});
        // Only the final balance is totalled; the previous balance column has no sum.
        b.footer(QStringLiteral("Total"), QStringLiteral("Cuentas"), 9,
                 {line(0, 1, W), T(0, 2, 106, 6, QStringLiteral("TOTAL")).bold(),
                  T(162, 2, 28, 6, QStringLiteral("[SUM(frListaSaldos.SALDO)]")).fmt(kMoney).right().bold()});
        return b.t;
    }
    // The band is 13 high because it holds two rows: the account bar from 1 to 7 and the previous
    // balance from 7 to 12. That balance is printed in the last column, so the running balance of
    // the entries below reads on from it.
    b.data(QStringLiteral("Cuentas"), QStringLiteral("frListaSaldos"), QString(), 13,
           {T(0, 1, W, 6, QStringLiteral("[frListaSaldos.CODI]   [frListaSaldos.NOM]")).bold().fill(kChapterFill),
            T(20, 7, 114, 5, QStringLiteral("Saldo anterior")).italic(),
            T(162, 7, 28, 5, QStringLiteral("[frListaSaldos.SALDOANT]")).fmt(kMoney).right().italic()});
    // The running balance is a field of each entry and is not accumulated by the template, so the
    // rows must arrive in the order in which their SALDO was computed. Otherwise the column would
    // jump about.
    b.data(QStringLiteral("Apuntes"), QStringLiteral("FrSaldos"), QStringLiteral("Cuentas"), 5,
           {T(0, 0, 20, 5, QStringLiteral("[FrSaldos.DATAFAC]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(20, 0, 86, 5, QStringLiteral("[FrSaldos.CONCEPTO]")).size(7),
            T(106, 0, 28, 5, QStringLiteral("[FrSaldos.DEBSAL]")).fmt(kMoney).right(),
            T(134, 0, 28, 5, QStringLiteral("[FrSaldos.HABSAL]")).fmt(kMoney).right(),
            T(162, 0, 28, 5, QStringLiteral("[FrSaldos.SALDO]")).fmt(kMoney).right()});
    // The closing figure comes from the account row, not from the last entry or a sum of the
    // entries. It agrees with the running balance above only if the supplied rows were computed
    // consistently.
    b.footer(QStringLiteral("SaldoCuenta"), QStringLiteral("Apuntes"), 8,
             {line(106, 1, 84), T(20, 2, 86, 5, QStringLiteral("Saldo")).bold(),
              T(162, 2, 28, 5, QStringLiteral("[frListaSaldos.SALDO]")).fmt(kMoney).right().bold()});
    return b.t;
}

// A warehouse document: its kind, number and date, the works it went to or came from (not for
// an entry), its lines with their net cost, and its notes.
ReportTemplate documentoAlmacen()
{
    Builder b;
    // This report does not use cabecera(): the title depends on the kind of document and so goes
    // in the document band, and the column titles go in a header of the lines. The page header
    // keeps only the company details and a rule.
    b.band(BandType::PageHeader, QStringLiteral("CabeceraPagina"), 14,
           {T(0, 0, 120, 6, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(11),
            T(0, 6, 120, 4, QStringLiteral("[frEmpresa.DIRECC]  [frEmpresa.CP] [frEmpresa.POBLACION]")).size(7),
            T(120, 6, 70, 4, QStringLiteral("C.I.F.: [frEmpresa.CIF]")).right().size(7), line(0, 12, W)});
    b.band(BandType::PageFooter, QStringLiteral("PiePagina"), 8,
           {line(0, 1, W), T(120, 2, 70, 5, QStringLiteral("Página [PAGE#] de [TOTALPAGES]")).right().size(7)});
    // Shared visibility condition for the four works texts, so that labels and values appear or
    // vanish together. A document whose TIPO is '0' prints none of them.
    const QString conObra = QStringLiteral("frCabExistencias.TIPO <> '0'");
    // The outer band prints one document for each row of frCabExistencias. Labels and values are
    // separate objects because format, alignment and visibility are set per object, and the last
    // row ends at 19 + 5 = 24, exactly the band height.
    Band &doc = b.data(QStringLiteral("Documento"), QStringLiteral("frCabExistencias"), QString(), 24,
                       {T(0, 1, W, 7, QStringLiteral("[frCabExistencias.TIPODOCUMENTO]")).bold().size(12).color(kTitleFill),
                        T(0, 9, 30, 5, QStringLiteral("Documento Nº:")).bold(),
                        T(30, 9, 40, 5, QStringLiteral("[frCabExistencias.NUM]")).fmt(QStringLiteral("###,###,##0")),
                        T(120, 9, 20, 5, QStringLiteral("Fecha:")).bold(),
                        T(140, 9, 50, 5, QStringLiteral("[frCabExistencias.DATA]")).fmt(QStringLiteral("dd/mm/yyyy")),
                        T(0, 14, 30, 5, QStringLiteral("Obra:")).bold().visible(conObra),
                        T(30, 14, 160, 5, QStringLiteral("[frCabExistencias.OBRA]  [frCabExistencias.DENOMIN]")).visible(conObra),
                        T(0, 19, 30, 5, QStringLiteral("Situación:")).bold().visible(conObra),
                        T(30, 19, 160, 5, QStringLiteral("[FrObras.EMPLA] [FrObras.TERM]")).visible(conObra)});
    // Set right after the band is added, while the reference is fresh; do not keep it for use
    // after further bands have been added to the builder.
    doc.stretch = false;
    // Built as a named list, not inline, because each title still has to be moved before it goes
    // into the band.
    QList<ReportObject> titulos = {titulo(0, 24, QStringLiteral("CÓDIGO")), titulo(24, 10, QStringLiteral("UD")),
                                   titulo(34, 64, QStringLiteral("DESCRIPCIÓN")), titulo(98, 20, QStringLiteral("CANTIDAD"), true),
                                   titulo(120, 10, QStringLiteral("UBIC.")), titulo(130, 20, QStringLiteral("P.COSTE"), true),
                                   titulo(150, 12, QStringLiteral("% DTO"), true), titulo(162, 28, QStringLiteral("IMPORTE"), true)};
    // titulo() places its objects at 17, well below a band only 7 high. Moving the top to 1 keeps
    // the height of 5, so the titles span 1 to 6; setting the top edge without moving the
    // rectangle would stretch them instead.
    for (ReportObject &o : titulos)
        o.rect.moveTop(1);
    // The header names the Lineas band before that band is added by the next call, so the link is
    // by name and the two strings must stay the same.
    b.header(QStringLiteral("CabeceraLineas"), QStringLiteral("Lineas"), 7, titulos);
    // The net amount is read from IMPORTE and is not worked out here from quantity, cost price and
    // discount. The three are printed beside it for information.
    b.data(QStringLiteral("Lineas"), QStringLiteral("frDetExistencias"), QStringLiteral("Documento"), 5,
           {T(0, 0, 24, 5, QStringLiteral("[frDetExistencias.CODART]")).size(7),
            T(24, 0, 10, 5, QStringLiteral("[frDetExistencias.UNIDAD]")).center(),
            T(34, 0, 64, 5, QStringLiteral("[frDetExistencias.DESCMAT]")).wrap(),
            T(98, 0, 20, 5, QStringLiteral("[frDetExistencias.UD]")).fmt(kQty).right(),
            T(118, 0, 12, 5, QStringLiteral("[frDetExistencias.UBICA]")).center(),
            T(130, 0, 20, 5, QStringLiteral("[frDetExistencias.PCOST]")).fmt(kMoney).right(),
            T(150, 0, 12, 5, QStringLiteral("[frDetExistencias.PORDESC]")).fmt(QStringLiteral("##0.00")).right(),
            T(162, 0, 28, 5, QStringLiteral("[frDetExistencias.IMPORTE]")).fmt(kMoney).right()});
    // The height of 40 leaves room below the total for the notes, from 15 to 25, and for the two
    // signature captions at 30. A longer notes block would need the captions moved down too.
    b.footer(QStringLiteral("Total"), QStringLiteral("Lineas"), 40,
             {line(0, 1, W), T(34, 2, 100, 6, QStringLiteral("TOTAL DOCUMENTO")).bold(),
              T(162, 2, 28, 6, QStringLiteral("[SUM(frDetExistencias.IMPORTE)]")).fmt(kMoney).right().bold(),
              T(0, 10, 40, 5, QStringLiteral("Observaciones:")).bold(),
              T(0, 15, W, 10, QStringLiteral("[frCabExistencias.NOTAS]")).wrap().size(7.5),
              T(0, 30, 90, 5, QStringLiteral("Entregado por:")).size(8),
              T(100, 30, 90, 5, QStringLiteral("Recibido por:")).size(8)});
    return b.t;
}

// One worker a block: his category and hour costs, his labour cost over the interval (the row
// of table `costes` below him), his labour lines with their hours and cost, and his salary
// advances.
ReportTemplate costePersonal(const QString &seleccion, const QString &costes)
{
    Builder b;
    // No column titles are passed, which selects the shorter page header; the titles of the lines
    // are repeated under each worker instead, because a second table with other columns follows
    // them.
    cabecera(b, QStringLiteral("COSTE DE PERSONAL"), seleccion, {});
    // Built from the table name so that it follows the parameter: with "Cabecera" it tests
    // Cabecera.COL1, with "CabeceraPersonal" it tests CabeceraPersonal.COL1. It governs the texts
    // of the two cost rows.
    const QString conCoste = costes + QStringLiteral(".COL1 <> ''");
    // A field of the worker's cost row, as the template prints it.
    const auto c = [&](const char *campo) { return QStringLiteral("[%1.%2]").arg(costes, QLatin1String(campo)); };
    // The band stacks four rows, at 1, 8, 14 and 19, the last ending at 24 within a height of 25.
    // The height is the same when the cost rows are hidden, so those workers keep a blank gap
    // there. In the cost rows c("NUM1") becomes [Cabecera.NUM1] when `costes` is "Cabecera", and
    // the same call serves the other table.
    b.data(QStringLiteral("Trabajadores"), QStringLiteral("FrPersonal"), QString(), 25,
           {T(0, 1, W, 6, QStringLiteral("[FrPersonal.CODI]   [FrPersonal.NOMCOMPLETO]")).bold().fill(kChapterFill),
            T(0, 8, 90, 5, QStringLiteral("Categoría: [FrPersonal.NOMCATEGORIA]")).size(7.5),
            T(100, 8, 22, 5, QStringLiteral("Coste hora:")).size(7.5),
            T(122, 8, 20, 5, QStringLiteral("[FrPersonal.PCOSTH]")).fmt(kMoney).right().size(7.5),
            T(146, 8, 24, 5, QStringLiteral("Coste h. extra:")).size(7.5),
            T(170, 8, 20, 5, QStringLiteral("[FrPersonal.PCOSTHEXT]")).fmt(kMoney).right().size(7.5),
            // The labour cost of the interval, when the listing computed it.
            T(0, 14, 40, 5, QStringLiteral("Mes: ") + c("COL1")).size(7.5).visible(conCoste),
            T(40, 14, 22, 5, QStringLiteral("H. extra:")).size(7.5).visible(conCoste),
            T(62, 14, 16, 5, c("NUM1")).fmt(kQty).right().size(7.5).visible(conCoste),
            T(80, 14, 8, 5, QStringLiteral("a")).size(7.5).visible(conCoste),
            T(86, 14, 18, 5, c("NUM2")).fmt(kMoney).right().size(7.5).visible(conCoste),
            T(108, 14, 10, 5, QStringLiteral("Fijo:")).size(7.5).visible(conCoste),
            T(118, 14, 20, 5, c("NUM3")).fmt(kMoney).right().size(7.5).visible(conCoste),
            T(140, 14, 12, 5, QStringLiteral("Dietas:")).size(7.5).visible(conCoste),
            T(152, 14, 18, 5, c("NUM4")).fmt(kMoney).right().size(7.5).visible(conCoste),
            T(0, 19, 40, 5, QStringLiteral("Anticipos a descontar:")).size(7.5).visible(conCoste),
            T(40, 19, 22, 5, c("NUM5")).fmt(kMoney).right().size(7.5).visible(conCoste)});
    // These titles are also made at height 17 and are corrected by the loop that follows, once
    // they are inside the band.
    b.header(QStringLiteral("CabeceraLineas"), QStringLiteral("Lineas"), 6,
             {titulo(0, 20, QStringLiteral("FECHA")), titulo(20, 18, QStringLiteral("PARTE"), true),
              titulo(40, 70, QStringLiteral("OBRA")), titulo(110, 18, QStringLiteral("H. NORM."), true),
              titulo(128, 18, QStringLiteral("H. EXTRA"), true), titulo(146, 18, QStringLiteral("DIETA"), true),
              titulo(164, 26, QStringLiteral("COSTE"), true)});
    // last() has to be the header just added, so this loop must stay between that call and the
    // next one that adds a band. A band inserted in between would have its own objects moved while
    // these titles stayed at 17. At 0.5 they end at 5.5, inside the height of 6.
    for (ReportObject &o : b.t.bands.last().objects)
        o.rect.moveTop(0.5);
    // First of two tables hanging from the same worker: Lineas and Anticipos both name
    // Trabajadores as their parent, so they are siblings and neither is nested in the other.
    b.data(QStringLiteral("Lineas"), QStringLiteral("frControlPersonal"), QStringLiteral("Trabajadores"), 5,
           {T(0, 0, 20, 5, QStringLiteral("[frControlPersonal.DATA]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(20, 0, 18, 5, QStringLiteral("[frControlPersonal.NUMPART]")).right(),
            T(40, 0, 70, 5, QStringLiteral("[frControlPersonal.NOBRA]")).size(7),
            T(110, 0, 18, 5, QStringLiteral("[frControlPersonal.CANTHN]")).fmt(kQty).right(),
            T(128, 0, 18, 5, QStringLiteral("[frControlPersonal.CANTHE]")).fmt(kQty).right(),
            T(146, 0, 18, 5, QStringLiteral("[frControlPersonal.DIETA]")).fmt(kMoney).right(),
            T(164, 0, 26, 5, QStringLiteral("[frControlPersonal.TOTLINCOST]")).fmt(kMoney).right()});
    // Hours, allowances and cost are each summed from the lines. These sums are independent of the
    // monthly figures in the worker's band, which come from the `costes` table.
    b.footer(QStringLiteral("TotalLineas"), QStringLiteral("Lineas"), 8,
             {line(110, 1, 80), T(40, 2, 70, 5, QStringLiteral("TOTAL")).bold(),
              T(110, 2, 18, 5, QStringLiteral("[SUM(frControlPersonal.CANTHN)]")).fmt(kQty).right().bold(),
              T(128, 2, 18, 5, QStringLiteral("[SUM(frControlPersonal.CANTHE)]")).fmt(kQty).right().bold(),
              T(146, 2, 18, 5, QStringLiteral("[SUM(frControlPersonal.DIETA)]")).fmt(kMoney).right().bold(),
              T(164, 2, 26, 5, QStringLiteral("[SUM(frControlPersonal.TOTLINCOST)]")).fmt(kMoney).right().bold()});
    b.header(QStringLiteral("CabeceraAnticipos"), QStringLiteral("Anticipos"), 8,
             {T(0, 2, 60, 5, QStringLiteral("ANTICIPOS")).bold().size(7.5),
              T(20, 2, 90, 5, QStringLiteral("Concepto")).bold().size(7),
              T(110, 2, 36, 5, QStringLiteral("A descontar (mes/año)")).bold().size(7).right(),
              T(164, 2, 26, 5, QStringLiteral("Importe")).bold().size(7).right()});
    // The last column of text joins two fields with a slash, so a MESDTO of 3 and an ANYDTO of
    // 2020 print as 3/2020: the month has no leading zero unless the field brings one.
    b.data(QStringLiteral("Anticipos"), QStringLiteral("frAnticipos"), QStringLiteral("Trabajadores"), 5,
           {T(0, 0, 20, 5, QStringLiteral("[frAnticipos.DATA]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(20, 0, 90, 5, QStringLiteral("[frAnticipos.DESC]")).size(7),
            T(110, 0, 36, 5, QStringLiteral("[frAnticipos.MESDTO]/[frAnticipos.ANYDTO]")).right(),
            T(164, 0, 26, 5, QStringLiteral("[frAnticipos.IMPORTE]")).fmt(kMoney).right()});
    // This adds up the advances listed for the worker, whereas the amount to deduct in his band is
    // NUM5 of the `costes` table. The two have separate sources and need not be equal.
    b.footer(QStringLiteral("TotalAnticipos"), QStringLiteral("Anticipos"), 9,
             {line(164, 1, 26), T(20, 2, 90, 5, QStringLiteral("TOTAL ANTICIPOS")).bold(),
              T(164, 2, 26, 5, QStringLiteral("[SUM(frAnticipos.IMPORTE)]")).fmt(kMoney).right().bold()});
    return b.t;
}

// The workers with their category, tax number, telephones and start date.
ReportTemplate listadoPersonal()
{
    Builder b;
    // There is no selection text, but the page header keeps the row reserved for it, since its
    // height depends only on the column titles.
    cabecera(b, QStringLiteral("LISTADO DE PERSONAL"), QString(),
             {titulo(0, 14, QStringLiteral("CÓDIGO")), titulo(14, 66, QStringLiteral("NOMBRE")),
              titulo(80, 24, QStringLiteral("N.I.F.")), titulo(104, 34, QStringLiteral("CATEGORÍA")),
              titulo(138, 32, QStringLiteral("TELÉFONO")), titulo(170, 20, QStringLiteral("ALTA"))});
    // Telephone and mobile share one object and are separated by a space, so a worker with both
    // needs the width of 32 at the small size used here.
    b.data(QStringLiteral("Trabajadores"), QStringLiteral("FrPersonal"), QString(), 5,
           {T(0, 0, 14, 5, QStringLiteral("[FrPersonal.CODI]")),
            T(14, 0, 66, 5, QStringLiteral("[FrPersonal.NOMCOMPLETO]")),
            T(80, 0, 24, 5, QStringLiteral("[FrPersonal.CIF1]")).size(7),
            T(104, 0, 34, 5, QStringLiteral("[FrPersonal.NOMCATEGORIA]")).size(7),
            T(138, 0, 32, 5, QStringLiteral("[FrPersonal.TEL1] [FrPersonal.MOVIL1]")).size(7),
            T(170, 0, 20, 5, QStringLiteral("[FrPersonal.DATAALTA]")).fmt(QStringLiteral("dd/mm/yyyy")).size(7)});
    // COUNT takes the name of the band, not of the table as the SUM expressions do with their
    // fields. Renaming the Trabajadores band means changing this text too.
    b.footer(QStringLiteral("Total"), QStringLiteral("Trabajadores"), 8,
             {line(0, 1, W), T(0, 2, 120, 5, QStringLiteral("Trabajadores: [COUNT(Trabajadores)]")).bold()});
    return b.t;
}

// A works' cost: each cost chapter with the supplier invoices and direct costs charged to it in
// the period, then the summaries of its work reports: labour by category, materials, machinery
// and auxiliary means, and subcontract work.
ReportTemplate listadoCostes()
{
    Builder b;
    // These titles describe only the chapter entries. Being in the page header, they also head the
    // pages where the later summaries print, which is why each summary brings its own titles.
    cabecera(b, QStringLiteral("LISTADO DE COSTES"), QStringLiteral("Obra [Cabecera.COL3]    [Cabecera.COL2]"),
             {titulo(0, 20, QStringLiteral("FECHA")), titulo(20, 14, QStringLiteral("APT"), true),
              titulo(36, 54, QStringLiteral("PROVEEDOR")), titulo(90, 72, QStringLiteral("CONCEPTO")),
              titulo(162, 28, QStringLiteral("IMPORTE"), true)});
    // Number and chapter are joined with a dot, so NUMPRE 3 and CAP 2 print as 3.2 before the
    // name. The two texts are filled alike and meet at 162, which makes one continuous bar, and
    // TOTAL comes from the chapter row, not from a sum of its entries.
    b.data(QStringLiteral("Capitulos"), QStringLiteral("frCapCostes"), QString(), 7,
           {T(0, 1, 162, 6, QStringLiteral("[frCapCostes.NUMPRE].[frCapCostes.CAP]  [frCapCostes.DENOMPRE]")).bold().fill(kChapterFill),
            T(162, 1, 28, 6, QStringLiteral("[frCapCostes.TOTAL]")).fmt(kMoney).right().bold().fill(kChapterFill)});
    // The only nested band of this report. The three summaries below pass no parent, so each
    // prints as a table of the whole works and not once per chapter.
    b.data(QStringLiteral("Apuntes"), QStringLiteral("frSaldos"), QStringLiteral("Capitulos"), 5,
           {T(0, 0, 20, 5, QStringLiteral("[frSaldos.DATAFAC]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(20, 0, 14, 5, QStringLiteral("[frSaldos.NUMAP]")).fmt(QStringLiteral("###,###")).right(),
            T(36, 0, 54, 5, QStringLiteral("[frSaldos.NOMPROVEEDOR]")).size(7),
            T(90, 0, 72, 5, QStringLiteral("[frSaldos.CONCEPTO]")).size(7),
            T(162, 0, 28, 5, QStringLiteral("[frSaldos.IMPORTE]")).fmt(kMoney).right()});
    // The three summary headers share one scheme: the section name from 2 to 7 and the column
    // titles from 7 to 12, filling the band. Here the titles are made directly and not with
    // titulo(), so they need no moving.
    b.header(QStringLiteral("CabeceraCategorias"), QStringLiteral("Categorias"), 12,
             {T(0, 2, W, 5, QStringLiteral("MANO DE OBRA")).bold().color(kTitleFill),
              T(0, 7, 100, 5, QStringLiteral("CATEGORÍA")).bold().small(), T(100, 7, 30, 5, QStringLiteral("HORAS")).bold().small().right(),
              T(130, 7, 30, 5, QStringLiteral("P.COSTE")).bold().small().right(),
              T(160, 7, 30, 5, QStringLiteral("TOTAL COSTE")).bold().small().right()});
    b.data(QStringLiteral("Categorias"), QStringLiteral("frResumenCategorias"), QString(), 5,
           {T(0, 0, 100, 5, QStringLiteral("[frResumenCategorias.GRUPO]")),
            T(100, 0, 30, 5, QStringLiteral("[frResumenCategorias.CANT]")).fmt(kQty).right(),
            T(130, 0, 30, 5, QStringLiteral("[frResumenCategorias.PCOST]")).fmt(kMoney).right(),
            T(160, 0, 30, 5, QStringLiteral("[frResumenCategorias.TOTCOST]")).fmt(kMoney).right()});
    // Totals the cost only, since the category prices cannot be added up meaningfully. The rule
    // starts at 100, over the numeric columns.
    b.footer(QStringLiteral("TotalCategorias"), QStringLiteral("Categorias"), 8,
             {line(100, 1, 90), T(0, 2, 100, 5, QStringLiteral("Total Mano de Obra")).bold(),
              T(160, 2, 30, 5, QStringLiteral("[SUM(frResumenCategorias.TOTCOST)]")).fmt(kMoney).right().bold()});
    b.header(QStringLiteral("CabeceraMateriales"), QStringLiteral("Materiales"), 12,
             {T(0, 2, W, 5, QStringLiteral("MATERIALES, MAQUINARIA Y MEDIOS AUXILIARES")).bold().color(kTitleFill),
              T(0, 7, 8, 5, QStringLiteral("T")).bold().small(), T(8, 7, 32, 5, QStringLiteral("CÓDIGO")).bold().small(),
              T(40, 7, 60, 5, QStringLiteral("DESCRIPCIÓN")).bold().small(),
              T(100, 7, 30, 5, QStringLiteral("CANT.")).bold().small().right(),
              T(130, 7, 30, 5, QStringLiteral("P.COSTE")).bold().small().right(),
              T(160, 7, 30, 5, QStringLiteral("TOTAL COSTE")).bold().small().right()});
    // This frResumen carries type, code, quantity and cost, while the table of the same name in
    // the global position carries concept, cost and sale. The name alone does not fix the fields;
    // they depend on the report being printed.
    b.data(QStringLiteral("Materiales"), QStringLiteral("frResumen"), QString(), 5,
           {T(0, 0, 8, 5, QStringLiteral("[frResumen.TIPO]")), T(8, 0, 32, 5, QStringLiteral("[frResumen.CODI]")).small(),
            T(40, 0, 60, 5, QStringLiteral("[frResumen.DESC]")).small(),
            T(100, 0, 30, 5, QStringLiteral("[frResumen.CANT]")).fmt(kQty).right(),
            T(130, 0, 30, 5, QStringLiteral("[frResumen.PCOSTE]")).fmt(kMoney).right(),
            T(160, 0, 30, 5, QStringLiteral("[frResumen.TOTCOST]")).fmt(kMoney).right()});
    b.footer(QStringLiteral("TotalMateriales"), QStringLiteral("Materiales"), 8,
             {line(100, 1, 90), T(0, 2, 100, 5, QStringLiteral("Total Materiales")).bold(),
              T(160, 2, 30, 5, QStringLiteral("[SUM(frResumen.TOTCOST)]")).fmt(kMoney).right().bold()});
    b.header(QStringLiteral("CabeceraIndustriales"), QStringLiteral("Industriales"), 12,
             {T(0, 2, W, 5, QStringLiteral("INDUSTRIALES")).bold().color(kTitleFill),
              T(0, 7, 20, 5, QStringLiteral("FECHA")).bold().small(), T(20, 7, 80, 5, QStringLiteral("DESCRIPCIÓN")).bold().small(),
              T(100, 7, 30, 5, QStringLiteral("CANT.")).bold().small().right(),
              T(130, 7, 30, 5, QStringLiteral("P.COSTE")).bold().small().right(),
              T(160, 7, 30, 5, QStringLiteral("TOTAL COSTE")).bold().small().right()});
    // Here the row shows a date where the materials show type and code, and the code is joined to
    // the description to keep the numeric columns aligned with the two summaries above.
    b.data(QStringLiteral("Industriales"), QStringLiteral("frResumenIndustriales"), QString(), 5,
           {T(0, 0, 20, 5, QStringLiteral("[frResumenIndustriales.FECHA]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(20, 0, 80, 5, QStringLiteral("[frResumenIndustriales.CODI] [frResumenIndustriales.DESC]")).small(),
            T(100, 0, 30, 5, QStringLiteral("[frResumenIndustriales.CANT]")).fmt(kQty).right(),
            T(130, 0, 30, 5, QStringLiteral("[frResumenIndustriales.PCOSTE]")).fmt(kMoney).right(),
            T(160, 0, 30, 5, QStringLiteral("[frResumenIndustriales.TOTCOST]")).fmt(kMoney).right()});
    // Each summary closes with its own total; nothing in this template adds the three together or
    // to the chapters.
    b.footer(QStringLiteral("TotalIndustriales"), QStringLiteral("Industriales"), 8,
             {line(100, 1, 90), T(0, 2, 100, 5, QStringLiteral("Total Industriales")).bold(),
              T(160, 2, 30, 5, QStringLiteral("[SUM(frResumenIndustriales.TOTCOST)]")).fmt(kMoney).right().bold()});
    return b.t;
}

// The labour of the listed workers by category or group: hours worked, average cost and sale
// prices, and the cost of the hours.
ReportTemplate resumenCategoriasPersonal()
{
    Builder b;
    cabecera(b, QStringLiteral("RESUMEN POR CATEGORÍAS"), QString(),
             {titulo(0, 70, QStringLiteral("CATEGORÍA")), titulo(70, 30, QStringLiteral("HORAS"), true),
              titulo(100, 30, QStringLiteral("P. COSTE"), true), titulo(130, 30, QStringLiteral("P. VENTA"), true),
              titulo(160, 30, QStringLiteral("COSTE"), true)});
    // The cost is computed in the expression: 8 hours at an average price of 15 print 120. The
    // fields differ from those of the same table in the works' cost listing, which uses CANT and a
    // ready TOTCOST, so rows made for one do not serve the other.
    b.data(QStringLiteral("Categorias"), QStringLiteral("frResumenCategorias"), QString(), 5,
           {T(0, 0, 70, 5, QStringLiteral("[frResumenCategorias.GRUPO]")),
            T(70, 0, 30, 5, QStringLiteral("[frResumenCategorias.CANTCOST]")).fmt(kQty).right(),
            T(100, 0, 30, 5, QStringLiteral("[frResumenCategorias.PCOST]")).fmt(kMoney).right(),
            T(130, 0, 30, 5, QStringLiteral("[frResumenCategorias.PFACT]")).fmt(kMoney).right(),
            T(160, 0, 30, 5, QStringLiteral("[frResumenCategorias.CANTCOST * frResumenCategorias.PCOST]")).fmt(kMoney).right()});
    // Only the hours are totalled. The price columns hold averages and the cost column exists only
    // as an expression on each line.
    b.footer(QStringLiteral("Total"), QStringLiteral("Categorias"), 8,
             {line(0, 1, W), T(0, 2, 70, 5, QStringLiteral("TOTAL")).bold(),
              T(70, 2, 30, 5, QStringLiteral("[SUM(frResumenCategorias.CANTCOST)]")).fmt(kQty).right().bold()});
    return b.t;
}

} // namespace

// Rebuilds every template on each call and returns them by value, so callers can keep or alter
// their copy without affecting a later call.
QList<PlantillaServida> PlantillasListados()
{
    // The leading number may repeat, as 5, 7, 10, 11 and 12 do, and so may the title, but the file
    // names are all different; keep a new entry's file name unique as well. One builder can serve
    // several entries: the extracts vary by title and flag, and the staff cost by selection text
    // and by the table that holds each worker's costs.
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
        {18, QStringLiteral("Documento de Almacén"), QStringLiteral("DocumentoAlmacen.frf"), documentoAlmacen()},
        {5, QStringLiteral("Control de Coste de Personal"), QStringLiteral("ControlCostePersonal.frf"),
         costePersonal(QString(), QStringLiteral("Cabecera"))},
        {12, QStringLiteral("Listado de Personal"), QStringLiteral("ListadoPersonal.frf"), listadoPersonal()},
        {7, QStringLiteral("Listado de Costes"), QStringLiteral("ListadoCostes.frf"), listadoCostes()},
        // The cost listing's workers of the works, each with his labour cost over the interval.
        {7, QStringLiteral("Coste de Personal de la Obra"), QStringLiteral("CostePersonalObra.frf"),
         costePersonal(QStringLiteral("Obra [Cabecera.COL3]    [Cabecera.COL2]"), QStringLiteral("CabeceraPersonal"))},
        {5, QStringLiteral("Resumen por Categorías"), QStringLiteral("ResumenCategoriasCoste.frf"), resumenCategoriasPersonal()},
        {12, QStringLiteral("Resumen por Categorías"), QStringLiteral("ResumenCategoriasPersonal.frf"), resumenCategoriasPersonal()},
    };
}

} // namespace reports
