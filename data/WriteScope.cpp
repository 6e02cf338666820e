#include "data/WriteScope.h"

#include "data/Connection.h"
#include "data/ConnectionBackend.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/Prompt.h"
#include "data/Repair.h"
#include "data/RowLock.h"

#include "xbase/Error.h"
#include "xbase/Lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <pthread.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace data {

namespace {

thread_local WriteScope *t_current = nullptr;
std::atomic<uint64_t> g_scopeNumbers{0};
WriteScope::WriteProbe g_probe;

void probe(const Store &store, bool restoring)
{
    if (g_probe)
        g_probe(store.fileName(), restoring);
}

// --- The journal file ----------------------------------------------------------------------
//
// "escritura-<16 hex digits>.pending" beside the tables: a header ("BVESCRITURA2\n", the state
// byte, the operation's name) and then entries, each written before the table write it
// protects. The state byte reads "being made" until the header is whole and synced. An entry: kind byte, table file name, record number and what the kind needs.
// A last entry cut short by a kill protects a write that never happened and is left out.
//
// A scope over several folders keeps one journal in each. The first one made is the primary;
// every other one names it in its header ("link" entry) and is named in it ("secondary" entry)
// before anything is written under it. Commit marks the primary committed in one byte, then
// every journal with a commit entry, lets the rows go, and removes the others and the
// primary last. So the next open knows: a committed primary means
// the operation ended (its own and its secondaries' journals just go); a secondary whose
// primary is missing or not committed belongs to an operation that did not end and is put back
// (the primary is made first and removed last on commit, so missing means it was put back).

constexpr char kMagic[] = "BVESCRITURA1\n";
// The same with after-images (`F` entries); both are read.
constexpr char kMagic2[] = "BVESCRITURA2\n";
constexpr qsizetype kMagicLength = sizeof kMagic - 1;
static_assert(sizeof kMagic == sizeof kMagic2);
constexpr char kStateMaking = '-'; // the header is not whole yet: nothing was written under it
constexpr char kStateWriting = 'W';
constexpr char kStateRestoring = 'R';
constexpr char kStateCommitted = 'C';
const QLatin1String kPrefix("escritura-");
const QLatin1String kSuffix(".pending");

enum EntryKind : char {
    kImage = 'I',     // a row's before-image (record bytes, memo texts)
    kAfter = 'F',     // what a write about to be made leaves in the row (record bytes, memo texts)
    kMemo = 'M',      // a memo text added to an image already written
    kAppending = 'A', // an append about to be made: the count before it and the record
    kAppended = 'a',  // ... and the number it got
    kPrimary = 'P',   // (secondary) the primary journal, relative to this one's folder
    kSecondary = 'S', // (primary) a secondary journal, relative to this one's folder
    kRename = 'N',    // a folder renamed: from, then to, relative to this one's folder
    kCommitted = 'K', // the operation committed, after all its writes: its rows are final. The
                      // state byte says so too, but a put back that took the operation for a
                      // dead one may write over that byte; nothing writes over this.
};

void put32(QByteArray &out, uint32_t v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}

void putBytes(QByteArray &out, const char *data, size_t length)
{
    put32(out, uint32_t(length));
    out.append(data, qsizetype(length));
}

void putHead(QByteArray &out, EntryKind kind, const QString &table, uint32_t recno)
{
    out.append(char(kind));
    const QByteArray name = table.toUtf8();
    putBytes(out, name.constData(), size_t(name.size()));
    put32(out, recno);
}

void putMemos(QByteArray &out, const MemoMap &memos)
{
    put32(out, uint32_t(memos.size()));
    for (const auto &[field, bytes] : memos) {
        put32(out, uint32_t(field));
        putBytes(out, bytes.constData(), size_t(bytes.size()));
    }
}

struct Reader {
    const QByteArray &data;
    qsizetype pos = 0;
    bool ok = true;

    uint32_t u32()
    {
        if (pos + 4 > data.size()) {
            ok = false;
            return 0;
        }
        const auto *p = reinterpret_cast<const uint8_t *>(data.constData() + pos);
        pos += 4;
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    QByteArray bytes()
    {
        const uint32_t n = u32();
        if (!ok || pos + qsizetype(n) > data.size()) {
            ok = false;
            return {};
        }
        QByteArray out = data.mid(pos, qsizetype(n));
        pos += qsizetype(n);
        return out;
    }
};

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        length -= size_t(n);
    }
    return true;
}

// What the file system of `folder` is (xbase::FileSystemTraits), asked of the folder itself
// once (on a share each ask is a round trip to the server).
struct FolderKind {
    bool network = false;
    bool smbLocks = false;
};
FolderKind folderKind(const QByteArray &folder)
{
    static std::mutex mutex;
    static std::map<QByteArray, FolderKind> known;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (const auto it = known.find(folder); it != known.end())
            return it->second;
    }
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const FolderKind kind{xbase::onNetworkFileSystem(fd), xbase::smbLocks(fd)};
    ::close(fd);
    std::lock_guard<std::mutex> lock(mutex);
    known[folder] = kind;
    return kind;
}

// How a journal's maker opens it. The kernel's SMB client gives a program that opens a file
// the same way as another program of the machine (the same flags) that program's handle on the
// server, and an unlock made through one program's descriptor can let go of the other's locks
// on the server: another program of the machine that opened a live journal to put it back took
// its maker's handle, and with it the maker's lock went (another workstation then took the
// journal for a dead operation's and put back a live one, and the maker's own writes were
// refused). Where the folder takes SMB locks the maker's open differs from every other open of
// a journal by its synchronous writes, which a journal there wants anyway (each entry is on
// the server before the write it protects).
int journalMakersFlags(const QByteArray &folder)
{
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC;
    return folderKind(folder).smbLocks ? flags | O_DSYNC : flags;
}

// A journal's lock is one byte far beyond anything it will ever hold. SMB locks are mandatory:
// a lock over the journal's bytes keeps every other handle from reading or writing them, so a
// handle the server keeps after its program died (its close never reached the server) would
// keep the journal from being put back, and a program putting one back would keep its maker
// from writing it. (An earlier version locked the whole file: the two still exclude each other.)
constexpr off_t kJournalLockByte = 2147483646;

