/*
 * Prints lines through PrintString with one fixed layout, on the printer made by a replaceable
 * factory if there is one.
 */
#include "core/ui/TFrmErrorPrint.h"

#include "core/ui/PimbrelPrint.h"

#include <QPrinter>

namespace core {

namespace {

ErrorPrinterFactory &factory()
{
    // Built on first use, so it exists even when set during static initialisation.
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
    if (factory())
        printer = factory()();
    // The unique_ptr keeps the factory's printer alive during the whole call.
    return PrintString(lines, &font, false, kLeft, kRight, kTop, kBottom, kLinesPerInch, {}, {}, printer.get());
}

} // namespace core
