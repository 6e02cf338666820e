// The run's temporary folder: a name nobody can guess, readable by its owner only, never a
// planted link; folders a crash left behind go at the next start, folders in use stay.

#include "core/RunTempFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <utime.h>

using core::RunTempFolder;
using core::SweepLeftTempFolders;

namespace {

const QString kPrefix = QStringLiteral("tmp.ana.obra-pc.");

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

} // namespace

TEST(RunTempFolder, FreshUnguessableOwnerOnlyAndGoneWhenEmpty)
{
    QTemporaryDir base;
    QString first;
    {
        RunTempFolder a(base.path(), kPrefix);
        RunTempFolder b(base.path(), kPrefix);
        first = a.path();
        EXPECT_TRUE(a.path().endsWith('/'));
        EXPECT_TRUE(QFileInfo(a.path()).fileName().isEmpty());
        const QString name = QDir(a.path()).dirName();
        EXPECT_TRUE(name.startsWith(kPrefix));
        EXPECT_EQ(name.size(), kPrefix.size() + 6);
        EXPECT_NE(a.path(), b.path());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(a.path()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_TRUE(QFile::exists(a.path() + RunTempFolder::MarkerName));
    }
    // Nothing left in it: the folder goes with the run.
    EXPECT_FALSE(QFileInfo::exists(first));
}

TEST(RunTempFolder, SweepRemovesWhatNoRunHoldsAndNothingElse)
{
    QTemporaryDir base;
    const QString b = base.path() + '/';

    // In use by a running program: stays, files and all.
    RunTempFolder running(base.path(), kPrefix);
    touch(running.path() + "tmp0001.dbf");

    // Left by a crash: its marker is there, nobody holds it.
    QDir().mkpath(b + kPrefix + "crash1");
    touch(b + kPrefix + "crash1/" + RunTempFolder::MarkerName);
    touch(b + kPrefix + "crash1/tmp0002.dbf");

    // No marker: a start that ended at once long ago goes, one that may still be starting stays.
    QDir().mkpath(b + kPrefix + "viejo1");
    QDir().mkpath(b + kPrefix + "nuevo1");
    const QByteArray old = QFile::encodeName(b + kPrefix + "viejo1");
    struct utimbuf times {};
    times.actime = times.modtime = QDateTime::currentDateTime().addDays(-3).toSecsSinceEpoch();
    ASSERT_EQ(::utime(old.constData(), &times), 0);

    // A planted link with the prefix: neither followed nor removed; its target keeps its files.
    QTemporaryDir elsewhere;
    touch(elsewhere.path() + "/valioso.txt");
    ASSERT_TRUE(QFile::link(elsewhere.path(), b + kPrefix + "enlace"));

    // Another program's folder.
    QDir().mkpath(b + "tmp.otro.programa");

    const QStringList removed = SweepLeftTempFolders(base.path(), kPrefix);
    EXPECT_EQ(removed.size(), 2) << removed.join(' ').toStdString();
    EXPECT_FALSE(QFileInfo::exists(b + kPrefix + "crash1"));
    EXPECT_FALSE(QFileInfo::exists(b + kPrefix + "viejo1"));
    EXPECT_TRUE(QFileInfo::exists(b + kPrefix + "nuevo1"));
    EXPECT_TRUE(QFile::exists(running.path() + "tmp0001.dbf"));
    EXPECT_TRUE(QFileInfo(b + kPrefix + "enlace").isSymLink());
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/valioso.txt"));
    EXPECT_TRUE(QFileInfo::exists(b + "tmp.otro.programa"));
}
