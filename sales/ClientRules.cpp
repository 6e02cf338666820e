/*
 * Fills, checks and redirects what happens to a client row while it is typed, saved, scrolled and
 * deleted. Codes come from one helper that reads ClientesAux, so that looking for a free or
 * existing code leaves the card's own cursor where it is. The typing rules may move the card to
 * another client instead of storing the text, and a refusal goes out through data::Abort. Deleting
 * a client also deletes its addresses, with the address table's tag set to silence that table's
 * own question. The window hooks are shared state which the card sets and the new-row rules read.
 */
#include "sales/ClientRules.h"

#include "core/CodigoLibre.h"
#include "core/PimbrelData.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Prompt.h"
#include "data/Table.h"

#include <QRegularExpression>
#include <QUrl>

namespace sales {

namespace {

// Before the card leaves a client it is editing for another one: its unsaved changes are
// saved or dropped as the user says; false when the user cancels.
bool dejaCliente(data::Dataset &clientes)
{
    // An edit without changes passes without a question and stays in edit state, which is why the
    // callers cancel an edit that is still open afterwards.
    if (clientes.editing() && clientes.modified())
        return core::ConfirmSaveChanges(clientes);
    return true;
}

} // namespace

ClientCardHooks &clientCardHooks()
{
    // One set of hooks for the whole program, made at the first call and handed out by reference,
    // so that what the card sets is what the rules read.
    static ClientCardHooks hooks;
    return hooks;
}

// Walks back from the last row in CODI order to the first code that is a whole number and adds
// one. With 00007, 00012 and A0001 stored, A0001 is passed over and the result is 00013.
QString SiguienteCodigoCliente(data::Dataset &aux)
{
    data::CursorGuard keep(aux);
    // A filter or range left on would hide stored codes, and the code worked out could then belong
    // to a client already.
    aux.setFiltered(false);
    aux.cancelRange();
    aux.setIndexFieldNames(QStringLiteral("CODI"));
    if (aux.isEmpty())
        return QStringLiteral("00001");
    // Stays 0 when the walk finds no number, which makes the result 00001.
    int n = 0;
    aux.last();
    for (;;) {
        const QString code = aux["CODI"].asString().trimmed();
        if (core::IsInteger(code)) {
            n = code.toInt();
            break;
        }
        // Bounded: the walk ends at the first row whatever the codes hold.
        if (aux.position() <= 1)
            break;
        aux.prior();
    }
    return core::PadZeros(QString::number(n + 1), 5);
}

void ClientesNewRecord(TDMGeneral &dm, data::Dataset &ds)
{
    // Without the card's hook, or when it answers false, the new row is left without a code, so
    // rows appended from elsewhere must bring their own.
    ClientCardHooks &h = clientCardHooks();
    if (!h.fichaAbierta || !h.fichaAbierta())
        return;
    ds.fieldByName(QStringLiteral("CODI")).setText(SiguienteCodigoCliente(*dm.ClientesAux));
    if (h.focoNombre)
        h.focoNombre();
}

void ClientesBeforePost(TDMGeneral &dm, data::Dataset &ds)
{
    // The code a new card shows is checked free again at the save, under the table lock; the
    // account made of the old code follows the new one.
    data::Dataset &aux = *dm.ClientesAux;
    // The first callback works out a replacement code, and the second is told the old and the new
    // one so that fields derived from the code can follow.
    core::GuardaConCodigoLibre(
        ds, aux, QStringLiteral("CODI"), [&aux] { return SiguienteCodigoCliente(aux); },
        [&ds](const QString &viejo, const QString &nuevo) {
            // Only an account still equal to 43000 plus the old code is changed: when 00012
            // becomes 00013, 4300000012 becomes 4300000013. Any other account was not made from
            // the code and is kept.
            data::Field &cta = ds.fieldByName(QStringLiteral("CTACBLE"));
            if (cta.asString().trimmed() == QStringLiteral("43000") + viejo.trimmed())
                cta.setAsString(QStringLiteral("43000") + nuevo.trimmed());
        });
}

// A typed code has three outcomes: empty text gives the next code, a stored code moves the card to
// that client, and an unknown code goes to a new client. Typing 12 looks for 00012.
void ClientesCODISetText(TDMGeneral &dm, data::Field &field, const QString &typed)
{
    data::Dataset &cli = field.dataSet();
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        // The next code, passing over codes with letters like the new-row rule.
        const QString code = SiguienteCodigoCliente(*dm.ClientesAux);
        if (!cli.editing())
            cli.append();
        cli.fieldByName(QStringLiteral("CODI")).setText(code);
        return;
    }
    const QString code = core::PadZeros(text, 5);
    // Asked of ClientesAux, so the client on the card stays current until it is decided whether to
    // leave it.
    const bool existe = !dm.ClientesAux->lookup(QStringLiteral("CODI"), {code}, QStringLiteral("CODI")).isNull();
    if (existe) {
        if (cli.editing() && cli["CODI"].asString() == code && cli.state() == data::DatasetState::Edit)
            return;   // its own code typed again
        // The user is asked before the cursor moves; Abort on a cancelled question keeps the card
        // on the client being edited.
        if (!dejaCliente(cli))
            data::Abort();
        // Ends an edit that the question left open, such as one without changes, before the move
        // to the other client.
        if (cli.editing())
            cli.cancel();
        cli.locate(QStringLiteral("CODI"), {code});
        return;   // nothing written: the dataset shows that client now
    }
    if (cli.state() == data::DatasetState::Edit) {
        // A new code over a stored client starts a new client; it never renames one.
        if (!dejaCliente(cli))
            data::Abort();
        // The stored client's row has to be out of edit before the new one is appended, or the
        // code would be written over it.
        if (cli.editing())
            cli.cancel();
        cli.append();
    }
    // While the dataset is only browsing, an unknown code writes nothing and starts no client.
    if (!cli.editing())
        return;
    cli.fieldByName(QStringLiteral("CODI")).setText(code);
    // The account follows the code, 00012 giving 4300000012, the same form ClientesBeforePost
    // looks for when the code changes at the save.
    cli.fieldByName(QStringLiteral("CTACBLE")).setAsString(QStringLiteral("43000") + code);
}

