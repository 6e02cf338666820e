#pragma once
// What the program puts right on its own is told, never silent.
//
// A repair made without the user asking (an index rebuilt at open, an operation a killed
// program left half-done undone at the next open) names the table and what was done, once:
// to the user through prompt() (caption "Aviso") and in the program's log (its error files,
// installed at start-up by the core). Rules and the data layer call it the same way:
//
//     data::reportRepair(QStringLiteral("Presup"),
//                        QStringLiteral("se ha deshecho una importación que quedó a medias"));
//
// The storage engine's own repairs come here by themselves (through xbase::RepairListener).

#include <QString>
#include <QStringList>
#include <functional>

namespace data {

// Writes one entry of the program's log.
using LogWriter = std::function<void(const QString &text)>;
// Installs the writer for the whole process; returns the one it replaces (an empty one
// sends entries to the standard error stream).
LogWriter setLogWriter(LogWriter writer);
// One entry in the log. A writer that fails raises its error.
void writeLog(const QString &text);

// "Se ha reparado la tabla <table>: <what>." to the log and to the user, in that order; a log
// that cannot be written is said in the same message. Called off the program's main thread,
// the message waits for the main thread's event loop.
void reportRepair(const QString &table, const QString &what);

// The text reportRepair tells.
QString repairText(const QString &table, const QString &what);

// A repair told in a whole text of its own (several tables, several folders), the same way.
void tellRepair(const QString &text);

// "A", "A y B", "A, B y C" ("e" before a word that sounds "i").
QString spanishList(const QStringList &items);

// Routes the storage engine's repairs to reportRepair (done by the data layer before it opens
// its first table; harmless to call again).
void listenToEngineRepairs();

} // namespace data
