#pragma once
// What the sales windows build with: the window kit's form pieces (bound edits sized to their
// field, labels, theme icons), the look-up dialog of a code ("Búsqueda de ..."), the boxes the
// invoicing windows share and the close of a window shown as an MDI child or on its own.

#include "core/ui/CamposFicha.h"
#include "widgets/DatasetModel.h"
#include "widgets/LookupDialog.h"
#include "widgets/MaintenanceWindow.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TDMGeneral;
class TEditorNum;

namespace sales {

using ::CampoEdit;
using ::Etiqueta;
using ::IconoTema;
using ::BuscaCodigo;

inline void CierraVentana(QWidget *window)
{
    widgets::CloseWindow(window);
}

// A right-aligned amount showing "0,00", wide enough for 999.999.999,99; bold when `destacado`.
QLabel *ImporteLbl(QWidget *parent, bool destacado = false);
// A percentage box with two decimals, as wide as "999,99" needs.
TEditorNum *Porcentaje(QWidget *parent);
// A flat picture button with its hint.
QToolButton *Boton(QWidget *parent, const QString &icono, int fallback, const QString &hint);
// A plain text box taking `maxLength` characters, about as wide as `chars` of them.
QLineEdit *Edit(QWidget *parent, int chars, int maxLength);
// "Búsqueda de Obras" for the works box `caja`: the chosen works' code goes into it and true is
// returned; a cancel puts the focus back on the box.
bool EligeObra(TDMGeneral &dm, QLineEdit &caja, QWidget *parent);
// The payment methods of the register in `caja` (text: the description, data: the code), after
// an empty first entry for none.
void LlenaFormasPago(QComboBox &caja, TDMGeneral &dm);

} // namespace sales
