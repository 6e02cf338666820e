#include "widgets/ScreenRoom.h"

#include <QApplication>
#include <QEvent>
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

QString DecoratedTitle(const QWidget *w)
{
    QString title = w ? w->windowTitle() : QString();
    // The window system is handed the title with the program's name after an em dash, unless
    // the title already ends with it (Qt's own rule for window titles).
    const QString programa = QGuiApplication::applicationDisplayName();
    if (!programa.isEmpty() && !title.endsWith(programa)) {
        if (!title.isEmpty())
            title += QStringLiteral(" \u2014 ");
        title += programa;
    }
    return title;
}

namespace {

bool drawsTitleBar(const QWidget *w)
{
    switch (w->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
        break;
    default:
        return false;   // menus, tips, splash screens: no title bar
    }
    return !(w->windowFlags() & Qt::FramelessWindowHint);
}

void fitDecoratedTitle(QWidget *w)
{
    const int room = ScreenRoom(w->parentWidget() ? w->parentWidget() : w).width();
    const int need = std::min(TitleBarWidth(w, DecoratedTitle(w)), room);
    if (need <= w->minimumWidth() && need <= w->width())
        return;
    // A layout that fixes the window's size would put the old width back at its next pass:
    // it keeps its minimum instead, the window growing with what it holds as before.
    if (QLayout *l = w->layout(); l && l->sizeConstraint() == QLayout::SetFixedSize)
        l->setSizeConstraint(QLayout::SetMinimumSize);
    if (w->maximumWidth() < need)
        w->setMaximumWidth(need);
    w->setMinimumWidth(std::max(w->minimumWidth(), need));
    if (w->width() < need)
        w->resize(need, w->height());
}

class TitleFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        const QEvent::Type t = e->type();
        if ((t == QEvent::Show || t == QEvent::WindowTitleChange) && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow() && drawsTitleBar(w) && (t == QEvent::Show || w->isVisible()))
                fitDecoratedTitle(w);
        }
        return false;
    }
};

} // namespace

void FitTitlesOfEveryWindow()
{
    static TitleFit *fit = nullptr;
    if (fit || !qApp)
        return;
    fit = new TitleFit(qApp);
    qApp->installEventFilter(fit);
}
