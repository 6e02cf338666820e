// The run's temporary folder: a name nobody can guess, readable by its owner only, never a
// planted link; folders a crash left behind go at the next start, folders in use stay.

#include "core/PimbrelError.h"
#include "core/RunTempFolder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>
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

// A left folder swapped for a link between the sweep's check and its removal: the sweep works
// on the folder it checked, never on what the link points at.
TEST(RunTempFolder, SweepFollowsNoLinkSwappedInAfterItsCheck)
{
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    static QString b, victim, moved;
    b = base.path() + '/';
    victim = elsewhere.path();
    moved = b + "apartada";
    touch(victim + "/valioso.txt");
    QDir().mkpath(victim + "/sub");
    touch(victim + "/sub/otro.txt");
    QDir().mkpath(b + kPrefix + "crash1");
    touch(b + kPrefix + "crash1/" + RunTempFolder::MarkerName);
    touch(b + kPrefix + "crash1/tmp0002.dbf");

    core::SweepCheckedHook = [](const QString &folder) {
        // What an attacker with write access to the base would do in that moment.
        ASSERT_TRUE(QDir().rename(folder, moved));
        ASSERT_TRUE(QFile::link(victim, folder));
    };
    const QStringList removed = SweepLeftTempFolders(base.path(), kPrefix);
    core::SweepCheckedHook = nullptr;

    EXPECT_TRUE(removed.isEmpty()) << removed.join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(victim + "/valioso.txt"));
    EXPECT_TRUE(QFile::exists(victim + "/sub/otro.txt"));
    EXPECT_TRUE(QFileInfo(b + kPrefix + "crash1").isSymLink());
    // The folder that was checked was emptied where it went.
    EXPECT_TRUE(QDir(moved).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// The user's own folder under a shared one: made 0700, an open one closed again, planted
// links taken out, and a folder that is a link or another user's refused.
TEST(RunTempFolder, OwnFolderIsTheUsersAloneAndHoldsNoLink)
{
    QTemporaryDir base;
    QTemporaryDir elsewhere;
    const QString mine = base.path() + "/tmp/ana";
    EXPECT_FALSE(core::CarpetaPropia(mine, false));
    EXPECT_TRUE(core::CarpetaPropia(mine, true));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    ::chmod(QFile::encodeName(mine).constData(), 0777);
    touch(elsewhere.path() + "/nominas.txt");
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/nominas.txt", mine + "/codprepp.cdx"));
    touch(mine + "/codprepp.dbf");
    EXPECT_TRUE(core::CarpetaPropia(mine, false));
    ASSERT_EQ(::stat(QFile::encodeName(mine).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_FALSE(QFileInfo::exists(mine + "/codprepp.cdx"));
    EXPECT_TRUE(QFile::exists(mine + "/codprepp.dbf"));
    EXPECT_TRUE(QFile::exists(elsewhere.path() + "/nominas.txt"));

    const QString link = base.path() + "/tmp/benito";
    ASSERT_TRUE(QFile::link(elsewhere.path(), link));
    EXPECT_THROW(core::CarpetaPropia(link, true), core::Error);
    EXPECT_THROW(core::CarpetaPropia(link, false), core::Error);
}

// Starts at the same moment: each sweeps, then makes and holds its folder, and a sweep never
// takes a folder another start has just made (its marker not locked yet).
TEST(RunTempFolder, StartsAtTheSameMomentEachKeepTheirFolder)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    constexpr int kProcesos = 8, kVueltas = 60;
    std::vector<pid_t> hijos;
    for (int p = 0; p < kProcesos; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int rc = 0;
            try {
                for (int v = 0; v < kVueltas && rc == 0; ++v) {
                    SweepLeftTempFolders(base.path(), kPrefix);
                    RunTempFolder f(base.path(), kPrefix);
                    SweepLeftTempFolders(base.path(), kPrefix);
                    QFile tabla(f.path() + QStringLiteral("tmpCab000.dbf"));
                    if (!QFileInfo(f.path() + QLatin1String(RunTempFolder::MarkerName)).exists()
                        || !tabla.open(QIODevice::WriteOnly))
                        rc = 1;
                    tabla.close();
                    tabla.remove();
                }
            } catch (...) {
                rc = 2;
            }
            ::_exit(rc);
        }
        hijos.push_back(pid);
    }
    for (pid_t pid : hijos) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    }
}
