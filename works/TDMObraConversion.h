#pragma once
// Works saved by an older version: their budget rows carry VER "4" or nothing, and their
// certification results lack the order of the certification row they belong to. Opening the
// budget window converts them once; every budget and certification row then carries the
// program's version.

#include <QString>

class TDMObra;

namespace works {

// True when any budget row of the works (not only the current one, whatever range or filter
// PresupCalculs has) has VER "4" or empty, and that differs from `version` (the program's
// "major.minor").
bool NecesitaConversion(TDMObra &dm, const QString &version);

// Converts the works: every certification row gets VER `version` and gives its ORDEN to the
// certification results of its item; then every budget row gets VER `version`. Progress
// "Convirtiendo obra de versión anterior..." through data::prompt().
//
// The budget rows are the mark NecesitaConversion reads, so they are written last: a
// conversion stopped by an error (a locked row, a full disk) leaves budget rows unmarked, and
// the next opening runs the whole conversion again. Every step only copies values, so running
// it again completes it without harm.
void ConvierteObraVersionAnterior(TDMObra &dm, const QString &version);

// Both: converts when needed. Returns whether it converted.
bool ConvierteSiNecesario(TDMObra &dm, const QString &version);

} // namespace works
