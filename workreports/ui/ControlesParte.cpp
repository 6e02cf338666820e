/*
 * Builds data-bound number boxes, icon buttons and total labels, and holds the icon and the test
 * used to mark lines with an extended text. Box and label widths are measured from each control's
 * own font, so they follow the font in use.
 */
#include "workreports/ui/ControlesParte.h"

#include "core/ui/CamposFicha.h"
#include "widgets/DBEditNum.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace controles_parte {

DBEditNum *Importe(data::Dataset *ds, const char *field, int decimales, const QString &formato, int cifras, QWidget *parent)
{
    auto *e = new DBEditNum(parent);
    e->SetDataSource(ds);
    e->SetDataField(QLatin1String(field));
    e->SetDecimalPlaces(decimales);
    e->SetDisplayFormat(formato);
    // Room for the digits plus 16 pixels: with digits 7 pixels wide and cifras 10, the box is 86
    // pixels wide.
    e->setFixedWidth(QFontMetrics(e->font()).horizontalAdvance(QLatin1Char('9')) * cifras + 16);
    return e;
}

QToolButton *Boton(QWidget *parent, const QString &icono, int fallback, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(IconoTema(icono, fallback));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel *Total(QWidget *parent)
{
    auto *l = new QLabel(QStringLiteral("0,00"), parent);
    l->setFrameShape(QFrame::StyledPanel);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(QFontMetrics(l->font()).horizontalAdvance(QStringLiteral("999.999.999,99")) + 12);
    return l;
}

QIcon MarcaTextoLinea()
{
    return IconoTema(QStringLiteral("accessories-text-editor"), QStyle::SP_FileDialogDetailedView);
}

bool TieneTextoLinea(const QModelIndex &i)
{
    // A hint made only of blanks counts as no text.
    return !i.data(Qt::ToolTipRole).toString().trimmed().isEmpty();
}

} // namespace controles_parte
