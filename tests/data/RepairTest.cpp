// Repairs the program makes on its own are told once, to the user and to the log, whether
// the storage engine made them (an index rebuilt at open) or a rule did.

#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Repair.h"
#include "data/Table.h"
#include "support/ForeignAppend.h"
#include "support/Processes.h"
#include "support/QtPrinters.h"
#include "xbase/Index.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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

// A program killed while it wrote an index leaves the index's "being written" mark on. A
// workstation that had the table open all along meets it at its next read through the index
// (the dead writer had moved the file's change counter) or at its next write: the index is
// rebuilt there and then, told once, and the read or write goes on — never the index error.
TEST(Repair, AnIndexAKilledProgramLeftHalfWrittenIsRebuiltWhereItIsMet)
{
    for (const bool read : {true, false}) {
        SCOPED_TRACE(read ? "al leer" : "al escribir");
        QTemporaryDir dir;
        const QString path = makeObras(dir, 30);
        data::ScriptedPrompt prompt;
        data::PromptScope scope(prompt);
        LogCapture log;
        data::Connection con(dir.path());
        data::Table t(con, QStringLiteral("Obras.DBF"));
        t.setIndexName(QStringLiteral("CODI"));
        t.open();
        ASSERT_EQ(t.recordCount(), 30);

        // The other program: its write section open (the mark on) and, for the read, the
        // counter moved as the header goes out; killed before the mark goes.
        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        const pid_t writer = bvtest::spawn([&] {
            xbase::IndexedTable other = xbase::openIndexed(path.toStdString());
            const std::string cdx = other.index->path();
            other.index->cdx().beginWrite();
            if (read) {
                const int fd = ::open(cdx.c_str(), O_RDWR);
                uint8_t counter[4];
                if (fd < 0 || ::pread(fd, counter, 4, 8) != 4)
                    return 5;
                counter[3] = uint8_t(counter[3] + 1);
                if (::pwrite(fd, counter, 4, 8) != 4)
                    return 5;
            }
            if (::write(said[1], "w", 1) != 1)
                return 5;
            for (;;)
                ::pause();
        });
        char byte = 0;
        ASSERT_EQ(::read(said[0], &byte, 1), 1);
        ::kill(writer, SIGKILL);
        ASSERT_LT(bvtest::waitFor(writer), 0);
        ::close(said[0]);
        ::close(said[1]);
        const std::string cdxPath = (dir.path() + QStringLiteral("/Obras.cdx")).toStdString();
        ASSERT_THROW(xbase::CdxFile::open(cdxPath, xbase::CdxFile::Mode::Shared), xbase::CorruptError);

        if (read) {
            EXPECT_TRUE(t.findKey({QStringLiteral("C0017")}));
            EXPECT_EQ(t["CODI"].asString(), QStringLiteral("C0017"));
        } else {
            t.first();
            t.edit();
            t["NOMBRE"].setAsString(QStringLiteral("después"));
            t.post();
        }
        const QString text = QStringLiteral("Se ha reparado la tabla Obras: su índice Obras.cdx había quedado a medio "
                                            "escribir (un programa se cerró mientras lo actualizaba) y se ha reconstruido.");
        EXPECT_EQ(prompt.texts(), QStringList{text});
        EXPECT_EQ(log.entries, QStringList{text});
        // Whole again, for every program: it opens without a word and walks every row.
        EXPECT_NO_THROW(xbase::CdxFile::open(cdxPath, xbase::CdxFile::Mode::Shared));
        data::Connection fresh(dir.path());
        data::Table again(fresh, QStringLiteral("Obras.DBF"));
        again.setIndexName(QStringLiteral("CODI"));
        again.open();
        int rows = 0;
        for (again.first(); !again.eof(); again.next())
            ++rows;
        EXPECT_EQ(rows, 30);
        if (!read) {
            again.first();
            EXPECT_EQ(again["NOMBRE"].asString(), QStringLiteral("después"));
        }
        EXPECT_EQ(prompt.texts().size(), 1);
    }
}
