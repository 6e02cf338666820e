/*
 * Applies the arithmetic and checks of a ledger entry, and narrows a cursor for the entry search.
 * TotalApunte derives the total from the base and its related amounts, and GuardaApunte compares
 * it with the debit or credit amount before saving. BuscaApuntes works either by a range on the
 * entry number or by a filter callback over the other boxes.
 */
#include "sales/AccountEntry.h"

#include "data/Dataset.h"
#include "data/Prompt.h"
#include "sales/InvoiceNumbering.h"

namespace sales {

namespace {

// Amounts are compared after this rounding, so a fraction of a cent left by a percentage does not
// by itself make equal amounts differ.
data::Currency centimos(data::Currency c)
{
    return data::Currency::fromDouble(data::RoundDec(c.toDouble(), 2));
}

} // namespace

QString CampoImporte(LadoApunte lado)
{
    return lado == LadoApunte::Haber ? QStringLiteral("HABSAL") : QStringLiteral("DEBSAL");
}

void CambiaLadoApunte(data::Dataset &s, LadoApunte lado)
{
    if (!s.editing())
        return;
    const QString campo = CampoImporte(lado);
    const QString otro = CampoImporte(lado == LadoApunte::Debe ? LadoApunte::Haber : LadoApunte::Debe);
    // Moves the amount only into an empty side; when both sides are filled, neither changes.
    if (s[campo].asCurrency().raw() == 0 && s[otro].asCurrency().raw() != 0) {
        s[campo].setAsCurrency(s[otro].asCurrency());
        s[otro].setAsCurrency({});
    }
}

data::Currency ImportePorcentaje(const data::Dataset &s, const QString &campoPorcentaje)
{
    // For example, a base of 133.33 at 21 % gives 27.9993, returned as 28.00.
    return centimos(s["IMPORTE"].asCurrency() * (s[campoPorcentaje].asFloat() / 100.0));
}

data::Currency TotalApunte(const data::Dataset &s)
{
    const data::Currency base = s["IMPORTE"].asCurrency();
    // A VAT amount left at zero is one nobody typed: entries written by invoices carry only
    // the percentage.
    data::Currency iva = s["IMPORTEIVA"].asCurrency();
    if (iva.raw() == 0)
        iva = base * (s["IVA"].asFloat() / 100.0);
    const data::Currency total =
        base + iva - s["IMPORTIRPF"].asCurrency() - s["IMPORTRET"].asCurrency() + s["SUPLIDOS"].asCurrency();
    // Rounded once, after all the terms. Base 1000 at 21 % with withholding 150, retention 50 and
    // outlays 20: 1000 + 210 - 150 - 50 + 20 = 1030.
    return centimos(total);
}

bool GuardaApunte(data::Dataset &s, data::Dataset &saldosAux, LadoApunte lado)
{
    if (!s.editing())
        return true;
    const data::Currency total = TotalApunte(s);
    const QString campo = CampoImporte(lado);
    const QString otro = CampoImporte(lado == LadoApunte::Debe ? LadoApunte::Haber : LadoApunte::Debe);
    // Up to the save this only changes the row being edited, so a refusal below leaves it in edit
    // for the user to correct.
    s[otro].setAsCurrency({});
    if (s[campo].asCurrency().raw() == 0)
        s[campo].setAsCurrency(total);
    // A zero total skips the check, which lets an entry without base keep the amount typed by
    // hand.
    if (total.raw() != 0 && centimos(s[campo].asCurrency()) != total) {
        data::prompt().error(QStringLiteral("El Importe de la factura no coincide con el calculado"));
        return false;
    }
    if (s.state() == data::DatasetState::Insert)
        GuardaApunteNuevo(s, saldosAux);
    else
        s.post();
    return true;
}

bool BuscaApuntes(data::Dataset &c, const BusquedaApuntes &b)
{
    const QString numAp = b.numAp.trimmed();
    if (!numAp.isEmpty()) {
        bool ok = false;
        const int n = numAp.toInt(&ok);
        // Drops the filter a previous search may have left on; the other branch likewise cancels a
        // previous number's range.
        c.setFiltered(false);
        c.setIndexName(QStringLiteral("NUMAP"));
        // A number that is no number finds nothing, as an unknown one.
        c.setRange({ok ? n : -1});
        c.first();
        return true;
    }
    const data::Currency importe = data::Currency::fromDouble(data::RoundDec(b.importe, 2));
    const bool conImporte = importe.raw() != 0;
    // `tipo` alone is no criterion, as it only qualifies the amount. An amount that rounds to
    // zero, such as 0.004, counts as an empty box.
    if (!b.desde.isValid() && !b.hasta.isValid() && !conImporte && b.descripcion.isEmpty())
        return false;
    c.cancelRange();
    c.setIndexName(QStringLiteral("NUMAP"));
    // Copies, because the callback captures by value and goes on running as the cursor moves,
    // after this call has returned.
    const QDate desde = b.desde, hasta = b.hasta;
    const int tipo = b.tipo;
    const QString texto = b.descripcion;
    // The typed text is compared as it stands: no expression is built from it.
    c.setFilterCallback([=](data::Dataset &ds) {
        const QDate d = ds["DATAFAC"].asDate();
        // Both limits are inclusive, and an entry without date is left out as soon as either one
        // is set.
        if (desde.isValid() && (!d.isValid() || d < desde))
            return false;
        if (hasta.isValid() && (!d.isValid() || d > hasta))
            return false;
        if (conImporte) {
            const bool debe = centimos(ds["DEBSAL"].asCurrency()) == importe;
            const bool haber = centimos(ds["HABSAL"].asCurrency()) == importe;
            if ((tipo == 0 && !debe) || (tipo == 1 && !haber) || (tipo == 2 && !debe && !haber))
                return false;
        }
        if (!texto.isEmpty() && !ds["CONCEPTO"].asString().contains(texto, Qt::CaseSensitive))
            return false;
        return true;
    });
    c.setFiltered(true);
    c.first();
    return true;
}

} // namespace sales
