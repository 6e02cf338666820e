/*
 * Reads and writes one settings group per window, with LeeColocacion giving back what
 * GuardaColocacion left there.
 */
#include "workreports/ui/ColocacionVentana.h"

#include "widgets/ColumnLayout.h"

#include <QMdiSubWindow>
#include <QSettings>

namespace workreports {

namespace {
const QString kLeft = QStringLiteral("Left"), kTop = QStringLiteral("Top"), kWidth = QStringLiteral("Width"),
              kHeight = QStringLiteral("Height"), kMaximizada = QStringLiteral("Maximizada");
}

Colocacion LeeColocacion(const QString &seccion)
{
    Colocacion c;
    auto s = ColumnLayout::OpenSettings();
    s->beginGroup(seccion);
    // Both corner keys must be present; otherwise lugar stays empty, so a caller can tell a window
    // never placed from one stored at 0,0.
    if (s->contains(kLeft) && s->contains(kTop))
        c.lugar = QRect(s->value(kLeft).toInt(), s->value(kTop).toInt(), s->value(kWidth).toInt(), s->value(kHeight).toInt());
    c.maximizada = s->value(kMaximizada, false).toBool();
    return c;
}

void GuardaColocacion(const QMdiSubWindow &sub, const QString &seccion)
{
    if (sub.isMinimized())
        return;
    auto s = ColumnLayout::OpenSettings();
    s->beginGroup(seccion);
    // Written before the maximised return so that the older rectangle survives: after 10,20 at
    // 800x600, storing a maximised window changes the flag alone, and the next read yields that
    // same rectangle with maximizada true.
    s->setValue(kMaximizada, sub.isMaximized());
    if (sub.isMaximized())
        return;
    const QRect g = sub.geometry();
    s->setValue(kLeft, g.x());
    s->setValue(kTop, g.y());
    s->setValue(kWidth, g.width());
    s->setValue(kHeight, g.height());
}

} // namespace workreports
