// What happens to prepared pages: printing order and copies, exports, saved prepared
// reports, templates on disk and the designer's save path.
#include "support/Screenshot.h"
#include "ReportFixture.h"
#include "support/QtPrinters.h"

#include "report/ReportDesigner.h"
#include "report/ReportError.h"
#include "report/ReportExport.h"
#include "report/ReportPreview.h"
#include "report/VariablesEditor.h"
#include "widgets/MessageBox.h"
#include "widgets/ScreenRoom.h"
#include "platform/CheckedSaveFile.h"

#include <QAction>
#include <QDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace report;
using namespace fixture;

namespace {

// Joins the pages into one list for outputs that are checked as a single text, without regard to
// where pages break.
QStringList allLines()
{
    QStringList lines;
    for (const QStringList &p : Listing::expectedPages())
        lines += p;
    return lines;
}

// A file that can't be opened reads as empty, so a missing output shows up as a failed comparison
// in the caller.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

TEST(ReportPrint, CopyOrderCollatedAndNot)
{
    // The page numbers passed in count from 1 and the result holds indexes from 0. A last page of
    // 0 means up to the end, so 1 to 0 over three pages selects all of them.
    EXPECT_EQ(Report::printOrder(3, 1, 0, true, 2), (QList<int>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(Report::printOrder(3, 1, 0, false, 2), (QList<int>{0, 0, 1, 1, 2, 2}));
    // The range is clipped to the prepared pages.
    EXPECT_EQ(Report::printOrder(3, 2, 9, true, 1), (QList<int>{1, 2}));
    // A first page below 1 is raised to 1 and a copy count of 0 is taken as one copy, which leaves
    // just index 0.
    EXPECT_EQ(Report::printOrder(3, -4, 1, false, 0), (QList<int>{0}));
    EXPECT_TRUE(Report::printOrder(0, 1, 0, true, 2).isEmpty());
}

TEST(ReportPrint, PrintsPagesRepeatedWithProgressJobTitleAndCopyVariable)
{
    QTemporaryDir dir;
    Listing l;
    ASSERT_TRUE(l.report.prepare());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("copias.pdf")));
    // Set to a value the job must override: the report repeats the pages itself, so a printer that
    // kept its own count would multiply them again. It is expected to be 1 afterwards.
    printer.setCopyCount(5);
    QList<int> progress;
    l.report.onProgress = [&](int p) { progress.append(p); };
    // The copy variable does not exist until a job creates it, and it keeps the number of the last
    // copy once the job is over.
    EXPECT_EQ(l.report.findVariable(QStringLiteral("CPY")), -1);
    ASSERT_TRUE(l.report.printPrepared(printer, 1, 0, false, 2));
    // Three pages twice make six sheets, and progress is the whole percentage after each: 100 / 6
    // gives 16, 200 / 6 gives 33, and so on to 100.
    EXPECT_EQ(progress, (QList<int>{16, 33, 50, 66, 83, 100}));
    EXPECT_EQ(printer.docName(), QStringLiteral("Informe: Historico"));
    EXPECT_EQ(printer.copyCount(), 1);
    EXPECT_EQ(l.report.variableValue(QStringLiteral("CPY")), QStringLiteral("2"));

    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(dir.filePath(QStringLiteral("copias.pdf"))), QPdfDocument::Error::None);
    ASSERT_EQ(pdf.pageCount(), 6);
    // Uncollated copies put both prints of page 1 before page 2, so the first two sheets carry the
    // same footer.
    EXPECT_TRUE(pdf.getAllText(0).text().contains(QStringLiteral("Página 1 de 3")));
    EXPECT_TRUE(pdf.getAllText(1).text().contains(QStringLiteral("Página 1 de 3")));
    EXPECT_TRUE(pdf.getAllText(2).text().contains(QStringLiteral("Página 2 de 3")));
}

