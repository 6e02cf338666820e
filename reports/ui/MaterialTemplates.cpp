/*
 * Builds the shipped report templates for materials, suppliers, warehouse movements, supplies and
 * offers in code. Each template function fills a local Builder, first with the page header and
 * footer from cabecera, then with data bands, groups and footers, and returns the template
 * gathered there. Bands refer to one another and to their datasets by name, and cells hold
 * bracketed expressions as plain text, so the compiler catches no misspelt name. Every page is
 * laid out 190 wide, and the column titles and the cells under them must be kept in step by hand.
 * PlantillasMateriales pairs each template with its type, title and file.
 */
#include "reports/ui/MaterialTemplates.h"

#include "reports/ui/TemplateKit.h"

namespace reports {

namespace {

using namespace kit;

// The company and the listing's title on every page, with the column titles under them.
void cabecera(Builder &b, const QString &titulo, const QList<std::tuple<double, double, QString, bool>> &columnas)
{
    // The title is cell text like the rest, so it may be an expression as well as a literal:
    // comparativaOfertas passes [Cabecera.COL1]. The strip covers 12 to 17 and the band is 18
    // high, which leaves 1 clear above the first line.
    QList<ReportObject> objs = {
        T(0, 0, 120, 6, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(11),
        T(120, 0, 70, 6, titulo).right().bold().size(11).color(kTitleFill),
        T(0, 6, 190, 4, QStringLiteral("[frEmpresa.DIRECC]  [frEmpresa.CP] [frEmpresa.POBLACION]")).size(7),
        // One strip under the column titles, so that they read apart where they meet.
        T(0, 12, 190, 5, QString()).fill(kTitleFill),
    };
    // Each tuple holds left edge, width, title and whether the title goes to the right. The edge
    // and width repeat those of the data cells below, and the flag is set for columns whose
    // figures are right-aligned, so that title and figures end at the same edge.
    for (const auto &[x, w, texto, derecha] : columnas) {
        T t(x, 12, w, 5, texto);
        t.bold().size(7).fill(kTitleFill).color(Qt::white);
        if (derecha)
            t.right();
        objs << t;
    }
    // The page bands have fixed names, so a template may call cabecera once. The templates here
    // call it before adding any other band.
    b.band(BandType::PageHeader, QStringLiteral("CabeceraPagina"), 18, objs);
    b.band(BandType::PageFooter, QStringLiteral("PiePagina"), 8,
           {line(0, 1, 190), T(120, 2, 70, 5, QStringLiteral("Página [PAGE#] de [TOTALPAGES]")).right().size(7)});
}

// A group of the "Lineas" band, started on each change of `condicion` by its title on the
// chapter fill.
void grupoLineas(Builder &b, const QString &nombre, const QString &titulo, const QString &condicion)
{
    // The condition is a bare field name, without the brackets cell texts need. Since a group
    // starts on a change of value, the rows must arrive ordered by that field: codes 7, 7, 9, 7
    // would print three titles, with 7 appearing twice.
    Band &g = b.band(BandType::GroupHeader, nombre, 8, {T(0, 1, 190, 6, titulo).bold().fill(kChapterFill)});
    // The link is by name, so a template using this helper must call its data band "Lineas".
    g.dataBand = QStringLiteral("Lineas");
    g.condition = condicion;
}

// The column titles of a material's movements; the last column is the report's own.
QList<std::tuple<double, double, QString, bool>> columnasMovimientos(const QString &ultima)
{
    // PCOST ends at 68 + 20 = 88 and PROVEEDOR starts at 90, which keeps a right-aligned price off
    // the left-aligned name after it. The last column closes the width, 156 + 34 = 190.
    // lineasMovimientos repeats these positions for its cells, so a column moved here has to be
    // moved there too.
    return {{0, 20, QStringLiteral("FECHA"), false}, {20, 10, QStringLiteral("TIP"), false}, {30, 16, QStringLiteral("NUM"), true},
            {46, 22, QStringLiteral("UD"), true},    {68, 20, QStringLiteral("PCOST"), true}, {90, 48, QStringLiteral("PROVEEDOR"), false},
            {138, 18, QStringLiteral("OBRA"), false}, {156, 34, ultima, false}};
}

// A material's movement lines under the band `maestro` of that material, dated by the field
// `fecha`, the last column from the field `ultimo`; then the material's stock. Under its
// material, a listing of several materials prints each one's own lines and stock.
void lineasMovimientos(Builder &b, const QString &maestro, const char *fecha, const char *ultimo)
{
    // `maestro` must be the exact name of the data band the caller added for the material. The two
    // field names are spliced into the expressions, so "DATA" gives [frDetExistencias.DATA]; they
    // are read as Latin-1, so plain ASCII names are expected.
    b.data(QStringLiteral("Lineas"), QStringLiteral("frDetExistencias"), maestro, 5,
           {T(0, 0, 20, 5, QStringLiteral("[frDetExistencias.%1]").arg(QLatin1String(fecha))).size(7),
            T(20, 0, 10, 5, QStringLiteral("[frDetExistencias.TIPMOVIM]")),
            T(30, 0, 16, 5, QStringLiteral("[frDetExistencias.NUM]")).right(),
            T(46, 0, 22, 5, QStringLiteral("[frDetExistencias.UDREAL]")).fmt(kQty).right(),
            T(68, 0, 20, 5, QStringLiteral("[frDetExistencias.PCOST]")).fmt(kMoney).right(),
            T(90, 0, 48, 5, QStringLiteral("[frDetExistencias.PROVEEDOR]")).size(7),
            T(138, 0, 18, 5, QStringLiteral("[frDetExistencias.OBRA]")).size(7),
            T(156, 0, 34, 5, QStringLiteral("[frDetExistencias.%1]").arg(QLatin1String(ultimo))).size(7)});
    // The footer belongs to "Lineas" but prints a field of frMateriales, so the master band has to
    // walk that dataset, as it does for both callers. The figure is the material's STOCK field and
    // not a sum of the UDREAL lines above it, so the two need not agree when the lines cover only
    // an interval.
    b.footer(QStringLiteral("Existencias"), QStringLiteral("Lineas"), 8,
             {line(0, 1, 190), T(0, 2, 46, 5, QStringLiteral("Existencias")).bold(),
              T(46, 2, 22, 5, QStringLiteral("[frMateriales.STOCK]")).fmt(kQty).right().bold()});
}

// A flat listing: its single data band has no master, hence the empty master name. The six columns
// fill the width, 26 + 10 + 76 + 36 + 21 + 21 = 190, so widening one means narrowing another.
ReportTemplate listadoMateriales()
{
    Builder b;
    cabecera(b, QStringLiteral("LISTADO DE MATERIALES"),
             {{0, 26, QStringLiteral("CÓDIGO"), false}, {26, 10, QStringLiteral("UD"), false},
              {36, 76, QStringLiteral("DESCRIPCIÓN"), false}, {112, 36, QStringLiteral("FAMILIA"), false},
              {148, 21, QStringLiteral("P. COSTE"), true}, {169, 21, QStringLiteral("P. VENTA"), true}});
    b.data(QStringLiteral("Materiales"), QStringLiteral("frMateriales"), QString(), 5,
           {T(0, 0, 26, 5, QStringLiteral("[frMateriales.CODI]")).size(7), T(26, 0, 10, 5, QStringLiteral("[frMateriales.UNIDAD]")),
            T(36, 0, 76, 5, QStringLiteral("[frMateriales.DESCRIPCIO]")).wrap(),
            T(112, 0, 36, 5, QStringLiteral("[frMateriales.NOMFAMILIA]")).size(7),
            T(148, 0, 21, 5, QStringLiteral("[frMateriales.PCOSTE]")).fmt(kMoney).right(),
            T(169, 0, 21, 5, QStringLiteral("[frMateriales.PVP1]")).fmt(kMoney).right()});
    // COUNT takes the name of the band, whereas the SUM totals of other templates take a dataset's
    // field. Renaming the band "Materiales" means changing both this text and the footer's owner.
    b.footer(QStringLiteral("TotalMateriales"), QStringLiteral("Materiales"), 8,
             {line(0, 1, 190), T(0, 2, 120, 5, QStringLiteral("Total Materiales : [COUNT(Materiales)]")).bold()});
    return b.t;
}

// Shares its layout with almacenPorArticulo but reads other fields: the date from FECHA and the
// last column from NOTAS, where that one reads DATA and NUMALB. The rows given as frDetExistencias
// must carry the pair that the chosen template names.
ReportTemplate movimientosMaterial()
{
    Builder b;
    cabecera(b, QStringLiteral("MOVIMIENTOS DEL MATERIAL"), columnasMovimientos(QStringLiteral("NOTAS")));
    // The title cell starts at 2 and is 6 high in a band of 9, which separates each material from
    // the lines before it.
    b.data(QStringLiteral("Material"), QStringLiteral("frMateriales"), QString(), 9,
           {T(0, 2, 190, 6, QStringLiteral("[frMateriales.CODI]   [frMateriales.DESCRIPCIO]")).bold().fill(kChapterFill)});
    lineasMovimientos(b, QStringLiteral("Material"), "FECHA", "NOTAS");
    return b.t;
}

// The warehouse movements of an interval, each document with its lines.
ReportTemplate almacenPorDocumento()
{
    Builder b;
    cabecera(b, QStringLiteral("MOVIMIENTOS DE ALMACÉN"),
             {{0, 28, QStringLiteral("ARTÍCULO"), false}, {28, 22, QStringLiteral("TIPO"), false},
              {50, 24, QStringLiteral("UNIDADES"), true}, {74, 24, QStringLiteral("P. COSTE"), true},
              {98, 24, QStringLiteral("P. VENTA"), true}, {124, 12, QStringLiteral("UBIC."), false},
              {136, 16, QStringLiteral("PROV."), false}, {152, 38, QStringLiteral("ALBARÁN"), false}});
    // The whole document heading is one cell with four expressions in its text; the two adjacent
    // literals are joined into a single string when compiled.
    b.data(QStringLiteral("Documentos"), QStringLiteral("frCabExistencias"), QString(), 9,
           {T(0, 2, 190, 6, QStringLiteral("[frCabExistencias.TIPODOCUMENTO]  Nº [frCabExistencias.NUM]   Fecha: "
                                           "[frCabExistencias.DATA]   Obra: [frCabExistencias.OBRA]"))
                .bold()
                .fill(kChapterFill)});
    // "Documentos" as master puts the lines under their own document. The sale price ends at 98 +
    // 24 = 122 and UBICA starts at 124, the same gap of 2 that the movement columns leave.
    b.data(QStringLiteral("Lineas"), QStringLiteral("frDetExistencias"), QStringLiteral("Documentos"), 5,
           {T(0, 0, 28, 5, QStringLiteral("[frDetExistencias.CODART]")).size(7),
            T(28, 0, 22, 5, QStringLiteral("[frDetExistencias.TIPLIN]")).size(7),
            T(50, 0, 24, 5, QStringLiteral("[frDetExistencias.UD]")).fmt(kQty).right(),
            T(74, 0, 24, 5, QStringLiteral("[frDetExistencias.PCOST]")).fmt(kMoney).right(),
            T(98, 0, 24, 5, QStringLiteral("[frDetExistencias.PVP]")).fmt(kMoney).right(),
            T(124, 0, 12, 5, QStringLiteral("[frDetExistencias.UBICA]")).size(7),
            T(136, 0, 16, 5, QStringLiteral("[frDetExistencias.CODIPRO]")).size(7),
            T(152, 0, 38, 5, QStringLiteral("[frDetExistencias.NUMALB]")).size(7)});
    return b.t;
}

// The warehouse movements of an interval, each article with its lines and its stock.
ReportTemplate almacenPorArticulo()
{
    Builder b;
    cabecera(b, QStringLiteral("MOVIMIENTOS POR ARTÍCULO"), columnasMovimientos(QStringLiteral("ALBARÁN")));
    b.data(QStringLiteral("Materiales"), QStringLiteral("frMateriales"), QString(), 9,
           {T(0, 2, 190, 6, QStringLiteral("[frMateriales.CODI]   [frMateriales.DESCRIPCIO]")).bold().fill(kChapterFill)});
    // The master's name here is the plural "Materiales", not the "Material" of
    // movimientosMaterial. It must match the band added just above, or the lines lose their
    // article.
    lineasMovimientos(b, QStringLiteral("Materiales"), "DATA", "NUMALB");
    return b.t;
}

// The cells of one offer line, laid out to match kColumnasOferta. The dataset's name replaces %1
// in each expression, so "frOfertas" gives [frOfertas.CODMAT]. Widths add up to the full line: 26
// + 64 + 10 + 20 + 20 + 24 + 26 = 190.
QList<ReportObject> lineaOferta(const QString &ds)
{
    return {T(0, 0, 26, 5, QStringLiteral("[%1.CODMAT]").arg(ds)).size(7), T(26, 0, 64, 5, QStringLiteral("[%1.DESCRIPCION]").arg(ds)).wrap(),
            T(90, 0, 10, 5, QStringLiteral("[%1.UD]").arg(ds)),
            T(100, 0, 20, 5, QStringLiteral("[%1.CANT]").arg(ds)).fmt(kQty).right(),
            T(120, 0, 20, 5, QStringLiteral("[%1.PCOST]").arg(ds)).fmt(kMoney).right(),
            T(140, 0, 24, 5, QStringLiteral("[%1.REFPROV]").arg(ds)).size(7),
            T(164, 0, 26, 5, QStringLiteral("[%1.TOTLICOST]").arg(ds)).fmt(kMoney).right()};
}

// Built during this file's static initialisation. The templates must therefore not be asked for
// from another file's static initialiser, which could run before this list exists.
const QList<std::tuple<double, double, QString, bool>> kColumnasOferta = {
    {0, 26, QStringLiteral("CÓDIGO"), false},   {26, 64, QStringLiteral("DESCRIPCIÓN"), false},
    {90, 10, QStringLiteral("UD"), false},      {100, 20, QStringLiteral("CANTIDAD"), true},
    {120, 20, QStringLiteral("P.OFERTA"), true}, {140, 24, QStringLiteral("REF.PROV."), false},
    {164, 26, QStringLiteral("IMPORTE"), true}};

ReportTemplate ofertaProveedor()
{
    Builder b;
    cabecera(b, QStringLiteral("OFERTA"), kColumnasOferta);
    // Added directly and not through grupoLineas because this header is 24 high and has two cells
    // of its own; the data band and the condition are then set by hand in the same way.
    Band &g = b.band(BandType::GroupHeader, QStringLiteral("Proveedor"), 24,
                     {T(0, 2, 190, 20, QStringLiteral("[frOfertas.ProveedorMEMO]")).wrap(),
                      T(120, 2, 70, 5, QStringLiteral("Obra: [frOfertas.NOBRA]")).right().bold()});
    g.dataBand = QStringLiteral("Lineas");
    g.condition = QStringLiteral("frOfertas.CODPROV");
    b.data(QStringLiteral("Lineas"), QStringLiteral("frOfertas"), QString(), 5, lineaOferta(QStringLiteral("frOfertas")));
    // The rule starts at 100, the left edge of CANTIDAD, and runs 90 to reach 190. The amount
    // cell, 160 + 30, ends at that same edge, so the total lines up on the right with the IMPORTE
    // column, 164 + 26.
    b.footer(QStringLiteral("Total"), QStringLiteral("Lineas"), 8,
             {line(100, 1, 90), T(100, 2, 60, 5, QStringLiteral("TOTAL OFERTA")).bold(),
              T(160, 2, 30, 5, QStringLiteral("[SUM(frOfertas.TOTLICOST)]")).fmt(kMoney).right().bold()});
    return b.t;
}

// Prints one group per material with a line for each supplier's offer. Besides FrCompataviva it
// needs a Cabecera dataset, whose COL1 becomes the page title; preparaInformeLibre, for one, fills
// it with the report's name.
ReportTemplate comparativaOfertas()
{
    Builder b;
    cabecera(b, QStringLiteral("[Cabecera.COL1]"),
             {{0, 26, QStringLiteral("PROVEEDOR"), false}, {26, 74, QStringLiteral(""), false},
              {100, 20, QStringLiteral("CANTIDAD"), true}, {120, 20, QStringLiteral("P.OFERTA"), true},
              {140, 24, QStringLiteral("P.C.PROV."), true}, {164, 26, QStringLiteral("IMPORTE"), true}});
    grupoLineas(b, QStringLiteral("Material"), QStringLiteral("[FrCompataviva.CODMAT]   [FrCompataviva.DESCRIPCION]"),
                QStringLiteral("FrCompataviva.CODMAT"));
    // The supplier's code and name share one cell from 0 to 100, across the first two title
    // columns, 26 + 74.
    b.data(QStringLiteral("Lineas"), QStringLiteral("FrCompataviva"), QString(), 5,
           {T(0, 0, 100, 5, QStringLiteral("[FrCompataviva.CODPROV] [FrCompataviva.NomProveedor]")).size(7),
            T(100, 0, 20, 5, QStringLiteral("[FrCompataviva.CANT]")).fmt(kQty).right(),
            T(120, 0, 20, 5, QStringLiteral("[FrCompataviva.PCOST]")).fmt(kMoney).right(),
            T(140, 0, 24, 5, QStringLiteral("[FrCompataviva.PCOSTPROV]")).fmt(kMoney).right(),
            T(164, 0, 26, 5, QStringLiteral("[FrCompataviva.TOTLICOST]")).fmt(kMoney).right()});
    return b.t;
}

// The offers on chapters and items of a works: each offer with its lines, every invited
// supplier's price under each line, and the offer's total per supplier to compare them.
ReportTemplate ofertaCapitulos()
{
    Builder b;
    cabecera(b, QStringLiteral("OFERTA POR PARTIDAS"),
             {{0, 110, QStringLiteral("DESCRIPCIÓN"), false}, {110, 24, QStringLiteral("CANT.PRES."), true},
              {134, 26, QStringLiteral("PRECIO"), true}, {160, 30, QStringLiteral("IMPORTE"), true}});
    // The heading needs three rows, at 2, 8 and 13; the last ends at 18, inside the band's 19.
    b.data(QStringLiteral("Ofertas"), QStringLiteral("frCabOferta"), QString(), 19,
           {T(0, 2, 190, 6, QStringLiteral("Oferta [frCabOferta.CODOFERTA]   [frCabOferta.DENOMOF]")).bold().fill(kChapterFill),
            T(0, 8, 130, 5, QStringLiteral("Presupuesto: [frCabOferta.NUMPRE]  [frCabOferta.DENOMPRESUP]")),
            T(130, 8, 60, 5, QStringLiteral("Fecha: [frCabOferta.DATAOFERTA]")).right(),
            T(0, 13, 130, 5, QStringLiteral("Contratista: [frCabOferta.CODPROV]  [frCabOferta.NOMPROVEEDOR]")),
            T(130, 13, 60, 5, QStringLiteral("Aceptada: [frCabOferta.DATAACEPT]")).right()});
    // This band is in the middle of the chain: a detail of "Ofertas" and, by its own name, the
    // master of "Precios".
    b.data(QStringLiteral("Lineas"), QStringLiteral("frDetOferta"), QStringLiteral("Ofertas"), 5,
           {T(0, 0, 110, 5, QStringLiteral("[frDetOferta.CODIGO]  [frDetOferta.DENOMPRE]")).wrap(),
            T(110, 0, 24, 5, QStringLiteral("[frDetOferta.CANTPRE]")).fmt(kQty).right(),
            T(134, 0, 26, 5, QStringLiteral("[frDetOferta.PRECIO]")).fmt(kMoney).right(),
            T(160, 0, 30, 5, QStringLiteral("[frDetOferta.IMPORTE]")).fmt(kMoney).right()});
    // Indented by 10 and in smaller type to read as subordinate to the line above, yet PRECIO and
    // IMPORTE keep the line's own columns at 134 and 160, so the prices can be compared down the
    // page.
    b.data(QStringLiteral("Precios"), QStringLiteral("frPreciosOferta"), QStringLiteral("Lineas"), 4,
           {T(10, 0, 100, 4, QStringLiteral("[frPreciosOferta.CODPROV]  [frPreciosOferta.NOMPROV]")).size(7),
            T(134, 0, 26, 4, QStringLiteral("[frPreciosOferta.PRECIO]")).fmt(kMoney).right().size(7),
            T(160, 0, 30, 4, QStringLiteral("[frPreciosOferta.IMPORTE]")).fmt(kMoney).right().size(7)});
    // Hangs from "Ofertas" and not from "Lineas", so the totals belong to the offer and are not
    // repeated for each line. IMPORTE arrives already totalled per supplier; a SUM over the price
    // rows would mix the suppliers.
    b.data(QStringLiteral("Totales"), QStringLiteral("frTotalesOferta"), QStringLiteral("Ofertas"), 6,
           {line(60, 0, 130), T(60, 1, 100, 5, QStringLiteral("TOTAL [frTotalesOferta.CODPROV]  [frTotalesOferta.NOMPROV]")).bold(),
            T(160, 1, 30, 5, QStringLiteral("[frTotalesOferta.IMPORTE]")).fmt(kMoney).right().bold()});
    return b.t;
}

// It walks frProveedores alone, so PreparaListadoContactos computes no balances for it.
ReportTemplate listadoProveedores()
{
    Builder b;
    cabecera(b, QStringLiteral("LISTADO DE PROVEEDORES"),
             {{0, 16, QStringLiteral("CÓDIGO"), false}, {16, 70, QStringLiteral("NOMBRE"), false},
              {86, 24, QStringLiteral("C.I.F."), false}, {110, 50, QStringLiteral("POBLACIÓN"), false},
              {160, 30, QStringLiteral("TELÉFONO"), false}});
    b.data(QStringLiteral("Proveedores"), QStringLiteral("frProveedores"), QString(), 5,
           {T(0, 0, 16, 5, QStringLiteral("[frProveedores.CODI]")), T(16, 0, 70, 5, QStringLiteral("[frProveedores.NOM]")).wrap(),
            T(86, 0, 24, 5, QStringLiteral("[frProveedores.CIF]")).size(7),
            T(110, 0, 50, 5, QStringLiteral("[frProveedores.POBLACIO]")).size(7),
            T(160, 0, 30, 5, QStringLiteral("[frProveedores.TEL1]")).size(7)});
    return b.t;
}

// The supplies the supplies window lists: one supplier's (or a works') material lines.
ReportTemplate suministrosMateriales()
{
    Builder b;
    cabecera(b, QStringLiteral("SUMINISTROS DE MATERIALES"),
             {{0, 16, QStringLiteral("FECHA"), false}, {16, 20, QStringLiteral("ALBARÁN"), false},
              {36, 60, QStringLiteral("DESCRIPCIÓN"), false}, {96, 16, QStringLiteral("CANT."), true},
              {112, 18, QStringLiteral("P.COSTE"), true}, {130, 10, QStringLiteral("DTO"), true},
              {140, 22, QStringLiteral("TOTAL COSTE"), true}, {162, 28, QStringLiteral("OBRA"), false}});
    grupoLineas(b, QStringLiteral("Proveedor"), QStringLiteral("[frSuministros.CODIPRO]   [frSuministros.NOMPROV]"),
                QStringLiteral("frSuministros.CODIPRO"));
    // OBRA is titled at 162, but its cell starts at 164, which keeps the works number 2 clear of
    // the right-aligned total cost ending at 140 + 22 = 162.
    b.data(QStringLiteral("Lineas"), QStringLiteral("frSuministros"), QString(), 5,
           {T(0, 0, 16, 5, QStringLiteral("[frSuministros.DATA]")).size(7),
            T(16, 0, 20, 5, QStringLiteral("[frSuministros.NUMDOCPRO]")).size(7),
            T(36, 0, 60, 5, QStringLiteral("[frSuministros.DESC]")).wrap(),
            T(96, 0, 16, 5, QStringLiteral("[frSuministros.CANT]")).fmt(kQty).right(),
            T(112, 0, 18, 5, QStringLiteral("[frSuministros.PREUCOST]")).fmt(kMoney).right(),
            T(130, 0, 10, 5, QStringLiteral("[frSuministros.DTO]")).fmt(kMoney).right(),
            T(140, 0, 22, 5, QStringLiteral("[frSuministros.TOTCOST]")).fmt(kMoney).right(),
            T(164, 0, 26, 5, QStringLiteral("[frSuministros.NOBRA]")).size(7)});
    // The sum sits at 140 with width 22, exactly under TOTAL COSTE; the rule starts at 96, where
    // the figures begin.
    b.footer(QStringLiteral("Total"), QStringLiteral("Lineas"), 8,
             {line(96, 1, 94), T(96, 2, 44, 5, QStringLiteral("TOTAL")).bold(),
              T(140, 2, 22, 5, QStringLiteral("[SUM(frSuministros.TOTCOST)]")).fmt(kMoney).right().bold()});
    return b.t;
}

} // namespace

// Every call builds all nine templates afresh. Several entries share a type, three for 15 and
// three for 26, so the type alone does not identify a template; title and file name tell them
// apart.
QList<PlantillaServida> PlantillasMateriales()
{
    return {
        {10, QStringLiteral("Listado de Proveedores"), QStringLiteral("ListadoProveedores.frf"), listadoProveedores()},
        {13, QStringLiteral("Listado de Materiales"), QStringLiteral("ListadoMateriales.frf"), listadoMateriales()},
        {15, QStringLiteral("Movimientos del Material"), QStringLiteral("MovimientosMaterial.frf"), movimientosMaterial()},
        {15, QStringLiteral("Movimientos por Documento"), QStringLiteral("AlmacenPorDocumento.frf"), almacenPorDocumento()},
        {15, QStringLiteral("Movimientos por Artículo"), QStringLiteral("AlmacenPorArticulo.frf"), almacenPorArticulo()},
        {22, QStringLiteral("Suministros de Materiales"), QStringLiteral("SuministrosMateriales.frf"), suministrosMateriales()},
        {26, QStringLiteral("Oferta del Proveedor"), QStringLiteral("OfertaProveedor.frf"), ofertaProveedor()},
        {26, QStringLiteral("Comparativa de Ofertas"), QStringLiteral("ComparativaOfertas.frf"), comparativaOfertas()},
        {26, QStringLiteral("Oferta por Capítulos y Partidas"), QStringLiteral("OfertaCapitulos.frf"), ofertaCapitulos()},
    };
}

} // namespace reports
