#pragma once
// The contract document of a subcontract: the firm's RTF template
// ("Plantillas/Contrato SubContrata.rtf" under the data root) with its merge fields filled
// from the subcontract, its supplier, the works card and the company, written beside the
// works' documents.
//
// Merge fields in the template are written [[NAME]] (a variable or a field of the first
// dataset that has it) or [[Dataset.FIELD]] (Proveedores, FitObra, SubCont, Configuracion).
// Values are written as RTF text: braces, backslashes and accented letters cannot break the
// document.

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace data {
class Dataset;
}

namespace works {

// The amount in words: the whole part (not rounded) in words, " CON " and the cents when
// there are any, then everything but the first letter in lower case
// (1250,50: "Mil doscientos cincuenta con cincuenta").
QString ImporteEnLetras(double importe);

// "05 de marzo de 2026".
QString FechaContrato(const QDate &fecha);

// A file name made from a supplier's name: letters, digits, spaces, dots, hyphens and
// underscores only, no leading dots; "Contrato" when nothing is left.
QString NombreFicheroSeguro(const QString &nombre);

// A document the desktop may open: an existing file of a known document or picture type.
bool DocumentoAbrible(const QString &path);

// `text` as RTF text.
QString EscapaRtf(const QString &text);

// Fills the merge fields of `plantilla` (RTF text). Unknown fields stay as they are.
QString RellenaPlantillaRtf(const QString &plantilla, const std::function<std::optional<QString>(const QString &)> &valor);

struct DatosContrato {
    QString plantilla;       // template file
    QString salida;          // output file
    QString especialidad;    // the speciality shown
    std::vector<std::pair<QString, data::Dataset *>> datasets;   // by name, current rows
};

// Writes the contract: the template filled with the five variables (fecha, Importe,
// CONCEPTO, ESPECIALIDAD, ImporteLetras, from the SubCont dataset) and the datasets' fields.
// DataError naming the file when the template cannot be read or the output written.
void GeneraContrato(const DatosContrato &datos);

} // namespace works
