#pragma once
// The due dates of one account entry made at once ("Entrada de Vencimientos de Factura"'s
// pop-up): a cash payment, one payment at 30, 60 or 90 days, or three at 30, 60 and 90 days
// from the entry date.

#include "sales/AccountEntry.h"

class TDMGeneral;

namespace sales {

// The menu's kinds: 0 "Contado ", 30/60/90 one payment after that many days, -1 three.
inline constexpr int kVencimientos306090 = -1;

// Replaces the due dates of the entry under DMGeneral.Saldos (its detail
// DMGeneral.Vencimientos) by those of kind `tipo` over the entry's amount on side `lado`.
// Refused, with "El vencimiento ya está pagado. No se puede modificar.", while any due date
// of the entry is paid; asks before replacing existing ones (No: false, nothing changes).
// The old ones go and the new ones come all or nothing; three payments split the amount in
// cents, the last taking what is left. True when the due dates were made.
bool GeneraVencimientosApunte(TDMGeneral &dm, int tipo, LadoApunte lado);

} // namespace sales