bool lockFd(int fd, off_t start = kJournalLockByte, off_t length = 1)
{
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// Whether some open of the file (a live operation, or a restore in course) holds its lock;
// asked through a descriptor that may be read-only, and takes nothing.
bool heldElsewhere(int fd, off_t start = kJournalLockByte, off_t length = 1)
{
    struct flock l {};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = start;
    l.l_len = length;
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

// ---- A journal's life on its maker's machine.
//
// Whether a journal's operation still runs is asked of its lock, which the file server keeps.
// The server may be wrong both ways: it may keep the lock of a program that was killed (its
// close never reached the server, and the handle and its lock stay until the server lets the
// session go), and a client may not show this machine's own lock to another mount of it for a
// moment. So the maker of a journal on a network folder also holds a lock on a file of its
// own machine named after the journal (the name is drawn at random, one per journal), which
// the machine's kernel lets go the moment the program ends, however it ends. A program of the
// same machine asks that file first; the programs of other machines, which do not have it,
// ask the server.
std::string livenessFile(const QByteArray &journalName)
{
    return xbase::machineFileNamed(journalName.toStdString() + ".vivo");
}

// The file on which the programs of this machine that would put the journal back settle
// among themselves (see HeldJournal::machineFd).
std::string restorerFile(const QByteArray &journalName)
{
    return xbase::machineFileNamed(journalName.toStdString() + ".diario");
}

enum class MachineLock { Missing, Held, Free };

// The lock on the machine's file `path`: Missing when there is no such file (or it has just
// been removed, its holder done with it).
MachineLock machineLockOf(const std::string &path)
{
    if (path.empty())
        return MachineLock::Missing;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return MachineLock::Missing;
    struct stat st {};
    const bool there = ::fstat(fd, &st) == 0 && st.st_nlink > 0;
    const bool held = heldElsewhere(fd, 0, 0);
    ::close(fd);
    if (!there)
        return MachineLock::Missing;
    return held ? MachineLock::Held : MachineLock::Free;
}

enum class Maker { Unknown, Alive, Dead };

// What this machine knows of the maker of the journal named `journalName`: Unknown when it
// was made on another machine, or has just ended.
Maker makerOf(const QByteArray &journalName)
{
    switch (machineLockOf(livenessFile(journalName))) {
    case MachineLock::Held:
        return Maker::Alive;
    case MachineLock::Free:
        return Maker::Dead;
    case MachineLock::Missing:
        break;
    }
    return Maker::Unknown;
}

// Whether the operation of the journal named `name`, open at `fd`, runs now (or is being put
// back) in another program.
bool liveElsewhere(const QByteArray &name, int fd)
{
    switch (makerOf(name)) {
    case Maker::Alive:
        return true;
    case Maker::Dead:
        // A killed maker's lock the server still keeps says nothing; a restore in course
        // holds the machine's lock of the journal (see takeJournal) on this machine, and the
        // journal's own lock, with the journal saying so, on another.
        if (machineLockOf(restorerFile(name)) == MachineLock::Held)
            return true;
        {
            char state = 0;
            return ::pread(fd, &state, 1, kMagicLength) == 1 && state == kStateRestoring && heldElsewhere(fd);
        }
    case Maker::Unknown:
        break;
    }
    return heldElsewhere(fd);
}

// The bytes of the file at `fd` from `from` to its end. Read until the file says there is no
// more, not up to the size the system keeps for it: on a share that size may be a moment old
// (another workstation has just written the entries after it).
bool readToEnd(int fd, qsizetype from, QByteArray &out)
{
    out.clear();
    constexpr qsizetype kChunk = 64 * 1024;
    for (;;) {
        const qsizetype at = out.size();
        out.resize(at + kChunk);
        const ssize_t n = ::pread(fd, out.data() + at, size_t(kChunk), off_t(from + at));
        if (n < 0 && errno == EINTR) {
            out.resize(at);
            continue;
        }
        if (n <= 0) {
            out.resize(at);
            return n == 0;
        }
        out.resize(at + qsizetype(n));
    }
}

// A table of `folder` whose mode and group a journal there takes (empty when it has none).
QString tableOfFolder(const QString &folder)
{
    const QStringList tables = QDir(folder).entryList({QStringLiteral("*.dbf"), QStringLiteral("*.DBF")}, QDir::Files);
    return tables.isEmpty() ? QString() : QDir(folder).filePath(tables.first());
}

// Every workstation that opens the folder must be able to put a journal back: it gets the
// mode and group of the folder's tables (whoever can write those can write it), never less
// than its maker's own read and write. A group the maker does not belong to stays the
// folder's default.
void takeModeOf(int fd, const QString &table)
{
    struct stat st {};
    if (table.isEmpty() || ::stat(QFile::encodeName(table).constData(), &st) != 0)
        return;
    if (::fchown(fd, uid_t(-1), st.st_gid) != 0) {
        // not a member of that group: the mode below still opens it to the others
    }
    (void)::fchmod(fd, (st.st_mode & 0666) | 0600);
}

// The journals this process's scopes hold (device, inode): a live journal that is not one of
// them belongs to another program.
std::mutex g_ownMutex;
std::set<std::pair<dev_t, ino_t>> g_ownJournals;

std::pair<dev_t, ino_t> fileId(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {0, 0};
    return {st.st_dev, st.st_ino};
}

// Why an operation cannot start: its journal cannot be made in `folder`. Nothing of it is
// written (the scope puts back what it wrote in other folders).
QString cannotMake(const QString &operation, const QString &folder, const QString &why)
{
    return QStringLiteral("No se puede hacer la operación «%1»: no se puede crear su diario en la carpeta %2 (%3). "
                          "No se ha guardado nada de ella; compruebe que se puede escribir en esa carpeta y que "
                          "el disco tiene espacio libre.")
        .arg(operation, QDir::toNativeSeparators(folder), why);
}

// One folder's journal of an open scope, held under an open-file-description lock while the
// scope lives: the next open of the folder leaves a journal it cannot lock alone.
//
// A data folder often sits on a file server, whose clients refuse what a local disk allows
// (renameat2's flags, hard links, renaming a file still open): the journal is made with what
// every shared file system offers. Its own name is taken at once with O_CREAT|O_EXCL (another
// operation's journal is never replaced), locked, and given its header with the state byte
// still "being made"; then the state byte says "writing", and both reach the disk (the
// server) before the first row is written. An open that finds a journal not yet locked, or
// one whose maker was killed before the header was whole, removes it: nothing was written
// under it.
class Journal {
public:
    // `primary`: the scope's first journal, when this one is made for another folder;
    // `table`: a table of the folder, whose mode and group the journal takes.
    Journal(const QString &folder, const QString &operation, const Journal *primary, const QString &table)
    {
        QByteArray head(kMagic2, kMagicLength);
        head.append(kStateMaking);
        const QByteArray name = operation.toUtf8();
        putBytes(head, name.constData(), size_t(name.size()));
        if (primary)
            putHead(head, kPrimary, QDir(folder).relativeFilePath(primary->path()), 0);
        const int makersFlags = journalMakersFlags(QFile::encodeName(folder));
        m_synchronous = (makersFlags & O_DSYNC) != 0;
        const bool network = folderKind(QFile::encodeName(folder)).network;
        for (int attempt = 0; attempt < 8; ++attempt) {
            // From the system's source: a program forked from another (a workstation started
            // by a test) shares its parent's generator and would draw the same names.
            const quint64 id = QRandomGenerator::system()->generate64();
            const QString name = kPrefix + QStringLiteral("%1").arg(id, 16, 16, QLatin1Char('0')) + kSuffix;
            m_path = QDir(folder).filePath(name);
            // Its life on this machine is held before the journal exists (see livenessFile).
            if (network && !holdLiveness(QFile::encodeName(name)))
                continue;
            const QByteArray encoded = QFile::encodeName(m_path);
            m_fd = ::open(encoded.constData(), makersFlags, 0666);
            if (m_fd < 0) {
                const bool taken = errno == EEXIST;
                const QString why = errnoText();
                dropLiveness();
                if (taken)
                    continue; // another operation's name
                throw DataError(cannotMake(operation, folder, why));
            }
            // An open of the folder may have taken the new file before its lock was held: it
            // removes it (nothing was written under it), so another one is made.
            struct stat held {};
            struct stat named {};
            if (!lockFd(m_fd) || ::fstat(m_fd, &held) != 0 || held.st_nlink == 0
                || ::stat(encoded.constData(), &named) != 0 || named.st_ino != held.st_ino
                || named.st_dev != held.st_dev) {
                ::close(m_fd);
                m_fd = -1;
                dropLiveness();
                continue;
            }
            takeModeOf(m_fd, table.isEmpty() ? tableOfFolder(folder) : table);
            // One sync covers both: nothing is written under the journal before it returns.
            if (!writeAll(m_fd, head.constData(), size_t(head.size()))
                || ::pwrite(m_fd, &kStateWriting, 1, kMagicLength) != 1 || ::fdatasync(m_fd) != 0) {
                const QString why = errnoText();
                ::unlink(encoded.constData());
                ::close(m_fd);
                m_fd = -1;
                dropLiveness();
                throw DataError(cannotMake(operation, folder, why));
            }
            m_id = fileId(m_fd);
            m_network = xbase::onNetworkFileSystem(m_fd);
            std::lock_guard<std::mutex> lock(g_ownMutex);
            g_ownJournals.insert(m_id);
            return;
        }
        throw DataError(cannotMake(operation, folder, QStringLiteral("no se ha podido tomar un nombre libre")));
    }
    ~Journal()
    {
        if (m_fd >= 0) {
            // An unfinished journal stays for the folder's next open, whole (a forked child's
            // copy leaves it to its parent).
            if (!m_held.empty() && m_owner == ::getpid())
                (void)writeAll(m_fd, m_held.data(), m_held.size());
            ::close(m_fd);
        }
        // Let go of, not removed: the machine's next open sees a maker that gave it up.
        if (m_alive >= 0)
            ::close(m_alive);
        std::lock_guard<std::mutex> lock(g_ownMutex);
        g_ownJournals.erase(m_id);
    }

    // `entry` (and what was held back) reaches the file now, before the write it protects.
    void write(const QByteArray &entry)
    {
        if (!m_held.empty()) {
            m_held.insert(m_held.end(), entry.constData(), entry.constData() + entry.size());
            writeHeld();
            return;
        }
        if (!writeAll(m_fd, entry.constData(), size_t(entry.size())) || !reachedServer())
            throw DataError(QStringLiteral("No se puede escribir el diario de escritura %1: %2").arg(m_path, errnoText()));
    }
    // Goes with the next write: it protects nothing on its own.
    void hold(const QByteArray &entry) { m_held.insert(m_held.end(), entry.constData(), entry.constData() + entry.size()); }
    // Protects a write a table lock holds back in memory: it waits with it, and reaches the
    // file in blocks, and at the latest right before that table writes (see State::slot).
    void holdForBulk(const QByteArray &entry)
    {
        hold(entry);
        if (m_held.size() >= kHeldBytes)
            writeHeld();
    }
    void writeHeld()
    {
        if (m_held.empty())
            return;
        if (!writeAll(m_fd, m_held.data(), m_held.size()) || !reachedServer())
            throw DataError(QStringLiteral("No se puede escribir el diario de escritura %1: %2").arg(m_path, errnoText()));
        m_held.clear();
    }
    // On a network folder a write may wait in this client's cache while the table write it
    // protects goes straight to the server (and the other workstations, which put a killed
    // operation back, read the server): each entry is on the server before its write is made.
    bool reachedServer() { return !m_network || m_synchronous || ::fdatasync(m_fd) == 0; }

    QString path() const { return m_path; }

    // The operation ended: told in one byte, so a kill finds it either whole or not at all.
    // Not written, it says "writing" again, as far as it can: the operation goes back, and a
    // journal that said "committed" would be removed, not put back, if that went wrong too.
    void markCommitted()
    {
        if (::pwrite(m_fd, &kStateCommitted, 1, kMagicLength) != 1 || !reachedServer()) {
            const QString why = errnoText();
            (void)::pwrite(m_fd, &kStateWriting, 1, kMagicLength);
            throw DataError(QStringLiteral("No se puede escribir el diario de escritura %1: %2").arg(m_path, why));
        }
    }

    // The operation committed, told where the other workstations read it: the commit entry
    // and the state byte; false when that could not be made sure of.
    bool sayCommitted()
    {
        QByteArray entry;
        putHead(entry, kCommitted, {}, 0); // no table, no row
        return writeAll(m_fd, entry.constData(), size_t(entry.size()))
               && ::pwrite(m_fd, &kStateCommitted, 1, kMagicLength) == 1 && reachedServer();
    }

    // The scope ended (committed, or put back whole): the journal goes. It says so first, so
    // that a file server which removes an open file only once it is closed (or refuses to)
    // never shows another workstation an unheld journal of an operation that ended.
    void finish()
    {
        const QByteArray encoded = QFile::encodeName(m_path);
        (void)::pwrite(m_fd, &kStateCommitted, 1, kMagicLength);
        const bool removed = ::unlink(encoded.constData()) == 0 || errno == ENOENT;
        ::close(m_fd);
        m_fd = -1;
        if (!removed)
            ::unlink(encoded.constData());
        m_held.clear();
        dropLiveness();
    }

private:
    QString m_path;
    int m_fd = -1;
    std::pair<dev_t, ino_t> m_id{0, 0};
    bool m_network = false;
    bool m_synchronous = false; // opened for synchronous writes (see journalMakersFlags)
    const pid_t m_owner = ::getpid();
    // The journal's life on this machine (see livenessFile), on a network folder.
    int m_alive = -1;
    std::string m_alivePath;
    bool holdLiveness(const QByteArray &name)
    {
        m_alivePath = livenessFile(name);
        if (m_alivePath.empty())
            return true; // the machine has no folder for it: the server's lock alone tells
        const int fd = ::open(m_alivePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return errno != EEXIST; // the name is another journal's; any other failure leaves the server to tell
        (void)::fchmod(fd, 0666);
        if (!lockFd(fd, 0, 0)) {
            ::unlink(m_alivePath.c_str());
            ::close(fd);
            return false;
        }
        m_alive = fd;
        return true;
    }
    // The journal ended (or was never made): removed first, so that nobody finds it unheld.
    void dropLiveness()
    {
        if (m_alive < 0)
            return;
        ::unlink(m_alivePath.c_str());
        ::close(m_alive);
        m_alive = -1;
    }
    static constexpr size_t kHeldBytes = 256 * 1024;
    std::vector<char> m_held; // kept for the next entries
};

// Whether the row `row` holds an image the operation journaled: the deletion mark and every
// field alike; a memo field by its text where the image keeps one, else by its pointer (a
// write that does not touch a memo leaves the pointer as it was).
bool holdsImage(Store &store, const uint8_t *row, const uint8_t *image, size_t imageLength, const MemoMap &memoTexts)
{
    const xbase::Schema &schema = store.schema();
    if (imageLength != schema.recordLength())
        return false;
    const uint8_t *j = image;
    if ((row[0] == '*') != (j[0] == '*'))
        return false;
    const auto &fields = schema.fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const xbase::FieldDesc &f = fields[i];
        if (f.isMemo()) {
            const auto text = memoTexts.find(int(i));
            if (text != memoTexts.end()) {
                if (store.readMemo(row, int(i)) != text->second)
                    return false;
                continue;
            }
        }
        if (std::memcmp(row + f.offset, j + f.offset, f.length) != 0)
            return false;
    }
    return true;
}

bool holdsImage(Store &store, const uint8_t *row, const QByteArray &image, const MemoMap &memoTexts)
{
    return holdsImage(store, row, reinterpret_cast<const uint8_t *>(image.constData()), size_t(image.size()), memoTexts);
}

// The same record, memo pointers aside (a store fills them at append).
bool sameRow(const xbase::Schema &schema, const uint8_t *row, const uint8_t *j, size_t length)
{
    if (length != schema.recordLength())
        return false;
    if ((row[0] == '*') != (j[0] == '*'))
        return false;
    for (const xbase::FieldDesc &f : schema.fields())
        if (!f.isMemo() && std::memcmp(row + f.offset, j + f.offset, f.length) != 0)
            return false;
    return true;
}

bool sameRow(const xbase::Schema &schema, const uint8_t *row, const QByteArray &journaled)
{
    return sameRow(schema, row, reinterpret_cast<const uint8_t *>(journaled.constData()), size_t(journaled.size()));
}

bool sameRow(const xbase::Schema &schema, const uint8_t *row, const std::vector<uint8_t> &record)
{
    return sameRow(schema, row, record.data(), record.size());
}

// A rename the operation never made: the journal holds it before the system is asked, so the
// process may have died first, or the system refused it (the new name taken by a file). What
// then stands at the new name is not the operation's and must stay where it is.
bool renameNeverMade(const QString &from, const QString &to)
{
    return !QFileInfo::exists(to) || QFileInfo::exists(from);
}

// A folder rename put back: true when `from` stands again.
bool undoRename(const QString &from, const QString &to)
{
    if (renameNeverMade(from, to))
        return true;
    return QDir().rename(to, from);
}

// The table files whose rows an open scope of this process keeps locked, and the store that
// keeps them. Locks of two opens of one file exclude each other even in one process: a
// restore this process makes of another workstation's killed operation writes those tables
// through the store that keeps the locks, else its own table locks would wait for them.
std::mutex g_keptMutex;
std::map<QString, std::vector<std::weak_ptr<Store>>> g_keptStores;
// Stores that took a kept row over from another open of the file (see handOver), outside
// the scope's own: let go with the rest when the scope ends.
thread_local std::vector<std::shared_ptr<Store>> t_handedOver;

std::vector<std::shared_ptr<Store>> keptStoresOf(const QString &path)
{
    std::vector<std::shared_ptr<Store>> out;
    std::lock_guard<std::mutex> lock(g_keptMutex);
    const auto it = g_keptStores.find(QFileInfo(path).absoluteFilePath());
    if (it != g_keptStores.end())
        for (const std::weak_ptr<Store> &w : it->second)
            if (std::shared_ptr<Store> s = w.lock())
                out.push_back(std::move(s));
    return out;
}

std::shared_ptr<Store> keptStoreFor(const QString &path)
{
    const std::vector<std::shared_ptr<Store>> kept = keptStoresOf(path);
    return kept.empty() ? nullptr : kept.front();
}

void registerKept(const QString &path, const std::shared_ptr<Store> &store)
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    auto &list = g_keptStores[QFileInfo(path).absoluteFilePath()];
    list.erase(std::remove_if(list.begin(), list.end(), [](const std::weak_ptr<Store> &w) { return w.expired(); }),
               list.end());
    list.push_back(store);
}

void unregisterKept(const std::shared_ptr<Store> &store)
{
    std::lock_guard<std::mutex> lock(g_keptMutex);
    const auto it = g_keptStores.find(QFileInfo(storeFilePath(*store)).absoluteFilePath());
    if (it == g_keptStores.end())
        return;
    auto &list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::weak_ptr<Store> &w) { return w.expired() || w.lock() == store; }),
               list.end());
    if (list.empty())
        g_keptStores.erase(it);
}

