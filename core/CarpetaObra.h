#pragma once
// Where a works of the works register lives: its folder, named by the register's UBICACION,
// is one folder name right under the data root. A text that is empty, "." or "..", or that
// holds a path separator or a control character names no works folder: it would open the
// data root itself or a folder outside it. Every path that opens a works from the register
// goes through here.

#include <QString>

namespace core {

// True when `ubicacion` (blanks around it ignored) is one folder name.
bool UbicacionObraValida(const QString &ubicacion);

// The folder of register text `ubicacion` under `dataRoot` (no trailing separator). Raises
// core::Refusal "La ubicación de la obra no es válida: <text>" when it is not one folder name.
// Whether the folder exists is left to the caller.
QString RutaCarpetaObra(const QString &dataRoot, const QString &ubicacion);

} // namespace core
