// Printing text lines page by page (to PDF) and searching the budget trees.
#include "core/PimbrelError.h"
#include "core/ui/PimbrelPrint.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace core;

namespace {

// The error dialog's layout: 0.75, 0.5, 0.75 and 1.0 inches, six lines per inch.
constexpr float kLeft = 0.75f, kRight = 0.5f, kTop = 0.75f, kBottom = 1.0f, kLpi = 6.0f;

// The numbers are filled to four digits so that no line is contained in another: without the
// zeros, a search for "Linea 1" would also find "Linea 10".
QStringList numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Linea %1 del fichero de error").arg(i, 4, 10, QLatin1Char('0'));
    return lines;
}

// Waits up to 30 seconds. A program that cannot be started gives empty output, not an error.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Relies on the external tool pdfinfo. Without it, or without a page count in its output, the
// result is -1, which matches no expected number.
int pdfPages(const QString &path)
{
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run("pdfinfo", {path}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The same page is given as first and last, so the text of one page comes back; the final "-"
// sends it to standard output.
QString pdfPageText(const QString &path, int page)
{
    return run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout", path, "-"});
}

// Each instance prints into its own new folder, so whether the file exists tells whether that job
// printed. The order of the members matters: path is made from dir, and the folder is removed
// last, after the printer is gone.
struct PdfPrinter {
    QTemporaryDir dir;
    QString path = dir.filePath("salida.pdf");
    QPrinter printer{QPrinter::HighResolution};
    PdfPrinter()
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
    }
};

// The third argument of PrintString asks for the page count alone. Each measure also checks that
// no file was written.
int measure(int lineCount, const QFont &font)
{
    PdfPrinter p;
    const int pages = PrintString(numberedLines(lineCount), &font, true, kLeft, kRight, kTop, kBottom, kLpi,
                                  {}, {}, &p.printer);
    EXPECT_FALSE(QFile::exists(p.path)) << "measuring must not print";
    return pages;
}

} // namespace

TEST(PimbrelPrint, PagesFollowTheLinesPerInch)
{
    const QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    // Lines that fit on one page: A4 is 11.69 inches, 1.75 go to margins, 6 lines an inch.
    int perPage = 1;
    // Adds one line at a time until a second page is needed, so the rest of the test does not
    // depend on the exact metrics of the font or printer.
    while (measure(perPage + 1, font) == 1)
        ++perPage;
    // 11.69 - 1.75 = 9.94 inches at six lines an inch make about 59.6 lines. The range leaves some
    // play for rounding.
    EXPECT_GE(perPage, 55);
    EXPECT_LE(perPage, 60);
    // Exactly two full pages must not open an empty third one; a single line more must.
    EXPECT_EQ(measure(2 * perPage, font), 2);
    EXPECT_EQ(measure(2 * perPage + 1, font), 3);

    PdfPrinter p;
    const QStringList lines = numberedLines(2 * perPage + 1);
    EXPECT_EQ(PrintString(lines, &font, false, kLeft, kRight, kTop, kBottom, kLpi, {}, {}, &p.printer), 3);
    ASSERT_TRUE(QFile::exists(p.path));
    EXPECT_EQ(pdfPages(p.path), 3);
    // The break falls where the measure said it would.
    const QString second = pdfPageText(p.path, 2);
    // The list counts from 0, so at(perPage - 1) is the last line of page 1 and at(perPage) opens
    // page 2. With 59 lines a page these are Linea 0059 and Linea 0060, and page 2 ends with Linea
    // 0118.
    EXPECT_FALSE(second.contains(lines.at(perPage - 1)));
    EXPECT_TRUE(second.contains(lines.at(perPage)));
    EXPECT_TRUE(second.contains(lines.at(2 * perPage - 1)));
    EXPECT_TRUE(pdfPageText(p.path, 3).contains(lines.last()));
}

