// Repairs the program makes on its own are told once, to the user and to the log, whether
// the storage engine made them (an index rebuilt at open) or a rule did.

#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Repair.h"
#include "data/Table.h"
#include "support/ForeignAppend.h"
#include "support/QtPrinters.h"
#include "xbase/Index.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

struct LogCapture {
    QStringList entries;
    data::LogWriter previous;
    LogCapture()
    {
        previous = data::setLogWriter([this](const QString &t) { entries << t; });
    }
    ~LogCapture() { data::setLogWriter(previous); }
};

// Obras.DBF with a CODI tag and `rows` rows, written through the data layer.
QString makeObras(const QTemporaryDir &dir, int rows)
{
    const std::string path = (dir.path() + QStringLiteral("/Obras.DBF")).toStdString();
    xbase::Table::create(path, "CODI,CHARACTER,8,0;NOMBRE,CHARACTER,30,0;");
    {
        auto t = xbase::Table::open(path, {});
        auto index = xbase::IndexFile::openOrCreateStructural(*t);
        index->createTag({"CODI", "CODI", "", false, false});
    }
    data::Connection con(dir.path());
    data::Table t(con, QStringLiteral("Obras.DBF"));
    t.open();
    for (int i = 1; i <= rows; ++i) {
        t.append();
        t["CODI"].setAsString(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')));
        t.post();
    }
    return QString::fromStdString(path);
}

} // namespace

TEST(Repair, AnIndexRebuiltAtOpenIsToldOnceToTheUserAndTheLog)
{
    QTemporaryDir dir;
    const QString path = makeObras(dir, 30);
    bvtest::appendFromOutside(path.toStdString(), {{"CODI", xbase::Value::fromString("A0000")}});

    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    LogCapture log;
    data::Connection con(dir.path());
    data::Table t(con, QStringLiteral("Obras.DBF"));
    t.setIndexName(QStringLiteral("CODI"));
    t.open();
    data::Table other(con, QStringLiteral("Obras.DBF")); // a second cursor on the same open table
    other.open();

    const QString text = QStringLiteral("Se ha reparado la tabla Obras: su índice Obras.cdx no estaba al día (otro "
                                        "programa cambió la tabla sin actualizarlo) y se ha reconstruido.");
    ASSERT_EQ(prompt.entries().size(), 1u) << prompt.texts().join(" | ").toStdString();
    EXPECT_EQ(prompt.entries()[0].kind, data::MessageKind::Warning);
    EXPECT_EQ(prompt.entries()[0].caption, QStringLiteral("Aviso"));
    EXPECT_EQ(prompt.entries()[0].text, text);
    EXPECT_EQ(log.entries, QStringList{text});
    // The row from outside is found in key order.
    EXPECT_EQ(t.recordCount(), 31);
    t.first();
    EXPECT_EQ(t["CODI"].asString(), QStringLiteral("A0000"));
}

// Rules report their own repairs the same way; a log that cannot be written is said, not lost.
TEST(Repair, ALogThatFailsIsSaidInTheSameMessage)
{
    data::ScriptedPrompt prompt;
    data::PromptScope scope(prompt);
    LogCapture log;
    data::reportRepair(QStringLiteral("Presup"), QStringLiteral("se ha deshecho una importación que quedó a medias"));
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("Se ha reparado la tabla Presup: se ha deshecho una "
                                                      "importación que quedó a medias.")});
    data::setLogWriter([](const QString &) { throw std::runtime_error("disco lleno"); });
    data::reportRepair(QStringLiteral("Presup"), QStringLiteral("se ha deshecho una importación que quedó a medias"));
    ASSERT_EQ(prompt.texts().size(), 2);
    EXPECT_EQ(prompt.texts()[1], QStringLiteral("Se ha reparado la tabla Presup: se ha deshecho una importación que "
                                                "quedó a medias.\r\nNo se ha podido anotar en el registro de errores: "
                                                "disco lleno"));
}
