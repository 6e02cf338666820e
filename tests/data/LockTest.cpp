// Two processes editing one row of a shared table: the second is told who holds it.
#include "data/Table.h"
#include "support/QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace data;

TEST(RecordLocks, ASecondProcessEditingTheSameRowGetsError5035)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // This block closes its connection and cursor before the table is reopened, leaving two
        // rows with NUMPART 1 and 2.
        Connection c(dir.path());
        c.createTable("Partes.dbf", "NOBRA,CHARACTER,8,0;NUMPART,NUMERIC,10,0;");
        Table t(c, "Partes.dbf");
        t.open();
        for (int i = 1; i <= 2; ++i) {
            t.append();
            t["NUMPART"].setAsInteger(i);
            t.post();
        }
    }
    Connection c(dir.path());
    Table t(c, "Partes.dbf", "Partes");
    t.open();
    t.edit(); // holds row 1
    t["NOBRA"].setAsString("001");

    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // A failed EXPECT here would be recorded only in the child's copy of the test state, so the
    // child sends text and the parent asserts.
    if (pid == 0) {
        // The child opens the file itself: locks belong to open files, not to processes.
        QByteArray report;
        try {
            Connection other(dir.path());
            Table mine(other, "Partes.dbf", "Partes");
            mine.open();
            try {
                mine.edit();
                report = "edit succeeded";
            } catch (const LockConflictError &e) {
                report = e.message().toUtf8();
            }
            mine.next(); // another row is free
            mine.edit();
            mine["NOBRA"].setAsString("002");
            mine.post();
        } catch (const std::exception &e) {
            // A std::exception from any other step is added to the report, so the parent's exact
            // comparison fails and shows it.
            report += QByteArray(" / ") + e.what();
        }
        (void)!write(pipefd[1], report.constData(), size_t(report.size()));
        // Ends the child without unwinding: its copy of dir would otherwise remove the folder the
        // parent still uses.
        _exit(0);
    }
    // The parent must drop its own write end, or read would never return 0 once the child exits.
    close(pipefd[1]);
    QByteArray got;
    char buf[256];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(QString::fromUtf8(got), QString("Partes: Error 5035 - Registro bloqueado por otro usuario"));

    // Row 1 stayed in edit until the child had finished, so the conflict did not depend on timing.
    t.post();
    t.refresh();
    t.last();
    EXPECT_EQ(t["NOBRA"].asString(), QString("002")) << "the other process's write is seen after a refresh";
    t.first();
    EXPECT_EQ(t["NOBRA"].asString(), QString("001"));
}
