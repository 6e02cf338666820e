#pragma once
// An invoiced work report set free from the invoice that bills it ("Liberar" of the report
// summary). The invoice stays whole: it is billed again for the reports still on it (gross
// amount, base, client entry and due dates following), or it goes when none is left.

class TDMGeneral;

namespace workreports {

// Report `numPart` is no longer invoiced; what follows on its invoice is done in the same
// write (sales' rule, core::servicios().ventas.refacturaPartes): all of it or nothing. Refused
// (told) without the right to change invoices (core::PuedeModificarFacturas). Returns false
// when the user declined the question.
bool LiberaParteFactura(TDMGeneral &dm, int numPart);

} // namespace workreports
