/*
 * Fills in new ledger entries and due dates, computes their display fields, guards their deletion,
 * and turns a ticked due date into a paid entry plus, for a supplier, a payment entry. The
 * functions work as dataset events: they get the current row as `ds`, or through the field that
 * changed, and reach other tables through the shared datasets of `dm`. Where they filter, re-index
 * or range a shared dataset, they take a CursorGuard first. An entry and its due dates are tied by
 * number, NUMAP on one side and APUNT on the other, with 0 standing for no entry.
 */
#include "sales/LedgerRules.h"

#include "core/TDMGeneral.h"
#include "core/TotalFacturaApunte.h"
#include "data/Bulk.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"

namespace sales {

namespace {

using data::Currency;

// Whether the payment entries of the supplier due date `v` (its account, due date, description
// and amount) already cover it: as many as the due dates alike that are marked paid, this one
// counted. Unticking never takes a payment back, so ticking again must not write another.
bool pagoYaEscrito(TDMGeneral &dm, data::Dataset &v)
{
    const QString codi = v.fieldByName(QStringLiteral("CODIPRO")).asString();
    const QDate fecha = v.fieldByName(QStringLiteral("DATAVTO")).asDate();
    const QString descrip = v.fieldByName(QStringLiteral("DESCRIP")).asString();
    const Currency importe = v.fieldByName(QStringLiteral("IMPORT")).asCurrency();

    // The one is `v` itself, which the loop skips by record number, so it counts once whether or
    // not its tick has reached the table yet.
    int marcados = 1;
    {
        // A separate cursor, so that the range and the walk leave `v` on its row.
        data::Table otros(*dm.BravonettaGeneral, QStringLiteral("Vencimientos.dbf"), QStringLiteral("VencimientosPagados"));
        otros.open();
        otros.setIndexFieldNames(QStringLiteral("TIPCUEN;CODIPRO;DATAVTO"));
        otros.setRange({QStringLiteral("P"), codi, fecha});
        for (otros.first(); !otros.eof(); otros.next())
            if (otros.recNo() != v.recNo() && otros.fieldByName(QStringLiteral("PAGAT")).asBoolean() &&
                otros["DESCRIP"].asString() == descrip && otros.fieldByName(QStringLiteral("IMPORT")).asCurrency() == importe)
                ++marcados;
    }
    int pagos = 0;
    data::Table s(*dm.BravonettaGeneral, QStringLiteral("Saldos.dbf"), QStringLiteral("PagosVencimiento"));
    s.open();
    s.setIndexFieldNames(QStringLiteral("TIPCUEN;CODI;DATAFAC"));
    s.setRange({QStringLiteral("P"), codi, fecha});
    // A payment is recognised by the very values VencimientosAuxPAGATChange writes: paid, the due
    // date's description as CONCEPTO, its amount in debit and nothing in credit. Change both
    // places together.
    for (s.first(); !s.eof(); s.next())
        if (s.fieldByName(QStringLiteral("PAGAT")).asBoolean() && s["CONCEPTO"].asString() == descrip &&
            s.fieldByName(QStringLiteral("DEBSAL")).asCurrency() == importe &&
            s.fieldByName(QStringLiteral("HABSAL")).asCurrency() == Currency())
            ++pagos;
    // With two identical due dates of 100.00 and the first one paid, ticking the second gives
    // marcados 2 and pagos 1, so a payment is still due. Unticking and ticking it again gives 2
    // and 2, so none is written.
    return pagos >= marcados;
}

} // namespace

void SaldosNewRecord(TDMGeneral &dm, data::Dataset &ds)
{
    ds["PAGAT"].setValue(false);
    ds["NUMEMP"].setValue(ConfigTexto(dm, QStringLiteral("NUMERO")));
    for (const char *f : {"SUPLIDOS", "IMPORTEIVA", "RETGAR", "IMPORTRET", "DEBSAL", "HABSAL", "IMPORTE", "IVA", "RETIRPF"})
        ds[f].setValue(0.0);
}

void SaldosCalcFields(TDMGeneral &dm, data::Dataset &ds)
{
    // 1. Position in the current order (range and filter applied).
    if (ds.state() != data::DatasetState::Insert && ds.recNo() != 0) {
        // The view row counts from 0 and POS from 1. A negative row is outside the current view
        // and leaves POS unset.
        const int row = ds.currentViewRow();
        if (row >= 0)
            ds["POS"].setValue(row + 1);
    }
    // 2-5. The VAT percentage, not the stored VAT amount, makes the total; the stored
    // withholding and retention amounts are what is subtracted.
    const double iva = ds.fieldByName(QStringLiteral("IVA")).asFloat();
    // For IMPORTE 1000.00, IVA 21, IMPORTIRPF 150.00, IMPORTRET 50.00 and SUPLIDOS 20.00: 1210.00
    // - 150.00 - 50.00 + 20.00 = 1030.00. The outlays are added last because they carry no VAT.
    Currency total = ds["IMPORTE"].asCurrency() * (iva / 100.0 + 1.0);
    total -= ds["IMPORTIRPF"].asCurrency();
    total -= ds["IMPORTRET"].asCurrency();
    total += ds["SUPLIDOS"].asCurrency();
    ds.fieldByName(QStringLiteral("TOTALCONTA")).setAsCurrency(total);
    // 6. Running balance, when the statement filled its table.
    data::Dataset *linea = dm.LineaSaldo;
    // The balance is matched by position, POS against ORD, so step 1 must have run, and the
    // statement must have been filled in the order and range that `ds` shows.
    if (linea && linea->active() && linea->findField(QStringLiteral("ORD"))) {
        const QVariant pos = ds.fieldByName(QStringLiteral("POS")).value();
        if (!pos.isNull()) {
            const QVariant saldo = linea->lookup(QStringLiteral("ORD"), {pos}, QStringLiteral("SALDO"));
            if (saldo.isValid() && !saldo.isNull()) {
                const double ret = linea->lookup(QStringLiteral("ORD"), {pos}, QStringLiteral("TOTRET")).toDouble();
                const double valor =
                    saldo.userType() == qMetaTypeId<Currency>() ? saldo.value<Currency>().toDouble() : saldo.toDouble();
                ds.fieldByName(QStringLiteral("SALDO")).setAsCurrency(Currency::fromDouble(valor));
                // The balance without the retention: 500.00 with TOTRET 50.00 gives 450.00. A null
                // TOTRET reads as 0.
                ds["SALDOCONT"].setValue(valor - ret);
            }
        }
    }
    // 7. Account name.
    const QString codi = ds.fieldByName(QStringLiteral("CODI")).asString();
    // A kind other than P is looked up among the clients; VencimientosAuxCalcFields does the
    // reverse and takes a kind other than C as a supplier.
    data::Dataset *cuentas = ds.fieldByName(QStringLiteral("TIPCUEN")).asString() == QLatin1String("P")
                                 ? static_cast<data::Dataset *>(dm.ProveedoresAux)
                                 : static_cast<data::Dataset *>(dm.ClientesAux);
    if (!codi.isEmpty() && cuentas && cuentas->active())
        ds["NOMPROVEEDOR"].setValue(
            cuentas->lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("NOM")).toString().trimmed());
    // 8. The invoice's total in whole cents, as the invoice itself and the entry's debit have it.
    ds.fieldByName(QStringLiteral("TOTALFACTURA"))
        .setAsFloat(core::TotalFacturaApunte(ds["IMPORTE"].asCurrency(), iva, ds["IMPORTIRPF"].asCurrency(),
                                             ds["SUPLIDOS"].asCurrency())
                        .toDouble());
    // 9. First due date.
    const int numap = ds.fieldByName(QStringLiteral("NUMAP")).asInteger();
    // Without the test for 0, an entry with no number would show the date of a due date that has
    // no entry.
    if (numap != 0 && dm.VencimientosAux && dm.VencimientosAux->active()) {
        const QVariant d = dm.VencimientosAux->lookup(QStringLiteral("APUNT"), {numap}, QStringLiteral("DATAVTO"));
        if (d.isValid() && !d.isNull())
            ds["FECVENC"].setValue(d);
    }
}