TEST(ReportPrint, StopFlagEndsTheJob)
{
    QTemporaryDir dir;
    Listing l;
    ASSERT_TRUE(l.report.prepare());
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("parado.pdf")));
    int pages = 0;
    // The stop is requested from inside the progress call of the second of six sheets. No further
    // call may follow, and printPrepared() reports the broken job by returning false.
    l.report.onProgress = [&](int) {
        if (++pages == 2)
            l.report.stop();
    };
    EXPECT_FALSE(l.report.printPrepared(printer, 1, 0, true, 2));
    EXPECT_EQ(pages, 2);
}

TEST(ReportExport, PdfOpensInAPdfReaderWithTheText)
{
    QTemporaryDir dir;
    Listing l;
    ASSERT_TRUE(l.report.prepare());
    const QString path = dir.filePath(QStringLiteral("Historico.pdf"));
    exportPdf(l.report.prepared(), path);
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    ASSERT_EQ(pdf.pageCount(), 3);
    const QList<QStringList> expected = Listing::expectedPages();
    for (int p = 0; p < 3; ++p) {
        // Text taken from a PDF can come back with line breaks and runs of spaces of its own;
        // simplified() turns each run into one space so that the expected lines can be found.
        const QString text = pdf.getAllText(p).text().simplified();
        for (const QString &line : expected[p])
            EXPECT_TRUE(text.contains(line)) << "page " << p + 1 << ": " << line.toStdString() << " in " << text.toStdString();
    }
}

TEST(ReportExport, RtfHtmlAndTextHoldTheSameText)
{
    QTemporaryDir dir;
    Listing l;
    ASSERT_TRUE(l.report.prepare());
    ReportPreview preview(&l.report);
    // exportTo() chooses the format from the file extension, which is why an unsupported one, such
    // as .doc at the end of this test, has to throw.
    const QString txt = dir.filePath(QStringLiteral("h.txt")), html = dir.filePath(QStringLiteral("h.html")), rtf = dir.filePath(QStringLiteral("h.rtf"));
    preview.exportTo(txt);
    preview.exportTo(html);
    preview.exportTo(rtf);
    const QString text = QString::fromUtf8(readAll(txt));
    const QString page = QString::fromUtf8(readAll(html));
    const QByteArray rtfBytes = readAll(rtf);
    // Form feeds separate the pages, so three pages hold two; none follows the last page.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 2);
    for (const QString &line : allLines())
        EXPECT_TRUE(text.contains(line + QLatin1Char('\n'))) << line.toStdString();
    for (const char *piece : {"LISTADO DE OBRAS", "Total obra 1.000,00", "P5 25,25", "P&#225;gina 1 de 3"}) {
        const QString s = QString::fromUtf8(piece);
        // The piece with an entity is looked up as the plain accented text, so the page must hold
        // the letter itself, in UTF-8.
        EXPECT_TRUE(page.contains(s.contains(QLatin1Char('&')) ? QStringLiteral("Página 1 de 3") : s)) << piece;
    }
    EXPECT_TRUE(rtfBytes.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtfBytes.contains("Total general 1.375,75 en 3 obras"));
    EXPECT_TRUE(rtfBytes.contains("P\\u225?gina 3 de 3"));
    // Any control word that begins with \page would be counted too, so the export must hold just
    // the two breaks between its three pages.
    EXPECT_EQ(rtfBytes.count("\\page"), 2);
    EXPECT_THROW(preview.exportTo(dir.filePath(QStringLiteral("h.doc"))), ReportError);
}

TEST(ReportExport, SavedPreparedReportLoadsBackAsFromFile)
{
    QTemporaryDir dir;
    Listing l;
    ASSERT_TRUE(l.report.prepare());
    const QString path = dir.filePath(QStringLiteral("h.frp"));
    l.report.prepared().save(path);
    const PreparedReport back = PreparedReport::load(path);
    // The flag tells a report read from disk from one prepared in memory; the pages themselves
    // must match line for line.
    EXPECT_TRUE(back.fromFile);
    EXPECT_EQ(back.title, QStringLiteral("Historico"));
    EXPECT_EQ(pageTexts(back), Listing::expectedPages());
    QFile bad(dir.filePath(QStringLiteral("malo.frp")));
    bad.open(QIODevice::WriteOnly);
    bad.write("no es un informe");
    // Closing writes out the buffered bytes, so load() meets the wrong content and not an empty
    // file.
    bad.close();
    EXPECT_THROW(PreparedReport::load(bad.fileName()), ReportError);
}

