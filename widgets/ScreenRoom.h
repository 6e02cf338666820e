#pragma once
// The room a window of its own (a dialog, a box) may take: the screen it shows on, never more
// than the smallest screen the program is made for (1366 x 768), less the window frame and
// the desktop's panels. A window sized within it keeps its title and buttons in reach.

#include <QSize>
#include <QString>

class QWidget;

QSize ScreenRoom(const QWidget *w);
// Resizes `w` to `wanted`, shrunk to the room there is (the size it opens with, not a limit).
void ResizeWithinScreen(QWidget *w, const QSize &wanted);

// The width a window's title bar needs to show `title` whole: the text in the font the desktop
// writes titles with, and the window's icon and buttons beside it.
int TitleBarWidth(const QWidget *w, const QString &title);
// Keeps `w` (its layout built) at least as wide as its title bar needs for its title: a cut
// title ("Identificació...") hides which window is open.
void FitTitle(QWidget *w);

// The title a window manager draws over `w`: its own and, as the window system is handed it,
// " — " and the program's display name ("Identificación — Bravonetta").
QString DecoratedTitle(const QWidget *w);

// From the call on, every window of its own the program shows (dialogs, boxes, tool windows)
// opens at least as wide as its title bar needs for its decorated title, and widens when
// its title changes while shown; never wider than the screen's room. Once per program; later
// calls do nothing.
void FitTitlesOfEveryWindow();