// The question and the invoice check come before the first write, so a refused deletion leaves the
// supply and subcontract lines still linked.
void SaldosBeforeDelete(TDMGeneral &dm, data::Dataset &ds)
{
    const int tag = ds.tag();
    // This also leaves out the unlinking below: lines attached to the entry keep their NUMAP.
    if (tag == 9)
        return;
    const int numap = ds.fieldByName(QStringLiteral("NUMAP")).asInteger();
    if (tag == 0) {
        const data::Answer a = data::prompt().message(
            data::MessageKind::Question, data::caption::Confirmacion,
            QStringLiteral("¿Desea eliminar el apunte num. ") + QString::number(numap) + QStringLiteral(" ?"),
            data::Buttons::YesNoCancel);
        // No and Cancel both stop the deletion.
        if (a != data::Answer::Yes)
            data::Abort();
    }
    const QString tipo = ds.fieldByName(QStringLiteral("TIPCUEN")).asString();
    // Tag 1 spares the user the question but not this check, so a client entry with an existing
    // invoice stays.
    if ((tag == 0 || tag == 1) && tipo == QLatin1String("C")) {
        if (ExisteFactura(*dm.FacturasAux, ds.fieldByName(QStringLiteral("NUMEMP")).asString(),
                          ds.fieldByName(QStringLiteral("SERIE")).asString(),
                          ds.fieldByName(QStringLiteral("NUMFACT")).asString())) {
            data::prompt().error(QStringLiteral("    El apunte no se puede borrar.\r\nTiene una Factura de Cliente asociada"),
                                 data::caption::Error);
            data::Abort();
        }
    }
    // Pending lines carry NUMAP 0, so a range on 0 would catch them all and reset lines that have
    // nothing to do with this entry.
    if (tipo == QLatin1String("P") && dm.SuministrosAux && dm.SuministrosAux->active() && numap != 0) {
        data::Dataset &sum = *dm.SuministrosAux;
        data::CursorGuard keep(sum);
        data::ControlsGuard controls(sum);
        // A filter left on by a window would hide some of the entry's lines and leave them linked
        // to a deleted entry.
        sum.setFiltered(false);
        sum.setIndexFieldNames(QStringLiteral("NUMAP"));
        sum.setRange({numap});
        // The lines go back to pending whole: an invoice check without its entry would leave
        // them "checked by invoice" against an invoice nobody keeps any more.
        data::rekeyRows(sum, [&](data::Dataset &) {
            // Changing NUMAP moves the row out of the range being walked; a simple first/next loop
            // could skip rows, hence rekeyRows.
            sum["NUMAP"].setValue(0);
            sum["COMP"].setValue(false);
            sum["COMPFRA"].setValue(false);
            sum["NUMFRAPRO"].setValue(QString());
            sum["FECFRAPRO"].setValue(QVariant());
        });
    }
    // Subcontract lines attached with the entry go back to pending too.
    if (tipo == QLatin1String("P") && dm.ParteIndustrialesAux && dm.ParteIndustrialesAux->active() && numap != 0) {
        data::Dataset &ind = *dm.ParteIndustrialesAux;
        data::CursorGuard keep(ind);
        data::ControlsGuard controls(ind);
        data::TagGuard<data::Dataset> marca(ind, 1);
        ind.setFiltered(false);
        ind.setIndexFieldNames(QStringLiteral("NUMAP"));
        ind.setRange({numap});
        data::rekeyRows(ind, [&](data::Dataset &) {
            ind["NUMAP"].setValue(0);
            ind["COMP"].setValue(false);
        });
    }
}

