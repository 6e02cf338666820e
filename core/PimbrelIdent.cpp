/*
 * Checks and completes Spanish tax identifiers, bank account control digits, IBANs and social
 * security numbers by recomputing the control part from the digits. CheckNIF chooses between DNI,
 * NIE and CIF by the first character, and uses data::prompt() to ask or to report. The bank
 * routines share one weighted sum, and both IBAN functions build the whole IBAN through a
 * temporary TIBAN and take its check digits. Malformed input gives false in CheckCCC and
 * CheckNumSS, but an exception in NIFLetter, CCCCheckDigits and the IBAN routines.
 */
#include "core/PimbrelIdent.h"

#include "core/PimbrelError.h"
#include "core/PimbrelText.h"
#include "data/Prompt.h"

namespace core {

namespace {

const QString kNifLetters = QStringLiteral("TRWAGMYFPDXBNJZSQVHLCKET");
const QString kCifLetters = QStringLiteral("ABCDEFGHPQSKLMX");

const QString kDniQuestion = QStringLiteral("El numero de DNI parece incorrecto.\n¿ Desea Modificarlo ?");
const QString kCifError = QStringLiteral("El código de CIF no és correcto");

// Accepts ASCII digits only, since QChar's own digit test also takes those of other scripts. The
// empty text is refused, so callers need no separate test before converting.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

void showError(const QString &message)
{
    data::prompt().error(message, data::caption::Error);
}

bool ask(const QString &question)
{
    return data::prompt().confirm(question);
}

// The NIE letters stand for the leading digit of the number they replace.
QChar niePrefixDigit(QChar c)
{
    if (c == QLatin1Char('Y'))
        return QLatin1Char('1');
    if (c == QLatin1Char('Z'))
        return QLatin1Char('2');
    return QLatin1Char('0');
}

bool isNiePrefix(QChar c)
{
    return c == QLatin1Char('X') || c == QLatin1Char('Y') || c == QLatin1Char('Z');
}

// The CIF control: a letter for the kinds of body that must carry one, a digit for
// companies that must carry a digit, and for the rest whichever form was typed.
QString cifControl(const QString &s)
{
    // Positions count from 1, with the kind letter at 1. Digits at odd positions are added as they
    // are; those at even positions are doubled and the digits of the result added. "B1234567"
    // gives 2+2+6+4+1+6+5 = 26, so c = 4: letter "D" or digit "4".
    int sum = 0;
    for (int pos = 2; pos <= 8; ++pos) {
        const int d = s.at(pos - 1).digitValue();
        if (pos % 2 == 1) {
            sum += d;
        } else {
            const int twice = 2 * d;
            sum += twice % 10 + twice / 10;
        }
    }
    // c runs from 1 to 10. A sum ending in 0 gives 10, which is the letter "J" or, through c % 10,
    // the digit "0".
    const int c = 10 - sum % 10;
    const QChar letter(64 + c);
    const QChar digit(QLatin1Char('0' + c % 10));
    const QChar kind = s.at(0);
    if (QStringLiteral("KLMPQS").contains(kind))
        return QString(letter);
    if (QStringLiteral("ABEH").contains(kind))
        return QString(digit);
    // Other kinds may carry either form: a correct typed letter is kept, anything else becomes the
    // digit.
    if (s.size() >= 9 && s.at(8) == letter)
        return QString(letter);
    return QString(digit);
}

QString notDigitsMessage(const QString &typed)
{
    return QStringLiteral("El NIF/CIF \"%1\" no es válido: lleva letras donde deben ir números.")
        .arg(typed.trimmed());
}

} // namespace

QString NIFLetter(const QString &digits)
{
    if (!allDigits(digits))
        throw ConversionError(QStringLiteral("\"%1\" no es un número válido").arg(digits));
    // Up to nine digits: fits in 64 bits whatever the prefix.
    const qulonglong n = digits.toULongLong();
    // The remainder is the index into the letters: 12345678 % 23 = 14 gives "Z". Leading zeros
    // don't change it.
    return QString(kNifLetters.at(static_cast<int>(n % 23)));
}

// Three outcomes matter to the caller: the empty text is a refusal or empty input, the typed text
// unchanged means nothing was corrected, and anything else is the normalised identifier.
QString CheckNIF(const QString &typed)
{
    QString s = typed.trimmed().toUpper();
    for (QChar c : {QLatin1Char('-'), QLatin1Char('/'), QLatin1Char('.'), QLatin1Char(' '),
                    QLatin1Char(',')})
        s.remove(c);
    if (s.isEmpty())
        return QString();

    const QChar first = s.at(0);
    const auto refuseCif = [&] {
        showError(kCifError);
        return QString();
    };
    // A letter where a digit belongs: say so and leave the field as the user typed it.
    const auto refuseDigits = [&] {
        showError(notDigitsMessage(typed));
        return typed;
    };
    // Declining returns `typed` with its own spaces and separators, not the cleaned text.
    const auto askLetter = [&](const QString &body, const QString &letter) {
        return ask(kDniQuestion) ? body + letter : typed;
    };

    if (IsDigit(first)) {
        const QString number = s.left(8);
        if (!allDigits(number))
            return refuseDigits();
        const QString letter = NIFLetter(number);
        // A full-length DNI with another letter is changed only after a Yes: "12345678A" then
        // becomes "12345678Z". A shorter number made of digits gets its letter without a question
        // and without zero padding, so "12345" becomes "12345V".
        if (s.size() == 9)
            return s.mid(8, 1) == letter ? number + letter : askLetter(number, letter);
        if (s.size() < 9 || s.mid(8, 1) != letter)
            return number + letter;
        return QString();
    }

    // Tested before the CIF because "X" is in both sets of first letters; an X identifier is
    // handled here as a NIE.
    if (isNiePrefix(first)) {
        const QString prefix(niePrefixDigit(first));
        // Nine characters fit both forms; a non-digit among the last eight marks today's form,
        // while eight digits mark the older one still lacking its letter.
        if (s.size() == 9 && !allDigits(s.mid(1, 8))) {
            // Today's form: letter, seven digits and the control letter.
            const QString number = s.mid(1, 7);
            if (!allDigits(number) || !s.at(8).isLetter())
                return refuseDigits();
            // The prefix digit takes part in the sum but not in the result: "Y1234567" is computed
            // as 11234567, remainder 10, so its letter is "X".
            const QString letter = NIFLetter(prefix + number);
            return s.mid(8, 1) == letter ? s : askLetter(s.left(8), letter);
        }
        // Older form: letter and up to eight digits; the control letter is (re)computed.
        const QString number = s.mid(1, 8);
        if (!allDigits(number))
            return refuseDigits();
        return QString(first) + number + NIFLetter(prefix + number);
    }

    // cifControl reads fixed positions, so the length and the seven middle digits must be settled
    // before it is called.
    if (s.size() != 9 || !kCifLetters.contains(first))
        return refuseCif();
    if (!allDigits(s.mid(1, 7)))
        return refuseDigits();
    // The ninth character is recomputed without asking: "B12345679" comes back as "B12345674".
    return s.left(8) + cifControl(s);
}

QString BankCheckDigit(int weightedSum)
{
    const int r = weightedSum % 11;
    if (r == 0 || r == 1)
        return QString::number(r);
    // Remainders 2 to 10 give 9 down to 1, so the result stays a single character, which CheckCCC
    // relies on when it joins two of them.
    return QString::number(11 - r);
}

namespace {

// The office weights are the last eight account weights, so entity and office count like a
// ten-digit number starting with "00".
const int kOfficeWeights[8] = {4, 8, 5, 10, 9, 7, 3, 6};
const int kAccountWeights[10] = {1, 2, 4, 8, 5, 10, 9, 7, 3, 6};

int weightedSum(const QString &digits, const int *weights, int count)
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += digits.at(i).digitValue() * weights[i];
    return sum;
}

} // namespace

