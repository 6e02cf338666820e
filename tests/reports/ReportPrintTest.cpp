// Printing end to end: a new database's catalogue lists the shipped templates, a budget
// imported from a FIEBDC-3 sample goes through the report launcher to a PDF whose text shows
// every chapter and the budget window's total, and every print path asks for the print right
// and refuses a template level that is not a whole number.
#include "support/TestDataRoot.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/FormatFloat.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "reports/BudgetReportData.h"
#include "reports/TDMInformes.h"
#include "reports/WorkReportRows.h"
#include "core/PimbrelError.h"
#include "reports/ui/ReportLauncher.h"
#include "reports/ui/ReportsUiWiring.h"
#include "reports/ui/ShippedTemplates.h"
#include "reports/ui/TFrmParamImp.h"
#include "works/FiebdcImport.h"
#include "works/TDMObra.h"

#include <QDir>
#include <cmath>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Drives the real print path without a user. Printing sets up the general and reports modules on a
// fresh data root and puts hooks in place of the parameter form and the preview; the preview hook
// exports a PDF, and pdfText reads it back as text. A test fills the works' tables, opens them
// through TDMObra, finds a catalogue row with BuscaInforme and runs it with EjecutaInforme or
// EjecutaInformeListado. DMGeneral and the two hooks are global, so the destructor clears them for
// the next test. DMInformes holds the data of the last report prepared, and answers collects the
// messages shown on the way.
struct Printing {
    bvtest::TestDataRoot root;
    // Declared before scope, which is built on it, and so destroyed after it. Tests read the shown
    // messages from it, both to check a refusal and to explain a failure.
    data::ScriptedPrompt answers;
    data::PromptScope scope{answers};
    std::unique_ptr<TDMGeneral> dm;
    std::unique_ptr<TDMInformes> informes;
    QString folder;
    // Empty until importa or the test itself opens the works; enUso needs it set.
    std::unique_ptr<TDMObra> obra;
    QTemporaryDir out;
    // Counts the prints that reached the preview. A refused print must leave it unchanged.
    int previews = 0;

    Printing()
    {
        root.withIni().withGeneral();
        folder = root.addWorks(QStringLiteral("Casa"));
        dm = std::make_unique<TDMGeneral>(root.path(), reports::WireGeneral);
        // The global has to point to the module before the reports module is built and any report
        // runs. It does not own it; dm does.
        DMGeneral = dm.get();
        informes = std::make_unique<TDMInformes>(*dm);
        // Stands for a user who accepts the parameter form, so no window waits for input.
        reports::ParametrosHook = [](TFrmParamImp &) { return true; };
        // Captures this, so the hook must not outlive the fixture. Each preview writes to the same
        // path, so pdfText shows the latest print only.
        reports::VistaPreviaHook = [this](report::Report &r) {
            ++previews;
            report::exportPdf(r.prepared(), pdf());
            // BV_KEEP_REPORTS=<folder> keeps every PDF, to look at its pages.
            const QString keep = qEnvironmentVariable("BV_KEEP_REPORTS");
            // The counter in the name keeps apart the prints of one fixture. QFile::copy does not
            // replace an existing file, so PDFs already in the folder stay as they were.
            if (!keep.isEmpty())
                QFile::copy(pdf(), QDir(keep).filePath(QStringLiteral("%1_%2.pdf").arg(previews).arg(r.title())));
        };
    }
    // The hooks go first because one of them captures this. The works and the reports module are
    // then destroyed while DMGeneral still points to a live object; dm itself is freed afterwards,
    // as a member.
    ~Printing()
    {
        reports::ParametrosHook = nullptr;
        reports::VistaPreviaHook = nullptr;
        obra.reset();
        informes.reset();
        DMGeneral = nullptr;
    }
    QString pdf() const { return out.path() + QStringLiteral("/informe.pdf"); }