TEST(ReportTemplateFile, DesignerSaveLoadsBackAndPreparesIdentically)
{
    QTemporaryDir dir;
    Listing l;
    ReportTemplate t = l.report.reportTemplate();
    t.categories = {QStringLiteral("Cabecera")};
    // The value mixes angle brackets, an ampersand, both kinds of quote and accents, the
    // characters most easily damaged when written as markup.
    t.variables = {Variable{QStringLiteral("TITULO"), QStringLiteral("Cabecera"), VariableKind::Expression, QStringLiteral("'Año <2024> & \"cía\"'")}};
    t.bands[0].objects[0].fillColor = QColor(200, 220, 255);
    t.bands[0].objects[0].frameSides = FrameLeft | FrameBottom;
    t.bands[0].objects[0].rotation = 90;
    l.report.setTemplate(t);
    ASSERT_TRUE(l.report.prepare());
    const QList<QStringList> before = pageTexts(l.report.prepared());

    const QString path = dir.filePath(QStringLiteral("Historico.frf"));
    {
        // The designer works on the report that already has the altered template, and saveAs()
        // must write that template without any edit having been made.
        ReportDesigner designer(&l.report, DesignOptions{});
        designer.saveAs(path);
        EXPECT_TRUE(designer.saved());
    }
    // A second fixture supplies tables with the same names, which the bands of the loaded template
    // need in order to prepare.
    Listing again;
    again.report.loadFromFile(path);
    EXPECT_EQ(again.report.title(), QStringLiteral("Historico"));
    EXPECT_TRUE(again.report.reportTemplate() == t);
    // Variable names are found whatever their case, and the value comes back as the expression was
    // typed, quotes included, not evaluated.
    EXPECT_EQ(again.report.variableValue(QStringLiteral("titulo")), QStringLiteral("'Año <2024> & \"cía\"'"));
    ASSERT_TRUE(again.report.prepare());
    EXPECT_EQ(pageTexts(again.report.prepared()), before);
}

TEST(ReportTemplateFile, ForeignOrNewerFilesAreRefused)
{
    QTemporaryDir dir;
    // The QFile is destroyed, and so flushed and closed, when the lambda returns; the path it
    // gives can be loaded at once.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    };
    Report r;
    try {
        // The literal is split because F is a hex digit and would be drawn into the first escape.
        // In the same way \x00b is one byte, which brings the count to 12. The length is given
        // since the bytes include a zero, where a plain C string would end.
        r.loadFromFile(write(QStringLiteral("Recibo Anticipo.frf"), QByteArray("\x17" "FRF\x02\x00\x00binary", 12)));
        FAIL() << "a foreign file loaded";
    } catch (const ReportError &e) {
        // The message shows the file name without its directory.
        EXPECT_EQ(e.message(), QStringLiteral("El fichero \"Recibo Anticipo.frf\" no es una plantilla de informe de Bravonetta."));
    }
    // The root element is the right one here, so it is the version that must be refused; the next
    // file has an accepted version but a band type that does not exist.
    EXPECT_THROW(r.loadFromFile(write(QStringLiteral("nueva.frf"), "<BravonettaReport version=\"9\"/>")), ReportError);
    EXPECT_THROW(r.loadFromFile(write(QStringLiteral("rota.frf"), "<BravonettaReport version=\"1\"><Band type=\"Nada\"/></BravonettaReport>")), ReportError);
    EXPECT_THROW(r.loadFromFile(dir.filePath(QStringLiteral("no-existe.frf"))), ReportError);
}