bool CheckCCC(const QString &entity, const QString &office, const QString &control,
              const QString &account)
{
    if (entity.size() != 4 || office.size() != 4 || control.size() != 2 || account.size() != 10)
        return false;
    if (!allDigits(entity) || !allDigits(office) || !allDigits(control) || !allDigits(account))
        return false;
    // For 1234 5678 the sum is 231, remainder 0, digit "0"; for account 1234567890 it is 280,
    // remainder 5, digit "6". The expected control is "06".
    const QString expected = BankCheckDigit(weightedSum(entity + office, kOfficeWeights, 8))
        + BankCheckDigit(weightedSum(account, kAccountWeights, 10));
    return expected == control;
}

// Characters beyond the first 8 and 10 are ignored. The result is a number, so a control of "06"
// comes back as 6 and needs padding before it is compared as text.
int CCCCheckDigits(const QString &entityOffice, const QString &account)
{
    const QString eo = entityOffice.left(8);
    const QString acc = account.left(10);
    if (eo.size() != 8 || acc.size() != 10 || !allDigits(eo) || !allDigits(acc))
        throw ConversionError(
            QStringLiteral("La cuenta \"%1 %2\" no es válida: debe tener 8 y 10 cifras")
                .arg(entityOffice, account));
    return BankCheckDigit(weightedSum(eo, kOfficeWeights, 8)).toInt() * 10
        + BankCheckDigit(weightedSum(acc, kAccountWeights, 10)).toInt();
}

