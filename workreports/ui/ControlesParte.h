#pragma once
// The small controls the work-report window and its pages build alike: the amount boxes of a
// line, the icon buttons beside a box and the totals of a page.

#include <QIcon>
#include <QModelIndex>
#include <QString>

class DBEditNum;
class QLabel;
class QToolButton;
class QWidget;

namespace data {
class Dataset;
}

namespace controles_parte {

// A number box on `field`, `cifras` digits wide, shown with `formato`.
DBEditNum *Importe(data::Dataset *ds, const char *field, int decimales, const QString &formato, int cifras, QWidget *parent);
// An icon button beside a box; it never takes the focus from the box.
QToolButton *Boton(QWidget *parent, const QString &icono, int fallback, const QString &hint);
// A page total: framed, right aligned, wide enough for 999.999.999,99.
QLabel *Total(QWidget *parent);
// The mark of a line with an extended text at the end of its description in the line grids:
// the picture of the text buttons.
QIcon MarcaTextoLinea();
// Whether grid row `i` has an extended text. The line grids take a row's extended text as its
// hint, so a row with a hint has one.
bool TieneTextoLinea(const QModelIndex &i);

} // namespace controles_parte
