#include "widgets/ScreenRoom.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QWidget>

#include <algorithm>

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

int TitleBarWidth(const QWidget *w, const QString &title)
{
    // The desktop's title font when the platform tells it; else the program's, bold, as window
    // managers mostly write titles.
    QFont f = QApplication::font("QMdiSubWindowTitleBar");
    if (f == QApplication::font())
        f.setBold(true);
    const QFontMetrics fm(f);
    const QStyle *s = w ? w->style() : QApplication::style();
    const int barra = std::max(s->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w), fm.height() + 8);
    // The icon and three buttons, each about as wide as the bar is high.
    return fm.horizontalAdvance(title) + 4 * barra;
}

void FitTitle(QWidget *w)
{
    if (!w)
        return;
    const int titulo = TitleBarWidth(w, w->windowTitle());
    // Through the layout, as room it must keep: what the window holds still widens it.
    if (QLayout *l = w->layout())
        l->addItem(new QSpacerItem(titulo - l->contentsMargins().left() - l->contentsMargins().right(), 0,
                                   QSizePolicy::Minimum, QSizePolicy::Fixed));
    else
        w->setMinimumWidth(std::max(w->minimumWidth(), titulo));
}