    // Loads a BC3 sample as works 001/2026, makes sure that budget 0001 has its FITPRE.DBF row,
    // and opens the works for printing. An exception from the import passes to the caller.
    void importa(const char *sample)
    {
        {
            // The inner block ends this connection and its tables before TDMObra opens the same
            // files.
            data::Connection c(folder);
            works::FiebdcImportTables t(c);
            t.open();
            works::FiebdcImportOptions o;
            o.version = QStringLiteral("3.1");
            // BV_FIXTURES_DIR must be a string literal, since it is joined to "/bc3/" at compile
            // time.
            works::ImportaFicheroFIEBDC(t, QStringLiteral("001/2026"), QStringLiteral(BV_FIXTURES_DIR "/bc3/") + QLatin1String(sample), o);
            data::Table f(c, QStringLiteral("FITPRE.DBF"));
            f.open();
            // The row is added only when the import left none for 0001, so the budget never gets a
            // second header here.
            if (!f.locate(QStringLiteral("NUMERO"), {QStringLiteral("0001")})) {
                f.append();
                f[QStringLiteral("NUMP")].setAsString(QStringLiteral("001/2026"));
                f[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0001"));
                f[QStringLiteral("DENOM")].setAsString(QStringLiteral("Obra de muestra"));
                f[QStringLiteral("ENEUROS")].setAsBoolean(true);
                f[QStringLiteral("TIPOFACT")].setAsString(QStringLiteral("1"));
                f.post();
            }
        }
        obra = std::make_unique<TDMObra>();
        obra->setObjectName(QStringLiteral("Casa"));
        // The folder is set while the tables are closed, and they are opened only afterwards, so
        // that they come from the new folder.
        obra->CloseTables();
        obra->Conecta(folder);
        obra->OpenTables();
    }

    // Holds a plain pointer to obra, so the result is good only while the fixture lives and obra
    // is not replaced.
    reports::ObraImpresion enUso() const { return {obra.get(), QStringLiteral("0001"), QStringLiteral("0001")}; }

    // Needs the pdftotext program on the path; without it the result is an empty string. The
    // whitespace is collapsed, so a search text must have single spaces, and a word broken over
    // two lines is not found whole.
    QString pdfText() const
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf(), QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }
};

// The catalogue is already filled once Printing is built; the test reads it, compares each file on
// disk with the template it came from, and then checks that seeding again adds nothing.
TEST(ReportPrint, ANewDatabaseListsTheShippedTemplatesForItsCompany)
{
    Printing p;
    // Three templates are listed under type 0, and one under each of the types in the loop.
    EXPECT_EQ(reports::FilasCatalogo(0).size(), 3);
    for (int tipo : {9, 27, 29})
        EXPECT_EQ(reports::FilasCatalogo(tipo).size(), 1) << tipo;
    for (const reports::PlantillaServida &s : reports::PlantillasServidas()) {
        const QString path = QDir(p.dm->CarpetaInformes).filePath(s.fichero);
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        // Compares the whole template after reading it from disk, so saving and loading must not
        // lose anything.
        EXPECT_EQ(report::ReportTemplate::load(path), s.plantilla) << s.fichero.toStdString();
    }
    // A catalogue with rows is the firm's: nothing is added again.
    EXPECT_EQ(reports::SiembraCatalogoInformes(*p.dm), 0);
    // The title is found with its menu mark "&" as well as without it, as the next test looks it
    // up. The title alone is not enough: under type 9 the same one finds nothing.
    EXPECT_TRUE(reports::BuscaInforme(QStringLiteral("&Presupuesto y Mediciones"), 0).has_value());
    EXPECT_FALSE(reports::BuscaInforme(QStringLiteral("Presupuesto y Mediciones"), 9).has_value());
}