// Row `recno` of `store`'s file kept by another open of the file in this process (a scope
// writing one row through two connections): let go there, for `store` to take. True when it was.
bool handOver(const std::shared_ptr<Store> &store, uint32_t recno)
{
    const QString path = storeFilePath(*store);
    if (path.isEmpty())
        return false;
    for (const std::shared_ptr<Store> &other : keptStoresOf(path))
        if (other != store && releaseKeptLock(*other, recno))
            return true;
    return false;
}

} // namespace

struct WriteScope::State {
    enum class Kind : uint8_t { Image, Append, Rename };
    struct Image {
        std::vector<uint8_t> bytes;
        MemoMap memos;
    };
    struct Entry {
        Kind kind;
        size_t store;
        uint32_t recno;
        std::vector<uint8_t> bytes; // Image: the row as it was; Append: the record appended
        MemoMap memos;              // Image: memo texts the scope replaced
        QString from, to;           // Rename: the folder's paths
        std::vector<Image> afters;  // Image: what each write of the scope left in the row
    };
    struct StoreSlot {
        std::shared_ptr<Store> store;
        Journal *journal = nullptr;                   // null for tables in memory
        std::unordered_map<uint32_t, size_t> imageOf; // recno -> entry with its before-image
    };

    explicit State(const QString &op) : operation(op) {}
    ~State() { dropBulkHooks(); }
    State(const State &) = delete;
    State &operator=(const State &) = delete;

    // The process whose scope this is: a child forked while it was open (another
    // workstation, in the tests) writes outside it and leaves its journals alone.
    const pid_t owner = ::getpid();
    // Tells the edits begun under this scope from those begun before (see enlist).
    const uint64_t number = ++g_scopeNumbers;

    QString operation;
    std::vector<QPointer<Dataset>> datasets; // those that worked under the scope
    std::vector<StoreSlot> stores;
    std::unordered_map<const Store *, size_t> slotOf;
    // A deque: an operation of thousands of rows adds entries without moving those it has.
    std::deque<Entry> entries;
    std::map<QString, std::unique_ptr<Journal>> journals; // by folder
    Journal *primary = nullptr;                           // the first one made
    QByteArray scratch;
    std::vector<uint8_t> appending; // the record of the append about to be made

    // `table`: the table about to be written there, if any.
    Journal *journalFor(const QString &folder, const QString &table = {})
    {
        if (const auto known = journals.find(folder); known != journals.end())
            return known->second.get();
        // Kept only once it is made and named: a journal that cannot be made stops the
        // operation, whose put-back then goes through the journals it has.
        auto made = std::make_unique<Journal>(folder, operation, primary, table);
        if (primary) {
            // Named in the primary before anything is written under it.
            QByteArray entry;
            putHead(entry, kSecondary, QFileInfo(primary->path()).dir().relativeFilePath(made->path()), 0);
            try {
                primary->write(entry);
            } catch (...) {
                made->finish();
                throw;
            }
        }
        Journal *j = made.get();
        journals.emplace(folder, std::move(made));
        if (!primary)
            primary = j;
        return j;
    }

    size_t slot(const std::shared_ptr<Store> &store)
    {
        const auto found = slotOf.find(store.get());
        if (found != slotOf.end())
            return found->second;
        Journal *journal = nullptr;
        if (const QString path = storeFilePath(*store); !path.isEmpty()) {
            journal = journalFor(QFileInfo(path).absolutePath(), path);
            registerKept(path, store);
            // What the table holds back reaches its file only after the journal entries
            // that protect it.
            setBeforeBulkWrite(*store, [journal] { journal->writeHeld(); });
        }
        stores.push_back({store, journal, {}});
        slotOf.emplace(store.get(), stores.size() - 1);
        return stores.size() - 1;
    }

    // A row holds what the scope's last write left in it, or (that write failed or never
    // came) what the one before left: older ones need not be kept.
    static void keepAfter(Entry &e, Image &&written)
    {
        if (e.afters.size() >= 2)
            e.afters.erase(e.afters.begin());
        e.afters.push_back(std::move(written));
    }

    // `after`: the record about to be written, its memo fields' new texts in `memoEdits`.
    // What it leaves in the row goes to the journal with the before-image: a restore puts
    // back only a row that still holds what the scope wrote.
    void recordImage(const std::shared_ptr<Store> &store, uint32_t recno, const MemoMap &memoEdits,
                     const uint8_t *current, const uint8_t *after)
    {
        const size_t s = slot(store);
        StoreSlot &slotRef = stores[s];
        // Nobody else reads or writes the row until the operation ends.
        if (slotRef.journal)
            keepRecordLock(*store, recno);
        const size_t length = store->schema().recordLength();
        Image written{std::vector<uint8_t>(after, after + length), memoEdits};
        const auto putAfter = [&] {
            putHead(scratch, kAfter, store->fileName(), recno);
            putBytes(scratch, reinterpret_cast<const char *>(after), length);
            putMemos(scratch, memoEdits);
        };
        const auto known = slotRef.imageOf.find(recno);
        if (known != slotRef.imageOf.end()) {
            // A row written again: memo texts it did not change before still sit behind the
            // before-image's pointers; keep them now, before this write gives their blocks up.
            Entry &e = entries[known->second];
            scratch.truncate(0);
            for (const auto &[field, bytes] : memoEdits) {
                if (e.memos.count(field))
                    continue;
                const QByteArray old = store->readMemo(e.bytes.data(), field);
                putHead(scratch, kMemo, store->fileName(), recno);
                put32(scratch, uint32_t(field));
                putBytes(scratch, old.constData(), size_t(old.size()));
                e.memos.emplace(field, old);
            }
            putAfter();
            if (slotRef.journal) {
                if (writesHeldBack(*store))
                    slotRef.journal->holdForBulk(scratch);
                else
                    slotRef.journal->write(scratch);
            }
            keepAfter(e, std::move(written));
            return;
        }
        Entry e{Kind::Image, s, recno, std::vector<uint8_t>(length), {}};
        if (current)
            std::memcpy(e.bytes.data(), current, e.bytes.size());
        else
            store->readRecord(recno, e.bytes.data());
        for (const auto &[field, bytes] : memoEdits)
            e.memos.emplace(field, store->readMemo(e.bytes.data(), field));
        if (slotRef.journal) {
            scratch.truncate(0);
            putHead(scratch, kImage, store->fileName(), recno);
            putBytes(scratch, reinterpret_cast<const char *>(e.bytes.data()), e.bytes.size());
            putMemos(scratch, e.memos);
            putAfter();
            if (writesHeldBack(*store))
                slotRef.journal->holdForBulk(scratch);
            else
                slotRef.journal->write(scratch);
        }
        keepAfter(e, std::move(written));
        entries.push_back(std::move(e));
        slotRef.imageOf.emplace(recno, entries.size() - 1);
    }

    void recordAppending(const std::shared_ptr<Store> &store, const uint8_t *record)
    {
        const StoreSlot &slotRef = stores[slot(store)];
        appending.assign(record, record + store->schema().recordLength());
        if (!slotRef.journal)
            return;
        scratch.truncate(0);
        putHead(scratch, kAppending, store->fileName(), store->recordCount());
        putBytes(scratch, reinterpret_cast<const char *>(record), store->schema().recordLength());
        slotRef.journal->write(scratch);
    }

    void recordAppend(const std::shared_ptr<Store> &store, uint32_t recno)
    {
        const size_t s = slot(store);
        if (Journal *journal = stores[s].journal) {
            scratch.truncate(0);
            putHead(scratch, kAppended, store->fileName(), recno);
            journal->hold(scratch);
            // Kept like a row it rewrote; one another workstation locked the very moment it
            // was made is left to it (a restore leaves a row written since as it is).
            try {
                keepRecordLock(*store, recno);
            } catch (const xbase::LockError &) {
            }
        }
        entries.push_back({Kind::Append, s, recno, std::move(appending), {}});
        appending.clear();
    }

    void recordRename(const QString &journalFolder, const QString &from, const QString &to)
    {
        const QDir folder(QFileInfo(journalFolder).absoluteFilePath());
        scratch.truncate(0);
        putHead(scratch, kRename, folder.relativeFilePath(from), 0);
        const QByteArray target = folder.relativeFilePath(to).toUtf8();
        putBytes(scratch, target.constData(), size_t(target.size()));
        journalFor(folder.absolutePath())->write(scratch);
        Entry e{Kind::Rename, 0, 0, {}, {}, from, to};
        entries.push_back(std::move(e));
    }

