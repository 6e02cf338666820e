/*
 * Lays out a list of text lines on printer pages, or only counts the pages, and searches tree
 * widgets for a node. Printing turns margins in inches into a body rectangle plus the header and
 * footer strips around it, then fills page after page while the handlers allow it. Measuring runs
 * the same loop on a picture, so both modes break pages alike. The two searches share a step that
 * picks the starting top-level node and a walk that applies a match test from there on.
 */
#include "core/ui/PimbrelPrint.h"

#include "core/PimbrelError.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cmath>
#include <memory>

namespace core {

namespace {

const QString kMarginsTooLarge = QStringLiteral(
    "PrintString: the supplied margins are too large, there is no area to print left on the page.");

// Rounds to the nearest dot: 0.5 inches at 600 dpi give 300.
int inchesToDots(int dpi, float inches)
{
    return static_cast<int>(std::lround(static_cast<double>(dpi) * inches));
}

} // namespace

int PrintString(const QStringList &lines, const QFont *font, bool measureOnly, float leftMargin,
                float rightMargin, float topMargin, float bottomMargin, float linesPerInch,
                const PrintPageHandler &header, const PrintPageHandler &footer, QPrinter *printer)
{
    if (!font)
        throw ArgumentError(QStringLiteral("PrintString: requires a valid aFont parameter!"));
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(linesPerInch > 0))
        throw ArgumentError(
            QStringLiteral("PrintString: el número de líneas por pulgada debe ser mayor que cero."));

    // Owns the default printer for the length of the call; a printer passed in stays the caller's.
    std::unique_ptr<QPrinter> ownPrinter;
    if (!printer) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            throw Refusal(QStringLiteral("No hay ninguna impresora predeterminada instalada."));
        ownPrinter = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        printer = ownPrinter.get();
    }
    printer->setFullPage(false);

    // Device pixels of the sheet and of the printable part of it; the painter's origin
    // is the printable part's corner.
    const int dpiX = printer->logicalDpiX();
    const int dpiY = printer->logicalDpiY();
    const QRect paper = printer->paperRect(QPrinter::DevicePixel).toRect();
    const QRect printable = printer->pageRect(QPrinter::DevicePixel).toRect();
    const int offsetX = printable.left() - paper.left();
    const int offsetY = printable.top() - paper.top();

    // Margins count from the paper's edge, but nothing can start inside the strip the device
    // cannot print. With 600 dpi, a margin of 0.1 inches (60 dots) and an unprintable strip of 100
    // dots, left becomes 100.
    const int left = std::max(inchesToDots(dpiX, leftMargin), offsetX);
    const int top = std::max(inchesToDots(dpiY, topMargin), offsetY);
    const int right = std::min(paper.width() - inchesToDots(dpiX, rightMargin), printable.width() + offsetX);
    const int bottom = std::min(paper.height() - inchesToDots(dpiY, bottomMargin), printable.height() + offsetY);
    if (left >= right || top >= bottom)
        throw Error(kMarginsTooLarge);
    // Moves from paper coordinates to the painter's by taking off the unprintable strip; in the
    // example above the body then starts at x = 0.
    const QRect area(left - offsetX, top - offsetY, right - left, bottom - top);
    // The strip above the body has no height when the top margin does not exceed the unprintable
    // edge; the footer strip behaves likewise at the bottom.
    const QRect headerArea(area.left(), 0, area.width(), area.top());
    const QRect footerArea(area.left(), area.top() + area.height(), area.width(),
                           printable.height() - (area.top() + area.height()));

    // At 600 dpi and 6 lines per inch this is 100 dots. The minimum of 1 keeps the lines of a page
    // from all landing on the same y when linesPerInch is huge.
    const int lineHeight = std::max(1, static_cast<int>(std::lround(dpiY / linesPerInch)));
    const QFontMetrics metrics(*font, printer);
    const int textHeight = metrics.height();
    // The lowest y at which a whole line still fits. A body from 100 with height 1000 and text
    // height 90 gives 1010, so a line height of 100 places ten lines, at 100 to 1000.
    const int lastTop = area.top() + area.height() - textHeight;
    // A page that cannot take a single line would make the job endless.
    if (lastTop < area.top() && !lines.isEmpty())
        throw Error(kMarginsTooLarge);
    // Leaves before any painter begins: no job starts and no handler is called, though the
    // arguments and margins have been checked by now.
    if (lines.isEmpty())
        return 0;

    // Measuring draws on a throw-away picture so the printer never starts a job.
    QPicture scratch;
    QPainter painter;
    if (!(measureOnly ? painter.begin(&scratch) : painter.begin(printer)))
        throw Error(QStringLiteral("No se puede iniciar la impresión en %1").arg(printer->printerName()));

    bool goOn = true;
    int page = 1;
    qsizetype next = 0;
    try {
        while (next < lines.size() && goOn) {
            if (header)
                header(painter, page, headerArea, goOn);
            // Set again on each page, after the header, because the handler draws with the same
            // painter and may have changed its font.
            painter.setFont(*font);
            if (goOn) {
                for (int y = area.top(); next < lines.size() && y <= lastTop; y += lineHeight)
                    painter.drawText(area.left(), y + metrics.ascent(), lines.at(next++));
                if (footer)
                    footer(painter, page, footerArea, goOn);
            }
            // A new page is begun only while lines remain, so no blank sheet follows the last one
            // and page ends as the total.
            if (next < lines.size() && goOn) {
                ++page;
                if (!measureOnly)
                    printer->newPage();
            }
        }
    } catch (...) {
        goOn = false;
        // Aborts before the painter ends, since ending it would complete the job; the handler's
        // exception then goes on to the caller.
        if (!measureOnly)
            printer->abort();
        painter.end();
        throw;
    }

    if (goOn || measureOnly) {
        painter.end();
        return goOn ? page : 0;
    }
    // Stopped by a handler: nothing is to come out. A file target that cannot abort is
    // removed once closed.
    const bool aborted = printer->abort();
    painter.end();
    if (!aborted && printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        QFile::remove(printer->outputFileName());
    return 0;
}

