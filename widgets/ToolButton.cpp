/*
 * Builds an auto-raised button that belongs to `parent`, taking its icon from ThemeIcon; no click
 * handler is connected here.
 */
#include "widgets/ToolButton.h"

#include "widgets/ProgramSetup.h"

#include <QToolButton>

namespace widgets {

QToolButton *ToolButton(QWidget *parent, const char *theme, QStyle::StandardPixmap fallback, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(ThemeIcon(QLatin1String(theme), fallback));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIconSize(QSize(22, 22));
    return b;
}

} // namespace widgets
