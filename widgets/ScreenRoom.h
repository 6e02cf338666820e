#pragma once
// The room a window of its own (a dialog, a box) may take: the screen it shows on, never more
// than the smallest screen the program is made for (1366 x 768), less the window frame and
// the desktop's panels. A window sized within it keeps its title and buttons in reach.

#include <QSize>

class QWidget;

QSize ScreenRoom(const QWidget *w);
// Resizes `w` to `wanted`, shrunk to the room there is (the size it opens with, not a limit).
void ResizeWithinScreen(QWidget *w, const QSize &wanted);
