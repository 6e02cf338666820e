#include "purchasing/SupplierRules.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Table.h"

namespace purchasing {

namespace {

// The code after the last one in code order; "00001" on an empty register. A last code that
// is not a whole number counts as 0, as a typed code with letters would.
QString siguienteCodigo(data::Dataset &aux)
{
    data::CursorGuard keep(aux);
    aux.setFiltered(false);
    aux.cancelRange();
    aux.setIndexFieldNames(QStringLiteral("CODI"));
    if (aux.isEmpty())
        return QStringLiteral("00001");
    aux.last();
    const QString last = aux.fieldByName(QStringLiteral("CODI")).asString().trimmed();
    return core::PadZeros(QString::number(last.toInt() + 1), 5);
}

} // namespace

void ProveedoresCODISetText(TDMGeneral &dm, data::Field &field, const QString &text)
{
    data::Dataset &prov = field.dataSet();
    data::Dataset &aux = *dm.ProveedoresAux;
    aux.setIndexFieldNames(QStringLiteral("CODI"));
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        const QString code = siguienteCodigo(aux);
        if (!prov.editing())
            prov.append();
        field.setText(code);
        return;
    }
    const QString code = core::PadZeros(typed, 5);
    bool exists = false;
    {
        data::CursorGuard keep(aux);
        aux.setFiltered(false);
        aux.cancelRange();
        exists = aux.findKey({code});
    }
    if (exists) {
        if (prov.editing())
            prov.cancel();
        prov.locate(QStringLiteral("CODI"), {code});
        return;
    }
    if (prov.state() == data::DatasetState::Edit) {
        prov.cancel();
        prov.append();
        return;
    }
    if (prov.state() == data::DatasetState::Insert)
        field.setText(code);
}

} // namespace purchasing
