// A write scope puts every row it wrote back when the operation does not finish.
#include "DataFixture.h"
#include "support/FileRows.h"

#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/Repair.h"
#include "data/RowAccess.h"
#include "data/WriteScope.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every live row of a table, fields and memo texts, in file order; on files read straight from
// them (a dataset's open puts a killed operation back first).
QStringList rowsOf(data::Connection &c, const QString &table)
{
    if (!c.inMemory())
        return bvtest::fileRows(c.folder(), table);
    data::Table t(c, table);
    t.open();
    QStringList out;
    for (t.first(); !t.eof(); t.next()) {
        QStringList values;
        for (const auto &f : t.fields())
            values << f->asString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

struct ProbeGuard {
    explicit ProbeGuard(data::WriteScope::WriteProbe p) : previous(data::WriteScope::setWriteProbe(std::move(p))) {}
    ~ProbeGuard() { data::WriteScope::setWriteProbe(previous); }
    data::WriteScope::WriteProbe previous;
};

class WriteScopeTest : public DataTest {
protected:
    void SetUp() override
    {
        DataTest::SetUp();
        fill();
        before = snapshot();
    }

    // A fresh pair of tables (in a new folder on files) with the same starting rows.
    void fresh()
    {
        if (GetParam() == StoreKind::Files) {
            folders.push_back(std::make_unique<QTemporaryDir>());
            conn = std::make_unique<data::Connection>(folders.back()->path());
        } else {
            conn = std::make_unique<data::Connection>();
        }
        fill();
    }

    void fill()
    {
        makePartes();
        data::Table p(*conn, "Partes.dbf");
        p.open();
        for (int i = 1; i <= 4; ++i) {
            p.append();
            p.fieldByName("NOBRA").setAsString(QStringLiteral("OB%1").arg(i));
            p.fieldByName("NUMPART").setAsInteger(i);
            p.fieldByName("IMPORTE").setAsFloat(i * 10.5);
            p.fieldByName("NOTAS").setAsString(QStringLiteral("nota %1").arg(i));
            p.post();
        }
        data::Table m(*conn, "ParteMaterial.dbf");
        m.open();
        m.append();
        m.fieldByName("CODMAT").setAsString("CEM");
        m.fieldByName("CANT").setAsFloat(2);
        m.post();
    }

    QStringList snapshot()
    {
        return rowsOf(*conn, "Partes.dbf") + QStringList{QStringLiteral("--")} + rowsOf(*conn, "ParteMaterial.dbf");
    }

    // One operation over both tables, each kind of write: rows changed (a memo twice, the
    // second time on a row already changed), a row appended and then changed, a row deleted,
    // a field written through RowAccess.
    void operation()
    {
        data::Table p(*conn, "Partes.dbf");
        p.open();
        data::Table m(*conn, "ParteMaterial.dbf");
        m.open();
        p.first();
        p.edit();
        p.fieldByName("IMPORTE").setAsFloat(99);
        p.post();
        p.edit();
        p.fieldByName("NOTAS").setAsString(QStringLiteral("cambiada, más larga que la nota que había antes"));
        p.post();
        p.next();
        p.edit();
        p.fieldByName("NOTAS").setAsString(QString());
        p.post();
        m.append();
        m.fieldByName("CODMAT").setAsString("ARENA");
        m.post();
        m.edit();
        m.fieldByName("CANT").setAsFloat(7);
        m.post();
        p.last();
        p.deleteRecord();
        data::RowAccess rows(m);
        rows.write(1, {{rows.index("CANT"), QVariant(5.0)}});
        p.first();
        p.edit();
        p.fieldByName("NOBRA").setAsString("CAMBIADA");
        p.post();
    }

    QStringList before;
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
};

TEST_P(WriteScopeTest, CommittedOperationKeepsEveryWrite)
{
    {
        data::WriteScope scope(QStringLiteral("Prueba"));
        operation();
        scope.commit();
    }
    const QStringList after = snapshot();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.join('\n').contains("CAMBIADA"));
    EXPECT_TRUE(after.join('\n').contains("ARENA"));
    EXPECT_EQ(rowsOf(*conn, "Partes.dbf").size(), 3);
}

// A failure at each write in turn: whatever was written goes back, the tables read as before.
TEST_P(WriteScopeTest, FailureAtEachWriteLeavesTheTablesAsBefore)
{
    int writes = 0;
    {
        ProbeGuard count([&](const QString &, bool restoring) { writes += restoring ? 0 : 1; });
        data::WriteScope scope(QStringLiteral("Prueba"));
        operation();
        scope.commit();
    }
    ASSERT_EQ(writes, 8);
    for (int failAt = 1; failAt <= writes; ++failAt) {
        SCOPED_TRACE(failAt);
        fresh();
        ASSERT_EQ(snapshot(), before);
        int n = 0;
        ProbeGuard fault([&](const QString &, bool restoring) {
            if (!restoring && ++n == failAt)
                throw data::DataError(QStringLiteral("fallo de escritura"));
        });
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        EXPECT_THROW(
            {
                data::WriteScope scope(QStringLiteral("Prueba"));
                operation();
                scope.commit();
            },
            data::DataError);
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
    }
}

TEST_P(WriteScopeTest, NestedScopeJoinsTheOuterOne)
{
    EXPECT_THROW(
        {
            data::WriteScope outer(QStringLiteral("Fuera"));
            {
                data::WriteScope inner(QStringLiteral("Dentro"));
                EXPECT_TRUE(inner.joined());
                EXPECT_EQ(data::WriteScope::current(), &outer);
                operation();
                inner.commit();
            }
            throw data::DataError(QStringLiteral("después"));
        },
        data::DataError);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(data::WriteScope::current(), nullptr);
}

TEST_P(WriteScopeTest, LeftWithoutCommitIsUndone)
{
    {
        data::WriteScope scope(QStringLiteral("Prueba"));
        operation();
    }
    EXPECT_EQ(snapshot(), before);
}

// A restore that fails is told as undone in part, naming the table and rows left, and the
// rest still goes back.
TEST_P(WriteScopeTest, FailedRestoreIsReportedAsPartlyUndone)
{
    QStringList logged;
    data::LogWriter previousLog = data::setLogWriter([&](const QString &t) { logged << t; });
    data::ScriptedPrompt answers;
    {
        data::PromptScope promptScope(answers);
        ProbeGuard fault([&](const QString &table, bool restoring) {
            if (restoring && table.startsWith(QLatin1String("ParteMaterial"), Qt::CaseInsensitive))
                throw data::DataError(QStringLiteral("disco lleno"));
        });
        data::WriteScope scope(QStringLiteral("Ajuste de prueba"));
        operation();
        EXPECT_FALSE(scope.rollback());
    }
    data::setLogWriter(previousLog);
    ASSERT_EQ(answers.entries().size(), 1u);
    const QString text = answers.texts().value(0);
    EXPECT_TRUE(text.contains(QStringLiteral("«Ajuste de prueba»"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("se ha deshecho solo en parte"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("fila 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("fila 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("disco lleno"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Partes"), Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_EQ(logged, QStringList{text});
    // The budget-side table went back whole.
    EXPECT_EQ(rowsOf(*conn, "Partes.dbf"), before.mid(0, before.indexOf(QStringLiteral("--"))));
    // On files the journal stays for the folder's next open, which puts the rest back.
    if (GetParam() == StoreKind::Files) {
        data::ScriptedPrompt again;
        data::PromptScope promptScope(again);
        EXPECT_EQ(data::recoverInterruptedWrites(*conn), QStringList{QStringLiteral("Ajuste de prueba")});
        EXPECT_EQ(snapshot(), before);
    }
}

// The journal of an operation undone only in part is no longer its program's once the scope
// ends: the next write in the folder, by that same program, puts the rest back first.
TEST_P(WriteScopeTest, ThePartLeftIsPutBackByTheNextWriteOfTheSameProgram)
{
    if (GetParam() != StoreKind::Files)
        GTEST_SKIP() << "only tables on files keep a journal";
    data::LogWriter previousLog = data::setLogWriter([](const QString &) {});
    {
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        ProbeGuard fault([&](const QString &table, bool restoring) {
            if (restoring && table.startsWith(QLatin1String("ParteMaterial"), Qt::CaseInsensitive))
                throw data::DataError(QStringLiteral("disco lleno"));
        });
        data::WriteScope scope(QStringLiteral("Ajuste de prueba"));
        operation();
        ASSERT_FALSE(scope.rollback());
    }
    data::setLogWriter(previousLog);
    ASSERT_NE(snapshot(), before);
    data::ScriptedPrompt again;
    data::PromptScope promptScope(again);
    data::Table p(*conn, "Partes.dbf");
    p.open();
    p.first();
    p.next();
    p.next();
    p.edit();
    p.fieldByName("IMPORTE").setAsFloat(31.5); // as it was
    p.post();
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(again.texts().join(' ').contains(QStringLiteral("«Ajuste de prueba»"))) << again.texts().join(' ').toStdString();
}

// --- The journal beside the tables ------------------------------------------------------------

class WriteJournalTest : public WriteScopeTest {
protected:
    QStringList journals() const
    {
        return QDir(conn->folder()).entryList({QStringLiteral("escritura-*")}, QDir::Files);
    }
    // The child runs the operation and is killed by SIGKILL at write `killAt` (0: after the
    // last write, before the commit); the parent then opens the folder again.
    void killedAt(int killAt)
    {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int n = 0;
            data::WriteScope::setWriteProbe([&](const QString &, bool restoring) {
                if (!restoring && ++n == killAt)
                    ::raise(SIGKILL);
            });
            data::WriteScope scope(QStringLiteral("Prueba"));
            operation();
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
};

TEST_P(WriteJournalTest, JournalLivesOnlyWhileTheScopeIsOpen)
{
    {
        data::WriteScope scope(QStringLiteral("Prueba"));
        operation();
        EXPECT_EQ(journals().size(), 1) << journals().join(' ').toStdString();
        scope.commit();
    }
    EXPECT_TRUE(journals().isEmpty());
    {
        data::WriteScope scope(QStringLiteral("Prueba"));
        operation();
    }
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_TRUE(data::recoverInterruptedWrites(*conn).isEmpty());
}

// A kill at each write: the next open puts every row back and says which operation it undid.
// A kill in the middle of writing the journal (its last entry cut short) comes before the
// write that entry protects: the rest goes back all the same.
TEST_P(WriteJournalTest, KillAtEachWriteIsUndoneAtTheNextOpen)
{
    for (int killAt = 0; killAt <= 8; ++killAt)
        for (bool cut : {false, true}) {
            // Only a write that made a journal entry has one to cut (the last write changes
            // a row the scope already holds).
            if (cut && (killAt == 0 || killAt == 8))
                continue;
            SCOPED_TRACE(testing::Message() << "kill at write " << killAt << (cut ? ", journal cut" : ""));
            fresh();
            killedAt(killAt);
            ASSERT_EQ(journals().size(), 1);
            if (cut) {
                QFile j(QDir(conn->folder()).filePath(journals().value(0)));
                ASSERT_TRUE(j.open(QIODevice::ReadWrite));
                ASSERT_TRUE(j.resize(j.size() - 3));
            }
            data::ScriptedPrompt answers;
            data::PromptScope promptScope(answers);
            QStringList undone;
            {
                data::Connection again(conn->folder());
                undone = data::recoverInterruptedWrites(again);
            }
            EXPECT_EQ(snapshot(), before);
            EXPECT_TRUE(journals().isEmpty()) << journals().join(' ').toStdString();
            // Killed before its first write there is nothing undone, nor told.
            if (killAt == 1 && cut) {
                EXPECT_TRUE(undone.isEmpty());
                EXPECT_TRUE(answers.texts().isEmpty());
                continue;
            }
            EXPECT_EQ(undone, QStringList{QStringLiteral("Prueba")});
            ASSERT_EQ(answers.texts().size(), 1);
            const QString text = answers.texts().value(0);
            EXPECT_TRUE(text.contains(QStringLiteral("se ha deshecho la operación «Prueba», que quedó a medias")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Partes.dbf"), Qt::CaseInsensitive)) << text.toStdString();
        }
}

// The journal holds a folder rename before the system is asked. When the system refuses it (a
// file already has the new name), neither the scope's rollback nor the next open may move that
// file into the folder's place, nor call the operation partly undone.
TEST_P(WriteJournalTest, ARenameTheSystemRefusedIsNeverPutBack)
{
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed after the refusal" : "rolled back after the refusal");
        fresh();
        const QDir root(conn->folder());
        ASSERT_TRUE(root.mkdir(QStringLiteral("Obra")));
        QFile blocking(root.filePath(QStringLiteral("Nueva")));
        ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
        blocking.write("de otro");
        blocking.close();
        const auto refusedRename = [&] {
            data::WriteScope scope(QStringLiteral("Renombrar"));
            data::WriteScope::beforeRename(root.absolutePath(), root.filePath(QStringLiteral("Obra")),
                                           root.filePath(QStringLiteral("Nueva")));
            EXPECT_FALSE(QDir(root).rename(QStringLiteral("Obra"), QStringLiteral("Nueva")));
            if (killed)
                ::raise(SIGKILL);
        };
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        if (killed) {
            std::fflush(nullptr);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                refusedRename();
                ::_exit(1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));
            ASSERT_EQ(journals().size(), 1);
            data::Connection again(conn->folder());
            EXPECT_NO_THROW(data::recoverInterruptedWrites(again));
        } else {
            refusedRename();
        }
        EXPECT_TRUE(journals().isEmpty()) << journals().join(' ').toStdString();
        EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("Obra"))).isDir());
        ASSERT_TRUE(QFileInfo(root.filePath(QStringLiteral("Nueva"))).isFile());
        ASSERT_TRUE(blocking.open(QIODevice::ReadOnly));
        EXPECT_EQ(blocking.readAll(), QByteArray("de otro"));
        blocking.close();
        for (const QString &text : answers.texts())
            EXPECT_FALSE(text.contains(QStringLiteral("solo en parte")) || text.contains(QStringLiteral("Nueva")))
                << text.toStdString();
    }
}

// Killed again while putting the rows back, the journal still puts them back the next time.
TEST_P(WriteJournalTest, KillDuringTheRestoreStaysRestorable)
{
    // The writes a whole restore makes: every row the operation wrote goes back once.
    int restoreWrites = 0;
    {
        fresh();
        killedAt(0);
        ProbeGuard count([&](const QString &, bool restoring) { restoreWrites += restoring ? 1 : 0; });
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        data::Connection again(conn->folder());
        data::recoverInterruptedWrites(again);
    }
    ASSERT_EQ(snapshot(), before);
    ASSERT_EQ(restoreWrites, 6);
    for (int killAt = 1; killAt <= restoreWrites; ++killAt) {
        SCOPED_TRACE(killAt);
        fresh();
        killedAt(0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int n = 0;
            data::WriteScope::setWriteProbe([&](const QString &, bool restoring) {
                if (restoring && ++n == killAt)
                    ::raise(SIGKILL);
            });
            data::Connection again(conn->folder());
            data::recoverInterruptedWrites(again);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(journals().size(), 1);
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        {
            data::Connection again(conn->folder());
            EXPECT_EQ(data::recoverInterruptedWrites(again), QStringList{QStringLiteral("Prueba")});
        }
        EXPECT_TRUE(journals().isEmpty());
        EXPECT_EQ(snapshot(), before);
    }
}

// An operation running in another program keeps its journal; one another program is putting
// back is waited for, then refused with a message.
TEST_P(WriteJournalTest, LiveJournalIsLeftAloneAndARestoreInCourseRefusesTheOpen)
{
    data::WriteScope scope(QStringLiteral("Prueba"));
    operation();
    ASSERT_EQ(journals().size(), 1);
    {
        data::Connection other(conn->folder());
        EXPECT_TRUE(data::recoverInterruptedWrites(other).isEmpty());
    }
    EXPECT_EQ(journals().size(), 1);
    {
        QFile j(QDir(conn->folder()).filePath(journals().value(0)));
        ASSERT_TRUE(j.open(QIODevice::ReadWrite));
        ASSERT_TRUE(j.seek(13));
        ASSERT_EQ(j.write("R", 1), 1);
    }
    data::Connection other(conn->folder());
    try {
        data::recoverInterruptedWrites(other);
        ADD_FAILURE() << "a restore in course let the folder open";
    } catch (const data::DataError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("Otro puesto está deshaciendo"))) << e.what();
    }
    scope.commit();
}

// An operation over two folders (a works folder and the general one) killed at each step of its
// commit: every folder keeps what it wrote or every one is put back, whichever opens first. The
// commit marks the first folder's journal, then removes the other's, then its own.
TEST_P(WriteJournalTest, AnOperationOverTwoFoldersEndsWholeInBoth)
{
    struct Case {
        const char *name;
        bool marked;          // the first journal says the operation ended
        bool secondGone;      // ... and the other folder's journal is gone
        bool firstFolderFirst; // which folder the next start opens first
    };
    const Case cases[] = {
        {"antes de marcar, abre primero la obra", false, false, true},
        {"antes de marcar, abre primero el general", false, false, false},
        {"marcada", true, false, true},
        {"marcada, abre primero el general", true, false, false},
        {"marcada, sin el diario del general", true, true, true},
        {"marcada, sin el diario del general, abre primero el general", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        QTemporaryDir general;
        {
            data::Connection g(general.path());
            g.createTable("Saldos.dbf", "CODIGO,CHARACTER,8,0;SALDO,NUMERIC,12,2;", 0);
            data::Table t(g, "Saldos.dbf");
            t.open();
            t.append();
            t.fieldByName("CODIGO").setAsString("C1");
            t.fieldByName("SALDO").setAsFloat(10);
            t.post();
        }
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            data::WriteScope scope(QStringLiteral("Prueba"));
            operation();
            data::Connection g(general.path());
            data::Table t(g, "Saldos.dbf");
            t.open();
            t.edit();
            t.fieldByName("SALDO").setAsFloat(50);
            t.post();
            t.append();
            t.fieldByName("CODIGO").setAsString("C2");
            t.post();
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const QDir generalDir(general.path());
        const auto generalJournals = [&] {
            return generalDir.entryList({QStringLiteral("escritura-*")}, QDir::Files);
        };
        ASSERT_EQ(journals().size(), 1);
        ASSERT_EQ(generalJournals().size(), 1);
        if (c.marked) {
            QFile j(QDir(conn->folder()).filePath(journals().value(0)));
            ASSERT_TRUE(j.open(QIODevice::ReadWrite));
            ASSERT_TRUE(j.seek(13));
            ASSERT_EQ(j.write("C", 1), 1);
        }
        if (c.secondGone) {
            ASSERT_TRUE(QFile::remove(generalDir.filePath(generalJournals().value(0))));
        }

        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        // The first folder opened puts the whole operation back, in both folders, and tells
        // it once; the other one finds nothing left.
        for (bool firstFolder : {c.firstFolderFirst, !c.firstFolderFirst}) {
            data::Connection again(firstFolder ? conn->folder() : general.path());
            data::recoverInterruptedWrites(again);
            // A marked journal left alone in the folder not opened yet harms nothing.
            if (!(c.secondGone && !c.firstFolderFirst)) {
                EXPECT_TRUE(journals().isEmpty());
                EXPECT_TRUE(generalJournals().isEmpty());
            }
        }
        EXPECT_TRUE(journals().isEmpty());
        EXPECT_TRUE(generalJournals().isEmpty());
        data::Connection g(general.path());
        if (c.marked) {
            EXPECT_NE(snapshot(), before);
            EXPECT_TRUE(snapshot().join('\n').contains("CAMBIADA"));
            EXPECT_EQ(rowsOf(g, "Saldos.dbf"), (QStringList{QStringLiteral("C1|50"), QStringLiteral("C2|")}));
            EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
        } else {
            EXPECT_EQ(snapshot(), before);
            EXPECT_EQ(rowsOf(g, "Saldos.dbf"), QStringList{QStringLiteral("C1|10")});
            ASSERT_EQ(answers.texts().size(), 1) << answers.texts().join('\n').toStdString();
            // Both folders' tables in one sentence, each folder named.
            const QString text = answers.texts().value(0);
            const QString works = QFileInfo(conn->folder()).fileName(), gen = QFileInfo(general.path()).fileName();
            EXPECT_TRUE(text.startsWith(QStringLiteral("Se han reparado las tablas "))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("Saldos.dbf de la carpeta ") + gen)) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral(" de la carpeta ") + works)) << text.toStdString();
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Partes.dbf y ParteMaterial.dbf|ParteMaterial.dbf y Partes.dbf"),
                                                         QRegularExpression::CaseInsensitiveOption)))
                << text.toStdString();
            EXPECT_TRUE(text.endsWith(QStringLiteral(": se ha deshecho la operación «Prueba», que quedó a medias.")))
                << text.toStdString();
        }
    }
}

