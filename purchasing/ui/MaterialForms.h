#pragma once
// What the materials windows share: labels, themed icons, edits sized to their field and the
// status bar with the row's position, the state picture and the state text of a dataset.

#include <QIcon>
#include <QStatusBar>
#include <QString>

class DBEdit;
class QLabel;
class QWidget;

namespace data {
class Dataset;
}

namespace purchasing {

QLabel *Etiqueta(const QString &text, QWidget *buddy, QWidget *parent);
QIcon IconoTema(const QString &name, int fallback);
// An edit bound to `field` of `ds`, as wide as `chars` characters need.
DBEdit *CampoEdit(data::Dataset *ds, const QString &field, int chars, QWidget *parent);

} // namespace purchasing