    // Every entry back, newest first; the rows that could not go back, as "<table> fila <n>".
    // A row of a table file that another workstation wrote since the scope last did is not
    // put back (its work would go): it is named in `changed`, once.
    QStringList restore(QString &firstError, QStringList &changed)
    {
        QStringList left;
        std::set<std::pair<size_t, uint32_t>> leftAlone;
        std::vector<QString> fileOf;
        for (const StoreSlot &slot : stores)
            fileOf.push_back(slot.journal ? QFileInfo(storeFilePath(*slot.store)).absoluteFilePath() : QString());
        for (StoreSlot &slot : stores)
            if (slot.journal) {
                try {
                    slot.store->syncWithDisk();
                } catch (...) {
                    // the writes below say what is wrong
                }
            }
        const auto stillOurs = [&](Store &store, const Entry &e, const uint8_t *row) {
            if (!stores[e.store].journal)
                return true;
            if (e.kind == Kind::Image
                && holdsImage(store, row, e.bytes.data(), e.bytes.size(), e.memos))
                return true;
            if (e.kind == Kind::Append && sameRow(store.schema(), row, e.bytes))
                return true;
            // What the scope wrote in the row, through this open of the file or another.
            for (size_t other = 0; other < stores.size(); ++other) {
                if (fileOf[other] != fileOf[e.store])
                    continue;
                const StoreSlot &slot = stores[other];
                const auto image = slot.imageOf.find(e.recno);
                if (image == slot.imageOf.end())
                    continue;
                const Entry &written = entries[image->second];
                if (other != e.store && holdsImage(store, row, written.bytes.data(), written.bytes.size(), written.memos))
                    return true;
                for (const Image &after : written.afters)
                    if (holdsImage(store, row, after.bytes.data(), after.bytes.size(), after.memos))
                        return true;
            }
            if (leftAlone.insert({e.store, e.recno}).second)
                changed << QStringLiteral("%1 fila %2").arg(store.fileName()).arg(e.recno);
            return false;
        };
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->kind == Kind::Rename) {
                if (!undoRename(it->from, it->to))
                    left << QStringLiteral("la carpeta %1").arg(it->to);
                continue;
            }
            Store &store = *stores[it->store].store;
            // Written through another open of the file too: that one lets it go to this one.
            if (stores[it->store].journal && handOver(stores[it->store].store, it->recno)) {
                try {
                    keepRecordLock(*stores[it->store].store, it->recno);
                } catch (const std::exception &) {
                    // the write below says what is wrong
                }
            }
            try {
                if (leftAlone.count({it->store, it->recno}))
                    continue;
                std::vector<uint8_t> row(store.schema().recordLength());
                if (it->kind == Kind::Image) {
                    if (stores[it->store].journal) {
                        store.readRecord(it->recno, row.data());
                        if (!stillOurs(store, *it, row.data()))
                            continue;
                    }
                    probe(store, true);
                    row = it->bytes;
                    store.writeRecord(it->recno, row.data(), it->memos);
                } else if (it->recno >= 1 && it->recno <= store.recordCount()) {
                    store.readRecord(it->recno, row.data());
                    if (row[0] != '*' && stillOurs(store, *it, row.data())) {
                        probe(store, true);
                        row[0] = '*';
                        store.writeRecord(it->recno, row.data(), {});
                    }
                }
            } catch (const std::exception &e) {
                if (firstError.isEmpty())
                    firstError = QString::fromUtf8(e.what());
                left << QStringLiteral("%1 fila %2").arg(store.fileName()).arg(it->recno);
            }
        }
        return left;
    }

    // What the tables' locks keep back reaches the files before the journals go: a kill while
    // it is written must still find them.
    void flushStores()
    {
        for (auto &[folder, journal] : journals)
            journal->writeHeld();
        for (StoreSlot &slot : stores)
            if (slot.journal)
                flushStore(*slot.store);
    }

    // The journals are about to go: the tables no longer wait for them.
    void dropBulkHooks()
    {
        for (StoreSlot &slot : stores)
            if (slot.journal)
                setBeforeBulkWrite(*slot.store, {});
    }

    // The secondaries go before the primary: one left behind must still find it.
    void finishJournals()
    {
        dropBulkHooks();
        for (auto &[folder, journal] : journals)
            if (journal.get() != primary)
                journal->finish();
        if (primary)
            primary->finish();
        journals.clear();
        primary = nullptr;
    }

    // The operation ended (or its journals stay for the next open, no longer held): the rows
    // it kept locked are let go, after its journals. A workstation that takes one of them
    // finds the operation either ended or left for it to put back, never running.
    void releaseLocks()
    {
        dropBulkHooks();
        journals.clear();
        primary = nullptr;
        releaseRows();
    }

    // The operation committed. Its rows are let go as soon as every journal says so where the
    // other workstations read it, before the journals are removed: a journal that says
    // committed names no row, held or not, and one nobody holds is removed, not put back. A
    // file server may take long to remove a file that other workstations keep open (an SMB
    // server waits up to 35 seconds for a client that does not give up its lease), and the
    // rows must not wait with it. Where that could not be made sure of, they go after the
    // journals, as on a put back.
    void endCommitted()
    {
        bool said = true;
        for (auto &[folder, journal] : journals)
            said = journal->sayCommitted() && said;
        if (!said) {
            finishJournals();
            releaseLocks();
            return;
        }
        dropBulkHooks();
        releaseRows();
        finishJournals();
    }

    void releaseRows()
    {
        for (const std::shared_ptr<Store> &store : std::exchange(t_handedOver, {})) {
            try {
                releaseKeptLocks(*store);
            } catch (const std::exception &e) {
                qWarning("%s", e.what());
            }
        }
        for (StoreSlot &slot : stores) {
            if (!slot.journal)
                continue;
            try {
                releaseKeptLocks(*slot.store);
            } catch (const std::exception &e) {
                // What a table lock kept back was written before the commit.
                qWarning("%s", e.what());
            }
            unregisterKept(slot.store);
        }
    }

    // Commit over several folders: the primary says so first (see the journal's notes).
    void markCommitted()
    {
        if (journals.size() > 1)
            primary->markCommitted();
    }
};

WriteScope::WriteScope(const QString &operation) : m_operation(operation)
{
    static std::once_flag atFork;
    std::call_once(atFork, [] { ::pthread_atfork(nullptr, nullptr, [] { t_current = nullptr; }); });
    if (t_current)
        return; // joins the outer scope
    m_state = std::make_unique<State>(operation);
    t_current = this;
}

WriteScope::~WriteScope()
{
    if (m_state && !m_closed)
        rollback();
}

void WriteScope::commit()
{
    if (!m_state || m_closed)
        return;
    if (m_state->owner != ::getpid()) {
        m_closed = true; // a forked child's copy: the scope's own process decides
        m_state.reset();
        return;
    }
    m_closed = true;
    t_current = nullptr;
    try {
        m_state->flushStores();
        m_state->markCommitted();
    } catch (...) {
        // Not written: the journals stay, and what reached the files is put back.
        m_closed = false;
        rollbackState();
        throw;
    }
    m_state->endCommitted();
    m_state.reset();
}

bool WriteScope::rollback()
{
    if (!m_state || m_closed)
        return true;
    if (m_state->owner != ::getpid()) {
        m_closed = true;
        m_state.reset();
        return true;
    }
    return rollbackState();
}

bool WriteScope::rollbackState()
{
    m_closed = true;
    t_current = nullptr; // the restore's own writes are not recorded
    QString firstError;
    QStringList changed;
    QStringList left = m_state->restore(firstError, changed);
    settleDatasets();
    if (!changed.isEmpty()) {
        // Undone but for rows another workstation wrote since: theirs stay, and are named.
        const QString text = changedRowsText(m_operation, changed);
        try {
            writeLog(text);
        } catch (...) {
        }
        try {
            prompt().warn(text);
        } catch (...) {
        }
    }
    if (left.isEmpty()) {
        try {
            m_state->flushStores();
        } catch (const std::exception &e) {
            firstError = QString::fromUtf8(e.what());
            left << QStringLiteral("las filas retenidas por el bloqueo de tabla");
        }
    }
    if (left.isEmpty()) {
        m_state->finishJournals();
        m_state->releaseLocks();
        m_state.reset();
        return true;
    }
    // The journals stay: the folder's next open tries the rows left again.
    m_state->releaseLocks();
    m_state.reset();
    const QString text = partlyUndoneText(m_operation, left, firstError);
    // Told whatever happens to the log: a failing log or prompt must not hide the other.
    try {
        writeLog(text);
    } catch (...) {
    }
    try {
        prompt().error(text);
    } catch (...) {
    }
    return false;
}

// After the rows went back: no dataset keeps an edit of the operation for its next move to
// post outside it, nor shows a row as the operation had left it.
void WriteScope::settleDatasets()
{
    for (const QPointer<Dataset> &ds : std::exchange(m_state->datasets, {})) {
        if (!ds)
            continue;
        try {
            ds->scopeUndone(m_state->number);
        } catch (const std::exception &e) {
            qWarning("%s", e.what());
        } catch (...) {
        }
    }
}

uint64_t WriteScope::enlist(Dataset &ds)
{
    WriteScope *scope = t_current;
    if (!scope)
        return 0;
    auto &list = scope->m_state->datasets;
    if (std::find(list.begin(), list.end(), &ds) == list.end())
        list.emplace_back(&ds);
    return scope->m_state->number;
}

uint64_t WriteScope::openNumber()
{
    return t_current ? t_current->m_state->number : 0;
}

WriteScope *WriteScope::current()
{
    return t_current;
}

void WriteScope::beforeWrite(const std::shared_ptr<Store> &store, uint32_t recno, const MemoMap &memoEdits,
                             const uint8_t *current, const uint8_t *after)
{
    WriteScope *scope = t_current;
    if (!scope)
        return;
    scope->m_state->recordImage(store, recno, memoEdits, current, after);
    probe(*store, false);
}

void WriteScope::beforeAppend(const std::shared_ptr<Store> &store, const uint8_t *record)
{
    WriteScope *scope = t_current;
    if (!scope)
        return;
    scope->m_state->recordAppending(store, record);
    probe(*store, false);
}

void WriteScope::afterAppend(const std::shared_ptr<Store> &store, uint32_t recno)
{
    WriteScope *scope = t_current;
    if (!scope)
        return;
    scope->m_state->recordAppend(store, recno);
}

bool WriteScope::holdTable(const std::shared_ptr<Store> &store)
{
    WriteScope *scope = t_current;
    if (!scope || storeFilePath(*store).isEmpty())
        return false;
    beforeLocking(store);
    scope->m_state->slot(store);
    return keepTable(*store);
}

void WriteScope::beforeRename(const QString &journalFolder, const QString &from, const QString &to)
{
    WriteScope *scope = t_current;
    if (!scope || journalFolder.isEmpty())
        return;
    scope->m_state->recordRename(journalFolder, from, to);
}

WriteScope::WriteProbe WriteScope::setWriteProbe(WriteProbe p)
{
    std::swap(g_probe, p);
    return p;
}

QString changedRowsText(const QString &operation, const QStringList &rows)
{
    return rows.size() == 1
               ? QStringLiteral("Se ha deshecho la operación «%1», que no ha terminado, salvo %2: otro puesto "
                                "escribió en esa fila después, y queda como él la dejó. Revísela.")
                     .arg(operation, rows.first())
               : QStringLiteral("Se ha deshecho la operación «%1», que no ha terminado, salvo %2: otro puesto "
                                "escribió en esas filas después, y quedan como él las dejó. Revíselas.")
                     .arg(operation, spanishList(rows));
}

QString partlyUndoneText(const QString &operation, const QStringList &leftRows, const QString &firstError)
{
    QString text = QStringLiteral("La operación «%1» no ha terminado y se ha deshecho solo en parte. "
                                  "Quedan como los dejó la operación: %2.")
                       .arg(operation, leftRows.join(QStringLiteral(", ")));
    if (!firstError.isEmpty())
        text += QStringLiteral("\r\n") + firstError;
    return text;
}

// --- The folder's next open ---------------------------------------------------------------

namespace {

struct JournalEntry {
    EntryKind kind;
    QString table;
    uint32_t recno = 0;
    QByteArray bytes;
    MemoMap memos;
    uint32_t field = 0;
};

struct ParsedJournal {
    QString operation;
    char state = 0;
    std::vector<JournalEntry> entries; // the rows' entries
    QString primary;                   // a secondary's primary, relative to its folder
    QStringList secondaries;           // a primary's secondaries, the same
    bool afterImages = false;          // it keeps what each write left (not an older journal)
};

// What a journal holds: the operation and its whole entries.
bool parseJournal(const QByteArray &data, ParsedJournal &parsed)
{
    if ((!data.startsWith(QByteArray(kMagic, kMagicLength)) && !data.startsWith(QByteArray(kMagic2, kMagicLength)))
        || data.size() < kMagicLength + 1)
        return false;
    parsed.state = data[kMagicLength];
    if (parsed.state == kStateMaking)
        return false; // its maker was killed before the header was whole
    parsed.afterImages = data.startsWith(QByteArray(kMagic2, kMagicLength));
    Reader r{data, kMagicLength + 1};
    parsed.operation = QString::fromUtf8(r.bytes());
    if (!r.ok)
        return false;
    while (r.pos < data.size()) {
        JournalEntry e;
        e.kind = EntryKind(data[r.pos++]);
        e.table = QString::fromUtf8(r.bytes());
        e.recno = r.u32();
        switch (e.kind) {
        case kImage:
        case kAfter: {
            e.bytes = r.bytes();
            const uint32_t n = r.u32();
            for (uint32_t i = 0; r.ok && i < n; ++i) {
                const uint32_t field = r.u32();
                e.memos[int(field)] = r.bytes();
            }
            break;
        }
        case kMemo:
            e.field = r.u32();
            e.bytes = r.bytes();
            break;
        case kAppending:
            e.bytes = r.bytes();
            break;
        case kRename:
            e.bytes = r.bytes();
            break;
        case kAppended:
        case kPrimary:
        case kSecondary:
        case kCommitted:
            break;
        default:
            r.ok = false;
        }
        if (!r.ok)
            break; // cut short by a kill: its write never happened
        if (e.kind == kCommitted)
            parsed.state = kStateCommitted;
        else if (e.kind == kPrimary)
            parsed.primary = e.table;
        else if (e.kind == kSecondary)
            parsed.secondaries << e.table;
        else
            parsed.entries.push_back(std::move(e));
    }
    // A write's before-image and memo texts go to the journal with its after-image, in one
    // piece: without it they were cut short too, and the write never came.
    if (parsed.afterImages)
        while (!parsed.entries.empty()
               && (parsed.entries.back().kind == kImage || parsed.entries.back().kind == kMemo))
            parsed.entries.pop_back();
    return true;
}

class TableLocks {
public:
    ~TableLocks() { letGo(); }
    void lock(const std::shared_ptr<Store> &store)
    {
        store->lockTable();
        m_locked.push_back(store);
    }
    // Every one of `stores` locked, or none: the first one another program holds is returned
    // and the locks taken before it are let go, so that a program still writing them is not
    // kept waiting on the ones held here.
    std::shared_ptr<Store> lockAllOrNone(const std::map<QString, std::shared_ptr<Store>> &stores)
    {
        for (const auto &[name, store] : stores) {
            try {
                lock(store);
            } catch (const xbase::LockError &) {
                letGo();
                return store;
            }
        }
        return {};
    }
    // Writes out what the locks held back; an error reaches the caller.
    void release()
    {
        while (!m_locked.empty()) {
            std::shared_ptr<Store> s = m_locked.back();
            m_locked.pop_back();
            s->unlockTable();
        }
    }

private:
    // Every lock let go, newest first, nothing written out (nothing was held back under them).
    void letGo()
    {
        for (auto it = m_locked.rbegin(); it != m_locked.rend(); ++it) {
            try {
                (*it)->unlockTable();
            } catch (...) {
            }
        }
        m_locked.clear();
    }