// A journal the opening system user cannot open for writing is no finished operation: the
// open stops, naming the file, while its tables are half-done. One a running operation holds
// is left alone all the same. (Root opens anything: the open is made as another user then.)
TEST_P(WriteJournalTest, JournalThatCannotBeWrittenStopsTheOpen)
{
    killedAt(4);
    ASSERT_EQ(journals().size(), 1);
    const QString journal = QDir(conn->folder()).filePath(journals().value(0));
    const QStringList half = snapshot();
    ASSERT_NE(half, before);
    ASSERT_TRUE(QFile::setPermissions(journal, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // What an open made by another user finds, run where that user can read the folder.
    const auto openAsAnotherUser = [&](const QString &folder) -> QString {
        if (::geteuid() != 0) {
            data::Connection again(folder);
            try {
                return data::recoverInterruptedWrites(again).isEmpty() ? QStringLiteral("abierta") : QStringLiteral("deshecha");
            } catch (const data::DataError &e) {
                return QString::fromUtf8(e.what());
            }
        }
        int out[2];
        if (::pipe(out) != 0)
            return QStringLiteral("sin tubería");
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(out[0]);
            QString told;
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                told = QStringLiteral("sin cambio de usuario");
            } else {
                try {
                    data::Connection again(folder);
                    told = data::recoverInterruptedWrites(again).isEmpty() ? QStringLiteral("abierta") : QStringLiteral("deshecha");
                } catch (const std::exception &e) {
                    told = QString::fromUtf8(e.what());
                }
            }
            const QByteArray bytes = told.toUtf8();
            (void)!::write(out[1], bytes.constData(), size_t(bytes.size()));
            ::_exit(0);
        }
        ::close(out[1]);
        QByteArray got;
        char buffer[512];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            got.append(buffer, qsizetype(n));
        ::close(out[0]);
        ::waitpid(child, nullptr, 0);
        return QString::fromUtf8(got);
    };
    // The other user reaches the folder (the temporary folders above it are this user's).
    std::vector<std::pair<QByteArray, mode_t>> opened;
    for (QString d = conn->folder(); d != QStringLiteral("/") && !d.isEmpty(); d = QFileInfo(d).path()) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(d);
        if (::stat(path.constData(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 0001))
            break;
        opened.push_back({path, st.st_mode & 07777});
        ::chmod(path.constData(), (st.st_mode & 07777) | 0001);
    }
    struct Restore {
        std::vector<std::pair<QByteArray, mode_t>> &modes;
        ~Restore()
        {
            for (const auto &[path, mode] : modes)
                ::chmod(path.constData(), mode);
        }
    } restoreModes{opened};
    ::chmod(QFile::encodeName(conn->folder()).constData(), 0777);
    for (const QString &f : QDir(conn->folder()).entryList(QDir::Files))
        if (!f.startsWith(QLatin1String("escritura-")))
            ::chmod(QFile::encodeName(QDir(conn->folder()).filePath(f)).constData(), 0666);

    const QString told = openAsAnotherUser(conn->folder());
    EXPECT_TRUE(told.startsWith(QStringLiteral("No se puede abrir para escritura el diario ") + journal)) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("la operación «Prueba»"))) << told.toStdString();
    EXPECT_EQ(snapshot(), half);
    EXPECT_EQ(journals().size(), 1);

    // Once it can be written, the next open puts the operation back.
    ASSERT_TRUE(QFile::setPermissions(journal, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                                   | QFileDevice::WriteOther));
    EXPECT_EQ(openAsAnotherUser(conn->folder()), QStringLiteral("deshecha"));
    EXPECT_EQ(snapshot(), before);

    // A running operation's journal the other user can read but not write: no half state,
    // nothing said.
    {
        data::WriteScope scope(QStringLiteral("En curso"));
        operation();
        ASSERT_EQ(journals().size(), 1);
        ASSERT_TRUE(QFile::setPermissions(QDir(conn->folder()).filePath(journals().value(0)),
                                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        EXPECT_EQ(openAsAnotherUser(conn->folder()), QStringLiteral("abierta"));
        scope.commit();
    }
}

// Journals take the mode and group of the folder's tables, so that whoever may write the
// tables may put a journal back.
TEST_P(WriteJournalTest, JournalTakesTheModeAndGroupOfTheTables)
{
    const QDir folder(conn->folder());
    const gid_t group = ::geteuid() == 0 ? gid_t(100) : ::getegid();
    for (const QString &f : folder.entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files)) {
        const QByteArray path = QFile::encodeName(folder.filePath(f));
        ASSERT_EQ(::chown(path.constData(), uid_t(-1), group), 0);
        ASSERT_EQ(::chmod(path.constData(), 0664), 0);
    }
    const mode_t mask = ::umask(022);
    data::WriteScope scope(QStringLiteral("Prueba"));
    operation();
    ::umask(mask);
    ASSERT_EQ(journals().size(), 1);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder.filePath(journals().value(0))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(st.st_gid, group);
    scope.commit();
}

INSTANTIATE_TEST_SUITE_P(Files, WriteJournalTest, testing::Values(StoreKind::Files), storeName);

INSTANTIATE_TEST_SUITE_P(Stores, WriteScopeTest, testing::Values(StoreKind::Memory, StoreKind::Files), storeName);

} // namespace
