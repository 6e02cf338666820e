#include "sales/ReferenceRules.h"

#include "core/PimbrelData.h"
#include "core/PimbrelIdent.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"

#include <QRegularExpression>

namespace sales {

namespace {

QString fs(data::Dataset &ds, const QString &f)
{
    return ds.fieldByName(f).asString().trimmed();
}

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
    return core::TIBAN::GetCountryLayout(pais) > 0;
}

void compruebaIban(data::Dataset &ds, const CamposCuenta &c)
{
    const QString pais = fs(ds, c.pais);
    if (!paisValido(pais))
        return;
    try {
        core::CheckIBAN(pais, fs(ds, c.ibanDc), fs(ds, c.entidad), fs(ds, c.oficina), fs(ds, c.dc), fs(ds, c.cuenta), true);
    } catch (const std::exception &e) {
        data::prompt().error(QString::fromUtf8(e.what()), data::caption::Error);
    }
}

} // namespace

void BancosBeforeDelete(TDMGeneral &, data::Dataset &)
{
    const data::Answer a = data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                                                  QStringLiteral("¿ Desea eliminar la el Banco Seleccionado ?"),
                                                  data::Buttons::YesNoCancel);
    if (a != data::Answer::Yes)
        data::Abort();
}

void FormaPagoBeforeDelete(TDMGeneral &, data::Dataset &)
{
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la forma de Pago seleccionada ?")))
        data::Abort();
}

void FormaPagoCODIGOSetText(TDMGeneral &dm, data::Field &field, const QString &text)
{
    const QString code = text.trimmed();
    if (code.isEmpty())
        return;
    data::Dataset &fp = field.dataSet();
    const bool existe =
        !dm.FormaPagoAux->lookup(QStringLiteral("CODIGO"), {code}, QStringLiteral("CODIGO")).toString().isEmpty();
    if (existe || fp.state() == data::DatasetState::Edit) {
        // What the user changed on the method shown is not dropped without asking.
        if (fp.editing() && fp.modified() && !core::ConfirmSaveChanges(fp))
            data::Abort();
        if (fp.editing())
            fp.cancel();
    }
    if (existe) {
        fp.locate(QStringLiteral("CODIGO"), {code});
        return;
    }
    if (!fp.editing())
        fp.append();
    fp.fieldByName(QStringLiteral("CODIGO")).setText(code);
}

void MonedasAfterOpen(TDMGeneral &, data::Dataset &ds)
{
    if (!ds.isEmpty())
        return;
    ds.append();
    ds.fieldByName(QStringLiteral("CODDIV")).setAsString(QStringLiteral("EUR"));
    ds.fieldByName(QStringLiteral("NOMBRE")).setAsString(QStringLiteral("EURO"));
    ds.fieldByName(QStringLiteral("VALOR")).setAsFloat(1);
    ds.fieldByName(QStringLiteral("ISONAME")).setAsString(QStringLiteral("EUR"));
    ds.fieldByName(QStringLiteral("SIGLA")).setAsString(QStringLiteral("€"));
    ds.post();
}

QString DigitosControl(const QString &entidad, const QString &oficina, const QString &cuenta)
{
    if (!digitos(entidad, 4) || !digitos(oficina, 4) || !digitos(cuenta, 10))
        return {};
    return QStringLiteral("%1").arg(core::CCCCheckDigits(entidad + oficina, cuenta), 2, 10, QLatin1Char('0'));
}

bool VerificaCCCBanco(data::Dataset &ds, const CamposCuenta &c)
{
    const QString calc = DigitosControl(fs(ds, c.entidad), fs(ds, c.oficina), fs(ds, c.cuenta));
    if (calc.isEmpty()) {
        data::prompt().error(QStringLiteral("Número de Cuenta no válido."), data::caption::ErrorDatos);
        return false;
    }
    const QString dc = fs(ds, c.dc);
    if (!dc.isEmpty() && dc != calc) {
        data::prompt().error(QStringLiteral("Dígito de control erróneo (") + calc + QLatin1Char(')'), data::caption::ErrorDatos);
        return false;
    }
    if (dc.isEmpty()) {
        if (!ds.editing())
            ds.edit();
        ds.fieldByName(c.dc).setAsString(calc);
    }
    compruebaIban(ds, c);
    return true;
}

bool VerificaCuenta(data::Dataset &ds, const CamposCuenta &c)
{
    if (!core::CheckCCC(fs(ds, c.entidad), fs(ds, c.oficina), fs(ds, c.dc), fs(ds, c.cuenta))) {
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
    const QString pais = fs(ds, c.pais);
    if (pais.size() != 2 || !paisValido(pais) || !fs(ds, c.ibanDc).isEmpty())
        return false;
    if (!core::CheckCCC(fs(ds, c.entidad), fs(ds, c.oficina), fs(ds, c.dc), fs(ds, c.cuenta)))
        return false;
    ds.fieldByName(c.ibanDc).setAsString(
        core::IBANCheckDigits(pais, fs(ds, c.entidad), fs(ds, c.oficina), fs(ds, c.dc), fs(ds, c.cuenta)));
    return true;
}

} // namespace sales
