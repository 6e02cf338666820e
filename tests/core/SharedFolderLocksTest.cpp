// A data folder on a network mount whose record locks stay on this machine: the program's
// start says so once, naming the folder and the mount's option, before it writes there (a
// stale index it repairs at start is told after), and starts all the same. The mount table is
// the one BV_MOUNTINFO names.

#include "StartUpFixture.h"

#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmMainStartUp.h"
#include "support/ForeignAppend.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

class SharedFolderLocks : public startup_test::ProgramFolder {
protected:
    void SetUp() override
    {
        ProgramFolder::SetUp();
        withDatabase();
        withIni();
    }
    void TearDown() override { qunsetenv("BV_MOUNTINFO"); }

    // The program's root mounted from a file server as `type` with `options`.
    void rootOnShare(const QString &type, const QString &options)
    {
        QFile f(tables.path() + QStringLiteral("/mountinfo"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
                               "60 22 0:60 / %1 rw,relatime shared:40 - %2 //servidor/datos %3\n")
                    .arg(QDir(root).canonicalPath(), type, options)
                    .toUtf8());
        f.close();
        qputenv("BV_MOUNTINFO", f.fileName().toLocal8Bit());
    }
    bool start()
    {
        StartUpOptions o;
        o.programFolder = root;
        o.prompt = &answers;
        o.showWindows = false;
        StartUpSession session = StartUp(o);
        return session.outcome == StartUpSession::Outcome::Running && session.main;
    }
    QStringList warnings() const
    {
        return answers.texts().filter(QStringLiteral("los bloqueos de registro no llegan al servidor"));
    }
    QTemporaryDir tables;
};

TEST_F(SharedFolderLocks, AMountThatKeepsLocksHereIsToldOnceBeforeAnyWrite)
{
    struct Case {
        QString type, options, option;
    };
    const Case cases[] = {
        {"cifs", "rw,vers=3.1.1,cache=strict,nobrl,addr=10.0.0.5", "nobrl"},
        {"nfs", "rw,vers=3,nolock,local_lock=all,addr=10.0.0.5", "nolock"},
        {"nfs4", "rw,vers=4.2,local_lock=posix,addr=10.0.0.5", "local_lock=posix"},
        {"fuse.smbnetfs", "rw,user_id=0,group_id=0", "fuse.smbnetfs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.option.toStdString());
        answers.clear();
        rootOnShare(c.type, c.options);
        // Something the start writes: an index another program left behind.
        bvtest::appendFromOutside((root + "General_fox/Obras.DBF").toStdString(),
                                  {{"NUMP", xbase::Value::fromString("007/2020")}});
        EXPECT_TRUE(start());
        const QStringList told = warnings();
        ASSERT_EQ(told.size(), 1) << answers.texts().join(" | ").toStdString();
        EXPECT_EQ(told[0], QStringLiteral("La carpeta de datos %1 está en una unidad de red montada con «%2»: los "
                                          "bloqueos de registro no llegan al servidor, y si varios puestos trabajan "
                                          "a la vez pueden perderse datos sin aviso.\r\nMonte la unidad sin esa "
                                          "opción antes de trabajar desde varios puestos.")
                               .arg(QDir::cleanPath(root + "General_fox"), c.option));
        // The warning comes first; the repair of the stale index (a write) after it.
        const QStringList all = answers.texts();
        const qsizetype repair = all.indexOf(QRegularExpression(QStringLiteral("Se ha reparado la tabla Obras.*")));
        EXPECT_GE(repair, 0) << all.join(" | ").toStdString();
        EXPECT_LT(all.indexOf(told[0]), repair);
    }
}

TEST_F(SharedFolderLocks, AMountWhoseLocksReachTheServerSaysNothing)
{
    for (const char *options : {"rw,vers=3.1.1,cache=strict,addr=10.0.0.5", "rw,vers=4.2,local_lock=none"}) {
        answers.clear();
        rootOnShare(QString::fromLatin1(options).contains("4.2") ? "nfs4" : "cifs", options);
        EXPECT_TRUE(start());
        EXPECT_TRUE(warnings().isEmpty()) << answers.texts().join(" | ").toStdString();
    }
}

} // namespace
