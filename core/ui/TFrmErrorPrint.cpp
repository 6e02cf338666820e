#include "core/ui/TFrmErrorPrint.h"

#include "core/PimbrelError.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinterInfo>
#include <cmath>

namespace core {

namespace {

ErrorPrinterFactory &factory()
{
    static ErrorPrinterFactory f;
    return f;
}

constexpr double kLeft = 0.75, kRight = 0.5, kTop = 0.75, kBottom = 1.0, kLinesPerInch = 6.0;

} // namespace

ErrorPrinterFactory setErrorPrinterFactory(ErrorPrinterFactory f)
{
    ErrorPrinterFactory previous = std::move(factory());
    factory() = std::move(f);
    return previous;
}

int printErrorLines(const QStringList &lines, const QFont &font)
{
    std::unique_ptr<QPrinter> printer;
    if (factory()) {
        printer = factory()();
    } else {
        if (QPrinterInfo::defaultPrinter().isNull())
            throw Error(QStringLiteral("No hay ninguna impresora predeterminada instalada."));
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    printer->setFullPage(true);

    const QRect page = printer->pageLayout().fullRectPixels(printer->resolution());
    const QRect printable = printer->pageLayout().paintRectPixels(printer->resolution());
    const int dpiX = printer->logicalDpiX(), dpiY = printer->logicalDpiY();
    const int left = std::max(int(std::lround(dpiX * kLeft)), printable.left());
    const int top = std::max(int(std::lround(dpiY * kTop)), printable.top());
    const int right = std::min(page.width() - int(std::lround(dpiX * kRight)), printable.right());
    const int bottom = std::min(page.height() - int(std::lround(dpiY * kBottom)), printable.bottom());
    if (left >= right || top >= bottom)
        throw Error(QStringLiteral(
            "PrintString: the supplied margins are too large, there is no area to print left on the page."));

    QPainter painter;
    if (!painter.begin(printer.get()))
        throw Error(QStringLiteral("No se puede iniciar la impresión."));
    painter.setFont(QFont(font, printer.get()));
    const int lineHeight = int(std::lround(dpiY / kLinesPerInch));
    const QFontMetrics metrics(painter.font(), printer.get());
    const int textHeight = metrics.boundingRect(QStringLiteral("Äy")).height();

    int pages = 1;
    int y = top;
    for (const QString &line : lines) {
        if (y > bottom - textHeight) {
            printer->newPage();
            ++pages;
            y = top;
        }
        painter.drawText(left, y + metrics.ascent(), line);
        y += lineHeight;
    }
    painter.end();
    return pages;
}

} // namespace core
