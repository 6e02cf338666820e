/*
 * Helpers around datasets: code and NIF correction, the question about unsaved changes, copying a
 * record, and export to an Excel workbook. Both exports choose their columns and pass them to
 * writeWorkbook, which sets the styles, writes the headings, walks the records and puts the
 * dataset back on its row. Records that fail are counted and reported, while any other failure
 * removes the file and reaches the caller. The function that opens a finished workbook is shared
 * state, replaceable through setWorkbookOpener.
 */
#include "core/PimbrelData.h"

#include "core/PimbrelError.h"
#include "core/PimbrelFiles.h"
#include "core/PimbrelIdent.h"
#include "core/PimbrelText.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "platform/SpreadsheetWriter.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace core {

bool IsEditing(const QObject *object)
{
    // The cast gives null for a null pointer or an object that is not a dataset, so both count as
    // not editing.
    const auto *dataset = qobject_cast<const data::Dataset *>(object);
    return dataset && dataset->editing();
}

namespace {
const char *const kNombreUsuarios = "bvNombreParaUsuarios";
}

void RellenaConCeros(data::Field &field, int width)
{
    // The handler already installed is captured by value and called with the padded code, so its
    // rules still run. Blank text goes on as empty instead of becoming a code of zeros.
    auto previa = field.onSetText;
    field.onSetText = [previa, width](data::Field &f, const QString &text) {
        const QString t = text.trimmed();
        const QString codigo = t.isEmpty() ? t : PadZeros(t, width);
        if (previa)
            previa(f, codigo);
        else
            f.setText(codigo);
    };
}

void NombraParaUsuarios(data::Dataset &dataset, const QString &nombre)
{
    // Kept as a dynamic property on the dataset itself; NombreParaUsuarios reads it under the same
    // key and gives an empty string when none was set.
    dataset.setProperty(kNombreUsuarios, nombre);
}

QString NombreParaUsuarios(const data::Dataset &dataset)
{
    return dataset.property(kNombreUsuarios).toString();
}

bool CorrigeNIF(data::Dataset &dataset, const QString &campo, const QString &tecleado)
{
    const QString checked = CheckNIF(tecleado);
    // An empty result and one equal to the typed text both leave the record untouched, so it is
    // not put in edit without a change.
    if (checked.isEmpty() || checked == tecleado)
        return false;
    if (!dataset.editing())
        dataset.edit();
    // The correction is not posted here: the record stays in edit for the caller to post or
    // cancel.
    dataset.fieldByName(campo).setText(checked);
    return true;
}

bool ConfirmSaveChanges(data::Dataset &dataset)
{
    return ConfirmSaveChanges(dataset, QStringLiteral("Configuración"));
}

data::Answer AskSaveChanges(const data::Dataset &dataset, const QString &caption)
{
    QString quien = NombreParaUsuarios(dataset);
    if (!quien.isEmpty())
        quien = quien.left(1).toUpper() + quien.mid(1) + QStringLiteral(" tiene cambios sin guardar.");
    else
        quien = dataset.name();
    return data::prompt().ask(quien + QStringLiteral("\n¿ Desea Guardar los cambios ?"), data::Buttons::YesNoCancel, caption);
}

bool ConfirmSaveChanges(data::Dataset &dataset, const QString &caption)
{
    // True means the caller may go on, and with nothing in edit there is nothing to ask. If post()
    // throws, the error reaches the caller instead of an answer.
    if (!dataset.editing())
        return true;
    switch (AskSaveChanges(dataset, caption)) {
    case data::Answer::Yes:
        dataset.post();
        return true;
    case data::Answer::No:
        dataset.cancel();
        return true;
    default:
        // The window stays open with what the user typed still there.
        return false;
    }
}

bool CopyRecord(data::Dataset &source, data::Dataset &target, int mode, bool post, bool allFields)
{
    // Set once this function has opened the append or edit itself. With any mode other than 0 and
    // 1 the caller must have the target in edit already, and a failure then leaves that edit for
    // the caller to cancel.
    bool started = false;
    try {
        if (mode == 0) {
            target.append();
            started = true;
        } else if (mode == 1) {
            target.edit();
            started = true;
        }
        for (const auto &field : source.fields()) {
            // With allFields every source field is copied, whatever its kind, and its name is
            // expected in the target. Otherwise only data fields are copied, and those the target
            // lacks are skipped.
            if (allFields) {
                target.fieldByName(field->fieldName()).setValue(field->value());
            } else if (field->kind() == data::FieldKind::Data) {
                if (data::Field *to = target.findField(field->fieldName()))
                    to->setValue(field->value());
            }
        }
        if (post)
            target.post();
    } catch (...) {
        // Half a copy must not be posted later by whoever finds the target in edit.
        if (started && target.editing())
            target.cancel();
        throw;
    }
    return true;
}