// Takes the total from the works module as the reference and follows it through the report's data
// to the text of the PDF, then prints the summary and three other reports from the same works.
TEST(ReportPrint, AnImportedBudgetPrintsEveryChapterAndTheWindowsTotal)
{
    Printing p;
    // Turns an import failure into a test failure that shows the messages collected so far.
    try {
        p.importa("presto7_fiebdc95_murcia5.bc3");
    } catch (...) {
        FAIL() << p.answers.texts().join(QLatin1Char('\n')).toStdString();
    }
    const double windowTotal = p.obra->TotalPresupuesto(QStringLiteral("0001"), false).venta;
    // With a total of zero the comparisons below could pass on an import that brought nothing.
    ASSERT_GT(windowTotal, 0);

    const auto fila = reports::BuscaInforme(QStringLiteral("Presupuesto y Mediciones"), 0);
    ASSERT_TRUE(fila);
    const reports::ObraImpresion obra = p.enUso();
    ASSERT_TRUE(reports::EjecutaInforme(*fila, 0, reports::AccionInforme::VistaPrevia, nullptr, nullptr, &obra))
        << p.answers.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(p.previews, 1);
    ASSERT_TRUE(DMInformes);
    // Half a cent of room: enough for sums kept unrounded, too little for a difference of one
    // cent.
    EXPECT_NEAR(DMInformes->Informe.ejecucion, windowTotal, 0.005);

    const QString text = p.pdfText();
    ASSERT_FALSE(text.isEmpty());
    // Refers into the report data that the next EjecutaInforme replaces, so it is used only until
    // then.
    const reports::ReportTable &caps = DMInformes->Informe.tabla(QStringLiteral("frCapitulos"));
    ASSERT_GT(caps.rowCount(), 0);
    for (int i = 0; i < caps.rowCount(); ++i) {
        // Only the first 20 characters are searched, because a long name may wrap in its column
        // and its parts then lie apart in the text. The spaces are collapsed as in pdfText.
        const QString name = caps.value(i, QStringLiteral("DENOMPRE")).toString().simplified().left(20);
        EXPECT_TRUE(text.contains(name)) << name.toStdString();
    }
    EXPECT_TRUE(text.contains(QStringLiteral("IMPORTE EJECUCION MATERIAL")));
    // The total is formatted with a mask of two decimals and grouped thousands, so the comparison
    // is with the text as a reader sees it.
    EXPECT_TRUE(text.contains(data::FormatFloat(QStringLiteral("###,###,##0.00"), windowTotal)))
        << data::FormatFloat(QStringLiteral("###,###,##0.00"), windowTotal).toStdString();

    // The summary by chapters of the same budget.
    const auto resumen = reports::BuscaInforme(QStringLiteral("Resumen de Presupuesto por Capítulos"), 0);
    ASSERT_TRUE(resumen);
    ASSERT_TRUE(reports::EjecutaInforme(*resumen, 0, reports::AccionInforme::VistaPrevia, nullptr, nullptr, &obra));
    // The second print has replaced the PDF, so this reads the summary.
    const QString summary = p.pdfText();
    EXPECT_TRUE(summary.contains(QStringLiteral("TOTAL PRESUPUESTO")));
    EXPECT_TRUE(summary.contains(QStringLiteral("Asciende el presupuesto")));
    // The summary stops at the chapters: its data must hold no item rows at all.
    EXPECT_EQ(DMInformes->Informe.tabla(QStringLiteral("frPartidas")).rowCount(), 0);

    // The works card, the budget's concepts and the price base print too.
    for (auto [nombre, tipo] : {std::pair{"Ficha de Obra", 9}, std::pair{"Relación de Conceptos de Presupuesto", 27},
                                std::pair{"Base de Precios", 29}}) {
        // The names contain accented letters, so they are decoded as UTF-8; as Latin-1 they would
        // not match the catalogue.
        const auto f = reports::BuscaInforme(QString::fromUtf8(nombre), tipo);
        ASSERT_TRUE(f) << nombre;
        EXPECT_TRUE(reports::EjecutaInforme(*f, 9, reports::AccionInforme::VistaPrevia, nullptr, nullptr, &obra)) << nombre;
    }
    // Two budget prints above and the three of the loop.
    EXPECT_EQ(p.previews, 5);
}

