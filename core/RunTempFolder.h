#pragma once
// The folder of this run's temporary work tables.
//
// Its name cannot be guessed (mkdtemp), only its owner may read it, and it is never a link
// somebody planted: it is made new, or the run does not start. While the run lasts it holds
// a lock on a marker file inside, so that another start can tell a folder in use from one
// that a crash or a forced exit left behind; those are swept at the next start (in remote
// mode the folders of every workstation share the general folder, and each start sweeps
// what nobody holds).

#include <QString>

namespace core {

class RunTempFolder {
public:
    // Makes `base` + `prefix` + six random characters and takes its lock. Raises core::Error
    // when the folder cannot be made.
    RunTempFolder(const QString &base, const QString &prefix);
    ~RunTempFolder();
    RunTempFolder(const RunTempFolder &) = delete;
    RunTempFolder &operator=(const RunTempFolder &) = delete;

    // With its trailing "/".
    const QString &path() const { return m_path; }

    // The marker file every run keeps locked inside its folder.
    static const char *const MarkerName;

private:
    QString m_path;
    int m_fd = -1;
};

// Removes the folders `base` + `prefix`* that no running program holds: those with a marker
// nobody has locked, and those without a marker older than a day (a start that ended between
// making its folder and locking it). Links and plain files are left alone, as are folders the
// user may not open. The folders are checked and emptied through handles opened once, never
// by name again, and no link is followed: a folder swapped for a link meanwhile empties the
// folder that was checked, never what the link points at. Returns the folders removed.
QStringList SweepLeftTempFolders(const QString &base, const QString &prefix);

// Tests: runs between a folder's check and its removal.
extern void (*SweepCheckedHook)(const QString &folder);

// A folder of this user under a folder others share (the user's clipboard under the data
// root): made with mode 0700 when `crea` and missing; an existing one must be a real folder
// (not a link) owned by this user, is made 0700 again, and loses any link found in it (the
// program never makes one there), so that nothing written into it goes elsewhere. True when
// the folder is there. Raises core::Error when it cannot be made or is not the user's own.
bool CarpetaPropia(const QString &path, bool crea);

} // namespace core
