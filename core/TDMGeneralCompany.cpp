// The rules of the company rows (Config.dbf) and of the report links (INFCONTROL.dbf).

#include "core/Company.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"

namespace {

// Zero stands for two decimals, so a company cannot ask for whole numbers this way: 0 gives 2, 3
// gives 3. Other values, negative ones included, pass through unchanged.
int decimalsOf(data::Dataset &ds, const char *field)
{
    const int n = ds.fieldByName(QLatin1String(field)).asInteger();
    return n == 0 ? 2 : n;
}

} // namespace

void TDMGeneral::ConfiguracionAfterOpen(data::Dataset &ds)
{
    // Deactivated companies are hidden everywhere, counts included.
    ds.setFilter(QStringLiteral("NOT DESACT"));
    ds.setFiltered(true);
}

void TDMGeneral::readDecimals(data::Dataset &ds)
{
    DecCantidad = decimalsOf(ds, "REDCANT");
    DecPrecio = decimalsOf(ds, "REDDECPU");
    DecTotal = decimalsOf(ds, "REDDECTOT");
}

void TDMGeneral::ConfiguracionAfterScroll(data::Dataset &ds)
{
    readDecimals(ds);
}

// Posting leaves the cursor on the same row, so the decimals just edited are read again here
// instead of waiting for the next scroll.
void TDMGeneral::ConfiguracionAfterPost(data::Dataset &ds)
{
    CopiaTexto = ds.fieldByName(QStringLiteral("COPYTEXT")).asBoolean();
    CopiaDesc = ds.fieldByName(QStringLiteral("COPYDESC")).asBoolean();
    readDecimals(ds);
}

void TDMGeneral::ConfiguracionNewRecord(data::Dataset &ds)
{
    // A new company starts from the settings of the first one (natural order, hidden ones
    // included).
    ConfiguracionAux->first();
    // With no company yet there is nothing to copy, and the new row keeps its own values in these
    // fields.
    if (!ConfiguracionAux->isEmpty()) {
        static const char *const kCopied[] = {"ENEUROS", "INTROTAB", "VERMAUX", "VALOREURO", "DIRINFORM", "STOCKPART",
                                              "STOCKEXIST", "USARBI", "ACTPREUS", "ACTPVPPROV", "ACTPREMAT"};
        for (const char *f : kCopied)
            ds.fieldByName(QLatin1String(f)).setValue(ConfiguracionAux->fieldByName(QLatin1String(f)).value());
    }
    // The number follows the highest one in use, deactivated companies included: counting the
    // visible companies would hand out a number a hidden company still carries on its
    // invoices and entries.
    ds.fieldByName(QStringLiteral("NUMERO")).setAsString(core::NextCompanyNumber(*ConfiguracionAux));
    if (FocoRazonSocial)
        FocoRazonSocial();
}

// Refuses in three steps: the main company, then a company with invoices or account entries, then
// any answer but Yes. Each refusal relies on Abort() not returning, since the code after it would
// otherwise carry on towards the deletion.
void TDMGeneral::ConfiguracionBeforeDelete(data::Dataset &ds)
{
    const QString numero = ds.fieldByName(QStringLiteral("NUMERO")).asString();
    // The main company is the one with a blank number; spaces alone count as blank.
    if (numero.trimmed().isEmpty()) {
        data::prompt().error(QStringLiteral("No se puede eliminar la Empresa Principal"), data::caption::Error);
        data::Abort();
    }

    bool hasDocuments = false;
    {
        // Both guards end at the closing brace, keep first, so they are gone before a message
        // opens.
        data::ControlsGuard controls(*Facturas);
        data::CursorGuard keep(*Facturas);
        Facturas->setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFAC"));
        // Only the first index field is bounded, so for number 002 an invoice of any series and
        // number falls in the range.
        Facturas->setRange({numero}, {numero});
        hasDocuments = !Facturas->isEmpty();
    }
    // Account entries are searched only when no invoice was found; one hit in either table is
    // enough.
    if (!hasDocuments) {
        data::ControlsGuard controls(*Saldos);
        data::CursorGuard keep(*Saldos);
        Saldos->setIndexFieldNames(QStringLiteral("NUMEMP;TIPCUEN;CODI;DATAFAC"));
        Saldos->setRange({numero}, {numero});
        hasDocuments = !Saldos->isEmpty();
    }
    if (hasDocuments) {
        data::prompt().error(QStringLiteral("No se puede borrar la empresa. Tiene documentos asociados"),
                             data::caption::Error);
        data::Abort();
    }

    if (data::prompt().ask(QStringLiteral("¿ Desea eliminar la empresa ?"), data::Buttons::YesNoCancel,
                           data::caption::Confirmacion)
        != data::Answer::Yes)
        data::Abort();
}

void TDMGeneral::InfControlNewRecord(data::Dataset &ds)
{
    // Without a TipoInformeActual callback the link gets type 0.
    ds.fieldByName(QStringLiteral("TIPO")).setAsInteger(TipoInformeActual ? TipoInformeActual() : 0);
    ds.fieldByName(QStringLiteral("COPIAS")).setAsInteger(1);
}

void TDMGeneral::InfControlBeforeDelete(data::Dataset &ds)
{
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el enlace con el informe ?"),
                                data::caption::Confirmacion))
        data::Abort();
}
