#pragma once
// Rules of the banks, payment methods and currencies (Bancos.dbf, FPAGO.DBF, MONEDAS.dbf),
// and the bank-account checks their windows and the client card run.

#include "core/CuentaBancaria.h"

#include <QString>

class TDMGeneral;

namespace data {
class Dataset;
class Field;
} // namespace data

namespace sales {

void BancosBeforeDelete(TDMGeneral &dm, data::Dataset &ds);
void FormaPagoBeforeDelete(TDMGeneral &dm, data::Dataset &ds);
// A payment-method code typed into FormaPago: finds that method or starts a new one; the
// code of a stored method never changes. Unsaved changes of the method shown are offered
// for saving before they would be dropped.
void FormaPagoCODIGOSetText(TDMGeneral &dm, data::Field &field, const QString &text);
// An empty currency table gets the euro.
void MonedasAfterOpen(TDMGeneral &dm, data::Dataset &ds);

// Bank accounts: the shared checks, with this subsystem's tables' field names.
using core::CamposCuenta;
using core::CompletaIbanDC;
using core::DigitosControl;
using core::VerificaCuenta;
inline const CamposCuenta kCuentaBanco{"ENTITAT", "SUCUR", "DC", "NUMCCC", "IBANPAIS", "IBANDC"};
inline const CamposCuenta kCuentaFormaPago{"BANC", "SUCUR", "DC", "CCC", "IBANPAIS", "IBANDC"};
inline const CamposCuenta kCuentaCliente{"BANC", "SUCURSAL", "DC", "NUMCC", "IBANPAIS", "IBANDC"};

// The banks window's check (see core::VerificaCCCBanco).
inline bool VerificaCCCBanco(data::Dataset &ds, const CamposCuenta &c = kCuentaBanco)
{
    return core::VerificaCCCBanco(ds, c);
}

} // namespace sales
