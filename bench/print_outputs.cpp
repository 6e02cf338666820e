// Writes what the printing, importing and certifying paths produce, as text, so that two builds
// can be compared file by file (diff -r): the prepared pages (every item's kind, place and
// text) and the text of the PDF of the shipped budget templates on generated budgets and on the
// imported sample files; every row the FIEBDC-3 import writes for each sample and for a
// generated price base; the certification rows after a refresh and a recalculation.
//
//     ninja -C build print_outputs && build/bench/print_outputs OUTPUT_FOLDER [--keep-pdf]
//
// With --keep-pdf the PDFs stay in the folder, to be looked at.
#include "certifications/CertificacionPresupuesto.h"
#include "core/DatabaseRebuild.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "data/Table.h"
#include "report/PreparedReport.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/BudgetReportData.h"
#include "reports/ui/ReportTableDataset.h"
#include "reports/ui/ShippedTemplates.h"
#include "works/FiebdcImport.h"
#include "works/TDMObra.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

#include "BudgetWorks.h"
#include "CertificationWorks.h"
#include "PriceBase.h"

namespace {

// Set by main before anything is produced; write and printBudget build their paths from it.
QString g_out;
bool g_keepPdf = false;

// Replaces any file left by an earlier run. The file is opened without text translation, so line
// ends are the same on every platform and do not show up as differences.
void write(const QString &name, const QString &text)
{
    QFile f(QDir(g_out).filePath(name));
    if (!f.open(QIODevice::WriteOnly))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
    f.write(text.toUtf8());
}

// Coordinates are cut to three decimals, which hides smaller rounding noise, and the text stands
// between bars so that blanks at its ends can be seen. Kinds are written as numbers, so
// renumbering that enumeration changes the output even when the pages look the same.
QString pagesText(const report::PreparedReport &p)
{
    QString out;
    QTextStream s(&out);
    for (int i = 0; i < p.pageCount(); ++i) {
        s << "== page " << (i + 1) << '\n';
        for (const report::PreparedItem &it : p.pages[i].items)
            s << int(it.kind) << ' ' << QString::number(it.rect.x(), 'f', 3) << ' ' << QString::number(it.rect.y(), 'f', 3) << ' '
              << QString::number(it.rect.width(), 'f', 3) << ' ' << QString::number(it.rect.height(), 'f', 3) << " |"
              << it.text << "|\n";
    }
    return out;
}

// Reads the exported file back instead of reusing the prepared items, so a change in the export
// shows even if the pages are equal. A PDF that does not load gives a fixed line, and the run goes
// on.
QString pdfText(const QString &path)
{
    QPdfDocument doc;
    if (doc.load(path) != QPdfDocument::Error::None)
        return QStringLiteral("(no se puede leer el PDF)\n");
    QString out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out += QStringLiteral("== page %1\n").arg(i + 1) + doc.getAllText(i).text() + QLatin1Char('\n');
    return out;
}

// The budget templates printed on budget `numPre` of the works in `folder`.
void printBudget(const QString &folder, const QString &numPre, const QString &tag)
{
    data::Connection conn(folder);
    for (const reports::PlantillaServida &p : reports::PlantillasServidas()) {
        if (p.tipo != 0)
            continue;
        reports::OpcionesPresupuesto o;
        o.numPre = numPre;
        // A template that declares the RESUMCAP variable gets its data prepared with soloCapitulos
        // on, so the choice comes from the template and not from a list of names here.
        o.soloCapitulos = p.plantilla.findVariable(QStringLiteral("RESUMCAP")) >= 0;
        reports::InformePresupuesto informe = reports::PreparaInformePresupuesto(conn, o);
        // The report is given plain pointers to these datasets, which are built from
        // informe.tablas. Keep the declaration order informe, datasets, rep: locals are destroyed
        // in reverse, so the report goes first.
        reports::ReportTableDatasets datasets(informe.tablas);
        report::Report rep;
        for (auto &ds : datasets.datasets())
            rep.addDataset(ds.get());
        rep.setTemplate(p.plantilla);
        rep.setTitle(p.nombre);
        // A fixed time, so that a printed date cannot make two runs differ.
        rep.setPreparationTime(QDateTime(QDate(2026, 3, 2), QTime(10, 30)));
        const QString name = tag + QLatin1Char('_') + QFileInfo(p.fichero).completeBaseName();
        // A template that fails leaves its error in the pages file, where the comparison will show
        // it, and the remaining templates are still printed.
        if (!rep.prepare()) {
            write(name + QStringLiteral(".pages.txt"), QStringLiteral("error: ") + rep.errorText());
            continue;
        }
        write(name + QStringLiteral(".pages.txt"), pagesText(rep.prepared()));
        const QString pdf = QDir(g_out).filePath(name + QStringLiteral(".pdf"));
        report::exportPdf(rep.prepared(), pdf);
        write(name + QStringLiteral(".pdftext.txt"), pdfText(pdf));
        // The PDF is only needed for its text, and pdfText has already closed its document when it
        // returns.
        if (!g_keepPdf)
            QFile::remove(pdf);
    }
}

// Every live row of a table, every field, in physical order.
QString rowsOf(const QString &folder, const QString &table)
{
    data::Connection conn(folder);
    data::RowAccess rows(conn.openStore(table), table);
    // This store is kept in a variable because schema is a reference taken from it and is used
    // until the last row.
    auto store = conn.openStore(table);
    const auto &schema = store->schema();
    QString out;
    // Record numbers start at 1, and a record for which read returns false is left out.
    for (uint32_t r = 1; r <= rows.count(); ++r) {
        if (!rows.read(r))
            continue;
        QStringList fields;
        for (size_t f = 0; f < schema.size(); ++f) {
            const QString name = QString::fromStdString(schema[f].name);
            // Memo fields are read through their own call, the rest through value. Each field
            // carries its name, so a row reads like CODI=7|CANT=1 and a difference can be traced
            // to its column.
            fields << name + QLatin1Char('=') + (schema[f].isMemo() ? rows.memo(int(f)) : rows.value(int(f)).toString());
        }
        out += fields.join(QLatin1Char('|')) + QLatin1Char('\n');
    }
    return out;
}

// Lets the certification run with nobody at the screen: questions get Yes, and progress is
// discarded and never reports a cancel.
struct Yes : data::Prompt {
    struct P : data::Progress {
        void setMaximum(int) override {}
        void setPosition(int) override {}
        void setText(const QString &) override {}
        bool cancelled() override { return false; }
    };
    data::Answer message(data::MessageKind, const QString &, const QString &, data::Buttons) override { return data::Answer::Yes; }
    std::unique_ptr<data::Progress> beginProgress(const QString &, int) override { return std::make_unique<P>(); }
};

// Imports one file into a new works folder and writes the summary and the four tables as text. An
// import that throws is recorded as an error line, and the tables are still listed as they were
// left.
void importFile(const QString &file, const QString &tag, bool printIt, bool hashOnly)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Obra"));
    QDir().mkpath(folder);
    RebuildObra(folder, {}, false);
    QString result;
    {
        // The inner block closes the import's tables and connection before rowsOf and printBudget
        // open the same folder through their own.
        data::Connection c(folder);
        works::FiebdcImportTables t(c);
        t.open();
        works::FiebdcImportOptions o;
        o.version = QStringLiteral("1.0");
        // Fixed for the same reason as the report's preparation time: the import must not take the
        // current date.
        o.ahora = QDateTime(QDate(2026, 3, 2), QTime(10, 30));
        try {
            const works::FiebdcImportResult r = works::ImportaFicheroFIEBDC(t, QStringLiteral("332/2014"), file, o);
            result = QStringLiteral("numPre %1 total %2 chapters %3 items %4 med %5 desc %6\n")
                         .arg(r.numPre, QString::number(r.importedTotal, 'f', 4))
                         .arg(r.chapters)
                         .arg(r.items)
                         .arg(r.measurementLines)
                         .arg(r.decompositionLines) +
                     r.warnings.join(QLatin1Char('\n')) + QLatin1Char('\n');
        } catch (const std::exception &e) {
            result = QStringLiteral("error: ") + QString::fromUtf8(e.what()) + QLatin1Char('\n');
        }
    }
    for (const char *table : {"CODPRE.DBF", "MEDIC.DBF", "DESCOMP.DBF", "CONCEPT.DBF"}) {
        const QString rows = rowsOf(folder, QLatin1String(table));
        // With hashOnly a table becomes one line with its digest, which keeps the output small for
        // a large import. It tells that the rows differ, but not which ones.
        if (hashOnly)
            result += QStringLiteral("%1 %2 bytes sha256 %3\n")
                          .arg(QLatin1String(table))
                          .arg(rows.size())
                          .arg(QString::fromLatin1(QCryptographicHash::hash(rows.toUtf8(), QCryptographicHash::Sha256).toHex()));
        else
            result += QStringLiteral("== %1\n").arg(QLatin1String(table)) + rows;
    }
    write(tag + QStringLiteral(".import.txt"), result);
    // Relies on the import into an empty folder numbering its budget 0001.
    if (printIt)
        printBudget(folder, QStringLiteral("0001"), tag);
}

