// A cursor of the dataset layer printed through the report engine.
#include "ReportFixture.h"
#include "support/QtPrinters.h"

#include "data/Field.h"
#include "data/MemTable.h"
#include "report/TableDataset.h"

#include <gtest/gtest.h>

using namespace report;
using namespace fixture;

// The cursor is read live: the same report is prepared twice over one table, and a field hidden in
// between changes what the second run prints.
TEST(ReportTableDataset, PrintsACursorAndBlanksHiddenFields)
{
    data::MemTable table(QStringLiteral("Partidas"));
    table.addField(QStringLiteral("CODIGO"), xbase::FieldType::Character, 4);
    table.addField(QStringLiteral("IMPORTE"), xbase::FieldType::Numeric, 12, 2);
    table.createTable();
    table.open();
    for (const auto &[code, amount] : {std::pair{"P1", 10.5}, std::pair{"P2", 4.0}}) {
        table.append();
        table.fieldByName(QStringLiteral("CODIGO")).setValue(QString::fromLatin1(code));
        table.fieldByName(QStringLiteral("IMPORTE")).setValue(amount);
        table.post();
    }
    // Table, dataset and report are declared in this order so that they are destroyed in reverse:
    // the report, which was given the dataset's address, goes first.
    TableDataset ds(QStringLiteral("frPartidas"), table);
    Report r;
    r.addDataset(&ds);
    ReportTemplate t;
    Band data = band(BandType::Data, QStringLiteral("D"), {text(QStringLiteral("[frPartidas.CODIGO] <[frPartidas.IMPORTE]>"), 150, QStringLiteral("#0.00"))});
    data.dataset = QStringLiteral("frPartidas");
    // The second argument of SUM is the name of the band summed over, "D" above: 10.50 + 4.00 =
    // 14.50.
    t.bands = {data, band(BandType::ReportSummary, QStringLiteral("S"), {text(QStringLiteral("[SUM(frPartidas.IMPORTE, D)]"), 150, QStringLiteral("#0.00"))})};
    r.setTemplate(t);
    ASSERT_TRUE(r.prepare()) << r.errorText().toStdString();
    EXPECT_EQ(pageTextLines(r.prepared().pages[0]), (QStringList{"P1 <10,50>", "P2 <4,00>", "14,50"}));

    // Hidden, the amount prints as an empty text between its brackets, while the sum prints 0,00
    // and not a blank.
    table.fieldByName(QStringLiteral("IMPORTE")).setVisible(false);
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(pageTextLines(r.prepared().pages[0]), (QStringList{"P1 <>", "P2 <>", "0,00"}));
}
