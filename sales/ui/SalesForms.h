#pragma once
// What the sales windows build with: the window kit's form pieces (bound edits sized to their
// field, labels, theme icons), the look-up dialog of a code ("Búsqueda de ...") and the close of
// a window shown as an MDI child or on its own.

#include "core/ui/CamposFicha.h"
#include "widgets/DatasetModel.h"
#include "widgets/LookupDialog.h"
#include "widgets/MaintenanceWindow.h"

namespace sales {

using ::CampoEdit;
using ::Etiqueta;
using ::IconoTema;
using ::BuscaCodigo;

inline void CierraVentana(QWidget *window)
{
    widgets::CloseWindow(window);
}

} // namespace sales