// --- IBAN

int TIBAN::GetCountryLayout(const QString &country)
{
    static const struct {
        const char *code;
        int length;
    } layouts[] = {{"AT", 11}, {"BE", 5},  {"CH", 12}, {"DE", 10}, {"DK", 10}, {"FR", 11},
                   {"LI", 12}, {"LU", 17}, {"NL", 10}, {"CZ", 16}, {"PL", 16}, {"ES", 10}};
    for (const auto &l : layouts)
        if (country == QLatin1String(l.code))
            return l.length;
    return -1;
}

void TIBAN::SetCountry(const QString &text)
{
    const QString code = text.left(2).toUpper().trimmed();
    if (code.size() < 2)
        throw Refusal(QStringLiteral("Código de país NO Válido: %1").arg(text));
    Country = code;
}

QString TIBAN::CountryToDigits(const QString &country)
{
    QString digits;
    for (QChar c : country) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            throw Refusal(QStringLiteral("Código de país NO válido : %1").arg(country));
        // "A" is 10 and "Z" is 35, so "ES" becomes "1428".
        digits += QString::number(c.unicode() - 'A' + 10);
    }
    return digits;
}

int TIBAN::Modulo97PruefZiffer(const QString &text)
{
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    int r = 0;
    for (QChar c : text) {
        const int v = alphabet.indexOf(c);
        if (v < 0)
            throw Refusal(QStringLiteral("Modulo97PruefZiffer(%1): Datos no válidos").arg(text));
        // Keeping only the remainder avoids a number too long for an integer. A letter adds two
        // decimal digits, hence the factor 100. Lower-case letters aren't in the alphabet and are
        // refused.
        r = v < 10 ? (10 * r + v) % 97 : (100 * r + v) % 97;
    }
    return 98 - r;
}

// Country and Account must be set first. Account is padded in place with leading zeros up to the
// country's length; a longer one is kept whole.
QString TIBAN::BuildIBAN()
{
    const int length = GetCountryLayout(Country);
    if (length < 0)
        throw Refusal(QStringLiteral("Pais (%1) no soportado en IBAN").arg(Country));
    if (Account.size() < length)
        Account = QString(length - Account.size(), QLatin1Char('0')) + Account;
    // The country and "00" in place of the check digits go to the end for the calculation. An ES
    // account of zeros leaves 142800, remainder 16, so the check value is 82.
    const int check = Modulo97PruefZiffer(BankCode + Account + CountryToDigits(Country)
                                          + QStringLiteral("00"));
    IBAN = Country + QStringLiteral("%1").arg(check, 2, 10, QLatin1Char('0')) + BankCode + Account;
    return IBAN;
}

namespace {

QString buildIban(const QString &country, const QString &entity, const QString &office,
                  const QString &control, const QString &account)
{
    TIBAN iban;
    // The four parts together form the account and BankCode stays empty. A full Spanish account
    // has 20 digits, above the length listed for ES, so no zeros are added.
    iban.Account = entity + office + control + account;
    iban.SetCountry(country);
    return iban.BuildIBAN();
}

} // namespace

bool CheckIBAN(const QString &country, const QString &checkDigits, const QString &entity,
               const QString &office, const QString &control, const QString &account,
               bool showErrorBox)
{
    const QString iban = buildIban(country, entity, office, control, account);
    // The check digits follow the two-letter country code. They are compared as text, so "6"
    // doesn't match "06".
    if (iban.mid(2, 2) == checkDigits)
        return true;
    if (showErrorBox)
        showError(QStringLiteral("Error en el código IBAN.\nEl código debería ser : ") + iban);
    return false;
}

QString IBANCheckDigits(const QString &country, const QString &entity, const QString &office,
                        const QString &control, const QString &account)
{
    return buildIban(country, entity, office, control, account).mid(2, 2);
}

bool CheckNumSS(const QString &typed)
{
    QString digits;
    for (QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    if (digits.size() != 11 && digits.size() != 12)
        return false;
    const qint64 province = digits.left(2).toLongLong();
    // Dropping province and control leaves 7 or 8 digits for the number.
    const qint64 number = digits.mid(2, digits.size() - 4).toLongLong();
    const qint64 control = digits.right(2).toLongLong();
    // The size of the number, not the typed length, picks the factor, so both spellings agree:
    // "28123456742" and "280123456742" each give 281234567, whose remainder by 97 is 42.
    const qint64 value = number < 10000000 ? province * 10000000 + number : province * 100000000 + number;
    return value % 97 == control;
}

} // namespace core
