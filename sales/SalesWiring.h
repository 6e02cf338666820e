#pragma once
// Ties the sales subsystem's rules to the general data module once it exists: the invoices
// and their due dates, the ledger of account entries, banks, payment methods, currencies,
// clients, addresses and categories. The program calls it right after creating TDMGeneral;
// the general module cannot call down into the subsystems itself.

class TDMGeneral;

namespace sales {

// Closes the datasets that get calculated or lookup fields, declares them, sets the events
// and field rules, and opens them again. Safe to call once per module.
void WireGeneral(TDMGeneral &dm);

} // namespace sales
