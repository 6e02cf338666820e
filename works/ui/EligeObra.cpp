#include "works/ui/EligeObra.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/LookupDialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace works {

QString CodigoObraDeCaja(const QString &texto)
{
    const QString t = texto.trimmed();
    return t == QLatin1String("/") ? QString() : t;
}

void LlenaCodigosObra(QComboBox &box, TDMGeneral &dm)
{
    box.setEditable(true);
    box.setInsertPolicy(QComboBox::NoInsert);
    box.setMinimumContentsLength(10);
    {
        data::Dataset &obras = *dm.ObrasAux;
        data::CursorGuard keep(obras);
        obras.setFiltered(false);
        obras.cancelRange();
        for (obras.first(); !obras.eof(); obras.next())
            box.addItem(obras.fieldByName(QStringLiteral("NUMP")).asString().trimmed());
    }
    box.lineEdit()->setInputMask(QStringLiteral("###/####"));
}

QToolButton *BotonBuscaObras(QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setIcon(parent->style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolTip(QStringLiteral("Buscar Obras (F3)"));
    return b;
}

void BuscaCodigoObra(QWidget *parent, QComboBox &box, TDMGeneral &dm)
{
    if (dm.ObrasAux->isEmpty()) {
        data::prompt().message(data::MessageKind::Warning, data::caption::ErrorDatos,
                               QStringLiteral("El Fichero de Obras está Vacio"), data::Buttons::Ok);
        return;
    }
    const QVariant code = BuscaCodigo(parent, QStringLiteral("Búsqueda de Obras"), *dm.ObrasAux,
                                      {GridColumn(QStringLiteral("NUMP"), 10), GridColumn(QStringLiteral("DENOM"), 50)},
                                      QStringLiteral("NUMP"), QStringLiteral("NUMP"));
    if (code.isValid())
        box.setEditText(code.toString().trimmed());
    box.setFocus();
}

QString CarpetaDeCodigoObra(TDMGeneral &dm, const QString &codigo, QString *nombre)
{
    const QString code = codigo.trimmed();
    if (code.isEmpty() || code == QLatin1String("/"))
        return {};
    data::Dataset &obras = *dm.ObrasAux;
    data::CursorGuard keep(obras);
    obras.setFiltered(false);
    obras.cancelRange();
    if (!obras.locate(QStringLiteral("NUMP"), {code}))
        return {};
    if (nombre)
        *nombre = obras.fieldByName(QStringLiteral("DENOM")).asString().trimmed();
    const QString ubicacion = obras.fieldByName(QStringLiteral("UBICACION")).asString().trimmed();
    if (!core::UbicacionObraValida(ubicacion))
        return {};
    return core::RutaCarpetaObra(dm.CarpetaObras, ubicacion);
}

} // namespace works
