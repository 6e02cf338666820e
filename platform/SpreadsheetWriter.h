#pragma once
// Writes an .xlsx workbook with one worksheet: typed cells (text, numbers, dates,
// Booleans), cell styles with number formats, column widths fitted to what was written.
// A workbook that is not closed successfully leaves no file behind.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>
#include <vector>

namespace platform {

struct CellStyle {
    QString numberFormat; // Excel format code as stored in the file ("#,##0.00", "dd/mm/yyyy")
    bool bold = false;
    double fontSize = 0;   // 0: the workbook's default
    int background = -1;   // 0xRRGGBB, -1: none
    QString fontName;      // empty: the workbook's default
    int fontColor = -1;    // 0xRRGGBB, -1: the default
    int borderColor = -1;  // 0xRRGGBB of a thin border on every side, -1: no border

    bool operator==(const CellStyle &) const = default;
};

class SpreadsheetWriter {
public:
    // Starts a workbook that close() writes to `path`, with a worksheet named `sheetName`.
    // Raises std::runtime_error (Spanish message) when it cannot.
    explicit SpreadsheetWriter(const QString &path, const QString &sheetName = QStringLiteral("Hoja1"));
    ~SpreadsheetWriter();
    SpreadsheetWriter(const SpreadsheetWriter &) = delete;
    SpreadsheetWriter &operator=(const SpreadsheetWriter &) = delete;

    // A style for the cells; the same description gives the same id. -1 is no style.
    int addStyle(const CellStyle &style);

    // Rows and columns count from 0. Each raises std::runtime_error on failure.
    void writeText(int row, int col, const QString &text, int style = -1);
    void writeNumber(int row, int col, double value, int style = -1);
    void writeDate(int row, int col, const QDate &date, int style = -1);
    void writeDateTime(int row, int col, const QDateTime &when, int style = -1);
    void writeBoolean(int row, int col, bool value, int style = -1);
    // A formula ("=D4*E4", "=SUM(F5:F11)"); `result` is the value stored for readers that do
    // not calculate (Excel recalculates on opening).
    void writeFormula(int row, int col, const QString &formula, int style = -1, double result = 0);
    // An empty cell; only worth writing with a style.
    void writeBlank(int row, int col, int style);

    // The style of a whole column (cells without their own style take it).
    void setColumnStyle(int col, int style);
    // Widens each column to the longest text written in it (at least `minimum`).
    void fitColumns(double minimum = 8.0, double maximum = 80.0);
    // The cell selected when the workbook opens.
    void select(int row, int col);

    // Writes the file. Raises std::runtime_error when it cannot; nothing is left then.
    void close();

    // Longest texts Excel keeps in one cell; longer ones are cut.
    static constexpr int maxTextLength = 32767;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    void noteWidth(int col, int chars);
};

} // namespace platform