namespace {

WorkbookOpener &opener()
{
    // The default hands the file to the desktop's program for it and raises an error when that
    // fails.
    static WorkbookOpener o = [](const QString &path) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            throw Error(QStringLiteral("No se puede abrir el libro %1").arg(path));
    };
    return o;
}

// The workbook code of one of our number display formats: "###,###,##0.00" and
// ",0.00" group thousands, the part after the point gives the decimals. Formats with
// anything else (literals, percent) are not translated.
QString excelNumberFormat(const QString &displayFormat)
{
    // Only the part before the first semicolon is used. "###,###,##0.00" has a comma in its whole
    // part and "00" as decimals, so it becomes "#,##0.00"; "0.0" stays "0.0". An empty result
    // tells columnFormat to use the default of the type.
    const QString format = displayFormat.section(QLatin1Char(';'), 0, 0);
    static const QRegularExpression plain(QStringLiteral("^[#0,]*(\\.[#0]*)?$"));
    if (format.isEmpty() || !plain.match(format).hasMatch())
        return QString();
    const int point = format.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? format : format.left(point);
    const QString decimals = point < 0 ? QString() : format.mid(point + 1);
    QString code = whole.contains(QLatin1Char(',')) ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (!decimals.isEmpty())
        code += QLatin1Char('.') + decimals;
    return code;
}

const QString kDateFormat = QStringLiteral("dd/mm/yyyy");

// The format a column keeps: the field's own display format when it has one we can
// translate, else the one of its type.
QString columnFormat(const data::Field &field)
{
    switch (field.dataType()) {
    case data::FieldType::Integer: {
        const QString own = excelNumberFormat(field.displayFormat());
        return own.isEmpty() ? QStringLiteral("#,##0") : own;
    }
    case data::FieldType::Float:
    case data::FieldType::Currency: {
        const QString own = excelNumberFormat(field.displayFormat());
        return own.isEmpty() ? QStringLiteral("#,##0.00") : own;
    }
    case data::FieldType::Date:
        return kDateFormat;
    // Text, memo, boolean and binary columns have no number format; writeWorkbook then gives them
    // style -1.
    default:
        return QString();
    }
}

void writeCell(platform::SpreadsheetWriter &w, int row, int col, const data::Field &field, int style)
{
    // A null leaves the cell unwritten, so it cannot be mistaken for a zero, a false or an empty
    // text.
    if (field.isNull())
        return;
    switch (field.dataType()) {
    case data::FieldType::String:
    case data::FieldType::Memo:
        w.writeText(row, col, field.asString(), style);
        break;
    case data::FieldType::Integer:
        w.writeNumber(row, col, field.asInteger(), style);
        break;
    case data::FieldType::Float:
        w.writeNumber(row, col, field.asFloat(), style);
        break;
    case data::FieldType::Currency:
        w.writeNumber(row, col, field.asCurrency().toDouble(), style);
        break;
    case data::FieldType::Date:
        w.writeDate(row, col, field.asDate(), style);
        break;
    case data::FieldType::Boolean:
        w.writeBoolean(row, col, field.asBoolean(), style);
        break;
    case data::FieldType::Blob:
        break; // pictures and binary data have no cell form
    }
}

QString workbookBaseName(const QString &fileName)
{
    // The folder and the last extension are dropped, so "/tmp/lista.2.xls" gives "lista.2".
    // Characters not allowed in file names become underscores, as in "a:b" to "a_b".
    QString base = QFileInfo(fileName.trimmed()).completeBaseName();
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    base.replace(unsafe, QStringLiteral("_"));
    return base.isEmpty() ? QStringLiteral("Exportacion") : base;
}

void writeRecords(platform::SpreadsheetWriter &w, data::Dataset &dataset, const std::vector<data::Field *> &columns,
                  const std::vector<int> &styles, int &failedRows)
{
    // Rows count from 0 and the first two belong to the heading; they stay empty when no heading
    // is asked for.
    int row = 2;
    // The row advances after a failed record too, so the next one never mixes with cells already
    // written for it. Errors from first() or next() are outside the inner try and end the export.
    for (dataset.first(); !dataset.eof(); dataset.next(), ++row) {
        try {
            for (size_t c = 0; c < columns.size(); ++c)
                writeCell(w, row, static_cast<int>(c), *columns[c], styles[c]);
        } catch (const std::exception &) {
            // One bad record does not stop the export; the user hears about it at the end.
            ++failedRows;
        }
    }
}

} // namespace

WorkbookOpener setWorkbookOpener(WorkbookOpener o)
{
    // The previous function is returned so that the caller can put it back later.
    WorkbookOpener previous = std::move(opener());
    opener() = std::move(o);
    return previous;
}

