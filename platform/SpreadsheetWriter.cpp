/*
 * Builds a one-sheet xlsx workbook in memory with libxlsxwriter and saves it in close(). Each cell
 * writer looks up its style id, hands the value to the library, throws if that is refused and,
 * except for blank cells, records how many characters the column needs. fitColumns() turns those
 * records into widths, so it belongs after the cells and before close(). A writer destroyed
 * without close() deletes its file.
 */
#include "platform/SpreadsheetWriter.h"

#include "platform/SharedLibrary.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <locale.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <xlsxwriter.h>

namespace platform {

namespace {

// The spreadsheet library is opened when the first workbook is written, not at every start.
#define BV_XLSX_ROUTINES(X) \
    X(workbook_new_opt) X(workbook_add_worksheet) X(workbook_add_format) X(workbook_close) \
    X(format_set_num_format) X(format_set_bold) X(format_set_font_size) X(format_set_pattern) \
    X(format_set_bg_color) X(format_set_font_name) X(format_set_font_color) X(format_set_border) \
    X(format_set_border_color) X(worksheet_write_string) X(worksheet_write_number) X(worksheet_write_formula_num) \
    X(worksheet_write_datetime) X(worksheet_write_boolean) X(worksheet_write_blank) X(worksheet_set_column) \
    X(worksheet_set_selection) X(lxw_strerror)

BV_LIBRARY_ROUTINES(Xlsx, BV_XLSX_ROUTINES)

const Xlsx &xlsx()
{
    // Both statics last for the run, so a library that failed to load is not tried again and later
    // calls throw the same error.
    static SharedLibrary library(BV_XLSXWRITER_SONAME);
    static const std::optional<Xlsx> api = platform::bindRoutines<Xlsx>(library);
    if (!api)
        throw std::runtime_error(library.error().toStdString());
    return *api;
}

} // namespace

struct SpreadsheetWriter::Impl {
    QString path;
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    // `formats` and `styles` run in parallel: a style id is the index into both.
    std::vector<lxw_format *> formats;
    std::vector<CellStyle> styles;
    std::map<int, int> widths; // column -> characters
    std::map<int, int> columnStyles;
    // Set when close() hands the workbook to workbook_close, which frees it; the workbook, sheet
    // and format pointers must not be used after that.
    bool closed = false;
};

namespace {

[[noreturn]] void fail(const QString &what, lxw_error err)
{
    throw std::runtime_error(
        QStringLiteral("%1: %2").arg(what, QString::fromUtf8(xlsx().lxw_strerror(err))).toStdString());
}

void check(lxw_error err, const QString &what)
{
    if (err != LXW_NO_ERROR)
        fail(what, err);
}

// The workbook's XML is written with the C library's printf, which follows the program's
// locale: under es_ES a number would go into its cell as "1234567,89", text that spreadsheet
// programs do not read as a number. While the library writes, this thread's numbers are the C
// locale's; the rest of the locale, and every other thread, are left as they are.
class NumerosEnC {
public:
    NumerosEnC()
    {
        // newlocale takes over the copy when it succeeds and leaves it alone when it fails, so the
        // copy is freed here only on failure. If no locale can be made, the thread keeps the one
        // it has.
        if (locale_t actual = duplocale(LC_GLOBAL_LOCALE)) {
            m_c = newlocale(LC_NUMERIC_MASK, "C", actual);
            if (!m_c)
                freelocale(actual);
        }
        if (m_c)
            m_antes = uselocale(m_c);
    }
    ~NumerosEnC()
    {
        if (m_c) {
            // The thread must stop using the locale before it is freed.
            uselocale(m_antes);
            freelocale(m_c);
        }
    }
    NumerosEnC(const NumerosEnC &) = delete;
    NumerosEnC &operator=(const NumerosEnC &) = delete;

private:
    locale_t m_c = nullptr;
    locale_t m_antes = nullptr;
};

QString cellName(int row, int col)
{
    QString letters;
    // Column letters are base 26 without a zero, hence the c - 1. For col 27, c is 28 and gives B,
    // then 1 and gives A; with row 4 the name is AB5.
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

} // namespace

SpreadsheetWriter::SpreadsheetWriter(const QString &path, const QString &sheetName) : d(new Impl)
{
    d->path = path;
    lxw_workbook_options options{};
    // Cells stay in memory until close(), so they can be written in any order and fitColumns() can
    // set widths after them.
    options.constant_memory = LXW_FALSE;
    options.use_zip64 = LXW_TRUE;
    d->workbook = xlsx().workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!d->workbook)
        throw std::runtime_error(QStringLiteral("No se puede crear el libro %1").arg(path).toStdString());
    d->sheet = xlsx().workbook_add_worksheet(d->workbook, sheetName.toUtf8().constData());
    // The destructor does not run for a constructor that throws, so the workbook and its file are
    // cleared here.
    if (!d->sheet) {
        xlsx().workbook_close(d->workbook); // frees it; nothing worth keeping was written
        QFile::remove(path);
        throw std::runtime_error(QStringLiteral("No se puede crear la hoja %1").arg(sheetName).toStdString());
    }
}

SpreadsheetWriter::~SpreadsheetWriter()
{
    if (!d->closed) {
        // Abandoned (an error on the way): free the workbook and leave no file.
        xlsx().workbook_close(d->workbook);
        QFile::remove(d->path);
    }
}

int SpreadsheetWriter::addStyle(const CellStyle &style)
{
    // Reusing an equal style keeps the workbook to one format for each distinct description.
    for (size_t i = 0; i < d->styles.size(); ++i) {
        if (d->styles[i] == style)
            return static_cast<int>(i);
    }
    lxw_format *format = xlsx().workbook_add_format(d->workbook);
    if (!format)
        throw std::runtime_error("No se puede crear un formato del libro");
    if (!style.numberFormat.isEmpty())
        xlsx().format_set_num_format(format, style.numberFormat.toUtf8().constData());
    if (style.bold)
        xlsx().format_set_bold(format);
    if (style.fontSize > 0)
        xlsx().format_set_font_size(format, style.fontSize);
    // 0 is black, a real colour, so only negative values mean none.
    if (style.background >= 0) {
        xlsx().format_set_pattern(format, LXW_PATTERN_SOLID);
        xlsx().format_set_bg_color(format, static_cast<lxw_color_t>(style.background));
    }
    if (!style.fontName.isEmpty())
        xlsx().format_set_font_name(format, style.fontName.toUtf8().constData());
    if (style.fontColor >= 0)
        xlsx().format_set_font_color(format, static_cast<lxw_color_t>(style.fontColor));
    if (style.borderColor >= 0) {
        xlsx().format_set_border(format, LXW_BORDER_THIN);
        xlsx().format_set_border_color(format, static_cast<lxw_color_t>(style.borderColor));
    }
    // Both lists grow together, once the format is complete, so that their indexes stay equal.
    d->formats.push_back(format);
    d->styles.push_back(style);
    return static_cast<int>(d->formats.size() - 1);
}

namespace {

lxw_format *formatOf(const std::vector<lxw_format *> &formats, int style)
{
    // An id out of range, -1 included, gives null, which the library takes as no format.
    return style >= 0 && style < static_cast<int>(formats.size()) ? formats[style] : nullptr;
}

} // namespace

void SpreadsheetWriter::noteWidth(int col, int chars)
{
    int &w = d->widths[col];
    w = std::max(w, chars);
}

void SpreadsheetWriter::writeText(int row, int col, const QString &text, int style)
{
    const QString cut = text.left(maxTextLength);
    check(xlsx().worksheet_write_string(d->sheet, row, col, cut.toUtf8().constData(), formatOf(d->formats, style)),
          QStringLiteral("No se puede escribir la celda %1").arg(cellName(row, col)));
    int longest = 0;
    // The column needs room for the longest line, not for the whole text: "Total\nneto" counts 5.
    for (const QString &line : cut.split(QLatin1Char('\n')))
        longest = std::max(longest, static_cast<int>(line.size()));
    noteWidth(col, longest);
}

void SpreadsheetWriter::writeNumber(int row, int col, double value, int style)
{
    check(xlsx().worksheet_write_number(d->sheet, row, col, value, formatOf(d->formats, style)),
          QStringLiteral("No se puede escribir la celda %1").arg(cellName(row, col)));
    // Digits, grouping points and two decimals.
    const int digits = static_cast<int>(QString::number(std::fabs(value), 'f', 0).size());
    // 1234567.89 rounds to 7 digits, so 7 + 2 + 4 = 13 characters, enough for "-1.234.567,89".
    noteWidth(col, digits + digits / 3 + 4);
}

void SpreadsheetWriter::writeFormula(int row, int col, const QString &formula, int style, double result)
{
    check(xlsx().worksheet_write_formula_num(d->sheet, row, col, formula.toUtf8().constData(), formatOf(d->formats, style), result),
          QStringLiteral("No se puede escribir la celda %1").arg(cellName(row, col)));
    // Measured from the stored result, not from the formula's text; the default 0 gives 1 + 0 + 4
    // = 5.
    const int digits = static_cast<int>(QString::number(std::fabs(result), 'f', 0).size());
    noteWidth(col, digits + digits / 3 + 4);
}

void SpreadsheetWriter::writeDate(int row, int col, const QDate &date, int style)
{
    // Midnight makes writeDateTime count only the width of a date.
    writeDateTime(row, col, QDateTime(date, QTime(0, 0)), style);
}

void SpreadsheetWriter::writeDateTime(int row, int col, const QDateTime &when, int style)
{
    const QDate date = when.date();
    const QTime time = when.time();
    // Seconds carry the milliseconds as a fraction: 30 s and 250 ms become 30.25.
    lxw_datetime dt{date.year(), date.month(), date.day(), time.hour(), time.minute(),
                    time.second() + time.msec() / 1000.0};
    check(xlsx().worksheet_write_datetime(d->sheet, row, col, &dt, formatOf(d->formats, style)),
          QStringLiteral("No se puede escribir la celda %1").arg(cellName(row, col)));
    noteWidth(col, time == QTime(0, 0) ? 10 : 19);
}

void SpreadsheetWriter::writeBoolean(int row, int col, bool value, int style)
{
    check(xlsx().worksheet_write_boolean(d->sheet, row, col, value ? 1 : 0, formatOf(d->formats, style)),
          QStringLiteral("No se puede escribir la celda %1").arg(cellName(row, col)));
    noteWidth(col, 9);
}

void SpreadsheetWriter::writeBlank(int row, int col, int style)
{
    // No width is noted, so fitColumns() leaves alone a column that holds only blanks.
    check(xlsx().worksheet_write_blank(d->sheet, row, col, formatOf(d->formats, style)),
          QStringLiteral("No se puede escribir la celda %1").arg(cellName(row, col)));
}

void SpreadsheetWriter::setColumnStyle(int col, int style)
{
    // Kept because fitColumns() sets the column again, and that call replaces width and format
    // together.
    d->columnStyles[col] = style;
    check(xlsx().worksheet_set_column(d->sheet, col, col, LXW_DEF_COL_WIDTH, formatOf(d->formats, style)),
          QStringLiteral("No se puede dar formato a la columna %1").arg(col + 1));
}

void SpreadsheetWriter::fitColumns(double minimum, double maximum)
{
    for (const auto &[col, chars] : d->widths) {
        // Adds a margin of two: with the default limits, 13 characters give 15, 3 give 8 and 100
        // give 80. std::clamp requires that `minimum` is not above `maximum`.
        const double width = std::clamp(chars + 2.0, minimum, maximum);
        const auto style = d->columnStyles.find(col);
        check(xlsx().worksheet_set_column(d->sheet, col, col, width,
                                   style == d->columnStyles.end() ? nullptr : formatOf(d->formats, style->second)),
              QStringLiteral("No se puede ajustar la columna %1").arg(col + 1));
    }
}

void SpreadsheetWriter::select(int row, int col)
{
    xlsx().worksheet_set_selection(d->sheet, row, col, row, col);
}

void SpreadsheetWriter::close()
{
    if (d->closed)
        return;
    // Set before saving, because workbook_close frees the workbook even when it fails, and the
    // destructor must not close it again.
    d->closed = true;
    // Every cell, style and width is written out here.
    lxw_error err;
    {
        // Lives only for this block, so the thread has its former number format back before an
        // error is raised.
        NumerosEnC numeros;
        err = xlsx().workbook_close(d->workbook);
    }
    if (err != LXW_NO_ERROR) {
        QFile::remove(d->path);
        fail(QStringLiteral("No se puede guardar el libro %1").arg(d->path), err);
    }
}

} // namespace platform
