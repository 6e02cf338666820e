#pragma once
// The works register (Obras.DBF): works codes, new-record defaults, the register's calculated
// fields, the state texts, reserved folder names of the data root and the names works folders
// and works data modules take.
//
// The general data module owns the register datasets (Obras, ObrasAux, DenomObras) and wires
// these rules to their events:
//
//     Obras->setIndexName("NUMP");                 // the tag: year first, then counter
//     works::DeclaraCamposObras(*Obras);           // while the dataset is closed
//     Obras->onNewRecord += [this](data::Dataset &ds) { works::ObrasNewRecord(ds, *ObrasAux); };
//     Obras->onCalcFields += [this](data::Dataset &ds) {
//         works::ObrasCalcFields(ds, *FichaObras, CarpetaObras);
//     };
//
// A works code is a three-digit counter, "/", the four-digit year: 332/2014.

#include <QDate>
#include <QString>

namespace data {
class Dataset;
class Table;
} // namespace data

namespace works {

// A year holds at most this many works codes (three digits).
constexpr int MaxCodigosObraAnyo = 999;

// "001/2026".
QString CodigoObra(int counter, int year);
// Characters 1 to 3 of a code as a number; -1 when they are not digits.
int ContadorCodigoObra(const QString &nump);
// Characters 5 to 8 of a code as a number; -1 when they are not digits.
int AnyoCodigoObra(const QString &nump);
// The key the register's NUMP tag gives a code: year, then counter ("332/2014" -> "2014332/").
QString ClaveNUMP(const QString &nump);

// The next free works code of `today`'s year. Works on `obrasAux` (a register cursor): selects
// the NUMP tag, drops range and filter, refreshes and goes to the last row — the highest year
// and, within it, the highest counter, active works or not. A code that is already taken (a
// register holding codes of a later year, or codes written by hand) is skipped. Raises
// core::Error when the year has no free code left.
QString SiguienteCodigoObra(data::Dataset &obrasAux, const QDate &today = QDate::currentDate());

// New register row: NUMP the next code, DATAP today, ACTIVA true.
void ObrasNewRecord(data::Dataset &obras, data::Dataset &obrasAux, const QDate &today = QDate::currentDate());

// Saving new register rows from several workstations at once. `obras` gets a before-post
// rule that stores a new row as every code of the program is stored
// (core::GuardaConCodigoLibre): under the register's table lock (through `obrasAux`, a second
// cursor on the same file), after reading the register again; a row without a code takes the
// next one, and a code another workstation stored meanwhile gives way to the next free one,
// the user told.
void EnlazaCodigoObraLibre(data::Dataset &obras, data::Dataset &obrasAux);
// True when a row of the register (filter and range off) carries `nump`.
bool CodigoObraOcupado(data::Dataset &obrasAux, const QString &nump);

// Works state texts: as the register shows them and as the new-works dialog and menus offer
// them. Empty for an unknown code.
QString TextoEstadoObra(const QString &estado);
QString TextoEstadoObraDialogo(const QString &estado);

// One of the data root's own folders, never a works ("tmp", "Defs_Fox"...), in any case.
bool CarpetaReservada(const QString &name);

// The name of a works' data module: the folder name without " ", "(", ")", "-", "." and ",",
// with "c" in front when it then begins with a digit.
QString NombreModuloObra(const QString &folder);
// True when NombreModuloObra puts "c" in front of the folder's name.
bool NombreModuloLlevaPrefijo(const QString &folder);
// The module name an open works is looked for by: "c" + key when the key begins with a digit.
QString NombreBusquedaModulo(const QString &key);
// The folder a works created from the new-works dialog gets: the typed name without " ", "(",
// ")", "-", ".", ",", "/", "&", "!", "Ñ" and "Ç"; when that folder exists under `dataRoot`, the
// first free of name_001, name_002...
// Only what is safe in one path step is kept: no separators, control or wildcard characters,
// no leading "." or "~" (a "~" marks a deleted works); a reserved name counts as taken.
QString NombreCarpetaNuevaObra(const QString &typed, const QString &dataRoot);
// A name typed for one folder, made safe as one path step: path separators, ":", control and
// wildcard characters dropped, leading and trailing dots and blanks dropped (so never "." or
// ".."). Empty when nothing usable is left.
QString NombreCarpetaSeguro(const QString &typed);
// True when `path` lies inside `root` (after resolving "." and ".." steps).
bool DentroDeCarpeta(const QString &root, const QString &path);

// Declares the calculated fields of the register (closed datasets only).
void DeclaraCamposObras(data::Dataset &obras);
void DeclaraCamposObrasAux(data::Dataset &obrasAux);
// The register's calculated fields for the row being evaluated. The works card fields come
// from the works folder's "FitPre.DBF", read through `fichaObras` (closed again afterwards,
// and bound back to its own connection), opened for reading only. A card that cannot be read
// (damaged, emptied, refused by the file system) leaves the row's card fields blank and its
// "Emplazamiento" saying so, and is told once, naming the works, when the program is idle
// again: one works never stops the register, nor the program's start.
void ObrasCalcFields(data::Dataset &obras, data::Table &fichaObras, const QString &dataRoot);
// ObrasAux's TIPOFICHAOBRA; nothing while the general module's Tag is not 0.
void ObrasAuxCalcFields(data::Dataset &obrasAux, data::Table &fichaObras, const QString &dataRoot, int moduleTag);
// What the register found wrong with the card of the works in folder `ubicacion` (empty when
// it read it, or has not looked).
QString FichaObraIlegible(const QString &ubicacion);

} // namespace works
