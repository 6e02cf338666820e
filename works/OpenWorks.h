#pragma once
// The open works: a works is open while its data module is in the application's list of
// data modules (core::DataModuleRegister), under the name its folder gives it
// (works::NombreModuloObra). There is no other list: the main window counts the open works
// from the same register, and any part of the program finds a works' module by its key.
//
// A module is put in the list only once its works opened completely (works::RegistraObra),
// so a works whose module could not be built is neither found nor counted.

#include "works/TDMObra.h"

#include <QString>
#include <functional>

namespace data {
class Dataset;
}

namespace works {

// What opening a works needs of the general data module and the settings. The program sets
// it once the general module exists (SetOpenWorksContext); tests set their own.
struct OpenWorksContext {
    QString carpetaObras;                 // the data root
    QString carpetaDatos;                 // alternative root of works folders
    std::function<QString()> dirData;     // the company's DIRDATA (documents root)
    data::Dataset *obras = nullptr;       // the works register the openers position
    data::Dataset *fichaObras = nullptr;  // closed before a works opens
    QString *obraActual = nullptr;        // the general module's current works code
    QString *presupuestoFicha = nullptr;  // budget the works card positions on
    QString tituloPrograma;
    TDMObraEnlaces modulo;                // what each works module reads of the general one
    TDMObra::EnlacesFicha fichaObra;      // what the works card and line rules read of it
    TDMObra::EnlacesBasePrecios basePrecios;   // the price base a typed item code is looked up in
    std::function<void()> abreTablasInformes;   // opens the reports module's tables, when it exists
    // The program's "major.minor": a works saved by an older version is converted as it opens.
    std::function<QString()> versionPrograma;
};

void SetOpenWorksContext(const OpenWorksContext &context);
OpenWorksContext &openWorksContext();

// The folder works folder `carpeta` is opened from: under the data root when it is there,
// else under the alternative root. core::Refusal when `carpeta` is not one folder name
// (core/CarpetaObra.h).
QString RutaConexionObra(const OpenWorksContext &ctx, const QString &carpeta);

// Opens works folder `carpeta` in a new data module owned by `owner`: frees the reports
// module, closes FichaObras, names the module, connects it to the works folder, opens every
// table, converts a works saved by an older version, sets the general module's current works to the works card's NUMP, positions the
// register on the works (UBICACION = carpeta) and puts the module in the list of open works.
// `carpetaObra` gets "c" in front when the module name does; `codigoObra` gets the register's
// NUMP. On any failure the half-built module is freed (never counted as open) and the error
// is raised.
TDMObra *AbreModuloObra(const OpenWorksContext &ctx, const QString &carpeta, QObject *owner, QString &carpetaObra,
                        QString &codigoObra);

// The data module of the open works with key `key` (its folder name, or "c" + folder name
// when the folder begins with a digit); null when none is open. Names compare exactly; when
// two modules share the name, the one registered last wins.
TDMObra *BuscaDMObra(const QString &key);

// Puts an opened works' module in the list; it leaves the list when it is destroyed.
void RegistraObra(TDMObra *module);

// The number of open works (modules that are neither the general nor the reports module).
int ObrasAbiertas();

} // namespace works
