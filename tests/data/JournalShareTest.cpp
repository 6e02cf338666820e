// The journal of a write over several tables on a data folder that sits on a file server, and
// when it cannot be made at all.
//
// SMB and NFS clients refuse what a local disk allows: renameat2 with flags (EINVAL), hard
// links (EPERM on an SMB share), renaming a file still open (EBUSY). This program stands in
// for such a client: while `g_likeAShare` is on, its own definitions of those calls (which
// the whole program, Qt included, calls instead of the C library's) refuse them.
#include "DataFixture.h"

#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Prompt.h"
#include "data/RowLock.h"
#include "data/WriteScope.h"
#include "support/IssueCertification.h"
#include "support/JournalFiles.h"
#include "support/Processes.h"
#include "xbase/Table.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <stdexcept>
#include <thread>
#include <vector>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_likeAShare{false};
std::atomic<int> g_journalMoves{0}; // renames and links of journal files asked for meanwhile

bool isJournal(const char *path)
{
    return bvtest::isJournalPath(path);
}

// Refused as a file server's client refuses it; false when the call goes to the system.
bool refuse(const char *from, const char *to, int error)
{
    if (!g_likeAShare)
        return false;
    if (isJournal(from) || isJournal(to))
        ++g_journalMoves;
    errno = error;
    return true;
}

template <class Fn> Fn real(const char *name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

struct LikeAShare {
    LikeAShare()
    {
        g_journalMoves = 0;
        g_likeAShare = true;
    }
    ~LikeAShare() { g_likeAShare = false; }
};

// An SMB server removes a file only once nobody has it open and keeps its name in the folder
// meanwhile, and the kernel's client hands an open made as another program of the machine keeps
// one open (read only, as the programs keep the journals they have seen) that program's handle
// without asking the server, while an open of its own is told the file is gone. While
// `g_removedButKept` is on, a journal removed stays as such a file: its name is listed, a note
// beside it (".quitado") says it went, and only read-only opens made the usual way still open it.
std::atomic<bool> g_removedButKept{false};

std::string removedNote(const char *path)
{
    return std::string(path) + ".quitado";
}

bool removedButKept(const char *path)
{
    return g_removedButKept && isJournal(path) && !std::strstr(path, ".quitado") && ::access(removedNote(path).c_str(), F_OK) == 0;
}

struct RemovedButKept {
    RemovedButKept() { g_removedButKept = true; }
    ~RemovedButKept() { g_removedButKept = false; }
};

// Whether an open with `flags` of a journal removed but kept is refused (ENOENT).
bool refusedAsRemoved(const char *path, int flags)
{
    if (!removedButKept(path))
        return false;
    if ((flags & O_ACCMODE) == O_RDONLY && !(flags & O_NOFOLLOW))
        return false; // handed the handle another program of the machine keeps
    errno = ENOENT;
    return true;
}

using bvtest::isJournalFd;

// A file server that does not answer an open of a journal (an SMB server with leases asked for
// one just as its maker removes it): while `g_openUnanswered` is on, this process's next
// read-only open of a journal says so on the descriptor `g_unansweredSaid` and waits, until the
// flag goes off or for 20 seconds, before it goes on to the system.
std::atomic<bool> g_openUnanswered{false};
std::atomic<int> g_unansweredSaid{-1};

// The first call made while a server stand-in holds its calls says so on `said`, and waits
// while `holding` is on, for 20 seconds at most; the later ones go on at once.
void sayAndHold(std::atomic<int> &said, const std::atomic<bool> &holding)
{
    const int fd = said.exchange(-1);
    if (fd < 0)
        return;
    char byte = 1;
    (void)!::write(fd, &byte, 1);
    for (int waited = 0; holding && waited < 2000; ++waited)
        ::usleep(10 * 1000);
}

void waitIfUnanswered(const char *path, int flags)
{
    if (g_openUnanswered && (flags & O_ACCMODE) == O_RDONLY && isJournal(path))
        sayAndHold(g_unansweredSaid, g_openUnanswered);
}

// A file server that keeps a listing of a folder waiting (an SMB client lists a folder only once
// the server has answered the removal of a journal in it, which can wait for another client's
// lease): while `g_listingHeld` is on, this process's next listing of `g_heldFolder` says so on
// the descriptor `g_listingSaid` and waits, until the flag goes off or for 20 seconds.
std::atomic<bool> g_listingHeld{false};
std::atomic<int> g_listingSaid{-1};
std::string g_heldFolder;

void waitIfListingHeld(const char *path)
{
    if (g_listingHeld && path && g_heldFolder == path)
        sayAndHold(g_listingSaid, g_listingHeld);
}

// A file server slow to remove a journal (an SMB server waits up to 35 seconds for another
// workstation's client to give up its lease on it): while `g_removalStalled` is on, this
// process's next removal of a journal says so on the descriptor `g_stalledSaid` and waits for a
// byte on `g_removalGo` (or 20 seconds) before it goes on.
// With `g_keptFrom` a descriptor, the server keeps the journals' handles (and their locks) from
// then on, as for a program killed there whose close never reached it: a child keeps the
// journals' open files until a byte comes on that descriptor.
std::atomic<bool> g_removalStalled{false};
std::atomic<int> g_stalledSaid{-1};
std::atomic<int> g_removalGo{-1};
std::atomic<int> g_keptFrom{-1};

void waitIfRemovalStalled(const char *path)
{
    if (!g_removalStalled || !isJournal(path))
        return;
    const int said = g_stalledSaid.exchange(-1);
    if (said < 0)
        return; // the first one only
    if (const int release = g_keptFrom.load(); release >= 0)
        bvtest::keepJournalsInAChild(release);
    char byte = 1;
    (void)!::write(said, &byte, 1);
    struct pollfd go {g_removalGo.load(), POLLIN, 0};
    if (::poll(&go, 1, 20000) == 1)
        (void)!::read(go.fd, &byte, 1);
}

// A file server that does not show another program's lock on a journal for a moment: while
// `g_lockNotShown` is on, this process's exclusive locks of journal files are granted without
// being taken; while `g_lockQueryNotShown` is on, its questions find no lock on them either.
std::atomic<bool> g_lockNotShown{false};
std::atomic<bool> g_lockQueryNotShown{false};

// The answer of such a server to a lock call on a journal, or false when the call goes on to
// the system.
bool lockNotShown(int fd, int cmd, void *arg)
{
    auto *l = static_cast<struct flock *>(arg);
    if (g_lockNotShown && cmd == F_OFD_SETLK && l->l_type == F_WRLCK && isJournalFd(fd))
        return true;
    if (g_lockQueryNotShown && cmd == F_OFD_GETLK && isJournalFd(fd)) {
        l->l_type = F_UNLCK;
        return true;
    }
    return false;
}


} // namespace