// Refuses a print for two separate reasons, first the template's level and then the user's right,
// and checks both times that the result is false and that no preview was reached.
TEST(ReportPrint, EveryPathAsksForThePrintRightAndAWholeLevel)
{
    Printing p;
    p.importa("disid_fiebdc2007_multiline-small.bc3");
    const reports::ObraImpresion obra = p.enUso();
    const auto fila = reports::BuscaInforme(QStringLiteral("Presupuesto por Partidas"), 0);
    ASSERT_TRUE(fila);

    // A template whose level is not a whole number never reaches the report.
    report::ReportTemplate t = report::ReportTemplate::load(reports::FicheroInforme(*fila));
    report::Variable v;
    v.name = QStringLiteral("NIVEL");
    v.kind = report::VariableKind::Text;
    // The text begins with a digit, so reading only the leading number would give 2 and accept it.
    // The value has to be a whole number from end to end.
    v.value = QStringLiteral("2) OR (1=1");
    t.variables.append(v);
    // Saved inside the reports folder, so the refusal can come only from the level and not from
    // the place of the file.
    t.save(QDir(p.dm->CarpetaInformes).filePath(QStringLiteral("Nivel.frf")));
    // A copy of the row; the catalogue itself still names the shipped template, which is used
    // again below.
    reports::FilaCatalogo nivel = *fila;
    nivel.informe = QStringLiteral("Nivel.frf");
    EXPECT_FALSE(reports::EjecutaInforme(nivel, 0, reports::AccionInforme::VistaPrevia, nullptr, nullptr, &obra));
    // The message must name the variable, so that the user can tell what to correct in the
    // template.
    EXPECT_TRUE(p.answers.texts().join(QLatin1Char('\n')).contains(QStringLiteral("NIVEL")));
    EXPECT_EQ(p.previews, 0);

    // A user without the print right: refused on the launcher itself.
    data::Table &usr = *p.dm->Usuarios;
    // The new user is left as the current row of Usuarios, and the checks below expect the right
    // to be taken from it.
    usr.append();
    usr[QStringLiteral("CODIGO")].setAsString(QStringLiteral("PEP"));
    usr[QStringLiteral("LIMPRIMIR")].setAsBoolean(false);
    usr.post();
    // Drops the message about the level, so that the text found below belongs to the refusal of
    // this user.
    p.answers.clear();
    EXPECT_FALSE(reports::PuedeImprimirInformes());
    // The shipped template's row, with no bad level in it, so the missing right is the only reason
    // left to refuse.
    EXPECT_FALSE(reports::EjecutaInforme(*fila, 0, reports::AccionInforme::VistaPrevia, nullptr, nullptr, &obra));
    EXPECT_EQ(p.previews, 0);
    EXPECT_FALSE(p.answers.texts().isEmpty());
    // The designer asks for the same right and must refuse by itself, as it is called here without
    // the launcher.
    EXPECT_FALSE(reports::DisenaInforme(reports::FicheroInforme(*fila), nullptr));
}

