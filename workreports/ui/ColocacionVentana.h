#pragma once
// Where the user left a window inside the main window, kept per user in a settings section of
// its own: its place and size as last seen normal, and whether it was maximised.

#include <QRect>
#include <QString>
#include <optional>

class QMdiSubWindow;

namespace workreports {

struct Colocacion {
    std::optional<QRect> lugar;   // never stored yet: none
    bool maximizada = false;
};

Colocacion LeeColocacion(const QString &seccion);
// A minimised window keeps what was stored; a maximised one stores that it is, and keeps the
// place and size it had before.
void GuardaColocacion(const QMdiSubWindow &sub, const QString &seccion);

} // namespace workreports