    std::vector<std::shared_ptr<Store>> m_locked;
};

// What putting one journal back did.
struct RestoreResult {
    QStringList tables;  // the tables it put rows back in (or found them as they were)
    QStringList renames; // folder renames undone, told as such
    QStringList changed; // rows another workstation wrote since, left as they are: "<table> fila <n>"
    bool ended = false;  // its maker was alive after all and ended it meanwhile: nothing put back
};

// Puts one dead operation's rows back, under the locks of its tables. Throws when a row
// cannot go back; nothing is lost then: the journal stays for the next try.
//
// A journal that keeps what the operation wrote (its after-images) puts back only rows that
// still hold what the operation left in them (or their before-image: the write never came):
// a row another workstation wrote since keeps that work and is named in the result. An older
// journal, without after-images, puts every row back.
RestoreResult restoreJournal(Connection &connection, const std::vector<JournalEntry> &entries, bool checked,
                             const std::function<bool()> &stillToUndo = {})
{
    RestoreResult result;
    // A table gone since (removed on purpose) has nothing left to put back.
    std::map<QString, std::shared_ptr<Store>> stores;
    for (const JournalEntry &e : entries) {
        if (e.kind != kRename && !stores.count(e.table.toUpper()) && connection.tableExists(e.table)) {
            std::shared_ptr<Store> kept = keptStoreFor(connection.tablePath(e.table));
            stores[e.table.toUpper()] = kept ? kept : connection.openStore(e.table);
        }
    }
    // Another workstation writing one of them (a record locked) is waited for a moment. That
    // may be the operation's own maker, alive after all (a file server under load can let a
    // live journal's lock go for a moment), and issuing one operation after another: once it
    // has ended this one its journal says so, or is gone: nothing to put back. So between
    // tries the journal is looked at again, and no table is held while waiting for another.
    TableLocks locks;
    for (int attempt = 0;; ++attempt) {
        const std::shared_ptr<Store> busy = locks.lockAllOrNone(stores);
        if (!busy)
            break;
        if (stillToUndo && !stillToUndo()) {
            result.ended = true;
            return result;
        }
        if (attempt >= 50)
            throw DataError(QStringLiteral("%1: la tabla está en uso por otro usuario").arg(busy->fileName()));
        QThread::msleep(100);
    }
    for (auto &[name, store] : stores)
        store->syncWithDisk();
    // Under its tables' locks: an operation whose maker ended it meanwhile (its journals say
    // so before its rows' locks go) is no dead one.
    if (stillToUndo && !stillToUndo()) {
        result.ended = true;
        return result;
    }

    // Images and memo texts by row; what the operation wrote in each; appends with the
    // number they got.
    using Key = std::pair<QString, uint32_t>;
    std::map<Key, const JournalEntry *> imageOf;
    std::map<Key, MemoMap> memosOf;
    std::map<Key, std::vector<const JournalEntry *>> aftersOf;
    for (const JournalEntry &e : entries) {
        const Key key = std::make_pair(e.table.toUpper(), e.recno);
        if (e.kind == kImage && !imageOf.count(key)) {
            imageOf[key] = &e;
            memosOf[key] = e.memos;
        } else if (e.kind == kMemo && imageOf.count(key)) {
            memosOf[key].emplace(int(e.field), e.bytes);
        } else if (e.kind == kAfter) {
            aftersOf[key].push_back(&e);
        }
    }
    // Rows found written by someone else since: left alone, every entry of theirs.
    std::set<Key> changed;
    const auto holdsOperationsWork = [&](Store &store, const Key &key, const uint8_t *row) {
        if (const auto image = imageOf.find(key);
            image != imageOf.end() && holdsImage(store, row, image->second->bytes, memosOf[key]))
            return true;
        // What the last write left, or the one before it (the last never came).
        const std::vector<const JournalEntry *> &afters = aftersOf[key];
        for (size_t i = afters.size() > 2 ? afters.size() - 2 : 0; i < afters.size(); ++i)
            if (holdsImage(store, row, afters[i]->bytes, afters[i]->memos))
                return true;
        return false;
    };
    const auto leave = [&](Store &store, const Key &key) {
        if (changed.insert(key).second)
            result.changed << QStringLiteral("%1 fila %2").arg(store.fileName()).arg(key.second);
    };

    std::set<Key> claimed; // appended rows already found
    const QDir folder(connection.folder());
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->kind == kRename) {
            const QString from = QDir::cleanPath(folder.absoluteFilePath(it->table));
            const QString to = QDir::cleanPath(folder.absoluteFilePath(QString::fromUtf8(it->bytes)));
            if (renameNeverMade(from, to))
                continue;
            if (!undoRename(from, to))
                throw DataError(QStringLiteral("No se puede devolver la carpeta %1 a su nombre %2").arg(to, from));
            result.renames << QStringLiteral("la carpeta %1 ha vuelto a llamarse %2")
                                  .arg(QFileInfo(to).fileName(), QFileInfo(from).fileName());
            continue;
        }
        const QString table = it->table.toUpper();
        const auto found = stores.find(table);
        if (found == stores.end())
            continue;
        Store &store = *found->second;
        if (!result.tables.contains(store.fileName()))
            result.tables << store.fileName();
        const uint32_t count = store.recordCount();
        std::vector<uint8_t> row(store.schema().recordLength());
        if (it->kind == kImage) {
            const Key key{table, it->recno};
            if (imageOf[key] != &*it || changed.count(key))
                continue;
            if (it->recno < 1 || it->recno > count || it->bytes.size() != qsizetype(row.size()))
                continue;
            if (checked) {
                store.readRecord(it->recno, row.data());
                if (!holdsOperationsWork(store, key, row.data())) {
                    leave(store, key);
                    continue;
                }
            }
            probe(store, true);
            std::memcpy(row.data(), it->bytes.constData(), row.size());
            store.writeRecord(it->recno, row.data(), memosOf[key]);
        } else if (it->kind == kAppending) {
            // The row it made: the one its "appended" entry names, else (killed in between)
            // the first row after the count it saw that holds the record written.
            uint32_t recno = 0;
            for (auto next = it.base(); next != entries.end(); ++next)
                if (next->kind == kAppended && next->table.toUpper() == table && !claimed.count({table, next->recno})) {
                    recno = next->recno;
                    break;
                }
            for (uint32_t r = it->recno + 1; recno == 0 && r <= count; ++r) {
                if (claimed.count({table, r}))
                    continue;
                store.readRecord(r, row.data());
                if (sameRow(store.schema(), row.data(), it->bytes))
                    recno = r;
            }
            if (recno == 0 || recno > count)
                continue; // the append never reached the table
            claimed.insert({table, recno});
            const Key key{table, recno};
            if (changed.count(key))
                continue;
            store.readRecord(recno, row.data());
            if (row[0] == '*')
                continue; // put back already
            if (checked && !sameRow(store.schema(), row.data(), it->bytes) && !holdsOperationsWork(store, key, row.data())) {
                leave(store, key);
                continue;
            }
            probe(store, true);
            row[0] = '*';
            store.writeRecord(recno, row.data(), {});
        }
    }
    locks.release();
    return result;
}

// A journal an open found, held under its lock from then on.
struct HeldJournal {
    QString path; // absolute
    QString folder;
    int fd = -1;
    ParsedJournal parsed;

    HeldJournal() = default;
    HeldJournal(const HeldJournal &) = delete;
    HeldJournal &operator=(const HeldJournal &) = delete;
    ~HeldJournal()
    {
        if (fd >= 0)
            ::close(fd);
        if (removeAtClose)
            ::unlink(QFile::encodeName(path).constData());
        if (machineFd >= 0)
            ::close(machineFd);
    }
    // Where the journal is on a file server, the programs of this machine that would put it back
    // settle among themselves first on a file of the machine's named after it
    // (xbase::machineFileNamed): on SMB they open it alike and so share one handle on the
    // server, whose lock cannot tell them apart, and a server that keeps a dead maker's lock
    // leaves them that file alone to settle on.
    int machineFd = -1;
    std::string machinePath;  // that file
    std::string livenessPath; // its dead maker's life on this machine (see livenessFile), if any
    // Its operation ended or went back: it says so first (see Journal::finish), and a file
    // server that removes an open file only once it is closed gets it then. The machine's
    // files of it go with it.
    void remove()
    {
        (void)::pwrite(fd, &kStateCommitted, 1, kMagicLength);
        removeAtClose = ::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT;
        if (!livenessPath.empty())
            ::unlink(livenessPath.c_str());
        if (machineFd >= 0)
            ::unlink(machinePath.c_str());
    }
    bool removeAtClose = false;
};

enum class Taken { Gone, Live, Held };

// The operation's name as the journal at `fd` tells it (empty when it cannot be read).
QString operationOf(int fd)
{
    QByteArray head(4096, Qt::Uninitialized);
    const ssize_t n = ::pread(fd, head.data(), size_t(head.size()), 0);
    if (n <= 0)
        return {};
    head.truncate(qsizetype(n));
    if (!head.startsWith(QByteArray(kMagic, kMagicLength)) && !head.startsWith(QByteArray(kMagic2, kMagicLength)))
        return {};
    Reader r{head, kMagicLength + 1};
    const QByteArray name = r.bytes();
    return r.ok ? QString::fromUtf8(name) : QString();
}

