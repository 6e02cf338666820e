/*
 * Checks the bank account held in a dataset's current row and fills in missing check digits; a
 * CamposCuenta names the fields, so tables with different field names share the code. Values are
 * read trimmed, and what is filled in stays in the row, unposted here. The two verifying functions
 * report a bad account through the prompt and then run the IBAN check, whose failure is shown but
 * does not change their result. The completing function shows no message.
 */
#include "core/CuentaBancaria.h"

#include "core/PimbrelIdent.h"
#include "data/Dataset.h"
#include "data/Prompt.h"

namespace core {

namespace {

bool digitos(const QString &s, int n)
{
    if (s.size() != n)
        return false;
    for (QChar c : s)
        if (!c.isDigit())
            return false;
    return true;
}

bool paisValido(const QString &pais)
{
    return TIBAN::GetCountryLayout(pais) > 0;
}

// A country without a known layout is skipped silently. CheckIBAN reports a mismatch by throwing,
// and the exception ends here as a message.
void compruebaIban(data::Dataset &ds, const CamposCuenta &c)
{
    const QString pais = ds[c.pais].asString().trimmed();
    if (!paisValido(pais))
        return;
    try {
        CheckIBAN(pais, ds[c.ibanDc].asString().trimmed(), ds[c.entidad].asString().trimmed(),
                  ds[c.oficina].asString().trimmed(), ds[c.dc].asString().trimmed(), ds[c.cuenta].asString().trimmed(),
                  true);
    } catch (const std::exception &e) {
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::Error);
    }
}

} // namespace

QStringList PaisesIBAN()
{
    return {"AD", "AT", "BE", "CY", "CZ", "DK", "EE", "ES", "FI", "FR", "DE", "GI", "HU", "IS",
            "IE", "IT", "LV", "LT", "LU", "NL", "NO", "PL", "PT", "SK", "SI", "SE", "CH", "GB"};
}

QString DigitosControl(const QString &entidad, const QString &oficina, const QString &cuenta)
{
    if (!digitos(entidad, 4) || !digitos(oficina, 4) || !digitos(cuenta, 10))
        return {};
    // Padded to two places with zeros, so a result of 6 becomes "06" and can be compared as text
    // with the stored field.
    return QStringLiteral("%1").arg(core::CCCCheckDigits(entidad + oficina, cuenta), 2, 10, QLatin1Char('0'));
}

bool VerificaCCCBanco(data::Dataset &ds, const CamposCuenta &c)
{
    const QString calc = DigitosControl(ds[c.entidad].asString().trimmed(), ds[c.oficina].asString().trimmed(),
                                        ds[c.cuenta].asString().trimmed());
    if (calc.isEmpty()) {
        data::prompt().error(QStringLiteral("Número de Cuenta no válido."), data::caption::ErrorDatos);
        return false;
    }
    const QString dc = ds[c.dc].asString().trimmed();
    // An empty field is not an error here: it is filled in below.
    if (!dc.isEmpty() && dc != calc) {
        data::prompt().error(QStringLiteral("Dígito de control erróneo (") + calc + QLatin1Char(')'), data::caption::ErrorDatos);
        return false;
    }
    if (dc.isEmpty()) {
        // A field can be set only in edit state; a row already being edited or inserted is left as
        // it is.
        if (!ds.editing())
            ds.edit();
        ds.fieldByName(c.dc).setAsString(calc);
    }
    // Comes after the fill, because it reads the control digits back from the row.
    compruebaIban(ds, c);
    return true;
}

bool VerificaCuenta(data::Dataset &ds, const CamposCuenta &c)
{
    if (!core::CheckCCC(ds[c.entidad].asString().trimmed(), ds[c.oficina].asString().trimmed(),
                        ds[c.dc].asString().trimmed(), ds[c.cuenta].asString().trimmed())) {
        data::prompt().error(QStringLiteral("Número de Cuenta no válido."), data::caption::Error);
        return false;
    }
    compruebaIban(ds, c);
    return true;
}

bool CompletaIbanDC(data::Dataset &ds, const CamposCuenta &c)
{
    if (!ds.editing())
        return false;
    const QString pais = ds[c.pais].asString().trimmed();
    // Digits already present are never overwritten, even if they are wrong.
    if (pais.size() != 2 || !paisValido(pais) || !ds[c.ibanDc].asString().trimmed().isEmpty())
        return false;
    if (!core::CheckCCC(ds[c.entidad].asString().trimmed(), ds[c.oficina].asString().trimmed(),
                        ds[c.dc].asString().trimmed(), ds[c.cuenta].asString().trimmed()))
        return false;
    ds.fieldByName(c.ibanDc).setAsString(
        core::IBANCheckDigits(pais, ds[c.entidad].asString().trimmed(), ds[c.oficina].asString().trimmed(),
                              ds[c.dc].asString().trimmed(), ds[c.cuenta].asString().trimmed()));
    return true;
}

} // namespace core
