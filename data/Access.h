#pragma once
// What a user may do with the data of a window, and the check before every write of a table
// file.
//
// Each kind of work a window does is an Operacion; what a user's right lets him do is answered
// for each of them by the program's rights (one table, core::NivelPermite). Windows ask before
// a command and show the answer (disabled commands, read-only boxes); the write check is the
// last word: the program sets one that refuses a write made on behalf of a window whose user
// may change nothing, whatever path (a pop-up menu, a shortcut, a double click) led to it.

#include <QString>

#include <functional>

namespace data {

enum class Operacion {
    Consultar,     // look, search, list
    Imprimir,      // print or preview
    Anadir,        // a new row or document
    Modificar,     // change what a row holds (a document's lines included)
    Bloquear,      // lock a document, close a work report
    Emitir,        // issue a document (an invoice, a certification)
    Convertir,     // turn one document into another (an offer into an order)
    Borrar,        // delete a row or a document
    Desbloquear,   // unlock a locked document
    Renumerar,     // change a document's number
};

// The answer of a right: whether the operation is allowed.
using Acceso = std::function<bool(Operacion)>;

// The message of a refused operation.
QString SinPermisos();

// Called before a dataset or a row access writes a row of a table file (`file`, its path): it
// throws to refuse the write. In-memory tables are not asked. None set: every write goes.
using WriteCheck = std::function<void(const QString &file)>;
void setWriteCheck(WriteCheck check);
void checkWrite(const QString &file);

} // namespace data
