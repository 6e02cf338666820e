#pragma once
// Deleting the last certification of a budget: its firm invoice and its proforma (each with
// its lines, due dates and client entry, by the invoice's own delete rule), optionally the
// measurement lines and quantities entered for it (the items go back to the quantities of the
// certification before), and its TABCERT row. Certifications go from the end, one at a time.
//
// An issued invoice is locked; removing it takes the right to delete invoices and the user's
// word: without the right, or when the user says No, nothing at all is deleted. A firm
// invoice goes only when it is the last of its series (checked again under the invoices'
// lock): a series keeps no gaps, and the way to annul an earlier one is a rectifying invoice.
// The deletion is one write scope (data/WriteScope.h): all of it or nothing.

#include "works/TDMObraFwd.h"

#include <QString>

class TDMGeneral;

namespace certifications {

// "&Borrar" of the deletion window on budget `numPre` (TabCert ordered and ranged to it).
// `borraMediciones`: "Borrar Mediciones y Cantidades introducidas". `puedeBorrarFacturas`:
// core::PuedeModificarFacturas. True when the certification was deleted.
bool BorraUltimaCertificacion(TDMGeneral &dm, TDMObra &obra, const QString &numPre, bool borraMediciones,
                              bool puedeBorrarFacturas);

} // namespace certifications