namespace {

// Writes the records of `dataset` as `columns` (titles in row 2 under `withHeader`) to `path`;
// a failure leaves no file there. Gives the number of records that could not be written.
int writeWorkbook(data::Dataset &dataset, const std::vector<data::Field *> &columns, const QStringList &titles,
                  bool withHeader, bool displayFormats, const QString &path)
{
    int failedRows = 0;
    try {
        platform::SpreadsheetWriter w(path);
        std::vector<int> styles;
        for (data::Field *field : columns) {
            // Without the display formats values go as they are; dates still need
            // their format, or they would show as day numbers.
            QString format = displayFormats ? columnFormat(*field)
                : field->dataType() == data::FieldType::Date ? kDateFormat : QString();
            platform::CellStyle estilo;
            estilo.numberFormat = format;
            // One entry is added per column, -1 for no style, so that styles and columns share the
            // same index in writeRecords.
            styles.push_back(format.isEmpty() ? -1 : w.addStyle(estilo));
        }
        if (withHeader) {
            platform::CellStyle cabecera;
            cabecera.bold = true;
            cabecera.fontSize = 10;
            cabecera.background = 0xFFFFCC;
            const int head = w.addStyle(cabecera);
            for (size_t c = 0; c < columns.size(); ++c) {
                w.writeBlank(0, static_cast<int>(c), head);
                // A column beyond the end of titles takes its field's display label; ExportToExcel
                // passes no titles, so all its headings come from the labels.
                w.writeText(1, static_cast<int>(c), c < size_t(titles.size()) ? titles[int(c)] : columns[c]->displayLabel(), head);
            }
        }

        data::ControlsGuard quiet(dataset);
        // Taken before the records are walked, because that leaves the dataset at its end. The row
        // is restored after a failure as well, and the guard above lasts until that is done in
        // both cases.
        const data::Bookmark where = dataset.bookmark();
        try {
            writeRecords(w, dataset, columns, styles, failedRows);
        } catch (...) {
            if (where && dataset.bookmarkValid(where))
                dataset.gotoBookmark(where);
            throw;
        }
        if (where && dataset.bookmarkValid(where))
            dataset.gotoBookmark(where);

        w.fitColumns();
        w.select(0, 0);
        w.close();
    } catch (const std::runtime_error &e) {
        // The writer was destroyed on leaving the try block, so the partial file can be removed
        // here.
        QFile::remove(path);
        // Database errors and the program's own keep their type for callers that tell them apart;
        // other runtime errors are turned into core::Error with the same text.
        if (dynamic_cast<const data::DataError *>(&e) || dynamic_cast<const Error *>(&e))
            throw;
        throw Error(QString::fromUtf8(e.what()));
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return failedRows;
}

} // namespace

int ExportaColumnasExcel(data::Dataset &dataset, const QStringList &campos, const QStringList &titulos, const QString &path)
{
    // The columns follow the order of campos, and titulos is matched to them by position. An empty
    // dataset is not refused here: it gives a workbook with headings only. The finished file is
    // not opened either, unlike in ExportToExcel.
    std::vector<data::Field *> columns;
    for (const QString &c : campos)
        columns.push_back(&dataset.fieldByName(c));
    const int failedRows = writeWorkbook(dataset, columns, titulos, true, true, path);
    if (failedRows > 0)
        data::prompt().warn(QStringLiteral("No se han podido exportar %1 registros de %2.").arg(failedRows).arg(path));
    return failedRows;
}

QString ExportToExcel(data::Dataset &dataset, const QString &fileName, bool withHeader, bool onlyVisible)
{
    if (fileName.isEmpty()) {
        data::prompt().error(QStringLiteral("No se ha defindo nombre de fichero Excel"));
        return QString();
    }
    // Both refusals return an empty path, which tells the caller that no workbook was made.
    if (dataset.isEmpty()) {
        data::prompt().error(QStringLiteral("No hay registros a exportar") + fileName);
        return QString();
    }

    std::vector<data::Field *> columns;
    for (const auto &field : dataset.fields())
        if (!onlyVisible || field->visible())
            columns.push_back(field.get());

    const QString folder = GetTempFolder();
    const QString path = folder + UniqueFileName(folder, workbookBaseName(fileName) + QLatin1Char('_'),
                                                 QStringLiteral(".xlsx"));
    // The temporary folder is shared by every user of the machine: the workbook is ours only.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const int failedRows = writeWorkbook(dataset, columns, {}, withHeader, onlyVisible, path);
    if (failedRows > 0)
        data::prompt().warn(QStringLiteral("No se han podido exportar %1 registros de %2.")
                                .arg(failedRows)
                                .arg(fileName));
    // Called after the writer has closed the file. An error while opening reaches the caller, but
    // the workbook stays on disk.
    opener()(path);
    return path;
}

} // namespace core