// A catalogue row is data anyone may change: a file name that climbs out of the reports folder
// or names a path of its own is refused for printing and for the designer, which makes no file
// there; a name inside the folder still prints.
TEST(ReportPrint, AReportFileIsReadAndWrittenOnlyInsideTheReportsFolder)
{
    Printing p;
    p.importa("disid_fiebdc2007_multiline-small.bc3");
    const reports::ObraImpresion obra = p.enUso();
    const auto fila = reports::BuscaInforme(QStringLiteral("Presupuesto por Partidas"), 0);
    ASSERT_TRUE(fila);
    const QDir informes(p.dm->CarpetaInformes);
    const QString fuera = QDir::cleanPath(informes.absoluteFilePath(QStringLiteral("../fuera.frf")));
    // A real template is put outside the folder, so the refusals cannot be explained by a missing
    // file.
    QFile::copy(reports::FicheroInforme(*fila), fuera);
    // Nothing is created under this name; the test ends by checking that it still does not exist.
    const QString otroFuera = QDir::cleanPath(informes.absoluteFilePath(QStringLiteral("../nuevo.frf")));
    // Four forms: a relative climb, an absolute path, a climb written with backslashes, and a file
    // that does not exist. In the third, sub and the first ".." cancel out and the second ".."
    // leaves the folder, so it names the same file as the first.
    for (const QString &nombre : {QStringLiteral("../fuera.frf"), fuera, QStringLiteral("sub\\..\\..\\fuera.frf"),
                                  QStringLiteral("../nuevo.frf")}) {
        reports::FilaCatalogo f = *fila;
        f.informe = nombre;
        // FicheroInforme throws, while EjecutaInforme below must turn the same refusal into a
        // message and a false result.
        EXPECT_THROW(reports::FicheroInforme(f), core::Refusal) << nombre.toStdString();
        p.answers.clear();
        EXPECT_FALSE(reports::EjecutaInforme(f, 0, reports::AccionInforme::VistaPrevia, nullptr, nullptr, &obra))
            << nombre.toStdString();
        EXPECT_TRUE(p.answers.texts().join(QLatin1Char('\n')).contains(QStringLiteral("no está en la carpeta de informes")))
            << nombre.toStdString();
        p.answers.clear();
        // The designer takes a path instead of a catalogue row, so the name is joined to the
        // folder here. QDir::filePath returns an absolute name as it is, which keeps the second
        // case absolute. The copy is needed because replace changes the string it is called on.
        EXPECT_FALSE(reports::DisenaInforme(informes.filePath(QString(nombre).replace(QLatin1Char('\\'), QLatin1Char('/'))), nullptr))
            << nombre.toStdString();
    }
    EXPECT_EQ(p.previews, 0);
    EXPECT_FALSE(QFile::exists(otroFuera));
    // The unchanged row still prints, which shows that the setup was good and the names alone
    // caused the refusals.
    EXPECT_TRUE(reports::EjecutaInforme(*fila, 0, reports::AccionInforme::VistaPrevia, nullptr, nullptr, &obra));
    EXPECT_EQ(p.previews, 1);
}

} // namespace

