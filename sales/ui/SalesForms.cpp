/*
 * Builds the small controls the sales windows share, sized from font metrics rather than fixed
 * pixels, and fills two kinds of input from the general module's tables: a works code and a
 * payment method list.
 */
#include "sales/ui/SalesForms.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "widgets/TEditorNum.h"
#include "works/ui/TFrmBuscaObras.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace sales {

QLabel *ImporteLbl(QWidget *parent, bool destacado)
{
    auto *l = new QLabel(QStringLiteral("0,00"), parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("999.999.999,99")) + 12);
    l->setFrameShape(QFrame::StyledPanel);
    if (destacado) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

TEditorNum *Porcentaje(QWidget *parent)
{
    auto *e = new TEditorNum(parent);
    e->SetDecimalPlaces(2);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("999,99")) + 20);
    return e;
}

QToolButton *Boton(QWidget *parent, const QString &icono, int fallback, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(IconoTema(icono, fallback));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

QLineEdit *Edit(QWidget *parent, int chars, int maxLength)
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    // W is among the widest letters, so three quarters of its width stands for an average one,
    // plus 16 pixels of margin. With a W of 12 pixels, 8 characters give 96 * 3 / 4 + 16 = 88.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('W'))) * 3 / 4 + 16);
    return e;
}

bool EligeObra(TDMGeneral &dm, QLineEdit &caja, QWidget *parent)
{
    TFrmBuscaObras f(dm, parent);
    f.SoloSeleccion = true;
    if (f.exec() != QDialog::Accepted) {
        caja.setFocus();
        return false;
    }
    // The dialog hands its choice over through the current row of dm.Obras, so the code must be
    // read before anything moves that table.
    caja.setText(dm.Obras->fieldByName(QStringLiteral("NUMP")).asString().trimmed());
    return true;
}

void LlenaFormasPago(QComboBox &caja, TDMGeneral &dm)
{
    caja.clear();
    caja.addItem(QString(), QString());
    // The table is shared, so the guard is taken before the walk moves its row. Filter and range
    // are lifted first, or the list would hold only the methods some other use had left in sight.
    data::Dataset &fp = *dm.FormaPagoAux;
    data::CursorGuard keep(fp);
    fp.setFiltered(false);
    fp.cancelRange();
    for (fp.first(); !fp.eof(); fp.next())
        caja.addItem(fp["DESC"].asString().trimmed(), fp["CODIGO"].asString().trimmed());
}

} // namespace sales
