/*
 * Prints the history of one works as a master-detail report: its work reports drive the outer
 * band, and the summary rows of the same works and date run beneath each. The layout is read from
 * the reports folder, after being written there from code when the file is absent. During the
 * print the caller's summary table is tied as detail to a local table of work reports, and the tie
 * is undone before that table is destroyed. The dataset names used in the layout must match those
 * registered for the print.
 */
#include "costs/ui/ImprimeHistorico.h"

#include "core/TDMGeneral.h"
#include "data/MemTable.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/ReportTemplate.h"
#include "report/TableDataset.h"
#include "reports/ui/ReportLauncher.h"
#include "widgets/DBFieldLink.h"

#include <QDir>
#include <QFileInfo>

namespace costs {

namespace {

using namespace report;

constexpr int kLeft = 0x0001, kRight = 0x0002, kVCenter = 0x0080;
const QColor kTitulo(0x1F, 0x3F, 0x77);

ReportObject texto(double x, double y, double w, double h, const QString &memo, bool negrita = false, int align = kLeft)
{
    ReportObject o;
    o.type = ObjectType::Text;
    o.rect = QRectF(x, y, w, h);
    o.text = memo;
    o.wordWrap = false;
    o.font.family = QStringLiteral("DejaVu Sans");
    o.font.pointSize = 8;
    o.font.bold = negrita;
    o.alignment = align | kVCenter;
    return o;
}

Band banda(BandType tipo, const QString &nombre, double alto, QList<ReportObject> objetos)
{
    Band b;
    b.type = tipo;
    b.name = nombre;
    b.height = alto;
    int n = 0;
    // Numbers the objects from 1 within their band, so the first two of "Cabecera" become
    // "CabeceraMemo1" and "CabeceraMemo2". The names stay distinct as long as the band names do.
    for (ReportObject &o : objetos)
        o.name = nombre + QStringLiteral("Memo%1").arg(++n);
    b.objects = objetos;
    return b;
}

} // namespace

ReportTemplate PlantillaHistorico()
{
    ReportTemplate t;
    ReportObject titulo = texto(110, 0, 80, 7, QStringLiteral("HISTÓRICO DE OBRA"), true, kRight);
    titulo.font.pointSize = 12;
    titulo.font.color = kTitulo;
    // The headings fix the columns the data bands repeat: they start at 0, 25, 120, 160 and 172,
    // and the last ends at 172 + 18 = 190, as do the title (110 + 80) and the final total (150 +
    // 40). Moving a column means changing its x and width in the header and in its data band
    // alike.
    t.bands << banda(BandType::PageHeader, QStringLiteral("Cabecera"), 16,
                     {texto(0, 0, 110, 7, QStringLiteral("[OBRA]  [NOMBREOBRA]"), true), titulo,
                      texto(0, 9, 25, 6, QStringLiteral("FECHA"), true), texto(25, 9, 95, 6, QStringLiteral("TRABAJO REALIZADO"), true),
                      texto(120, 9, 40, 6, QStringLiteral("CATEGORÍA"), true), texto(160, 9, 12, 6, QStringLiteral("HORAS"), true, kRight),
                      texto(172, 9, 18, 6, QStringLiteral("COSTE"), true, kRight)});
    ReportObject trabajo = texto(25, 0, 95, 5, QStringLiteral("[frPartes.DESCTREB]"));
    trabajo.wordWrap = true;
    // The description is the one text of variable length: it wraps and stretches, and its band is
    // marked to stretch as well, so 5 is only the starting height.
    trabajo.stretch = true;
    ReportObject fecha = texto(0, 0, 25, 5, QStringLiteral("[frPartes.DATA]"), true);
    fecha.displayFormat = QStringLiteral("dd/mm/yyyy");
    Band partes = banda(BandType::Data, QStringLiteral("Partes"), 5, {fecha, trabajo});
    partes.dataset = QStringLiteral("frPartes");
    partes.stretch = true;
    t.bands << partes;
    ReportObject horas = texto(160, 0, 12, 4.5, QStringLiteral("[frResumen.CANT]"), false, kRight);
    horas.displayFormat = QStringLiteral("###,##0.00");
    ReportObject coste = texto(172, 0, 18, 4.5, QStringLiteral("[frResumen.TOTCOST]"), false, kRight);
    coste.displayFormat = QStringLiteral("###,###,##0.00");
    Band detalle = banda(BandType::Data, QStringLiteral("Categorias"), 4.5,
                         {texto(120, 0, 40, 4.5, QStringLiteral("[frResumen.CODCAT] [frResumen.NOTA]")), horas, coste});
    detalle.dataset = QStringLiteral("frResumen");
    // The master is given by band name, not by dataset name, so it must stay equal to the name of
    // the "Partes" band above.
    detalle.master = QStringLiteral("Partes");
    t.bands << detalle;
    ReportObject total = texto(150, 1, 40, 6, QStringLiteral("[SUM(frResumen.TOTCOST)]"), true, kRight);
    total.displayFormat = QStringLiteral("###,###,##0.00");
    t.bands << banda(BandType::ReportSummary, QStringLiteral("Total"), 8,
                     {texto(100, 1, 50, 6, QStringLiteral("Total Coste Obra"), true, kRight), total});
    return t;
}

void ImprimeHistorico(QWidget *parent, TDMGeneral &dm, const QString &obra, data::MemTable &resumen)
{
    RunDataAction([&] {
        const QString carpeta = dm.CarpetaInformes;
        const QString fichero = QDir(carpeta).filePath(QStringLiteral("Historico.frf"));
        // Only a missing file is written, so a change to PlantillaHistorico does not reach a
        // folder that already holds the template.
        if (!QFileInfo::exists(fichero)) {
            QDir().mkpath(carpeta);
            PlantillaHistorico().save(fichero);
        }
        data::Table partes(*dm.BravonettaGeneral, QStringLiteral("Partes.dbf"), QStringLiteral("frPartes"));
        partes.open();
        // The index has to be set before the range, whose values are matched to the index fields
        // in order. Giving only NOBRA keeps every date of that works, walked in DATA order.
        partes.setIndexFieldNames(QStringLiteral("NOBRA;DATA"));
        partes.setRange({obra});
        partes.first();
        // The summary walks as the detail of each report, and lets go of it afterwards even when
        // the print fails: the window goes on ranging it by hand.
        struct Detalle {
            data::MemTable &r;
            data::CursorGuard keep;
            Detalle(data::MemTable &m, data::Table &p) : r(m), keep(m)
            {
                // A range left by the window would hide rows from the print, so it is dropped
                // before the link by works and date takes over.
                r.cancelRange();
                r.setMasterSource(&p, QStringLiteral("NOBRA;DATA"));
            }
            // The destructor body runs before the members are destroyed, so the link is gone by
            // the time `keep` is released. `partes` is declared before `detalle` and therefore
            // outlives it: the summary is not left pointing at a destroyed master.
            ~Detalle() { r.setMasterSource(nullptr, QString()); }
        } detalle(resumen, partes);

        report::Report rep;
        rep.loadFromFile(fichero);
        rep.setTitle(QStringLiteral("Histórico de Obra"));
        report::TableDataset frPartes(QStringLiteral("frPartes"), partes);
        report::TableDataset frResumen(QStringLiteral("frResumen"), resumen);
        rep.addDataset(&frPartes);
        rep.addDataset(&frResumen);
        const QString nombre =
            dm.ObrasAux->lookup(QStringLiteral("NUMP"), {obra}, QStringLiteral("DENOM")).toString().trimmed();
        // Answers the two names that belong to no dataset, in either letter case; for others it
        // gives an invalid QVariant. `obra` and `nombre` are captured by reference, so the handler
        // is good only while this block runs.
        rep.onGetValue = [&](const QString &name) -> QVariant {
            if (name.compare(QLatin1String("OBRA"), Qt::CaseInsensitive) == 0)
                return obra;
            if (name.compare(QLatin1String("NOMBREOBRA"), Qt::CaseInsensitive) == 0)
                return nombre;
            return {};
        };
        reports::MuestraInforme(rep, reports::AccionInforme::VistaPrevia, parent);
    });
}

} // namespace costs
