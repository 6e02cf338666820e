#pragma once
// The offers on budget chapters and items of a works: CABOFERTA.dbf (one row per offer of a
// budget) and DETOFERTA.dbf (its lines, copies of budget rows), both in the works folder.
// Every supplier invited to price the lines has its own column in the lines file, "PR_" and
// its five-character code: the columns belong to the file, so every offer of every budget of
// the works shows them. Adding or removing one rewrites the file beside the old one and swaps
// it in, which needs the file closed everywhere.

#include <QString>
#include <QStringList>

#include <vector>

namespace data {
class Connection;
class Dataset;
class Table;
} // namespace data

namespace purchasing {

// The lines file and the name of a supplier's price column in it.
inline const QString kLineasOferta = QStringLiteral("DETOFERTA.dbf");
QString ColumnaPrecioProveedor(const QString &codprov);
// The suppliers with a price column in the lines file `lineas` is open on, in column order.
QStringList ProveedoresConColumna(const data::Dataset &lineas);

// The number budget `numpre`'s next offer takes: its highest plus one, ten digits
// ("0000000001" for the first).
QString SiguienteCodigoOferta(data::Dataset &cabAux, const QString &numpre);

// For the offers' beforePost: a new offer is saved here, under the lock of `cabAux`'s table
// (a second cursor on the offers file), after the file was read again; a number another
// workstation took meanwhile gives way to the budget's next free one, and the user is told.
// Offers being edited, and the save this routine makes itself, are left to the ordinary post.
void GuardaOfertaNueva(data::Dataset &cab, data::Dataset &cabAux);

// For the offers' beforeDelete: the offer's lines go with it, in one write (through
// `lineasAux`, a cursor on the lines file, and `cabAux`), so that a later offer that takes
// the same number starts without them.
void BorraOferta(data::Dataset &cab, data::Dataset &cabAux, data::Dataset &lineasAux);

// Takes the budget rows `seleccion` holds (copies of CODPRE rows) into offer `codoferta` of
// budget `numpre`, through `lineas` (a cursor on the lines file): an item as it stands; a
// chapter or sub-chapter with every row of its budget below it, whatever their level. A row
// the offer already holds (same budget, parent, level and order) is not taken again.
// `presup` is a cursor on the works' CODPRE.DBF; its order, range and filter come back as they
// were. All or nothing. Returns how many lines were added.
int AnadeFilasPresupuesto(data::Dataset &lineas, data::Dataset &presup, data::Dataset &seleccion, const QString &numpre,
                          const QString &codoferta);

// Adds supplier `codprov`'s price column (double, 15, 4) to the lines file of works folder
// `obra`. `cursores` are this program's datasets on that file: they let go of it meanwhile,
// with the open works module's own, and come back (reading the new layout) whatever happens.
// core::Refusal, and nothing changed, when the file is open elsewhere or the column exists.
void AnadeColumnaProveedor(data::Connection &obra, const QString &codprov, const std::vector<data::Table *> &cursores);
// Removes supplier `codprov`'s price column. When a line holds a price of that supplier the
// user is asked first; false when the answer was no (nothing changed). Refused as above.
bool QuitaColumnaProveedor(data::Connection &obra, const QString &codprov, const std::vector<data::Table *> &cursores);

} // namespace purchasing
