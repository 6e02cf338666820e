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
// user may not open. Returns the folders removed.
QStringList SweepLeftTempFolders(const QString &base, const QString &prefix);

} // namespace core
