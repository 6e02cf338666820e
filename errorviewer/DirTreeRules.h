#pragma once
// Which folders the folder tree shows, and how a typed path is matched against the
// folders on disk.

#include <QFlags>
#include <QString>

namespace errorviewer {

enum TDriveType : unsigned {
    drtUnknown = 1 << 0,
    drtRemovable = 1 << 1,
    drtFixed = 1 << 2,
    drtRemote = 1 << 3,
    drtCDRom = 1 << 4,
    drtRamDisk = 1 << 5,
};
Q_DECLARE_FLAGS(TDriveTypes, TDriveType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDriveTypes)

enum TDirType : unsigned {
    dtReadOnly = 1 << 0,
    dtHidden = 1 << 1,
    dtSystem = 1 << 2,
    dtArchive = 1 << 3,
    dtNormal = 1 << 4,
    dtAll = 1 << 5,
};
Q_DECLARE_FLAGS(TDirTypes, TDirType)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDirTypes)

inline constexpr TDriveTypes kAllDriveTypes{drtUnknown | drtRemovable | drtFixed | drtRemote | drtCDRom | drtRamDisk};

// The attribute rule: with dtAll every folder passes; else a hidden folder needs
// dtHidden, and a folder is shown when dtNormal is set or it is hidden. (Folders here
// carry no system or archive attribute.)
bool dirTypesAccept(TDirTypes types, bool hidden);

// The recycle-bin rule: unless `goBelow`, folders inside a recycle bin (the desktop's
// trash folders, and Windows' RECYCLED/RECYCLER on shared disks) are refused; the
// bin itself is shown.
bool recycleBinAccepts(const QString &path, bool goBelow);

// `path` with each existing level spelt as on disk (a level typed in another case
// matches when only one folder does), with a trailing "/". Empty when some level is
// not found.
QString resolveOnDiskCase(const QString &path);

} // namespace errorviewer
