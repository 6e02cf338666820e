#pragma once
// The flat picture button of a window's tool bar.

#include <QString>
#include <QStyle>

class QToolButton;
class QWidget;

namespace widgets {

// A flat button showing the theme's icon `theme` (the style's `fallback` where the theme lacks
// it) at 22 pixels, with its hint.
QToolButton *ToolButton(QWidget *parent, const char *theme, QStyle::StandardPixmap fallback, const QString &hint);

} // namespace widgets