// Looks for another client with the same CIF before storing the text. If there is one, the user
// either accepts the duplicate, and it is stored, or is taken to that client.
void ClientesCIFSetText(TDMGeneral &dm, data::Field &field, const QString &text)
{
    data::Dataset &cli = field.dataSet();
    const QString cif = text.trimmed();
    if (cif.isEmpty()) {
        field.setText(text);
        return;
    }
    // The client's own row is left out of the search, so typing its CIF again does not count as a
    // duplicate.
    const QString propio = cli["CODI"].asString();
    QString otroCodi, otroNom;
    {
        data::Dataset &aux = *dm.ClientesAux;
        data::CursorGuard keep(aux);
        aux.setFiltered(false);
        aux.setIndexFieldNames(QStringLiteral("CIF"));
        // The range is on the CIF index, so the loop below reads just the clients with this CIF
        // and stops at the first one that is not this client.
        aux.setRange({cif});
        for (aux.first(); !aux.eof(); aux.next()) {
            if (aux["CODI"].asString() != propio) {
                otroCodi = aux["CODI"].asString();
                otroNom = aux["NOM"].asString();
                break;
            }
        }
    }
    if (!otroCodi.isEmpty()) {
        const bool alta = data::prompt().confirm(QStringLiteral("Este CIF ya está asignado a otro cliente - ") + otroNom
                                                 + QLatin1Char('(') + otroCodi + QLatin1Char(')') + QStringLiteral("\r\n")
                                                 + QStringLiteral("¿ Desea dar de alta un nuevo cliente con el mismo CIF ?"));
        if (!alta) {
            // The CIF typed is not stored; the other changes are asked about, not dropped.
            if (cli.editing() && cli.modified()) {
                // Cancelling the save question aborts the typing and keeps the card here;
                // otherwise the card goes on to the other client.
                if (!core::ConfirmSaveChanges(cli))
                    data::Abort();
            } else if (cli.editing()) {
                cli.cancel();
            }
            cli.locate(QStringLiteral("CODI"), {otroCodi});
            return;
        }
    }
    field.setText(text);
}

// Runs in a fixed order: balances block the delete, then the user is asked, and only then are
// addresses removed, so a refusal leaves the addresses untouched.
void ClientesBeforeDelete(TDMGeneral &dm, data::Dataset &ds)
{
    const QString code = ds["CODI"].asString();
    {
        data::Dataset &s = *dm.Saldos;
        data::CursorGuard keep(s);
        s.setFiltered(false);
        s.setIndexFieldNames(QStringLiteral("TIPCUEN;CODI;DATAFAC"));
        // Two values for a three-field index: the range takes in the client's balances of every
        // invoice date.
        s.setRange({QStringLiteral("C"), code});
        if (!s.isEmpty()) {
            data::prompt().error(QStringLiteral("No se puede eliminar el Cliente. Tiene Saldos Asociados."),
                                 data::caption::Error);
            data::Abort();
        }
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el Cliente ") + ds["NOM"].asString().trimmed()
                                + QLatin1Char('?')))
        data::Abort();
    data::Dataset &d = *dm.Direcciones;
    if (!d.active())
        return;
    data::CursorGuard keep(d);
    data::ControlsGuard controls(d);
    // Tag 9 makes DireccionesBeforeDelete return without asking, so the user answers one question
    // and not one per address. The guard limits the tag to this block.
    data::TagGuard<data::Dataset> noQuestion(d, 9);
    d.setFiltered(false);
    d.setIndexFieldNames(QStringLiteral("CODI;TIPO"));
    // The table also holds suppliers' addresses under type P; the C keeps a supplier with the same
    // code out of the delete.
    d.setRange({code, QStringLiteral("C")});
    data::deleteRows(d);
}

