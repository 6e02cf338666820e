#include "widgets/ScreenRoom.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QSize ScreenRoom(const QWidget *w)
{
    QScreen *screen = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    QSize room(1366, 768);
    if (screen)
        room = room.boundedTo(screen->availableGeometry().size());
    // The title bar and borders the window manager adds.
    return (room - QSize(16, 48)).expandedTo(QSize(320, 240));
}

void ResizeWithinScreen(QWidget *w, const QSize &wanted)
{
    if (!w)
        return;
    // Only the size it opens with: the user may still make it larger on a larger screen.
    w->resize(wanted.boundedTo(ScreenRoom(w->parentWidget() ? w->parentWidget() : w)));
}