// Opens and locks the journal at `path`, and reads it. Gone: it is not there (its operation
// ended, or it was put back); Live: an operation running now holds it. A journal another
// workstation is putting back is waited for a few seconds, then refused; one that exists and
// cannot be opened for writing, or read, stops the open: its tables may be half-done.
Taken takeJournal(const QString &path, HeldJournal &j)
{
    j.path = QFileInfo(path).absoluteFilePath();
    j.folder = QFileInfo(j.path).absolutePath();
    const QByteArray name = QFile::encodeName(QFileInfo(j.path).fileName());
    const QByteArray encoded = QFile::encodeName(j.path);
    j.fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC);
    if (j.fd < 0) {
        if (errno == ENOENT)
            return Taken::Gone;
        const QString why = errnoText();
        QString operation;
        const int readOnly = ::open(encoded.constData(), O_RDONLY | O_CLOEXEC);
        if (readOnly < 0 && errno == ENOENT)
            return Taken::Gone;
        if (readOnly >= 0) {
            // Another user's operation running now may own it: that is no half state.
            const bool live = liveElsewhere(name, readOnly);
            operation = operationOf(readOnly);
            ::close(readOnly);
            if (live)
                return Taken::Live;
        }
        throw DataError(
            QStringLiteral("No se puede abrir para escritura el diario %1 de %2, que quedó a medias (%3). Hasta que se "
                           "deshaga no se puede trabajar en la carpeta %4: dé permiso de escritura sobre ese archivo "
                           "al usuario del sistema que abre el programa, o ábralo con un usuario que lo tenga.")
                .arg(j.path,
                     operation.isEmpty() ? QStringLiteral("una operación") : QStringLiteral("la operación «%1»").arg(operation),
                     why, j.folder));
    }
    // Held: an operation running now (left alone), or another workstation putting a dead
    // one back (waited for, then refused: its tables are half restored). A maker of this
    // machine is asked of the machine first (see livenessFile).
    const Maker maker = makerOf(name);
    if (maker == Maker::Alive)
        return Taken::Live;
    if (maker == Maker::Dead)
        j.livenessPath = livenessFile(name);
    if (xbase::smbLocks(j.fd) || xbase::onNetworkFileSystem(j.fd)) {
        j.machinePath = restorerFile(name);
        if (!j.machinePath.empty()) {
            j.machineFd = ::open(j.machinePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (j.machineFd >= 0) {
                (void)::fchmod(j.machineFd, 0666);
                if (!lockFd(j.machineFd, 0, 0))
                    return Taken::Live; // another program of the machine is putting it back
            }
        }
    }
    bool locked = lockFd(j.fd);
    if (!locked && maker == Maker::Dead && j.machineFd >= 0) {
        // The server keeps the lock of a maker this machine saw die (a handle whose close never
        // reached it): this machine's lock of the journal, held now, is the one that counts,
        // unless another workstation is putting the journal back (it says so, and holds it).
        char state = 0;
        locked = ::pread(j.fd, &state, 1, kMagicLength) != 1 || state != kStateRestoring;
    }
    for (int attempt = 0; !locked && attempt < 50; ++attempt) {
        char state = 0;
        if (::pread(j.fd, &state, 1, kMagicLength) != 1 || state != kStateRestoring)
            break;
        QThread::msleep(100);
        locked = lockFd(j.fd);
    }
    if (!locked) {
        char state = 0;
        if (::pread(j.fd, &state, 1, kMagicLength) == 1 && state == kStateRestoring)
            throw DataError(QStringLiteral("Otro puesto está deshaciendo una operación que quedó a medias en %1; "
                                           "inténtelo de nuevo dentro de un momento")
                                .arg(j.folder));
        return Taken::Live;
    }
    // Removed between the open and the lock: its operation ended.
    struct stat st {};
    struct stat named {};
    if (::fstat(j.fd, &st) != 0 || st.st_nlink == 0 || ::stat(encoded.constData(), &named) != 0
        || named.st_ino != st.st_ino || named.st_dev != st.st_dev)
        return Taken::Gone;
    QByteArray data;
    if (!readToEnd(j.fd, 0, data))
        throw DataError(QStringLiteral("No se puede leer el diario de escritura %1: %2").arg(j.path, errnoText()));
    if (!parseJournal(data, j.parsed)) {
        // Killed before its header was whole: nothing was written under it.
        j.remove();
        return Taken::Gone;
    }
    return Taken::Held;
}