TEST(ReportDesignerTest, RefusedInWarehouseModeOrWithoutPrintRight)
{
    Report r;
    // Either condition is enough by itself: the first flag set, or the second one clear.
    EXPECT_FALSE(r.design(DesignOptions{true, true, {}}));
    EXPECT_FALSE(r.design(DesignOptions{false, false, {}}));
}

TEST(ReportDesignerTest, OffersOnlyTheGivenDatasetsSortedWithSpecialValuesLast)
{
    Listing l;
    // This table is neither in the options nor added to the report, so asking for its fields must
    // give an empty list and not an error.
    MemoryDataset general(QStringLiteral("frGeneral"), {QStringLiteral("X")});
    DesignOptions options;
    // Given out of order on purpose, since the names must come back sorted. Field lookup ignores
    // the case of the table name.
    options.datasets = {&l.partidas, &l.obras, &l.lineas};
    ReportDesigner designer(&l.report, options);
    EXPECT_EQ(designer.datasetNames(), (QStringList{"frLineas", "frObras", "frPartidas"}));
    EXPECT_EQ(designer.fieldsOf(QStringLiteral("frobras")), (QStringList{"CODIGO", "NOMBRE", "ZONA"}));
    EXPECT_TRUE(designer.fieldsOf(QStringLiteral("frGeneral")).isEmpty());
    EXPECT_TRUE(ReportDesigner::specialValueNames().contains(QStringLiteral("TOTALPAGES")));
}

TEST(ReportDesignerTest, EditsBandsAndObjectsWithKeyboardOperations)
{
    Report r;
    ReportDesigner designer(&r, DesignOptions{});
    designer.addBand(BandType::Data);
    designer.addBand(BandType::DataFooter);
    // Taken by reference, so the edits that follow are seen through `t` without asking the
    // designer again.
    ReportTemplate &t = designer.workingTemplate();
    ASSERT_EQ(t.bands.size(), 2);
    // A new footer is tied to the data band already there, with no name typed by the user.
    EXPECT_EQ(t.bands[1].dataBand, t.bands[0].name);
    designer.addObject(ObjectType::Text);
    designer.moveSelection(3, 1.5);
    designer.resizeSelection(-10, 2);
    // The object went into the band added last, index 1. This reference points into the band's
    // list and must not be used after deleteSelection().
    const ReportObject &o = t.bands[1].objects[0];
    // The new object starts at the origin, 40 wide and 5 high: moving adds 3 and 1.5, resizing
    // gives 40 - 10 = 30 and 5 + 2 = 7.
    EXPECT_EQ(o.rect, QRectF(3, 1.5, 30, 7));
    // Once the object is gone the selection falls back to its band, so a second deletion removes
    // the band.
    designer.deleteSelection();
    EXPECT_TRUE(t.bands[1].objects.isEmpty());
    designer.deleteSelection(); // the band itself
    EXPECT_EQ(t.bands.size(), 1);
}

TEST(ReportDesignerTest, VariableCategories)
{
    ReportTemplate t;
    VariablesEditor editor(t);
    EXPECT_FALSE(editor.addVariable(QStringLiteral("SUELTA"))); // needs a category
    editor.addCategory(QStringLiteral("Obra"));
    ASSERT_TRUE(editor.addVariable(QStringLiteral("NIVEL")));
    ASSERT_TRUE(editor.addVariable(QStringLiteral("INDEX"))); // selected variable: same category
    EXPECT_EQ(editor.result().variables.size(), 2);
    EXPECT_EQ(editor.result().variables[1].category, QStringLiteral("Obra"));
    EXPECT_EQ(VariablesEditor::variablePromptCaption(QStringLiteral("Obra")), QStringLiteral("Nombre de Variable de Categoría Obra"));
    EXPECT_EQ(VariablesEditor::variablePromptLabel(QStringLiteral("Obra")), QStringLiteral("Variable de Categoría Obra :"));

    // With the category itself selected, deletion covers its variables too and must ask first.
    editor.tree()->setCurrentItem(editor.tree()->topLevelItem(0));
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    // The answer is queued before the call because the question is asked and answered inside
    // deleteSelected().
    prompt.answer(data::Answer::No);
    editor.deleteSelected();
    ASSERT_EQ(prompt.texts(), (QStringList{"La categoría Seleccionada tiene variables Asociadas\n¿ Desea Eliminar la categoría ?"}));
    EXPECT_EQ(editor.result().categories.size(), 1);
    prompt.answer(data::Answer::Yes);
    // The category is selected again so that the second deletion does not depend on what the
    // refused one left selected.
    editor.tree()->setCurrentItem(editor.tree()->topLevelItem(0));
    editor.deleteSelected();
    EXPECT_TRUE(editor.result().categories.isEmpty());
    EXPECT_TRUE(editor.result().variables.isEmpty());
}

