// Which mount a folder lies on, read from a mount table, and whether its record locks reach
// the file server.

#include "platform/MountLocks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// A machine's mount table: a local root, a tmpfs, and network mounts of every kind below /srv.
const QString kTable = QStringLiteral(
    "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw,errors=remount-ro\n"
    "25 22 0:21 / /tmp rw,nosuid,nodev shared:5 - tmpfs tmpfs rw,size=4096k\n"
    "40 22 0:40 / /srv/smb rw,relatime shared:20 - cifs //10.0.0.5/datos rw,vers=3.1.1,cache=strict,"
    "username=ofi,uid=0,noforceuid,gid=0,noforcegid,addr=10.0.0.5,file_mode=0755,dir_mode=0755,soft,nounix,"
    "serverino,mapposix,rsize=4194304,wsize=4194304,bsize=1048576,echo_interval=60,actimeo=1\n"
    "41 22 0:41 / /srv/smb-nobrl rw,relatime shared:21 - cifs //10.0.0.5/datos rw,vers=3.1.1,cache=none,"
    "username=ofi,nobrl,addr=10.0.0.5,actimeo=1\n"
    "42 22 0:42 / /srv/smb3 rw,relatime shared:22 - smb3 //10.0.0.5/datos rw,vers=3.0,nobrl,addr=10.0.0.5\n"
    "43 22 0:43 / /srv/nfs4 rw,relatime shared:23 - nfs4 10.0.0.5:/datos rw,vers=4.2,rsize=1048576,"
    "hard,proto=tcp,timeo=600,retrans=2,sec=sys,clientaddr=10.0.0.9,local_lock=none,addr=10.0.0.5\n"
    "44 22 0:44 / /srv/nfs3 rw,relatime shared:24 - nfs 10.0.0.5:/datos rw,vers=3,hard,nolock,proto=tcp,"
    "mountaddr=10.0.0.5,mountvers=3,mountproto=tcp,local_lock=all,addr=10.0.0.5\n"
    "45 22 0:45 / /srv/nfs-posix rw,relatime shared:25 - nfs4 10.0.0.5:/datos rw,vers=4.1,"
    "local_lock=posix,addr=10.0.0.5\n"
    "46 22 0:46 / /srv/nfs-flock rw,relatime shared:26 - nfs 10.0.0.5:/datos rw,vers=3,"
    "local_lock=flock,addr=10.0.0.5\n"
    "47 22 0:47 / /srv/fuse rw,nosuid,nodev,relatime shared:27 - fuse.smbnetfs smbnetfs rw,user_id=0,group_id=0\n"
    "48 22 0:48 / /srv/ntfs rw,relatime shared:28 - fuseblk /dev/sdb1 rw,user_id=0,group_id=0\n"
    "49 22 0:49 / /srv/datos\\040de\\040la\\040obra rw,relatime shared:29 - cifs //10.0.0.5/obra rw,nobrl\n"
    // Mounted over the earlier /srv/smb: this one is what the folder lies on now.
    "50 40 0:50 / /srv/smb/Obras rw,relatime shared:30 - cifs //10.0.0.5/obras rw,vers=3.1.1,nobrl\n"
    "51 22 0:51 / /srv/smb-nobrl rw,relatime shared:31 - cifs //10.0.0.5/datos rw,vers=3.1.1,cache=strict\n");

TEST(MountLocks, EachFolderIsLookedUpOnTheMountItLiesOn)
{
    struct Case {
        const char *path, *mountPoint, *type, *option;
    };
    const Case cases[] = {
        {"/home/ofi/Bravonetta/General_fox", "/", "ext4", ""},
        {"/tmp/datos", "/tmp", "tmpfs", ""},
        {"/srv/smb/General_fox", "/srv/smb", "cifs", ""},   // locks reach the server
        {"/srv/smb3/General_fox", "/srv/smb3", "smb3", "nobrl"},
        {"/srv/nfs4/General_fox", "/srv/nfs4", "nfs4", ""},   // local_lock=none
        {"/srv/nfs3/General_fox", "/srv/nfs3", "nfs", "nolock"},
        {"/srv/nfs-posix", "/srv/nfs-posix", "nfs4", "local_lock=posix"},
        {"/srv/nfs-flock/General_fox", "/srv/nfs-flock", "nfs", ""},   // only flock() stays here
        {"/srv/fuse/datos/General_fox", "/srv/fuse", "fuse.smbnetfs", "fuse.smbnetfs"},
        {"/srv/ntfs/General_fox", "/srv/ntfs", "fuseblk", ""},
        {"/srv/datos de la obra/General_fox", "/srv/datos de la obra", "cifs", "nobrl"},
        {"/srv/smb/Obras/Casa", "/srv/smb/Obras", "cifs", "nobrl"},   // the deeper mount
        {"/srv/smb/Obrasviejas", "/srv/smb", "cifs", ""},   // a name that only begins the same
        {"/srv/smb-nobrl/General_fox", "/srv/smb-nobrl", "cifs", ""},   // mounted again without nobrl
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const platform::LocalLocks m = platform::LocalLocksOf(kTable, QString::fromUtf8(c.path));
        EXPECT_EQ(m.mountPoint, QString::fromUtf8(c.mountPoint));
        EXPECT_EQ(m.fsType, QString::fromUtf8(c.type));
        EXPECT_EQ(m.option, QString::fromUtf8(c.option));
        EXPECT_EQ(m.local(), *c.option != 0);
    }
}

TEST(MountLocks, ATableItCannotReadSaysNothing)
{
    EXPECT_FALSE(platform::LocalLocksOf({}, "/srv/smb3/General_fox").local());
    EXPECT_FALSE(platform::LocalLocksOf("garbage\n40 22 0:40 / /srv/smb3 rw - \n", "/srv/smb3/x").local());
    qputenv("BV_MOUNTINFO", "/nonexistent/mountinfo");
    EXPECT_FALSE(platform::LocalLocksOfFolder("/srv/smb3/General_fox").local());
    qunsetenv("BV_MOUNTINFO");
}

// A folder is found through its real path (symbolic links resolved) and, when it is not made
// yet, through the nearest parent that is.
TEST(MountLocks, TheFolderIsFoundThroughItsRealPath)
{
    QTemporaryDir dir;
    const QString real = QDir(dir.path()).canonicalPath();
    QDir().mkpath(real + "/share/General_fox");
    QFile::link(real + "/share", real + "/enlace");
    QFile table(real + "/mountinfo");
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n");
    table.write(QString("60 22 0:60 / %1/share rw,relatime - cifs //srv/d rw,vers=3.1.1,nobrl\n").arg(real).toUtf8());
    table.close();
    qputenv("BV_MOUNTINFO", (real + "/mountinfo").toLocal8Bit());
    EXPECT_EQ(platform::LocalLocksOfFolder(real + "/enlace/General_fox").option, "nobrl");
    EXPECT_EQ(platform::LocalLocksOfFolder(real + "/enlace/Nueva/General_fox").mountPoint, real + "/share");
    EXPECT_FALSE(platform::LocalLocksOfFolder(real + "/otra").local());
    qunsetenv("BV_MOUNTINFO");
}

} // namespace
