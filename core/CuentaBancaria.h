#pragma once
// Checks of a bank account held in a table's fields (entity, office, control digits, account
// and the IBAN's country and check digits): the banks, payment methods, clients and suppliers
// keep the same four parts under their own field names.

#include <QString>
#include <QStringList>

namespace data {
class Dataset;
}

namespace core {

// The names of the four parts of a bank account and its IBAN fields in a table.
struct CamposCuenta {
    QString entidad, oficina, dc, cuenta, pais, ibanDc;
};

// The IBAN countries a card offers, in the order the windows list them.
QStringList PaisesIBAN();

// The control digits of entity + office and account as two characters ("06"); empty when
// the parts are not all digits of the right lengths.
QString DigitosControl(const QString &entidad, const QString &oficina, const QString &cuenta);

// The banks window's check: computed digits against "D.C." (message and false when they
// differ), an empty "D.C." filled in (edit state), then the IBAN check digits.
bool VerificaCCCBanco(data::Dataset &ds, const CamposCuenta &c);
// The check of a card's account: the whole account code, then the IBAN check digits. False
// when the account code is wrong.
bool VerificaCuenta(data::Dataset &ds, const CamposCuenta &c);
// While the row is edited: empty IBAN check digits of a two-letter country are computed from
// a valid account code. True when they were filled in.
bool CompletaIbanDC(data::Dataset &ds, const CamposCuenta &c);

} // namespace core