// Item codes of the field's fifteen characters print whole in the budget: two codes that
// differ only in their last character both read as they are.
TEST(ReportPrint, EveryItemCodePrintsWhole)
{
    Printing p;
    {
        // The rows are written directly instead of imported, so that the codes are known exactly.
        // The block ends the connection before the works is opened.
        data::Connection c(p.folder);
        data::Table t(c, QStringLiteral("CODPRE.DBF"));
        t.open();
        // Adds one row of chapter 01 of budget 0001. nivel is 0 for the budget's root, 1 for a
        // chapter and 9 for an item; master is the code of the row it hangs from.
        auto fila = [&](int nivel, const char *subcap, const char *master, const char *codigo, double orden,
                        const char *nombre, double cant, double premob) {
            t.append();
            t[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
            t[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            t[QStringLiteral("CAP")].setAsString(QStringLiteral("01"));
            t[QStringLiteral("SUBCAP")].setAsString(QLatin1String(subcap));
            t[QStringLiteral("MASTER")].setAsString(QLatin1String(master));
            t[QStringLiteral("CODIGO")].setAsString(QLatin1String(codigo));
            t[QStringLiteral("NIVEL")].setAsInteger(nivel);
            t[QStringLiteral("ORDEN")].setAsFloat(orden);
            // Names may carry accents and are decoded as UTF-8; the codes are plain ASCII, for
            // which Latin-1 is enough.
            t[QStringLiteral("DENOMPRE")].setAsString(QString::fromUtf8(nombre));
            t[QStringLiteral("UD")].setAsString(QStringLiteral("m2"));
            t[QStringLiteral("CANT")].setAsFloat(cant);
            t[QStringLiteral("PREMOB")].setAsFloat(premob);
            t.post();
        };
        // The root has code 00 and names itself as master. The chapter hangs from it by MASTER 00,
        // and the items hang from the chapter by MASTER 01.
        fila(0, "0000", "00", "00", 1, "Reforma", 0, 0);
        fila(1, "0000", "00", "01", 1, "Albañilería", 0, 0);
        fila(9, "0001", "01", "01.001.001.0011", 1, "Tabique de ladrillo hueco doble", 12, 25.5);
        fila(9, "0002", "01", "01.001.001.0012", 2, "Tabique de ladrillo hueco sencillo", 8, 19.75);
        // The budget's header row, which importa would otherwise have taken care of.
        data::Table f(c, QStringLiteral("FITPRE.DBF"));
        f.open();
        f.append();
        f[QStringLiteral("NUMP")].setAsString(QStringLiteral("001/2026"));
        f[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0001"));
        f[QStringLiteral("DENOM")].setAsString(QStringLiteral("Reforma"));
        f[QStringLiteral("ENEUROS")].setAsBoolean(true);
        f.post();
    }
    // The works is opened only now, after the rows are stored, in the same order of calls as in
    // importa.
    p.obra = std::make_unique<TDMObra>();
    p.obra->setObjectName(QStringLiteral("Casa"));
    p.obra->CloseTables();
    p.obra->Conecta(p.folder);
    p.obra->OpenTables();
    const auto fila = reports::BuscaInforme(QStringLiteral("Presupuesto y Mediciones"), 0);
    ASSERT_TRUE(fila);
    const reports::ObraImpresion obra = p.enUso();
    ASSERT_TRUE(reports::EjecutaInforme(*fila, 0, reports::AccionInforme::VistaPrevia, nullptr, nullptr, &obra))
        << p.answers.texts().join(QLatin1Char('\n')).toStdString();
    const QString text = p.pdfText();
    // A code broken over two lines would have a space inside it in this text, so it fails just as
    // a cut one does.
    for (const char *codigo : {"01.001.001.0011", "01.001.001.0012"})
        EXPECT_TRUE(text.contains(QLatin1String(codigo))) << codigo << "\n" << text.toStdString();
}

// Items five and six levels down print their order number whole, clear of the code beside it
// (the number was cut at the edge of its column after four levels: "001.001.001.001.").
TEST(ReportPrint, EveryOrderNumberPrintsWholeSixLevelsDown)
{
    Printing p;
    {
        data::Connection c(p.folder);
        data::Table t(c, QStringLiteral("CODPRE.DBF"));
        t.open();
        // ORDEN is 1 in every row here, so a chapter and an item under the same master tie on it.
        // The numbers expected below place the chapter first.
        auto fila = [&](int nivel, const char *subcap, const QString &master, const QString &codigo, const char *nombre,
                        double cant, double premob) {
            t.append();
            t[QStringLiteral("NOBRA")].setAsString(QStringLiteral("001/2026"));
            t[QStringLiteral("NUMPRE")].setAsString(QStringLiteral("0001"));
            t[QStringLiteral("CAP")].setAsString(QStringLiteral("01"));
            t[QStringLiteral("SUBCAP")].setAsString(QLatin1String(subcap));
            t[QStringLiteral("MASTER")].setAsString(master);
            t[QStringLiteral("CODIGO")].setAsString(codigo);
            t[QStringLiteral("NIVEL")].setAsInteger(nivel);
            t[QStringLiteral("ORDEN")].setAsFloat(1);
            t[QStringLiteral("DENOMPRE")].setAsString(QString::fromUtf8(nombre));
            t[QStringLiteral("UD")].setAsString(QStringLiteral("m2"));
            t[QStringLiteral("CANT")].setAsFloat(cant);
            t[QStringLiteral("PREMOB")].setAsFloat(premob);
            t.post();
        };
        fila(0, "0000", "00", "00", "Carreteras", 0, 0);
        // Chapters 01 > 01.01 > ... > 01.01.01.01.01, five levels.
        QString master = QStringLiteral("00"), codigo = QStringLiteral("01");
        // Each turn hangs a chapter from the one before: 01 under 00, then 01.01 under 01, down to
        // 01.01.01.01.01 under 01.01.01.01.
        for (int nivel = 1; nivel <= 5; ++nivel) {
            fila(nivel, "0000", master, codigo, "Tramo", 0, 0);
            // master takes the code before the next line lengthens it; the other way round each
            // chapter would name itself as master.
            master = codigo;
            codigo += QStringLiteral(".01");
        }
        // One item under the fourth level's chapter (five levels down), one under the fifth's.
        fila(9, "0010", QStringLiteral("01.01.01.01"), QStringLiteral("PA05"), "Bacheo", 2, 10);
        fila(9, "0020", QStringLiteral("01.01.01.01.01"), QStringLiteral("PA06"), "Sellado de grietas", 3, 10);
        data::Table f(c, QStringLiteral("FITPRE.DBF"));
        f.open();
        f.append();
        f[QStringLiteral("NUMP")].setAsString(QStringLiteral("001/2026"));
        f[QStringLiteral("NUMERO")].setAsString(QStringLiteral("0001"));
        f[QStringLiteral("DENOM")].setAsString(QStringLiteral("Carreteras"));
        f[QStringLiteral("ENEUROS")].setAsBoolean(true);
        f.post();
    }
    p.obra = std::make_unique<TDMObra>();
    p.obra->setObjectName(QStringLiteral("Casa"));
    p.obra->CloseTables();
    p.obra->Conecta(p.folder);
    p.obra->OpenTables();
    // Both templates print the order number, and each has its own layout, so each is checked. The
    // second print replaces the PDF of the first.
    for (const char *plantilla : {"Presupuesto y Mediciones", "Presupuesto por Partidas"}) {
        SCOPED_TRACE(plantilla);
        const auto fila = reports::BuscaInforme(QLatin1String(plantilla), 0);
        ASSERT_TRUE(fila);
        const reports::ObraImpresion obra = p.enUso();
        ASSERT_TRUE(reports::EjecutaInforme(*fila, 0, reports::AccionInforme::VistaPrevia, nullptr, nullptr, &obra))
            << p.answers.texts().join(QLatin1Char('\n')).toStdString();
        // Where each word of the page lies, as a PDF reader finds it.
        QProcess bbox;
        // The -bbox output gives the position of every word, which plain text cannot: it shows
        // whether the number ends before the code begins.
        bbox.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), p.pdf(), QStringLiteral("-")});
        bbox.waitForFinished(60000);
        const QString html = QString::fromUtf8(bbox.readAllStandardOutput());
        // Captures the left, top and right edges and the text; yMax is matched but not kept.
        // Static, so the expression is compiled once for both templates.
        static const QRegularExpression word(QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                                                            "yMax=\"[\\d.]+\">([^<]*)</word>"));
        // The top edge tells which line a word is on, the left and right edges where it stands in
        // that line.
        struct Palabra {
            double xMin, yMin, xMax;
            QString text;
        };
        QList<Palabra> palabras;
        for (auto it = word.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            palabras.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4)});
        }
        // The level-5 chapter and PA05 share the fourth level's chapter, PA06 is the fifth's.
        for (const auto &[pos, codigo] :
             {std::pair{"001.001.001.001.002", "PA05"}, std::pair{"001.001.001.001.001.001", "PA06"}}) {
            // Points into palabras, which is not changed after it is filled, so the pointer stays
            // good. If the code stood more than once on the pages, the last one would be taken.
            const Palabra *code = nullptr;
            for (const Palabra &w : palabras)
                if (w.text == QLatin1String(codigo))
                    code = &w;
            ASSERT_TRUE(code) << codigo << "\n" << html.toStdString();
            // The first word of the item's line is its order number, whole and before the code.
            const Palabra *numero = nullptr;
            // A word counts as on the same line when the tops differ by less than 2 units. It must
            // also end at or before the left edge of the code, so a number running into the code
            // is not accepted. The leftmost of the remaining words is kept.
            for (const Palabra &w : palabras)
                if (std::fabs(w.yMin - code->yMin) < 2 && w.xMax <= code->xMin && (!numero || w.xMin < numero->xMin))
                    numero = &w;
            ASSERT_TRUE(numero) << codigo;
            // PA05 has four chapter groups and then 002, since the level-5 chapter takes 001. PA06
            // has five chapter groups and then 001. A number cut by its column, or split into two
            // words, differs from the whole text.
            EXPECT_EQ(numero->text, QLatin1String(pos)) << codigo;
        }
    }
}

