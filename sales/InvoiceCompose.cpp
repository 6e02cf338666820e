/*
 * Stores a new invoice and, on request, its lines and the client's account entry. ComponeFactura
 * leads: it checks the client, appends the row, lets the caller fill it, copies the client's data
 * and saves it with a number settled under the table's lock. Lines and entry come after that save
 * because they need the final number. Results go into `hecho` step by step, so a caller can tell
 * how far it got if an exception is thrown. The caller provides any write scope around it all.
 */
#include "sales/InvoiceCompose.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/DataError.h"
#include "data/Table.h"
#include "sales/InvoiceNumbering.h"
#include "sales/InvoiceRules.h"
#include "sales/InvoiceTotals.h"

namespace sales {

// Throws when the client is blank or has no card, and otherwise changes nothing. Filter and range
// are dropped before the search, because one left by a window could hide a client that exists.
void CompruebaClienteFactura(TDMGeneral &dm, const QString &clienteIn)
{
    const QString cliente = clienteIn.trimmed();
    if (cliente.isEmpty())
        throw data::DataError(kFacturaSinCliente);
    data::Dataset &c = *dm.ClientesAux;
    data::CursorGuard keep(c);
    c.setFiltered(false);
    c.cancelRange();
    if (!c.locate(QStringLiteral("CODI"), {cliente}))
        throw data::DataError(QStringLiteral("El Cliente ") + cliente + QStringLiteral(" No Existe. Facturación Imposible"));
}

// Copies the client's details as text into the invoice, which therefore keeps them if the card
// changes later. An unknown client leaves the fields alone without an error; ComponeFactura has
// already refused that case.
void DatosClienteFactura(TDMGeneral &dm, data::Dataset &f, const QString &cliente)
{
    data::Dataset &c = *dm.ClientesAux;
    data::CursorGuard keep(c);
    c.setFiltered(false);
    c.cancelRange();
    if (!c.locate(QStringLiteral("CODI"), {cliente}))
        return;
    // Invoice field first, client field second.
    const std::pair<const char *, const char *> copia[] = {
        {"NOMFACT", "NOM"},  {"NIFFACT", "CIF"},       {"DIRFACT", "DIRECCIO"}, {"CPFACT", "CP"},   {"POBFACT", "POBLACIO"},
        {"TELFACT", "TEL1"}, {"CONTACTO", "CONTACTO"}, {"NOMCLI2", "NOM2"},     {"NIFCLI2", "NIF2"}};
    for (const auto &[a, b] : copia)
        f[a].setValue(c[b].asString());
}

// Builds the warning text and leaves showing it to the caller; an empty result means there is
// nothing to say. An invoice is warned about when its payment method is blank or not in the table.
QString AvisoFacturaSinVencimientos(TDMGeneral &dm, const QString &tipFact, const QString &numero, const QString &serie,
                                    const QString &clienteIn, const QString &formaPagoIn)
{
    if (tipFact.trimmed() == QLatin1String("P"))
        return {};
    const QString formaPago = formaPagoIn.trimmed(), cliente = clienteIn.trimmed();
    data::Dataset &formas = *dm.FormaPagoAux;
    // Searches the whole table by code, whatever filter or order the shared dataset had.
    auto existe = [&formas](const QString &codigo) {
        data::CursorGuard keep(formas);
        formas.setFiltered(false);
        formas.cancelRange();
        formas.setIndexFieldNames(QStringLiteral("CODIGO"));
        return formas.findKey({codigo});
    };
    const QString factura = QStringLiteral("La factura ") + numero.trimmed() + QLatin1Char('/') + serie.trimmed();
    const QString remedio = QStringLiteral("\r\nPara generarlos, asigne una forma de pago a la factura con «Cambiar Datos de la "
                                           "Factura» en el control de facturas.");
    if (!formaPago.isEmpty()) {
        if (existe(formaPago))
            return {};
        return factura + QStringLiteral(" se ha emitido con la forma de pago ") + formaPago +
               QStringLiteral(", que no existe entre las formas de pago, y no tiene vencimientos.") + remedio;
    }
    // Why it has none, when the client's card is the reason.
    QString porque;
    if (!cliente.isEmpty()) {
        // The client's own payment method only explains the gap; it is not put on the invoice. If
        // the client has a valid one, no reason is added to the message.
        const QString delCliente =
            dm.ClientesAux->lookup(QStringLiteral("CODI"), {cliente}, QStringLiteral("FPAGO")).toString().trimmed();
        if (delCliente.isEmpty())
            porque = QStringLiteral(" (el cliente ") + cliente + QStringLiteral(" no tiene forma de pago asignada)");
        else if (!existe(delCliente))
            porque = QStringLiteral(" (la forma de pago ") + delCliente + QStringLiteral(" del cliente ") + cliente +
                     QStringLiteral(" no existe entre las formas de pago)");
    }
    return factura + QStringLiteral(" se ha emitido sin forma de pago") + porque +
           QStringLiteral(", y no tiene vencimientos.") + remedio;
}

namespace {

// Stores the invoice dm.Facturas is inserting with its number taken under the table's lock.
QString guardaConNumero(TDMGeneral &dm, bool numeroFijo)
{
    data::Dataset &f = *dm.Facturas;
    data::Dataset &aux = *dm.FacturasAux;
    QString numero;
    // The number is chosen and the row posted under one lock. If the post came after it, two
    // workstations could settle on the same free number.
    ConBloqueoTabla(aux, [&] {
        const QString numEmp = f["NUMEMP"].asString();
        const QString serie = f["SERIE"].asString();
        const QString tipo = f["TIPFACT"].asString();
        numero = f["NUMFAC"].asString();
        // Padded to six digits before the searches, so 42 is looked for as 000042.
        if (!numero.isEmpty())
            numero = core::PadZeros(numero, 6);
        // A fixed number is taken as it is or refused, never replaced.
        if (numeroFijo) {
            if (numero.isEmpty() || ExisteFactura(aux, numEmp, serie, numero))
                throw data::DataError(QStringLiteral("El Número de Factura YA Existe"));
        } else {
            // A proposed number that is free is kept; a blank or used one gives way to the next of
            // the series. PrimerNumeroLibre then has the last word in both cases.
            if (numero.isEmpty() || ExisteFactura(aux, numEmp, serie, numero))
                numero = SiguienteNumeroFactura(aux, numEmp, serie, tipo);
            numero = PrimerNumeroLibre(aux, numEmp, serie, numero);
        }
        f["NUMFAC"].setValue(numero);
        // A second counter, kept only when the setting has text. In NUMNCF order the last row
        // holds the highest value, so 118 gives 119 and an empty table gives 1. Reading it under
        // the same lock keeps it from being given twice.
        if (!ConfigTexto(dm, QStringLiteral("NUMNFC")).isEmpty()) {
            data::CursorGuard keep(aux);
            aux.setFiltered(false);
            aux.cancelRange();
            aux.setIndexName(QStringLiteral("NUMNCF"));
            aux.last();
            f["NUMNCF"].setValue((aux.isEmpty() ? 0 : aux.fieldByName(QStringLiteral("NUMNCF")).asInteger()) + 1);
        }
        f.post();
    });
    return numero;
}

} // namespace

void ComponeFactura(TDMGeneral &dm, const FacturaAComponer &a, FacturaCompuesta &hecho)
{
    CompruebaClienteFactura(dm, a.cliente);
    // Tells the caller which save comes next, if it asked to know. An exception thrown from there
    // stops that save.
    auto paso = [&a](const char *nombre) {
        if (a.antesDeEscribir)
            a.antesDeEscribir(nombre);
    };
    data::Dataset &f = *dm.Facturas;
    data::CursorGuard keepFacturas(f);
    f.setFiltered(false);
    f.cancelRange();
    f.append();
    if (a.cabecera)
        a.cabecera(f);
    // Runs after the caller's callback, so the client's card decides the fields both of them set.
    DatosClienteFactura(dm, f, a.cliente);
    paso("factura");
    const QString tipFact = f["TIPFACT"].asString(), formaPago = f["FORMAPAGO"].asString();
    hecho.numero = guardaConNumero(dm, a.numeroFijo);
    hecho.serie = f["SERIE"].asString();
    // Set straight after the save, so a caller that catches a later failure knows the invoice row
    // was already posted.
    hecho.guardada = true;
    hecho.avisoVencimientos = AvisoFacturaSinVencimientos(dm, tipFact, hecho.numero, hecho.serie, a.cliente, formaPago);

    // The lines get the stored number and series, which may differ from the proposed ones.
    if (a.lineas)
        a.lineas(hecho.numero, hecho.serie);

    if (a.apunte) {
        data::Dataset &s = *dm.Saldos;
        data::CursorGuard keep(s);
        s.setFiltered(false);
        s.cancelRange();
        s.append();
        s["TIPCUEN"].setValue(QStringLiteral("C"));
        s["NUMEMP"].setValue(a.numEmp);
        // Both sides start at zero before ImportesApunteFactura sets the amounts from the invoice,
        // which must still be the current row of `f`.
        s["DEBSAL"].setValue(0.0);
        s["HABSAL"].setValue(0.0);
        s["CODI"].setValue(a.cliente);
        s["DATAFAC"].setValue(a.fechaApunte);
        // Invoice 000042 of series A with reference Reforma reads "N/Fra. 000042/A - Reforma".
        s["CONCEPTO"].setValue(QStringLiteral("N/Fra. ") + hecho.numero + QLatin1Char('/') + hecho.serie + QStringLiteral(" - ")
                               + a.referenciaApunte);
        s["NUMFACT"].setValue(hecho.numero);
        s["SERIE"].setValue(hecho.serie);
        ImportesApunteFactura(s, f);
        paso("apunte");
        hecho.apunte = GuardaApunteNuevo(s, *dm.SaldosAux);
        // The due dates the invoice's save wrote point at the entry, in the same write.
        EnlazaVencimientosApunte(dm, f, hecho.apunte);
    }
}

} // namespace sales