namespace {
// The preview is created inside showPreview(), so the tests have no pointer to it and look for a
// visible one among the top-level windows. Null means none is on screen.
ReportPreview *openPreview()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<ReportPreview *>(w); p && p->isVisible())
            return p;
    return nullptr;
}

bool actionEnabled(ReportPreview *p, const QString &text)
{
    for (QAction *a : p->findChildren<QAction *>())
        if (a->text() == text)
            return a->isEnabled();
    // A missing action would otherwise return false and satisfy the checks that expect a disabled
    // one.
    ADD_FAILURE() << "no action " << text.toStdString();
    return false;
}

// Runs the preview's command of that name, as its tool bar button does.
void trigger(ReportPreview *p, const QString &text)
{
    for (QAction *a : p->findChildren<QAction *>())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    ADD_FAILURE() << "no action " << text.toStdString();
}
} // namespace

// The preview opens on the first page while the others are prepared; printing and exports
// wait for the last page; closing it early stops the preparation.
TEST(ReportPreviewTest, ShowsTheFirstPageWhileTheRestArePrepared)
{
    Listing l;
    QList<int> shownCounts;
    bool finished = false;
    // Called during preparation with the number of pages ready so far, while showPreview() has yet
    // to return.
    l.report.onPagesReady = [&](int ready) {
        ReportPreview *p = openPreview();
        if (ready == 1) {
            EXPECT_FALSE(p); // shown right after the first page
            return;
        }
        ASSERT_TRUE(p);
        shownCounts.append(p->pageCount());
        EXPECT_EQ(p->currentPage(), 1);
        // Checked with three pages ready as well: the commands stay disabled until the preparation
        // has ended, not just until the last page arrives.
        EXPECT_FALSE(actionEnabled(p, QStringLiteral("Imprimir")));
        EXPECT_FALSE(actionEnabled(p, QStringLiteral("PDF")));
    };
    // Once every page is there the preview waits for the user.
    l.report.onEndDoc = [&] {
        // The checks are put off to the next turn of the event loop, when the end-of-document call
        // has returned and the preview has had the chance to enable its commands.
        QTimer::singleShot(0, [&finished] {
            ReportPreview *done = openPreview();
            ASSERT_TRUE(done);
            EXPECT_EQ(done->pageCount(), 3);
            EXPECT_TRUE(actionEnabled(done, QStringLiteral("Imprimir")));
            EXPECT_TRUE(actionEnabled(done, QStringLiteral("Exportar")));
            // The page arrows go where their tips say, and stop at either end.
            const std::pair<const char *, int> steps[] = {{">|", 3}, {">", 3}, {"<", 2}, {"|<", 1}, {"<", 1}, {">", 2}};
            for (const auto &[arrow, page] : steps) {
                trigger(done, QString::fromLatin1(arrow));
                EXPECT_EQ(done->currentPage(), page) << arrow;
            }
            done->setCurrentPage(3);
            EXPECT_EQ(done->currentPage(), 3);
            finished = true;
            // showPreview() returns when the window closes. Its result is true even though the
            // window was rejected, because the preparation had been completed.
            done->reject();
        });
    };
    EXPECT_TRUE(l.report.showPreview());
    EXPECT_TRUE(finished);
    EXPECT_EQ(shownCounts, (QList<int>{2, 3}));
    // The second run is cut short, and the checks for a complete report must not be left attached
    // to it.
    l.report.onEndDoc = nullptr;

    // Closed on its first page: the rest is never prepared.
    int calls = 0;
    // The first call comes before the window exists, so nothing is closed; the second finds it and
    // rejects it. A third call would mean that preparation went on, hence the count of 2.
    l.report.onPagesReady = [&](int) {
        ++calls;
        if (ReportPreview *p = openPreview())
            p->reject();
    };
    EXPECT_FALSE(l.report.showPreview());
    EXPECT_TRUE(l.report.stopped());
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(openPreview());
}