// A printed work report names each material by its whole code: two codes of fifteen digits
// that differ only in the last one both print as they are.
TEST(ReportPrint, AWorkReportPrintsEveryMaterialCodeWhole)
{
    Printing p;
    {
        // Work reports are kept in the general database, so no works is opened in this test.
        data::Connection g(p.root.general());
        auto fila = [&](const char *tabla, std::initializer_list<std::pair<const char *, QVariant>> campos) {
            data::Table t(g, QLatin1String(tabla));
            t.open();
            t.append();
            for (const auto &[f, v] : campos)
                t[QLatin1String(f)].setValue(v);
            t.post();
        };
        const QDate dia(2026, 3, 2);
        // The material rows below repeat this report's works, number, budget, type and date. The
        // field names differ between the tables: NUMPART and TIPO here are NUMPARTE and TIPPART
        // there, where TIPO is the kind of the line.
        fila("Partes.dbf", {{"NOBRA", "001/2026"}, {"NUMPART", 1}, {"NUMPRE", "0001"}, {"TIPO", "A"}, {"DATA", dia}});
        // The codes are stored as text, so their leading zeros count among the fifteen characters.
        for (const char *codigo : {"000000000100001", "000000000100002"})
            fila("ParteMaterial.dbf", {{"NUMPARTE", 1}, {"NOBRA", "001/2026"}, {"NUMPRE", "0001"}, {"TIPPART", "A"}, {"DATA", dia},
                                       {"TIPO", "M"}, {"CODMAT", codigo}, {"DESC", "Ladrillo"}, {"CANT", 10.0},
                                       {"PREUFACT", 0.35}});
    }
    const auto fila = reports::BuscaInforme(QStringLiteral("Parte de Trabajo"), 19);
    ASSERT_TRUE(fila);
    // Unlike EjecutaInforme, this path is given a callback that prepares the rows, and no works.
    ASSERT_TRUE(reports::EjecutaInformeListado(*fila, reports::AccionInforme::VistaPrevia, nullptr,
                                               [](TDMGeneral &g, TDMInformes &inf, report::Report &) {
                                                   reports::OpcionesPartes op;
                                                   // Selects the report by its number, without an
                                                   // interval of dates.
                                                   op.numPartes = {1};
                                                   op.carpetaDatos = g.CarpetaObras;
                                                   reports::InformePresupuesto rows =
                                                       reports::PreparaInformePartes(*g.BravonettaGeneral, op);
                                                   // PreparaInformePartes is not given the company's
                                                   // data, so its table is made from the reports module
                                                   // and added under its own name.
                                                   reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
                                                   rows.tablas[emp.name()] = std::move(emp);
                                                   // The data go to the reports module only when
                                                   // complete, the company's table included.
                                                   inf.Informe = std::move(rows);
                                                   return true;
                                               }))
        << p.answers.texts().join(QLatin1Char('\n')).toStdString();
    const QString text = p.pdfText();
    // Cut by one digit, both codes would read 00000000010000 and neither would be found.
    for (const char *codigo : {"000000000100001", "000000000100002"})
        EXPECT_TRUE(text.contains(QLatin1String(codigo))) << codigo << "\n" << text.toStdString();
}
