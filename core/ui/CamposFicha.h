#pragma once
// Pieces every card and maintenance window builds its form from: an edit bound to a field and
// as wide as its text needs, a label for a control, and an icon of the theme with the style's
// picture when the theme has none.

#include <QIcon>
#include <QString>

#include <functional>

class DBEdit;
class DBMemo;
class QLabel;
class QWidget;
namespace data {
class Dataset;
}

// An edit bound to `field` of `ds`, as wide as `chars` characters need (0: the field's size,
// at most 60).
DBEdit *CampoEdit(data::Dataset *ds, const QString &field, int chars = 0, QWidget *parent = nullptr);
// A label for `buddy`.
QLabel *Etiqueta(const QString &text, QWidget *buddy, QWidget *parent = nullptr);
// The theme's icon `name`, or the style's standard picture `fallback` (a QStyle::StandardPixmap).
QIcon IconoTema(const QString &name, int fallback);
// The address label memo of a card, bound to ETIQUETA of `ds`, with its pop-up menu:
// "&Generar Etiqueta..." and "&Borrar Etiqueta..." run `generar` and `borrar`, then the
// memo's own editing entries.
DBMemo *MemoEtiqueta(data::Dataset *ds, QWidget *parent, std::function<void()> generar, std::function<void()> borrar);
