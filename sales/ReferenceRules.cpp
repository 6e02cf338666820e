/*
 * Asks before a bank or payment method is deleted, turns a typed payment code into a move or a new
 * record, and fills an empty currency table. The handlers work on the dataset or field their event
 * passes in, and refuse by calling data::Abort.
 */
#include "sales/ReferenceRules.h"

#include "core/PimbrelData.h"
#include "core/PimbrelIdent.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"

#include <QRegularExpression>

namespace sales {

void BancosBeforeDelete(TDMGeneral &, data::Dataset &)
{
    const data::Answer a = data::prompt().message(data::MessageKind::Question, data::caption::Confirmacion,
                                                  QStringLiteral("¿ Desea eliminar la el Banco Seleccionado ?"),
                                                  data::Buttons::YesNoCancel);
    // No and Cancel both stop the delete.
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
    // Searched through FormaPagoAux, so the lookup does not move the record shown in fp.
    const bool existe =
        !dm.FormaPagoAux->lookup(QStringLiteral("CODIGO"), {code}, QStringLiteral("CODIGO")).toString().isEmpty();
    // An unknown code typed over a stored method also comes here: its edit is ended and a new
    // record started below. A record still being inserted is kept and just gets the code.
    if (existe || fp.state() == data::DatasetState::Edit) {
        // What the user changed on the method shown is not dropped without asking.
        if (fp.editing() && fp.modified() && !core::ConfirmSaveChanges(fp))
            data::Abort();
        // Asked again because the confirmation may already have ended the edit.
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
    // One existing row, whatever its currency, is enough to leave the table alone.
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

} // namespace sales