extern "C" {

int fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    if (lockNotShown(fd, cmd, arg))
        return 0;
    using Fn = int (*)(int, int, ...);
    static const Fn next = real<Fn>("fcntl");
    return next(fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void *arg = va_arg(args, void *);
    va_end(args);
    if (lockNotShown(fd, cmd, arg))
        return 0;
    using Fn = int (*)(int, int, ...);
    static const Fn next = real<Fn>("fcntl64");
    return next(fd, cmd, arg);
}

int unlink(const char *path) noexcept
{
    waitIfRemovalStalled(path);
    if (g_removedButKept && isJournal(path) && !std::strstr(path, ".quitado")) {
        const int fd = ::creat(removedNote(path).c_str(), 0666);
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    using Fn = int (*)(const char *);
    static const Fn next = real<Fn>("unlink");
    return next(path);
}

int open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    waitIfUnanswered(path, flags);
    if (refusedAsRemoved(path, flags))
        return -1;
    using Fn = int (*)(const char *, int, ...);
    static const Fn next = real<Fn>("open");
    return next(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    waitIfUnanswered(path, flags);
    if (refusedAsRemoved(path, flags))
        return -1;
    using Fn = int (*)(const char *, int, ...);
    static const Fn next = real<Fn>("open64");
    return next(path, flags, mode);
}

DIR *opendir(const char *path)
{
    waitIfListingHeld(path);
    using Fn = DIR *(*)(const char *);
    static const Fn next = real<Fn>("opendir");
    return next(path);
}

int renameat2(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, unsigned int flags) noexcept
{
    if (flags != 0 && refuse(oldpath, newpath, EINVAL))
        return -1;
    if (flags == 0 && (isJournal(oldpath) || isJournal(newpath)) && refuse(oldpath, newpath, EBUSY))
        return -1;
    using Fn = int (*)(int, const char *, int, const char *, unsigned int);
    static const Fn next = real<Fn>("renameat2");
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int rename(const char *oldpath, const char *newpath) noexcept
{
    if ((isJournal(oldpath) || isJournal(newpath)) && refuse(oldpath, newpath, EBUSY))
        return -1;
    using Fn = int (*)(const char *, const char *);
    static const Fn next = real<Fn>("rename");
    return next(oldpath, newpath);
}

int renameat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath) noexcept
{
    if ((isJournal(oldpath) || isJournal(newpath)) && refuse(oldpath, newpath, EBUSY))
        return -1;
    using Fn = int (*)(int, const char *, int, const char *);
    static const Fn next = real<Fn>("renameat");
    return next(olddirfd, oldpath, newdirfd, newpath);
}

int link(const char *oldpath, const char *newpath) noexcept
{
    if (refuse(oldpath, newpath, EPERM))
        return -1;
    using Fn = int (*)(const char *, const char *);
    static const Fn next = real<Fn>("link");
    return next(oldpath, newpath);
}

int linkat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, int flags) noexcept
{
    if (refuse(oldpath, newpath, EPERM))
        return -1;
    using Fn = int (*)(int, const char *, int, const char *, int);
    static const Fn next = real<Fn>("linkat");
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

} // extern "C"

namespace {

// A works folder with Partes.dbf and a general one with Saldos.dbf: one row each.
struct TwoFolders {
    QTemporaryDir base;
    QString works, general;

    explicit TwoFolders(const QString &generalName = QStringLiteral("General_Fox"))
    {
        works = base.filePath(QStringLiteral("Obras/332"));
        general = base.filePath(generalName);
        QDir().mkpath(works);
        QDir().mkpath(general);
        {
            data::Connection w(works);
            w.createTable("Partes.dbf", "NUMPART,NUMERIC,6,0;IMPORTE,NUMERIC,12,2;", 0);
            w.createTag("Partes.dbf", "NUMPART", "NUMPART");
            data::Table t(w, "Partes.dbf");
            t.open();
            t.append();
            t.fieldByName("NUMPART").setAsInteger(1);
            t.fieldByName("IMPORTE").setAsFloat(10);
            t.post();
        }
        data::Connection g(general);
        g.createTable("Saldos.dbf", "CODIGO,CHARACTER,8,0;SALDO,NUMERIC,12,2;", 0);
        g.createTag("Saldos.dbf", "CODIGO", "CODIGO");
        data::Table t(g, "Saldos.dbf");
        t.open();
        t.append();
        t.fieldByName("CODIGO").setAsString("C1");
        t.fieldByName("SALDO").setAsFloat(10);
        t.post();
    }

    // The amounts as stored, read straight from the files.
    QString amounts() const
    {
        const auto first = [](const QString &path, const char *field) {
            auto t = xbase::Table::open(path.toStdString());
            return t->isDeleted(1) ? QStringLiteral("borrada") : QString::number(t->value(1, field).toDouble());
        };
        QString out = first(QDir(works).filePath("Partes.dbf"), "IMPORTE") + QLatin1Char('/')
                      + first(QDir(general).filePath("Saldos.dbf"), "SALDO");
        for (const QString &folder : {works, general}) {
            const QString path = QDir(folder).filePath("Saldos.dbf");
            if (!QFile::exists(path))
                continue;
            auto t = xbase::Table::open(path.toStdString());
            out += QStringLiteral("/%1 filas").arg(t->recordCount());
        }
        return out;
    }

    QStringList journals() const
    {
        QStringList out;
        for (const QString &folder : {works, general})
            out += QDir(folder).entryList({QStringLiteral("escritura-*")}, QDir::Files);
        return out;
    }

    // Another workstation's next write: the works' amount 5 more and, with `balanceToo`, the
    // client's balance 1 more, in one operation that waits a short moment for a row held.
    void adjust(bool balanceToo = false) const
    {
        const int wait = data::setRowLockWait(300);
        try {
            data::Connection w(works), g(general);
            data::Table partes(w, "Partes.dbf"), saldos(g, "Saldos.dbf");
            partes.open();
            saldos.open();
            data::WriteScope scope(QStringLiteral("Ajuste"));
            partes.edit();
            partes.fieldByName("IMPORTE").setAsFloat(partes.fieldByName("IMPORTE").asFloat() + 5);
            partes.post();
            if (balanceToo) {
                saldos.edit();
                saldos.fieldByName("SALDO").setAsFloat(saldos.fieldByName("SALDO").asFloat() + 1);
                saldos.post();
            }
            scope.commit();
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        data::setRowLockWait(wait);
    }

    // The invoicing of a report in small: its amount in the works folder, the client's balance
    // and a new row in the general one; `afterFirstWrite` runs once the amount is written.
    void operation(const QString &name = QStringLiteral("Facturación de partes"), bool commit = true,
                   const std::function<void()> &afterFirstWrite = {})
    {
        data::Connection w(works), g(general);
        data::Table partes(w, "Partes.dbf"), saldos(g, "Saldos.dbf");
        partes.open();
        saldos.open();
        data::WriteScope scope(name);
        partes.edit();
        partes.fieldByName("IMPORTE").setAsFloat(99);
        partes.post();
        if (afterFirstWrite)
            afterFirstWrite();
        saldos.edit();
        saldos.fieldByName("SALDO").setAsFloat(109);
        saldos.post();
        saldos.append();
        saldos.fieldByName("CODIGO").setAsString("C2");
        saldos.post();
        if (commit)
            scope.commit();
    }
};

} // namespace

// Every multi-table write works where the file system refuses renameat2's flags, hard links
// and renaming a journal: committed, put back by its own program, and put back by the next
// open after a kill. None of those calls is asked for a journal.
TEST(JournalOnAShare, AnOperationOverTwoFoldersNeedsNoRenameNorLink)
{
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    LikeAShare share;
    {
        TwoFolders f;
        f.operation();
        EXPECT_EQ(f.amounts(), QStringLiteral("99/109/2 filas"));
        EXPECT_TRUE(f.journals().isEmpty()) << f.journals().join(' ').toStdString();
    }
    {
        TwoFolders f;
        f.operation(QStringLiteral("Facturación de partes"), false);
        EXPECT_EQ(f.amounts(), QStringLiteral("10/10/2 filas")); // the new row deleted
        EXPECT_TRUE(f.journals().isEmpty()) << f.journals().join(' ').toStdString();
    }
    {
        TwoFolders f;
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            data::WriteScope outer(QStringLiteral("Facturación de partes"));
            f.operation(QStringLiteral("Facturación de partes"), false);
            ::raise(SIGKILL);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(f.journals().size(), 2);
        ASSERT_EQ(f.amounts(), QStringLiteral("99/109/2 filas"));
        data::Connection again(f.works);
        EXPECT_EQ(data::recoverInterruptedWrites(again), QStringList{QStringLiteral("Facturación de partes")});
        EXPECT_EQ(f.amounts(), QStringLiteral("10/10/2 filas"));
        EXPECT_TRUE(f.journals().isEmpty()) << f.journals().join(' ').toStdString();
    }
    EXPECT_EQ(g_journalMoves.load(), 0);
    EXPECT_EQ(answers.texts().size(), 1) << answers.texts().join('\n').toStdString();
}

// A journal a kill left with its header half-made protects nothing: the next open removes it
// without a word, and what a restore of a whole journal needs is still there.
TEST(JournalOnAShare, AJournalKilledBeforeItsHeaderWasWholeGoesWithoutAWord)
{
    TwoFolders f;
    const QString before = f.amounts();
    // As its maker leaves it between its name and its complete mark: the header written, the
    // state byte still saying it is being made; and one cut short inside the header.
    QByteArray head("BVESCRITURA2\n-");
    const QByteArray op = QStringLiteral("Facturación de partes").toUtf8();
    const char length[4] = {char(op.size()), 0, 0, 0};
    head.append(length, 4);
    head += op;
    for (const QByteArray &bytes : {head, head.left(16), QByteArray()}) {
        QFile j(QDir(f.works).filePath("escritura-00000000000000ab.pending"));
        ASSERT_TRUE(j.open(QIODevice::WriteOnly));
        j.write(bytes);
        j.close();
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        data::Connection again(f.works);
        EXPECT_TRUE(data::recoverInterruptedWrites(again).isEmpty());
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
        EXPECT_TRUE(f.journals().isEmpty()) << f.journals().join(' ').toStdString();
        EXPECT_EQ(f.amounts(), before);
    }
}

// When the journal of one of its folders cannot be made — the general folder not writable by
// this user while its tables are (a common set-up of a shared folder), a path past the
// system's limit — the operation is refused whole with a message naming that folder: what it
// wrote in the works folder goes back, nothing is left half-done, no journal stays behind.
TEST(JournalOnAShare, AJournalThatCannotBeMadeRefusesTheOperationWhole)
{
    struct Case {
        const char *name;
        bool asAnotherUser;   // the general folder is root's, its tables writable by all
        int generalPathLength; // 0: short; else the general folder's path is this long
    };
    for (const Case &k : {Case{"carpeta general sin permiso de escritura", true, 0},
                          Case{"ruta demasiado larga", false, 4070}}) {
        SCOPED_TRACE(k.name);
        QString generalName = QStringLiteral("General_Fox");
        if (k.generalPathLength > 0) {
            // Folders of 200 characters, one inside the other, to the length asked.
            QTemporaryDir probe;
            const int baseLength = int(probe.path().size()) + 1;
            QStringList parts;
            int length = baseLength;
            while (length + 201 < k.generalPathLength) {
                parts << QString(200, QLatin1Char('d'));
                length += 201;
            }
            parts << QString(k.generalPathLength - length, QLatin1Char('g'));
            generalName = parts.join(QLatin1Char('/'));
        }
        TwoFolders f(generalName);
        if (k.generalPathLength > 0) {
            ASSERT_EQ(QDir(f.general).absolutePath().size(), k.generalPathLength);
        }
        const QString before = f.amounts();

        const auto run = [&]() -> QString {
            try {
                f.operation();
            } catch (const data::DataError &e) {
                return e.message();
            }
            return QStringLiteral("hecha");
        };
        QString told;
        if (!k.asAnotherUser) {
            told = run();
        } else {
            // Another user who may write the tables of both folders, and the works folder,
            // but not the general folder itself.
            for (QString d = f.base.path(); d != QStringLiteral("/"); d = QFileInfo(d).path()) {
                struct stat st {};
                const QByteArray path = QFile::encodeName(d);
                if (::stat(path.constData(), &st) != 0 || (st.st_mode & 0001))
                    break;
                ::chmod(path.constData(), (st.st_mode & 07777) | 0001);
            }
            ::chmod(QFile::encodeName(QFileInfo(f.works).path()).constData(), 0755);
            ::chmod(QFile::encodeName(f.works).constData(), 0777);
            // (Without root the user itself is kept out of the general folder instead.)
            ::chmod(QFile::encodeName(f.general).constData(), ::geteuid() == 0 ? 0755 : 0555);
            for (const QString &folder : {f.works, f.general})
                for (const QString &file : QDir(folder).entryList(QDir::Files))
                    ::chmod(QFile::encodeName(QDir(folder).filePath(file)).constData(), 0666);
            int out[2];
            ASSERT_EQ(::pipe(out), 0);
            std::fflush(nullptr);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(out[0]);
                QString result;
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                    result = QStringLiteral("sin cambio de usuario");
                else
                    result = run();
                const QByteArray bytes = result.toUtf8();
                (void)!::write(out[1], bytes.constData(), size_t(bytes.size()));
                ::_exit(0);
            }
            ::close(out[1]);
            QByteArray got;
            char buffer[1024];
            for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
                got.append(buffer, qsizetype(n));
            ::close(out[0]);
            int status = 0;
            ::waitpid(child, &status, 0);
            ::chmod(QFile::encodeName(f.general).constData(), 0755);
            ASSERT_TRUE(WIFEXITED(status)) << "the operation ended with signal " << WTERMSIG(status);
            told = QString::fromUtf8(got);
        }
        EXPECT_TRUE(told.startsWith(QStringLiteral("No se puede hacer la operación «Facturación de partes»: no se puede "
                                                   "crear su diario en la carpeta ")
                                    + QDir::toNativeSeparators(f.general)))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("No se ha guardado nada de ella"))) << told.toStdString();
        EXPECT_EQ(f.amounts(), before);
        EXPECT_TRUE(f.journals().isEmpty()) << f.journals().join(' ').toStdString();
    }
}