// The owner is the current row of `dm.Saldos`, so that cursor must stand on the right entry before
// a due date is added. With no entry there, the three fields keep their blank values.
void VencimientosNewRecord(TDMGeneral &dm, data::Dataset &ds)
{
    data::Dataset &s = *dm.Saldos;
    if (!s.active() || s.isEmpty())
        return;
    ds["TIPCUEN"].setValue(s.fieldByName(QStringLiteral("TIPCUEN")).asString());
    ds["CODIPRO"].setValue(s.fieldByName(QStringLiteral("CODI")).asString());
    ds["APUNT"].setValue(s.fieldByName(QStringLiteral("NUMAP")).asInteger());
}

void VencimientosBeforeDelete(TDMGeneral &, data::Dataset &ds)
{
    // Tag -1 lets code delete due dates without asking the user about each one.
    if (ds.tag() == -1)
        return;
    if (!data::prompt().confirm(QStringLiteral("¿Desea eliminar el detalle de vencimiento ?")))
        data::Abort();
}

void VencimientosAuxCalcFields(TDMGeneral &dm, data::Dataset &ds)
{
    const QString codi = ds["CODIPRO"].asString();
    if (codi.isEmpty())
        return;
    data::Dataset *cuentas = ds["TIPCUEN"].asString() == QLatin1String("C") ? static_cast<data::Dataset *>(dm.ClientesAux)
                                                                            : static_cast<data::Dataset *>(dm.ProveedoresAux);
    if (!cuentas || !cuentas->active())
        return;
    const QVariant nom = cuentas->lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("NOM"));
    // An account that is not found gives a null value and leaves the name as it is.
    if (!nom.isNull())
        ds["NOMPROVEEDOR"].setValue(nom.toString().trimmed());
}