TEST(ReportDesignerTest, TheDesignerFitsTheScreenItOpensOn)
{
    Listing l;
    ReportDesigner designer(&l.report, DesignOptions{});
    designer.show();
    // Lets the pending show and layout events run, so that the sizes measured are the final ones.
    QApplication::processEvents();
    const QSize room = ScreenRoom(&designer);
    EXPECT_LE(designer.width(), room.width());
    EXPECT_LE(designer.height(), room.height());
    // A fixed ceiling on top of the screen's own room, and with the window frame included, so a
    // large test screen can't hide a window that is too tall.
    EXPECT_LE(designer.frameGeometry().height(), 768);
    bvtest::Screenshot(designer, QStringLiteral("report_designer"));
}

// Every file the report module saves — a template, a prepared report, and each export — on a
// disk that refuses one stage of the save (a write, the data reaching the disk, the rename):
// the save raises an error that says why, and the old file stays as it was.
TEST(ReportExport, EverySaveThatFailsKeepsTheOldFileAndSaysSo)
{
    Listing l;
    ASSERT_TRUE(l.report.prepare());
    // Each entry pairs a label for the failure trace with one way of saving. The report is
    // prepared once and shared by all 18 cases, six saves by three stages.
    const std::vector<std::pair<const char *, std::function<void(const QString &)>>> saves = {
        {"plantilla", [&](const QString &path) { l.report.reportTemplate().save(path); }},
        {"informe preparado", [&](const QString &path) { l.report.prepared().save(path); }},
        {"PDF", [&](const QString &path) { exportPdf(l.report.prepared(), path); }},
        {"HTML", [&](const QString &path) { exportHtml(l.report.prepared(), path); }},
        {"RTF", [&](const QString &path) { exportRtf(l.report.prepared(), path); }},
        {"texto", [&](const QString &path) { exportText(l.report.prepared(), path); }},
    };
    const std::pair<const char *, int> stages[] = {{"write", ENOSPC}, {"sync", EIO}, {"rename", EACCES}};
    for (const auto &[name, save] : saves) {
        for (const auto &[stage, error] : stages) {
            SCOPED_TRACE(std::string(name) + ", " + stage);
            // A fresh directory for each case keeps anything left by one failure out of the
            // listing checked for the next.
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("Historico.out"));
            {
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("la versión anterior, entera");
            }
            // The probe is shared by every save in the process: it is given the path and the
            // stage, and a result other than 0 is the error to simulate. `stage` and `error` are
            // captured with initializers because C++17 does not let a lambda capture structured
            // bindings directly.
            platform::CheckedSaveFile::setFailureProbe(
                [path, stage = stage, error = error](const QString &p, const char *s) {
                    return p == path && std::strcmp(s, stage) == 0 ? error : 0;
                });
            // Stays empty if the save does not throw, so a failure that goes unreported fails the
            // text check below.
            QString told;
            try {
                save(path);
            } catch (const ReportError &e) {
                told = e.message();
            }
            // Removed before the checks so that no later save in the test program meets the
            // simulated error.
            platform::CheckedSaveFile::setFailureProbe({});
            EXPECT_TRUE(told.contains(QStringLiteral("el fichero anterior se conserva sin cambios"))) << told.toStdString();
            EXPECT_EQ(readAll(path), QByteArray("la versión anterior, entera"));
            // Hidden files are listed too, so a temporary file left behind under a dotted name
            // would be noticed.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Historico.out")});
        }
    }
}
