/*
 * Builds, stores and runs the payment slip for one salary advance. The built-in layout is written
 * to the reports folder when no file is there, and the run then loads that file, so a customised
 * layout takes effect. Two cursors opened here, one on the worker and one on the single advance,
 * feed the layout under the dataset names its memos use. The finished report goes to a callback
 * supplied by the caller.
 */
#include "workreports/ui/ReciboAnticipo.h"

#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/Table.h"
#include "report/Report.h"
#include "report/TableDataset.h"
#include "workreports/Personal.h"

#include <QDir>
#include <QFileInfo>

using namespace report;

namespace {

ReportObject texto(double x, double y, double w, double h, const QString &memo, double pt = 10, bool negrita = false)
{
    ReportObject o;
    o.type = ObjectType::Text;
    o.rect = QRectF(x, y, w, h);
    o.text = memo;
    o.wordWrap = false;
    o.font.family = QStringLiteral("DejaVu Sans");
    o.font.pointSize = pt;
    o.font.bold = negrita;
    o.alignment = 0x0001 | 0x0080;
    return o;
}

} // namespace

report::ReportTemplate PlantillaReciboAnticipo()
{
    ReportTemplate t;
    Band b;
    b.type = BandType::Data;
    b.name = QStringLiteral("Anticipo");
    b.dataset = QStringLiteral("frAnticipos");
    b.height = 120;
    QList<ReportObject> o = {
        texto(0, 0, 190, 10, QStringLiteral("RECIBO DE ANTICIPO"), 16, true),
        texto(0, 16, 40, 6, QStringLiteral("Trabajador:"), 10, true),
        texto(40, 16, 150, 6, QStringLiteral("[frPersonal.CODI]  [frPersonal.NOMCOMPLETO]")),
        texto(0, 23, 40, 6, QStringLiteral("D.N.I. / N.I.E.:"), 10, true),
        texto(40, 23, 150, 6, QStringLiteral("[frPersonal.CIF1]")),
        texto(0, 34, 40, 6, QStringLiteral("Fecha:"), 10, true),
        texto(40, 34, 60, 6, QStringLiteral("[frAnticipos.DATA]")),
        texto(0, 41, 40, 6, QStringLiteral("Concepto:"), 10, true),
        texto(40, 41, 150, 6, QStringLiteral("[frAnticipos.DESC]")),
        texto(0, 48, 40, 6, QStringLiteral("Importe:"), 10, true),
        texto(40, 48, 50, 6, QStringLiteral("[frAnticipos.IMPORTE]"), 12, true),
        texto(0, 55, 40, 6, QStringLiteral("A descontar en:"), 10, true),
        texto(40, 55, 60, 6, QStringLiteral("[frAnticipos.MESDTO] / [frAnticipos.ANYDTO]")),
        texto(0, 70, 190, 6, QStringLiteral("He recibido la cantidad indicada como anticipo a cuenta de mi nómina.")),
        texto(110, 100, 80, 6, QStringLiteral("Firma del trabajador")),
    };
    // Position 10 is the IMPORTE memo, counting the title as 0. An object inserted before it
    // shifts the position, and both this format and the alignment below would land on another
    // memo.
    o[10].displayFormat = QStringLiteral("###,###,##0.00");
    o[10].alignment = 0x0002 | 0x0080;
    // Names follow list order from 1, so the amount becomes Memo11. The signature line is appended
    // afterwards and keeps its own name.
    for (int i = 0; i < o.size(); ++i)
        o[i].name = QStringLiteral("Memo%1").arg(i + 1);
    ReportObject firma;
    firma.type = ObjectType::Line;
    firma.name = QStringLiteral("LineaFirma");
    // Sits at y 99, one unit above the signature caption at y 100, with the same left edge and
    // width.
    firma.rect = QRectF(110, 99, 80, 0);
    firma.frameWidth = 0.3;
    o << firma;
    b.objects = o;
    t.bands << b;
    return t;
}

void ImprimeReciboAnticipo(TDMGeneral &dm, const QString &codi, uint32_t registro, QWidget *parent,
                           const std::function<void(report::Report &, QWidget *)> &muestra)
{
    const QString carpeta = QDir(dm.CarpetaInformes).absolutePath();
    const QString fichero = QDir(carpeta).filePath(kReciboAnticipo);
    // The voucher ships with the program; a firm's own copy is never overwritten.
    if (!QFileInfo::exists(fichero)) {
        QDir().mkpath(carpeta);
        PlantillaReciboAnticipo().save(fichero);
    }
    // The worker and the very advance being edited, through cursors of the voucher's own: two
    // advances of one worker on one date each print as themselves.
    data::Table personal(*dm.BravonettaGeneral, QStringLiteral("Personal.dbf"), QStringLiteral("frPersonal"));
    // The layout prints NOMCOMPLETO, so the field is declared before the table opens.
    workreports::DeclaraNombreCompleto(personal);
    personal.setIndexFieldNames(QStringLiteral("CODI"));
    personal.open();
    personal.setRange({codi});
    data::Table anticipos(*dm.BravonettaGeneral, QStringLiteral("ANTICIP.dbf"), QStringLiteral("frAnticipos"));
    anticipos.setIndexFieldNames(QStringLiteral("CODI;DATA"));
    anticipos.open();
    anticipos.setRange({codi});
    // The range leaves the worker's advances and the filter keeps the one whose record number
    // matches. The number is captured by value.
    anticipos.setFilterCallback([registro](data::Dataset &ds) { return ds.recNo() == registro; });
    anticipos.setFiltered(true);
    anticipos.first();
    if (anticipos.eof())
        throw data::DataError(QStringLiteral("El anticipo no se encuentra en el fichero de anticipos."));
    Report r;
    r.loadFromFile(fichero);
    // These names must match the prefixes in the memos and the dataset of the band.
    TableDataset frPersonal(QStringLiteral("frPersonal"), personal);
    TableDataset frAnticipos(QStringLiteral("frAnticipos"), anticipos);
    r.addDataset(&frPersonal);
    r.addDataset(&frAnticipos);
    if (!r.prepare())
        throw data::DataError(QStringLiteral("No se puede preparar el justificante: ") + r.errorText());
    // The report, datasets and tables are locals of this function, so the callback must be done
    // with them when it returns.
    muestra(r, parent);
}
