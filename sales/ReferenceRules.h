#pragma once
// Rules of the banks, payment methods and currencies (Bancos.dbf, FPAGO.DBF, MONEDAS.dbf),
// and the bank-account checks their windows and the client card run.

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

// The names of the four parts of a bank account and its IBAN fields in a table.
struct CamposCuenta {
    QString entidad, oficina, dc, cuenta, pais, ibanDc;
};
inline const CamposCuenta kCuentaBanco{"ENTITAT", "SUCUR", "DC", "NUMCCC", "IBANPAIS", "IBANDC"};
inline const CamposCuenta kCuentaFormaPago{"BANC", "SUCUR", "DC", "CCC", "IBANPAIS", "IBANDC"};
inline const CamposCuenta kCuentaCliente{"BANC", "SUCURSAL", "DC", "NUMCC", "IBANPAIS", "IBANDC"};

// The control digits of entity + office and account as two characters ("06"); empty when
// the parts are not all digits of the right lengths.
QString DigitosControl(const QString &entidad, const QString &oficina, const QString &cuenta);

// The banks window's check: computed digits against "D.C." (message and false when they
// differ), an empty "D.C." filled in (edit state), then the IBAN check digits.
bool VerificaCCCBanco(data::Dataset &ds, const CamposCuenta &c = kCuentaBanco);
// The payment-method window's and the client card's check: the whole account code, then the
// IBAN check digits. False when the account code is wrong.
bool VerificaCuenta(data::Dataset &ds, const CamposCuenta &c);
// While the row is edited: empty IBAN check digits of a two-letter country are computed from
// a valid account code. True when they were filled in.
bool CompletaIbanDC(data::Dataset &ds, const CamposCuenta &c);

} // namespace sales
