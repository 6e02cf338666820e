#pragma once
// Numbered error files "errNNN.txt": what goes in them and where they are written.
//
// An unexpected error must never be lost, so a file is written in the first folder
// that takes it: the program's own folder, else the user's data folder (a program
// installed in a read-only place still keeps its errors). The name is the first free
// one from err000.txt to err999.txt; when all thousand are taken the oldest one is
// overwritten rather than dropping the new error.
//
// The choice of name is plain POSIX (open with O_EXCL, stat) so that the fatal-signal
// handler uses the very same routine without allocating.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstddef>

namespace core {

// The computer block at the end of every error file.
struct ComputerDescription {
    QString name;   // host name
    QString user;   // login name of the user running the program
    QString system; // operating system, version and kernel build

    static ComputerDescription current();
};

// "\r\n": error files use Windows line ends, as the stack text does.
inline constexpr const char *kErrorFileLineEnd = "\r\n";

// The date and time as error files write them ("31/12/2024 23:59:59").
QString errorFileDate(const QDateTime &when);

// One stack line: code address in hexadecimal, module file name (no folder), source
// and routine ("7F3A12: libfoo.so - Foo.cpp:12 - foo()").
QString formatStackLine(quintptr address, const QString &module, const QString &source, const QString &routine);

// The whole text of an error file for `errorText` (message, empty line, stack lines),
// with Windows line ends and a final line end.
QString errorFileText(const QString &programPath, const QDateTime &when, const QString &errorText,
                      const ComputerDescription &computer);

// The fixed blocks before and after the error text, as bytes: the fatal-signal
// handler prepares them once and writes them without formatting anything.
QByteArray errorFileHead(const QString &programPath);      // "Programa :..." + empty line
QByteArray errorFileTail(const ComputerDescription &computer); // "---- Ordenador ----" .. "===="

// Folder of the running program, the user's data folder, and both in the order tried.
QString errorFileProgramFolder();
QString errorFileUserFolder();
QStringList errorFileFolders();

// An error file opened for writing (plain descriptor).
struct OpenedErrorFile {
    int fd = -1;
    bool reused = false;   // all names were taken: the oldest file was truncated
    char path[4096] = {};  // full path
};

// Opens the next error file in `folder`: the first errNNN.txt that does not exist,
// created exclusively so that two programs never share one; when the thousand names
// exist, the least recently modified is truncated and its stale ".jpg" capture removed.
// Returns false (errno set) when the folder does not take a new file.
// Async-signal-safe: no allocation, no locks.
bool openErrorFileIn(const char *folder, OpenedErrorFile &out) noexcept;

// Where an error file went.
struct WrittenErrorFile {
    QString path;     // full path
    QString fileName; // bare name, e.g. "err000.txt"
    bool reused = false;
};

// Writes `content` to the next error file of the first folder of `folders` that takes
// one (see openErrorFileIn). Throws core::Error when no folder does.
WrittenErrorFile writeErrorFile(const QString &content, const QStringList &folders = errorFileFolders());

} // namespace core
