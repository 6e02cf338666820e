#pragma once
// The works explorer's rules over the folders of the data root: list, create from the
// template, rename, delete (the folder gets "~" in front and the works' work reports move
// into it), bring back, erase.
//
// Every step that changes the register does so only once the folder change it goes with has
// succeeded; a step that fails part-way puts back what it had changed and raises core::Error
// with the reason, for the window to show.

#include <QString>
#include <QStringList>


namespace data {
class Connection;
class Dataset;
} // namespace data

namespace works {

struct ExploradorObras {
    QString carpetaObras;                 // the data root
    data::Dataset *obras = nullptr;       // the works register
    data::Connection *general = nullptr;  // the general database (work reports)
};

// Sub-folders of the data root that are works: reserved names never, "~" folders only with
// `verBorrados`; sorted by name.
QStringList ListaCarpetasObras(const QString &dataRoot, bool verBorrados);

// `name` made free in the data root: compared without regard to case and to a leading "~",
// a taken name gets "_01", "_02"...
QString NombreCarpetaUnica(const QString &dataRoot, const QString &name);

// What the explorer's name edit lets through: its refused characters (space . ( ) ç Ç - ´ ,
// ; ? ¨ % ! |) and anything unsafe in a path step are dropped.
QString NombreCarpetaExplorador(const QString &typed);

// New works `name` (made unique): folder, template copy, register row (DENOM and UBICACION
// the name). Returns the folder name.
QString CreaObraExplorador(const ExploradorObras &e, const QString &name);

// Renames works folder `anterior` to `nuevo` (made unique first) and the register row's
// UBICACION with it, in one write scope: a failed rename raises and leaves the register as it
// was, a row that cannot be written puts the folder's name back. Returns the name given.
QString RenombraCarpetaObra(const ExploradorObras &e, const QString &anterior, const QString &nuevo);

// Deletes works `carpeta`: renames it to "~" + name (numbers appended while taken), moves its
// work reports into it through the work-report rules (core/ServiciosPartes.h) and deletes its
// register row. Refused before anything changes when a report of the works is invoiced, or
// when the works has a register row and the program has no work-report rules. Returns the new
// folder name.
QString EliminaObra(const ExploradorObras &e, const QString &carpeta);

// Brings back deleted works `carpeta` ("~" + name): renames the folder, recalls its register
// row (active again) and moves its work reports back through the work-report rules; refused
// before anything changes without them. Returns the folder name.
QString RecuperaObra(const ExploradorObras &e, const QString &carpeta);

// Erases a deleted works for good: its files, its folder, then its register row (if any).
// Files that cannot be deleted are listed in the error; the register is touched only when the
// folder is gone.
void BorraObraDefinitiva(const ExploradorObras &e, const QString &carpeta);

} // namespace works
