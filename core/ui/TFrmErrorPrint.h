#pragma once
// Printing of an error file's lines, shared by the error dialog and the error-file
// viewer: the given font, margins of 0.75 inch left, 0.5 right, 0.75 top and 1.0
// bottom, 6 lines per inch, no header or footer.

#include <QFont>
#include <QPrinter>
#include <QStringList>
#include <functional>
#include <memory>

namespace core {

// Prints `lines` on the default printer (or the one the factory gives) and returns
// the number of pages. Throws core::Error when there is no printer or the margins
// leave no room.
int printErrorLines(const QStringList &lines, const QFont &font);

// Where printErrorLines prints; tests point it at a PDF file. Null: the default
// printer. Returns the previous factory.
using ErrorPrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
ErrorPrinterFactory setErrorPrinterFactory(ErrorPrinterFactory factory);

} // namespace core
