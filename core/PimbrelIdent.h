#pragma once
// Spanish tax identifiers (DNI, NIE, CIF), the control digits of a Spanish bank
// account (CCC) and IBAN check digits. The windows call these from the "check" button
// beside a field and write the result back when it differs from what was typed.

#include <QString>

namespace core {

// The normalised and completed identifier, or the empty text when it is refused. A DNI
// or NIE whose letter is wrong asks (data::prompt()) whether to correct it; answering No
// gives back the typed text untouched, and so does a letter where a digit belongs.
QString CheckNIF(const QString &typed);

// A Spanish social security number: province (2 digits), number (7 or 8 digits) and control
// (2 digits); only the digits of `typed` count. The control is the remainder by 97 of
// province * 10^7 + number when the number is below 10^7 (the 12-digit form writes it with a
// leading zero), else of province * 10^8 + number.
bool CheckNumSS(const QString &typed);

// Control letter of a DNI number (digits only; anything else raises ConversionError).
QString NIFLetter(const QString &digits);

// True when the four parts have their exact lengths (4, 4, 2, 10), hold digits only and
// the control digits are right.
bool CheckCCC(const QString &entity, const QString &office, const QString &control,
              const QString &account);
// One control digit from a weighted sum: 0 and 1 as they are, else 11 - sum mod 11.
QString BankCheckDigit(int weightedSum);
// Both control digits as first * 10 + second from entity+office (8 digits) and account
// (10 digits). A missing or non-digit character raises ConversionError.
int CCCCheckDigits(const QString &entityOffice, const QString &account);

// True when `checkDigits` equal the IBAN check digits of the account in `country`.
// When they differ and `showError` is set, the correct IBAN is shown (data::prompt()).
// Unknown countries and bad characters raise Error.
bool CheckIBAN(const QString &country, const QString &checkDigits, const QString &entity,
               const QString &office, const QString &control, const QString &account,
               bool showError);
QString IBANCheckDigits(const QString &country, const QString &entity, const QString &office,
                        const QString &control, const QString &account);

// One IBAN computation: set the country and the account, then BuildIBAN.
class TIBAN {
public:
    QString Account;
    QString BankCode;
    QString Country;
    QString IBAN;

    void SetCountry(const QString &text);
    QString BuildIBAN();

    // Account length of the country, or -1 when the country is not supported.
    static int GetCountryLayout(const QString &country);
    static QString CountryToDigits(const QString &country);
    // 98 - (text mod 97), the check value; letters count as 10 to 35.
    static int Modulo97PruefZiffer(const QString &text);
};

} // namespace core