TEST(PimbrelPrint, HeaderAndFooterHandlers)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    PdfPrinter p;
    std::vector<int> headerPages, footerPages;
    QRect headerArea, footerArea;
    // The handlers store the area on each page, so the checks below see the one of the last page.
    // The unnamed bool is the flag that can stop the job; left alone, printing goes on.
    const auto header = [&](QPainter &canvas, int page, const QRect &area, bool &) {
        headerPages.push_back(page);
        headerArea = area;
        canvas.setFont(QFont(QStringLiteral("DejaVu Sans"), 14)); // the lines get their font back
        canvas.drawText(area, Qt::AlignBottom | Qt::AlignLeft, QStringLiteral("Cabecera %1").arg(page));
    };
    const auto footer = [&](QPainter &canvas, int page, const QRect &area, bool &) {
        footerPages.push_back(page);
        footerArea = area;
        canvas.drawText(area, Qt::AlignTop | Qt::AlignRight, QStringLiteral("Página %1").arg(page));
    };
    // At 55 to 60 lines a page, 130 lines need three pages: with 58, they are 58, 58 and 14.
    EXPECT_EQ(PrintString(numberedLines(130), &font, false, kLeft, kRight, kTop, kBottom, kLpi, header, footer,
                          &p.printer),
              3);
    EXPECT_EQ(headerPages, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(footerPages, (std::vector<int>{1, 2, 3}));
    // The header area begins at the very top of the page, and the footer area lies wholly below
    // it.
    EXPECT_EQ(headerArea.top(), 0);
    EXPECT_GT(headerArea.height(), 0);
    EXPECT_GT(footerArea.top(), headerArea.bottom());
    EXPECT_EQ(pdfPages(p.path), 3);
    EXPECT_TRUE(pdfPageText(p.path, 2).contains("Cabecera 2"));
    EXPECT_TRUE(pdfPageText(p.path, 3).contains(QStringLiteral("Página 3")));
}

TEST(PimbrelPrint, AHandlerStopsTheJob)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    // The handlers also run while only measuring, so they can stop that as well, with the same
    // result.
    for (const bool measureOnly : {false, true}) {
        PdfPrinter p;
        int footers = 0;
        const auto footer = [&](QPainter &, int page, const QRect &, bool &goOn) {
            ++footers;
            if (page == 2)
                goOn = false;
        };
        // 300 lines would need at least five pages. Zero stands for a stopped job, as a finished
        // one returns its page count.
        EXPECT_EQ(PrintString(numberedLines(300), &font, measureOnly, kLeft, kRight, kTop, kBottom, kLpi, {},
                              footer, &p.printer),
                  0);
        // The footer of page 2 is the last call: no handler runs for a page after the stop.
        EXPECT_EQ(footers, 2);
        EXPECT_FALSE(QFile::exists(p.path)) << "nothing may come out of a stopped job";
    }
}

TEST(PimbrelPrint, RefusesBeforePrintingAnything)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    PdfPrinter p;
    try {
        // Side margins of 5 + 4 = 9 inches exceed the 8.27 inches of an A4 page.
        PrintString(numberedLines(10), &font, false, 5.0f, 4.0f, kTop, kBottom, kLpi, {}, {}, &p.printer);
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(),
                  "PrintString: the supplied margins are too large, there is no area to print left on the page.");
    }
    // 6 + 6 = 12 inches exceed the height of 11.69. The case after it leaves 11.69 - 11.65 = 0.04
    // inches, while one line takes a sixth of an inch; a loop that moves on to a new page when a
    // line does not fit would never get that line printed.
    EXPECT_THROW(PrintString(numberedLines(10), &font, false, kLeft, kRight, 6.0f, 6.0f, kLpi, {}, {}, &p.printer),
                 Error);
    // Room between the margins, but not for one line of this font: refused, not endless.
    EXPECT_THROW(PrintString(numberedLines(10), &font, false, kLeft, kRight, 5.8f, 5.85f, kLpi, {}, {}, &p.printer),
                 Error);
    try {
        PrintString(numberedLines(10), nullptr, false, kLeft, kRight, kTop, kBottom, kLpi, {}, {}, &p.printer);
        FAIL() << "no error";
    } catch (const ArgumentError &e) {
        EXPECT_EQ(e.message(), "PrintString: requires a valid aFont parameter!");
    }
    // All the refused jobs share this printer, so one check at the end covers them all.
    EXPECT_FALSE(QFile::exists(p.path));
}