void certify(int items)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Obra"));
    bench::buildCertificationWorks(folder, true, items);
    Yes yes;
    // Must be in place before the certification code runs, and yes is declared earlier so that it
    // outlives the scope pointing to it.
    data::PromptScope scope(yes);
    {
        // The module lives only in this block, so it is gone before rowsOf reads the tables back
        // from disk.
        TDMObra dm;
        dm.Conecta(folder);
        certifications::ActualizaArbol(dm, QStringLiteral("0001"));
        certifications::RecalculaCertificacion(dm, QStringLiteral("0001"));
    }
    QString out;
    for (const char *table : {"CODCERT.DBF", "RESCERT.dbf"})
        out += QStringLiteral("== %1\n").arg(QLatin1String(table)) + rowsOf(folder, QLatin1String(table));
    write(QStringLiteral("cert%1.rows.txt").arg(items), out);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt chooses its platform plugin while the application object is built, so this has to come
    // first. It allows running without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: print_outputs CARPETA\n");
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // The option is recognised only as the second argument, after the folder.
    g_keepPdf = argc > 2 && qstrcmp(argv[2], "--keep-pdf") == 0;
    QDir().mkpath(g_out);

    // The size becomes part of the tag, giving files that start with budget500_ and budget10000_.
    for (int items : {500, 10000}) {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Obra"));
        bench::buildBudgetWorks(folder, items);
        printBudget(folder, QStringLiteral("0001"), QStringLiteral("budget%1").arg(items));
    }
    const QDir samples(QStringLiteral(BV_FIXTURES_DIR "/bc3"));
    // Each sample's base name is its tag, so its output files keep the same names from run to run.
    for (const QString &f : samples.entryList({QStringLiteral("*.bc3")}, QDir::Files, QDir::Name))
        importFile(samples.filePath(f), QFileInfo(f).completeBaseName(), true, false);
    {
        QTemporaryDir dir;
        const QString base5 = dir.filePath(QStringLiteral("base5.bc3"));
        const QString base20 = dir.filePath(QStringLiteral("base20.bc3"));
        bench::writePriceBase(base5, 5);
        bench::writePriceBase(base20, 20);
        // The smaller base is written row by row and the larger one as digests; neither is
        // printed.
        importFile(base5, QStringLiteral("pricebase5MB"), false, false);
        importFile(base20, QStringLiteral("pricebase20MB"), false, true);
    }
    certify(10000);
    return 0;
}
