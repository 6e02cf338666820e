#pragma once
// The reports of one works moved to another works, or copied there as new reports, all of them
// or those of a date interval (both dates included).
//
// Everything is checked before the first row changes, and the transfer is one operation: it
// happens whole or not at all. Refused: an empty, unknown or same destination; an invoiced
// report with lines when moving (its lines are locked); a report whose key (project, type,
// date) the destination already has (the two would be one report there). Copies are new,
// un-invoiced reports numbered by the report numbering, with their totals written.
//
// A moved report takes along the documents of the origin works that name it: the warehouse
// document (exit, works return) that wrote its material lines, header and lines, and the
// supplier invoice its supply or subcontract lines are attached to (the entry's works). One
// of them that also holds lines of reports not moved refuses the move, naming the document and
// those lines. Copies carry no such link and take nothing along.

#include "workreports/OperacionesPartes.h"

namespace workreports {

struct ResultadoTraspaso {
    int partes = 0;        // reports moved or copied
    QVector<int> nuevos;   // numbers of the copies
};

// `origen` is `sel.obra`. Raises core::Error with the refusal, data::OperationCancelled on
// cancel (nothing changed). Checks the user's right.
ResultadoTraspaso TraspasaPartes(TDMGeneral &dm, const SeleccionPartes &sel, const QString &destino, bool mover,
                                 data::Progress *barra);

} // namespace workreports
