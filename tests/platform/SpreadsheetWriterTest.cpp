// The workbook writer: typed cells and styles as they end up in the .xlsx parts.
#include "platform/SpreadsheetWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using platform::CellStyle;
using platform::SpreadsheetWriter;

namespace {

// Prints one member of the workbook through unzip's standard output, so nothing is unpacked on
// disk. If unzip cannot start or lacks the member the result is an empty string, which makes the
// checks for expected text fail.
QString part(const QString &xlsx, const QString &name)
{
    QProcess unzip;
    unzip.start("unzip", {"-p", xlsx, name});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

} // namespace

namespace {
platform::CellStyle formato(const char *numberFormat)
{
    platform::CellStyle s;
    s.numberFormat = QString::fromUtf8(numberFormat);
    return s;
}
} // namespace

TEST(SpreadsheetWriter, WritesTypedCells)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("libro.xlsx");
    {
        SpreadsheetWriter w(path);
        const int money = w.addStyle(formato("#,##0.00"));
        // An equal style is not stored twice: the second call must return the index the first one
        // gave.
        EXPECT_EQ(w.addStyle(formato("#,##0.00")), money);
        const int date = w.addStyle(formato("dd/mm/yyyy"));
        platform::CellStyle cabecera;
        cabecera.bold = true;
        cabecera.fontSize = 10;
        // The colour is given as RGB without alpha; the styles part holds it with an opaque FF in
        // front, hence FFFFFFCC below.
        cabecera.background = 0xFFFFCC;
        const int head = w.addStyle(cabecera);
        w.writeBlank(0, 0, head);
        w.writeText(1, 0, QStringLiteral("Descripción"), head);
        w.writeText(2, 0, QStringLiteral("Excavación & <zanja>"));
        w.writeNumber(2, 1, 1234.5, money);
        w.writeDate(2, 2, QDate(2024, 2, 29), date);
        w.writeBoolean(2, 3, true);
        w.writeText(3, 0, QString(40000, QLatin1Char('x'))); // cut to what a cell holds
        w.fitColumns();
        w.select(0, 0);
        // The parts are read only after the close, when the file is complete at its path.
        w.close();
    }
    const QString sheet = part(path, "xl/worksheets/sheet1.xml");
    const QString strings = part(path, "xl/sharedStrings.xml");
    const QString styles = part(path, "xl/styles.xml");
    EXPECT_TRUE(strings.contains(QStringLiteral("Descripción")));
    EXPECT_TRUE(strings.contains(QStringLiteral("Excavación &amp; &lt;zanja&gt;")));
    // Rows and columns count from zero, so writeNumber(2, 1) lands in B3. The pattern leaves the
    // style index open, since its value does not matter here.
    EXPECT_TRUE(sheet.contains(QRegularExpression(R"(<c r="B3" s="\d+"><v>1234.5</v></c>)"))) << sheet.toStdString();
    // 29/02/2024 is day 45351 of the 1900 date system.
    EXPECT_TRUE(sheet.contains(QRegularExpression(R"(<c r="C3" s="\d+"><v>45351</v></c>)")));
    EXPECT_TRUE(sheet.contains(R"(<c r="D3" t="b"><v>1</v></c>)"));
    // A blank cell is still written when it has a style, but without a value element.
    EXPECT_TRUE(sheet.contains(QRegularExpression(R"(<c r="A1" s="\d+"/>)")));
    EXPECT_TRUE(sheet.contains("<cols>"));
    EXPECT_TRUE(styles.contains(R"(formatCode="#,##0.00")"));
    EXPECT_TRUE(styles.contains(R"(formatCode="dd/mm/yyyy")"));
    EXPECT_TRUE(styles.contains("FFFFFFCC"));
    // Together these two lines fix the exact cut of the 40000 characters: a run of maxTextLength
    // is found, a run one longer is not.
    EXPECT_TRUE(strings.contains(QString(SpreadsheetWriter::maxTextLength, QLatin1Char('x'))));
    EXPECT_FALSE(strings.contains(QString(SpreadsheetWriter::maxTextLength + 1, QLatin1Char('x'))));
}

TEST(SpreadsheetWriter, AnAbandonedWorkbookLeavesNoFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("libro.xlsx");
    try {
        SpreadsheetWriter w(path);
        w.writeText(0, 0, "a");
        // Zero-based row 2000000 is row 2000001 in the cell name, beyond the 1048576 rows of an
        // .xlsx sheet.
        w.writeText(2000000, 0, "fuera de la hoja");
        FAIL() << "no error";
    } catch (const std::runtime_error &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("No se puede escribir la celda A2000001"));
    }
    EXPECT_FALSE(QFile::exists(path));
    // Constructor and close stand in one expression, so the error for a missing folder may come
    // from either.
    EXPECT_THROW(SpreadsheetWriter(dir.filePath("no/existe/libro.xlsx")).close(), std::runtime_error);
}