namespace {

// Only top-level texts are compared with the prefix, case-sensitively; an absent or empty tree
// gives no start.
QTreeWidgetItem *searchStart(QTreeWidget *tree, const QString &prefix)
{
    if (!tree || tree->topLevelItemCount() == 0)
        return nullptr;
    if (prefix.isEmpty())
        return tree->topLevelItem(0);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0).startsWith(prefix))
            return tree->topLevelItem(i);
    return nullptr;
}

// The walk tests the start itself, then its descendants, and runs on into the later top-level
// nodes, so a match may lie outside the branch that has the prefix.
template <typename Match>
QTreeWidgetItem *searchFrom(QTreeWidgetItem *start, Match match)
{
    if (!start)
        return nullptr;
    for (QTreeWidgetItemIterator it(start); *it; ++it)
        if (match(*it))
            return *it;
    return nullptr;
}

} // namespace

QTreeWidgetItem *FindTreeNode(QTreeWidget *tree, const QString &key, const QString &prefix)
{
    static const QString separator = QStringLiteral(" - ");
    return searchFrom(searchStart(tree, prefix), [&](QTreeWidgetItem *item) {
        const QString text = item->text(0);
        if (text == key)
            return true;
        // Only the first separator counts: "A - B - C" matches the key "A" but not "A - B".
        const int cut = text.indexOf(separator);
        return cut >= 0 && text.left(cut).trimmed() == key;
    });
}

QTreeWidgetItem *FindTreeNodeByState(QTreeWidget *tree, int stateIndex, const QString &prefix)
{
    if (!tree)
        return nullptr;
    // Large trees would repaint while the search walks them.
    const bool wasEnabled = tree->updatesEnabled();
    tree->setUpdatesEnabled(false);
    // Puts back the former setting on every way out, rather than switching updates on for a caller
    // that had them off.
    struct Restore {
        QTreeWidget *tree;
        bool enabled;
        ~Restore() { tree->setUpdatesEnabled(enabled); }
    } restore{tree, wasEnabled};
    return searchFrom(searchStart(tree, prefix), [&](QTreeWidgetItem *item) {
        const QVariant state = item->data(0, TreeStateIndexRole);
        // A node without the role would convert to 0 and pass for state index 0, hence the
        // validity test.
        return state.isValid() && state.toInt() == stateIndex;
    });
}

} // namespace core
