#pragma once
// The file system and the operating system as the rest of the system sees them: folder
// paths with their trailing separator, the first free numbered file name, copying and
// deleting by mask, starting another program, program versions, the user and computer
// names, and the entries of the online update's version list.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace core {

// --- Paths and files

// The empty text for an empty path, the path as it is when it already ends with the
// folder separator "/", else the path followed by "/". (The name is the one the whole
// system knows the routine by.)
QString AddBackslash(const QString &path);

// The system's temporary folder with its trailing "/".
QString GetTempFolder();

// The first name prefix + "000".."999" + extension that is free in `folder`. The file is
// created (empty) in the same step, so two programs asking at once never get the same
// name. Returns the bare name, without the folder. Raises Error when all thousand names
// are taken or the folder cannot be written.
QString UniqueFileName(const QString &folder, const QString &prefix, const QString &extension);

// Copies every file of `source` matching `mask` ("*.*" is every file; letters match in
// any case) into `target` under the same name, replacing what is there. False when
// nothing matches. A file that cannot be copied is skipped and the old target, if any,
// is kept whole.
bool CopyFolderFiles(const QString &source, const QString &target, const QString &mask);
// Deletes every file of `folder` matching `mask`; false when nothing matches.
bool DeleteFolderFiles(const QString &folder, const QString &mask);
// Copies a file, or a folder with everything in it, without questions; 0 on success.
// A file copied onto an existing folder goes inside it.
int ShellCopy(const QString &source, const QString &target);
// The file's last-write date and time. Raises Error when the file cannot be read.
QDateTime GetFileDateTime(const QString &fileName);

// --- Programs and versions

// Starts `executable` with `arguments` (each one passed as it is, nothing is read by a
// shell) in `workingFolder`, without waiting. Returns the process id. Raises Error
// "No se puede Iniciar la Aplicación <executable>" when it cannot start.
int64_t StartProgram(const QString &executable, const QStringList &arguments,
                     const QString &workingFolder);

// The version of a program file as text, in one of five styles (version a.b.c.d):
// 0 "a.bc.d", 1 "a", 2 "a.b", 3 "a.bc" then ".d" when d is not 0, 4 "a.b.c.d".
// The empty text when the file has no version.
QString FileVersionText(const QString &fileName, int style);
// The two words of the version (major << 16 | minor, release << 16 | build); 0 and 0
// when the file has no version.
void GetFileVersionNumbers(const QString &fileName, uint32_t &versionMS, uint32_t &versionLS);

// --- System texts

QString WindowsUserName();    // the login name, at most 29 characters
QString ComputerNameText();   // the host name, at most 15 characters
QString WindowsVersionName(); // the name of the operating system
QString WindowsBuildText();   // one line naming system, kernel and build for error files
bool IsWinXPOrLater();        // always true: every platform we run on is past that line

// --- Update list

// One program's entry of the update list.
struct TUpdate {
    QString ProgramName; // not filled by the parser
    uint32_t VersionMS = 0;
    uint32_t VersionLS = 0;
    QDateTime Date;
    QString Url;     // at most 255 characters
    QString Updater; // the installer's file name
    // What makes the entry trustworthy: the installer's SHA-256 ("<sha256>", hexadecimal)
    // and the publisher's signature over the entry ("<sig>", base 64); see SignedUpdate.h.
    QString Sha256;
    QString Signature;
};

// Fills `entry` from the part of `listText` between "[name]" and "[/name]" (name in
// lower case): "<ver>a.b.c.d</ver>", "<date>DD/MM/YYYY</date>", "<url>", "<updt>".
// False, with `entry` untouched, when there is no such part. A malformed version or
// date raises ConversionError and leaves `entry` untouched too, unless `dateProblem` is
// given: then a date that does not convert leaves Date null and its text goes there, so
// the caller can say so and go on.
bool ParseUpdateEntry(const QString &listText, const QString &programName, TUpdate &entry,
                      QString *dateProblem = nullptr);

// "a.b.c.d" into (a << 16 | b, c << 16 | d); an empty text leaves both as they are.
// Raises ConversionError for anything else.
void ParseVersionText(const QString &text, uint32_t &versionMS, uint32_t &versionLS);

// The text between the first `open` mark and the first `close` mark; empty when a mark
// is missing or the closing one comes first.
QString TextBetween(const QString &text, const QString &open, const QString &close);

} // namespace core
