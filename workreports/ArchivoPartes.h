#pragma once
// The work reports of one works copied out of the general database into a folder (when the
// works is deleted) and back (when it is brought back), through the report rules: every row
// deleted or added runs them (stock, warehouse links, totals, numbering).
//
// The archive holds the works' headers with their labour, material and auxiliary-means and
// subcontract lines, the subcontractors' work texts and the header cards, in tables of the
// general tables' structure and names. An archive of only the first three tables (headers,
// labour and material lines) restores too.

#include <QDate>
#include <QString>

class TDMGeneral;
namespace data {
class Progress;
}

namespace workreports {

// Copies the reports of works `obra` dated `desde` or later into `carpeta`, replacing what the
// folder's archive held; with `borrar` they then leave the general database. Refused before
// anything changes ("La carpeta no existe", an invoiced report, a checked supply). True when
// done; raises on failure.
bool ArchivaPartesObra(TDMGeneral &dm, const QString &obra, const QString &carpeta, data::Progress *barra,
                       const QDate &desde, bool borrar);

// Replaces the reports of works `obra` in the general database by the folder's archive. False
// when the folder holds no archive ("Partes.dbf"). A restored report whose number another
// report took meanwhile gets the next free number, and its lines with it; the totals are
// rebuilt from the restored lines.
bool RecuperaPartesObra(TDMGeneral &dm, const QString &obra, const QString &carpeta, data::Progress *barra);

// The archive tables a folder may hold, the three older ones first.
const QStringList &TablasArchivoPartes();

} // namespace workreports