namespace {

// A certification issued in small, over two folders as the program issues one: its number taken
// under the lock of the general folder's counter, the certification's line in the works folder
// with that number, and the works' certified total in the general folder, in one operation.
void issueCertification(const QString &works, const QString &general)
{
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    data::Connection w(works), g(general);
    data::Table contador(g, "Contador.dbf"), totales(g, "TotObra.dbf"), lineas(w, "DetCert.dbf");
    for (data::Table *t : {&contador, &totales, &lineas})
        t->open();
    bvtest::issueOneCertification(contador, lineas, totales);
    if (!answers.texts().isEmpty())
        throw std::runtime_error("told: " + answers.texts().join('\n').toStdString());
}

} // namespace

// Several workstations issue a certification at the same moment on one shared folder (run
// again with SMB's locks): each waits its turn within the lock wait and all of them succeed,
// with numbers of their own, the total adding up, nothing told (no journal of a live operation
// taken for a dead one, no table taken for damaged) and no journal left behind.
TEST(JournalOnAShare, SeveralWorkstationsIssuingAtOnceAllSucceed)
{
    LikeAShare share; // inherited by the workstations
    constexpr int kWorkstations = 6;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir base;
        const QString works = base.filePath(QStringLiteral("Obras/332")), general = base.filePath(QStringLiteral("General_fox"));
        QDir().mkpath(works);
        QDir().mkpath(general);
        {
            data::Connection w(works), g(general);
            bvtest::createCertificationTables(w, g);
        }
        std::fflush(nullptr);
        const std::vector<int> statuses =
            bvtest::runChildren(kWorkstations, [&](int) { issueCertification(works, general); });
        for (int p = 0; p < kWorkstations; ++p)
            EXPECT_EQ(statuses[size_t(p)], 0) << "workstation " << p;
        auto lineas = xbase::Table::open(QDir(works).filePath("DetCert.dbf").toStdString());
        std::set<int> numbers;
        for (uint32_t r = 1; r <= lineas->recordCount(); ++r)
            if (!lineas->isDeleted(r))
                numbers.insert(int(lineas->value(r, "NUMCERT").toDouble()));
        EXPECT_EQ(numbers.size(), size_t(kWorkstations));
        EXPECT_EQ(numbers.empty() ? 0 : *numbers.rbegin(), kWorkstations);
        auto totales = xbase::Table::open(QDir(general).filePath("TotObra.dbf").toStdString());
        EXPECT_EQ(totales->value(1, "TOTAL").toDouble(), 100.0 * kWorkstations);
        const QStringList left = QDir(works).entryList({QStringLiteral("escritura-*")}, QDir::Files)
                                 + QDir(general).entryList({QStringLiteral("escritura-*")}, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }
}