// Whether `path` names the file open at `fd`.
bool sameFile(const QString &path, int fd)
{
    struct stat a {};
    struct stat b {};
    return ::stat(QFile::encodeName(path).constData(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_ino == b.st_ino
           && a.st_dev == b.st_dev;
}

// The message of one operation put back, over every folder it wrote.
struct FolderRestored {
    QString folder;
    RestoreResult result;
};

QString undoneText(const QString &operation, const std::vector<FolderRestored> &parts)
{
    int folders = 0, tables = 0;
    for (const FolderRestored &p : parts)
        if (!p.result.tables.isEmpty()) {
            ++folders;
            tables += int(p.result.tables.size());
        }
    QStringList tableParts, renames, changed;
    for (const FolderRestored &p : parts) {
        if (!p.result.tables.isEmpty())
            tableParts << spanishList(p.result.tables)
                              + (folders > 1 ? QStringLiteral(" de la carpeta %1").arg(QFileInfo(p.folder).fileName())
                                             : QString());
        renames += p.result.renames;
        changed += p.result.changed;
    }
    const QString undone = QStringLiteral("se ha deshecho la operación «%1», que quedó a medias").arg(operation);
    QString text;
    if (tables == 0)
        text = undone.at(0).toUpper() + undone.mid(1);
    else
        text = (tables == 1 ? QStringLiteral("Se ha reparado la tabla ") : QStringLiteral("Se han reparado las tablas "))
               + tableParts.join(QStringLiteral(", y ")) + QStringLiteral(": ") + undone;
    if (!renames.isEmpty())
        text += QStringLiteral("; ") + spanishList(renames);
    if (!changed.isEmpty())
        text += changed.size() == 1
                    ? QStringLiteral(". Otro puesto escribió después en %1, que queda como él la dejó: revísela")
                          .arg(changed.first())
                    : QStringLiteral(". Otro puesto escribió después en %1, que quedan como él las dejó: revíselas")
                          .arg(spanishList(changed));
    return text + QLatin1Char('.');
}

// Puts back one operation's journals, those of other folders first and the one it made
// first last (each under its own folder's locks), each removed once its rows are back (a
// folder the last one renames back still has the name they were found under), and tells the
// operation once. Killed in between, the primary left behind puts back the rest.
QString restoreGroup(Connection &connection, std::vector<std::unique_ptr<HeldJournal>> &group)
{
    const QString operation = group.back()->parsed.operation;
    for (const auto &j : group)
        if (::pwrite(j->fd, &kStateRestoring, 1, kMagicLength) != 1)
            throw DataError(QStringLiteral("No se puede escribir el diario de escritura %1: %2").arg(j->path, errnoText()));
    const QString own = QFileInfo(connection.folder()).absoluteFilePath();
    std::vector<FolderRestored> parts;
    // A file server may not show a live operation's lock for a moment (see journalMakersFlags):
    // its maker ends it all the same, saying so in its journals before it lets go of its rows
    // and removing them after. So once the rows are held, the journals must still be there
    // under their names (asked of the server with an open of its own) and not say committed
    // (its commit entry, which the state byte written above cannot hide), or there is nothing
    // to put back.
    size_t current = 0; // the journals before it are put back and removed already
    const auto stillToUndo = [&group, &current] {
        for (size_t i = current; i < group.size(); ++i) {
            const auto &j = group[i];
            const int fd = ::open(QFile::encodeName(j->path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return errno != ENOENT;
            struct stat named {};
            struct stat held {};
            const bool same = ::fstat(fd, &named) == 0 && ::fstat(j->fd, &held) == 0 && named.st_ino == held.st_ino
                              && named.st_dev == held.st_dev;
            ::close(fd);
            if (!same)
                return false;
            QByteArray data;
            ParsedJournal now;
            if (readToEnd(j->fd, 0, data) && parseJournal(data, now) && now.state == kStateCommitted)
                return false;
        }
        return true;
    };
    for (; current < group.size(); ++current) {
        const auto &j = group[current];
        std::unique_ptr<Connection> other;
        Connection *c = &connection;
        if (QDir::cleanPath(j->folder) != QDir::cleanPath(own)) {
            other = std::make_unique<Connection>(j->folder);
            c = other.get();
        }
        try {
            parts.push_back({j->folder, restoreJournal(*c, j->parsed.entries, j->parsed.afterImages, stillToUndo)});
            if (parts.back().result.ended)
                return {};
        } catch (const std::exception &e) {
            throw DataError(QStringLiteral("No se ha podido deshacer la operación «%1», que quedó a medias en %2: %3")
                                .arg(operation, j->folder, QString::fromUtf8(e.what())));
        }
        j->remove();
    }
    bool anything = false;
    for (const FolderRestored &p : parts)
        anything = anything || !p.result.tables.isEmpty() || !p.result.renames.isEmpty();
    // Killed before its first write: there was nothing to undo, nor to tell.
    if (!anything)
        return {};
    tellRepair(undoneText(operation, parts));
    return operation;
}

thread_local bool t_recovering = false;

// How long a secondary journal of an operation whose primary nobody holds is waited for.
constexpr qint64 kSecondaryGraceMs = 2000;

} // namespace

QStringList recoverInterruptedWrites(Connection &connection)
{
    QStringList undone;
    if (connection.inMemory())
        return undone;
    const bool wasRecovering = t_recovering;
    t_recovering = true;
    struct Reset {
        bool was;
        ~Reset() { t_recovering = was; }
    } reset{wasRecovering};
    const QDir folder(connection.folder());
    // An earlier version made its journals under a ".new" name first: one left there by a
    // kill protects nothing. One its maker still holds is being made.
    for (const QFileInfo &junk : folder.entryInfoList({kPrefix + QStringLiteral("*.new")}, QDir::Files | QDir::Hidden)) {
        const QByteArray name = QFile::encodeName(junk.filePath());
        const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (lockFd(fd))
            ::unlink(name.constData());
        ::close(fd);
    }
    const QStringList names =
        folder.entryList({kPrefix + QLatin1Char('*') + kSuffix}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        auto found = std::make_unique<HeldJournal>();
        if (takeJournal(folder.absoluteFilePath(name), *found) != Taken::Held)
            continue;
        const ParsedJournal &parsed = found->parsed;
        const QDir here(found->folder);
        if (parsed.state == kStateCommitted) {
            // Killed while its commit removed the journals: the operation ended.
            for (const QString &secondary : parsed.secondaries)
                ::unlink(QFile::encodeName(here.absoluteFilePath(secondary)).constData());
            found->remove();
            continue;
        }
        // The operation goes back whole, in every folder it wrote: its first journal (the
        // primary) with every other one it names. A secondary whose primary is gone was put
        // back with it already but for this one.
        std::vector<std::unique_ptr<HeldJournal>> group;
        std::unique_ptr<HeldJournal> primary;
        if (!parsed.primary.isEmpty()) {
            primary = std::make_unique<HeldJournal>();
            const Taken taken = takeJournal(QDir::cleanPath(here.absoluteFilePath(parsed.primary)), *primary);
            if (taken == Taken::Live)
                continue; // its operation is running: the primary's holder writes this one too
            if (taken == Taken::Gone)
                primary.reset();
            else if (primary->parsed.state == kStateCommitted) {
                // The operation ended: its journals go, the primary last.
                const QDir primaryFolder(primary->folder);
                for (const QString &secondary : primary->parsed.secondaries)
                    ::unlink(QFile::encodeName(QDir::cleanPath(primaryFolder.absoluteFilePath(secondary))).constData());
                found->remove();
                primary->remove();
                continue;
            }
        } else {
            primary = std::move(found);
        }
        if (primary) {
            const QDir primaryFolder(primary->folder);
            for (const QString &secondary : primary->parsed.secondaries) {
                const QString path = QDir::cleanPath(primaryFolder.absoluteFilePath(secondary));
                if (found && sameFile(path, found->fd)) {
                    group.push_back(std::move(found));
                    continue;
                }
                auto other = std::make_unique<HeldJournal>();
                Taken taken = takeJournal(path, *other);
                // Its primary is nobody's: the operation is dead, or dying (a killed program's
                // files close one by one), and this one is let go a moment later.
                QElapsedTimer dying;
                dying.start();
                while (taken == Taken::Live && dying.elapsed() < kSecondaryGraceMs) {
                    QThread::msleep(20);
                    other = std::make_unique<HeldJournal>();
                    taken = takeJournal(path, *other);
                }
                if (taken == Taken::Live)
                    throw DataError(QStringLiteral("Otro puesto está deshaciendo una operación que quedó a medias en %1; "
                                                   "inténtelo de nuevo dentro de un momento")
                                        .arg(other->folder));
                if (taken == Taken::Held)
                    group.push_back(std::move(other));
            }
            if (found) // not named by its primary (killed before it was): it goes back all the same
                group.push_back(std::move(found));
            group.push_back(std::move(primary));
        } else {
            group.push_back(std::move(found));
        }
        if (const QString op = restoreGroup(connection, group); !op.isEmpty())
            undone << op;
    }
    return undone;
}

// --- Before a write -------------------------------------------------------------------------
//
// Every row lock taken for a write looks at the folder's journals: one nobody holds (or being
// put back) is put back before the row is read, and one another program still holds that
// names the row belongs to a dying program (see lockRowForWrite). That look runs once per row
// written, so it must cost next to nothing when nothing is wrong: the folder is listed again
// only when its entries may have changed, this process's own journals are known and passed
// over, and each other program's journal stays open between looks, so that asking whether it
// is still held costs one lock query.

namespace {

// The journals last seen in each folder, listed again when the folder's entries may have
// changed (its modification time moves; on a file system with whole-second times, also while
// that time is this very second or the one before, when a change may not have moved it).
struct SeenJournal {
    QByteArray name;          // the file name
    int fd = -1;              // open for reading (another program's), -1 when own or not opened
    int openError = 0;        // why it could not be opened (ENOENT: gone since it was listed)
    bool gone = false;        // removed, its name still listed a while (see stillThere)
    std::pair<dev_t, ino_t> id{0, 0};
    // The rows it names (rewritten, or appended), read as it grows.
    qsizetype scanned = 0; // the end of its last whole entry read
    std::set<std::pair<QString, uint32_t>> rows; // (table file in upper case, record)
};
struct FolderWatch {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    bool listed = false;
    std::vector<SeenJournal> journals;
};
std::mutex g_watchMutex;
std::map<QString, FolderWatch> g_watch;

bool isJournalName(const char *name)
{
    const size_t n = std::strlen(name);
    const size_t prefix = size_t(kPrefix.size()), suffix = size_t(kSuffix.size());
    return n > prefix + suffix && std::memcmp(name, kPrefix.data(), prefix) == 0
           && std::memcmp(name + n - suffix, kSuffix.data(), suffix) == 0;
}

void forget(SeenJournal &j)
{
    if (j.fd >= 0)
        ::close(j.fd);
    j.fd = -1;
}

bool ownJournal(const std::pair<dev_t, ino_t> &id)
{
    std::lock_guard<std::mutex> lock(g_ownMutex);
    return g_ownJournals.count(id) != 0;
}

// Whether the folder `folder` still lists a file named `name`.
bool listed(const QByteArray &folder, const QByteArray &name)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return true; // nothing known: as it was
    bool found = false;
    while (const struct dirent *e = ::readdir(dir))
        if (name == e->d_name) {
            found = true;
            break;
        }
    ::closedir(dir);
    return found;
}

// How long an open of another program's journal on a network folder is waited for before the
// folder is asked whether the journal is still there.
constexpr int kJournalOpenStepMs = 3000;

// How long a look made with its row held (lockRowForWrite) waits for a network folder's server
// to answer one call before it lets the row go and waits for the answer without it. An SMB
// server with leases can keep an open of a journal being removed, and a listing of its folder,
// waiting half a minute for another client to give up its lease: the other workstations waiting
// for the row meanwhile would see their lock waits run out.
constexpr int kHeldRowAnswerMs = 1000;

// Set while this thread looks at a folder with a row held that it may let go (see above).
thread_local bool t_rowMayGo = false;

// A call to a network folder's server made on a thread of its own, so that its caller can stop
// waiting for it. An answer nobody waits for any more is dropped (a descriptor is closed).
template <typename T>
struct ServerCall {
    explicit ServerCall(T none, void (*drop)(T &)) : none(none), value(std::move(none)), drop(drop) {}
    std::mutex m;
    std::condition_variable answered;
    bool done = false, abandoned = false;
    const T none;
    T value;
    int error = 0;
    void (*drop)(T &);

    // Whether the answer came within `ms`.
    bool cameWithin(int ms)
    {
        std::unique_lock<std::mutex> lock(m);
        return answered.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done; });
    }
    // The answer (with the call's errno), once it came; the lock `m` held.
    T take()
    {
        errno = error;
        return std::exchange(value, none);
    }
    void abandon()
    {
        std::lock_guard<std::mutex> lock(m);
        abandoned = true;
        if (done && drop)
            drop(value);
        value = none;
    }
};

// Starts `ask` on a thread of its own; throws std::system_error when no thread can be had.
template <typename T>
std::shared_ptr<ServerCall<T>> callOnAThread(std::function<T()> ask, T none, void (*drop)(T &) = nullptr)
{
    auto call = std::make_shared<ServerCall<T>>(std::move(none), drop);
    std::thread([call, ask = std::move(ask)] {
        T value = ask();
        const int error = errno;
        std::lock_guard<std::mutex> lock(call->m);
        if (call->abandoned) {
            if (call->drop)
                call->drop(value);
            return;
        }
        call->value = std::move(value);
        call->error = error;
        call->done = true;
        call->answered.notify_all();
    }).detach();
    return call;
}

void closeDescriptor(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The call that a look left unanswered when it let its row go: waited for before the row is
// taken again, its answer dropped (the next look asks again, and by then it is answered at once).
struct LeftCall {
    virtual ~LeftCall() = default;
    virtual void waitForIt() = 0;
};
thread_local std::unique_ptr<LeftCall> t_left;

// A left call `call`, waited for by `wait`; abandoned if never waited for.
template <typename T>
struct LeftCallOf final : LeftCall {
    LeftCallOf(std::shared_ptr<ServerCall<T>> call, std::function<void(ServerCall<T> &)> wait)
        : call(std::move(call)), wait(std::move(wait)) {}
    ~LeftCallOf() override
    {
        if (call)
            call->abandon();
    }
    void waitForIt() override
    {
        wait(*call);
        call.reset();
    }
    std::shared_ptr<ServerCall<T>> call;
    std::function<void(ServerCall<T> &)> wait;
};

// Waits for the open `call` of journal `name` of `folder`. An SMB server with leases asked to
// open a journal just as its maker removes it may never answer: while unanswered, the folder is
// asked every few seconds whether the journal is still there, and once it is gone the open is
// given up (ENOENT, as for a journal removed before the open: its operation ended); the thread
// left waiting closes what it gets, if it ever gets an answer.
int waitForOpen(ServerCall<int> &call, const QByteArray &folder, const QByteArray &name)
{
    std::unique_lock<std::mutex> lock(call.m);
    for (;;) {
        if (call.answered.wait_for(lock, std::chrono::milliseconds(kJournalOpenStepMs), [&] { return call.done; }))
            return call.take();
        lock.unlock();
        const bool there = listed(folder, name);
        lock.lock();
        if (call.done)
            return call.take();
        if (!there) {
            call.abandoned = true;
            errno = ENOENT;
            return -1;
        }
    }
}

// Opens another program's journal `name` of `folder` read-only, with `flags` besides. On a
// network folder the open is made by a thread of its own (see waitForOpen); in a look that may
// let its row go, one not answered at once is left (t_left: -1, EINPROGRESS), and so is every
// open asked for after it in that look.
int openJournalOfAnother(const QByteArray &folder, const QByteArray &name, int flags)
{
    if (t_left) {
        errno = EINPROGRESS;
        return -1;
    }
    const QByteArray path = folder + '/' + name;
    const auto openIt = [path, flags] { return ::open(path.constData(), O_RDONLY | O_CLOEXEC | flags); };
    if (!folderKind(folder).network)
        return openIt();
    std::shared_ptr<ServerCall<int>> call;
    try {
        call = callOnAThread<int>(openIt, -1, closeDescriptor);
    } catch (const std::system_error &) {
        return openIt(); // no thread to be had: as before
    }
    if (t_rowMayGo && !call->cameWithin(kHeldRowAnswerMs)) {
        t_left = std::make_unique<LeftCallOf<int>>(std::move(call), [folder, name](ServerCall<int> &c) {
            int fd = waitForOpen(c, folder, name);
            closeDescriptor(fd);
        });
        errno = EINPROGRESS;
        return -1;
    }
    return waitForOpen(*call, folder, name);
}

// The journals `folder` lists now, in `names`; false when the listing was left (t_left) in a
// look that may let its row go.
bool listJournals(const QByteArray &folder, std::vector<QByteArray> &names)
{
    using Names = std::vector<QByteArray>;
    const auto listIt = [folder] {
        Names found;
        if (DIR *dir = ::opendir(folder.constData())) {
            while (const struct dirent *e = ::readdir(dir))
                if (isJournalName(e->d_name))
                    found.emplace_back(e->d_name);
            ::closedir(dir);
        }
        return found;
    };
    if (t_left)
        return false;
    if (!t_rowMayGo || !folderKind(folder).network) {
        names = listIt();
        return true;
    }
    std::shared_ptr<ServerCall<Names>> call;
    try {
        call = callOnAThread<Names>(listIt, Names{});
    } catch (const std::system_error &) {
        names = listIt();
        return true;
    }
    if (!call->cameWithin(kHeldRowAnswerMs)) {
        t_left = std::make_unique<LeftCallOf<Names>>(std::move(call), [](ServerCall<Names> &c) {
            std::unique_lock<std::mutex> lock(c.m);
            c.answered.wait(lock, [&] { return c.done; });
            c.take();
        });
        return false;
    }
    std::lock_guard<std::mutex> lock(call->m);
    names = call->take();
    return true;
}

// Opens a journal found in the folder: another program's stays open for the next looks.
void openSeen(const QByteArray &folder, SeenJournal &j)
{
    j.openError = 0;
    const int fd = openJournalOfAnother(folder, j.name, 0);
    if (fd < 0) {
        j.openError = errno;
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        j.openError = errno;
        ::close(fd);
        return;
    }
    j.id = {st.st_dev, st.st_ino};
    j.scanned = 0;
    j.rows.clear();
    if (ownJournal(j.id)) {
        ::close(fd);
        return;
    }
    j.fd = fd;
}

// Whether the journal `j`, seen open and held by nobody, is still there under its name. A file
// server that removes a file only once nobody has it open (SMB) keeps a journal whose
// operation ended while this process had it open, with its name in the folder, and says
// nothing of its removal to the handle (its link count stays); only a new open of the name
// fails. So the journal is let go of and opened again: gone, it is passed over (and the server
// can remove it now); there, it is looked at through the new handle, which its maker or a
// restore may hold by now.
bool stillThere(const QString &folder, SeenJournal &j)
{
    forget(j);
    // Asked of the server with flags of its own: an open made as another program of the machine
    // keeps one (openSeen) would be given that program's handle without a word to the server,
    // and two programs that each keep the other's handle open keep the file forever.
    const int asked = openJournalOfAnother(QFile::encodeName(folder), j.name, O_NOFOLLOW);
    if (asked < 0) {
        j.openError = errno;
        j.gone = errno == ENOENT;
        return !j.gone;
    }
    ::close(asked);
    openSeen(QFile::encodeName(folder), j);
    if (j.openError != 0)
        return j.openError != ENOENT;
    return j.fd >= 0 && !liveElsewhere(j.name, j.fd);
}

// Lists the folder's journals again, keeping what is known of those still there.
void relist(const QString &folder, const struct stat &st, FolderWatch &w)
{
    const QByteArray encoded = QFile::encodeName(folder);
    std::vector<QByteArray> names;
    if (!listJournals(encoded, names))
        return; // the look ends first: what was known stays
    std::vector<SeenJournal> journals;
    journals.reserve(names.size());
    for (QByteArray &name : names) {
        const auto was = std::find_if(w.journals.begin(), w.journals.end(),
                                      [&](const SeenJournal &j) { return j.name == name; });
        struct stat held {};
        // The same file as last time (a removed one's name taken again is another file).
        if (was != w.journals.end() && (was->gone || (was->openError == 0
            && (was->fd < 0 || (::fstat(was->fd, &held) == 0 && held.st_nlink > 0))))) {
            journals.push_back(std::move(*was));
            was->fd = -1;
            continue;
        }
        SeenJournal j;
        j.name = std::move(name);
        openSeen(encoded, j);
        if (j.openError == ENOENT)
            continue; // ended since
        journals.push_back(std::move(j));
    }
    for (SeenJournal &j : w.journals)
        forget(j);
    w.journals = std::move(journals);
    w.dev = st.st_dev;
    w.ino = st.st_ino;
    w.mtime = st.st_mtim;
    w.listed = true;
}

// Reads the whole entries of `data` (the journal's bytes from `base` on) from `pos` on (the
// header first when `pos` is 0), noting the rows they name; `pos` ends after the last whole one.
void scanEntries(const QByteArray &data, qsizetype base, qsizetype &pos, std::set<std::pair<QString, uint32_t>> &rows)
{
    if (pos == 0) {
        if (data.size() < kMagicLength + 1)
            return;
        Reader head{data, kMagicLength + 1};
        head.bytes();
        if (!head.ok)
            return;
        pos = head.pos;
    }
    while (pos - base < data.size()) {
        Reader r{data, pos - base + 1};
        const EntryKind kind = EntryKind(data[pos - base]);
        const QString table = QString::fromUtf8(r.bytes()).toUpper();
        const uint32_t recno = r.u32();
        switch (kind) {
        case kImage:
        case kAfter: {
            r.bytes();
            const uint32_t n = r.u32();
            for (uint32_t i = 0; r.ok && i < n; ++i) {
                r.u32();
                r.bytes();
            }
            break;
        }
        case kMemo:
            r.u32();
            r.bytes();
            break;
        case kAppending:
        case kRename:
            r.bytes();
            break;
        case kAppended:
        case kPrimary:
        case kSecondary:
        case kCommitted:
            break;
        default:
            r.ok = false;
        }
        if (!r.ok)
            return; // not whole yet
        if (kind == kImage || kind == kAfter || kind == kAppended)
            rows.insert({table, recno});
        pos = base + r.pos;
    }
}

// Row number that stands for every row of a table in a look (records count from 1).
constexpr uint32_t kEveryRow = 0;

// Whether journal `j` (another program's, held now) names row `recno` of `table` (upper case),
// or any row of it for kEveryRow.
bool namesRow(SeenJournal &j, const std::pair<QString, uint32_t> &row)
{
    // Whatever was written after the last look, to the end the file has now (on a share the
    // size the system keeps may be a moment old).
    QByteArray data;
    readToEnd(j.fd, j.scanned, data);
    if (!data.isEmpty())
        scanEntries(data, j.scanned, j.scanned, j.rows);
    if (row.second == kEveryRow) {
        const auto first = j.rows.lower_bound(row);
        return first != j.rows.end() && first->first == row.first;
    }
    return j.rows.count(row) != 0;
}

enum class Look {
    Clear,    // nothing left half-done, nor a dying program's row
    HalfDone, // an operation left half-done (a journal nobody holds, one being put back, or
              // one this user cannot even read: the open says why)
    Dying,    // the row is named by a journal another program still holds: it is dying
    Left,     // not looked at yet: the server keeps a call of the look waiting (t_left)
};

// Looks at the journals of `folder`; with `table`, also whether another program's journal,
// still held, names row `recno` of it (any row of it, kEveryRow): that program wrote the row and keeps it locked while
// its operation runs, so having the row now means it is dying (its files close one by one, its
// tables' locks may go before its journal's). Such a journal is nobody's a moment later.
Look lookAt(const QString &folder, const QString &table = {}, uint32_t recno = 0)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return Look::Clear;
    std::lock_guard<std::mutex> lock(g_watchMutex);
    FolderWatch &w = g_watch[folder];
    // A file system's times come from a clock that moves in steps (whole seconds on some, a
    // few milliseconds on others): two changes within one step leave one time, so a folder
    // changed just now is listed again.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const int64_t ageMs = (int64_t(now.tv_sec) - int64_t(st.st_mtim.tv_sec)) * 1000
                          + (int64_t(now.tv_nsec) - int64_t(st.st_mtim.tv_nsec)) / 1000000;
    const bool coarse = (st.st_mtim.tv_nsec == 0 && now.tv_sec - st.st_mtim.tv_sec <= 2) || ageMs < 100;
    if (!w.listed || coarse || w.dev != st.st_dev || w.ino != st.st_ino || w.mtime.tv_sec != st.st_mtim.tv_sec
        || w.mtime.tv_nsec != st.st_mtim.tv_nsec)
        relist(folder, st, w);
    if (t_left)
        return Look::Left;
    const std::pair<QString, uint32_t> row{table.toUpper(), recno};
    Look found = Look::Clear;
    for (SeenJournal &j : w.journals) {
        if (j.fd < 0) {
            // One of this process's, still held by its scope; or not opened yet, or no longer
            // held by its scope (left for the next open, when it could not all be put back).
            if (j.gone || (j.openError == 0 && ownJournal(j.id)))
                continue;
            openSeen(QFile::encodeName(folder), j);
            if (t_left)
                return Look::Left;
            if (j.openError == ENOENT)
                continue; // ended since
            if (j.openError != 0)
                return Look::HalfDone;
            if (j.fd < 0)
                continue;
        } else if (ownJournal(j.id)) {
            continue;
        }
        if (!liveElsewhere(j.name, j.fd)) {
            // Its operation ended (the journal goes before its lock), or nobody's: half-done.
            struct stat now {};
            if (::fstat(j.fd, &now) == 0 && now.st_nlink == 0)
                continue;
            const bool there = stillThere(folder, j);
            if (t_left)
                return Look::Left;
            if (!there)
                continue;
            return Look::HalfDone;
        }
        char state = 0;
        const bool read = ::pread(j.fd, &state, 1, kMagicLength) == 1;
        // Committed: its rows are final, whoever holds it (a server may keep a killed program's
        // handle for a while); the next open that finds it unheld removes it.
        if (read && state == kStateCommitted)
            continue;
        const bool restoring = read && state == kStateRestoring;
        if (!restoring && (table.isEmpty() || found == Look::Dying))
            continue;
        struct stat js {};
        if (::fstat(j.fd, &js) != 0 || js.st_nlink == 0)
            continue; // put back, or ended, just now
        if (restoring)
            return Look::HalfDone;
        if (namesRow(j, row))
            found = Look::Dying;
    }
    return found;
}

std::atomic<int> g_rowLockWaitMs{kRowLockWaitMs};
// How long a row whose writer is dying is waited for past the lock wait: a killed program's
// files all close within it.
constexpr qint64 kDyingGraceMs = 2000;

// How many times one row lock lets its row go for a server slow to answer its look; after that
// the look waits for the server with the row held (a server that is slow to answer every call
// would otherwise keep the row from ever being taken).
constexpr int kMostRowsLetGo = 3;

// A look that may let its row go (t_rowMayGo) while it lasts; a call it left is dropped if the
// look fails.
class RowMayGo {
public:
    explicit RowMayGo(bool may) : m_was(t_rowMayGo), m_exceptions(std::uncaught_exceptions()) { t_rowMayGo = may; }
    ~RowMayGo()
    {
        t_rowMayGo = m_was;
        if (std::uncaught_exceptions() > m_exceptions)
            t_left.reset();
    }
    RowMayGo(const RowMayGo &) = delete;
    RowMayGo &operator=(const RowMayGo &) = delete;

private:
    bool m_was;
    int m_exceptions;
};

// Waits, with no row held, for the call the last look left (t_left).
void waitForTheLeftCall()
{
    std::unique_ptr<LeftCall> left = std::move(t_left);
    if (left)
        left->waitForIt();
}

} // namespace