namespace {

// 1 - Capítulo 1 / 01 - Movimiento de tierras / 01.01 - Excavación ...
QTreeWidgetItem *node(QTreeWidgetItem *parent, const QString &text, int state)
{
    // The constructor appends the item to its parent, which owns it from then on; the items go
    // away with the tree and must not be deleted here.
    auto *item = new QTreeWidgetItem(parent, {text});
    item->setData(0, TreeStateIndexRole, state);
    return item;
}

} // namespace

TEST(PimbrelTree, FindTreeNode)
{
    QTreeWidget tree;
    EXPECT_EQ(FindTreeNode(&tree, "01", ""), nullptr);
    EXPECT_EQ(FindTreeNodeByState(&tree, 1, ""), nullptr);

    // The top nodes get no state, which the search for state 0 below depends on.
    auto *budget1 = new QTreeWidgetItem(&tree, {"0001 - Presupuesto de obra"});
    auto *ch01 = node(budget1, "01 - Movimiento de tierras", 10);
    auto *item0101 = node(ch01, "01.01  - Excavación", 11);
    auto *plain = node(ch01, "0102", 12);
    auto *budget2 = new QTreeWidgetItem(&tree, {"0002 - Reforma"});
    auto *ch01b = node(budget2, "01 - Demoliciones", 20);
    node(budget2, "01 suelto", 21);

    // The code is the text before " - ". Two nodes have the code 01; the first in tree order wins,
    // and the children of a node come before its next sibling.
    EXPECT_EQ(FindTreeNode(&tree, "01", ""), ch01);
    EXPECT_EQ(FindTreeNode(&tree, "01.01", ""), item0101); // text before " - " is trimmed
    EXPECT_EQ(FindTreeNode(&tree, "0102", ""), plain);
    EXPECT_EQ(FindTreeNode(&tree, "01 suelto", ""), budget2->child(1));
    // A node matches by its code or by its whole text, not by a piece of it. The next line finds a
    // node by whole text although that contains the separator.
    EXPECT_EQ(FindTreeNode(&tree, "01 -", ""), nullptr);
    EXPECT_EQ(FindTreeNode(&tree, "0002 - Reforma", ""), budget2);
    // The third argument is the start of a top node's text. The search begins at that node, so the
    // 01 of the first budget is passed over.
    EXPECT_EQ(FindTreeNode(&tree, "01", "0002"), ch01b);
    EXPECT_EQ(FindTreeNode(&tree, "0102", "0002"), nullptr);   // the search goes on, not back
    EXPECT_EQ(FindTreeNode(&tree, "01", "0009"), nullptr);     // no top node with the prefix

    EXPECT_EQ(FindTreeNodeByState(&tree, 12, ""), plain);
    // The prefix sets only the starting point, not an end: the search begins at budget 0001 and
    // finds state 20 in budget 0002.
    EXPECT_EQ(FindTreeNodeByState(&tree, 20, "0001"), ch01b); // through the rest of the tree
    EXPECT_EQ(FindTreeNodeByState(&tree, 11, "0002"), nullptr);
    // A role that was never set reads as 0 when converted to a number, so without a separate check
    // the top nodes would match here.
    EXPECT_EQ(FindTreeNodeByState(&tree, 0, ""), nullptr); // nodes without a state never match
    // Holds after searches with and without a result; a tree left with updates off would no longer
    // repaint.
    EXPECT_TRUE(tree.updatesEnabled());
}