// Keeps the address dataset on the current client by moving its range at each scroll. A missing or
// closed address table is left alone, so clients can be browsed without it.
void ClientesAfterScroll(TDMGeneral &dm, data::Dataset &ds)
{
    data::Dataset *d = dm.Direcciones;
    if (!d || !d->active())
        return;
    data::ControlsGuard controls(*d);
    d->setIndexFieldNames(QStringLiteral("CODI;TIPO"));
    d->setRange({ds["CODI"].asString(), QStringLiteral("C")});
}

void DireccionesNewRecord(TDMGeneral &dm, data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("MOSTRAR")).setAsBoolean(true);
    ClientCardHooks &h = clientCardHooks();
    // The dataset's tag tells whose address is being added: zero is a client's, anything else a
    // supplier's. The owner's code is taken from the current row of that register and left unset
    // when the register is closed or empty.
    if (ds.tag() != 0) {
        if (dm.Proveedores && dm.Proveedores->active() && !dm.Proveedores->isEmpty())
            ds.fieldByName(QStringLiteral("CODI")).setAsString((*dm.Proveedores)["CODI"].asString());
        ds.fieldByName(QStringLiteral("TIPO")).setAsString(QStringLiteral("P"));
        if (h.focoTituloDireccionProveedor)
            h.focoTituloDireccionProveedor();
    } else {
        if (dm.Clientes && dm.Clientes->active() && !dm.Clientes->isEmpty())
            ds.fieldByName(QStringLiteral("CODI")).setAsString((*dm.Clientes)["CODI"].asString());
        ds.fieldByName(QStringLiteral("TIPO")).setAsString(QStringLiteral("C"));
        if (h.focoTituloDireccion)
            h.focoTituloDireccion();
    }
}

void DireccionesBeforeDelete(TDMGeneral &, data::Dataset &ds)
{
    if (ds.tag() == 9)
        return;
    const data::Answer a = data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                                                  QStringLiteral("¿ Desea eliminar la dirección del Contacto ?"),
                                                  data::Buttons::YesNoCancel);
    // No and Cancel both stop the delete.
    if (a != data::Answer::Yes)
        data::Abort();
}

void CategoriasBeforeDelete(TDMGeneral &, data::Dataset &)
{
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la categoria ?")))
        data::Abort();
}

int CambiaIvaClientes(TDMGeneral &dm, double viejo, double nuevo)
{
    data::Dataset &cli = *dm.Clientes;
    // The range and filter are lifted so that no client is missed, and they are not put back; the
    // dataset ends on its first row.
    cli.cancelRange();
    cli.setFiltered(false);
    std::unique_ptr<data::Progress> progress =
        data::prompt().beginProgress(QStringLiteral("Cambio de aplicación de IVA a Clientes"), cli.recordCount());
    data::ControlsGuard controls(cli);
    int changed = 0;
    for (cli.first(); !cli.eof(); cli.next()) {
        const data::Field &f = cli.fieldByName(QStringLiteral("IVADEF"));
        // A client with no default rate is skipped explicitly, so changing from 0 does not touch
        // clients whose rate is null.
        if (!f.isNull() && f.asFloat() == viejo) {
            cli.edit();
            cli.fieldByName(QStringLiteral("IVADEF")).setAsFloat(nuevo);
            cli.post();
            ++changed;
        }
        // The progress object may be null, and the change goes on without it.
        if (progress)
            progress->step();
    }
    cli.first();
    return changed;
}

QString EtiquetaCliente(data::Dataset &c)
{
    // An empty field still gives its line, so the label keeps six lines. Postcode and town share
    // one, as in 08001 - Barcelona.
    return QStringList{c["NOM"].asString(),
                       c["CIF"].asString(),
                       c["CONTACTO"].asString(),
                       c["DIRECCIO"].asString().trimmed(),
                       c["CP"].asString() + QStringLiteral(" - ") + c["POBLACIO"].asString().trimmed(),
                       c["PROVINCIA"].asString()}
        .join(QStringLiteral("\r\n"));
}

} // namespace sales
