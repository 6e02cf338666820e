#pragma once
// The code boxes of the materials, warehouse and personnel listing frames: a code is checked
// when the user leaves the box (completed first, a code that does not exist told, the box
// emptied and kept in focus), the name beside it follows what is typed, F3 and the button open
// the look-up.

#include "reports/ui/TFrameListado.h"

#include <QString>

class QComboBox;
class QLabel;
#include <functional>
#include <optional>

namespace reports {

struct ReglasCaja {
    // The name of a code; none when it does not exist.
    std::function<std::optional<QString>(const QString &)> nombre;
    // The code a typed text stands for (zeros on the left, as the code is stored).
    std::function<QString(const QString &)> completa;
    // The message and caption for a code that does not exist.
    std::function<QString(const QString &)> noExiste;
    QString titulo;
    // The look-up: the chosen code, invalid when cancelled.
    std::function<QVariant(QWidget *)> busca;
};

void ConectaCaja(QWidget *owner, const CajaCodigo &caja, const ReglasCaja &reglas);

// The rules of the usual code boxes.
ReglasCaja ReglasMaterial(bool codigoEnMensaje);   // "El código de Material (<code>) no existe" when asked
ReglasCaja ReglasFamilia();
ReglasCaja ReglasSubfamilia();
ReglasCaja ReglasTrabajador();

// The budgets a listing offers for works `codigo` (typed in the works box): the roots of its
// budgets that are not annulled nor invoiced, and "0000" when the company books on a base
// budget; their names in `presupuestos` with the number as item data. `denom` gets the works'
// name. Returns the works folder (empty when the code is no works of the register).
QString LlenaPresupuestosObra(const QString &codigo, QComboBox &presupuestos, QLabel &denom);

// `texto` left-padded with zeros to `longitud`; a text with anything but digits as typed when
// `soloNumeros`.
QString CompletaCodigo(const QString &texto, int longitud, bool soloNumeros = false);

} // namespace reports
