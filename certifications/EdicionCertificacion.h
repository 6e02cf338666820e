#pragma once
// Changes to the certification tree that the certification window's commands make: deleting a
// budget's certification or a chapter with everything under it, and the clipboard tables of
// "Copiar Partida..." / "Pegar Partida...".
//
// Every row goes through Certific in bulk mode, so its delete rule takes its measurement
// lines, quantities and own decomposition lines with it; a row the rule refuses stops the
// deletion with the rule's error, and nothing is removed behind the rules' back.

#include "data/Dataset.h"
#include "works/TDMObraFwd.h"

#include <QString>
#include <QVariantMap>
#include <vector>

namespace certifications {

// Some budget row (CODPRE) has that NUMPRE.
bool PresupuestoExiste(works::TDMObra &obra, const QString &numPre);
// The budget has a row with that NUMPRE and CODIGO.
bool CapituloEnPresupuesto(works::TDMObra &obra, const QString &numPre, const QString &codigo);

// The CODCERT rows under row `marca` at every depth (rows whose MASTER is its CODIGO, and
// theirs...), deepest first, without the row itself.
std::vector<data::Bookmark> RamaCertificacion(works::TDMObra &obra, data::Bookmark marca);
// Deletes the CODCERT rows `marcas` in that order through Certific in bulk mode. Certific is
// left without range and filter. Returns how many went.
int BorraFilasCertificacion(works::TDMObra &obra, const std::vector<data::Bookmark> &marcas);
// Every row of budget `numPre` in the certification, root included, deepest first.
std::vector<data::Bookmark> FilasPresupuestoCertificacion(works::TDMObra &obra, const QString &numPre);

// The folder of this user's clipboard tables (made when missing): the budget window's item
// clipboard, so that an item copied in one window pastes in the other.
QString CarpetaPortapapeles();
// "Copiar Partida...": the clipboard tables "codprepp.dbf" (structure of CODPRE),
// "medicpp.dbf" (MEDIC) and "descompp.dbf" (DESCOMP) in `carpeta` hold the certification
// item `marca`, with its budget quantity, its decomposition lines and its budget measurement
// lines. False when `marca` is no item.
bool CopiaPartida(works::TDMObra &obra, data::Bookmark marca, const QString &carpeta);
// The row of "codprepp.dbf" by field name. Empty with `error` "(DNE)" when the folder is
// missing, "(FBU)" when the table is missing or empty.
QVariantMap LeePortapapeles(const QString &carpeta, QString &error);
// "Pegar Partida..." onto the current row of `obra.Certific` (a new one, or the selected item):
// `fila` (from LeePortapapeles) gives DENOMPRE, DESC1 and UD, and, with `precios`, PREMOB,
// PREMAT and PREOFI (to four decimals), MEDAUX and BENIND; the row is posted.
void PegaPartida(works::TDMObra &obra, const QVariantMap &fila, bool precios);

} // namespace certifications