int setRowLockWait(int ms)
{
    return g_rowLockWaitMs.exchange(ms);
}

void lockRowForWrite(const std::shared_ptr<Store> &store, uint32_t recno)
{
    // A table this process holds whole (the open scope keeps it, or a caller locked it),
    // looked at since it was taken: nobody else writes any of its rows until the lock goes,
    // and no dying program's journal names one (see below), so its rows need no look of their
    // own.
    const KeptTable kept = keptTable(*store);
    if (kept == KeptTable::Looked) {
        store->lockRecord(recno);
        return;
    }
    const QString path = storeFilePath(*store);
    const QString folder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    QElapsedTimer waiting;
    waiting.start();
    unsigned long pauseMs = 1;
    // The folder is looked at once the row is held (see below); before, only when that look
    // found an operation to put back.
    bool putBackFirst = false;
    bool putBackPastWait = false;
    // The time a look's call to the server took once the row was let go for it (and the moment
    // the row was held before): not a wait for the row, so not counted in the lock wait.
    qint64 serverMs = 0;
    int rowsLetGo = 0;
    const auto waited = [&] { return waiting.elapsed() - serverMs; };
    for (;;) {
        if (putBackFirst)
            WriteScope::beforeLocking(store);
        putBackFirst = false;
        try {
            store->lockRecord(recno);
        } catch (const xbase::LockError &) {
            // The operation running here wrote it through another open of the file: it
            // goes on holding it through this one.
            if (handOver(store, recno)) {
                store->lockRecord(recno);
                if (WriteScope::current()) {
                    keepRecordLock(*store, recno);
                    t_handedOver.push_back(store);
                }
                return;
            }
            if (waited() >= g_rowLockWaitMs.load())
                throw;
            QThread::msleep(pauseMs);
            pauseMs = std::min<unsigned long>(pauseMs * 2, 20);
            continue;
        }
        // Held now. Its last holder may have been killed (the row came free after a wait, or
        // before we asked): its operation is put back before the row is read, and one still
        // dying is waited for until it can be. Any other operation left half-done in the
        // folder goes back too, before this write.
        if (folder.isEmpty())
            return;
        // Under the whole table's lock the look covers all its rows at once: a journal of
        // another program that names any of them belongs to a dying program, whose rows
        // came free with its files.
        const bool wholeTable = kept == KeptTable::NotLooked;
        QElapsedTimer looking;
        looking.start();
        Look look;
        {
            RowMayGo mayGo(rowsLetGo < kMostRowsLetGo);
            look = lookAt(folder, store->fileName(), wholeTable ? kEveryRow : recno);
        }
        if (look == Look::Left) {
            // The server keeps the look waiting: the others waiting for the row take it
            // meanwhile, and the look is made again once the server has answered.
            store->unlockRecord(recno);
            waitForTheLeftCall();
            serverMs += looking.elapsed();
            ++rowsLetGo;
            continue;
        }
        if (look == Look::Clear) {
            if (wholeTable)
                setKeptTableLooked(*store);
            return;
        }
        // The wait's limit is for a row someone holds. A row held now that a dead operation
        // left half-done is put back first however long the wait took; a dying one is waited
        // for a moment more (its files close one by one), and past that, or when the folder
        // still shows an operation to put back after one was, the write is refused with the
        // lock message rather than made on a half state.
        const qint64 spent = waited();
        store->unlockRecord(recno);
        if (spent >= qint64(g_rowLockWaitMs.load()) + kDyingGraceMs && (look == Look::Dying || putBackPastWait))
            throw xbase::LockError(store->fileName().toStdString(),
                                   store->fileName().toStdString() + ": la fila " + std::to_string(recno)
                                       + " la escribe una operación que no ha terminado");
        if (look == Look::HalfDone) {
            putBackFirst = true;
            putBackPastWait = spent >= g_rowLockWaitMs.load();
        } else {
            QThread::msleep(1);
        }
    }
}

void WriteScope::beforeReading(const std::shared_ptr<Store> &store)
{
    beforeLocking(store);
}

void WriteScope::rereadAfterRollback(std::initializer_list<Dataset *> datasets)
{
    for (Dataset *ds : datasets) {
        if (!ds || !ds->active() || ds->editing())
            continue;
        try {
            ds->refresh();
        } catch (const DataError &) {
        }
    }
}

void WriteScope::beforeLocking(const std::shared_ptr<Store> &store)
{
    if (t_recovering)
        return;
    const QString path = storeFilePath(*store);
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (lookAt(folder) != Look::HalfDone)
        return;
    Connection connection(folder);
    recoverInterruptedWrites(connection);
}

} // namespace data