// Ticking asks first, then finds the entry the due date belongs to, marks it paid and, for a
// supplier, adds the payment. Unticking does nothing here, and answering No or Cancel keeps the
// tick but leaves the ledger as it was.
void VencimientosAuxPAGATChange(TDMGeneral &dm, data::Field &field)
{
    if (!field.asBoolean())
        return;
    const data::Answer a = data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                                                  QStringLiteral("¿ Desea generar el pago en el extracto de cuentas ?"),
                                                  data::Buttons::YesNoCancel);
    if (a != data::Answer::Yes)
        return;
    data::Dataset &v = field.dataSet();
    const int apunte = v.fieldByName(QStringLiteral("APUNT")).asInteger();
    const QString codiPro = v.fieldByName(QStringLiteral("CODIPRO")).asString();
    const QString tipCuen = v.fieldByName(QStringLiteral("TIPCUEN")).asString();
    const QString numFact = v.fieldByName(QStringLiteral("NUMFACT")).asString().trimmed();
    data::Dataset &s = *dm.SaldosAux;
    data::CursorGuard keep(s);
    s.setFiltered(false);
    bool hay = false;
    if (tipCuen == QLatin1String("C") && !numFact.isEmpty()) {
        // A client invoice's due date: its own invoice's entry, whatever number it carries (a
        // due date written before its entry may still say 0, the number of no entry).
        s.setIndexFieldNames(QStringLiteral("NUMEMP;SERIE;NUMFACT"));
        s.setRange({v.fieldByName(QStringLiteral("NUMEMP")).asString(), v.fieldByName(QStringLiteral("SERIE")).asString(), numFact});
        // The range fixes company, series and number; kind and account then tell the client's
        // entry from others with the same number.
        hay = s.locate(QStringLiteral("TIPCUEN;CODI"), {QStringLiteral("C"), codiPro});
        // Repairs the link: a due date still at 0 whose invoice has entry 57 gets APUNT 57.
        if (hay && apunte != s.fieldByName(QStringLiteral("NUMAP")).asInteger())
            v.fieldByName(QStringLiteral("APUNT")).setValue(s.fieldByName(QStringLiteral("NUMAP")).asInteger());
    } else if (apunte != 0) {
        // The remaining due dates go by entry number. With APUNT 0 neither branch runs and `hay`
        // stays false.
        s.setIndexName(QStringLiteral("NUMAP"));
        s.setRange({apunte});
        hay = !s.isEmpty();
        if (hay && s.recordCount() > 1)
            s.locate(QStringLiteral("CODI"), {codiPro});
    }
    // Without an entry no payment is written either, for a supplier as for a client.
    if (!hay)
        return;
    s.edit();
    s["PAGAT"].setValue(true);
    s.post();
    // For a client the work ends with the mark on the entry; the payment row below is for
    // suppliers.
    if (v.fieldByName(QStringLiteral("TIPCUEN")).asString() != QLatin1String("P"))
        return;
    if (pagoYaEscrito(dm, v))
        return;
    // The range still holds the old entry's number, to which the new row does not belong.
    s.cancelRange();
    QString numEmp = v.fieldByName(QStringLiteral("NUMEMP")).asString();
    // The opening balances sum entries by company, so a payment without one would drop out of
    // them.
    if (numEmp.isEmpty())
        numEmp = ConfigTexto(dm, QStringLiteral("NUMERO"));
    s.append();
    s["CODI"].setValue(codiPro);
    s["NUMEMP"].setValue(numEmp);
    s["TIPCUEN"].setValue(QStringLiteral("P"));
    // The payment is dated on the due date, not today; pagoYaEscrito searches by this same date.
    s["DATAFAC"].setValue(v.fieldByName(QStringLiteral("DATAVTO")).asDate());
    s["CONCEPTO"].setValue(v.fieldByName(QStringLiteral("DESCRIP")).asString());
    // A debit lowers what is owed to the supplier. The zero HABSAL set next is part of how
    // pagoYaEscrito recognises the row.
    s.fieldByName(QStringLiteral("DEBSAL")).setAsCurrency(v.fieldByName(QStringLiteral("IMPORT")).asCurrency());
    for (const char *f : {"HABSAL", "SUPLIDOS", "IMPORTE", "IVA", "RETIRPF", "RETGAR", "IMPORTEIVA", "IMPORTIRPF", "IMPORTRET"})
        s[f].setValue(0.0);
    s["PAGAT"].setValue(true);
    // No NUMAP has been set above, and the row is not posted here: GuardaApunteNuevo receives it
    // still being inserted.
    GuardaApunteNuevo(s, s);
}

} // namespace sales