// Another workstation's operation ended on an SMB share while its journals were still open
// somewhere on this machine: the server keeps them, listed, until they are let go of. The next
// write here takes the folder as it is: nothing to put back, nothing told, no lock wait run out
// over it.
TEST(JournalOnAShare, AJournalTheServerStillListsAfterItsOperationEndedIsPassedOver)
{
    TwoFolders f;
    RemovedButKept kept; // inherited by the other workstation
    const pid_t other = bvtest::spawn([&] {
        f.operation();
        return 0;
    });
    ASSERT_EQ(bvtest::waitFor(other), 0);
    ASSERT_FALSE(f.journals().isEmpty()); // listed still, as the server lists them
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    f.adjust(true);
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
    EXPECT_EQ(f.amounts(), QStringLiteral("104/110/2 filas"));
}

namespace {

// Another workstation running `f`'s operation («Facturación de partes»), stopped after its first
// write (made once this is built) until go(); it then waits `afterGoMs`, ends the operation and
// runs `then`.
class PausedOperation {
public:
    explicit PausedOperation(TwoFolders &f, int afterGoMs = 0, const std::function<void()> &then = {})
    {
        if (::pipe(m_written) != 0 || ::pipe(m_go) != 0)
            throw std::runtime_error("pipe");
        m_pid = bvtest::spawn([&] {
            f.operation(QStringLiteral("Facturación de partes"), true, [&] {
                char byte = 1;
                if (::write(m_written[1], &byte, 1) != 1 || ::read(m_go[0], &byte, 1) != 1)
                    ::_exit(5);
                ::usleep(useconds_t(afterGoMs) * 1000);
            });
            if (then)
                then();
            return 0;
        });
        char byte = 0;
        if (::read(m_written[0], &byte, 1) != 1)
            throw std::runtime_error("the other workstation did not write");
    }
    ~PausedOperation()
    {
        for (int fd : {m_written[0], m_written[1], m_go[0], m_go[1]})
            ::close(fd);
    }
    void go()
    {
        const char byte = 1;
        (void)!::write(m_go[1], &byte, 1);
    }
    // How it ended (0: whole).
    int end() { return bvtest::waitFor(m_pid); }

private:
    int m_written[2] = {-1, -1}, m_go[2] = {-1, -1};
    pid_t m_pid = -1;
};

// Another workstation runs `f`'s operation and, after its first write, waits until this one has
// set out to put it back, taken for a dead one (its server did not show the journal's lock),
// then ends it and runs `then`. The put back finds the operation ended: nothing is put back,
// nothing is told, the operation's work stays and no journal is left.
void takenForDeadWhileItEnds(TwoFolders &f, const std::function<void()> &then = {})
{
    // It waits a moment once told to go on: this workstation has taken its journal by then.
    PausedOperation other(f, 300, then);
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    g_lockNotShown = true;
    other.go();
    QStringList undone;
    try {
        data::Connection w(f.works);
        undone = data::recoverInterruptedWrites(w);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    g_lockNotShown = false;
    EXPECT_EQ(other.end(), 0);
    EXPECT_TRUE(undone.isEmpty()) << undone.join(' ').toStdString();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
    EXPECT_EQ(f.amounts(), QStringLiteral("99/109/2 filas"));
    EXPECT_TRUE(f.journals().isEmpty()) << f.journals().join(' ').toStdString();
}

} // namespace

// A workstation takes another's running operation for a dead one (the server did not show its
// journal's lock) and sets out to put it back; the operation ends meanwhile (its journals go
// before its rows' locks). Once the rows are held there is nothing to put back.
TEST(JournalOnAShare, AnOperationTakenForDeadThatEndsMeanwhileIsNotPutBack)
{
    TwoFolders f;
    takenForDeadWhileItEnds(f);
}

// The same, and the running program goes straight on to its next operation, which holds the
// operation's table for longer than a put back waits for it (a workstation issuing one
// certification after another holds the counter's table most of the time): the put back looks
// at the journal again between tries, and holds no table of the running program meanwhile.
TEST(JournalOnAShare, AnOperationTakenForDeadWhoseProgramGoesOnWritingIsNotPutBack)
{
    TwoFolders f;
    takenForDeadWhileItEnds(f, [&] {
        data::Connection w(f.works);
        data::Table partes(w, "Partes.dbf");
        partes.open();
        // Taken as the program takes it, waiting a moment (the put back may hold it just then).
        data::lockTableWaiting(partes, 3000);
        ::usleep(7000 * 1000);
        partes.unlockTable();
    });
}

// A workstation's program is killed in the middle of an operation, and the file server keeps its
// journal's handle, and the lock on it, after the program is gone (its close never reached the
// server). The next write on the same machine knows better, puts the operation back and removes
// its journal; a later open finds nothing left and tells nothing more. Another process holding
// the journal's open file stands in for the server's kept handle.
TEST(JournalOnAShare, AKilledOperationWhoseJournalTheServerStillHoldsIsPutBackByTheNextWrite)
{
    NetworkMode network("1");
    TwoFolders f;
    int written[2], kept[2], release[2];
    ASSERT_EQ(::pipe(written), 0);
    ASSERT_EQ(::pipe(kept), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t maker = bvtest::spawn([&] {
        f.operation(QStringLiteral("Facturación de partes"), true, [&] {
            bvtest::keepJournalsInAChild(release[0], kept[1]); // the server's handle, until the test lets go
            char byte = 0;
            if (::read(kept[0], &byte, 1) == 1 && ::write(written[1], &byte, 1) == 1)
                ::pause(); // killed here
            ::_exit(5);
        });
        return 0;
    });
    char byte = 0;
    ASSERT_EQ(::read(written[0], &byte, 1), 1);
    ::kill(maker, SIGKILL);
    EXPECT_EQ(bvtest::waitFor(maker), -1);
    ASSERT_EQ(f.journals().size(), 1);

    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    f.adjust();
    EXPECT_EQ(f.amounts(), QStringLiteral("15/10/1 filas")); // 10 put back, then 5 more
    EXPECT_TRUE(f.journals().isEmpty()) << f.journals().join(' ').toStdString();
    EXPECT_EQ(answers.texts().size(), 1) << answers.texts().join('\n').toStdString();
    EXPECT_TRUE(answers.texts().value(0).contains(QStringLiteral("Facturación de partes")));
    {
        data::ScriptedPrompt later;
        data::PromptScope laterScope(later);
        data::Connection w(f.works);
        EXPECT_TRUE(data::recoverInterruptedWrites(w).isEmpty());
        EXPECT_TRUE(later.texts().isEmpty()) << later.texts().join('\n').toStdString();
    }
    ASSERT_EQ(::write(release[1], &byte, 1), 1);
    for (int fd : {written[0], written[1], kept[0], kept[1], release[0], release[1]})
        ::close(fd);
    while (::wait(nullptr) > 0) {
    }
}

// Another workstation's operation has committed and its file server is slow to remove its
// journals. Its rows are free meanwhile: a write here takes them at once (on a local disk and on
// a network folder alike), puts nothing back and tells nothing. Killed there instead, the
// operation stays whole: its journals say it committed, and the next write removes them, also
// when the server keeps the killed program's handles of them.
TEST(JournalOnAShare, TheRowsOfACommittedOperationAreFreeWhileItsJournalsAreBeingRemoved)
{
    enum Ending { Ends, Killed, KilledAndKept };
    for (const char *network : {"0", "1"}) {
        for (const Ending ending : {Ends, Killed, KilledAndKept}) {
            if (ending == KilledAndKept && network[0] == '0')
                continue; // only a file server keeps a killed program's handles
            const bool killed = ending != Ends;
            SCOPED_TRACE(std::string("red ") + network + (killed ? ", muerto al quitar el diario" : "")
                         + (ending == KilledAndKept ? ", con el diario retenido" : ""));
            NetworkMode mode(network);
            TwoFolders f;
            int stalled[2], go[2], kept[2];
            ASSERT_EQ(::pipe(stalled), 0);
            ASSERT_EQ(::pipe(go), 0);
            ASSERT_EQ(::pipe(kept), 0);
            const pid_t maker = bvtest::spawn([&] {
                g_stalledSaid = stalled[1];
                g_removalGo = go[0];
                if (ending == KilledAndKept)
                    g_keptFrom = kept[0];
                g_removalStalled = true;
                f.operation();
                return 0;
            });
            char byte = 0;
            ASSERT_EQ(::read(stalled[0], &byte, 1), 1);
            if (killed) {
                ::kill(maker, SIGKILL);
                EXPECT_EQ(bvtest::waitFor(maker), -1);
            }
            data::ScriptedPrompt answers;
            data::PromptScope promptScope(answers);
            f.adjust(true);
            EXPECT_EQ(f.amounts(), QStringLiteral("104/110/2 filas"));
            EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
            if (!killed) {
                ASSERT_EQ(::write(go[1], &byte, 1), 1);
                EXPECT_EQ(bvtest::waitFor(maker), 0);
            }
            {
                data::Connection w(f.works);
                EXPECT_TRUE(data::recoverInterruptedWrites(w).isEmpty());
            }
            EXPECT_EQ(f.amounts(), QStringLiteral("104/110/2 filas"));
            EXPECT_TRUE(f.journals().isEmpty()) << f.journals().join(' ').toStdString();
            (void)!::write(kept[1], &byte, 1);
            for (int fd : {stalled[0], stalled[1], go[0], go[1], kept[0], kept[1]})
                ::close(fd);
            while (::wait(nullptr) > 0) {
            }
        }
    }
}

namespace {

// A table Notas.dbf of `fields` in `folder`, with one row whose TEXTO is "antes".
void makeNotes(const QString &folder, const char *fields)
{
    data::Connection w(folder);
    w.createTable("Notas.dbf", fields, 0);
    data::Table notas(w, "Notas.dbf");
    notas.open();
    notas.append();
    notas.fieldByName("TEXTO").setAsString("antes");
    notas.post();
}

// The row's TEXTO made "después" by an operation of its own.
void writeNote(data::Table &notas)
{
    data::WriteScope scope(QStringLiteral("Nota"));
    notas.edit();
    notas.fieldByName("TEXTO").setAsString("después");
    notas.post();
    scope.commit();
}

// Field `field` of that row, as the file has it.
QString noteField(const QString &folder, const char *field)
{
    auto notas = xbase::Table::open(QDir(folder).filePath("Notas.dbf").toStdString());
    return QString::fromStdString(notas->value(1, field).text()).trimmed();
}

} // namespace

// Another workstation's operation ends while a write here looks at the folder's journals, and
// the file server never answers this workstation's open of that operation's journal (an SMB
// server with leases did so, now and then, for an open made as the journal's maker removed it).
// Once the folder no longer lists the journal the open is given up, as for a journal removed
// before it: the write goes on within seconds, nothing is told, and the other's work stays.
TEST(JournalOnAShare, AnOpenOfAnEndedJournalThatTheServerNeverAnswersIsGivenUp)
{
    NetworkMode network("1");
    TwoFolders f;
    makeNotes(f.works, "TEXTO,CHARACTER,10,0;");
    int waiting[2];
    ASSERT_EQ(::pipe(waiting), 0);
    PausedOperation other(f);
    // Once the open here waits, the other workstation ends its operation.
    std::thread ender([&] {
        char b = 0;
        if (::read(waiting[0], &b, 1) == 1)
            other.go();
    });
    g_unansweredSaid = waiting[1];
    g_openUnanswered = true;
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    QElapsedTimer took;
    took.start();
    try {
        data::Connection w(f.works);
        data::Table notas(w, "Notas.dbf");
        notas.open();
        writeNote(notas);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    const qint64 ms = took.elapsed();
    g_openUnanswered = false;
    if (g_unansweredSaid.exchange(-1) >= 0) { // never asked: let the other one end all the same
        ADD_FAILURE() << "the write did not open the other operation's journal";
        const char byte = 1;
        (void)!::write(waiting[1], &byte, 1);
    }
    ender.join();
    EXPECT_EQ(other.end(), 0);
    for (int fd : {waiting[0], waiting[1]})
        ::close(fd);
    EXPECT_LT(ms, 12000) << "the write waited on the unanswered open";
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
    EXPECT_EQ(f.amounts(), QStringLiteral("99/109/2 filas"));
    EXPECT_TRUE(f.journals().isEmpty());
    EXPECT_EQ(noteField(f.works, "TEXTO"), QStringLiteral("después"));
}

// A workstation takes a row and looks at the folder's journals, and the server keeps the look
// waiting (the open of a journal new since the last look, or the folder's listing) far past the
// lock wait. The row is let go meanwhile: a third workstation waiting for it writes it within
// its lock wait, then the first one's write goes on after it, and both writes stay.
TEST(JournalOnAShare, ARowIsLetGoWhileTheServerKeepsItsLookWaiting)
{
    NetworkMode network("1");
    for (const bool listing : {false, true}) {
        SCOPED_TRACE(listing ? "the listing kept waiting" : "the open kept waiting");
        TwoFolders f;
        makeNotes(f.works, "TEXTO,CHARACTER,10,0;OTRO,CHARACTER,10,0;");
        int held[2], go[2];
        ASSERT_EQ(::pipe(held), 0);
        ASSERT_EQ(::pipe(go), 0);
        // The third workstation, told to go once the look here waits on the server.
        const pid_t third = bvtest::spawn([&] {
            char b = 0;
            if (::read(go[0], &b, 1) != 1)
                return 5;
            try {
                data::Connection w(f.works);
                data::Table notas(w, "Notas.dbf");
                notas.open();
                notas.edit();
                notas.fieldByName("OTRO").setAsString("tercero");
                notas.post();
            } catch (const std::exception &e) {
                std::fprintf(stderr, "tercero: %s\n", e.what());
                return 3;
            }
            return 0;
        });
        int thirdEnded = -1;
        std::thread releaser([&] {
            char b = 0;
            const bool asked = ::read(held[0], &b, 1) == 1 && b == 1;
            if (asked) {
                (void)!::write(go[1], &b, 1);
                thirdEnded = bvtest::waitFor(third);
            }
            g_listingHeld = false;
            g_openUnanswered = false;
        });
        data::ScriptedPrompt answers;
        data::PromptScope promptScope(answers);
        PausedOperation *other = nullptr;
        try {
            data::Connection w(f.works);
            data::Table notas(w, "Notas.dbf");
            notas.open();
            // Another operation starts after this open's look: the row's look meets its journal.
            other = new PausedOperation(f);
            if (listing) {
                g_heldFolder = QFile::encodeName(f.works).toStdString();
                g_listingSaid = held[1];
                g_listingHeld = true;
            } else {
                g_unansweredSaid = held[1];
                g_openUnanswered = true;
            }
            writeNote(notas);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        const bool neverAsked = g_unansweredSaid.exchange(-1) >= 0 || g_listingSaid.exchange(-1) >= 0;
        if (neverAsked) {
            ADD_FAILURE() << "the row's look did not wait on the server";
            const char b = 0;
            (void)!::write(held[1], &b, 1);
        }
        releaser.join();
        if (neverAsked) {
            ::close(go[1]);
            bvtest::waitFor(third);
        }
        EXPECT_EQ(thirdEnded, 0) << "the third workstation did not get the row within its lock wait";
        if (other) {
            other->go();
            EXPECT_EQ(other->end(), 0);
            delete other;
        }
        for (int fd : {held[0], held[1], go[0], go[1]})
            ::close(fd);
        EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
        EXPECT_EQ(f.amounts(), QStringLiteral("99/109/2 filas"));
        EXPECT_TRUE(f.journals().isEmpty());
        EXPECT_EQ(noteField(f.works, "TEXTO"), QStringLiteral("después"));
        EXPECT_EQ(noteField(f.works, "OTRO"), QStringLiteral("tercero"));
    }
}

// Two mounts of one share on one machine: the other mount's program runs an operation, and the
// server does not show its journal's lock through this mount for a while (NFS 4.2 with its
// delegations did). The machine knows its own program lives: nothing is taken for half done,
// nothing waits on the running operation's rows, and the operation ends as it was meant to.
TEST(JournalOnAShare, AnOperationOfThisMachineIsNotTakenForDeadWhenTheServerDoesNotShowItsLock)
{
    NetworkMode network("1");
    TwoFolders f;
    PausedOperation other(f);
    data::ScriptedPrompt answers;
    data::PromptScope promptScope(answers);
    g_lockNotShown = true;
    g_lockQueryNotShown = true;
    QStringList undone;
    QElapsedTimer took;
    took.start();
    try {
        data::Connection w(f.works), g(f.general);
        undone = data::recoverInterruptedWrites(w) + data::recoverInterruptedWrites(g);
    } catch (const std::exception &e) {
        ADD_FAILURE() << e.what();
    }
    const qint64 ms = took.elapsed();
    g_lockNotShown = false;
    g_lockQueryNotShown = false;
    other.go();
    EXPECT_EQ(other.end(), 0);
    EXPECT_TRUE(undone.isEmpty()) << undone.join(' ').toStdString();
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('\n').toStdString();
    EXPECT_LT(ms, 2000) << "the look waited on the running operation";
    EXPECT_EQ(f.amounts(), QStringLiteral("99/109/2 filas"));
    EXPECT_TRUE(f.journals().isEmpty());
}
