#pragma once
// Creating a works from the new-works dialog: the works folder named after the typed name,
// filled with a copy of the data root's template Defs_Fox, the register row, and the
// documents folder with its sub-folders.
//
// Names typed by the user never leave their folder: every folder made here is one path step
// (works/WorksRegister.h, NombreCarpetaSeguro) checked to lie inside its root.

#include <QString>
#include <QStringList>

namespace data {
class Dataset;
}

namespace works {

struct DatosObraNueva {
    QString nombre;          // as typed
    QString carpetaDatos;    // documents root chosen in the dialog; empty: no documents folder
    QStringList subcarpetas; // upper-case captions of the ticked sub-folder boxes
    QString estado;          // "E", "N", "C", "F" or "R"
};

// The template folder of a new works in `dataRoot` (Defs_Fox, found in any case).
QString CarpetaPlantillaObras(const QString &dataRoot);

// Makes the works folder (name from NombreCarpetaNuevaObra), copies the template into it and
// appends the register row on `obras` (code, date and ACTIVA from the new-record rule; DENOM
// the typed name, UBICACION the folder, ESTADO the state; TIPO "P" when `tipoPresupuesto`).
// The register stays on the new row. Returns the folder name. On any failure nothing stays:
// a folder made here is removed again, and the error is raised (core::Error with a Spanish
// message).
QString CreaObraNueva(data::Dataset &obras, const QString &dataRoot, const DatosObraNueva &datos,
                      bool tipoPresupuesto);

// The documents folder of a new works under the company's DIRDATA: CarpetaDatos + the name as
// typed, and in it each ticked sub-folder, made when missing. Nothing when `dirData` is empty;
// core::Error "No existe la carpeta de datos (" + DIRDATA + ")" when it does not exist.
// Returns the documents folder made (empty when none).
QString CreaCarpetaDocumentosObra(const QString &dirData, const DatosObraNueva &datos);

} // namespace works
