#include "reports/ui/ShippedTemplates.h"

#include "core/CodigoLibre.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Repair.h"
#include "data/Table.h"
#include "report/ReportError.h"
#include "reports/ui/ListingTemplates.h"
#include "reports/ui/MaterialTemplates.h"
#include "reports/ui/TemplateKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace reports {

namespace {

using namespace report;
using namespace kit;

// Columns of an item line (mm, A4 portrait, 10 mm margins: 190 mm of line). The code column
// holds a code of the field's fifteen characters ("01.001.001.001.") whole, apart from the
// order number beside it; the order number holds an item six levels down
// ("001.001.001.001.001.001") whole, in a smaller size (kPosSize) than the line's.
constexpr double cPos = 0, wPos = 28, cCod = 29, wCod = 27, cUd = 56, wUd = 8, cDesc = 64, wDesc = 60, cCant = 124,
                 wCant = 18, cPrec = 142, wPrec = 20, cImp = 162, wImp = 28;
constexpr double kPosSize = 6;

// Company, title, works and budget on every page; with item columns when `columnas`.
void cabeceraPagina(Builder &b, const QString &titulo, bool columnas)
{
    QList<ReportObject> objs = {
        T(0, 0, 120, 6, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(11),
        T(120, 0, 70, 6, titulo).right().bold().size(11).color(kTitleFill),
        T(0, 6, 120, 4, QStringLiteral("[frEmpresa.DIRECC]  [frEmpresa.CP] [frEmpresa.POBLACION]")).size(7),
        T(120, 6, 70, 4, QStringLiteral("C.I.F.: [frEmpresa.CIF]")).right().size(7),
        T(0, 11, 22, 5, QStringLiteral("Obra:")).bold(),
        T(22, 11, 120, 5, QStringLiteral("[FrObras.NUMP]  [FrObras.DENOM]")),
        T(142, 11, 48, 5, QStringLiteral("Presupuesto: [FrObras.NUMERO]")).right(),
        T(0, 16, 22, 5, QStringLiteral("Cliente:")).bold(),
        T(22, 16, 168, 5, QStringLiteral("[FrObras.NOM1]")),
    };
    double h = 22;
    if (columnas) {
        objs << T(cPos, 22, wPos, 5, QStringLiteral("Nº ORDEN")).bold().size(7).fill(kTitleFill).color(Qt::white)
             << T(cCod, 22, wCod, 5, QStringLiteral("CÓDIGO")).bold().size(7).fill(kTitleFill).color(Qt::white)
             << T(cUd, 22, wUd, 5, QStringLiteral("UD")).bold().size(7).fill(kTitleFill).color(Qt::white).center()
             << T(cDesc, 22, wDesc, 5, QStringLiteral("DESCRIPCIÓN")).bold().size(7).fill(kTitleFill).color(Qt::white)
             << T(cCant, 22, wCant, 5, QStringLiteral("CANTIDAD")).bold().size(7).fill(kTitleFill).color(Qt::white).right()
             << T(cPrec, 22, wPrec, 5, QStringLiteral("PRECIO")).bold().size(7).fill(kTitleFill).color(Qt::white).right()
             << T(cImp, 22, wImp, 5, QStringLiteral("IMPORTE")).bold().size(7).fill(kTitleFill).color(Qt::white).right();
        h = 28;
    } else {
        objs << line(0, 22, 190);
        h = 24;
    }
    b.band(BandType::PageHeader, QStringLiteral("CabeceraPagina"), h, objs);
}

// Long budgets number their pages without the total: the total pages would cost a second
// preparation of every page before the first one shows.
void piePagina(Builder &b, bool totalPaginas = true)
{
    b.band(BandType::PageFooter, QStringLiteral("PiePagina"), 8,
           {line(0, 1, 190), T(0, 2, 100, 5, QStringLiteral("[FrObras.NUMP] - [FrObras.DENOM]")).size(7),
            T(120, 2, 70, 5, totalPaginas ? QStringLiteral("Página [PAGE#] de [TOTALPAGES]") : QStringLiteral("Página [PAGE#]"))
                .right()
                .size(7)});
}

// One item band (rows of `dataset` below `master`): sub-chapter rows show their total, items
// their quantity, price and amount.
void bandaPartidas(Builder &b, const QString &name, const QString &dataset, const QString &master)
{
    const QString f = QStringLiteral("[") + dataset + QLatin1Char('.');
    b.data(name, dataset, master, 5,
           {T(cPos, 0, wPos, 5, f + QStringLiteral("POS]")).top().size(kPosSize),
            T(cCod, 0, wCod, 5, f + QStringLiteral("CODIGO]")).top().size(7),
            T(cUd, 0, wUd, 5, f + QStringLiteral("UD]")).center().top(),
            T(cDesc, 0, wDesc, 5, f + QStringLiteral("DENOMPRE]")).top().wrap(),
            T(cCant, 0, wCant, 5, f + QStringLiteral("CANT]")).fmt(kQty).right().top(),
            T(cPrec, 0, wPrec, 5, f + QStringLiteral("PRECIO]")).fmt(kMoney).right().top(),
            T(cImp, 0, wImp, 5, f + QStringLiteral("TOTPARTIDA]")).fmt(kMoney).right().top(),
            T(cImp, 0, wImp, 5, f + QStringLiteral("TOTCAP]")).fmt(kMoney).right().top().bold()});
}

// A measurement line from the code column on, so that its units hold 9.999,99 and its
// dimensions 99.999,99: a figure cut at its column's edge would print another number.
void bandaMediciones(Builder &b, const QString &name, const QString &dataset, const QString &master)
{
    const QString f = QStringLiteral("[") + dataset + QLatin1Char('.');
    // Whole millimetres: the template file keeps ten figures of each position.
    constexpr double cUds = cCod + 35, wUds = 12, wDim = (cCant - cUds - wUds) / 3, cDim = cUds + wUds;
    static_assert(wDim == 16);
    b.data(name, dataset, master, 4,
           {T(cCod, 0, cUds - cCod, 4, f + QStringLiteral("DESC]")).size(7).italic(),
            T(cUds, 0, wUds, 4, f + QStringLiteral("CANT]")).fmt(QStringLiteral("#,##0.##")).right().size(7),
            T(cDim, 0, wDim, 4, f + QStringLiteral("DIM1]")).fmt(QStringLiteral("#,##0.00")).right().size(7),
            T(cDim + wDim, 0, wDim, 4, f + QStringLiteral("DIM2]")).fmt(QStringLiteral("#,##0.00")).right().size(7),
            T(cDim + 2 * wDim, 0, wDim, 4, f + QStringLiteral("DIM3]")).fmt(QStringLiteral("#,##0.00")).right().size(7),
            T(cCant, 0, wCant, 4, f + QStringLiteral("TOTLIN]")).fmt(kQty).right().size(7)});
}

void bandaDescompuestos(Builder &b, const QString &name, const QString &dataset, const QString &master)
{
    const QString f = QStringLiteral("[") + dataset + QLatin1Char('.');
    b.data(name, dataset, master, 4,
           {T(cCod, 0, wCod, 4, f + QStringLiteral("CODIGO]")).size(6.5),
            T(cDesc, 0, wDesc - 2, 4, f + QStringLiteral("DESCLINEA]")).size(6.5),
            T(cCant, 0, wCant, 4, f + QStringLiteral("CANT]")).fmt(QStringLiteral("#,##0.000")).right().size(6.5),
            T(cPrec, 0, wPrec, 4, f + QStringLiteral("PRECIO]")).fmt(kMoney).right().size(6.5),
            T(cImp, 0, wImp, 4, f + QStringLiteral("TOTLIN]")).fmt(kMoney).right().size(6.5)});
}

// The chapter heading and its total.
void bandaCapitulos(Builder &b)
{
    Band &cap = b.data(QStringLiteral("Capitulos"), QStringLiteral("frCapitulos"), QString(), 7,
                       {T(0, 1, 190, 6, QStringLiteral("[frCapitulos.POSCAP]   CAPÍTULO [frCapitulos.CAP]   [frCapitulos.DENOMPRE]"))
                            .bold()
                            .size(9)
                            .fill(kChapterFill)});
    cap.keepTogether = false;
}

void totalCapitulo(Builder &b)
{
    b.footer(QStringLiteral("TotalCapitulo"), QStringLiteral("Partidas1"), 8,
             {line(cDesc, 1, 190 - cDesc),
              T(cDesc, 2, 118, 5, QStringLiteral("TOTAL CAPÍTULO [frCapitulos.POSCAP] [frCapitulos.DENOMPRE]")).bold().size(7.5),
              T(cImp, 2, wImp, 5, QStringLiteral("[frCapitulos.TOTCAP]")).fmt(kMoney).right().bold()});
}

// The summary lines with their total and the total in words.
void resumen(Builder &b, bool saltoPagina)
{
    Band &h = b.header(QStringLiteral("CabeceraResumen"), QStringLiteral("Resumen"), 12,
                       {T(0, 2, 190, 7, QStringLiteral("RESUMEN DEL PRESUPUESTO")).bold().size(10).fill(kChapterFill)});
    h.pageBreakBefore = saltoPagina;
    b.data(QStringLiteral("Resumen"), QStringLiteral("DBResumenConceptos"), QString(), 6,
           {T(20, 0, 130, 6, QStringLiteral("[DBResumenConceptos.CONCEPTO]")),
            T(150, 0, 40, 6, QStringLiteral("[DBResumenConceptos.IMPORTE]")).fmt(kMoney).right()});
    b.footer(QStringLiteral("TotalResumen"), QStringLiteral("Resumen"), 24,
             {line(20, 1, 170), T(20, 2, 130, 6, QStringLiteral("TOTAL PRESUPUESTO")).bold().size(10),
              T(150, 2, 40, 6, QStringLiteral("[SUM(DBResumenConceptos.IMPORTE)]")).fmt(kMoney).right().bold().size(10),
              T(0, 11, 190, 10, QStringLiteral("Asciende el presupuesto a la expresada cantidad de [Cabecera.COL3] EUROS."))
                  .wrap()
                  .italic()});
}

ReportTemplate presupuestoCompleto(bool mediciones)
{
    Builder b;
    b.t.page.marginTop = 10;
    b.t.page.marginBottom = 10;
    cabeceraPagina(b, mediciones ? QStringLiteral("PRESUPUESTO Y MEDICIONES") : QStringLiteral("PRESUPUESTO"), true);
    piePagina(b, false);
    bandaCapitulos(b);
    const QStringList bandas = {QStringLiteral("frPartidas"), QStringLiteral("frSubPartidas"), QStringLiteral("frSubFinal"),
                                QStringLiteral("frFinal")};
    const QStringList med = {QStringLiteral("frMediciones"), QStringLiteral("frSubMediciones"),
                             QStringLiteral("frSubFinalMediciones"), QStringLiteral("frFinalMediciones")};
    const QStringList des = {QStringLiteral("frDescompuestos"), QStringLiteral("frSubDescompuestos"),
                             QStringLiteral("frSubFinalDescompuestos"), QStringLiteral("frFinalDescompuestos")};
    QString master = QStringLiteral("Capitulos");
    for (int i = 0; i < bandas.size(); ++i) {
        const QString name = QStringLiteral("Partidas%1").arg(i + 1);
        bandaPartidas(b, name, bandas[i], master);
        if (mediciones) {
            bandaMediciones(b, QStringLiteral("Mediciones%1").arg(i + 1), med[i], name);
            bandaDescompuestos(b, QStringLiteral("Descompuestos%1").arg(i + 1), des[i], name);
        }
        master = name;
    }
    totalCapitulo(b);
    resumen(b, true);
    return b.t;
}

ReportTemplate resumenCapitulos()
{
    Builder b;
    cabeceraPagina(b, QStringLiteral("RESUMEN DE PRESUPUESTO"), false);
    piePagina(b);
    Variable v;
    v.name = QStringLiteral("RESUMCAP");
    v.kind = VariableKind::Text;
    v.value = QStringLiteral("1");
    b.t.variables.append(v);
    b.header(QStringLiteral("CabeceraCapitulos"), QStringLiteral("Capitulos"), 7,
             {T(0, 1, 20, 5, QStringLiteral("Nº")).bold().fill(kChapterFill),
              T(20, 1, 120, 5, QStringLiteral("CAPÍTULO")).bold().fill(kChapterFill),
              T(140, 1, 30, 5, QStringLiteral("IMPORTE")).bold().right().fill(kChapterFill),
              T(170, 1, 20, 5, QStringLiteral("%")).bold().right().fill(kChapterFill)});
    b.data(QStringLiteral("Capitulos"), QStringLiteral("frCapitulos"), QString(), 6,
           {T(0, 0, 20, 6, QStringLiteral("[frCapitulos.CAP]")),
            T(20, 0, 120, 6, QStringLiteral("[frCapitulos.DENOMPRE]")).wrap(),
            T(140, 0, 30, 6, QStringLiteral("[frCapitulos.TOTCAP]")).fmt(kMoney).right(),
            T(170, 0, 20, 6, QStringLiteral("[frCapitulos.PORCAP]")).fmt(QStringLiteral("##0.00")).right()});
    resumen(b, false);
    return b.t;
}

ReportTemplate fichaObra()
{
    Builder b;
    cabeceraPagina(b, QStringLiteral("FICHA DE OBRA"), false);
    piePagina(b);
    QList<ReportObject> o;
    double y = 2;
    auto campo = [&](const QString &label, const QString &value, const QString &f = QString()) {
        o << T(0, y, 45, 5, label).bold() << T(45, y, 145, 5, value).fmt(f);
        y += 5.5;
    };
    campo(QStringLiteral("Código de obra"), QStringLiteral("[FrFichaObra.NUMP]"));
    campo(QStringLiteral("Denominación"), QStringLiteral("[FrFichaObra.DENOM]"));
    campo(QStringLiteral("Tipo de obra"), QStringLiteral("[FrFichaObra.OBRA]"));
    campo(QStringLiteral("Emplazamiento"), QStringLiteral("[FrFichaObra.EMPLA]"));
    campo(QStringLiteral("Término municipal"), QStringLiteral("[FrFichaObra.TERM]"));
    campo(QStringLiteral("Cliente"), QStringLiteral("[FrFichaObra.NOM1]"));
    campo(QStringLiteral("N.I.F."), QStringLiteral("[FrFichaObra.NIF1]"));
    campo(QStringLiteral("Dirección"), QStringLiteral("[FrFichaObra.DIR]  [FrFichaObra.CP] [FrFichaObra.POBLACIO]"));
    campo(QStringLiteral("Teléfonos"), QStringLiteral("[FrFichaObra.TELEF1]  [FrFichaObra.TELEF2]"));
    campo(QStringLiteral("Arquitecto"), QStringLiteral("[FrFichaObra.ARQ]  [FrFichaObra.TELARQ]"));
    campo(QStringLiteral("Aparejador"), QStringLiteral("[FrFichaObra.APAR]  [FrFichaObra.TELAPAR]"));
    campo(QStringLiteral("Licencia municipal"), QStringLiteral("[FrFichaObra.LICMUN]"));
    campo(QStringLiteral("Fecha de inicio"), QStringLiteral("[FrFichaObra.FECINI]"));
    campo(QStringLiteral("Fecha de fin"), QStringLiteral("[FrFichaObra.FECFIN]"));
    campo(QStringLiteral("Importe del presupuesto"), QStringLiteral("[FrFichaObra.IMPO]"), kMoney);
    campo(QStringLiteral("% Beneficio industrial"), QStringLiteral("[FrFichaObra.BENIND]"), QStringLiteral("##0.00"));
    campo(QStringLiteral("% Gastos generales"), QStringLiteral("[FrFichaObra.GASTOGEN]"), QStringLiteral("##0.00"));
    campo(QStringLiteral("% I.V.A."), QStringLiteral("[FrFichaObra.IVA]"), QStringLiteral("##0.00"));
    campo(QStringLiteral("% Garantía"), QStringLiteral("[FrFichaObra.GARANTIA]"), QStringLiteral("##0.00"));
    b.data(QStringLiteral("Ficha"), QStringLiteral("FrFichaObra"), QString(), y + 2, o);
    b.header(QStringLiteral("CabeceraSubcontratas"), QStringLiteral("Subcontratas"), 10,
             {T(0, 3, 190, 6, QStringLiteral("SUBCONTRATAS")).bold().fill(kChapterFill)});
    b.data(QStringLiteral("Subcontratas"), QStringLiteral("FrSubContratas"), QString(), 5,
           {T(0, 0, 60, 5, QStringLiteral("[FrSubContratas.NOMBRE]")), T(60, 0, 70, 5, QStringLiteral("[FrSubContratas.TIPO]")),
            T(130, 0, 30, 5, QStringLiteral("[FrSubContratas.TELCONT]")),
            T(160, 0, 30, 5, QStringLiteral("[FrSubContratas.IMPCONT]")).fmt(kMoney).right()});
    b.header(QStringLiteral("CabeceraConceptos"), QStringLiteral("Conceptos"), 10,
             {T(0, 3, 190, 6, QStringLiteral("CONCEPTOS DEL RESUMEN")).bold().fill(kChapterFill)});
    b.data(QStringLiteral("Conceptos"), QStringLiteral("frConceptos"), QString(), 5,
           {T(0, 0, 150, 5, QStringLiteral("[frConceptos.DESCRIP]")),
            T(150, 0, 40, 5, QStringLiteral("[frConceptos.PORCEN] %")).fmt(QStringLiteral("##0.00")).right()});
    return b.t;
}

ReportTemplate relacionConceptos()
{
    Builder b;
    cabeceraPagina(b, QStringLiteral("RELACIÓN DE CONCEPTOS"), false);
    piePagina(b);
    Band &g = b.band(BandType::GroupHeader, QStringLiteral("GrupoTipo"), 9,
                     {T(0, 2, 190, 6, QStringLiteral("[FrTotales.TIPOMAT]")).bold().fill(kChapterFill)});
    g.dataBand = QStringLiteral("Conceptos");
    g.condition = QStringLiteral("FrTotales.TIPO");
    b.data(QStringLiteral("Conceptos"), QStringLiteral("FrTotales"), QString(), 5,
           {T(0, 0, 25, 5, QStringLiteral("[FrTotales.CODIGO]")).size(7), T(25, 0, 9, 5, QStringLiteral("[FrTotales.UD]")).center(),
            T(34, 0, 86, 5, QStringLiteral("[FrTotales.DESCLINEA]")).wrap(),
            T(120, 0, 22, 5, QStringLiteral("[FrTotales.CANT]")).fmt(QStringLiteral("###,###,##0.000")).right(),
            T(142, 0, 22, 5, QStringLiteral("[FrTotales.PRECIO]")).fmt(kMoney).right(),
            T(164, 0, 26, 5, QStringLiteral("[FrTotales.TOTAL]")).fmt(kMoney).right()});
    Band &gf = b.band(BandType::GroupFooter, QStringLiteral("TotalTipo"), 7,
                      {line(120, 1, 70), T(34, 1, 100, 5, QStringLiteral("TOTAL [FrTotales.TIPOMAT]")).bold(),
                       T(150, 1, 40, 5, QStringLiteral("[SUM(FrTotales.TOTAL)]")).fmt(kMoney).right().bold()});
    gf.groupHeader = QStringLiteral("GrupoTipo");
    gf.dataBand = QStringLiteral("Conceptos");
    b.footer(QStringLiteral("TotalConceptos"), QStringLiteral("Conceptos"), 9,
             {line(0, 1, 190), T(34, 2, 100, 6, QStringLiteral("TOTAL")).bold().size(10),
              T(150, 2, 40, 6, QStringLiteral("[SUM(FrTotales.TOTAL)]")).fmt(kMoney).right().bold().size(10)});
    return b.t;
}

// The price base belongs to no works: the company alone.
void cabeceraBase(Builder &b)
{
    b.band(BandType::PageHeader, QStringLiteral("CabeceraPagina"), 14,
           {T(0, 0, 120, 6, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(11),
            T(120, 0, 70, 6, QStringLiteral("BASE DE PRECIOS")).right().bold().size(11).color(kTitleFill),
            T(0, 6, 190, 4, QStringLiteral("[frEmpresa.DIRECC]  [frEmpresa.CP] [frEmpresa.POBLACION]")).size(7),
            line(0, 12, 190)});
}

ReportTemplate basePrecios()
{
    Builder b;
    cabeceraBase(b);
    b.band(BandType::PageFooter, QStringLiteral("PiePagina"), 8,
           {line(0, 1, 190), T(120, 2, 70, 5, QStringLiteral("Página [PAGE#] de [TOTALPAGES]")).right().size(7)});
    b.data(QStringLiteral("Capitulos"), QStringLiteral("frBaseCapitulos"), QString(), 8,
           {T(0, 1, 190, 6, QStringLiteral("[frBaseCapitulos.CAP]   [frBaseCapitulos.DESCAP]")).bold().fill(kChapterFill)});
    b.data(QStringLiteral("Partidas"), QStringLiteral("frBasePartidas"), QStringLiteral("Capitulos"), 5,
           {T(0, 0, 25, 5, QStringLiteral("[frBasePartidas.CODIGO]")).size(7), T(25, 0, 9, 5, QStringLiteral("[frBasePartidas.UD]")).center(),
            T(34, 0, 130, 5, QStringLiteral("[frBasePartidas.DENOMPRE]")).wrap(),
            T(164, 0, 26, 5, QStringLiteral("[frBasePartidas.PREMOB]")).fmt(kMoney).right()});
    return b.t;
}


// --- Invoices and certifications -------------------------------------------------------------

// The firm's letterhead: name, address, tax number and contact, over a rule.
void membrete(Builder &b, const QString &titulo, const QString &subtitulo = QString())
{
    QList<ReportObject> objs = {
        T(0, 0, 120, 7, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(13).color(kTitleFill),
        T(0, 7, 120, 4, QStringLiteral("[frEmpresa.DIRECC]")).size(7.5),
        T(0, 11, 120, 4, QStringLiteral("[frEmpresa.CP] [frEmpresa.POBLACION]")).size(7.5),
        T(0, 15, 120, 4, QStringLiteral("C.I.F.: [frEmpresa.CIF]    Tel.: [frEmpresa.TELEFONO]")).size(7.5),
        T(110, 0, 80, 9, titulo).right().bold().size(15).color(kTitleFill),
    };
    if (!subtitulo.isEmpty())
        // A subtitle may take two lines (what is listed, then the dates): room for both.
        objs << T(110, 9, 80, 11, subtitulo).right().top().size(8).italic();
    objs << line(0, 21, 190);
    b.band(BandType::PageHeader, QStringLiteral("CabeceraPagina"), 24, objs);
}

void pieFactura(Builder &b)
{
    b.band(BandType::PageFooter, QStringLiteral("PiePagina"), 10,
           {line(0, 1, 190),
            T(0, 2, 150, 4, QStringLiteral("[frEmpresa.RAZONSOC] - C.I.F. [frEmpresa.CIF] - [frEmpresa.DIRECC] [frEmpresa.CP] [frEmpresa.POBLACION]"))
                .size(6.5),
            T(150, 2, 40, 4, QStringLiteral("Página [PAGE#] de [TOTALPAGES]")).right().size(6.5)});
}

// Number, date and client of the invoice, and the works it bills.
QList<ReportObject> datosFactura(const QString &nombreDocumento)
{
    const QColor caja(0xF3, 0xF5, 0xF9);
    return {
        T(0, 2, 80, 5, nombreDocumento).bold().fill(kChapterFill).frame(FrameAll),
        T(0, 7, 30, 5, QStringLiteral("Número:")).frame(FrameLeft),
        T(30, 7, 50, 5, QStringLiteral("[frFacturas.NUMFAC]")).bold().frame(FrameRight),
        T(0, 12, 30, 5, QStringLiteral("Serie:")).frame(FrameLeft),
        T(30, 12, 50, 5, QStringLiteral("[frFacturas.SERIE]")).frame(FrameRight),
        T(0, 17, 30, 5, QStringLiteral("Fecha:")).frame(FrameLeft | FrameBottom),
        T(30, 17, 50, 5, QStringLiteral("[frFacturas.DATAFAC]")).fmt(QStringLiteral("dd/mm/yyyy")).frame(FrameRight | FrameBottom),
        T(95, 2, 95, 5, QStringLiteral("CLIENTE")).bold().fill(kChapterFill).frame(FrameAll),
        T(95, 7, 95, 5, QStringLiteral("[frFacturas.NOMFACT]")).bold().fill(caja).frame(FrameLeft | FrameRight),
        T(95, 12, 95, 5, QStringLiteral("[frFacturas.DIRFACT]")).fill(caja).frame(FrameLeft | FrameRight),
        T(95, 17, 95, 5, QStringLiteral("[frFacturas.CPFACT] [frFacturas.POBFACT]")).fill(caja).frame(FrameLeft | FrameRight),
        T(95, 22, 95, 5, QStringLiteral("N.I.F.: [frFacturas.NIFFACT]")).fill(caja).frame(FrameLeft | FrameRight | FrameBottom),
        T(0, 30, 22, 5, QStringLiteral("Obra:")).bold(),
        T(22, 30, 168, 5, QStringLiteral("[frFacturas.NOBRA]  [frFacturas.DENOMIN]")),
        T(0, 35, 22, 5, QStringLiteral("Presupuesto:")).bold(),
        T(22, 35, 168, 5, QStringLiteral("[frFacturas.NUMPRE]  [frFacturas.DENOMPRE]")),
    };
}

// Amounts of the invoice down to its total, one row each; then the due dates, and in the
// invoice's footer the total in words and the payment method.
void totalesFactura(Builder &b, const QString &banda)
{
    b.header(QStringLiteral("CabeceraTotales"), QStringLiteral("Totales"), 3, {line(100, 1.5, 90)});
    b.data(QStringLiteral("Totales"), QStringLiteral("frTotalesFactura"), banda, 6.5,
           {T(100, 0.5, 60, 5, QStringLiteral("[frTotalesFactura.CONCEPTO]")).visible(QStringLiteral("frTotalesFactura.TOTAL = 0")),
            T(160, 0.5, 30, 5, QStringLiteral("[frTotalesFactura.IMPORTE]")).fmt(kMoney).right().visible(QStringLiteral("frTotalesFactura.TOTAL = 0")),
            T(100, 0, 60, 6.5, QStringLiteral("[frTotalesFactura.CONCEPTO]")).bold().size(10).fill(kChapterFill)
                .visible(QStringLiteral("frTotalesFactura.TOTAL <> 0")),
            T(160, 0, 30, 6.5, QStringLiteral("[frTotalesFactura.IMPORTE]")).fmt(kMoney).right().bold().size(10).fill(kChapterFill)
                .visible(QStringLiteral("frTotalesFactura.TOTAL <> 0"))});
}

void pieTotales(Builder &b, const QString &banda)
{
    b.footer(QStringLiteral("PieFactura"), banda, 20,
             {T(0, 3, 190, 10, QStringLiteral("Asciende la presente factura a la expresada cantidad de [Cabecera.COL3] EUROS."))
                  .wrap()
                  .italic(),
              T(0, 13, 30, 5, QStringLiteral("Forma de pago:")).bold(), T(30, 13, 160, 5, QStringLiteral("[frFacturas.DESCFP]"))});
}

void vencimientos(Builder &b, const QString &master)
{
    b.header(QStringLiteral("CabeceraVencimientos"), QStringLiteral("Vencimientos"), 7,
             {T(0, 2, 30, 5, QStringLiteral("Vencimiento")).bold().size(7.5).fill(kChapterFill),
              T(30, 2, 30, 5, QStringLiteral("Importe")).bold().size(7.5).right().fill(kChapterFill)});
    b.data(QStringLiteral("Vencimientos"), QStringLiteral("frVencimientosFactura"), master, 5,
           {T(0, 0, 30, 5, QStringLiteral("[frVencimientosFactura.DATAVTO]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(30, 0, 30, 5, QStringLiteral("[frVencimientosFactura.IMPORT]")).fmt(kMoney).right()});
}

// An invoice with its lines (direct, administration and proforma invoices).
ReportTemplate facturaConLineas(const QString &titulo, const QString &documento)
{
    Builder b;
    b.t.page.marginTop = 10;
    b.t.page.marginBottom = 10;
    membrete(b, titulo);
    pieFactura(b);
    Band &f = b.data(QStringLiteral("Factura"), QStringLiteral("frFacturas"), QString(), 42, datosFactura(documento));
    f.stretch = false;
    b.header(QStringLiteral("CabeceraLineas"), QStringLiteral("Lineas"), 7,
             {T(0, 1, 110, 5, QStringLiteral("CONCEPTO")).bold().size(7.5).fill(kTitleFill).color(Qt::white),
              T(110, 1, 22, 5, QStringLiteral("CANTIDAD")).bold().size(7.5).right().fill(kTitleFill).color(Qt::white),
              T(132, 1, 28, 5, QStringLiteral("PRECIO")).bold().size(7.5).right().fill(kTitleFill).color(Qt::white),
              T(160, 1, 30, 5, QStringLiteral("IMPORTE")).bold().size(7.5).right().fill(kTitleFill).color(Qt::white)});
    b.data(QStringLiteral("Lineas"), QStringLiteral("frDetFraCli"), QStringLiteral("Factura"), 5,
           {T(0, 0, 110, 5, QStringLiteral("[frDetFraCli.TEXT]")).top().wrap(),
            T(110, 0, 22, 5, QStringLiteral("[frDetFraCli.CANT]")).fmt(QStringLiteral("###,###,##0.00")).right().top(),
            T(132, 0, 28, 5, QStringLiteral("[frDetFraCli.PVP]")).fmt(QStringLiteral("###,###,##0.00##")).right().top(),
            T(160, 0, 30, 5, QStringLiteral("[frDetFraCli.TOTFACT]")).fmt(kMoney).right().top()});
    totalesFactura(b, QStringLiteral("Factura"));
    vencimientos(b, QStringLiteral("Factura"));
    pieTotales(b, QStringLiteral("Factura"));
    return b.t;
}

// An administration invoice: its lines, then what it bills summed up (labour by category or
// group, materials, auxiliary means, subcontract work) and the work reports it bills, before
// its totals.
ReportTemplate facturaAdministracion()
{
    ReportTemplate t = facturaConLineas(QStringLiteral("FACTURA"), QStringLiteral("FACTURA"));
    Builder b;
    auto titulo = [](double x, double w, const QString &s, bool der = false) {
        T o(x, 7, w, 5, s);
        o.bold().size(7).fill(kTitleFill).color(Qt::white);
        if (der)
            o.right();
        return o;
    };
    auto n = [](double x, double w, const QString &s) { return T(x, 0, w, 5, s).fmt(kMoney).right().size(7.5); };
    auto resumen = [&](const QString &nombre, const QString &tabla, const QString &cabecera, const QString &codigo,
                       const QString &desc, const QString &pVenta, const QString &visible = QString()) {
        const QString f = QStringLiteral("[") + tabla + QLatin1Char('.');
        b.header(QStringLiteral("Cab") + nombre, nombre, 13,
                 {T(0, 1, 190, 5, cabecera).bold().fill(kChapterFill), titulo(0, 30, QStringLiteral("CÓDIGO")),
                  titulo(30, 94, QStringLiteral("DESCRIPCIÓN")), titulo(124, 20, QStringLiteral("CANT."), true),
                  titulo(144, 20, QStringLiteral("PRECIO"), true), titulo(164, 26, QStringLiteral("IMPORTE"), true)});
        QList<ReportObject> fila = {T(0, 0, 30, 5, f + codigo + QLatin1Char(']')).size(7.5),
                                    T(30, 0, 94, 5, f + desc + QLatin1Char(']')).size(7.5),
                                    T(124, 0, 20, 5, f + QStringLiteral("CANT]")).fmt(QStringLiteral("###,###,##0.00")).right().size(7.5),
                                    n(144, 20, f + pVenta + QLatin1Char(']')), n(164, 26, f + QStringLiteral("TOTFACT]"))};
        if (!visible.isEmpty())
            for (ReportObject &o : fila)
                o.visibleWhen = visible;
        b.data(nombre, tabla, QStringLiteral("Factura"), 5, fila);
        b.footer(QStringLiteral("Pie") + nombre, nombre, 7,
                 {line(124, 1, 66), T(30, 1, 94, 5, QStringLiteral("Total ") + cabecera.toLower()).bold().size(7.5),
                  T(164, 1, 26, 5, QStringLiteral("[SUM(") + tabla + QStringLiteral(".TOTFACT)]")).fmt(kMoney).right().bold().size(7.5)});
    };
    resumen(QStringLiteral("ResumenCategorias"), QStringLiteral("frResumenCategorias"), QStringLiteral("MANO DE OBRA"),
            QStringLiteral("GRUPO"), QStringLiteral("NOTA"), QStringLiteral("PFACT"));
    resumen(QStringLiteral("ResumenMateriales"), QStringLiteral("frResumen"), QStringLiteral("MATERIALES Y MEDIOS AUXILIARES"),
            QStringLiteral("CODI"), QStringLiteral("DESC"), QStringLiteral("PVENTA"));
    resumen(QStringLiteral("ResumenIndustriales"), QStringLiteral("frResumenIndustriales"), QStringLiteral("TRABAJOS DE INDUSTRIALES"),
            QStringLiteral("CODI"), QStringLiteral("DESC"), QStringLiteral("PVENTA"));
    b.header(QStringLiteral("CabPartesFacturados"), QStringLiteral("PartesFacturados"), 13,
             {T(0, 1, 190, 5, QStringLiteral("PARTES DE TRABAJO FACTURADOS")).bold().fill(kChapterFill),
              titulo(0, 22, QStringLiteral("FECHA")), titulo(22, 20, QStringLiteral("Nº PARTE"), true),
              titulo(42, 16, QStringLiteral("  PRES.")), titulo(58, 8, QStringLiteral("T")), titulo(66, 98, QStringLiteral("NOTAS")),
              titulo(164, 26, QStringLiteral("IMPORTE"), true)});
    b.data(QStringLiteral("PartesFacturados"), QStringLiteral("frPartesdeFactura"), QStringLiteral("Factura"), 5,
           {T(0, 0, 22, 5, QStringLiteral("[frPartesdeFactura.DATA]")).fmt(QStringLiteral("dd/mm/yyyy")).size(7.5),
            T(22, 0, 20, 5, QStringLiteral("[frPartesdeFactura.NUMPART]")).right().size(7.5),
            T(46, 0, 12, 5, QStringLiteral("[frPartesdeFactura.NUMPRE]")).size(7.5),
            T(58, 0, 8, 5, QStringLiteral("[frPartesdeFactura.TIPO]")).size(7.5),
            T(66, 0, 98, 5, QStringLiteral("[frPartesdeFactura.NOTES]")).size(7.5),
            n(164, 26, QStringLiteral("[frPartesdeFactura.TOTPARTE]"))});
    // The summary goes between the invoice's lines and its totals.
    int donde = 0;
    for (int i = 0; i < t.bands.size(); ++i)
        if (t.bands[i].name == QLatin1String("Lineas"))
            donde = i + 1;
    for (int i = 0; i < b.t.bands.size(); ++i)
        t.bands.insert(donde + i, b.t.bands[i]);
    return t;
}

// Receipts of an invoice: one per due date, with its amount in figures and in words and the
// client's bank account it is charged to.
ReportTemplate recibos()
{
    Builder b;
    b.t.page.marginTop = 10;
    b.t.page.marginBottom = 10;
    Band &f = b.data(QStringLiteral("Factura"), QStringLiteral("frFacturas"), QString(), 1, {});
    f.stretch = false;
    const QColor caja(0xF3, 0xF5, 0xF9);
    b.data(QStringLiteral("Recibos"), QStringLiteral("frVencimientosFactura"), QStringLiteral("Factura"), 92,
           {T(0, 0, 120, 7, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(12).color(kTitleFill),
            T(0, 7, 120, 4, QStringLiteral("[frEmpresa.DIRECC]  [frEmpresa.CP] [frEmpresa.POBLACION]")).size(7.5),
            T(0, 11, 120, 4, QStringLiteral("C.I.F.: [frEmpresa.CIF]")).size(7.5),
            T(130, 0, 60, 8, QStringLiteral("RECIBO")).right().bold().size(15).color(kTitleFill),
            T(130, 8, 60, 5, QStringLiteral("Nº [frVencimientosFactura.NUMVTO] - Fra. [frFacturas.NUMFAC]/[frFacturas.SERIE]"))
                .right().size(8),
            line(0, 17, 190),
            T(0, 20, 40, 6, QStringLiteral("Fecha de factura:")).bold(),
            T(40, 20, 40, 6, QStringLiteral("[frFacturas.DATAFAC]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(95, 20, 40, 6, QStringLiteral("Vencimiento:")).bold(),
            T(135, 20, 55, 6, QStringLiteral("[frVencimientosFactura.DATAVTO]")).fmt(QStringLiteral("dd/mm/yyyy")).bold(),
            T(0, 28, 40, 7, QStringLiteral("IMPORTE:")).bold().size(10),
            T(40, 28, 55, 7, QStringLiteral("[frVencimientosFactura.IMPORT]")).fmt(kMoney).right().bold().size(11)
                .fill(kChapterFill).frame(FrameAll),
            T(0, 37, 40, 5, QStringLiteral("La cantidad de:")),
            T(40, 37, 150, 10, QStringLiteral("[frVencimientosFactura.IMPLETRAS] EUROS")).wrap().italic(),
            T(0, 49, 40, 5, QStringLiteral("Concepto:")),
            T(40, 49, 150, 5, QStringLiteral("[frVencimientosFactura.DESCRIP]")),
            T(0, 56, 95, 5, QStringLiteral("LIBRADO")).bold().fill(kChapterFill).frame(FrameAll),
            T(0, 61, 95, 5, QStringLiteral("[frFacturas.NOMFACT]")).bold().fill(caja).frame(FrameLeft | FrameRight),
            T(0, 66, 95, 5, QStringLiteral("[frFacturas.DIRFACT]")).fill(caja).frame(FrameLeft | FrameRight),
            T(0, 71, 95, 5, QStringLiteral("[frFacturas.CPFACT] [frFacturas.POBFACT]")).fill(caja)
                .frame(FrameLeft | FrameRight | FrameBottom),
            T(100, 56, 90, 5, QStringLiteral("DOMICILIACIÓN BANCARIA")).bold().fill(kChapterFill).frame(FrameAll),
            T(100, 61, 90, 10,
              QStringLiteral("[frVencimientosFactura.IBANPAIS][frVencimientosFactura.IBANDC] [frVencimientosFactura.ENTIDAD] "
                             "[frVencimientosFactura.SUCURSAL] [frVencimientosFactura.DC] [frVencimientosFactura.NUMCCC]"))
                .wrap().fill(caja).frame(FrameLeft | FrameRight | FrameBottom),
            T(100, 78, 90, 5, QStringLiteral("Firma y sello")).center().size(7),
            line(0, 89, 190)});
    return b.t;
}

// The invoice of a certification: what is certified to origin, what was certified before and
// what this certification bills.
ReportTemplate facturaCertificacion()
{
    Builder b;
    b.t.page.marginTop = 10;
    b.t.page.marginBottom = 10;
    membrete(b, QStringLiteral("FACTURA"), QStringLiteral("Certificación de obra"));
    pieFactura(b);
    Band &f = b.data(QStringLiteral("Factura"), QStringLiteral("frFacturas"), QString(), 42,
                     datosFactura(QStringLiteral("FACTURA")));
    f.stretch = false;
    b.header(QStringLiteral("CabeceraCertificacion"), QStringLiteral("Certificacion"), 8,
             {T(0, 2, 190, 6, QStringLiteral("CONCEPTO")).bold().size(8).fill(kTitleFill).color(Qt::white)});
    // The lines add up to the amount billed: the work done to origin, what the certification
    // adds to it (industrial profit and the budget's closing concepts), less what was
    // certified before (with its own).
    Band &c = b.data(QStringLiteral("Certificacion"), QStringLiteral("frTabCert"), QStringLiteral("Factura"), 41,
                     {T(0, 1, 190, 6, QStringLiteral("Certificación nº [frTabCert.NUMCERT] de las obras de [frFacturas.DENOMIN], de fecha [frTabCert.DATA]"))
                          .bold(),
                      T(10, 9, 140, 5, QStringLiteral("Importe de la obra ejecutada a origen")),
                      T(150, 9, 40, 5, QStringLiteral("[frTabCert.NETO]")).fmt(kMoney).right(),
                      T(10, 14, 140, 5, QStringLiteral("Beneficio industrial y conceptos del presupuesto, a origen")),
                      T(150, 14, 40, 5, QStringLiteral("[frTabCert.CONCEPTOS]")).fmt(kMoney).right(),
                      T(10, 19, 140, 5, QStringLiteral("A deducir: certificado anteriormente")),
                      T(150, 19, 40, 5, QStringLiteral("[frTabCert.DEDUCIR]")).fmt(kMoney).right(),
                      line(110, 25, 80),
                      T(10, 26, 140, 6, QStringLiteral("IMPORTE DE ESTA CERTIFICACIÓN")).bold(),
                      T(150, 26, 40, 6, QStringLiteral("[frFacturas.IMPBRUT]")).fmt(kMoney).right().bold(),
                      T(10, 34, 180, 5, QStringLiteral("[frTabCert.NOTAFIN]")).size(7).italic().wrap()});
    c.printIfEmpty = false;
    totalesFactura(b, QStringLiteral("Factura"));
    vencimientos(b, QStringLiteral("Factura"));
    pieTotales(b, QStringLiteral("Factura"));
    return b.t;
}

// A certification to origin (A4 landscape): for every item the quantity and amount certified
// before, in this certification and to origin; the summary with the closing concepts, the
// amount in words, the closing note and the signatures.
ReportTemplate certificacion()
{
    Builder b;
    b.t.page.landscape = true;
    b.t.page.marginTop = 8;
    b.t.page.marginBottom = 8;
    const double W = 277;
    // Columns.
    // The order column holds an item code of fifteen characters whole.
    const double xPos = 0, wP = 27, xUd = 27, wU = 8, xDes = 35, wD = 76, xQa = 111, xQe = 131, xQo = 151, wQ = 20,
                 xPr = 171, wPr = 20, xIa = 191, xIe = 218, xIo = 245, wI = 27, wIo = 32;
    auto titulo = [&](double x, double w, const QString &t, bool right) {
        T o(x, 31, w, 8, t);
        o.bold().size(6.5).fill(kTitleFill).color(Qt::white).wrap();
        o.o.alignment = (right ? kRight : kLeft) | kVCenter;
        return ReportObject(o);
    };
    b.band(BandType::PageHeader, QStringLiteral("CabeceraPagina"), 40,
           {T(0, 0, 150, 7, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(13).color(kTitleFill),
            T(0, 7, 150, 4, QStringLiteral("[frEmpresa.DIRECC]  [frEmpresa.CP] [frEmpresa.POBLACION]    C.I.F.: [frEmpresa.CIF]")).size(7.5),
            T(150, 0, W - 150, 8, QStringLiteral("CERTIFICACIÓN Nº [frTabCert.NUMCERT]")).right().bold().size(15).color(kTitleFill),
            T(150, 8, W - 150, 4, QStringLiteral("A ORIGEN - Fecha: [frTabCert.DATA]")).right().size(8),
            line(0, 13, W),
            T(0, 14, 22, 5, QStringLiteral("Obra:")).bold(),
            T(22, 14, 160, 5, QStringLiteral("[FrObras.NUMP]  [FrObras.DENOM]")),
            T(0, 19, 22, 5, QStringLiteral("Promotor:")).bold(),
            T(22, 19, 160, 5, QStringLiteral("[FrObras.NOM1]")),
            T(0, 24, 22, 5, QStringLiteral("Situación:")).bold(),
            T(22, 24, 160, 5, QStringLiteral("[FrObras.EMPLA] [FrObras.TERM]")),
            T(185, 14, W - 185, 5, QStringLiteral("Presupuesto: [FrObras.NUMERO]")).right(),
            titulo(xPos, wP, QStringLiteral("Nº"), false), titulo(xUd, wU, QStringLiteral("UD"), false),
            titulo(xDes, wD, QStringLiteral("DESCRIPCIÓN"), false),
            titulo(xQa, wQ, QStringLiteral("MEDICIÓN ANTERIOR"), true), titulo(xQe, wQ, QStringLiteral("MEDICIÓN ACTUAL"), true),
            titulo(xQo, wQ, QStringLiteral("MEDICIÓN ORIGEN"), true), titulo(xPr, wPr, QStringLiteral("PRECIO"), true),
            titulo(xIa, wI, QStringLiteral("IMPORTE ANTERIOR"), true), titulo(xIe, wI, QStringLiteral("IMPORTE ACTUAL"), true),
            titulo(xIo, wIo, QStringLiteral("IMPORTE A ORIGEN"), true)});
    b.band(BandType::PageFooter, QStringLiteral("PiePagina"), 8,
           {line(0, 1, W), T(0, 2, 180, 5, QStringLiteral("[FrObras.NUMP] - [FrObras.DENOM] - Certificación nº [frTabCert.NUMCERT]")).size(7),
            T(180, 2, W - 180, 5, QStringLiteral("Página [PAGE#] de [TOTALPAGES]")).right().size(7)});
    Band &cap = b.data(QStringLiteral("Capitulos"), QStringLiteral("frCapitulosCert"), QString(), 7,
                       {T(0, 1, W, 6, QStringLiteral("[frCapitulosCert.POSCAP]   CAPÍTULO [frCapitulosCert.CAP]   [frCapitulosCert.DENOMPRE]"))
                            .bold()
                            .size(9)
                            .fill(kChapterFill)});
    cap.keepTogether = false;
    const QStringList bandas = {QStringLiteral("frPartidasCertificacion"), QStringLiteral("frSubPartidasCert"),
                                QStringLiteral("frCertFinal")};
    QString master = QStringLiteral("Capitulos");
    for (int i = 0; i < bandas.size(); ++i) {
        const QString ds = bandas[i];
        const QString f = QStringLiteral("[") + ds + QLatin1Char('.');
        const QString real = i == 2 ? QStringLiteral("CANTOFICIAL") : QStringLiteral("CANTREAL");
        const QString nombre = QStringLiteral("Partidas%1").arg(i + 1);
        b.data(nombre, ds, master, 5,
               {T(xPos, 0, wP, 5, f + QStringLiteral("POS]")).top().wrap().size(7),
                T(xUd, 0, wU, 5, f + QStringLiteral("UD]")).top().center().size(7),
                T(xDes, 0, wD, 5, f + QStringLiteral("DENOMPRE]")).top().wrap().size(7.5),
                T(xQa, 0, wQ, 5, f + QStringLiteral("CANTCERTANT]")).fmt(kQty).right().top().size(7.5),
                T(xQe, 0, wQ, 5, f + QStringLiteral("CANTACTUAL]")).fmt(kQty).right().top().size(7.5),
                T(xQo, 0, wQ, 5, f + real + QStringLiteral("]")).fmt(kQty).right().top().size(7.5),
                T(xPr, 0, wPr, 5, f + QStringLiteral("PRECIO]")).fmt(kMoney).right().top().size(7.5),
                T(xIa, 0, wI, 5, f + QStringLiteral("IMPANTERIOR]")).fmt(kMoney).right().top().size(7.5),
                T(xIe, 0, wI, 5, f + QStringLiteral("IMPACTUAL]")).fmt(kMoney).right().top().size(7.5),
                T(xIo, 0, wIo, 5, f + QStringLiteral("TOTPARTIDA]")).fmt(kMoney).right().top().size(7.5)});
        if (i == 0)
            b.data(QStringLiteral("Mediciones"), QStringLiteral("FrMedicionesCertific"), nombre, 4,
                   {T(xDes + 4, 0, 45, 4, QStringLiteral("[FrMedicionesCertific.DESC]")).size(6.5).italic(),
                    T(xDes + 49, 0, 12, 4, QStringLiteral("[FrMedicionesCertific.CANT]")).fmt(QStringLiteral("#,##0.##")).right().size(6.5),
                    T(xDes + 61, 0, 12, 4, QStringLiteral("[FrMedicionesCertific.MED1]")).fmt(QStringLiteral("#,##0.00")).right().size(6.5),
                    T(xDes + 73, 0, 12, 4, QStringLiteral("[FrMedicionesCertific.MED2]")).fmt(QStringLiteral("#,##0.00")).right().size(6.5),
                    T(xQe, 0, wQ, 4, QStringLiteral("[FrMedicionesCertific.TOTLIN]")).fmt(kQty).right().size(6.5)});
        master = nombre;
    }
    b.footer(QStringLiteral("TotalCapitulo"), QStringLiteral("Partidas1"), 8,
             {line(xDes, 1, W - xDes),
              T(xDes, 2, 140, 5, QStringLiteral("TOTAL CAPÍTULO [frCapitulosCert.POSCAP] [frCapitulosCert.DENOMPRE]")).bold().size(7.5),
              T(xIa, 2, wI, 5, QStringLiteral("[frCapitulosCert.IMPANTERIOR]")).fmt(kMoney).right().bold().size(7.5),
              T(xIe, 2, wI, 5, QStringLiteral("[frCapitulosCert.IMPACTUAL]")).fmt(kMoney).right().bold().size(7.5),
              T(xIo, 2, wIo, 5, QStringLiteral("[frCapitulosCert.TOTORIGEN]")).fmt(kMoney).right().bold().size(7.5)});

    // The summary with the amount of this certification.
    Band &h = b.header(QStringLiteral("CabeceraResumen"), QStringLiteral("Resumen"), 12,
                       {T(0, 3, W, 7, QStringLiteral("RESUMEN DE LA CERTIFICACIÓN Nº [frTabCert.NUMCERT]")).bold().size(10).fill(kChapterFill)});
    h.pageBreakBefore = true;
    b.data(QStringLiteral("Resumen"), QStringLiteral("DBResumenConceptos"), QString(), 6,
           {T(40, 0, 150, 6, QStringLiteral("[DBResumenConceptos.CONCEPTO]")),
            T(190, 0, 50, 6, QStringLiteral("[DBResumenConceptos.IMPORTE]")).fmt(kMoney).right()});
    b.footer(QStringLiteral("TotalResumen"), QStringLiteral("Resumen"), 70,
             {line(40, 1, 200), T(40, 2, 150, 7, QStringLiteral("IMPORTE DE ESTA CERTIFICACIÓN")).bold().size(11),
              T(190, 2, 50, 7, QStringLiteral("[Cabecera.NUM2]")).fmt(kMoney).right().bold().size(11),
              T(40, 12, 200, 10, QStringLiteral("Asciende la presente certificación a la expresada cantidad de [Cabecera.COL3] EUROS."))
                  .wrap()
                  .italic(),
              T(40, 24, 200, 12, QStringLiteral("[frTabCert.NOTAFIN]")).wrap().size(8),
              T(0, 44, 90, 5, QStringLiteral("LA DIRECCIÓN FACULTATIVA")).center().bold().size(8),
              T(95, 44, 90, 5, QStringLiteral("CONFORME LA PROPIEDAD")).center().bold().size(8),
              T(187, 44, 90, 5, QStringLiteral("LA EMPRESA CONSTRUCTORA")).center().bold().size(8),
              T(0, 62, 90, 5, QStringLiteral("Fdo.:")).center().size(8),
              T(95, 62, 90, 5, QStringLiteral("Fdo.: [FrObras.NOM1]")).center().size(8),
              T(187, 62, 90, 5, QStringLiteral("Fdo.: [frEmpresa.RAZONSOC]")).center().size(8)});
    return b.t;
}

// A certification summarised by chapters (A4 portrait): for every first-level chapter its
// budget, what was certified before, this certification and the amount to origin with the
// share of the budget executed; the summary with the closing concepts and the amount in words,
// the certifications already issued, the closing note and the signatures.
ReportTemplate certificacionResumenCapitulos()
{
    Builder b;
    b.t.page.marginTop = 10;
    b.t.page.marginBottom = 10;
    Variable v;
    v.name = QStringLiteral("RESUMCAP");
    v.kind = VariableKind::Text;
    v.value = QStringLiteral("1");
    b.t.variables.append(v);
    const double xN = 0, wN = 10, xC = 10, wC = 62, xP = 72, wP = 24, xA = 96, wA = 24, xE = 120, wE = 24, xO = 144,
                 wO = 26, xR = 170, wR = 20, W = 190;
    auto titulo = [](double x, double w, const QString &t, bool right) {
        T o(x, 33, w, 8, t);
        o.bold().size(6.5).fill(kTitleFill).color(Qt::white).wrap();
        o.o.alignment = (right ? kRight : kLeft) | kVCenter;
        return ReportObject(o);
    };
    b.band(BandType::PageHeader, QStringLiteral("CabeceraPagina"), 42,
           {T(0, 0, 110, 7, QStringLiteral("[frEmpresa.RAZONSOC]")).bold().size(13).color(kTitleFill),
            T(0, 7, 110, 4, QStringLiteral("[frEmpresa.DIRECC]")).size(7.5),
            T(0, 11, 110, 4, QStringLiteral("[frEmpresa.CP] [frEmpresa.POBLACION]    C.I.F.: [frEmpresa.CIF]")).size(7.5),
            T(110, 0, W - 110, 8, QStringLiteral("CERTIFICACIÓN Nº [frTabCert.NUMCERT]")).right().bold().size(14).color(kTitleFill),
            T(110, 8, W - 110, 4, QStringLiteral("RESUMEN POR CAPÍTULOS")).right().bold().size(8),
            T(110, 12, W - 110, 4, QStringLiteral("Fecha: [frTabCert.DATA]")).fmt(QStringLiteral("dd/mm/yyyy")).right().size(8),
            line(0, 17, W),
            T(0, 18, 20, 5, QStringLiteral("Obra:")).bold(),
            T(20, 18, 130, 5, QStringLiteral("[FrObras.NUMP]  [FrObras.DENOM]")),
            T(150, 18, W - 150, 5, QStringLiteral("Presupuesto: [FrObras.NUMERO]")).right(),
            T(0, 23, 20, 5, QStringLiteral("Promotor:")).bold(),
            T(20, 23, 170, 5, QStringLiteral("[FrObras.NOM1]")),
            T(0, 28, 20, 5, QStringLiteral("Situación:")).bold(),
            T(20, 28, 170, 5, QStringLiteral("[FrObras.EMPLA] [FrObras.TERM]")),
            titulo(xN, wN, QStringLiteral("Nº"), false), titulo(xC, wC, QStringLiteral("CAPÍTULO"), false),
            titulo(xP, wP, QStringLiteral("PRESUPUESTO"), true),
            titulo(xA, wA, QStringLiteral("CERTIFICADO ANTERIOR"), true),
            titulo(xE, wE, QStringLiteral("CERTIFICACIÓN ACTUAL"), true),
            titulo(xO, wO, QStringLiteral("A ORIGEN"), true), titulo(xR, wR, QStringLiteral("% EJECUTADO"), true)});
    b.band(BandType::PageFooter, QStringLiteral("PiePagina"), 8,
           {line(0, 1, W),
            T(0, 2, 130, 5, QStringLiteral("[FrObras.NUMP] - [FrObras.DENOM] - Certificación nº [frTabCert.NUMCERT]")).size(7),
            T(130, 2, W - 130, 5, QStringLiteral("Página [PAGE#] de [TOTALPAGES]")).right().size(7)});
    b.data(QStringLiteral("Capitulos"), QStringLiteral("frCapitulosCert"), QString(), 6,
           {T(xN, 0, wN, 6, QStringLiteral("[frCapitulosCert.CAP]")).top(),
            T(xC, 0, wC, 6, QStringLiteral("[frCapitulosCert.DENOMPRE]")).top().wrap(),
            T(xP, 0, wP, 6, QStringLiteral("[frCapitulosCert.TOTCAP]")).fmt(kMoney).right().top(),
            T(xA, 0, wA, 6, QStringLiteral("[frCapitulosCert.IMPANTERIOR]")).fmt(kMoney).right().top(),
            T(xE, 0, wE, 6, QStringLiteral("[frCapitulosCert.IMPACTUAL]")).fmt(kMoney).right().top(),
            T(xO, 0, wO, 6, QStringLiteral("[frCapitulosCert.TOTORIGEN]")).fmt(kMoney).right().top().bold(),
            T(xR, 0, wR, 6, QStringLiteral("[frCapitulosCert.PORORIGEN]")).fmt(QStringLiteral("##0.00")).right().top()});
    b.footer(QStringLiteral("TotalCapitulos"), QStringLiteral("Capitulos"), 9,
             {line(0, 1, W), T(xC, 2, wC, 6, QStringLiteral("TOTAL EJECUCIÓN MATERIAL")).bold().size(8),
              T(xP, 2, wP, 6, QStringLiteral("[SUM(frCapitulosCert.TOTCAP)]")).fmt(kMoney).right().bold().fill(kChapterFill),
              T(xA, 2, wA, 6, QStringLiteral("[SUM(frCapitulosCert.IMPANTERIOR)]")).fmt(kMoney).right().bold().fill(kChapterFill),
              T(xE, 2, wE, 6, QStringLiteral("[SUM(frCapitulosCert.IMPACTUAL)]")).fmt(kMoney).right().bold().fill(kChapterFill),
              T(xO, 2, wO, 6, QStringLiteral("[SUM(frCapitulosCert.TOTORIGEN)]")).fmt(kMoney).right().bold().fill(kChapterFill)});

    // The summary with the amount of this certification.
    b.header(QStringLiteral("CabeceraResumen"), QStringLiteral("Resumen"), 13,
             {T(0, 4, W, 7, QStringLiteral("RESUMEN DE LA CERTIFICACIÓN Nº [frTabCert.NUMCERT]")).bold().size(10).fill(kChapterFill)});
    b.data(QStringLiteral("Resumen"), QStringLiteral("DBResumenConceptos"), QString(), 6,
           {T(20, 0, 120, 6, QStringLiteral("[DBResumenConceptos.CONCEPTO]")),
            T(140, 0, 50, 6, QStringLiteral("[DBResumenConceptos.IMPORTE]")).fmt(kMoney).right()});
    b.footer(QStringLiteral("TotalResumen"), QStringLiteral("Resumen"), 24,
             {line(20, 1, 170), T(20, 2, 120, 7, QStringLiteral("IMPORTE DE ESTA CERTIFICACIÓN")).bold().size(11),
              T(140, 2, 50, 7, QStringLiteral("[Cabecera.NUM2]")).fmt(kMoney).right().bold().size(11),
              T(20, 11, 170, 10, QStringLiteral("Asciende la presente certificación a la expresada cantidad de [Cabecera.COL3] EUROS."))
                  .wrap()
                  .italic()});

    // What was certified before, one certification a line.
    b.header(QStringLiteral("CabeceraAnteriores"), QStringLiteral("Anteriores"), 13,
             {T(0, 2, W, 6, QStringLiteral("CERTIFICACIONES ANTERIORES")).bold().size(9).fill(kChapterFill),
              T(20, 8, 40, 5, QStringLiteral("Certificación")).bold().size(7.5),
              T(60, 8, 40, 5, QStringLiteral("Fecha")).bold().size(7.5),
              T(140, 8, 50, 5, QStringLiteral("Importe")).bold().size(7.5).right()});
    b.data(QStringLiteral("Anteriores"), QStringLiteral("frResumCert"), QString(), 5,
           {T(20, 0, 40, 5, QStringLiteral("Nº [frResumCert.NUMCERT]")),
            T(60, 0, 40, 5, QStringLiteral("[frResumCert.DATA]")).fmt(QStringLiteral("dd/mm/yyyy")),
            T(140, 0, 50, 5, QStringLiteral("[frResumCert.IMPORT]")).fmt(kMoney).right()});
    b.footer(QStringLiteral("TotalAnteriores"), QStringLiteral("Anteriores"), 8,
             {line(140, 1, 50), T(20, 2, 120, 5, QStringLiteral("TOTAL CERTIFICADO ANTERIORMENTE")).bold().size(8),
              T(140, 2, 50, 5, QStringLiteral("[SUM(frResumCert.IMPORT)]")).fmt(kMoney).right().bold()});

    b.band(BandType::ReportSummary, QStringLiteral("Firmas"), 40,
           {T(0, 4, W, 10, QStringLiteral("[frTabCert.NOTAFIN]")).wrap().size(8),
            T(0, 18, 60, 5, QStringLiteral("LA DIRECCIÓN FACULTATIVA")).center().bold().size(8),
            T(65, 18, 60, 5, QStringLiteral("CONFORME LA PROPIEDAD")).center().bold().size(8),
            T(130, 18, 60, 5, QStringLiteral("LA EMPRESA CONSTRUCTORA")).center().bold().size(8),
            T(0, 34, 60, 5, QStringLiteral("Fdo.:")).center().size(8),
            T(65, 34, 60, 5, QStringLiteral("Fdo.: [FrObras.NOM1]")).center().size(8),
            T(130, 34, 60, 5, QStringLiteral("Fdo.: [frEmpresa.RAZONSOC]")).center().size(8)});
    return b.t;
}
// One work report as it is handed to the client: its header, each kind of line with its
// total, the work done and the report's total, with room for the client's signature.
ReportTemplate parteTrabajo()
{
    Builder b;
    b.t.page.marginTop = 10;
    b.t.page.marginBottom = 10;
    membrete(b, QStringLiteral("PARTE DE TRABAJO"));
    pieFactura(b);
    const QColor caja(0xF3, 0xF5, 0xF9);
    Band &p = b.data(QStringLiteral("Parte"), QStringLiteral("FrPartes"), QString(), 40,
                     {T(0, 2, 80, 5, QStringLiteral("PARTE DE TRABAJO")).bold().fill(kChapterFill).frame(FrameAll),
                      T(0, 7, 30, 5, QStringLiteral("Número:")).frame(FrameLeft),
                      T(30, 7, 50, 5, QStringLiteral("[FrPartes.NUMPART]")).bold().frame(FrameRight),
                      T(0, 12, 30, 5, QStringLiteral("Fecha:")).frame(FrameLeft),
                      T(30, 12, 50, 5, QStringLiteral("[FrPartes.DATA]")).fmt(QStringLiteral("dd/mm/yyyy")).frame(FrameRight),
                      T(0, 17, 30, 5, QStringLiteral("Tipo:")).frame(FrameLeft | FrameBottom),
                      T(30, 17, 50, 5, QStringLiteral("[FrPartes.TIPO]")).frame(FrameRight | FrameBottom),
                      T(95, 2, 95, 5, QStringLiteral("CLIENTE")).bold().fill(kChapterFill).frame(FrameAll),
                      T(95, 7, 95, 5, QStringLiteral("[FrPartes.NOMCLI1]")).bold().fill(caja).frame(FrameLeft | FrameRight),
                      T(95, 12, 95, 5, QStringLiteral("[FrPartes.DIRCLI]")).fill(caja).frame(FrameLeft | FrameRight),
                      T(95, 17, 95, 5, QStringLiteral("[FrPartes.CP] [FrPartes.POBLACIO]")).fill(caja).frame(FrameLeft | FrameRight),
                      T(95, 22, 95, 5, QStringLiteral("N.I.F.: [FrPartes.DNICLI1]")).fill(caja).frame(FrameLeft | FrameRight | FrameBottom),
                      T(0, 30, 22, 5, QStringLiteral("Obra:")).bold(),
                      T(22, 30, 168, 5, QStringLiteral("[FrPartes.NOBRA]  [FrPartes.TIPOBRA] [FrPartes.UBOBRA]")),
                      T(0, 35, 22, 5, QStringLiteral("Proyecto:")).bold(),
                      T(22, 35, 168, 5, QStringLiteral("[FrPartes.NUMPRE]  [FrPartes.NOMPRESUP]"))});
    p.stretch = false;
    auto cabeceraLineas = [&](const QString &nombre, const QString &banda, const QString &titulo) {
        b.header(nombre, banda, 12,
                 {T(0, 1, 190, 5, titulo).bold().size(8.5).fill(kChapterFill),
                  T(0, 6, 28, 5, QStringLiteral("CÓDIGO")).bold().size(7).fill(kTitleFill).color(Qt::white),
                  T(28, 6, 82, 5, QStringLiteral("DESCRIPCIÓN")).bold().size(7).fill(kTitleFill).color(Qt::white),
                  T(110, 6, 20, 5, QStringLiteral("CANT.")).bold().size(7).right().fill(kTitleFill).color(Qt::white),
                  T(130, 6, 22, 5, QStringLiteral("PRECIO")).bold().size(7).right().fill(kTitleFill).color(Qt::white),
                  T(152, 6, 10, 5, QStringLiteral("DTO")).bold().size(7).right().fill(kTitleFill).color(Qt::white),
                  T(162, 6, 28, 5, QStringLiteral("IMPORTE")).bold().size(7).right().fill(kTitleFill).color(Qt::white)});
    };
    auto lineas = [&](const QString &banda, const QString &ds, const char *cod, const char *desc, const char *cant,
                      const char *precio, const char *dto) {
        auto f = [&](const char *campo) { return QStringLiteral("[%1.%2]").arg(ds, QLatin1String(campo)); };
        b.data(banda, ds, QStringLiteral("Parte"), 5,
               // A material's code of fifteen digits prints whole.
               {T(0, 0, 28, 5, f(cod)).size(7), T(28, 0, 82, 5, f(desc)).top().wrap().size(7.5),
                T(110, 0, 20, 5, f(cant)).fmt(kQty).right().size(7.5), T(130, 0, 22, 5, f(precio)).fmt(kMoney).right().size(7.5),
                T(152, 0, 10, 5, f(dto)).fmt(QStringLiteral("#0.##")).right().size(7.5),
                T(162, 0, 28, 5, f("TOTLINFACT")).fmt(kMoney).right().size(7.5)});
    };
    auto pie = [&](const QString &nombre, const QString &banda, const QString &texto, const char *total) {
        b.footer(nombre, banda, 7,
                 {line(130, 1, 60), T(110, 1.5, 52, 5, texto).bold().size(7.5).right(),
                  T(162, 1.5, 28, 5, QStringLiteral("[FrPartes.%1]").arg(QLatin1String(total))).fmt(kMoney).right().bold()});
    };
    cabeceraLineas(QStringLiteral("CabeceraPersonal"), QStringLiteral("Personal"), QStringLiteral("MANO DE OBRA"));
    lineas(QStringLiteral("Personal"), QStringLiteral("FrPartesPersonal"), "CODI", "NOMBRE", "CANTFACT", "PREUFACT", "DTO");
    pie(QStringLiteral("PiePersonal"), QStringLiteral("Personal"), QStringLiteral("Total Mano de Obra"), "TOTALMOBRA");
    cabeceraLineas(QStringLiteral("CabeceraMateriales"), QStringLiteral("Materiales"), QStringLiteral("MATERIALES"));
    lineas(QStringLiteral("Materiales"), QStringLiteral("FrPartesMaterial"), "CODMAT", "DESC", "CANT", "PREUFACT", "DTOVTA");
    pie(QStringLiteral("PieMateriales"), QStringLiteral("Materiales"), QStringLiteral("Total Materiales"), "TOTALMATERIALES");
    cabeceraLineas(QStringLiteral("CabeceraMedios"), QStringLiteral("Medios"), QStringLiteral("MEDIOS AUXILIARES"));
    lineas(QStringLiteral("Medios"), QStringLiteral("FrPartesMediosAuxiliares"), "CODMAT", "DESC", "CANT", "PREUFACT", "DTOVTA");
    pie(QStringLiteral("PieMedios"), QStringLiteral("Medios"), QStringLiteral("Total Medios Auxiliares"), "TOTALMAUX");
    cabeceraLineas(QStringLiteral("CabeceraIndustriales"), QStringLiteral("Industriales"), QStringLiteral("INDUSTRIALES"));
    lineas(QStringLiteral("Industriales"), QStringLiteral("FrPartesIndustrial"), "CODPROV", "DESCIND", "CANT", "PFACT", "DTOVTA");
    pie(QStringLiteral("PieIndustriales"), QStringLiteral("Industriales"), QStringLiteral("Total Industriales"), "TOTALIND");
    b.footer(QStringLiteral("PieParte"), QStringLiteral("Parte"), 44,
             {T(0, 2, 190, 5, QStringLiteral("TRABAJO REALIZADO")).bold().size(8).fill(kChapterFill),
              T(0, 7, 190, 10, QStringLiteral("[FrPartes.DESCTREB]")).top().wrap(),
              line(120, 19, 70),
              T(100, 20, 62, 6.5, QStringLiteral("TOTAL PARTE")).bold().size(10).right().fill(kChapterFill),
              T(162, 20, 28, 6.5, QStringLiteral("[FrPartes.TOTPARTE]")).fmt(kMoney).right().bold().size(10).fill(kChapterFill),
              T(0, 30, 90, 5, QStringLiteral("Conforme el cliente")).center().size(8),
              T(100, 30, 90, 5, QStringLiteral("Por la empresa")).center().size(8),
              T(0, 39, 90, 5, QStringLiteral("Fdo.:")).center().size(8), T(100, 39, 90, 5, QStringLiteral("Fdo.:")).center().size(8)});
    return b.t;
}

// Work reports one a line with their totals by kind, and the sums of the list.
ReportTemplate listadoPartes()
{
    Builder b;
    membrete(b, QStringLiteral("LISTADO DE PARTES"));
    pieFactura(b);
    auto t = [](double x, double w, const QString &s, bool der = false) {
        T o(x, 1, w, 5, s);
        o.bold().size(7).fill(kTitleFill).color(Qt::white);
        if (der)
            o.right();
        return o;
    };
    b.header(QStringLiteral("CabeceraPartes"), QStringLiteral("Partes"), 7,
             {t(0, 18, QStringLiteral("FECHA")), t(18, 14, QStringLiteral("Nº"), true), t(34, 16, QStringLiteral("OBRA")),
              t(50, 10, QStringLiteral("PROY.")), t(60, 6, QStringLiteral("T")), t(66, 24, QStringLiteral("M. OBRA"), true),
              t(90, 24, QStringLiteral("MATERIAL"), true), t(114, 24, QStringLiteral("M. AUX."), true),
              t(138, 24, QStringLiteral("INDUSTR."), true), t(162, 28, QStringLiteral("TOTAL"), true)});
    b.data(QStringLiteral("Partes"), QStringLiteral("FrPartes"), QString(), 5,
           {T(0, 0, 18, 5, QStringLiteral("[FrPartes.DATA]")).fmt(QStringLiteral("dd/mm/yyyy")).size(7.5),
            T(18, 0, 14, 5, QStringLiteral("[FrPartes.NUMPART]")).right().size(7.5),
            T(34, 0, 16, 5, QStringLiteral("[FrPartes.NOBRA]")).size(7.5),
            T(50, 0, 10, 5, QStringLiteral("[FrPartes.NUMPRE]")).size(7.5),
            T(60, 0, 6, 5, QStringLiteral("[FrPartes.TIPO]")).size(7.5),
            T(66, 0, 24, 5, QStringLiteral("[FrPartes.TOTALMOBRA]")).fmt(kMoney).right().size(7.5),
            T(90, 0, 24, 5, QStringLiteral("[FrPartes.TOTALMATERIALES]")).fmt(kMoney).right().size(7.5),
            T(114, 0, 24, 5, QStringLiteral("[FrPartes.TOTALMAUX]")).fmt(kMoney).right().size(7.5),
            T(138, 0, 24, 5, QStringLiteral("[FrPartes.TOTALIND]")).fmt(kMoney).right().size(7.5),
            T(162, 0, 28, 5, QStringLiteral("[FrPartes.TOTPARTE]")).fmt(kMoney).right().bold().size(7.5)});
    b.footer(QStringLiteral("PiePartes"), QStringLiteral("Partes"), 8,
             {line(66, 1, 124), T(0, 2, 66, 5, QStringLiteral("TOTAL")).bold(),
              T(66, 2, 24, 5, QStringLiteral("[SUM(FrPartes.TOTALMOBRA)]")).fmt(kMoney).right().bold().size(7.5),
              T(90, 2, 24, 5, QStringLiteral("[SUM(FrPartes.TOTALMATERIALES)]")).fmt(kMoney).right().bold().size(7.5),
              T(114, 2, 24, 5, QStringLiteral("[SUM(FrPartes.TOTALMAUX)]")).fmt(kMoney).right().bold().size(7.5),
              T(138, 2, 24, 5, QStringLiteral("[SUM(FrPartes.TOTALIND)]")).fmt(kMoney).right().bold().size(7.5),
              T(162, 2, 28, 5, QStringLiteral("[SUM(FrPartes.TOTPARTE)]")).fmt(kMoney).right().bold().size(7.5)});
    return b.t;
}

// The relation's reports and the summaries of their lines: labour by category or group,
// materials, machinery and auxiliary means by code, subcontract work line by line.
ReportTemplate resumenPartes()
{
    Builder b;
    membrete(b, QStringLiteral("RESUMEN DE PARTES"));
    pieFactura(b);
    auto t = [](double x, double w, const QString &s, bool der = false, double y = 1) {
        T o(x, y, w, 5, s);
        o.bold().size(7).fill(kTitleFill).color(Qt::white);
        if (der)
            o.right();
        return o;
    };
    auto n = [](double x, double w, const QString &s) { return T(x, 0, w, 5, s).fmt(kMoney).right().size(7.5); };
    b.band(BandType::ReportTitle, QStringLiteral("Fechas"), 7, {T(0, 1, 190, 5, QStringLiteral("[Cabecera.COL1]")).bold()});
    b.header(QStringLiteral("CabeceraPartes"), QStringLiteral("Partes"), 7,
             {t(0, 18, QStringLiteral("FECHA")), t(18, 14, QStringLiteral("Nº"), true), t(34, 16, QStringLiteral("OBRA")),
              t(50, 10, QStringLiteral("PROY.")), t(60, 6, QStringLiteral("T")), t(130, 30, QStringLiteral("COSTE"), true),
              t(160, 30, QStringLiteral("TOTAL"), true)});
    b.data(QStringLiteral("Partes"), QStringLiteral("FrPartes"), QString(), 5,
           {T(0, 0, 18, 5, QStringLiteral("[FrPartes.DATA]")).fmt(QStringLiteral("dd/mm/yyyy")).size(7.5),
            T(18, 0, 14, 5, QStringLiteral("[FrPartes.NUMPART]")).right().size(7.5),
            T(34, 0, 16, 5, QStringLiteral("[FrPartes.NOBRA]")).size(7.5), T(50, 0, 10, 5, QStringLiteral("[FrPartes.NUMPRE]")).size(7.5),
            T(60, 0, 6, 5, QStringLiteral("[FrPartes.TIPO]")).size(7.5), n(130, 30, QStringLiteral("[FrPartes.TOTCOSTPARTE]")),
            n(160, 30, QStringLiteral("[FrPartes.TOTPARTE]"))});
    // What the reports listed cost and come to, under them.
    b.footer(QStringLiteral("TotalPartes"), QStringLiteral("Partes"), 8,
             {line(100, 1, 90), T(60, 2, 70, 5, QStringLiteral("TOTAL PARTES")).bold().size(7.5),
              T(130, 2, 30, 5, QStringLiteral("[SUM(FrPartes.TOTCOSTPARTE)]")).fmt(kMoney).right().bold().size(7.5),
              T(160, 2, 30, 5, QStringLiteral("[SUM(FrPartes.TOTPARTE)]")).fmt(kMoney).right().bold().size(7.5)});
    auto resumen = [&](const QString &nombre, const QString &tabla, const QString &titulo, const QString &codigo,
                       const QString &desc, const QString &pCoste, const QString &pVenta) {
        const QString f = QStringLiteral("[") + tabla + QLatin1Char('.');
        b.header(QStringLiteral("Cab") + nombre, nombre, 13,
                 {T(0, 1, 190, 5, titulo).bold(), t(0, 34, QStringLiteral("CÓDIGO"), false, 7),
                  t(34, 66, QStringLiteral("DESCRIPCIÓN"), false, 7), t(100, 18, QStringLiteral("CANT."), true, 7),
                  t(118, 18, QStringLiteral("P.COSTE"), true, 7), t(136, 18, QStringLiteral("P.VENTA"), true, 7),
                  t(154, 18, QStringLiteral("T.COSTE"), true, 7), t(172, 18, QStringLiteral("T.VENTA"), true, 7)});
        b.data(nombre, tabla, QString(), 5,
               {T(0, 0, 34, 5, f + codigo + QLatin1Char(']')).size(7.5), T(34, 0, 66, 5, f + desc + QLatin1Char(']')).size(7.5),
                n(100, 18, f + QStringLiteral("CANT]")), n(118, 18, f + pCoste + QLatin1Char(']')),
                n(136, 18, f + pVenta + QLatin1Char(']')), n(154, 18, f + QStringLiteral("TOTCOST]")),
                n(172, 18, f + QStringLiteral("TOTFACT]"))});
        b.footer(QStringLiteral("Pie") + nombre, nombre, 7,
                 {line(154, 1, 36), T(34, 1, 66, 5, QStringLiteral("Total ") + titulo.toLower()).bold().size(7.5),
                  T(154, 1, 18, 5, QStringLiteral("[SUM(") + tabla + QStringLiteral(".TOTCOST)]")).fmt(kMoney).right().bold().size(7.5),
                  T(172, 1, 18, 5, QStringLiteral("[SUM(") + tabla + QStringLiteral(".TOTFACT)]")).fmt(kMoney).right().bold().size(7.5)});
    };
    resumen(QStringLiteral("ResumenCategorias"), QStringLiteral("frResumenCategorias"), QStringLiteral("MANO DE OBRA"),
            QStringLiteral("GRUPO"), QStringLiteral("NOTA"), QStringLiteral("PCOST"), QStringLiteral("PFACT"));
    resumen(QStringLiteral("ResumenMateriales"), QStringLiteral("frResumen"),
            QStringLiteral("MATERIALES, MAQUINARIA Y MEDIOS AUXILIARES"), QStringLiteral("CODI"), QStringLiteral("DESC"),
            QStringLiteral("PCOSTE"), QStringLiteral("PVENTA"));
    resumen(QStringLiteral("ResumenIndustriales"), QStringLiteral("frResumenIndustriales"), QStringLiteral("INDUSTRIALES"),
            QStringLiteral("CODI"), QStringLiteral("DESC"), QStringLiteral("PCOSTE"), QStringLiteral("PVENTA"));
    return b.t;
}

// The proforma of the work done in a period: the period and the heading typed, then what the
// reports add up to (labour, materials, auxiliary means, subcontract work) at sale prices, and
// the proforma's amounts down to its total.
ReportTemplate proformaTrabajos()
{
    Builder b;
    b.t.page.marginTop = 10;
    b.t.page.marginBottom = 10;
    membrete(b, QStringLiteral("FACTURA PROFORMA"));
    pieFactura(b);
    Band &f = b.data(QStringLiteral("Factura"), QStringLiteral("frFacturas"), QString(), 54,
                     datosFactura(QStringLiteral("PROFORMA"))
                         << T(0, 42, 190, 5.5, QStringLiteral("[Cabecera.COL1]")).bold().fill(kChapterFill)
                         << T(0, 47.5, 190, 5, QStringLiteral("[Cabecera.COL2]")).wrap());
    f.stretch = false;
    auto t = [](double x, double w, const QString &s, bool der = false) {
        T o(x, 7, w, 5, s);
        o.bold().size(7).fill(kTitleFill).color(Qt::white);
        if (der)
            o.right();
        return o;
    };
    auto n = [](double x, double w, const QString &s, const QString &fmt = kMoney) {
        return T(x, 0, w, 5, s).fmt(fmt).right().size(7.5);
    };
    auto seccion = [&](const QString &nombre, const QString &tabla, const QString &titulo, const QString &codigo,
                       const QString &desc, const QString &precio) {
        const QString c = QStringLiteral("[") + tabla + QLatin1Char('.');
        b.header(QStringLiteral("Cab") + nombre, nombre, 13,
                 {T(0, 1, 190, 5, titulo).bold(), t(0, 30, QStringLiteral("CÓDIGO")), t(30, 90, QStringLiteral("DESCRIPCIÓN")),
                  t(120, 20, QStringLiteral("CANTIDAD"), true), t(140, 22, QStringLiteral("PRECIO"), true),
                  t(162, 28, QStringLiteral("IMPORTE"), true)});
        b.data(nombre, tabla, QStringLiteral("Factura"), 5,
               {T(0, 0, 30, 5, codigo.isEmpty() ? QString() : c + codigo + QLatin1Char(']')).size(7.5),
                T(30, 0, 90, 5, c + desc + QLatin1Char(']')).size(7.5),
                n(120, 20, c + QStringLiteral("CANT]"), QStringLiteral("###,###,##0.00")), n(140, 22, c + precio + QLatin1Char(']')),
                n(162, 28, c + QStringLiteral("TOTFACT]"))});
        b.footer(QStringLiteral("Pie") + nombre, nombre, 7,
                 {line(140, 0.5, 50), T(100, 1, 62, 5, QStringLiteral("Total ") + titulo.toLower()).right().bold().size(7.5),
                  T(162, 1, 28, 5, QStringLiteral("[SUM(") + tabla + QStringLiteral(".TOTFACT)]")).fmt(kMoney).right().bold().size(7.5)});
    };
    // Labour rows are named by their category, or by their group when grouped.
    seccion(QStringLiteral("ManoObra"), QStringLiteral("frResumenCategorias"), QStringLiteral("MANO DE OBRA"), QString(),
            QStringLiteral("GRUPO"), QStringLiteral("PFACT"));
    seccion(QStringLiteral("Materiales"), QStringLiteral("frResumenMaterial"), QStringLiteral("MATERIALES Y MAQUINARIA"),
            QStringLiteral("CODI"), QStringLiteral("DESC"), QStringLiteral("PVENTA"));
    seccion(QStringLiteral("MediosAuxiliares"), QStringLiteral("frResumen"), QStringLiteral("MEDIOS AUXILIARES"),
            QStringLiteral("CODI"), QStringLiteral("DESC"), QStringLiteral("PVENTA"));
    seccion(QStringLiteral("Industriales"), QStringLiteral("frResumenIndustriales"), QStringLiteral("SUBCONTRATAS"),
            QStringLiteral("CODI"), QStringLiteral("DESC"), QStringLiteral("PVENTA"));
    totalesFactura(b, QStringLiteral("Factura"));
    b.footer(QStringLiteral("PieFactura"), QStringLiteral("Factura"), 12,
             {T(0, 3, 190, 8, QStringLiteral("Asciende la presente factura proforma a la expresada cantidad de [Cabecera.COL3] EUROS."))
                  .wrap()
                  .italic()});
    return b.t;
}

// The relation of invoices: one line each, grouped by the order chosen (client, kind, month or
// works) with the totals of each group and of the whole relation.
ReportTemplate relacionFacturas()
{
    Builder b;
    membrete(b, QStringLiteral("RELACIÓN DE FACTURAS"), QStringLiteral("[Cabecera.COL1]"));
    pieFactura(b);
    auto t = [](double x, double w, const QString &s, bool der = false) {
        T o(x, 1, w, 5, s);
        o.bold().size(7).fill(kTitleFill).color(Qt::white);
        if (der)
            o.right();
        return o;
    };
    b.header(QStringLiteral("CabeceraFacturas"), QStringLiteral("Facturas"), 7,
             {t(0, 13, QStringLiteral("NÚMERO")), t(13, 9, QStringLiteral("SERIE")), t(22, 16, QStringLiteral("FECHA")),
              t(38, 5, QStringLiteral("T.")), t(43, 16, QStringLiteral("OBRA")), t(59, 47, QStringLiteral("CLIENTE")),
              t(106, 22, QStringLiteral("BASE"), true), t(128, 20, QStringLiteral("I.V.A."), true),
              t(148, 20, QStringLiteral("RETENCIÓN"), true), t(168, 22, QStringLiteral("TOTAL"), true)});
    Band &g = b.band(BandType::GroupHeader, QStringLiteral("Grupo"), 7,
                     {T(0, 1, 190, 5.5, QStringLiteral("[frFacturas.GRUPO]")).bold().fill(kChapterFill)});
    g.dataBand = QStringLiteral("Facturas");
    g.condition = QStringLiteral("frFacturas.GRUPO");
    b.data(QStringLiteral("Facturas"), QStringLiteral("frFacturas"), QString(), 5,
           {T(0, 0, 13, 5, QStringLiteral("[frFacturas.NUMFAC]")).size(7.5),
            T(13, 0, 9, 5, QStringLiteral("[frFacturas.SERIE]")).size(7.5),
            T(22, 0, 16, 5, QStringLiteral("[frFacturas.DATAFAC]")).fmt(QStringLiteral("dd/mm/yyyy")).size(7.5),
            T(38, 0, 5, 5, QStringLiteral("[frFacturas.TIPFACT]")).size(7.5),
            T(43, 0, 16, 5, QStringLiteral("[frFacturas.NOBRA]")).size(7.5),
            // A long client name goes on to a second line rather than lose its end.
            T(59, 0, 47, 5, QStringLiteral("[frFacturas.NOMFACT]")).wrap().size(7.5),
            T(106, 0, 22, 5, QStringLiteral("[frFacturas.BASIMP]")).fmt(kMoney).right().size(7.5),
            T(128, 0, 20, 5, QStringLiteral("[frFacturas.IMPIVA]")).fmt(kMoney).right().size(7.5),
            T(148, 0, 20, 5, QStringLiteral("[frFacturas.TOTRET]")).fmt(kMoney).right().size(7.5),
            T(168, 0, 22, 5, QStringLiteral("[frFacturas.TOTFACTURA]")).fmt(kMoney).right().bold().size(7.5)});
    Band &gf = b.band(BandType::GroupFooter, QStringLiteral("TotalGrupo"), 7,
                      // A client's group is its code and name: the label takes the whole width left of
                      // the figures and breaks onto a second line rather than lose its end.
                      {line(106, 1, 84), T(0, 1.5, 104, 5, QStringLiteral("Total [frFacturas.GRUPO]")).right().wrap().bold().size(7.5),
                       T(106, 1.5, 22, 5, QStringLiteral("[SUM(frFacturas.BASIMP)]")).fmt(kMoney).right().bold().size(7.5),
                       T(128, 1.5, 20, 5, QStringLiteral("[SUM(frFacturas.IMPIVA)]")).fmt(kMoney).right().bold().size(7.5),
                       T(148, 1.5, 20, 5, QStringLiteral("[SUM(frFacturas.TOTRET)]")).fmt(kMoney).right().bold().size(7.5),
                       T(168, 1.5, 22, 5, QStringLiteral("[SUM(frFacturas.TOTFACTURA)]")).fmt(kMoney).right().bold().size(7.5)});
    gf.groupHeader = QStringLiteral("Grupo");
    gf.dataBand = QStringLiteral("Facturas");
    b.footer(QStringLiteral("TotalFacturas"), QStringLiteral("Facturas"), 9,
             {line(0, 1, 190), T(59, 2, 47, 6, QStringLiteral("TOTAL")).bold().size(9),
              T(106, 2, 22, 6, QStringLiteral("[SUM(frFacturas.BASIMP)]")).fmt(kMoney).right().bold().size(8),
              T(128, 2, 20, 6, QStringLiteral("[SUM(frFacturas.IMPIVA)]")).fmt(kMoney).right().bold().size(8),
              T(148, 2, 20, 6, QStringLiteral("[SUM(frFacturas.TOTRET)]")).fmt(kMoney).right().bold().size(8),
              T(168, 2, 22, 6, QStringLiteral("[SUM(frFacturas.TOTFACTURA)]")).fmt(kMoney).right().bold().size(8)});
    return b.t;
}

} // namespace

QList<PlantillaServida> PlantillasServidas()
{
    return QList<PlantillaServida>{
        {0, QStringLiteral("Presupuesto y Mediciones"), QStringLiteral("PresupuestoMediciones.frf"), presupuestoCompleto(true)},
        {0, QStringLiteral("Presupuesto por Partidas"), QStringLiteral("PresupuestoPartidas.frf"), presupuestoCompleto(false)},
        {0, QStringLiteral("Resumen de Presupuesto por Capítulos"), QStringLiteral("ResumenCapitulos.frf"), resumenCapitulos()},
        {9, QStringLiteral("Ficha de Obra"), QStringLiteral("FichaObra.frf"), fichaObra()},
        {27, QStringLiteral("Relación de Conceptos de Presupuesto"), QStringLiteral("RelacionConceptos.frf"), relacionConceptos()},
        {29, QStringLiteral("Base de Precios"), QStringLiteral("BasePrecios.frf"), basePrecios()},
        {1, QStringLiteral("Certificaciones"), QStringLiteral("Certificacion.frf"), certificacion()},
        {1, QStringLiteral("Resumen por Capítulos"), QStringLiteral("CertificacionResumenCapitulos.frf"),
         certificacionResumenCapitulos()},
        {2, QStringLiteral("Facturas de Certificación"), QStringLiteral("FacturaCertificacion.frf"), facturaCertificacion()},
        {3, QStringLiteral("Facturas por Administración"), QStringLiteral("FacturaAdministracion.frf"), facturaAdministracion()},
        {21, QStringLiteral("Facturas Directas"), QStringLiteral("FacturaDirecta.frf"),
         facturaConLineas(QStringLiteral("FACTURA"), QStringLiteral("FACTURA"))},
        {25, QStringLiteral("Facturas Proforma"), QStringLiteral("FacturaProforma.frf"),
         facturaConLineas(QStringLiteral("FACTURA PROFORMA"), QStringLiteral("PROFORMA"))},
        {25, QStringLiteral("Proforma de Trabajos Realizados"), QStringLiteral("ProformaTrabajos.frf"), proformaTrabajos()},
        {24, QStringLiteral("Recibos"), QStringLiteral("Recibos.frf"), recibos()},
        {23, QStringLiteral("Relación de Facturas"), QStringLiteral("RelacionFacturas.frf"), relacionFacturas()},
        {19, QStringLiteral("Parte de Trabajo"), QStringLiteral("ParteTrabajo.frf"), parteTrabajo()},
        {4, QStringLiteral("Listado de Partes"), QStringLiteral("ListadoPartes.frf"), listadoPartes()},
        {4, QStringLiteral("Resumen de Partes"), QStringLiteral("ResumenPartes.frf"), resumenPartes()},
    } + PlantillasListados() + PlantillasMateriales();
}

namespace {

// Whether the file at `path` holds a template the engine can read. A write that failed half way
// (a full disk) leaves it empty or cut short.
bool plantillaLegible(const QString &path)
{
    if (QFileInfo(path).size() == 0)
        return false;
    try {
        ReportTemplate::load(path);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

int SiembraCatalogoInformes(TDMGeneral &dm)
{
    data::Table *inf = dm.InfControl;
    if (!inf || dm.CarpetaInformes.isEmpty())
        return 0;
    if (!inf->active())
        inf->open();
    inf->cancelRange();
    const QList<PlantillaServida> servidas = PlantillasServidas();
    QString empresa;
    if (dm.Configuracion && dm.Configuracion->active() && !dm.Configuracion->isEmpty())
        empresa = dm.Configuracion->fieldByName(QStringLiteral("NUMERO")).asString().trimmed();
    int added = 0;
    // Several workstations may start a new database at once: the one that finds the catalogue
    // empty under its lock fills it, and the others find it filled when their turn comes. A
    // catalogue with rows is not locked at all (someone may be editing it).
    if (inf->isEmpty()) {
        core::ConBloqueoTabla(*inf, [&] {
            if (!inf->isEmpty())
                return;
            for (const PlantillaServida &p : servidas) {
                inf->append();
                inf->fieldByName(QStringLiteral("NUMEMP")).setAsString(empresa);
                inf->fieldByName(QStringLiteral("TIPO")).setAsInteger(p.tipo);
                inf->fieldByName(QStringLiteral("NOMBRE")).setAsString(p.nombre);
                inf->fieldByName(QStringLiteral("INFORME")).setAsString(p.fichero);
                inf->post();
                ++added;
            }
        });
    }
    ReponePlantillasServidas(dm);
    inf->first();
    return added;
}

QStringList ReponePlantillasServidas(TDMGeneral &dm)
{
    data::Table *inf = dm.InfControl;
    if (!inf || dm.CarpetaInformes.isEmpty())
        return {};
    if (!inf->active())
        inf->open();
    // The templates the catalogue names, by file name as the folder spells it.
    QSet<QString> enCatalogo;
    {
        data::CursorGuard keep(*inf);
        inf->cancelRange();
        for (inf->first(); !inf->eof(); inf->next())
            enCatalogo.insert(inf->fieldByName(QStringLiteral("INFORME")).asString().trimmed().toLower());
    }
    QDir().mkpath(dm.CarpetaInformes);
    QStringList repuestas, fallidas;
    for (const PlantillaServida &p : PlantillasServidas()) {
        const QString path = QDir(dm.CarpetaInformes).filePath(p.fichero);
        const bool existe = QFileInfo::exists(path);
        // A firm's template that reads stays as the firm left it; a shipped one the catalogue
        // names and the folder lacks, or one left empty or unreadable, is written again.
        if (existe ? plantillaLegible(path) : !enCatalogo.contains(p.fichero.toLower()))
            continue;
        try {
            if (existe && QFileInfo(path).size() > 0) {
                // What could not be read is kept beside, in case the firm wants it back.
                const QString aparte = path + QStringLiteral(".ilegible");
                QFile::remove(aparte);
                if (!QFile::rename(path, aparte))
                    throw report::ReportError(QStringLiteral("No se puede apartar la plantilla \"%1\"").arg(path));
            }
            p.plantilla.save(path);
            if (existe)
                repuestas << p.fichero;
        } catch (const std::exception &e) {
            fallidas << QString::fromUtf8(e.what());
        }
    }
    if (!repuestas.isEmpty())
        data::tellRepair(QStringLiteral("Las plantillas de informe %1 de la carpeta %2 estaban vacías o no se podían leer: "
                                        "se han vuelto a escribir.")
                             .arg(data::spanishList(repuestas), dm.CarpetaInformes));
    if (!fallidas.isEmpty())
        data::prompt().warn(QStringLiteral("No se han podido escribir las plantillas de informe que vienen con el programa:\n")
                            + fallidas.join(QLatin1Char('\n'))
                            + QStringLiteral("\nSe volverá a intentar en el próximo inicio del programa."));
    return fallidas;
}

} // namespace reports
