#pragma once
// What the sales windows share: bound edits sized to their field, the look-up dialog
// of a code ("Búsqueda de ..."), the four-panel status bar with its state icon, and the
// country list of IBAN codes.

#include "core/ui/CamposFicha.h"
#include "widgets/DatasetModel.h"
#include "widgets/LookupDialog.h"

#include <QIcon>
#include <QList>
#include <QStatusBar>
#include <QString>
#include <QVariant>

#include <functional>

class DBEdit;
class QAction;
class QLabel;
class QToolBar;
class QWidget;

namespace data {
class Dataset;
}

namespace sales {

// The form pieces every card shares.
using ::CampoEdit;
using ::Etiqueta;
using ::IconoTema;

// The look-up dialog of a code, shared by every window.
using ::BuscaCodigo;


// The tool bar of a maintenance grid over `ds`: the record navigator (first, prior, next, last,
// cancel, refresh), then new, save, delete, search, print and exit with the hints given. New
// is enabled while browsing and save while editing; delete and print do what is given (disabled
// when nothing is); exit closes `window`'s sub-window.
struct TextosMantenimiento {
    QString nuevo, guardar, borrar, buscar, salir;
};
struct AccionesMantenimiento {
    QAction *nuevo = nullptr, *guardar = nullptr, *borrar = nullptr, *buscar = nullptr, *imprimir = nullptr,
            *salir = nullptr;
};
AccionesMantenimiento BarraMantenimiento(QToolBar *bar, QWidget *window, data::Dataset *ds, const TextosMantenimiento &textos,
                                         std::function<void()> borrar, std::function<void()> buscar);

// Closes a window shown as an MDI child (its sub-window) or on its own.
void CierraVentana(QWidget *window);

// The IBAN countries offered, in the order the windows list them.
QStringList PaisesIBAN();

} // namespace sales
