#pragma once
// Whether the byte-range locks taken on a folder reach the file server. Some network mounts
// keep them on this machine (an SMB mount with nobrl, NFS with nolock or local_lock, a
// user-space SMB client): two workstations then never see each other's locks and lose each
// other's rows. Nothing here can change that; it only tells which mount and option it is.

#include <QString>

namespace platform {

struct LocalLocks {
    QString mountPoint;   // the mount the folder lies on
    QString fsType;       // its file-system type as the kernel names it
    QString option;       // what keeps its locks local; empty when they reach the server
    bool local() const { return !option.isEmpty(); }
};

// The mount of `path` (absolute, symbolic links resolved) in `mountinfo`, the text of
// /proc/<pid>/mountinfo, and what keeps its locks local, if anything does.
LocalLocks LocalLocksOf(const QString &mountinfo, const QString &path);

// The same for a folder of this process, from its own mount table: the file BV_MOUNTINFO
// names when set, /proc/self/mountinfo otherwise. A folder not yet made is looked up through
// its nearest existing parent; an unreadable table says nothing.
LocalLocks LocalLocksOfFolder(const QString &folder);

} // namespace platform
