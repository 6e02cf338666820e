#pragma once
// Pieces of the cards' and maintenance windows' forms that belong to this program's tables:
// the postal label memo, the accounting account typed with a dot. The names the older windows
// build with (a bound edit, a label, an icon) are the window kit's (widgets/FormRows.h).

#include "widgets/FormRows.h"
#include "widgets/ProgramSetup.h"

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
inline DBEdit *CampoEdit(data::Dataset *ds, const QString &field, int chars = 0, QWidget *parent = nullptr)
{
    return widgets::FieldEdit(ds, field, chars, parent);
}
// A label for `buddy`.
inline QLabel *Etiqueta(const QString &text, QWidget *buddy, QWidget *parent = nullptr)
{
    return widgets::BuddyLabel(text, buddy, parent);
}
// The theme's icon `name`, or the style's standard picture `fallback` (a QStyle::StandardPixmap).
inline QIcon IconoTema(const QString &name, int fallback)
{
    return widgets::ThemeIcon(name, static_cast<QStyle::StandardPixmap>(fallback));
}
// The address label memo of a card, bound to ETIQUETA of `ds`, with its pop-up menu:
// "&Generar Etiqueta..." and "&Borrar Etiqueta..." run `generar` and `borrar`, then the
// memo's own editing entries.
DBMemo *MemoEtiqueta(data::Dataset *ds, QWidget *parent, std::function<void()> generar, std::function<void()> borrar);
// An accounting account box: leaving it with a text while the row is edited, a dot in it stands
// for the zeros that make it 8 characters long, written to `field` and shown. Returns `edit`.
DBEdit *ExpandsDotCode(DBEdit *edit, data::Dataset *ds, const QString &field);
