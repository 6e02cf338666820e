#pragma once
// Shared behaviours around datasets: the question about pending changes when a window
// closes, copying a record between datasets, and the export of a dataset to a workbook.

#include <QString>
#include <QStringList>
#include <functional>

class QObject;

namespace data {
class Dataset;
class Field;
enum class Answer;
}

namespace core {

// True when `object` is a dataset in the edit or insert state.
bool IsEditing(const QObject *object);

// True when `dataset` is not editing. Otherwise asks "<name>\n¿ Desea Guardar los
// cambios ?" (Yes, No, Cancel): Yes posts and gives true, No cancels the edit and gives
// true, Cancel gives false and leaves the dataset in edit with its changes. A dataset with a
// name for its users (below) is named so in the question ("El parte tiene cambios sin
// guardar."), not by its dataset name.
bool ConfirmSaveChanges(data::Dataset &dataset);
// The same question captioned `caption` (the window it is asked from) instead of
// "Configuración".
bool ConfirmSaveChanges(data::Dataset &dataset, const QString &caption);
// Only the question of ConfirmSaveChanges, captioned `caption`: the answer, nothing posted or
// cancelled (for a window whose answer decides about more than the one dataset).
data::Answer AskSaveChanges(const data::Dataset &dataset, const QString &caption);

// Codes are typed without their leading zeros: a text typed into `field` is padded on the left
// with "0" to `width` characters (PadZeros: "1" is "00001") before the field's own text rule, if
// any, takes it; an emptied text stays empty.
void RellenaConCeros(data::Field &field, int width);

// What the users call a row of `dataset` ("el parte", "la línea de industriales del parte"),
// for the questions about it; empty when it has no such name.
void NombraParaUsuarios(data::Dataset &dataset, const QString &nombre);
QString NombreParaUsuarios(const data::Dataset &dataset);

// The identifier typed as `tecleado`, checked with CheckNIF: its corrected form goes into
// `campo` of the current row (put in edit), bypassing the field's typed-text rule; nothing
// when it is refused or already right. True when it was written.
bool CorrigeNIF(data::Dataset &dataset, const QString &campo, const QString &tecleado);

// Copies the current record of `source` into `target` by field name. Mode 0 appends a
// record to the target, 1 edits its current one, any other leaves its state alone. With
// `allFields` every field of the source (calculated and lookup ones too) goes to the
// target's field of that name, which must exist; without it only the source's data
// fields that the target also has. `post` posts the target. Errors of the datasets reach
// the caller; a record this routine appended or put in edit is cancelled first.
bool CopyRecord(data::Dataset &source, data::Dataset &target, int mode, bool post, bool allFields);

// Writes the dataset's records to a new workbook and opens it with the desktop's
// spreadsheet program. With `withHeader` row 2 holds the column titles (row 1 stays
// empty, both rows styled); records start in row 3. With `onlyVisible` only the visible
// fields are exported and each column keeps its field's display format. The workbook
// goes to the temporary folder under a new name made from `fileName`; its path is
// returned. An empty `fileName` or a dataset without records is told to the user
// (data::prompt()) and gives the empty text. The dataset's position is kept.
QString ExportToExcel(data::Dataset &dataset, const QString &fileName, bool withHeader, bool onlyVisible);

// The records of `dataset` to the workbook `path` the user chose (replaced when it exists), one
// column per field of `campos` in that order with its display format, `titulos` heading them
// in row 2 as ExportToExcel does; nothing is opened. The dataset's position is kept; a failure
// raises and leaves no file. Gives the number of records that could not be written (told).
int ExportaColumnasExcel(data::Dataset &dataset, const QStringList &campos, const QStringList &titulos, const QString &path);

// How ExportToExcel shows the finished workbook; by default the desktop's handler for
// .xlsx files. Returns the previous one. Tests install one that only records the path.
using WorkbookOpener = std::function<void(const QString &path)>;
WorkbookOpener setWorkbookOpener(WorkbookOpener opener);

} // namespace core
